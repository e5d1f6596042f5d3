/*
 * Asks the map store for lists of maps and turns the answers into tree nodes or a single best free
 * map. The constructor and doSearch both go through Send, whose reply callback fills a State
 * shared with the list and then runs the completion. The destructor clears the State's owner,
 * which is how a late reply learns that nobody is waiting. Tree leaves point back into the
 * entries, and the two functions at the end read categories and file names through those pointers.
 */
#include "mapstore/catalogue/OnlineMapList.h"

#include "charts/maplist/MapListSettings.h"
#include "charts/maplist/MapStoreFolder.h"
#include "core/files/PathUtils.h"
#include "core/text/Tokenizer.h"
#include "core/web/Endpoints.h"
#include "core/web/WebBinaryCGI.h"
#include "mapstore/catalogue/StoreAccount.h"
#include "shell/TreeViewNode.h"

#include <QTimer>

namespace {

const char* const kOldEditions = "Old Editions";
const char* const kPackages = "Packages";
const char* const kPackageExtension = "vtpkg";
// A green tick with a white edge: readable on pale and dark rows.
const char* const kInstalledIcon = "qrc:/installed.svg";
// A map a click downloads first.
const char* const kDownloadIcon = "qrc:/cloud_download.svg";
// The position asked about for the best free map when the given one is out
// of range.
constexpr MapStorePosition kFallbackPosition { 51.5, 0.0 };
// Maps more detailed than 20 m per pixel are not offered as free maps.
constexpr float kMostDetailedFreeScale = static_cast<float>(20.0 / 1852.0);
constexpr std::size_t kRememberedChildren = 51;

bool IsOldEdition(const std::string& category)
{
    // Case-sensitive substring tests on the whole category: "Sea|2019" counts by its "20", "Old
    // Sea" by its "Old".
    return category.find("20") != std::string::npos || category.find("Old") != std::string::npos;
}

// The first free map of the smallest scale not below the free limit,
// nautical maps aside.
const OnlineMapEntry* BestFreeMap(const OnlineMapEntries& entries)
{
    // Scans all entries, so the smallest scale is found under either sort order. The limit is
    // about 0.0108: of free land maps at 0.005, 0.02 and 0.05, the one at 0.02 wins. The pointer
    // is good only while the list's entries live.
    const OnlineMapEntry* best = nullptr;
    float bestScale = 1e10f;
    for (const OnlineMapEntry& entry : entries) {
        if (entry.productId == 0 && entry.scale >= kMostDetailedFreeScale
            && entry.category.find("Nautical") == std::string::npos && entry.scale < bestScale) {
            best = &entry;
            bestScale = entry.scale;
        }
    }
    return best;
}

} // namespace

// Held by the list and by the callbacks of its open requests, so a reply can still look at it
// after the list is deleted. The sort order is read once, here, and later setting changes do not
// reorder the entries.
struct COnlineMapList::State {
    explicit State(COnlineMapList* list)
        : answer(MapListOrderSettings().sortBy == 0)
        , owner(list)
    { }

    OnlineMapAnswer answer;
    // Null once the list is gone: answers still on their way are dropped.
    COnlineMapList* owner;
};

COnlineMapList::COnlineMapList()
    : m_state(std::make_shared<State>(this))
{ }

COnlineMapList::COnlineMapList(const std::vector<MapStorePosition>& positions, const std::string& text, Done done)
    : COnlineMapList()
{
    for (const MapStorePosition& position : positions) {
        if (!IsValidMapStorePosition(position)) {
            // One bad position refuses the whole question. The completion waits for the event loop
            // because the caller does not have the list yet while its constructor runs.
            QTimer::singleShot(0, [state = m_state, done = std::move(done)] {
                if (state->owner && done)
                    done(state->owner);
            });
            return;
        }
    }
    // The reply reports the products that the identity's account holds.
    Send(
        MapStoreReply::Catalogue,
        [&](CTypeSerializer& out) { WriteCatalogueRequest(out, positions, HeldStoreProducts(), text); },
        [text, done = std::move(done)](COnlineMapList* list) {
            // The account may have changed while the question was open, so the products are kept
            // only if the identity asked about is still the current one. This comes before the
            // completion, which can then already use them.
            if (list->Ok() && !text.empty() && text == StoreAccountIdentity())
                KeepHeldStoreProducts(text, list->Products());
            if (done)
                done(list);
        });
}

COnlineMapList::~COnlineMapList()
{
    m_state->owner = nullptr;
}

void COnlineMapList::doSearch(const std::string& text, double first, double second, Done done)
{
    Send(
        MapStoreReply::Search, [&](CTypeSerializer& out) { WriteSearchRequest(out, text, first, second); },
        std::move(done));
}

void COnlineMapList::Send(MapStoreReply kind, const std::function<void(CTypeSerializer&)>& writeRequest, Done done)
{
    m_state->answer.ok = false;
    const WebEndpoint server = GetEndpoint(WebService::MapStore);
    auto* request = new CWebBinaryCGI_NB(server.host, kMapStorePath, server.https, server.port);
    // Runs before Send returns, so the callers' writers may capture their locals by reference.
    writeRequest(*request);
    request->Send([state = m_state, kind, done = std::move(done)](CWebBinaryCGI_NB* reply, bool success) {
        if (!state->owner)
            return;
        state->answer.ok = success && ReadMapStoreReply(*reply, kind, state->answer);
        // The completion may delete the list, so nothing after it touches the list.
        if (done)
            done(state->owner);
    });
}

const OnlineMapEntries& COnlineMapList::Entries() const
{
    return m_state->answer.entries;
}

const ProductIds& COnlineMapList::Products() const
{
    return m_state->answer.productIds;
}

std::int32_t COnlineMapList::TrailerValue() const
{
    return m_state->answer.trailerValue;
}

bool COnlineMapList::Ok() const
{
    return m_state->answer.ok;
}

void COnlineMapList::AddToTree(TreeViewNode& root, bool heldOnly, const std::set<std::string>& shownPaths) const
{
    std::vector<std::string> levels;
    for (const OnlineMapEntry& entry : Entries()) {
        if (heldOnly && Products().count(static_cast<std::uint32_t>(entry.productId)) == 0)
            continue;
        const bool package = HasExtension(entry.file, kPackageExtension);
        levels.clear();
        // An old package "Bay" in "Sea|2019" lands under Old Editions, Sea, 2019, Packages, Bay.
        if (IsOldEdition(entry.category))
            levels.emplace_back(kOldEditions);
        SplitString(entry.category, '|', levels);
        if (package)
            levels.emplace_back(kPackages);
        levels.push_back(entry.name);
        // The tree only reads the entry.
        TreeViewNode* leaf = root.FindOrAddPath(levels, const_cast<OnlineMapEntry*>(&entry));
        leaf->UpdateMinSortKey2(entry.scale);
        leaf->icon = MapPackageExists(entry.file) ? kInstalledIcon : kDownloadIcon;
        if (package)
            leaf->parent->expanded = true;
    }
    // Comes after the loop, which creates the nodes these paths name.
    for (const std::string& path : shownPaths)
        root.ExpandPath(path, '|');
}

void COnlineMapList::FindBestFreeMap(double lat, double lon, std::function<void(const std::string& file)> done)
{
    MapStorePosition position { lat, lon };
    if (!IsValidMapStorePosition(position))
        position = kFallbackPosition;
    // The list lives until its answer is handled (or the request is gone).
    auto list = std::make_shared<std::unique_ptr<COnlineMapList>>();
    *list = std::make_unique<COnlineMapList>(
        std::vector<MapStorePosition> { position }, std::string(), [list, done = std::move(done)](COnlineMapList*) {
            const OnlineMapEntry* best = BestFreeMap((*list)->Entries());
            // Copied out first, since best points into the list that reset deletes. No match gives
            // an empty name.
            const std::string file = best ? best->file : std::string();
            list->reset();
            done(file);
        });
}

void RememberShownCategories(TreeViewNode& node, bool shown, std::set<std::string>& categories)
{
    if (const auto* entry = static_cast<const OnlineMapEntry*>(node.data)) {
        if (shown)
            categories.insert(entry->category);
        else
            categories.erase(entry->category);
    }
    // Collapsed folders are still walked, with shown false, so that the categories of leaves
    // inside them are erased.
    const bool childrenShown = shown && node.expanded;
    const std::size_t count = std::min(node.children.size(), kRememberedChildren);
    for (std::size_t i = 0; i < count; ++i)
        RememberShownCategories(*node.children[i], childrenShown, categories);
}

void SelectCurrentMapNodes(TreeViewNode& node, const std::string& openMapPath)
{
    const auto* entry = static_cast<const OnlineMapEntry*>(node.data);
    // A node without an entry is only descended into. A match ends this branch, while its siblings
    // are still searched.
    if (entry && IsSameMapStorePath(entry->file, openMapPath)) {
        node.SetSelected();
        node.ExpandAncestors();
        return;
    }
    for (TreeViewNode* child : node.children)
        SelectCurrentMapNodes(*child, openMapPath);
}
