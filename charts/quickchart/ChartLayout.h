#pragma once

#include <cstdint>

// Fixed layout of a chart file: the header words, the tables after them and
// the tile geometry. All words are little-endian.

inline constexpr int kTileSize = 64; // pixels per tile side
inline constexpr int kTileBytes = kTileSize * kTileSize;
inline constexpr int kMaxTileLevel = 6; // a level-6 tile is one row
inline constexpr int kPaletteSize = 128;

inline constexpr std::uint32_t kChartMagic = 0x1423D5FF; // the low bit may be clear
inline constexpr std::uint32_t kMaxChartVersion = 5;

inline constexpr std::uint8_t kChartTypeClassic = 0x00;
inline constexpr std::uint8_t kChartTypeChunked = 0x01;
inline constexpr std::uint8_t kChartTypeChunkedAlt = 0x20;

inline constexpr std::uint32_t kFlagCatalogHeader = 0x20;

// Header word numbers.
enum ChartHeaderWord : int {
    kWordMagic = 0,
    kWordVersion = 1,
    kWordWidthTiles = 2,
    kWordHeightTiles = 3,
    kWordName = 5,
    kWordId = 6,
    kWordEdition = 7,
    kWordRevision = 8,
    kWordCopyright = 10,
    kWordScale = 11,
    kWordDepths = 13,
    kWordHeights = 14,
    kWordFlags = 16,
    kWordKindName = 17,
    kWordExtension = 21,
    kWordOutlineCount = 22,
    kWordOutlineOffset = 23,
};

inline constexpr std::uint32_t kPolynomialsOffset = 0x60; // 4 x 10 doubles
inline constexpr std::uint32_t kPaletteOffset = 0x1A0; // 128 u32
inline constexpr std::uint32_t kMixingTableOffset = 0x5A0; // 128 x 128 bytes
inline constexpr std::uint32_t kTileTableOffset = 0x45A0; // classic charts only
inline constexpr std::uint32_t kHeaderTablesEnd = kTileTableOffset;

inline constexpr int kPolynomialTerms = 10;
inline constexpr int kPolynomialCoefficients = 4 * kPolynomialTerms;

// Extension block: 32 bytes at the offset of header word 21.
inline constexpr std::uint32_t kExtensionBlockSize = 32;
inline constexpr std::uint32_t kExtensionMapType = 0;
inline constexpr std::uint32_t kExtensionDatumShift = 4;
inline constexpr std::uint32_t kExtensionString = 24;
inline constexpr std::uint32_t kExtensionServerBlock = 28;
