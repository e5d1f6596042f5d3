#pragma once

// The file chooser of the shell held by the test: it records each request
// and keeps its callback until the test answers with a path or paths
// (empty: cancelled).

#include "shell/FileChooser.h"

#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

class HeldFileChooser {
public:
    HeldFileChooser()
    {
        SetFileChooserHandler([this](const FileRequest& request, FileChosen one, FilesChosen many) {
            requests.push_back(request);
            pending = std::move(one);
            pendingMany = std::move(many);
            return true;
        });
    }
    ~HeldFileChooser() { SetFileChooserHandler(nullptr); }
    HeldFileChooser(const HeldFileChooser&) = delete;
    HeldFileChooser& operator=(const HeldFileChooser&) = delete;

    // Answers a request of one file.
    void Choose(const std::string& path) { std::exchange(pending, nullptr)(path); }
    // Answers a request of several files.
    void ChooseFiles(const std::vector<std::string>& paths) { std::exchange(pendingMany, nullptr)(paths); }

    std::vector<FileRequest> requests;
    FileChosen pending;
    FilesChosen pendingMany;
};

} // namespace ostrel::test
