#pragma once

#include <cstdint>

// Decoders of the tile records of a classic chart. A record starts with a
// kind byte: 0 Huffman, 1..127 run-length, -1..-127 bit-packed, -128
// enciphered. Pixels come out in stored row order, 64 per row. No decoder
// reads past the end of its record or writes more than the pixels asked for.

// Decodes `pixelCount` pixels of Huffman-coded data (the record after its
// kind byte, ending at `end`). Returns the position after the last 32-bit
// word of the bit stream that it read (at most `end`), or null when the data
// is malformed: a tree node outside the record, a branch pointing backward,
// or a bit stream that runs past `end`.
const std::uint8_t* DecodeClassicTile(
    const std::uint8_t* data, const std::uint8_t* end, std::uint8_t* out, int pixelCount);

// Run-length kind: `colours` (1..127) is the kind byte. False when malformed.
bool DecodeRunLengthTile(const std::uint8_t* record, const std::uint8_t* end, std::uint8_t* out, int pixelCount);

// Bit-packed kind: the kind byte is minus the number of colours. False when malformed.
bool DecodeBitPackedTile(const std::uint8_t* record, const std::uint8_t* end, std::uint8_t* out, int pixelCount);
