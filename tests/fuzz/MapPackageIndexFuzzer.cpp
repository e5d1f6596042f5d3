// Arbitrary bytes as a map package index: every reader must refuse what it
// cannot follow (a wrong magic, an early end, a path out of the index's
// folder, a file larger than the package) and never crash or read past
// what the file holds.

#include "mapstore/packages/MapPackageIndex.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The index as a file in memory, read through its path like any other.
    const int fd = memfd_create("index.vtpkg", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    MapPackageIndex index;
    const bool read = index.Read(path);
    for (const MapPackageFile& file : index.files) {
        if (file.size > index.totalSize || file.blockSums.size() != PackageBlockCount(file.size))
            std::abort();
    }
    if (MapPackage::ReadIndex(path) >= 0 != read)
        std::abort();
    std::set<std::string> folders;
    std::vector<std::string> paths;
    if (CheckMapPackageFiles(path, folders, "vtc") != read || ReadMapPackageIndex(path, paths, {}) != read)
        std::abort();
    std::string first;
    GetMapPackageFirstFile(path, first);
    GetMapPackageTitle(path);
    close(fd);
    return 0;
}
