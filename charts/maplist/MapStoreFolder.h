#pragma once

#include <string>

// The store folder: where maps and packages from the map store go, the
// data folder's "Tolvane" folder unless an external folder is set. It also
// holds the redirect files ("redir") that name each map's associated data
// files.

inline constexpr const char* kStoreFolderWord = "Tolvane";

// The store folder, computed on first use: the external folder setting
// when it names an existing folder, else the data folder's "Tolvane".
std::string GetMapStoreFolder();
// Replaces the store folder for the rest of the run (empty: computed
// again on next use).
void SetMapStoreFolder(const std::string& folder);

// The local path of a map-store file: the store folder followed by what
// comes after the first "Tolvane" of the URL path (the whole URL path when
// it has none). Empty when that part is not "/" followed by plain names,
// so that no store name reaches outside the store folder.
std::string GetStorePathFromUrl(const std::string& urlPath);

// Whether the map-store file is in the store folder.
bool MapPackageExists(const std::string& name);

// Whether the local path ends with the part of the store path from the
// '/' after "/Tolvane/" to its end; false when that part is empty.
bool IsSameMapStorePath(const std::string& storePath, const std::string& localPath);

// The redirect file for a map key and an extension, and the default one
// of the extension.
std::string RedirectFilePath(const std::string& mapKey, const std::string& extension);
std::string DefaultRedirectFilePath(const std::string& extension);

// The file the extension's default redirect file names (relative to the
// store folder, or a full path), when it exists; else empty.
std::string ReadDefaultAssocFile(const std::string& extension);
