#pragma once

#include <string>

// A data file that could not be read is not simply overwritten: the first
// save after the failed load moves it aside as "<path>.unreadable", so the
// user's data in it can still be rescued.
class CUnreadableFile {
public:
    static constexpr const char* kSuffix = ".unreadable";

    // After a load: notes (and logs) a file that exists but was not read.
    void AfterLoad(const std::string& path, bool loaded);
    // Before a save: moves a noted file aside; false when it could not be
    // moved, and then the file must not be replaced.
    bool BeforeSave(const std::string& path);

private:
    bool m_noted = false;
};
