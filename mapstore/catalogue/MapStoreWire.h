#pragma once

#include "core/serialization/TypeSerializer.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The map store's catalogue server program: the requests it takes and the
// replies it gives, as binary bodies (little-endian, strings of 16-bit
// characters).

inline constexpr const char* kMapStorePath = "/cgi-bin/mapstore3.cgi";

// One map the store offers.
struct OnlineMapEntry {
    float scale = 0.0f; // smaller is more detailed
    std::string name;
    std::string category; // folder levels joined by '|'
    std::string file; // the store's file name, under the store folder
    std::int32_t productId = 0; // 0 for a free map
};

// The order of a list's entries: natural order of the names, or ascending
// scale. Equal entries keep the order they were inserted in.
class OnlineMapOrder {
public:
    explicit OnlineMapOrder(bool byName = false)
        : m_byName(byName)
    { }

    bool operator()(const OnlineMapEntry& a, const OnlineMapEntry& b) const;

private:
    bool m_byName;
};

using OnlineMapEntries = std::multiset<OnlineMapEntry, OnlineMapOrder>;
using ProductIds = std::set<std::uint32_t>;

// What a reply fills.
struct OnlineMapAnswer {
    explicit OnlineMapAnswer(bool byName = false)
        : entries(OnlineMapOrder(byName))
    { }

    OnlineMapEntries entries;
    ProductIds productIds;
    std::int32_t trailerValue = 0; // the reply's last word, kept as it came
    bool ok = false; // a reply came, with result 0, and every field was read
};

struct MapStorePosition {
    double lat = 0.0;
    double lon = 0.0;
};

// Whether the position can be asked about: latitude within ±90, longitude
// within ±400.
bool IsValidMapStorePosition(const MapStorePosition& position);

// The catalogue of the maps covering the positions; with none, the
// catalogue of the products.
void WriteCatalogueRequest(CTypeSerializer& out, const std::vector<MapStorePosition>& positions,
    const ProductIds& products, const std::string& text);
void WriteSearchRequest(CTypeSerializer& out, const std::string& text, double first, double second);

enum class MapStoreReply {
    Catalogue, // with the list of product ids
    Search,
};

// Reads a reply into the answer and returns whether every field was read.
// Reading stops at the first failed read or a result other than 0; the
// entries read before it stay. An entry whose name is hidden is dropped.
// A catalogue reply always leaves the free product id 0 in the answer once
// its id list was read. Leaves `ok` alone.
bool ReadMapStoreReply(CTypeSerializer& in, MapStoreReply kind, OnlineMapAnswer& answer);

// False when the name holds one of the words the user hides store maps by
// (the chart view setting "tolvane_hide").
bool IsMapNameShown(const std::string& name);
