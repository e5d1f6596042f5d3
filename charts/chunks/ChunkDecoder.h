#pragma once

#include <cstddef>
#include <cstdint>

// Decodes `pixelCount` pixels of a coded chunk (`length` 32-bit words).
// Word 0 is T, the words taken by the tree including word 0; the tree is an
// array of signed 16-bit nodes from byte 4 up to word T, and the bit stream
// (least significant bit first) starts at word T. A node n < 0 is a branch
// whose child for bit 1 lies -n nodes after the next node; a node n >= 0 is
// a leaf of pixel n & 127 and run class (n >> 8) & 3: class 0 is one pixel,
// class c reads 2^c more bits (most significant first) as e, and the run is
// e + 2, e + 6 or e + 22 pixels.
// Returns the position after the last word read, or null on failure: bad
// sizes, a walk leaving the tree, or a bit stream running past `length`.
const std::uint32_t* DecodeChunkTiles(
    const std::uint32_t* data, std::size_t length, std::uint8_t* out, std::size_t pixelCount);
