#pragma once

#include "charts/quickchart/QuickChart.h"

#include <cstddef>
#include <cstdint>

// A classic chart: its tiles are compressed records inside the chart file.
class CQuickChart1 : public CQuickChart {
public:
    // No record is longer: a Huffman tree and 4096 codes, or a sub-palette
    // and 4096 packed pixels, take well under it.
    static constexpr std::size_t kMaxRecordBytes = 16 * 1024;

    CQuickChart1() = default;

    // Decodes the tile record (`recordSize` bytes, bounded by the file) into
    // `storedRows` x 64 pixels (64 >> level rows). A malformed record gives
    // index 0; an enciphered one gives the value of its fourth byte and sets
    // `notDecoded` to 1. Palette indices are masked to the 128-entry palette.
    static void ReadClassicTile(const std::uint8_t* record, std::size_t recordSize, std::uint8_t* out, int storedRows,
        std::uint8_t& notDecoded);

    // A tile outside the grid reads as index 1, one whose record lies
    // outside the file as index 0. A record the file no longer holds whole
    // (it was cut since it was opened) marks the chart changed; the tiles
    // of a changed chart show as missing. Always 0.
    int FetchTile(int x, int y, int level, std::uint8_t* out, RenderContext& context) override;
};
