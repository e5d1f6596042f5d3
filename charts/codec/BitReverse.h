#pragma once

#include <cstdint>

// Tile and chunk rows are stored interlaced in bit-reversed order, so that
// the first rows of a tile or chunk hold a coarser version of it.

// The lowest `bits` bits of `value` in reverse order.
constexpr std::uint32_t ReverseBits(std::uint32_t value, int bits)
{
    std::uint32_t result = 0;
    for (int i = 0; i < bits; ++i) {
        result = (result << 1) | (value & 1);
        value >>= 1;
    }
    return result;
}

// Image row held by stored row `k` of a 64-row tile.
constexpr int TileImageRow(int storedRow)
{
    return static_cast<int>(ReverseBits(static_cast<std::uint32_t>(storedRow), 6));
}

// Image row held by buffer row `b` of a 1024-row chunk.
constexpr int ChunkImageRow(int bufferRow)
{
    return static_cast<int>(ReverseBits(static_cast<std::uint32_t>(bufferRow), 10));
}
