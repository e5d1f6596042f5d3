#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <string>
#include <vector>

// Asks the user for files to open or a place to save one, through the
// chooser the application shell installs, and returns at once. The
// callback runs on the user-interface thread with the chosen local paths
// (UTF-8), or with an empty text or list when nothing was chosen (a
// cancel). Without an installed chooser, or when it cannot be shown, the
// callback gets an empty text or list at once.

using FileChosen = std::function<void(const std::string& path)>;
using FilesChosen = std::function<void(const std::vector<std::string>& paths)>;

struct FileRequest {
    VT_HWND owner;
    std::string mimeType; // "text/plain"; a hint the chooser may ignore
    std::string extension; // without the dot; may be empty
    std::string fileName; // the suggested name when saving; empty when opening
    bool save = false;
    bool multiple = false; // several files to open
    // Filters such as "Recordings (*.txt *.log)" in place of "*.<extension>".
    std::vector<std::string> nameFilters = {};
    std::string folder = {}; // to start in; empty for the chooser's own choice
};

// The handler gets `one` for a request of one file and `many` for one of
// several (the other is empty). It returns false when it cannot show the
// chooser; it then leaves the callbacks uncalled.
using FileChooserHandler = std::function<bool(const FileRequest& request, FileChosen one, FilesChosen many)>;
void SetFileChooserHandler(FileChooserHandler handler);

void ShowOpenFileDialog(VT_HWND owner, const char* mimeType, const char* extension, FileChosen done);
// A request of one file to open as it stands.
void ShowOpenFileDialog(const FileRequest& request, FileChosen done);

// Several files to open, in the order the chooser gives them.
void ShowOpenFilesDialog(VT_HWND owner, const char* mimeType, const char* extension, FilesChosen done);

// The extension is the part of the suggested name after its last '.'.
void ShowSaveFileDialog(VT_HWND owner, const char* mimeType, const std::string& defaultName, FileChosen done);
