#pragma once

#include "shell/VtHwnd.h"

#include <functional>

// The settings page "Route Settings" shows the route settings dialog
// (travel speed, ascent and descent rates, averaging time, auto-reverse)
// through the handler the user interface installs; without one it shows
// nothing.
using RouteSettingsDialogHandler = std::function<void(VT_HWND window)>;
void SetRouteSettingsDialogHandler(RouteSettingsDialogHandler handler);
