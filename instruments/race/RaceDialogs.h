#pragma once

#include "shell/VtHwnd.h"

#include <functional>

// The dialogs of the race start live in the user interface, which installs
// them at start-up; until then (and in programs without it) opening one
// does nothing. The timer and axis display items open them.

using RaceDialogHandler = std::function<void(VT_HWND window)>;

// The start timer's settings dialog, opened by
// CDataStartTimer::showSettingsDialog.
void SetStartTimerDialogHandler(RaceDialogHandler handler);

// The dialog of the start line's course axis, opened at the window.
void SetAxisDialogHandler(RaceDialogHandler handler);
void ShowAxisSettingsDialog(VT_HWND window);
