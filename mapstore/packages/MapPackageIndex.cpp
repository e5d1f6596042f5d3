/*
 * Parses a package index into memory and answers questions about it: the bytes still missing, the
 * title, the folders and paths it names. Each free query parses the index afresh into a local
 * object, so nothing is cached between calls, and a failed read becomes -1, false or an empty
 * string.
 */
#include "mapstore/packages/MapPackageIndex.h"

#include "core/files/PathUtils.h"
#include "core/serialization/TypeFile.h"
#include "platform/FileSystem.h"

std::uint32_t PackageBlockSum(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t sum = 0;
    // A full block of 0xFF bytes gives 1,048,576 * 255 = 267,386,880, so the sum of one block
    // cannot wrap.
    for (std::size_t i = 0; i < size; ++i)
        sum += bytes[i];
    return sum;
}

std::uint64_t PackageBlockCount(std::uint64_t size)
{
    // Rounds up without first adding to the size, which could overflow: 2,500,000 bytes give 2
    // whole blocks and a remainder, so 3; 0 bytes give 0.
    return size / kPackageBlockSize + (size % kPackageBlockSize != 0 ? 1 : 0);
}

bool MapPackageIndex::Read(const std::string& indexPath)
{
    *this = MapPackageIndex();
    CTypeFileIn in(indexPath);
    if (!in.IsOk() || !in.TransferCheckInt32(kMapPackageMagic) || !in.IsOk())
        return false;
    localFolder = GetFolder(indexPath) + "/";
    std::int32_t count = 0;
    if (!in.ReadString(serverHost) || !in.ReadString(serverFolder) || !in.ReadString(title) || !in.Transfer(totalSize)
        || !in.Transfer(count))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        MapPackageFile file;
        if (!in.ReadString(file.path) || !in.Transfer(file.size) || !IsPlainRelativePath(file.path)
            || file.size > totalSize)
            return false;
        // The number of sums is not stored but follows from the size, so a different block size
        // would misplace every later entry.
        const std::uint64_t blocks = PackageBlockCount(file.size);
        for (std::uint64_t b = 0; b < blocks; ++b) {
            std::uint32_t sum = 0;
            if (!in.Transfer(sum))
                return false;
            file.blockSums.push_back(sum);
        }
        files.push_back(std::move(file));
    }
    return true;
}

std::string MapPackageIndex::ServerFolder() const
{
    std::string folder = serverFolder;
    // An empty folder ends as a single "/": the slash inserted here also satisfies the check for
    // the trailing one.
    if (folder.empty() || folder.front() != '/')
        folder.insert(folder.begin(), '/');
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::int64_t MapPackage::ReadIndex(const std::string& indexPath)
{
    MapPackageIndex index;
    if (!index.Read(indexPath))
        return -1;
    std::int64_t needed = 0;
    for (const MapPackageFile& file : index.files) {
        // Presence alone counts, not size or sums: with files of 300 and 500 bytes and only the
        // first present, the result is 500.
        if (!PathExists(index.LocalPath(file)))
            needed += static_cast<std::int64_t>(file.size);
    }
    return needed;
}

std::string GetMapPackageTitle(const std::string& indexPath)
{
    MapPackageIndex index;
    return index.Read(indexPath) ? index.title : std::string();
}

void GetMapPackageFirstFile(const std::string& indexPath, std::string& path)
{
    MapPackageIndex index;
    path.clear();
    if (index.Read(indexPath) && !index.files.empty())
        path = index.LocalPath(index.files.front());
}

bool CheckMapPackageFiles(const std::string& indexPath, std::set<std::string>& folders, const std::string& extension)
{
    MapPackageIndex index;
    if (!index.Read(indexPath))
        return false;
    for (const MapPackageFile& file : index.files) {
        // Files sharing a folder add it once; whether they exist is not checked.
        if (HasExtension(file.path, extension))
            folders.insert(GetFolder(index.LocalPath(file)));
    }
    return true;
}

bool ReadMapPackageIndex(const std::string& indexPath, std::vector<std::string>& paths, const std::string& extension)
{
    MapPackageIndex index;
    if (!index.Read(indexPath))
        return false;
    for (const MapPackageFile& file : index.files) {
        if (extension.empty() || HasExtension(file.path, extension))
            paths.push_back(index.LocalPath(file));
    }
    return true;
}
