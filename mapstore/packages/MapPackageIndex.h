#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The index of a map package (".vtpkg"): the server and folder that hold
// the package's files, its title and size, and each file with its size and
// one byte sum per 1 MiB block. The files lie in the index's folder under
// the relative paths the index gives.

inline constexpr std::int32_t kMapPackageMagic = 0x319E8613;
inline constexpr std::uint64_t kPackageBlockSize = 1 << 20;

// The sum of the bytes, each taken 0..255, in 32 bits.
std::uint32_t PackageBlockSum(const void* data, std::size_t size);
// Blocks of a file of the size: the last one holds the remainder.
std::uint64_t PackageBlockCount(std::uint64_t size);

struct MapPackageFile {
    std::string path; // relative to the index's folder, '/' between folders
    std::uint64_t size = 0;
    std::vector<std::uint32_t> blockSums;
};

struct MapPackageIndex {
    std::string serverHost;
    std::string serverFolder;
    std::string title;
    std::uint64_t totalSize = 0;
    std::vector<MapPackageFile> files;
    std::string localFolder; // the index's folder followed by "/"

    // Reads the whole index. False when it cannot be opened, has a wrong
    // magic, ends early, lists a file larger than the package, or lists a
    // path that is not made of plain names (which could reach outside the
    // index's folder): such an index is refused whole.
    bool Read(const std::string& indexPath);

    std::string LocalPath(const MapPackageFile& file) const { return localFolder + file.path; }
    // The server folder with a leading and a trailing '/'.
    std::string ServerFolder() const;
};

namespace MapPackage {
// Bytes still to fetch: the sizes of the files not on the device; -1 when
// the index cannot be read.
std::int64_t ReadIndex(const std::string& indexPath);
} // namespace MapPackage

// The title; empty when the index cannot be read.
std::string GetMapPackageTitle(const std::string& indexPath);
// The local path of the first file; empty when the index cannot be read.
void GetMapPackageFirstFile(const std::string& indexPath, std::string& path);
// Inserts the folder of every file with the extension; false when the
// index cannot be read.
bool CheckMapPackageFiles(const std::string& indexPath, std::set<std::string>& folders, const std::string& extension);
// Appends the local path of every file with the extension (every file for
// an empty extension); false when the index cannot be read.
bool ReadMapPackageIndex(const std::string& indexPath, std::vector<std::string>& paths, const std::string& extension);
