// The chart tools and the editing of tracks, at the sizes users reach.
//
// Chart tools, in chart_view_bench's full-screen chart view with 6,000
// marks on it; counters give the median, 99th percentile and maximum (ms):
// - 200 drag steps of a mark's tool, each with the paint after it (frames
//   under 16.7 ms), and the tool's share of a frame, its step and label
//   and the placing of its item (under 0.5 ms); the floor, 200 pans of
//   the view with their paints;
// - a pen stroke of 2,000 moves drawing a route: each move (under 0.2 ms)
//   and the release that thins the stroke (under 16.7 ms), beside GEOS's
//   GEOSSimplify of the same waypoints; counters give the waypoints each
//   kept.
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
// The program's data, the chart and the GPX files lie in temporary folders,
// removed at the end.

#include "core/geo/LocalFrame.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/base/OverlayToolItem.h"
#include "overlays/base/ScreenShape.h"
#include "overlays/gpx/GpxWriter.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tracks/RouteConversion.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/Folders.h"
#include "shell/PointerInput.h"

#include "bench/ChartViewBench.h"
#include "bench/FrameTimes.h"
#include "bench/TemporaryHome.h"
#include "bench/ToolRun.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace benchview;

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
    return MillisecondsOf(action) / 1000.0;
}
// Chart tools: mark drags painted in a chart view, and a pen stroke drawing
// a route.

constexpr int kMarks = 6000;
constexpr int kFramesPerRun = 200;
constexpr int kStrokeMoves = 2000;
// The release keeps what lies farther than this from the line it keeps.
constexpr double kStrokeTolerancePixels = 2.0;
constexpr double kMetresPerNauticalMile = 1852.0;

// The tool's item, of which the tools only set the label and place it.
class BenchToolItem final : public IOverlayToolItem {
public:
    bool SetLabel(const std::string& label) override
    {
        if (label == m_label)
            return false;
        m_label = label;
        return true;
    }
    const std::string& Label() const override { return m_label; }
    void SetLocked(bool) override { }
    bool IsDragging() const override { return false; }
    double Width() const override { return 120.0; }
    void MoveTo(double, double) override { }
    double DevicePixelRatio() const override { return 1.0; }

private:
    std::string m_label;
};

// The chart view of chart_view_bench with 6,000 marks of the mark manager
// over the middle half of its chart, one of them at the middle of the
// view; the tools' items are BenchToolItem, pointer input of the kind
// set. Ends the tool and removes the marks and routes when it goes.
class ToolSession {
public:
    ToolSession()
        : m_chart(SessionChart())
    {
        InstallMarkServices();
        SetOverlayToolItemFactory([](VT_HWND, COverlayTool&) -> std::unique_ptr<IOverlayToolItem> {
            return std::make_unique<BenchToolItem>();
        });
        SetPointerInputHandler([this] { return input; });
        std::uint32_t state = 99;
        const auto random = [&state] {
            state = state * 1103515245u + 12345u;
            return (state >> 8) / 16777216.0;
        };
        for (int i = 1; i < kMarks; ++i)
            MarkManager().AddMark(nullptr, 51.25 + 0.5 * random(), 3.5 + 1.0 * random());
        centreMark = MarkManager().AddMark(nullptr, kCentreLat, kCentreLon);
        m_chart.Settle();
    }
    ~ToolSession()
    {
        COverlayTool::EndActiveTool();
        MarkManager().DeleteAll();
        SetPointerInputHandler(nullptr);
        SetOverlayToolItemFactory(nullptr);
    }
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    // The action, then the paint; its time (ms). The chart's workers then
    // finish what it queued, untimed.
    template <typename Action> double Frame(Action action)
    {
        const double elapsed = MillisecondsOf([&] {
            action();
            m_chart.Paint();
        });
        m_chart.WaitForWorkers();
        return elapsed;
    }

    PointerInputKind input = PointerInputKind::Mouse;
    COverlayMark* centreMark = nullptr;

    CQuickChartView& View() { return m_chart.view; }

private:
    // The chart in chart_view_bench's format, once the home is made.
    static const std::string& SessionChart()
    {
        BenchHome();
        return BenchCharts().chunked;
    }

    PaintedView m_chart;
};

// The steps of a drag once round a circle of 150 pixels, view pixels.
std::vector<PlanePoint> CircleSteps()
{
    std::vector<PlanePoint> steps;
    constexpr double kRadius = 150.0;
    for (int i = 0; i < kFramesPerRun; ++i) {
        const double from = 2.0 * std::numbers::pi * i / kFramesPerRun;
        const double to = 2.0 * std::numbers::pi * (i + 1) / kFramesPerRun;
        steps.push_back({ kRadius * (std::cos(to) - std::cos(from)), kRadius * (std::sin(to) - std::sin(from)) });
    }
    return steps;
}

void ReportFrames(benchmark::State& state, const std::vector<double>& frames, const std::string& what)
{
    state.counters[what + " median ms"] = benchframes::Median(frames);
    state.counters[what + " p99 ms"] = benchframes::Percentile(frames, 0.99);
    state.counters[what + " max ms"] = frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end());
}

// A click on the mark at the middle starts its tool; each frame is a drag
// step of the tool and the paint. The tool's share is the step with the
// label it builds and the placing of its item, timed inside the frame (the
// paint's own placing then finds the item in place).
void MarkDrags(benchmark::State& state)
{
    ToolSession session;
    double x = 0.0;
    double y = 0.0;
    session.View().LatLongToScreen(kCentreLat, kCentreLon, x, y);
    session.View().leftMouseDown(x, y);
    session.View().leftMouseUp();
    COverlayTool* tool = COverlayTool::Active();
    if (!tool || !tool->EditedMark()) {
        state.SkipWithError("the click started no mark tool");
        return;
    }
    COverlayMark& mark = *tool->EditedMark();
    QImage scratch(1, 1, kTargetFormat);
    QPainter painter(&scratch);
    std::vector<double> frames;
    std::vector<double> shares;
    const auto run = [&](bool measured) {
        double total = 0.0;
        for (const PlanePoint& step : CircleSteps()) {
            double share = 0.0;
            const double frame = session.Frame([&] {
                share = MillisecondsOf([&] {
                    tool->Drag(step.x, step.y);
                    ScreenShape shape;
                    shape.object = &mark;
                    mark.Project(shape, session.View().Georef());
                    shape.Project(session.View().Transform());
                    tool->Place(painter, shape);
                });
            });
            total += frame;
            if (measured) {
                frames.push_back(frame);
                shares.push_back(share);
            }
        }
        return total;
    };
    run(false); // warm-up
    for (auto _ : state)
        state.SetIterationTime(run(true) / 1000.0);
    if (COverlayTool::Active() != tool)
        state.SkipWithError("the tool ended");
    ReportFrames(state, frames, "frame");
    ReportFrames(state, shares, "tool");
}
BENCHMARK(MarkDrags)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The floor: the same steps panning the view, each with its paint.
void Pans(benchmark::State& state)
{
    ToolSession session;
    std::vector<double> frames;
    const auto run = [&](bool measured) {
        double total = 0.0;
        for (PlanePoint step : CircleSteps()) {
            const double frame = session.Frame([&] { session.View().Pan(step.x, step.y); });
            total += frame;
            if (measured)
                frames.push_back(frame);
        }
        return total;
    };
    run(false);
    for (auto _ : state)
        state.SetIterationTime(run(true) / 1000.0);
    ReportFrames(state, frames, "frame");
}
BENCHMARK(Pans)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A pen's path over the view: a figure of eight, 6 to 12 pixels a move,
// each point a pixel off at most as a hand goes.
PlanePoint PenAt(int move)
{
    const double t = 0.01 * move;
    const double wobble = std::sin(move * 2.7);
    return { kWidth / 2 + 800.0 * std::sin(t) + wobble,
        kHeight / 2 + 450.0 * std::sin(2.0 * t + std::numbers::pi / 4) - wobble };
}

// The waypoints, metres east and north of the first, as the release thins
// them.
std::vector<PlanePoint> InPlane(const COverlayRoute& route)
{
    CLocalFrame frame;
    frame.Init(route.waypoints.front()->latitude, route.waypoints.front()->longitude);
    std::vector<PlanePoint> points;
    for (const auto& waypoint : route.waypoints) {
        PlanePoint point;
        frame.ToXY(waypoint->latitude, waypoint->longitude, point.x, point.y);
        points.push_back(point);
    }
    return points;
}

struct GeosSimplified {
    double milliseconds = 0.0;
    int kept = 0;
};

GeosSimplified GeosSimplify(const std::vector<PlanePoint>& points, double tolerance)
{
    GEOSContextHandle_t geos = GEOS_init_r();
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos, static_cast<unsigned>(points.size()), 2);
    for (std::size_t i = 0; i < points.size(); ++i)
        GEOSCoordSeq_setXY_r(geos, sequence, static_cast<unsigned>(i), points[i].x, points[i].y);
    GEOSGeometry* line = GEOSGeom_createLineString_r(geos, sequence);
    GEOSGeometry* simplified = nullptr;
    GeosSimplified result;
    result.milliseconds = MillisecondsOf([&] { simplified = GEOSSimplify_r(geos, line, tolerance); });
    result.kept = simplified ? GEOSGetNumCoordinates_r(geos, simplified) : -1;
    if (simplified)
        GEOSGeom_destroy_r(geos, simplified);
    GEOSGeom_destroy_r(geos, line);
    GEOS_finish_r(geos);
    return result;
}

// A pen stroke of 2,000 moves drawing a new route, each move painted; the
// moves are timed alone, the release that thins the stroke to 2 pixels is
// the iteration's time. Beside it GEOS's thinning of the same waypoints
// (Douglas-Peucker) to the same distance.
void PenStroke(benchmark::State& state)
{
    ToolSession session;
    session.input = PointerInputKind::Pen;
    std::vector<double> moves;
    std::size_t drawn = 0;
    std::size_t kept = 0;
    GeosSimplified geos;
    for (auto _ : state) {
        COverlayRoute* route = MarkManager().StartRouteDrawing({});
        session.Frame([] {});
        const PlanePoint press = PenAt(0);
        session.View().leftMouseDown(press.x, press.y);
        if (!COverlayTool::Active() || !COverlayTool::Active()->IsRouteDrawing()) {
            state.SkipWithError("the pen press started no drawing");
            return;
        }
        for (int move = 1; move <= kStrokeMoves; ++move) {
            const PlanePoint at = PenAt(move);
            session.Frame([&] { moves.push_back(MillisecondsOf([&] { session.View().onMouseDragged(at.x, at.y); })); });
        }
        drawn = route->waypoints.size();
        const double metresPerPixel = session.View().GetScaleAtCentre() * kMetresPerNauticalMile;
        geos = GeosSimplify(InPlane(*route), kStrokeTolerancePixels * metresPerPixel);
        state.SetIterationTime(MillisecondsOf([&] { session.View().leftMouseUp(); }) / 1000.0);
        kept = route->waypoints.size();
        MarkManager().DeleteRoute(route);
        COverlayTool::EndActiveTool();
    }
    ReportFrames(state, moves, "move");
    state.counters["drawn"] = static_cast<double>(drawn);
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["geos ms"] = geos.milliseconds;
    state.counters["geos kept"] = static_cast<double>(geos.kept);
}
BENCHMARK(PenStroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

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
