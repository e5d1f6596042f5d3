#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <string>

// The own ship's dialogs live in the user interface, which installs them at
// start-up; until then (and in programs without it) opening one does
// nothing.

// The rename dialog of an odometer: opened with the name, it calls `done`
// with the name the user leaves in it (the opening one when cancelled).
using OdometerNameDone = std::function<void(const std::string& name)>;
using OdometerDialogHandler = std::function<void(const std::string& name, VT_HWND window, OdometerNameDone done)>;
void SetOdometerDialogHandler(OdometerDialogHandler handler);
// Whether the user interface installed it; menus offer it only then.
bool HasOdometerDialog();

// The altitude options dialog, opened at the window.
using AltitudeDialogHandler = std::function<void(VT_HWND window)>;
void SetAltitudeDialogHandler(AltitudeDialogHandler handler);
void ShowAltitudeDialog(VT_HWND window);
bool HasAltitudeDialog();

// The "GPS Setup" dialog of the settings page of the same name
// (COverlayGPSPosition::SettingsType), opened at the window.
using GPSSetupDialogHandler = std::function<void(VT_HWND window)>;
void SetGPSSetupDialogHandler(GPSSetupDialogHandler handler);
