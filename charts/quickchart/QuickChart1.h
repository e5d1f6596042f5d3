#pragma once

#include "charts/quickchart/QuickChart.h"

#include <cstddef>
#include <cstdint>

// A classic chart: its tiles are compressed records inside the chart file.
class CQuickChart1 : public CQuickChart {
public:
    // Decodes the tile record (`recordSize` bytes, bounded by the file) into
    // `storedRows` x 64 pixels (64 >> level rows). A malformed record gives
    // index 0; an enciphered one gives the value of its fourth byte and sets
    // `notDecoded` to 1. Palette indices are masked to the 128-entry palette.
    static void ReadClassicTile(const std::uint8_t* record, std::size_t recordSize, std::uint8_t* out, int storedRows,
        std::uint8_t& notDecoded);
};
