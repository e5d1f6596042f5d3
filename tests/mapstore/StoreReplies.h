/*
 * Builds the bytes of a catalogue reply from plain StoreMap values. Wire appends each value to one
 * growing buffer and returns itself, so the order of the chained calls is the order on the wire.
 * CatalogueReply wraps EntriesBytes, which in turn puts a count before the EntryBytes of each map.
 */
#pragma once

// The map store's side of the exchange: replies built by hand, word by word.

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace storetest {

// Little-endian words and 16-bit strings, written by hand for the server's
// side of the exchange.
class Wire {
public:
    Wire& Int(std::int32_t value) { return Raw(&value, sizeof value); }
    Wire& Float(float value) { return Raw(&value, sizeof value); }
    Wire& Double(double value) { return Raw(&value, sizeof value); }
    Wire& Text(const std::string& text)
    {
        // The length counts characters, not bytes: "Topo" becomes the word 4 and then 8 bytes.
        Int(static_cast<std::int32_t>(text.size()));
        for (char c : text) {
            // The character is widened with its sign, so byte 0xE9 goes out as 0xFFE9, while plain
            // ASCII gets a zero high byte.
            const auto unit = static_cast<std::int16_t>(static_cast<signed char>(c));
            Raw(&unit, sizeof unit);
        }
        return *this;
    }
    Wire& Bytes(const QByteArray& bytes)
    {
        // Appended as they are, with no length in front.
        data += bytes;
        return *this;
    }

    QByteArray data;

private:
    Wire& Raw(const void* value, std::size_t size)
    {
        // Copies the value as it lies in memory, which gives little-endian words on a
        // little-endian machine.
        data.append(static_cast<const char*>(value), static_cast<qsizetype>(size));
        return *this;
    }
};

struct StoreMap {
    std::string name;
    float scale = 0.02f;
    std::string category = "Topo|Holland";
    std::string file = "/Tolvane/Topo/map.vtc";
    std::int32_t product = 0;
};

inline QByteArray EntryBytes(const StoreMap& map)
{
    // A map named "A" with the other defaults takes 6 + 4 + 28 + 46 + 4 = 88 bytes.
    return Wire().Text(map.name).Float(map.scale).Text(map.category).Text(map.file).Int(map.product).data;
}

inline QByteArray EntriesBytes(const std::vector<StoreMap>& maps)
{
    Wire wire;
    wire.Int(static_cast<std::int32_t>(maps.size()));
    for (const StoreMap& map : maps)
        wire.Bytes(EntryBytes(map));
    return wire.data;
}

inline QByteArray CatalogueReply(const std::vector<StoreMap>& maps, std::int32_t trailer = 0)
{
    // Without maps the reply is four words, 16 bytes: two zeros, a count of zero and the trailer.
    return Wire().Int(0).Int(0).Bytes(EntriesBytes(maps)).Int(trailer).data;
}

} // namespace storetest
