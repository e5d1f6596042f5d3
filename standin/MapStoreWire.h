#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::standin {

// The map store's catalogue exchange as the store reads requests and writes
// replies: little-endian 32-bit integers, 8-byte doubles, and strings as a
// 32-bit count of 16-bit units, one unit per byte of the UTF-8 text.
inline constexpr std::int32_t kCatalogueRequest = 101;
inline constexpr std::int32_t kSearchRequest = 102;

struct MapStorePosition {
    double latitude = 0;
    double longitude = 0;
};

struct MapStoreRequest {
    std::int32_t code = 0;
    std::vector<MapStorePosition> positions; // catalogue
    std::vector<std::int32_t> productIds; // catalogue without positions
    std::string text; // the caller's text, or the search text
};

struct MapStoreEntry {
    std::string name;
    float scale = 0; // nautical miles per pixel
    std::string category; // folder levels separated by "|"
    std::string file; // "/Tolvane/<path>"
    std::int32_t productId = 0;
};

struct MapStoreReply {
    std::vector<std::int32_t> productIds; // catalogue replies only
    std::vector<MapStoreEntry> entries;
};

// False for a request of another code, cut short, with a string count
// outside 0..100,000, or with bytes left over.
bool ReadMapStoreRequest(const QByteArray& bytes, MapStoreRequest& request);

// A successful reply to a request of the code.
QByteArray WriteMapStoreReply(std::int32_t code, const MapStoreReply& reply);

} // namespace ostrel::standin
