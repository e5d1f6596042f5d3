#pragma once

#include "platform/FileSystem.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Files and folders on 8-bit paths. Sizes and offsets are 64-bit; times are
// seconds since 1970-01-01 UTC. The folder operations of
// platform/FileSystem.h, IsDirectory among them, come with this header.

// The size in bytes; 0 when the file is missing.
std::uint64_t GetFileSize(const std::string& path);

// The modification time; false when the file is missing.
bool GetFileModificationTime(const std::string& path, double& modified);

// The modification and creation times; false when the file is missing. The
// creation time is the modification time where the file system keeps none.
bool GetFileTimes(const std::string& path, double& modified, double& created);

// True when `a` exists and was modified before `b` (a missing `b` counts as
// modified at time 0).
bool IsFileOlder(const std::string& a, const std::string& b);

// True when the file exists and was modified less than `seconds` ago.
bool IsFileYoungerThan(const std::string& path, double seconds);

// The newest modification time of the folder and, recursively, of every
// folder below it (the files themselves are not looked at; symbolic links
// are not followed). `newest` starts at 0; false when the folder is missing.
bool GetNewestModificationTime(const std::string& folder, double& newest);

// Free bytes available to the user on the volume that holds the path (its
// folder when the path is not a folder itself).
inline constexpr std::int64_t kFreeDiskSpaceUnknown = -1;
std::int64_t GetFreeDiskSpace(const std::string& path);
inline bool IsFreeDiskSpaceKnown(std::int64_t bytes)
{
    return bytes != kFreeDiskSpaceUnknown;
}

// A 64-bit number that tells files apart: from the device and inode of the
// file, or, when it cannot be looked at, a hash of the path text.
std::uint64_t GetFileIdentity(const std::string& path);

// Appends the names of the folder's entries (ListDirectory) that match the
// wildcard pattern. False when the folder cannot be listed.
bool ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names);

// Opens the file for appending, creating it when missing; true when that
// worked.
bool IsFileWritable(const std::string& path);

// Copies a file through "<to>.tmp" ("<to>.copy.tmp" when the source is
// "<to>.tmp" itself), checking every read and write, and replaces `to` only
// once the copy is complete on disk. On failure `to` is unchanged and no
// partial file is left; the source is never written.
bool CopyFileBytes(const std::string& from, const std::string& to);

// Renames; when that fails (another volume, a folder in the way), copies and
// deletes the source only after the copy is complete. A failed move keeps
// the source whole, also when it is "<to>.tmp".
bool MoveFileOrCopy(const std::string& from, const std::string& to);

// Reads a whole file; false when it cannot be read or is larger than
// kMaxReadFileBytes.
inline constexpr std::uint64_t kMaxReadFileBytes = 100'000'000;
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes);

// Creates the path's folder with its parents and replaces the file with the
// text. True when the file was written.
bool WriteTextFile(const std::string& path, const std::string& text);

// Creates the folder for this user alone (0700), or narrows an existing
// folder of the user's to that. False, and nothing changed, when anything
// else stands at the path: a file, a link, a folder of another user.
bool CreatePrivateFolder(const std::string& path);

// The mode a file for this user alone is created with.
inline constexpr mode_t kPrivateFileMode = 0600;
