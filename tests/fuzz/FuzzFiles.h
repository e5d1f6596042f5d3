#pragma once

// The files of a fuzz target that reads its input from a file: a folder of
// the run's own under /tmp, made for the first input, holds them.

#include "core/serialization/Serializable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The path of a file in the run's folder.
inline std::string FuzzFilePath(const char* name)
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/ostrel-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        return std::string(pattern);
    }();
    return folder + "/" + name;
}

// Writes the prefix, then the input, to the file of that name in the run's
// folder and returns its path.
inline std::string WriteFuzzInput(
    const char* name, const std::uint8_t* data, std::size_t size, const std::string& prefix = {})
{
    const std::string path = FuzzFilePath(name);
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(prefix.data(), 1, prefix.size(), file);
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

// Writes the object-file magic, then the input, as WriteFuzzInput does.
inline std::string WriteFuzzInputAfterMagic(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::uint32_t magic = CSerializable::kFileMagic;
    return WriteFuzzInput(name, data, size, std::string(reinterpret_cast<const char*>(&magic), sizeof magic));
}
