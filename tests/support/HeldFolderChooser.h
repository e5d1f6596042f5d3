#pragma once

// The folder chooser of the shell held by the test: it records where each
// request starts and keeps its callback until the test answers with a
// folder (empty: cancelled).

#include "shell/FolderChooser.h"

#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

class HeldFolderChooser {
public:
    HeldFolderChooser()
    {
        SetChooseFolderHandler([this](VT_HWND, const std::string& startFolder, FolderChosen done) {
            starts.push_back(startFolder);
            pending = std::move(done);
            return true;
        });
    }
    ~HeldFolderChooser() { SetChooseFolderHandler(nullptr); }
    HeldFolderChooser(const HeldFolderChooser&) = delete;
    HeldFolderChooser& operator=(const HeldFolderChooser&) = delete;

    void Choose(const std::string& folder) { std::exchange(pending, nullptr)(folder); }

    std::vector<std::string> starts;
    FolderChosen pending;
};

} // namespace ostrel::test
