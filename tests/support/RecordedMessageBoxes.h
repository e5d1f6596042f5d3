#pragma once

// Message boxes recorded instead of shown: the handler of MessageBox3, which
// every message box goes through, installed while the recorder lives.

#include "shell/MessageBoxes.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::test {

struct RecordedMessageBox {
    VT_HWND owner;
    std::string title;
    std::string text;
    std::string button0;
    std::string button1;
    std::string button2;
};

class RecordedMessageBoxes {
public:
    using Observer = std::function<void(const RecordedMessageBox& box)>;

    // Each box is answered at once with `answer`; 1 answers as Escape would.
    // The observer, when given, sees each box as it is recorded.
    explicit RecordedMessageBoxes(int answer = 1, Observer observer = {})
        : RecordedMessageBoxes(std::vector<int> { answer }, std::move(observer))
    { }
    // The boxes are answered in turn with the answers given, the last one
    // answering every box after it.
    explicit RecordedMessageBoxes(std::vector<int> answers, Observer observer = {})
    {
        SetMessageBox3Handler(
            [this, answers = std::move(answers), observer = std::move(observer)](VT_HWND owner,
                const std::string& title, const std::string& text, const std::function<void(int)>& callback,
                const std::string& button0, const std::string& button1, const std::string& button2) {
                boxes.push_back({ owner, title, text, button0, button1, button2 });
                if (observer)
                    observer(boxes.back());
                if (callback)
                    callback(answers.at(std::min(boxes.size(), answers.size()) - 1));
                return true;
            });
    }
    ~RecordedMessageBoxes() { SetMessageBox3Handler(nullptr); }

    RecordedMessageBoxes(const RecordedMessageBoxes&) = delete;
    RecordedMessageBoxes& operator=(const RecordedMessageBoxes&) = delete;

    // The texts of the hints ("Hint" boxes).
    std::vector<std::string> Hints() const
    {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : boxes) {
            if (box.title == "Hint")
                texts.push_back(box.text);
        }
        return texts;
    }

    std::vector<RecordedMessageBox> boxes;
};

} // namespace ostrel::test
