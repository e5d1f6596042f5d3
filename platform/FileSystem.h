#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Folder and file operations on UTF-8 paths with '/' as separator.

// True when something exists at the path (a symbolic link counts by what it points to).
bool PathExists(const std::string& path);

// True when the path names a folder (or a symbolic link to one).
bool IsDirectory(const std::string& path);

// Creates the folder and its missing parents. True when the folder exists
// afterwards; false when the path names a file or creation failed. An empty
// path and "." count as created.
bool CreateDirectoryRecursive(const std::string& path);

// Deletes a file, or a folder with everything in it (hidden entries and
// sub-folders included). Symbolic links are removed, never followed. True
// when nothing is left at the path.
bool DeleteRecursive(const std::string& path);

// Total size in bytes of the files under a folder (sub-folders included,
// names beginning with '.' and symbolic links left out), the size of a plain
// file, or 0 when nothing exists at the path.
std::uint64_t GetDirectorySize(const std::string& path);

// Appends the names of the folder's entries that do not begin with '.'.
// False when the folder cannot be listed.
bool ListDirectory(const std::string& folder, std::vector<std::string>& names);

// The same as ListDirectory, for entries that are folders.
bool ListSubdirectories(const std::string& folder, std::vector<std::string>& names);

// Moves the file position of an open file descriptor to a byte offset from
// the start of the file. Returns the new position, or -1 on failure.
std::int64_t SetFilePosition(int fileDescriptor, std::int64_t offset);

// Reads up to `length` bytes at a byte offset of an open file descriptor
// without moving its file position, going on after interrupted and partial
// reads. Returns the count read (fewer at the end of the file), or -1 on
// failure with errno telling why.
std::int64_t ReadFileAt(int fileDescriptor, std::uint64_t offset, void* buffer, std::size_t length);
