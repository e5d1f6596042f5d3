// Frames of a full-screen chart view (1920 x 1080) over the 8192 x 6144
// chart of chart_paint_bench with 2,000 marks on it, as a user drives it:
// 60 drag moves, the fling that follows to rest, wheel steps out to level
// 3 and in to level -2 with their easing, and a pinch. A frame is one input
// call or heartbeat step plus the paint after it. Between frames the
// chart's workers finish what the frame queued (not timed), as they have
// the 100 ms of a heartbeat tick to do it. The script runs once to warm up;
// counters give the median, 99th percentile and maximum frame time (ms)
// over the measured runs.
//
// The floor: one 1920 x 1080 drawImage, the least a frame that shows a
// whole new picture costs.

#include "ChartViewBench.h"
#include "FrameTimes.h"

#include "charts/drawing/DrawingHelpers.h"
#include "core/clock/ProgramClock.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace benchview;

constexpr int kMarks = 2000;

// A mark: its icon at its position.
class Mark final : public COverlayObject {
public:
    Mark(double latitude, double longitude, const QPixmap& icon)
        : COverlayObject(kMark, kStandaloneMark)
        , m_lat(latitude)
        , m_lon(longitude)
        , m_icon(icon)
    { }

    void Project(ScreenShape& shape, const CChartGeoref& georef) override
    {
        shape.Clear();
        double x = 0;
        double y = 0;
        georef.LatLongToPixelXY(m_lat, m_lon, x, y);
        shape.worldPoints.push_back({ x, y });
        shape.kind = ScreenShape::kPoints;
        shape.pointLimit = 1;
        shape.ComputeBounds();
    }
    void Draw(QPainter& painter, IOverlayView&, ScreenShape& shape) override
    {
        const PlanePoint& at = shape.screenPoints[0];
        DrawPixmapAt(painter, static_cast<float>(at.x - 8), static_cast<float>(at.y - 8), m_icon);
    }

private:
    double m_lat;
    double m_lon;
    const QPixmap& m_icon;
};

double g_clock = 1'700'000'000.0;

class Session {
public:
    explicit Session(const std::string& path)
        : m_icon(16, 16)
        , m_chart(path)
    {
        SetWallClockSource([] { return g_clock; });
        m_icon.fill(QColor(200, 30, 30));
        std::uint32_t state = 99;
        const auto random = [&state] {
            state = state * 1103515245u + 12345u;
            return (state >> 8) / 16777216.0;
        };
        // Over the middle half of the chart, where the script goes.
        for (int i = 0; i < kMarks; ++i) {
            const double lat = 51.25 + 0.5 * random();
            const double lon = 3.5 + 1.0 * random();
            m_marks.push_back(std::make_unique<Mark>(lat, lon, m_icon));
            m_marks.back()->NotifyChanged(COverlayObject::kGeometryChanged);
        }
        m_chart.Settle();
    }
    ~Session() { SetWallClockSource(nullptr); }

    // The script; each frame's time in milliseconds goes to `frames`.
    void Run(std::vector<double>* frames)
    {
        m_frames = frames;
        m_view.GotoLocation({}, kCentreLat, kCentreLon, true);
        m_chart.Settle();

        // 60 drag moves of a finger at 60 moves per second.
        m_view.onSingleTouchDown(960, 540);
        for (int i = 1; i <= 60; ++i) {
            g_clock += 1.0 / 60;
            Frame([&] { m_view.onSingleTouchMove(960 + 7 * i, 540 + 4 * i); });
        }
        // A last quick move, and the fling it leaves.
        g_clock += 0.1;
        Frame([&] { m_view.onSingleTouchMove(960 + 7 * 60 + 120, 540 + 4 * 60 + 60); });
        m_view.onSingleTouchUp();
        Animate();

        // The wheel out to level 3 and in to level -2, each step eased.
        for (const int steps : { +1, +1, +1, -1, -1, -1, -1, -1, +1, +1 }) {
            Frame([&] { m_view.SmoothZoomAtPoint(steps, 700, 400); });
            Animate();
        }

        // A pinch opening to 1.6 times the finger distance, then eased.
        Frame([&] { m_view.onPinchBegin(960, 540, 90000); });
        for (int i = 1; i <= 20; ++i) {
            const double d = 300 * (1 + 0.03 * i);
            Frame([&] { m_view.onPinchMove(960 + i, 540, d * d); });
        }
        Frame([&] { m_view.onPinchEnd(); });
        Animate();
        m_frames = nullptr;
    }

private:
    template <typename Input> void Frame(Input input)
    {
        const double elapsed = MillisecondsOf([&] {
            input();
            m_chart.Paint();
        });
        if (m_frames)
            m_frames->push_back(elapsed);
        m_chart.WaitForWorkers();
    }

    void Animate()
    {
        while (m_view.IsAnimating()) {
            g_clock += 0.1;
            Frame([&] { m_view.AnimateStep(); });
        }
    }

    QPixmap m_icon;
    std::vector<std::unique_ptr<Mark>> m_marks;
    PaintedView m_chart;
    CQuickChartView& m_view = m_chart.view;
    std::vector<double>* m_frames = nullptr;
};

void BM_Frames(benchmark::State& state, bool chunked)
{
    const Charts& charts = BenchCharts();
    Session session(chunked ? charts.chunked : charts.classic);
    session.Run(nullptr); // warm-up
    std::vector<double> frames;
    for (auto _ : state) {
        const std::size_t first = frames.size();
        session.Run(&frames);
        double total = 0;
        for (std::size_t i = first; i < frames.size(); ++i)
            total += frames[i];
        state.SetIterationTime(total / 1000.0);
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["median ms"] = benchframes::Median(frames);
    state.counters["p99 ms"] = benchframes::Percentile(frames, 0.99);
    state.counters["max ms"] = *std::max_element(frames.begin(), frames.end());
}

void BM_DrawImageFloor(benchmark::State& state)
{
    QImage source(kWidth, kHeight, QImage::Format_RGB32);
    source.fill(QColor(90, 140, 200));
    QImage target(kWidth, kHeight, kTargetFormat);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(0, 0, source);
    }
}

BENCHMARK_CAPTURE(BM_Frames, classic, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, chunked, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawImageFloor)->Unit(benchmark::kMillisecond);

} // namespace
