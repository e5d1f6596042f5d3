#pragma once

// A benchmark's own home folder, so that the program's data never goes
// into the user's: a fresh folder in /tmp made HOME (the XDG folders
// follow it), removed with everything in it when the object goes.
// Make it before anything asks for a folder of the program.

#include "platform/FileSystem.h"

#include <cstdlib>
#include <string>

class TemporaryHome {
public:
    explicit TemporaryHome(const std::string& prefix)
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        setenv("HOME", m_path.c_str(), 1);
        for (const char* variable : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
            unsetenv(variable);
    }
    ~TemporaryHome() { DeleteRecursive(m_path); }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
