#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <string>

// Asks the user for a file to open or a place to save one, through the
// chooser the application shell installs, and returns at once. The
// callback runs on the user-interface thread with the chosen local path,
// or with an empty text when nothing was chosen (a cancel). Without an
// installed chooser, or when it cannot be shown, the callback gets an
// empty text at once.

using FileChosen = std::function<void(const std::string& path)>;

struct FileRequest {
    VT_HWND owner;
    std::string mimeType; // "text/plain"; a hint the chooser may ignore
    std::string extension; // without the dot; may be empty
    std::string fileName; // the suggested name when saving; empty when opening
    bool save = false;
};

// The handler returns false when it cannot show the chooser; it then
// leaves the callback uncalled.
using FileChooserHandler = std::function<bool(const FileRequest& request, FileChosen done)>;
void SetFileChooserHandler(FileChooserHandler handler);

void ShowOpenFileDialog(VT_HWND owner, const char* mimeType, const char* extension, FileChosen done);

// The extension is the part of the suggested name after its last '.'.
void ShowSaveFileDialog(VT_HWND owner, const char* mimeType, const std::string& defaultName, FileChosen done);
