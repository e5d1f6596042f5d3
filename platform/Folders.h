#pragma once

#include <string>
#include <string_view>

// The program's folders, as UTF-8 paths without a trailing '/'. Each base
// folder is taken from the platform once and kept for the whole run; every
// function creates the folder it returns.

// The application's writable data folder, or the sub-path under it.
std::string GetAppDataPath(std::string_view subPath = {});

// The "builtin" folder under the data folder, without a version check.
std::string GetBuiltinDataPath();

// The path of "<name>.<extension>" in the "builtin" folder. The folder is
// rebuilt when it was filled by another program version, and a missing
// file is copied from the program's resources (":/<name>.<extension>").
std::string GetBuiltinPath(std::string_view name, std::string_view extension);

// True for paths inside the "builtin" folder, told by the word "builtin"
// (lower case) anywhere in the path.
bool IsBuiltinPath(std::string_view path);

// The "Veltrope" folder in the user's documents, or the sub-path under it.
std::string GetDocumentsPath(std::string_view subPath = {});

// The application's cache folder, or the sub-path under it.
std::string GetCachePath(std::string_view subPath = {});

// The folder for temporary files: the environment variable "TEMP" when it
// is set, else "temp" in the cache folder.
std::string GetTempDir();
