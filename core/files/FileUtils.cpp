/*
 * Answers questions about files by calling POSIX directly and reads, writes, copies and moves
 * whole files. Most functions report failure through a false result, while the size, free space
 * and identity queries return a substitute value instead. Writing goes through AtomicFileWriter,
 * so an early return during a copy or a text save lets its destructor drop the temporary file and
 * leaves the old target in place. Moving builds on copying, and the age checks build on the
 * modification time query.
 */
#include "core/files/FileUtils.h"

#include "core/files/AtomicFileWriter.h"
#include "core/files/PathUtils.h"
#include "core/text/TextMatch.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePointer OpenFile(const std::string& path, const char* mode)
{
    return FilePointer(std::fopen(path.c_str(), mode), std::fclose);
}

// A stat or statx time stamp in seconds.
template <typename TimeStamp> double Seconds(const TimeStamp& time)
{
    return static_cast<double>(time.tv_sec) + time.tv_nsec * 1e-9;
}

// A hash of the path text, for files that cannot be looked at.
std::uint64_t PathHash(const std::string& path)
{
    std::uint64_t h = 0;
    for (const char c : path) {
        // The sign extension makes bytes from 0x80 up subtract: 0xE9 adds -23 modulo 2^64. With
        // the rotation below, "ab" gives 97, 1552, 1650, then 26400.
        h += static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
        h = (h << 4) | (h >> 60);
    }
    return h;
}

constexpr std::size_t kCopyBlockBytes = 64 * 1024;

} // namespace

std::uint64_t GetFileSize(const std::string& path)
{
    struct stat info { };
    // A result of 0 means an empty file or one that stat cannot reach.
    return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

bool GetFileModificationTime(const std::string& path, double& modified)
{
    struct stat info { };
    if (stat(path.c_str(), &info) != 0)
        return false;
    modified = Seconds(info.st_mtim);
    return true;
}

bool GetFileTimes(const std::string& path, double& modified, double& created)
{
    struct statx info { };
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME, &info) != 0)
        return false;
    modified = Seconds(info.stx_mtime);
    // Not every file system records a creation time; the returned mask tells, and the modification
    // time stands in.
    created = (info.stx_mask & STATX_BTIME) ? Seconds(info.stx_btime) : modified;
    return true;
}

bool IsFileOlder(const std::string& a, const std::string& b)
{
    double timeA = 0;
    double timeB = 0;
    if (!GetFileModificationTime(a, timeA))
        return false;
    // If b cannot be read, timeB stays 0, so a file dated after 1970 does not count as older.
    GetFileModificationTime(b, timeB);
    return timeA < timeB;
}

bool IsFileYoungerThan(const std::string& path, double seconds)
{
    double modified = 0;
    return GetFileModificationTime(path, modified) && NowSeconds() - modified < seconds;
}

bool GetNewestModificationTime(const std::string& folder, double& newest)
{
    newest = 0;
    struct stat info { };
    // lstat refuses a symbolic link to a folder, so the recursion cannot loop through links. Only
    // the time stamps of folders count, not those of the files in them.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    newest = Seconds(info.st_mtim);
    std::vector<std::string> subfolders;
    ListSubdirectories(folder, subfolders);
    for (const std::string& name : subfolders) {
        double below = 0;
        if (GetNewestModificationTime(folder + "/" + name, below) && below > newest)
            newest = below;
    }
    return true;
}

std::int64_t GetFreeDiskSpace(const std::string& path)
{
    const std::string volumePath = IsDirectory(path) ? path : GetFolder(path);
    struct statvfs info { };
    if (statvfs(volumePath.c_str(), &info) != 0)
        return kFreeDiskSpaceUnknown;
    return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

std::uint64_t GetFileIdentity(const std::string& path)
{
    struct stat info { };
    if (stat(path.c_str(), &info) != 0 || info.st_ino == 0)
        return PathHash(path);
    const auto device = static_cast<std::uint64_t>(info.st_dev);
    // Inode numbers repeat across devices, so the device is mixed in, its low 16 bits on top:
    // inode 5 on device 0x802 gives 0x0802000000000005.
    return static_cast<std::uint64_t>(info.st_ino) ^ (device << 48) ^ (device >> 16);
}

bool ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names)
{
    std::vector<std::string> entries;
    if (!ListDirectory(folder, entries))
        return false;
    for (std::string& entry : entries) {
        if (WildcardMatch(entry, pattern))
            names.push_back(std::move(entry));
    }
    return true;
}

bool IsFileWritable(const std::string& path)
{
    return OpenFile(path, "abe") != nullptr;
}

bool CopyFileBytes(const std::string& from, const std::string& to)
{
    const FilePointer source = OpenFile(from, "rbe");
    if (!source)
        return false;
    AtomicFileWriter target(to);
    if (!target.OpenApartFrom(from))
        return false;
    std::vector<char> block(kCopyBlockBytes);
    for (;;) {
        const std::size_t count = std::fread(block.data(), 1, block.size(), source.get());
        if (count > 0 && !target.Write(block.data(), count))
            return false;
        // A short block means the end or a read error, which the return below tells apart. 150000
        // bytes arrive as 65536, 65536 and 18928.
        if (count < block.size())
            break;
    }
    return !std::ferror(source.get()) && target.Commit();
}

bool MoveFileOrCopy(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // Rename cannot cross file systems. The source is removed only after the copy is committed; if
    // that removal fails, both files exist and the result is false.
    return CopyFileBytes(from, to) && std::remove(from.c_str()) == 0;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    const FilePointer file = OpenFile(path, "rbe");
    struct stat info { };
    if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<std::uint64_t>(info.st_size) > kMaxReadFileBytes)
        return false;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    if (!CreateDirectoryRecursive(GetFolder(path)))
        return false;
    AtomicFileWriter file(path);
    return file.Open() && file.Write(text) && file.Commit();
}

bool CreatePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) == 0)
        return true;
    struct stat info { };
    // errno must be tested before lstat can overwrite it. An existing entry is accepted only if it
    // is a real folder, not a link, owned by the effective user.
    if (errno != EEXIST || lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        return false;
    return (info.st_mode & 07777) == 0700 || chmod(path.c_str(), 0700) == 0;
}
