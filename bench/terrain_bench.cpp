// Terrain heights from cached tiles: a 10,000-sample profile along a line
// across zoom-12 tiles already decoded in memory (target under 5 ms), and
// one tile read from its PNG file and decoded into heights (target under
// 3 ms), beside a plain QImage load of the same file.

#include "core/geo/ElevationData.h"
#include "core/geo/TerrainTiles.h"
#include "core/web/AutomaticDownload.h"

#include "core/files/PathUtils.h"
#include "platform/FileSystem.h"

#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The cached block is 4 x 4 tiles, columns 2044 to 2047 and rows 1360 to 1363. At zoom 12 the
// world is 4096 tiles wide, so the block's east edge lies on longitude 0.
constexpr int kZoom = 12;
constexpr int kFirstColumn = 2044;
constexpr int kFirstRow = 1360;
constexpr int kTilesAcross = 4;
constexpr int kSamples = 10'000;

// Hills with sub-metre detail, so that the PNG compresses as real terrain does.
QImage TerrainImage(int column, int row)
{
    QImage image(kTerrainTileSize, kTerrainTileSize, QImage::Format_RGB32);
    for (int y = 0; y < kTerrainTileSize; ++y) {
        for (int x = 0; x < kTerrainTileSize; ++x) {
            // Positions count across the whole tile grid, so the hills run on over tile edges
            // instead of starting again in each tile.
            const double gx = column * kTerrainTileSize + x;
            const double gy = row * kTerrainTileSize + y;
            const double metres
                = 800 + 600 * std::sin(gx / 97.0) * std::cos(gy / 131.0) + 40 * std::sin(gx * gy / 5000.0);
            // Terrarium coding: the height plus 32768, in 1/256 metre, spread over red, green and
            // blue. 800 m gives 33568 * 256, which is red 131, green 32, blue 0.
            const auto v = static_cast<std::uint32_t>((metres + 32768.0) * 256.0);
            image.setPixel(
                x, y, qRgb(static_cast<int>(v >> 16), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)));
        }
    }
    return image;
}

// The folder is declared before the path because the constructor reads it to set the path.
// QTemporaryDir deletes the tiles when the cache is destroyed.
struct Cache {
    QTemporaryDir folder;
    std::string path;
    std::string oneTile;

    Cache()
        : path(folder.path().toStdString())
    {
        for (int row = kFirstRow; row < kFirstRow + kTilesAcross; ++row) {
            for (int column = kFirstColumn; column < kFirstColumn + kTilesAcross; ++column) {
                const std::string file = path + TerrainTilePath(TerrainTileKey(kZoom, column, row));
                // QImage::save does not create folders, so they must exist first.
                CreateDirectoryRecursive(GetFolder(file));
                TerrainImage(column, row).save(QString::fromStdString(file), "PNG");
            }
        }
        oneTile = path + TerrainTilePath(TerrainTileKey(kZoom, kFirstColumn, kFirstRow));
    }
};

// Written on the first call and then shared by the benchmarks until the program ends.
const Cache& Tiles()
{
    static const Cache cache;
    return cache;
}

// A position inside the cached block, from its north-west to its south-east corner.
void PointOnLine(double t, double& latitude, double& longitude)
{
    // Works in fractions of the Web Mercator world, keeping 0.01 tile clear of the block's edges.
    // For t = 0, x is 2044.01 / 4096, about longitude -0.35; for t = 1 it is 2047.99 / 4096, just
    // west of 0.
    const double world = kTerrainTileSize * static_cast<double>(1 << kZoom);
    const double x = (kFirstColumn + 0.01 + t * (kTilesAcross - 0.02)) * kTerrainTileSize / world;
    const double y = (kFirstRow + 0.01 + t * (kTilesAcross - 0.02)) * kTerrainTileSize / world;
    longitude = x * 360.0 - 180.0;
    // Inverse Mercator projection; y grows southwards, hence 1 - 2 * y.
    latitude = std::atan(std::sinh(M_PI * (1 - 2 * y))) * 180.0 / M_PI;
}

// Downloads are switched off so that heights come from the cached files alone. The untimed walk
// first loads the tiles and checks that each position is answered at zoom 12, so the timed walks
// measure lookups only.
void BM_Profile(benchmark::State& state)
{
    SetAutomaticDownload(false);
    MZElevationData store(Tiles().path);
    std::vector<std::pair<double, double>> line(kSamples);
    for (int i = 0; i < kSamples; ++i)
        PointOnLine(i / (kSamples - 1.0), line[i].first, line[i].second);
    float height = 0;
    for (const auto& [latitude, longitude] : line) {
        if (store.GetElevation(latitude, longitude, height, kZoom) != kZoom) {
            state.SkipWithError("a cached tile did not answer");
            return;
        }
    }
    for (auto _ : state) {
        double sum = 0;
        for (const auto& [latitude, longitude] : line) {
            // The heights are summed so that the compiler cannot drop the lookups.
            store.GetElevation(latitude, longitude, height, kZoom);
            sum += height;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.counters["tiles"] = static_cast<double>(store.TileCount());
}

// The height buffer is allocated once, outside the timing; reading the PNG and decoding it are
// both inside.
void BM_TileDecode(benchmark::State& state)
{
    auto heights = std::make_unique<float[]>(kTerrainTilePixels);
    for (auto _ : state) {
        const QImage image = LoadTerrariumImage(Tiles().oneTile);
        DecodeTerrariumImage(image, heights.get());
        benchmark::DoNotOptimize(heights[1000]);
    }
}

// The baseline for BM_TileDecode: the same file loaded by Qt, without turning pixels into heights.
void BM_QImagePngLoad(benchmark::State& state)
{
    const QString file = QString::fromStdString(Tiles().oneTile);
    for (auto _ : state) {
        const QImage image(file);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_Profile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QImagePngLoad)->Unit(benchmark::kMillisecond);
