#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <string>

// Asks the user for a folder through the chooser the application shell
// installs, starting in `startFolder` (empty: the last folder chosen), and
// returns at once. The callback runs on the user-interface thread with the
// chosen folder, or with an empty text when none was chosen. Without an
// installed chooser an information box titled "Problem" says so and the
// callback gets an empty text.

using FolderChosen = std::function<void(const std::string& folder)>;
using ChooseFolderHandler = std::function<bool(VT_HWND owner, const std::string& startFolder, FolderChosen done)>;

// The handler returns false when it cannot show the chooser; it then leaves
// the callback uncalled.
void SetChooseFolderHandler(ChooseFolderHandler handler);

void chooseFolder(VT_HWND owner, const std::string& startFolder, FolderChosen done);
