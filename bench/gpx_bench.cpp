// GPX import and the tracks file, beside xmllint and gpsbabel on the same
// files in the same run:
// - a 49 MB GPX file (500,000 track points in five tracks, 6,000
//   waypoints) imported, with the peak memory as a multiple of the file,
//   against `xmllint --noout` and gpsbabel's GPX to GPX on the file;
// - 6,000 waypoints (1.7 MB) imported, without the save, against the same;
// - the tracks file of 1,000,000 points loaded, against xmllint and
//   gpsbabel on the same points as GPX;
// - the recorder with its journal, per fix.
// The program keeps its data in a temporary home of its own.

#include "core/files/RecordJournal.h"
#include "overlays/gpx/GpxReader.h"
#include "platform/FileSystem.h"

#include <QGuiApplication>

#include "bench/LargeGpx.h"
#include "bench/ProcessMemory.h"
#include "bench/ToolRun.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using benchgpx::EmptyManagers;
using benchgpx::kTracks;
using benchgpx::kWaypoints;
// 10 tracks of 100,000 points give the 1,000,000 points that LoadMillionPoints checks for.
constexpr int kLoadTracks = 10;
constexpr int kLoadPointsPerTrack = 100'000;

// Set by main before the benchmarks run. HomeFile builds its paths from it, so the functions that
// make the files must not be called earlier.
std::string g_home;

std::string HomeFile(const char* name)
{
    return g_home + "/" + name;
}

// The files, made once.
const std::string& LargeGpx()
{
    // The initialiser of a static local runs at the first call only. The file is thus written when
    // a benchmark first needs it, not at all if none of its users is selected, and later calls
    // just return the path.
    static const std::string path = [] {
        const std::string file = HomeFile("large.gpx");
        benchgpx::WriteLargeGpx(file);
        return file;
    }();
    return path;
}

const std::string& WaypointsGpx()
{
    static const std::string path = [] {
        const std::string file = HomeFile("waypoints.gpx");
        benchgpx::WriteWaypointsGpx(file);
        return file;
    }();
    return path;
}

// The tracks file of a million points, and the same points as GPX.
const std::string& MillionPointsGpx()
{
    // Leaves two files behind: Save() writes the tracks file and WriteAllAsGpx the GPX file, both
    // from the tracks just added. The managers are emptied only after both are written, so that
    // the next benchmark does not start with a million points in memory.
    static const std::string path = [] {
        const std::string file = HomeFile("million.gpx");
        benchgpx::AddTracks(kLoadTracks, kLoadPointsPerTrack);
        TrackManager().Save();
        ostrel::test::WriteAllAsGpx(file);
        EmptyManagers();
        return file;
    }();
    return path;
}

// Runs the tool once per iteration and reports the seconds RunTool gives, not the loop's own
// clock, so benchmarks that call this have to be registered with UseManualTime(). The peak is the
// highest of all the runs.
void MeasureTool(benchmark::State& state, const std::vector<std::string>& arguments, const std::string& file)
{
    double peak = 0.0;
    for (auto _ : state) {
        const ToolRun run = RunTool(arguments);
        // A tool that cannot be run marks this benchmark alone as failed; the others still run.
        if (!run.ran) {
            state.SkipWithError((arguments.front() + " did not run").c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakBytes);
    }
    const double bytes = FileBytes(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    // Peak memory as a multiple of the file's size: a peak of 98 MB on a 49 MB file gives 2.
    state.counters["peak_x_file"] = peak / bytes;
}

// Our import of a file, with the peak memory it added.
void MeasureImport(benchmark::State& state, const std::string& file, std::size_t expectedObjects)
{
    const double bytes = FileBytes(file);
    double peak = 0.0;
    GpxImportCounts counts;
    for (auto _ : state) {
        // Emptying the managers and reading the memory figures stay out of the measured time. The
        // order matters: the old objects go first, then the peak is reset, then the starting size
        // is read, so that the peak belongs to this import alone.
        state.PauseTiming();
        EmptyManagers();
        ResetPeakMemory();
        const double before = StatusBytes("VmRSS:");
        state.ResumeTiming();

        ReadGpxFile(file, nullptr, &counts);

        state.PauseTiming();
        // VmHWM is the highest resident size of the process, so the size before the import is
        // taken off: 160 MB at the peak with 60 MB before counts as 100 MB added.
        peak = std::max(peak, StatusBytes("VmHWM:") - before);
        state.ResumeTiming();
    }
    // Compared once, after the loop, with the objects of a single file, so counts has to stand for
    // one import and not for the sum of the iterations.
    if (static_cast<std::size_t>(counts.Objects()) != expectedObjects)
        state.SkipWithError("the file did not read back whole");
    EmptyManagers();
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_x_file"] = peak / bytes;
    state.counters["points"] = static_cast<double>(counts.trackPoints);
}

void ImportLargeGpx(benchmark::State& state)
{
    // A track counts as one object however many points it has, so 6,000 waypoints and 5 tracks
    // make 6,005. LargeGpx() is evaluated as an argument, which puts the writing of the file
    // before the timed loop.
    MeasureImport(state, LargeGpx(), kWaypoints + kTracks);
}
BENCHMARK(ImportLargeGpx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void XmllintLargeGpx(benchmark::State& state)
{
    MeasureTool(state, { "xmllint", "--noout", LargeGpx() }, LargeGpx());
}
BENCHMARK(XmllintLargeGpx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void GpsbabelLargeGpx(benchmark::State& state)
{
    // The output goes to /dev/null, so the time covers reading and converting but no writing to
    // disk.
    MeasureTool(state, { "gpsbabel", "-i", "gpx", "-f", LargeGpx(), "-o", "gpx", "-F", "/dev/null" }, LargeGpx());
}
BENCHMARK(GpsbabelLargeGpx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void ImportWaypoints(benchmark::State& state)
{
    MeasureImport(state, WaypointsGpx(), kWaypoints);
}
BENCHMARK(ImportWaypoints)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void XmllintWaypoints(benchmark::State& state)
{
    MeasureTool(state, { "xmllint", "--noout", WaypointsGpx() }, WaypointsGpx());
}
BENCHMARK(XmllintWaypoints)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void GpsbabelWaypoints(benchmark::State& state)
{
    MeasureTool(
        state, { "gpsbabel", "-i", "gpx", "-f", WaypointsGpx(), "-o", "gpx", "-F", "/dev/null" }, WaypointsGpx());
}
BENCHMARK(GpsbabelWaypoints)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void LoadMillionPoints(benchmark::State& state)
{
    // Called for its side effect: it writes the tracks file, which has to exist before its size is
    // read and before Load() runs.
    MillionPointsGpx();
    const double bytes = FileBytes(CTrackManager::FilePath());
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EmptyManagers();
        state.ResumeTiming();
        TrackManager().Load();
        state.PauseTiming();
        // Starts from zero in each iteration, so the check and the counter after the loop see the
        // last load only.
        points = 0;
        for (const auto& track : TrackManager().Tracks())
            points += track->GetPointCount();
        state.ResumeTiming();
    }
    EmptyManagers();
    if (points < static_cast<std::size_t>(kLoadTracks) * kLoadPointsPerTrack)
        state.SkipWithError("the tracks file did not load whole");
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(LoadMillionPoints)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void XmllintMillionPoints(benchmark::State& state)
{
    MeasureTool(state, { "xmllint", "--noout", MillionPointsGpx() }, MillionPointsGpx());
}
BENCHMARK(XmllintMillionPoints)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void GpsbabelMillionPoints(benchmark::State& state)
{
    MeasureTool(state, { "gpsbabel", "-i", "gpx", "-f", MillionPointsGpx(), "-o", "gpx", "-F", "/dev/null" },
        MillionPointsGpx());
}
BENCHMARK(GpsbabelMillionPoints)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A recorded fix: published, checked, added, journalled (and a save at every
// megabyte of journal).
void RecordFix(benchmark::State& state)
{
    // Starts from empty managers with a new track, so that the points counted at the end come from
    // this run.
    EmptyManagers();
    CTrackManager& manager = TrackManager();
    manager.StartNewTrack();
    CLocalFrame frame;
    frame.Init(43.0, 5.0);
    CDataGPSPosition fix;
    fix.fixType = CDataGPSPosition::kGPSFix;
    fix.source = CDataSpeedDirection::kGPSCourse;
    fix.gpsSpeed = 5.0f;
    fix.selectedDirection = { 1.0f, 0.0f };
    fix.averagedSpeed = 5.0f;
    fix.averagedDirection = { 0.0f, 1.0f };
    std::int64_t i = 0;
    for (auto _ : state) {
        // Each fix differs from the one before in place and time: x grows by 5 and the time by 2
        // seconds, so the fix with i = 10 lies at x = 50, 20 seconds after the first.
        frame.FromXY(static_cast<double>(i) * 5.0, 0.0, fix.latitude, fix.longitude);
        fix.fixTime = 1.7e9 + static_cast<double>(i) * 2.0;
        fix.altitude = 12.0;
        // The loop never calls the track manager itself; the fix reaches the recorder through the
        // listeners, so their work is part of the time.
        Listener<CDataGPSPosition>::Publish(fix);
        ++i;
    }
    // Read before the managers are emptied below, since that removes the track.
    state.counters["points"] = static_cast<double>(manager.Tracks().back()->GetPointCount());
    manager.StopRecording();
    EmptyManagers();
}
// The count is fixed because the track grows with each fix; every run thus records a track of the
// same length, ending at i = 99,999 with x = 499,995.
BENCHMARK(RecordFix)->Unit(benchmark::kMicrosecond)->Iterations(100'000);

} // namespace

int main(int argc, char** argv)
{
    // A writable array, not a pointer to a literal, because mkdtemp replaces the six X characters
    // in place.
    char pattern[] = "/tmp/ostrel-gpx-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    g_home = pattern;
    // Has to come before the application object and any use of the data folders, so that paths
    // derived from these variables lead into the temporary home and not to the user's own tracks
    // and settings.
    for (const char* variable : { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
        setenv(variable, g_home.c_str(), 1);
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must be set
    // first; offscreen needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrope"));
    QCoreApplication::setApplicationName(QStringLiteral("gpx-bench"));
    // Takes the benchmark flags out of argv, so whatever the next check still finds is an unknown
    // argument and ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes last, as the benchmarks read and write their files in this folder until they finish.
    DeleteRecursive(g_home);
    return 0;
}
