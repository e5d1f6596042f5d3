/*
 * Builds the map store's request bodies and takes its replies apart, field by field, through a
 * CTypeSerializer. A request opens with its kind and the version 5; a reply opens with a result,
 * and the entries that pass the user's hide list go into the answer's ordered set. The order of
 * the reads and writes is the wire format, so reordering them breaks the exchange.
 */
#include "mapstore/catalogue/MapStoreWire.h"

#include "charts/view/ChartViewSettings.h"
#include "core/text/TextMatch.h"

namespace {

constexpr std::int32_t kCatalogueRequest = 101;
constexpr std::int32_t kSearchRequest = 102;
constexpr std::int32_t kRequestVersion = 5;

void WriteInt(CTypeSerializer& out, std::int32_t value)
{
    out.Transfer(value);
}

bool ReadEntry(CTypeSerializer& in, OnlineMapEntry& entry)
{
    return in.ReadString(entry.name) && in.Transfer(entry.scale) && in.ReadString(entry.category)
        && in.ReadString(entry.file) && in.Transfer(entry.productId);
}

} // namespace

bool OnlineMapOrder::operator()(const OnlineMapEntry& a, const OnlineMapEntry& b) const
{
    if (m_byName)
        return CompareNatural(a.name, b.name) < 0;
    return a.scale < b.scale;
}

bool IsValidMapStorePosition(const MapStorePosition& position)
{
    // A NaN fails these comparisons and so counts as out of range.
    return position.lat >= -90.0 && position.lat <= 90.0 && position.lon >= -400.0 && position.lon <= 400.0;
}

void WriteCatalogueRequest(CTypeSerializer& out, const std::vector<MapStorePosition>& positions,
    const ProductIds& products, const std::string& text)
{
    WriteInt(out, kCatalogueRequest);
    WriteInt(out, kRequestVersion);
    WriteInt(out, static_cast<std::int32_t>(positions.size()));
    for (MapStorePosition position : positions) {
        out.Transfer(position.lat);
        out.Transfer(position.lon);
    }
    // Products are sent only when the position count was 0. No positions and products 7 and 9 give
    // 101, 5, 0, 2, 7, 9 and then the text.
    if (positions.empty()) {
        WriteInt(out, static_cast<std::int32_t>(products.size()));
        for (std::uint32_t id : products)
            out.Transfer(id);
    }
    out.WriteString(text);
}

void WriteSearchRequest(CTypeSerializer& out, const std::string& text, double first, double second)
{
    WriteInt(out, kSearchRequest);
    WriteInt(out, kRequestVersion);
    out.WriteString(text);
    out.Transfer(first);
    out.Transfer(second);
}

bool ReadMapStoreReply(CTypeSerializer& in, MapStoreReply kind, OnlineMapAnswer& answer)
{
    std::int32_t result = -1;
    if (!in.Transfer(result) || result != 0)
        return false;
    if (kind == MapStoreReply::Catalogue) {
        std::int32_t count = 0;
        if (!in.Transfer(count))
            return false;
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint32_t id = 0;
            if (!in.Transfer(id))
                return false;
            answer.productIds.insert(id);
        }
        // Free maps carry product id 0, so this lets them pass AddToTree's filter for held
        // products.
        answer.productIds.insert(0);
    }
    std::int32_t count = 0;
    if (!in.Transfer(count))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        OnlineMapEntry entry;
        // A hidden entry is still read in full, since the next one starts right after its last
        // field.
        if (!ReadEntry(in, entry))
            return false;
        if (IsMapNameShown(entry.name))
            answer.entries.insert(std::move(entry));
    }
    return in.Transfer(answer.trailerValue);
}

bool IsMapNameShown(const std::string& name)
{
    for (const std::string& word : QuickChartViewSettings().tolvaneHide) {
        // An empty word would be found in every name and hide the whole store.
        if (!word.empty() && name.find(word) != std::string::npos)
            return false;
    }
    return true;
}
