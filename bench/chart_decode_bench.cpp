// Decoding speed of chart tiles and chunks, with zlib's inflate of the same
// pixels (compressed at zlib's default level) as the yardstick.
// Counters are megapixels per second ("Mpx/s").

#include "charts/chunks/ChunkDecoder.h"
#include "charts/quickchart/QuickChart1.h"

#include "charts/writer/ChartImage.h"
#include "charts/writer/ChunkEncoder.h"
#include "charts/writer/ClassicTileEncoder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace chartwriter;

namespace {

// Compares the decoders for three tile codings and for chunks with zlib on one synthetic image.
// The image is drawn once, and its encoded tiles and chunk are made on first use and kept for
// later benchmarks. Each benchmark prepares its input before the timed loop, decodes into a buffer
// it reuses, and passes the pixels of one iteration to SetRate. The benchmark argument is a level
// that shifts the pixel count right: a tile has 4096 pixels at level 0 and 1024 at level 2.
constexpr int kSide = 1024; // image side in pixels: 256 tiles, one chunk

// A synthetic chart: depth zones in five blues with contour lines, land with
// roads, relief shading in twenty shades, and scattered soundings.
const QuantisedImage& ChartLikeImage()
{
    static const QuantisedImage image = [] {
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(kSide) * kSide);
        // The fixed seed and wrapping unsigned arithmetic place the same soundings on each run, so
        // rates from different runs refer to the same pixels.
        std::uint32_t state = 12345;
        const auto random = [&state] {
            state = state * 1103515245u + 12345u;
            return state >> 16;
        };
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const double depth = std::sin(x / 97.0) * 40 + std::cos(y / 131.0) * 35 + (x + y) / 30.0;
                const double next = std::sin((x + 1) / 97.0) * 40 + std::cos((y + 1) / 131.0) * 35 + (x + y + 2) / 30.0;
                std::uint8_t value;
                if (x + y / 2 > 1100) {
                    value = (x % 128 < 3 || y % 200 < 2) ? 60 : 40; // land and roads
                    if (x > 900 && y < 300)
                        value = static_cast<std::uint8_t>(70 + static_cast<int>(depth + next) % 20); // relief
                } else {
                    const int zone = static_cast<int>(depth / 25);
                    // A C++ remainder keeps the sign, hence the added 5: zone -2 becomes 3 and
                    // gives 13. Values stay within 10 to 14.
                    value = static_cast<std::uint8_t>(10 + ((zone % 5) + 5) % 5);
                    if (static_cast<int>(depth / 25) != static_cast<int>(next / 25))
                        value = 2; // contour
                }
                indices[static_cast<std::size_t>(y) * kSide + x] = value;
            }
        }
        for (int i = 0; i < 2000; ++i) { // soundings: small dark digits
            // The margins keep a 3 x 5 digit inside the image: x0 is at most 1019 and y0 at most
            // 1017, so neither coordinate written exceeds 1021.
            const int x0 = static_cast<int>(random() % (kSide - 4));
            const int y0 = static_cast<int>(random() % (kSide - 6));
            for (int dy = 0; dy < 5; ++dy)
                for (int dx = 0; dx < 3; ++dx)
                    if (random() % 3)
                        indices[static_cast<std::size_t>(y0 + dy) * kSide + x0 + dx] = 1;
        }
        return ImageFromIndices(kSide, kSide, indices);
    }();
    return image;
}

struct TileSet {
    std::vector<std::vector<std::uint8_t>> records;
    std::vector<std::vector<std::uint8_t>> pixels; // stored order, 4096 each
};

const TileSet& Tiles(TileKind kind)
{
    // Indexed by the enum's value, so the kinds must lie in 0 to 2. Static storage keeps the
    // returned reference valid between benchmarks.
    static TileSet sets[3];
    TileSet& set = sets[static_cast<int>(kind)];
    if (set.records.empty()) {
        const QuantisedImage& image = ChartLikeImage();
        for (int y = 0; y < image.heightTiles; ++y) {
            for (int x = 0; x < image.widthTiles; ++x) {
                std::vector<std::uint8_t> stored = StoredTilePixels(image, x, y);
                // Encoding must come before the move below, which empties the pixels. Both vectors
                // grow together, so one index names the same tile in each.
                set.records.push_back(EncodeClassicTile(stored, kind));
                set.pixels.push_back(std::move(stored));
            }
        }
    }
    return set;
}

void SetRate(benchmark::State& state, std::int64_t pixelsPerIteration)
{
    // Call this after the timed loop, when iterations() is final; kIsRate divides the total by the
    // elapsed time. At level 0, 256 tiles count as 1.048576 megapixels per iteration.
    state.counters["Mpx/s"] = benchmark::Counter(
        static_cast<double>(pixelsPerIteration) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void ClassicTiles(benchmark::State& state, TileKind kind)
{
    const int level = static_cast<int>(state.range(0));
    const TileSet& set = Tiles(kind);
    std::uint8_t out[4096];
    std::uint8_t notDecoded = 0;
    for (auto _ : state) {
        for (const auto& record : set.records) {
            // Level 2 passes 16 here, and 16 x 64 gives the 1024 pixels per tile that the rate
            // counts.
            CQuickChart1::ReadClassicTile(record.data(), record.size(), out, 64 >> level, notDecoded);
            benchmark::DoNotOptimize(out);
        }
    }
    SetRate(state, static_cast<std::int64_t>(set.records.size()) * (4096 >> level));
}

void RunLengthTiles(benchmark::State& state)
{
    ClassicTiles(state, TileKind::RunLength);
}
void BitPackedTiles(benchmark::State& state)
{
    ClassicTiles(state, TileKind::BitPacked);
}
void HuffmanTiles(benchmark::State& state)
{
    ClassicTiles(state, TileKind::Huffman);
}
BENCHMARK(RunLengthTiles)->Arg(0)->Arg(2);
BENCHMARK(BitPackedTiles)->Arg(0)->Arg(2);
BENCHMARK(HuffmanTiles)->Arg(0)->Arg(2);

// zlib inflates each tile's pixels of the level, compressed one tile at a time.
void ZlibTiles(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    // Only this many leading bytes are compressed, which relies on stored order putting a coarser
    // level's pixels first.
    const uLong size = 4096u >> level;
    std::vector<std::vector<std::uint8_t>> compressed;
    for (const auto& pixels : Tiles(TileKind::Huffman).pixels) {
        std::vector<std::uint8_t> packed(compressBound(size));
        uLongf packedSize = packed.size();
        compress2(packed.data(), &packedSize, pixels.data(), size, Z_DEFAULT_COMPRESSION);
        packed.resize(packedSize);
        compressed.push_back(std::move(packed));
    }
    std::uint8_t out[4096];
    for (auto _ : state) {
        for (const auto& packed : compressed) {
            // Set again for each tile, because uncompress reads it as the room in the buffer and
            // overwrites it with the length produced.
            uLongf outSize = size;
            uncompress(out, &outSize, packed.data(), packed.size());
            benchmark::DoNotOptimize(out);
        }
    }
    SetRate(state, static_cast<std::int64_t>(compressed.size()) * size);
}
BENCHMARK(ZlibTiles)->Arg(0)->Arg(2);

const ChunkRecord& Chunk()
{
    static const ChunkRecord record = EncodeChunk(StoredChunkPixels(ChartLikeImage(), 0, 0, 0));
    return record;
}

void ChunkDecode(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    const ChunkRecord& record = Chunk();
    std::vector<std::uint8_t> out(kChunkPixels);
    for (auto _ : state) {
        // The level limits both the words passed in and the pixels asked for, a quarter of them at
        // level 2. Using the result keeps the compiler from dropping the call.
        benchmark::DoNotOptimize(
            DecodeChunkTiles(record.data.data(), record.WordsForLevel(level), out.data(), kChunkPixels >> level));
    }
    SetRate(state, kChunkPixels >> level);
}
BENCHMARK(ChunkDecode)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

void ZlibChunk(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> pixels = StoredChunkPixels(ChartLikeImage(), 0, 0, 0);
    const uLong size = kChunkPixels >> level;
    std::vector<std::uint8_t> packed(compressBound(size));
    uLongf packedSize = packed.size();
    // One stream covers the whole level, so zlib can use repeats across tiles, whereas in
    // ZlibTiles each tile starts with no history.
    compress2(packed.data(), &packedSize, pixels.data(), size, Z_DEFAULT_COMPRESSION);
    std::vector<std::uint8_t> out(kChunkPixels);
    for (auto _ : state) {
        uLongf outSize = size;
        uncompress(out.data(), &outSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    SetRate(state, static_cast<std::int64_t>(size));
}
BENCHMARK(ZlibChunk)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
