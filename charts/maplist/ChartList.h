#pragma once

#include "charts/maplist/ChartOutline.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TreeViewNode;

// The one list of the maps installed on the device: an entry per chart
// file found in the map folders, ordered by scale key (nautical miles per
// pixel at the chart's centre), ascending; entries of equal keys keep the
// order in which they were added. Entries are referred to by pointer; a
// pointer stays valid until its entry is erased or the list is rescanned.
// User-interface thread only.
class CChartList {
public:
    using DownloadDone = std::function<void(bool success, const std::string& path)>;
    using AssocFileDone = std::function<void(const std::string& path)>;

    // Loads the map folders and scans them.
    CChartList();
    CChartList(const CChartList&) = delete;
    CChartList& operator=(const CChartList&) = delete;

    // ---- The program's list ---------------------------------------------

    // The list of the program, or null before start-up has created it.
    static CChartList* Instance();
    // Creates the program's list once (scanning the map folders); it is
    // never freed.
    static CChartList* CreateInstance();

    // ---- What the chart view uses ---------------------------------------

    // The entry that fits the wanted scale best among the maps covering the
    // position (a wanted scale of 0 asks for the most detailed), shown map
    // types first; with anyType, or when no shown map covers the position,
    // among all. Null when no map covers the position.
    CChartOutline* FindBestMap(double lat, double lon, double wantedScale, bool anyType);
    // The next shown map in (keys below 0.97 x the current scale, the
    // largest first) or out (keys above 1.03 x the current scale, the
    // smallest first) covering the position; null when there is none.
    CChartOutline* FindMoreDetailedMap(double lat, double lon, double currentScale);
    CChartOutline* FindLessDetailedMap(double lat, double lon, double currentScale);
    // Appends every entry covering the position, in ascending scale key.
    void ListMapsAt(double lat, double lon, std::vector<CChartOutline*>& list);
    // The entry of a chart file, read and added when it is not listed yet
    // (callers pass 0 as the hint); null when the file is no chart.
    CChartOutline* AddMap(const std::string& path, double scaleHint);
    // Whether the entry's map type is among the shown types.
    static bool IsMapTypeShown(const CChartOutline& entry);

    std::size_t Count() const { return m_entries.size(); }
    // Entry i, in ascending scale key (name, path and the other header facts).
    CChartOutline& Entry(std::size_t i) { return *m_entries[i]; }
    const CChartOutline& Entry(std::size_t i) const { return *m_entries[i]; }

    // ---- Deleting maps -----------------------------------------------------

    // Deletes the chart file with its chunk file and erases the entry.
    void DeleteMapFiles(CChartOutline* entry);
    // Deletes the older copies of each map found more than once (same file
    // name, same chart name, overlapping bounds); returns how many.
    int DeleteDuplicateMaps();

    // ---- Map folders and the store folder --------------------------------

    // Rebuilds the map folders (the data folder, the external store folder
    // and each line of the data folder's "map_folders.txt") and rescans.
    void LoadMapFolders();
    // Adds an existing folder as a map folder; anything else is ignored.
    void AddMapFolder(const std::string& path, double modified);
    // Clears the list and scans the map folders again; every entry pointer
    // held before is invalid then, so the generation counts up.
    void Rescan();
    // Counts the rescans: pointers to entries taken in another generation
    // are stale.
    std::uint64_t Generation() const { return m_generation; }
    // Rescans when the newest modification time of a map folder's tree changed.
    void RescanIfChanged();
    // Makes the folder the store folder (empty: the internal one), saves the
    // setting and reloads the map folders. False, changing nothing, for a
    // path that is no writable folder.
    bool SetMapFolder(const std::string& path);
    // The path after the first map folder holding it; else the whole path.
    std::string GetPathInMapFolder(const std::string& path) const;
    std::vector<std::string> MapFolderPaths() const;

    // Resolves the associated data file of a map key and extension through
    // the store folder's redirect files, fetching a missing redirect from
    // the map server; done gets the file's full path, or an empty text.
    void getAssocFile(VT_HWND window, const std::string& mapKey, const std::string& extension, AssocFileDone done);

    // ---- Downloads, packages and updates -----------------------------------

    // Fetches a map-store file ("https://host/Tolvane/...", or a path on the
    // map store) into the store folder. A chart is added to the list, a
    // package index starts the package download. done runs once, with the
    // local path (a package's first file) on success.
    void DownloadMap(VT_HWND window, const char* url, DownloadDone done);
    void downloadMap_callback(bool success, VT_HWND window, const std::string& path, DownloadDone done);
    // Installs a chart or package index that is already on the device.
    void InstallMapPackage(VT_HWND window, const std::string& path, DownloadDone done);
    void OnPackageDownloaded(bool success, const std::string& indexPath, DownloadDone done);
    // Fetches every package index in the store folder again, one after
    // another, so that changed blocks come up to date; done runs once when
    // the check ends. A check asked for while one runs ends at once.
    void CheckForMapUpdates(VT_HWND window, std::function<void()> done);
    void update_next_package();
    // The package index files in the store folder.
    void ListPackages();
    const std::vector<std::string>& Packages() const { return m_packages; }

    // ---- The map list tree -------------------------------------------------

    // Adds the maps whose names hold the text (all for an empty text),
    // grouped by folder or by map type.
    void AddMapsToTree(TreeViewNode& root, const std::string& searchText, bool byFolder);
    // Adds the maps whose outlines meet the area.
    void AddMapsInBoundsToTree(TreeViewNode& root, const CBounds& area, bool byFolder);
    // The tree levels of a path: "Built-in|", "Internal|" or "Documents|"
    // and the rest, or the whole path.
    static std::string GetFolderTreePath(const std::string& path);

private:
    struct MapFolder {
        std::string path;
        double newest = 0; // newest modification time of its tree at the last scan
    };

    std::size_t IndexOf(const CChartOutline* entry) const;
    void Insert(std::unique_ptr<CChartOutline> entry);
    void EraseAt(std::size_t index);
    void ScanFolder(const std::string& folder);
    bool AnyMapFolderChanged();
    CChartOutline* BestMap(double lat, double lon, double wantedScale, bool shownOnly);
    void AddMapToTree(TreeViewNode& root, CChartOutline& entry, bool byFolder);
    void FinishMapTree(TreeViewNode& root, bool byFolder);
    void EndUpdateCheck(const std::string& failedPackage);

    // Boxes of the entries, in entry order, for a quick first test.
    struct EntryBox {
        double minLon, maxLon, minLat, maxLat;
    };
    bool BoxMayCover(std::size_t index, double lat, double lon) const;

    std::vector<std::unique_ptr<CChartOutline>> m_entries;
    std::vector<EntryBox> m_boxes;

    // The update check.
    std::vector<std::string> m_packages;
    std::size_t m_nextPackage = 0;
    // Guarded: the window may go while the packages are fetched.
    VT_HWND m_updateWindow;
    bool m_updateRunning = false;
    std::function<void()> m_updateDone;

    std::uint64_t m_generation = 0;
    std::map<std::uint64_t, MapFolder> m_folders; // by folder identity
    std::set<std::uint64_t> m_scanned; // folders visited in the current scan
};

// Map list tree actions: show or hide the map types of a node and of its
// descendants, and mark the node of a map current with its ancestors open.
void SetMapTreeNodeShown(TreeViewNode* node, bool shown);
void SelectMapTreeNode(TreeViewNode* root, const std::string& path);

// The map's information text for the map details dialog.
std::string ReadChartHeader(const CChartOutline& entry);

// The digits at the end of the text, else of its folder; 0 without any.
long long GetTrailingNumber(const std::string& text);
