// The chart tools and the editing of tracks, at the sizes users reach.
//
// Tracks: a voyage of 1,000,000 points, a boat's wandering course with a
// point every 3 m and a GPS's scatter of a few metres:
// - split in the middle of a section and joined again (targets: under
//   2 ms each);
// - "Convert to Route", thinned to 20 m (under 250 ms), also of the
//   voyage's first 10,000 and 100,000 points, beside gpsbabel's thinning of
//   the same points written as GPX (`-x simplify,error=0.02k`) and gpsbabel
//   only reading and writing those files, the share of its parsing.
//   Counters give the points each kept. gpsbabel's thinning grows with the
//   square of the points (80,000 took 11 s, the million had not ended after
//   ten minutes), so it runs on the smaller two only.
//
// The program's data and the GPX files lie in a temporary home, removed at
// the end.

#include "overlays/gpx/GpxWriter.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tracks/RouteConversion.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/Folders.h"

#include "bench/TemporaryHome.h"
#include "bench/ToolRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The home of the program's data and the files, made before anything asks
// for a folder of the program; it goes at exit.
const std::string& BenchHome()
{
    static const TemporaryHome home("ostrel-chart-tools-bench");
    GetAppDataPath();
    return home.Path();
}

template <typename Action> double SecondsOf(Action&& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Chart tools: mark drags painted in a chart view, and a pen stroke drawing
// a route.

// Tracks.

constexpr int kVoyagePoints = 1'000'000;
constexpr double kStepMetres = 3.0;
constexpr double kMetresPerDegree = 111'320.0;

// The first points of the voyage, a track made once for each count: from
// 50N 1W, the heading wandering a degree or two from point to point, each
// point scattered up to 3 m as a GPS does; a point a second.
COverlayTrack& Voyage(int points)
{
    static std::map<int, COverlayTrack*> made;
    COverlayTrack*& track = made[points];
    if (track)
        return *track;
    BenchHome();
    track = &TrackManager().AppendNewTrack("Voyage of " + std::to_string(points));
    std::uint32_t random = 12345;
    const auto uniform = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<double>(random >> 8) / (1 << 24) * 2.0 - 1.0;
    };
    double north = 0.0;
    double east = 0.0;
    double heading = 0.0;
    for (int i = 0; i < points; ++i) {
        heading += uniform() * 2.0 * std::numbers::pi / 180.0;
        north += kStepMetres * std::cos(heading);
        east += kStepMetres * std::sin(heading);
        TrackPoint point;
        point.latitude = 50.0 + (north + 3.0 * uniform()) / kMetresPerDegree;
        point.longitude = -1.0
            + (east + 3.0 * uniform()) / (kMetresPerDegree * std::cos(point.latitude * std::numbers::pi / 180.0));
        point.time = 1.7e9 + i;
        point.altitude = 0.0f;
        track->AddPoint(point, false);
    }
    return *track;
}

// The same points as GPX, written once for each count.
const std::string& VoyageGpx(int points)
{
    static std::map<int, std::string> written;
    std::string& path = written[points];
    if (path.empty()) {
        path = BenchHome() + "/voyage-" + std::to_string(points) + ".gpx";
        CGpxWriter writer(path);
        if (!writer.Open() || !writer.Write(Voyage(points)) || !writer.Close())
            std::abort();
    }
    return path;
}

struct SplitJoinSeconds {
    double split = 0.0;
    double join = 0.0;
};

// Splits the track at the middle of its middle section, as the track menu
// does, and joins the part back.
SplitJoinSeconds SplitAndJoinAgain(COverlayTrack& track)
{
    CTrackManager& manager = TrackManager();
    const CTrackSection& middle = *track.Sections()[track.Sections().size() / 2];
    SplitJoinSeconds seconds;
    COverlayTrack* split = nullptr;
    seconds.split = SecondsOf([&] { split = &manager.SplitTrack(track, &middle, middle.Count() / 2); });
    bool joined = false;
    seconds.join = SecondsOf([&] { joined = manager.JoinTracks(track, *split); });
    if (!joined)
        std::abort();
    return seconds;
}

// Splits and joins the voyage again and again, timing one of the two.
void SplitAndJoin(benchmark::State& state, double SplitJoinSeconds::*measured)
{
    COverlayTrack& track = Voyage(kVoyagePoints);
    for (auto _ : state)
        state.SetIterationTime(SplitAndJoinAgain(track).*measured);
    if (track.GetDistinctPointCount() != kVoyagePoints)
        state.SkipWithError("the track lost points");
    state.counters["sections"] = static_cast<double>(track.Sections().size());
}
BENCHMARK_CAPTURE(SplitAndJoin, split, &SplitJoinSeconds::split)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(200);
BENCHMARK_CAPTURE(SplitAndJoin, join, &SplitJoinSeconds::join)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(200);

void ConvertToRoute(benchmark::State& state)
{
    COverlayTrack& track = Voyage(static_cast<int>(state.range(0)));
    std::size_t waypoints = 0;
    for (auto _ : state) {
        COverlayRoute* route = nullptr;
        state.SetIterationTime(SecondsOf([&] { route = ConvertTrackToRoute(track); }));
        if (!route) {
            state.SkipWithError("no route");
            return;
        }
        waypoints = route->waypoints.size();
        MarkManager().DeleteAll();
        track.SetVisible(true);
    }
    state.counters["kept"] = static_cast<double>(waypoints);
}
BENCHMARK(ConvertToRoute)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(kVoyagePoints)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

// The "trkpt" elements of a GPX file.
std::size_t CountTrackPoints(const std::string& path)
{
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find("<trkpt", at)) != std::string::npos; ++at)
        ++count;
    return count;
}

// gpsbabel on the GPX of the voyage's first points, its filter arguments
// between reading and writing; the points it wrote.
void Gpsbabel(benchmark::State& state, const std::vector<std::string>& filter)
{
    const std::string output = BenchHome() + "/gpsbabel.gpx";
    std::vector<std::string> arguments { "gpsbabel", "-i", "gpx", "-f", VoyageGpx(static_cast<int>(state.range(0))) };
    arguments.insert(arguments.end(), filter.begin(), filter.end());
    arguments.insert(arguments.end(), { "-o", "gpx", "-F", output });
    for (auto _ : state) {
        const ToolRun run = RunTool(arguments);
        if (!run.ran) {
            state.SkipWithError("gpsbabel did not run");
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    state.counters["kept"] = static_cast<double>(CountTrackPoints(output));
}

BENCHMARK_CAPTURE(Gpsbabel, simplify, std::vector<std::string> { "-x", "simplify,error=0.02k" })
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(Gpsbabel, read_write_only, std::vector<std::string> {})
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(kVoyagePoints)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
