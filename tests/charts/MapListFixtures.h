#pragma once

#include "ChartFixtures.h"

#include "charts/writer/ChartGeorefFit.h"
#include "core/files/PathUtils.h"
#include "platform/FileSystem.h"

#include <array>
#include <string>
#include <vector>

namespace charttest {

// What a map of the list needs: where it lies, its scale and the header
// texts the list reads.
struct MapFixture {
    std::string path;
    double centreLat = 0;
    double centreLon = 0;
    double key = 1.0; // nautical miles per pixel
    std::string name;
    std::string mapType = "Topo";
    std::string edition;
    std::string revision;
    std::vector<std::array<double, 2>> outline; // (lat, lon); none: the corners
    bool chunked = false;
};

inline MapFixture Map(std::string path, double centreLat, double centreLon, double key, std::string name,
    std::string mapType = "Topo", std::string edition = {}, std::string revision = {})
{
    MapFixture map;
    map.path = std::move(path);
    map.centreLat = centreLat;
    map.centreLon = centreLon;
    map.key = key;
    map.name = std::move(name);
    map.mapType = std::move(mapType);
    map.edition = std::move(edition);
    map.revision = std::move(revision);
    return map;
}

inline MapFixture Chunked(MapFixture map)
{
    map.chunked = true;
    return map;
}

inline constexpr int kMapFixturePixels = 128;
// The key of a fixture map one degree of latitude high: 60 / 128, exact.
inline constexpr double kWholeDegreeKey = 60.0 / kMapFixturePixels;

// Half the latitude span of a fixture map of the key: the key is 60 times
// the degrees of latitude per pixel.
inline double HalfSpanForKey(double key)
{
    return key * kMapFixturePixels / 60.0 / 2;
}

// Writes a 2 x 2 tile map whose box is centred on the position, with a
// latitude span that gives the key and the same span of longitude.
inline void WriteMap(const MapFixture& map)
{
    ASSERT_TRUE(CreateDirectoryRecursive(GetFolder(map.path)));
    const double half = HalfSpanForKey(map.key);
    chartwriter::ChartOptions options = FixtureOptions();
    options.polynomials = chartwriter::MakeChartPolynomials(
        { map.centreLat - half, map.centreLat + half, map.centreLon - half, map.centreLon + half }, kMapFixturePixels,
        kMapFixturePixels, chartwriter::Projection::Linear);
    options.name = map.name;
    options.mapType = map.mapType;
    options.edition = map.edition;
    options.revision = map.revision;
    options.outline = map.outline;
    const auto image = MakeTestImage(kMapFixturePixels, kMapFixturePixels);
    if (map.chunked)
        WriteChunkedChart(map.path, image, false, options);
    else
        WriteClassicChart(map.path, image, options);
}

} // namespace charttest
