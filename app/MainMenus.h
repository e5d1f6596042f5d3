#pragma once

#include "shell/ActionSheetMenu.h"
#include "shell/VtHwnd.h"

#include <memory>
#include <string>
#include <vector>

class CVeltropeAppModel;

// The menus of the main window's two menu buttons. Each entry opens what it
// opens at the button, the window handle given.

// "Main Menu": the settings pages in their order under "Settings", then
// "Edit Layout" (until Done, which saves the layout), "Lock Screen", "Help" and "Quit App" (after a yes, the model ends
// the event loop 300 ms later).
std::unique_ptr<CMenuTree> MakeMainMenu(CVeltropeAppModel& model, VT_HWND button);

// "Overlays": "Add New Mark", "Add New Route", "Record Track" or, while
// recording, "Stop recording", "Search" and "Import" of GPX files.
std::unique_ptr<CMenuTree> MakeOverlaysMenu(VT_HWND button);

// The files chosen for "Import": reads them, skipping those it cannot read,
// and shows what was read on the chart, switching to its page. True when at
// least one file was read.
bool ImportChosenGpxFiles(const std::vector<std::string>& paths);
