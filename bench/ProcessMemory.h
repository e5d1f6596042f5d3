#pragma once

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

// The sizes a benchmark reports: of a file, and of this process's memory.

inline double FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return static_cast<double>(file.tellg());
}

// Resident memory ("VmRSS:") and its peak ("VmHWM:"), in bytes, from
// /proc/self/status.
inline double StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::string(key).size()) * 1024.0;
    }
    return 0;
}

// Gives freed memory back to the system and starts a new peak for VmHWM
// (Linux 4.0 and later).
inline void ResetPeakMemory()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}
