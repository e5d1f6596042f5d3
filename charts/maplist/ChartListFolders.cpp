/*
 * Decides which folders hold maps and fills the list from them. LoadMapFolders builds the folder
 * set, Rescan empties the list and has ScanFolder walk each tree, and the modification times kept
 * by Rescan let RescanIfChanged tell whether the walk must be repeated. Folders are told apart by
 * identity and not by path, so one folder reached by two paths is scanned once.
 */
#include "charts/maplist/ChartList.h"

#include "charts/maplist/MapListSettings.h"
#include "charts/maplist/MapStoreFolder.h"
#include "core/files/FileUtils.h"
#include "core/geo/ElevationData.h"
#include "core/text/TextMatch.h"
#include "platform/Folders.h"
#include "platform/TextLines.h"

#include <cstdio>

namespace {

const char* const kMapFoldersFile = "/map_folders.txt";

// The folder takes a file: one can be created in it.
bool IsWritableFolder(const std::string& path)
{
    if (!IsDirectory(path))
        return false;
    const std::string probe = path + "/.ostrel-write-test";
    const bool writable = IsFileWritable(probe);
    std::remove(probe.c_str());
    return writable;
}

} // namespace

void CChartList::LoadMapFolders()
{
    m_folders.clear();
    GetMapStoreFolder();
    AddMapFolder(GetAppDataPath(), 0);
    AddMapFolder(MapTypeSettings().externalFolder, 0);
    if (std::FILE* file = std::fopen((GetAppDataPath() + kMapFoldersFile).c_str(), "rb")) {
        std::string line;
        while (ReadTextLine(file, line))
            AddMapFolder(line, 0);
        std::fclose(file);
    }
    Rescan();
}

void CChartList::AddMapFolder(const std::string& path, double modified)
{
    if (path.empty() || !IsDirectory(path))
        return;
    // The first path added for an identity stays, so the data folder wins over a later line naming
    // it again.
    m_folders.try_emplace(GetFileIdentity(path), MapFolder { path, modified });
}

std::vector<std::string> CChartList::MapFolderPaths() const
{
    std::vector<std::string> paths;
    for (const auto& [identity, folder] : m_folders)
        paths.push_back(folder.path);
    return paths;
}

void CChartList::Rescan()
{
    ++m_generation;
    // Without this reset ScanFolder would take the folders for visited and leave the list empty.
    m_scanned.clear();
    m_entries.clear();
    m_boxes.clear();
    for (auto& [identity, folder] : m_folders) {
        ScanFolder(folder.path);
        folder.newest = 0;
        GetNewestModificationTime(folder.path, folder.newest);
    }
    // Scanned last, so at equal keys its charts stand behind those from the map folders, and
    // BestMap prefers the earlier.
    ScanFolder(GetBuiltinDataPath());
}

bool CChartList::AnyMapFolderChanged()
{
    for (const auto& [identity, folder] : m_folders) {
        double newest = 0;
        GetNewestModificationTime(folder.path, newest);
        // Any difference counts, since deleting the newest file can turn the time back.
        if (newest != folder.newest)
            return true;
    }
    return false;
}

void CChartList::RescanIfChanged()
{
    if (AnyMapFolderChanged())
        Rescan();
}

void CChartList::ScanFolder(const std::string& folder)
{
    const std::uint64_t identity = GetFileIdentity(folder);
    // Stops a second visit when map folders are nested or links form a loop; an identity of 0 is
    // not recorded and does not stop the scan.
    if (identity != 0 && !m_scanned.insert(identity).second)
        return;

    std::vector<std::string> names;
    ListFiles(folder, "*.VTC", names);
    for (const std::string& name : names) {
        auto entry = std::make_unique<CChartOutline>();
        if (entry->ReadHeader(folder + "/" + name))
            Insert(std::move(entry));
    }

    std::vector<std::string> subfolders;
    ListSubdirectories(folder, subfolders);
    const bool dataFolder = folder == GetAppDataPath();
    for (const std::string& name : subfolders) {
        // The terrain cache holds thousands of folders and no maps.
        if (dataFolder && name == MZElevationData::kCacheFolderName)
            continue;
        ScanFolder(folder + "/" + name);
    }
}

bool CChartList::SetMapFolder(const std::string& path)
{
    if (!path.empty() && !IsWritableFolder(path))
        return false;
    // Set before LoadMapFolders, which reads this setting to add the store folder.
    MapTypeSettings().externalFolder = path;
    SaveMapTypeSettings();
    SetMapStoreFolder(path);
    LoadMapFolders();
    return true;
}

std::string CChartList::GetPathInMapFolder(const std::string& path) const
{
    for (const auto& [identity, folder] : m_folders) {
        const std::string& prefix = folder.path;
        // The separator test keeps "/data/maps" from matching "/data/maps2/A.VTC"; the size test
        // makes the index valid.
        if (path.size() > prefix.size() && StartsWith(path, prefix)
            && (path[prefix.size()] == '/' || path[prefix.size()] == '\\'))
            return path.substr(prefix.size() + 1);
    }
    return path;
}
