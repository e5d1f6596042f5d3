#pragma once

#include "charts/writer/ChartImage.h"

#include <cstdint>
#include <vector>

namespace chartwriter {

enum class TileKind {
    RunLength,
    BitPacked,
    Huffman,
    Enciphered, // stored so that it needs a key; reads as its fill value
    Smallest, // the shortest of run-length, bit-packed and Huffman
};

// The 4096 pixels of tile (x, y) with its rows in stored (bit-reversed) order.
std::vector<std::uint8_t> StoredTilePixels(const QuantisedImage& image, int tileX, int tileY);

// A tile record of the kind, or empty when the kind cannot hold the tile
// (run-length and bit-packed take at most 127 colours). A Smallest request
// never fails. `encipheredFill` is the value an enciphered tile shows.
std::vector<std::uint8_t> EncodeClassicTile(
    const std::vector<std::uint8_t>& stored, TileKind kind, std::uint8_t encipheredFill = 0);

// The kind a record was written in (its first byte), never Smallest.
TileKind KindOfRecord(const std::vector<std::uint8_t>& record);

} // namespace chartwriter
