#pragma once

#include "mapstore/catalogue/MapStoreWire.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TreeViewNode;

// One question to the map store and its answer: the maps covering some
// positions, the maps of the products held, or the maps a text finds. The
// answer fills the list on the user-interface thread, and the completion
// gets the list's address. A list may be deleted while its question is
// open: the answer then goes nowhere and the completion is not called.
class COnlineMapList {
public:
    using Done = std::function<void(COnlineMapList* list)>;

    // An empty list, to be filled by doSearch.
    COnlineMapList();
    // Asks for the maps covering the positions (latitude, longitude), or,
    // with none, for the maps of the products the account holds; `text`
    // is the account's identity. A position out of range (latitude beyond
    // ±90, longitude beyond ±400) sends nothing, and `done` gets the list,
    // not ok, from the event loop.
    COnlineMapList(const std::vector<MapStorePosition>& positions, const std::string& text, Done done);
    ~COnlineMapList();

    COnlineMapList(const COnlineMapList&) = delete;
    COnlineMapList& operator=(const COnlineMapList&) = delete;

    // Asks for the maps whose name or category holds the text; the entries
    // already in the list stay.
    void doSearch(const std::string& text, double first, double second, Done done);

    // In the order of the map list's sort setting when the list was made:
    // natural name order for "By Name", else ascending scale.
    const OnlineMapEntries& Entries() const;
    const ProductIds& Products() const;
    std::int32_t TrailerValue() const;
    // The last answer came whole, with result 0.
    bool Ok() const;

    // Adds a leaf per entry under its category's folders (old editions
    // under "Old Editions", packages in a "Packages" folder); with
    // `heldOnly`, only the entries of the products held. Each leaf's data
    // points at its entry, so the list must outlive the tree. Then expands
    // every shown category path ('|' between levels).
    void AddToTree(TreeViewNode& root, bool heldOnly, const std::set<std::string>& shownPaths) const;

    // The download name of the most detailed free land map at the position
    // (a position out of range asks about 51.5 N, 0.0 E); empty when the
    // store offers none or cannot be asked.
    static void FindBestFreeMap(double lat, double lon, std::function<void(const std::string& file)> done);

private:
    struct State;

    void Send(MapStoreReply kind, const std::function<void(CTypeSerializer&)>& writeRequest, Done done);

    std::shared_ptr<State> m_state;
};

// Keeps the shown categories in step with the tree below the node: the
// category of an entry's leaf is inserted while the leaf is shown (each of
// its ancestors below the node expanded, and `shown`), and erased
// otherwise. Only the first 51 children of a node are visited.
void RememberShownCategories(TreeViewNode& node, bool shown, std::set<std::string>& categories);

// Selects every leaf below the node whose entry is the open map and
// expands its ancestors.
void SelectCurrentMapNodes(TreeViewNode& node, const std::string& openMapPath);
