#pragma once

#include "charts/chunks/ChunkFormat.h"
#include "charts/writer/ChartImage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace chartwriter {

// A coded chunk: the 19 header words (word counts per level, words present,
// check bytes) and all of its data words.
struct ChunkRecord {
    std::array<std::uint32_t, 19> header {};
    std::vector<std::uint32_t> data;

    std::uint32_t WordsForLevel(int level) const { return header[static_cast<std::size_t>(level)]; }
};

// The 1024 x 1024 pixels of chunk (row, column), rows in buffer (10-bit
// bit-reversed) order; pixels beyond the image are `outside`.
std::vector<std::uint8_t> StoredChunkPixels(const QuantisedImage& image, int row, int column, std::uint8_t outside);

// Codes a chunk as one Huffman stream of pixels and runs.
ChunkRecord EncodeChunk(const std::vector<std::uint8_t>& stored);

} // namespace chartwriter
