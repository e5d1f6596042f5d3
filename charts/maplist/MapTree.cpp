/*
 * Builds the tree of installed maps and works on its nodes afterwards. One builder picks entries
 * by name and the other by area; both add them through AddMapToTree, then mark maps lacking data
 * with the cloud icon, and last collapse or expand levels in FinishMapTree. A node's data is a
 * bare pointer to the list's own CChartOutline, or null when the node stands for no map, so a tree
 * may be used only while those entries exist.
 */
#include "charts/maplist/ChartList.h"

#include "charts/maplist/MapListSettings.h"
#include "charts/quickchart/ChartHeader.h"
#include "charts/quickchart/QuickChart.h"
#include "core/files/PathUtils.h"
#include "core/geo/PlaneGeometry.h"
#include "core/text/StringUtils.h"
#include "core/text/TextMatch.h"
#include "platform/Folders.h"
#include "platform/ReadOnlyFile.h"
#include "shell/TreeViewNode.h"

#include <functional>

namespace {

const char* const kCloudIcon = "qrc:/cloud_download.svg";
constexpr std::size_t kMaxShownChildren = 51;

std::vector<std::string> SplitLevels(const std::string& text)
{
    std::vector<std::string> levels;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        // At the last level bar is npos, and the huge count makes substr take all that is left.
        // "a||b" gives "a", "" and "b"; an empty text gives one empty level.
        levels.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos)
            return levels;
        start = bar + 1;
    }
}

// The rest of the path after the folder and one separator, or empty when
// the path does not lie in the folder.
std::string PathInFolder(const std::string& path, const std::string& folder)
{
    if (path.size() <= folder.size() + 1 || !StartsWith(path, folder))
        return {};
    const char separator = path[folder.size()];
    // The separator test keeps "/database/a" out of "/data", while "/data/a" gives "a".
    return separator == '/' || separator == '\\' ? path.substr(folder.size() + 1) : std::string();
}

// Whether the chunked map holds every chunk of the area.
bool AppearsFullyDownloadedWithin(const CChartOutline& entry, const CBounds& area)
{
    // A map that cannot be acquired or opened counts as not fully downloaded. Each successful
    // Acquire needs its Release, so the result is stored before the return.
    CQuickChart* chart = CQuickChart::Acquire(VT_HWND {}, entry.path, {});
    if (!chart)
        return false;
    const double box[4] = { area.minLon, area.maxLon, area.minLat, area.maxLat };
    const bool present = chart->IsOpen() && chart->IsAreaPresent(box);
    CQuickChart::Release(chart);
    return present;
}

// Gives the cloud icon to every node of a map, without an icon yet, that
// `lacksData` names.
void MarkMapsToDownload(TreeViewNode& root, const std::function<bool(const CChartOutline&)>& lacksData)
{
    std::vector<TreeViewNode*> pending { &root };
    while (!pending.empty()) {
        TreeViewNode* node = pending.back();
        pending.pop_back();
        // Children are queued before the node is judged, so maps below a node without data are
        // still reached.
        pending.insert(pending.end(), node->children.begin(), node->children.end());
        const auto* entry = static_cast<const CChartOutline*>(node->data);
        if (entry && node->icon.empty() && lacksData(*entry))
            node->icon = kCloudIcon;
    }
}

} // namespace

std::string CChartList::GetFolderTreePath(const std::string& path)
{
    // The first match wins: built-in, then the data folder, then the documents folder. The bar
    // sets the top-level label apart; a path outside all three stays whole.
    if (IsBuiltinPath(path))
        return "Built-in|" + GetFileName(path);
    const std::string internal = PathInFolder(path, GetAppDataPath());
    if (!internal.empty())
        return "Internal|" + internal;
    const std::string documents = PathInFolder(path, GetDocumentsPath());
    if (!documents.empty())
        return "Documents|" + documents;
    return path;
}

void CChartList::AddMapToTree(TreeViewNode& root, CChartOutline& entry, bool byFolder)
{
    std::vector<std::string> levels;
    if (byFolder) {
        levels = SplitLevels(GetFolderTreePath(entry.path));
    } else {
        // The map type may hold bars of its own, each opening a deeper level; the map's name is
        // the last one.
        levels = SplitLevels(entry.mapType);
        levels.push_back(entry.name);
    }
    TreeViewNode* node = root.FindOrAddPath(levels, &entry);
    node->UpdateMinSortKey2(entry.scaleKey);
    node->SetBounds({ entry.bounds.minLon, entry.bounds.maxLon, entry.bounds.minLat, entry.bounds.maxLat });
}

void CChartList::FinishMapTree(TreeViewNode& root, bool byFolder)
{
    if (byFolder) {
        // Each top-level folder keeps its own label.
        for (TreeViewNode* child : root.children)
            child->CollapseSingleChildLevels('/');
        return;
    }
    // Opens the branches of the shown types, using the same bar that split them into levels.
    for (const std::string& type : MapTypeSettings().show)
        root.ExpandPath(type, '|');
}

void CChartList::AddMapsToTree(TreeViewNode& root, const std::string& searchText, bool byFolder)
{
    std::string upper = searchText;
    MakeUpper(upper);
    for (const auto& entry : m_entries) {
        // An empty search text keeps every map.
        if (!upper.empty() && !ContainsNoCase(entry->name, upper))
            continue;
        AddMapToTree(root, *entry, byFolder);
    }
    MarkMapsToDownload(root, [](const CChartOutline& entry) { return entry.dataPresent == 0; });
    FinishMapTree(root, byFolder);
}

void CChartList::AddMapsInBoundsToTree(TreeViewNode& root, const CBounds& area, bool byFolder)
{
    for (const auto& entry : m_entries) {
        // The plain bounds test comes first, so outlines are loaded only for maps that may lie in
        // the area.
        if (!entry->BoundsOverlap(area))
            continue;
        // A map whose outline cannot be loaded is left out of the tree.
        if (entry->outline.empty() && !entry->ReadOutline())
            continue;
        // Moves the area by the offset between its centre and what NearCentre returns for it, so
        // both polygons use the same longitude range. If a centre of 190 comes back as -170, the
        // shift is -360, and 185 to 195 becomes -175 to -165.
        const double shift = entry->NearCentre((area.minLon + area.maxLon) / 2) - (area.minLon + area.maxLon) / 2;
        PlanePoint rectangle[4];
        RectToPolygon({ area.minLon + shift, area.maxLon + shift, area.minLat, area.maxLat }, rectangle);
        if (!PolygonsOverlap(entry->outline, rectangle))
            continue;
        AddMapToTree(root, *entry, byFolder);
    }
    // Here the icon depends on the area: a chunked map gets it when chunks are missing inside the
    // area, whatever it lacks elsewhere. Maps that are not chunked get none.
    MarkMapsToDownload(root, [&area](const CChartOutline& entry) {
        return entry.chunked && entry.HasValidBounds() && !AppearsFullyDownloadedWithin(entry, area);
    });
    FinishMapTree(root, byFolder);
}

void SetMapTreeNodeShown(TreeViewNode* node, bool shown)
{
    if (!node)
        return;
    // Changes only the set in memory; saving it is left to the caller.
    if (const auto* entry = static_cast<const CChartOutline*>(node->data)) {
        if (shown)
            MapTypeSettings().show.insert(entry->mapType);
        else
            MapTypeSettings().show.erase(entry->mapType);
    }
    const std::size_t count = std::min(node->children.size(), kMaxShownChildren);
    // A child counts as shown only when its parent is both shown and expanded, so the types of
    // maps below a collapsed node are taken out of the set. No more than the first 51 children of
    // a node are visited.
    for (std::size_t i = 0; i < count; ++i)
        SetMapTreeNodeShown(node->children[i], shown && node->expanded);
}

void SelectMapTreeNode(TreeViewNode* root, const std::string& path)
{
    if (!root)
        return;
    std::vector<TreeViewNode*> pending { root };
    while (!pending.empty()) {
        TreeViewNode* node = pending.back();
        pending.pop_back();
        const auto* entry = static_cast<const CChartOutline*>(node->data);
        if (entry && entry->path == path) {
            node->selected = true;
            node->ExpandAncestors();
            return;
        }
        // Pushed in reverse, so the first child is popped first and the search runs from top to
        // bottom; the first node with the path is selected.
        pending.insert(pending.end(), node->children.rbegin(), node->children.rend());
    }
}

std::string ReadChartHeader(const CChartOutline& entry)
{
    CReadOnlyFile file;
    if (!file.Open(entry.path))
        return "Can't open file";
    const CChartHeader header = CChartHeader::Read(file);
    // Setting the lowest bit accepts two magic values, kChartMagic and the one just below it.
    // Files under 8 bytes are turned away before the word is read.
    if (header.FileSize() < 8 || (header.Word(kWordMagic) | 1) != kChartMagic)
        return "Not a vtc file";
    const std::pair<ChartHeaderWord, const char*> fields[] = {
        { kWordScale, "Scale" },
        { kWordId, "ID" },
        { kWordEdition, "Ed" },
        { kWordRevision, "Rev" },
        { kWordCopyright, "(C)" },
        { kWordDepths, "Depths" },
        { kWordHeights, "Heights" },
    };
    std::string text;
    for (const auto& [word, label] : fields) {
        // Fields without a value are dropped together with their label, so the separator appears
        // only between fields present, as in "Scale: 50000. Ed: 2".
        const std::string value = header.WordString(word);
        if (value.empty())
            continue;
        if (!text.empty())
            text += ". ";
        text += std::string(label) + ": " + value;
    }
    return text;
}
