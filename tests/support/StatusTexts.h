#pragma once

// The texts shown in the status line, recorded while a StatusTexts lives.
// They come queued: a test sends the posted events before it reads them.

#include "shell/StatusText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ostrel::test {

class StatusTexts {
public:
    StatusTexts()
    {
        SetStatusTextHandler([this](const std::string& text) { texts.push_back(text); });
    }
    ~StatusTexts() { SetStatusTextHandler(nullptr); }
    StatusTexts(const StatusTexts&) = delete;
    StatusTexts& operator=(const StatusTexts&) = delete;

    bool Shown(const std::string& text) const { return std::find(texts.begin(), texts.end(), text) != texts.end(); }
    // The first text shown that starts with the prefix; empty when none.
    std::string Starting(const std::string& prefix) const
    {
        for (const std::string& text : texts) {
            if (text.rfind(prefix, 0) == 0)
                return text;
        }
        return {};
    }

    std::vector<std::string> texts;
};

} // namespace ostrel::test
