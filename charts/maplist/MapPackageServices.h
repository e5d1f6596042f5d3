#pragma once

#include "shell/VtHwnd.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// What the map list needs of map packages. The map store, a higher layer,
// implements it and installs it at start-up; until then the map list
// cannot install packages.
class IMapPackageServices {
public:
    virtual ~IMapPackageServices() = default;

    // Downloads the files of the package whose index lies at the path into
    // the index's folder. done runs once, with true only when every file of
    // the package is complete on disk.
    virtual void DownloadMapPackage(VT_HWND owner, const std::string& indexPath, std::function<void(bool)> done) = 0;

    // Inserts the folder of every listed file with the extension; false when
    // the index cannot be read.
    virtual bool CheckMapPackageFiles(
        const std::string& indexPath, std::set<std::string>& folders, const std::string& extension)
        = 0;

    // Appends the full path of every listed file with the extension; false
    // when the index cannot be read.
    virtual bool ReadMapPackageIndex(
        const std::string& indexPath, std::vector<std::string>& paths, const std::string& extension)
        = 0;

    // The full path of the package's first file; empty when the index
    // cannot be read.
    virtual std::string GetMapPackageFirstFile(const std::string& indexPath) = 0;
};

// Installed once at start-up; the services live for the whole run.
void SetMapPackageServices(IMapPackageServices* services);
// Null until installed.
IMapPackageServices* MapPackageServices();
