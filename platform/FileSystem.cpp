/*
 * Wraps the POSIX calls for folders, files and descriptors, reporting failure through return
 * values. Deleting, sizing and listing share one walk over a folder's entries, and their callbacks
 * decide which names count: deleting takes hidden ones, the others skip them. Deleting and sizing
 * examine entries with lstat and so see a link itself, while the existence and folder tests follow
 * it.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

bool IsDotName(const char* name)
{
    return name[0] == '.';
}

bool IsSelfOrParent(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::string StripTrailingSeparators(std::string path)
{
    // Stops at one character so that the root "/" survives; "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string JoinPath(const std::string& folder, const char* name)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// Calls `visit` with the name of every entry but "." and "..".
bool ForEachEntry(const std::string& folder, const std::function<void(const char*)>& visit)
{
    // The folder stays open while `visit` runs, so a recursive walk holds one descriptor for each
    // level of depth.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return false;
    while (const dirent* entry = readdir(dir.get())) {
        if (!IsSelfOrParent(entry->d_name))
            visit(entry->d_name);
    }
    return true;
}

// A folder without write or search permission for its owner cannot be
// emptied; grant them, as clearing a read-only attribute would.
void MakeFolderWritable(const std::string& folder, mode_t mode)
{
    const mode_t needed = S_IRWXU;
    if ((mode & needed) != needed)
        chmod(folder.c_str(), mode | needed);
}

} // namespace

bool PathExists(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path)
{
    struct stat info { };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectoryRecursive(const std::string& rawPath)
{
    const std::string path = StripTrailingSeparators(rawPath);
    struct stat info { };
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    if (path.empty() || path == ".")
        return true;

    const auto separator = path.find_last_of('/');
    // For "/a/b/c" this makes "/a/b" first, which in turn makes "/a". The result can be ignored:
    // without its parent the mkdir below fails too.
    if (separator != std::string::npos && separator > 0)
        CreateDirectoryRecursive(path.substr(0, separator));

    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    // Another process may have made the folder since the check above, which is as good as making
    // it here.
    return errno == EEXIST && IsDirectory(path);
}

bool DeleteRecursive(const std::string& rawPath)
{
    // With a '/' at the end, lstat would look through a link to a folder, and the deletion would
    // empty the folder it points to.
    const std::string path = StripTrailingSeparators(rawPath);
    struct stat info { };
    // ENOTDIR means that a parent in the path is a file, so nothing can exist below it.
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0;

    // Must come before the walk: listing the folder and unlinking its entries both need these
    // permissions.
    MakeFolderWritable(path, info.st_mode);
    bool allDeleted = true;
    // The recursive call stands before the "&&", so one failed entry does not keep the rest from
    // being deleted.
    const bool listed = ForEachEntry(
        path, [&](const char* name) { allDeleted = DeleteRecursive(JoinPath(path, name)) && allDeleted; });
    return listed && allDeleted && rmdir(path.c_str()) == 0;
}

std::uint64_t GetDirectorySize(const std::string& path)
{
    struct stat info { };
    if (lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
        return 0;
    if (!S_ISDIR(info.st_mode))
        return static_cast<std::uint64_t>(info.st_size);

    std::uint64_t total = 0;
    ForEachEntry(path, [&](const char* name) {
        // Only entries found below are tested for a leading '.'; a hidden folder passed in by the
        // caller is still measured.
        if (!IsDotName(name))
            total += GetDirectorySize(JoinPath(path, name));
    });
    return total;
}

bool ListDirectory(const std::string& folder, std::vector<std::string>& names)
{
    return ForEachEntry(folder, [&](const char* name) {
        if (!IsDotName(name))
            names.emplace_back(name);
    });
}

bool ListSubdirectories(const std::string& folder, std::vector<std::string>& names)
{
    return ForEachEntry(folder, [&](const char* name) {
        if (!IsDotName(name) && IsDirectory(JoinPath(folder, name)))
            names.emplace_back(name);
    });
}

std::int64_t SetFilePosition(int fileDescriptor, std::int64_t offset)
{
    if (offset < 0)
        return -1;
    return lseek(fileDescriptor, static_cast<off_t>(offset), SEEK_SET);
}

std::int64_t ReadFileAt(int fileDescriptor, std::uint64_t offset, void* buffer, std::size_t length)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fileDescriptor, bytes + done, length - done, static_cast<off_t>(offset + done));
        // A signal came before any byte was read: the same stretch is asked for again.
        if (n < 0 && errno == EINTR)
            continue;
        // A failure after some bytes were read still gives -1, so the caller cannot use the part
        // already in the buffer.
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}
