#pragma once

#include "charts/writer/ChartImage.h"
#include "charts/writer/ChunkEncoder.h"
#include "charts/writer/ClassicTileEncoder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace chartwriter {

// Everything a chart header holds besides the pixels.
struct ChartOptions {
    std::uint32_t magic = 0x1423D5FF;
    std::uint32_t version = 4; // low 24 bits of header word 1
    std::uint8_t chunkedType = 0x01; // type byte of a chunked chart (0x01 or 0x20)
    std::uint32_t flags = 0;

    std::string name, id, edition, revision, copyright, scale, depths, heights, kindName;

    bool extensionBlock = true;
    std::string mapType, extensionString, serverUrl;
    bool datumShift = false;
    double shiftLatitude = 0;
    double shiftLongitude = 0;

    // Outline points as (latitude, longitude); none means the chart's corners.
    std::vector<std::array<double, 2>> outline;

    std::array<double, 40> polynomials {};

    // The 128 x 128 colour-mixing table; empty means MakeMixingTable's.
    std::vector<std::uint8_t> mixingTable;

    // Tile kind of classic charts: `kindOfTile` (x, y) when set, else `kind`.
    TileKind kind = TileKind::Smallest;
    std::function<TileKind(int x, int y)> kindOfTile;
};

// What was written for each tile of a classic chart (row order).
struct ClassicChartLayout {
    std::vector<TileKind> kinds;
    std::vector<std::uint8_t> encipheredFill; // value shown by enciphered tiles
    std::vector<std::uint32_t> recordOffsets;
    std::vector<std::uint32_t> recordSizes;
};

// The bytes of a classic chart.
std::vector<std::uint8_t> ClassicChartBytes(
    const QuantisedImage& image, const ChartOptions& options, ClassicChartLayout* layout = nullptr);
// The bytes of a chunked chart (its pixels are in the chunk file).
std::vector<std::uint8_t> ChunkedChartBytes(const QuantisedImage& image, const ChartOptions& options);

// Writes through "<path>.tmp" renamed onto the path.
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// ---- Chunk files ---------------------------------------------------------

enum class ChunkState {
    Complete,
    Partial, // holds the words of `partialLevel` and coarser
    Absent, // index entry 0
    Empty, // index entry all ones: index 1 at every level
    Corrupt, // present but its data does not decode
};

struct ChunkFileOptions {
    std::int32_t encipheredLevel = -1; // levels 0..this are enciphered; -1 none
    std::uint64_t headerValue = 0; // the 64-bit value at offset 32
    std::function<ChunkState(int row, int column)> stateOf; // Complete when unset
    int partialLevel = 3;
    bool parts = false; // a folder of parts "0", "1", ... instead of one file
    int recordsPart = 1; // in parts form, the part that holds the chunk records
    std::uint8_t outsideIndex = kPaddingIndex; // chunk pixels beyond the chart
};

int ChunkColumns(const QuantisedImage& image);
int ChunkRows(const QuantisedImage& image);

// The chunk file as kept beside a chart.
bool WriteLocalChunkFile(const std::string& path, const QuantisedImage& image, const ChunkFileOptions& options);
// The chunk file as the server holds it: whole records, plain offsets.
std::vector<std::uint8_t> ServerChunkFileBytes(const QuantisedImage& image, const ChunkFileOptions& options);

// ---- Expected pixels, straight from the image ----------------------------

// Tile (x, y) at `level`: (64 >> level) stored rows of 64 pixels.
std::vector<std::uint8_t> ExpectedClassicTile(const QuantisedImage& image, int tileX, int tileY, int level);

// Chunk (row, column) asked for at `level` when its data holds
// `presentLevel` (>= level): the first 1024 >> level buffer rows, each image
// row missing at the present level repeating the one above it.
std::vector<std::uint8_t> ExpectedChunk(const QuantisedImage& image, int row, int column, int level, int presentLevel,
    std::uint8_t outside = kPaddingIndex);

// What rendering w x h output pixels at zoom z from chart pixel (x0, y0)
// gives (0xFFRRGGBB): z < 0 repeats each chart pixel 2^-z times each way;
// z > 0 samples rows and columns r0 = k 2^z, r1 = r0 + 2^(z-1) and mixes
// M[M[P(r0,c0), P(r1,c1)], M[P(r1,c0), P(r0,c1)]]. Pixels beyond the
// chart's tiles are index 1.
std::vector<std::uint32_t> ExpectedRender(
    const QuantisedImage& image, const std::vector<std::uint8_t>& mixing, int x0, int y0, int w, int h, int z);

} // namespace chartwriter
