/*
 * Checks the arithmetic that turns a position into a terrain tile and a pixel, a wanted resolution
 * into a zoom, and a pixel's colour into a height. A position goes through TerrainWorldPixel to
 * map-wide pixel coordinates, which are split into a packed tile key and a place inside the tile.
 * The results sit in one table of callables that is run from top to bottom, and some entries read
 * what an earlier entry left in a shared variable, so their order matters.
 */
#include "core/geo/TerrainTiles.h"
#include "core/geo/ElevationData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr double kEquatorMetres = 40075016.68557844;

// The tile and the pixel inside it of a position, as the store addresses it.
std::uint32_t TileKeyAt(int zoom, double latitude, double longitude, int& pixelX, int& pixelY)
{
    double x = 0;
    double y = 0;
    TerrainWorldPixel(zoom, latitude, longitude, x, y);
    // The casts cut towards zero and the remainders below keep the sign, so this split holds for
    // coordinates of zero and above. For London at zoom 12, x is about 523996.7: 523996 / 256
    // gives column 2046, and the remainder is pixel 220.
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    pixelX = ix % 256;
    pixelY = iy % 256;
    return TerrainTileKey(zoom, ix / 256, iy / 256);
}

TEST(TerrainTilesTest, ZoomAddressingAndDecoding)
{
    int pixelX = 0;
    int pixelY = 0;
    const std::uint32_t london = TileKeyAt(12, 51.5, -0.1, pixelX, pixelY);
    // Shared by the GetElevation entries, which write it, and the height entries, which read it
    // afterwards. Moving a height entry away from the call before it changes what it checks.
    float height = 0;
    struct Case {
        const char* what;
        // Returning double lets integers, key parts and heights share one table. Exact comparison
        // works because the expected heights are whole multiples of 1/256: 137 * 256 + 219 + 68 /
        // 256 - 32768 = 2523.265625.
        std::function<double()> actual;
        double expected;
    };
    const Case cases[] = {
        { "zoom at latitude 86", [] { return MZElevationData::ZoomForResolution(86, 10); }, 0 },
        { "zoom at latitude -86", [] { return MZElevationData::ZoomForResolution(-86, 10); }, 0 },
        { "zoom for 0.5 m", [] { return MZElevationData::ZoomForResolution(0, 0.5); }, 20 },
        { "zoom for v = 10", [] { return MZElevationData::ZoomForResolution(0, kEquatorMetres / 1024); }, 2 },
        { "zoom for v = 9.5", [] { return MZElevationData::ZoomForResolution(0, kEquatorMetres / std::pow(2.0, 9.5)); },
            1 },
        { "zoom for v = 12.4",
            [] { return MZElevationData::ZoomForResolution(0, kEquatorMetres / std::pow(2.0, 12.4)); }, 4 },
        { "zoom for 30 m at 60 N uses the table cosine", [] { return MZElevationData::ZoomForResolution(60, 30); },
            11 },
        { "zoom for an unknown resolution",
            [] { return MZElevationData::ZoomForResolution(0, std::numeric_limits<double>::quiet_NaN()); }, 1 },
        { "London tile zoom", [&] { return TerrainKeyZoom(london); }, 12 },
        { "London tile column", [&] { return TerrainKeyColumn(london); }, 2046 },
        { "London tile row", [&] { return TerrainKeyRow(london); }, 1362 },
        { "London pixel x", [&] { return pixelX; }, 220 },
        { "London pixel y", [&] { return pixelY; }, 40 },
        { "published terrarium example", [] { return TerrariumHeight(137, 219, 68); }, 2523.265625 },
        { "one and a half metres", [] { return TerrariumHeight(128, 1, 128); }, 1.5 },
        { "lowest height with data", [] { return TerrariumHeight(121, 0, 0); }, -1792 },
        { "no data below red 121", [] { return TerrariumHeight(100, 200, 200); }, 0 },
        { "no data at red 120", [] { return TerrariumHeight(120, 0, 0); }, 0 },
        { "wanted zoom 15 answers at 12 near the pole",
            [&] { return MZElevationData(std::string()).GetElevation(80, 10, height, 15); }, 12 },
        { "height near the pole", [&] { return height; }, 0 },
        { "wanted zoom 0", [&] { return MZElevationData(std::string()).GetElevation(80, 10, height, 0); }, 0 },
        { "no latitude",
            [&] {
                return MZElevationData(std::string())
                    .GetElevation(std::numeric_limits<double>::quiet_NaN(), 10, height, 12);
            },
            0 },
        { "height without an answer", [&] { return height; }, -9999 },
        { "infinite longitude",
            [&] {
                return MZElevationData(std::string())
                    .GetElevation(-85, std::numeric_limits<double>::infinity(), height, 12);
            },
            0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual(), c.expected) << c.what;
    EXPECT_EQ(TerrainTilePath(london), "/terrarium/12/2046/1362.png");
}

} // namespace
