// The installed-map list: the start-up scan of 2,000 charts in 40 folders
// (20 of them with a 1 GiB sparse tail, which the scan must not read),
// warm, with a target under 200 ms, beside `find -iname '*.vtc'` on the
// same tree; and the best map for a position among the 2,000 outlines of
// 40 points, about 100 of whose boxes hold a position, with a target under
// 50 us, beside a GEOS STRtree with prepared polygons on the same outlines.
// Counters: maps listed, candidate boxes per position, and the memory the
// list holds (before and after every outline is loaded).

#include "charts/maplist/ChartList.h"

#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartWriter.h"
#include "core/files/FileUtils.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times the scan done by constructing a CChartList and its search for the best map, each beside an
// independent yardstick. Tree builds the shared input once: a temporary data folder of small
// charts at random places, and the positions to look up. The scan benchmark constructs a list in
// each iteration, while both searches load outlines beforehand and time the lookups. Positions are
// (lon, lat) points, so y is passed as the latitude and x as the longitude.
constexpr int kFolders = 40;
constexpr int kChartsPerFolder = 50;
constexpr int kSparseCharts = 20;
constexpr std::int64_t kSparseSize = std::int64_t { 1 } << 30;
constexpr int kOutlinePoints = 40;
constexpr double kAreaDegrees = 10; // charts lie in a square of this side
constexpr int kPositions = 1024;

struct ChartPlace {
    double centreLat;
    double centreLon;
    double halfSide; // degrees
};

// A round outline of 40 points inside the chart's box, as (lat, lon).
std::vector<std::array<double, 2>> RoundOutline(const ChartPlace& place)
{
    std::vector<std::array<double, 2>> points;
    for (int i = 0; i < kOutlinePoints; ++i) {
        const double angle = 2 * M_PI * i / kOutlinePoints;
        // The factor 0.99 keeps the ring just inside the box. Point 0 lies east of the centre and
        // point 10, a quarter turn on, north of it; the first point is not repeated at the end.
        points.push_back({ place.centreLat + place.halfSide * 0.99 * std::sin(angle),
            place.centreLon + place.halfSide * 0.99 * std::cos(angle) });
    }
    return points;
}

// The data folder of a temporary home with the 2,000 charts in it.
struct MapTree {
    QTemporaryDir home;
    std::string maps;
    std::vector<ChartPlace> places;
    std::vector<PlanePoint> positions; // (lon, lat)

    MapTree()
    {
        // The variable and both names are set before the path is asked for, so that it can resolve
        // inside the temporary home.
        setenv("XDG_DATA_HOME", home.path().toUtf8().constData(), 1);
        QCoreApplication::setOrganizationName("Veltrope");
        QCoreApplication::setApplicationName("chart-list-bench");
        maps = GetAppDataPath("maps");

        std::mt19937 random(7);
        std::uniform_real_distribution<double> centre(0, kAreaDegrees);
        // Boxes are 1.6 to 2.8 degrees a side, about 5 square degrees on average, so 2,000 of them
        // over 100 square degrees put about 100 over a position.
        std::uniform_real_distribution<double> half(0.8, 1.4);
        const chartwriter::QuantisedImage image
            = chartwriter::ImageFromIndices(64, 64, std::vector<std::uint8_t>(64 * 64, 3));
        for (int folder = 0; folder < kFolders; ++folder) {
            const std::string dir = maps + "/folder" + std::to_string(folder);
            CreateDirectoryRecursive(dir);
            for (int i = 0; i < kChartsPerFolder; ++i) {
                const ChartPlace place { centre(random), centre(random), half(random) };
                places.push_back(place);
                chartwriter::ChartOptions options;
                options.name = "Chart " + std::to_string(places.size());
                options.mapType = "Topo";
                options.polynomials = chartwriter::MakeChartPolynomials(
                    { place.centreLat - place.halfSide, place.centreLat + place.halfSide,
                        place.centreLon - place.halfSide, place.centreLon + place.halfSide },
                    64, 64, chartwriter::Projection::Linear);
                options.outline = RoundOutline(place);
                const std::string path = dir + "/chart" + std::to_string(i) + ".vtc";
                chartwriter::WriteFileBytes(path, chartwriter::ClassicChartBytes(image, options));
                // The count already includes this chart, so the first 20 get the tail, all of them
                // in folder0. truncate lengthens the file with a hole instead of written data.
                if (static_cast<int>(places.size()) <= kSparseCharts)
                    truncate(path.c_str(), kSparseSize);
            }
        }
        // Staying 2 degrees from the edge, more than the largest half side of 1.4, keeps the
        // number of boxes over a position from thinning out there.
        std::uniform_real_distribution<double> inner(2, kAreaDegrees - 2);
        for (int i = 0; i < kPositions; ++i)
            positions.push_back({ inner(random), inner(random) });
    }
};

MapTree& Tree()
{
    static MapTree tree;
    return tree;
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

void BM_ScanInstalledMaps(benchmark::State& state)
{
    Tree();
    std::size_t maps = 0;
    for (auto _ : state) {
        // The list is also destroyed within the iteration, so freeing it is part of the measured
        // time.
        const CChartList list;
        maps = list.Count();
    }
    state.counters["maps"] = static_cast<double>(maps);

    const std::size_t before = HeapInUse();
    CChartList list;
    state.counters["list_bytes"] = static_cast<double>(HeapInUse() - before);
    for (std::size_t i = 0; i < list.Count(); ++i)
        list.Entry(i).ReadOutline();
    state.counters["list_bytes_with_outlines"] = static_cast<double>(HeapInUse() - before);
}
BENCHMARK(BM_ScanInstalledMaps)->Unit(benchmark::kMillisecond);

void BM_FindVtcFiles(benchmark::State& state)
{
    // The quotes keep the shell from expanding the pattern. The work runs in child processes, so
    // compare wall time, which includes starting the shell, and not CPU time.
    const std::string command = "find '" + Tree().maps + "' -iname '*.vtc' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("find failed");
    }
}
BENCHMARK(BM_FindVtcFiles)->Unit(benchmark::kMillisecond);

double Fit(double wanted, double key)
{
    // Folds the ratio so that too large and too small count alike: for 1.5 wanted, keys 3 and 0.75
    // both give 0.5.
    const double ratio = wanted / key;
    return ratio > 1 ? 1 / ratio : ratio;
}

constexpr double kWantedScale = 1.5;

void BM_FindBestMap(benchmark::State& state)
{
    CChartList list;
    const auto& positions = Tree().positions;
    // The timed loop cycles through these same positions, so this untimed pass keeps outline
    // reading out of the measurement.
    for (const PlanePoint& p : positions)
        list.FindBestMap(p.y, p.x, kWantedScale, false); // loads the outlines
    std::size_t candidates = 0;
    for (const PlanePoint& p : positions) {
        for (std::size_t i = 0; i < list.Count(); ++i) {
            const CBounds& b = list.Entry(i).bounds;
            candidates += p.x >= b.minLon && p.x <= b.maxLon && p.y >= b.minLat && p.y <= b.maxLat;
        }
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const PlanePoint& p = positions[next++ % positions.size()];
        benchmark::DoNotOptimize(list.FindBestMap(p.y, p.x, kWantedScale, false));
    }
    state.counters["candidates"] = static_cast<double>(candidates) / static_cast<double>(positions.size());
}
BENCHMARK(BM_FindBestMap)->Unit(benchmark::kMicrosecond);

// The same question through a GEOS STRtree of the outlines, each prepared.
void BM_GeosStrTreeBestMap(benchmark::State& state)
{
    CChartList list;
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos, 10);
    struct Item {
        GEOSGeometry* polygon;
        const GEOSPreparedGeometry* prepared;
        double key;
    };
    // Sized in full before the loop, because the tree keeps the address of each element and a
    // growing vector would move them.
    std::vector<Item> items(list.Count());
    for (std::size_t i = 0; i < list.Count(); ++i) {
        CChartOutline& entry = list.Entry(i);
        entry.ReadOutline();
        GEOSCoordSequence* ring = GEOSCoordSeq_create_r(geos, static_cast<unsigned>(entry.outline.size() + 1), 2);
        // GEOS needs a closed ring, so the index wraps: with 40 points, p = 40 takes point 0 again
        // as the 41st coordinate.
        for (std::size_t p = 0; p <= entry.outline.size(); ++p) {
            const PlanePoint& point = entry.outline[p % entry.outline.size()];
            GEOSCoordSeq_setXY_r(geos, ring, static_cast<unsigned>(p), point.x, point.y);
        }
        // The ring takes over the coordinates and the polygon takes over the ring, so only the
        // polygon is freed later.
        items[i].polygon = GEOSGeom_createPolygon_r(geos, GEOSGeom_createLinearRing_r(geos, ring), nullptr, 0);
        items[i].prepared = GEOSPrepare_r(geos, items[i].polygon);
        items[i].key = entry.scaleKey;
        GEOSSTRtree_insert_r(geos, tree, items[i].polygon, &items[i]);
    }
    struct Query {
        GEOSContextHandle_t geos;
        const GEOSGeometry* point;
        const Item* best;
        double bestFit;
    };
    const auto& positions = Tree().positions;
    std::size_t next = 0;
    for (auto _ : state) {
        const PlanePoint& p = positions[next++ % positions.size()];
        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos, p.x, p.y);
        Query query { geos, point, nullptr, 0 };
        GEOSSTRtree_query_r(
            geos, tree, point,
            [](void* item, void* data) {
                auto* q = static_cast<Query*>(data);
                const auto* candidate = static_cast<const Item*>(item);
                const double fit = Fit(kWantedScale, candidate->key);
                // The cheap fit test comes first: with 0.8 already found, a fit of 0.6 skips the
                // polygon test. On a tie the earlier find stays. Comparing with 1 also rejects the
                // value 2 that GEOS returns on an error.
                if (fit > q->bestFit && GEOSPreparedIntersects_r(q->geos, candidate->prepared, q->point) == 1) {
                    q->best = candidate;
                    q->bestFit = fit;
                }
            },
            &query);
        benchmark::DoNotOptimize(query.best);
        GEOSGeom_destroy_r(geos, point);
    }
    // The order matters: each prepared geometry refers to its polygon and goes before it, and the
    // context used by these calls goes last.
    GEOSSTRtree_destroy_r(geos, tree);
    for (Item& item : items) {
        GEOSPreparedGeom_destroy_r(geos, item.prepared);
        GEOSGeom_destroy_r(geos, item.polygon);
    }
    GEOS_finish_r(geos);
}
BENCHMARK(BM_GeosStrTreeBestMap)->Unit(benchmark::kMicrosecond);

} // namespace
