// Dragging an item across a page while the layout is edited: a page of 40
// items of the catalogue (32 text instruments, 4 dials, 4 buttons) in an 8 x 5
// block filling a window of 1920 x 1080 pixels, its page set of that size,
// the top-left text item selected. The press on the item's middle (a move)
// is made once; each iteration hands the page item the next point of a drag
// to the far corner of the page and back, 120 points each way, as the edit
// area's onPositionChanged does, to the next frame swapped.
// median_ms and p99_ms are the median and the 99th percentile of those
// times, max_ms the slowest (on a busy machine, the frame the scheduler
// delayed most). Target: median and p99 under 16.7 ms, a frame at 60 Hz.
// Beside it, the floor: the same page, selected, asked for a frame without
// a drag.
//
// Renders offscreen with the software renderer unless a display is given
// (QT_QPA_PLATFORM=xcb under xvfb-run renders with OpenGL). Times are real
// times.

#include "FrameTimes.h"
#include "QuickBenchmarks.h"
#include "ShownPage.h"

#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kBlockColumns = 8;
constexpr int kBlockRows = 5;
constexpr int kStepsEachWay = 120;

// Catalogue kinds, row by row: text instruments, then the dials of the wind
// and speed, then the drop mark, overlays and zoom buttons.
constexpr std::array<std::uint32_t, kBlockColumns * kBlockRows> kKinds { 33, 34, 35, 86, 87, 112, 113, 36, 78, 80, 81,
    82, 41, 42, 43, 44, 45, 46, 68, 47, 48, 49, 76, 118, 22, 23, 24, 25, 57, 58, 51, 52, 99, 100, 101, 102, 103, 122,
    123, 124 };

// The page of the kinds in the window, arranging, its first item selected.
std::unique_ptr<ShownPage> ShowSelectedPage()
{
    auto shown = std::make_unique<ShownPage>();
    shown->layout.arranging = true;
    CDisplayViewPageSet* pageSet = shown->layout.GetCurrentPageSet();
    pageSet->width = kWidth;
    pageSet->height = kHeight;
    CDisplayView* page = pageSet->AddPage();
    const std::int32_t cellColumns = page->Arrangement().Columns() / kBlockColumns;
    const std::int32_t cellRows = page->Arrangement().Rows() / kBlockRows;
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        PlaceKind(*page, kKinds[i], static_cast<std::int32_t>(i / kBlockColumns) * cellRows,
            static_cast<std::int32_t>(i % kBlockColumns) * cellColumns, cellRows, cellColumns);
    }
    shown->Show(*page, QSize(kWidth, kHeight));
    const QRectF first(0, 0, static_cast<double>(kWidth) / kBlockColumns, static_cast<double>(kHeight) / kBlockRows);
    CDisplayViewPage& item = shown->Item();
    item.onMouseDown(first.center().x(), first.center().y());
    item.onMouseUp(first.center().x(), first.center().y());
    if (!page->SelectedItem() || item.selectionBox().isEmpty())
        qFatal("no item selected");
    shown->SecondsToFrame();
    return shown;
}

void ReportFrames(benchmark::State& state, const std::vector<double>& frames)
{
    state.counters["median_ms"] = 1e3 * benchframes::Median(frames);
    state.counters["p99_ms"] = 1e3 * benchframes::Percentile(frames, 0.99);
    state.counters["max_ms"] = 1e3 * *std::max_element(frames.begin(), frames.end());
}

void BM_DragToNextFrame(benchmark::State& state)
{
    auto shown = ShowSelectedPage();
    CDisplayViewPage& item = shown->Item();
    const QPointF press = item.selectionBox().center();
    const QPointF far(kWidth - press.x(), kHeight - press.y());
    item.onMouseDown(press.x(), press.y());
    std::vector<double> frames;
    int step = 0;
    QRectF lastBox = item.selectionBox();
    for (auto _ : state) {
        step = (step + 1) % (2 * kStepsEachWay);
        const double along
            = static_cast<double>(std::abs(kStepsEachWay - std::abs(step - kStepsEachWay))) / kStepsEachWay;
        const QPointF point = press + (far - press) * along;
        const double seconds = shown->SecondsToFrameAfter([&] { item.onMouseDragged(point.x(), point.y()); });
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        if (item.selectionBox() == lastBox) {
            state.SkipWithError("the drag did not move the selection");
            break;
        }
        lastBox = item.selectionBox();
    }
    item.onMouseUp(lastBox.center().x(), lastBox.center().y());
    ReportFrames(state, frames);
}
BENCHMARK(BM_DragToNextFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_FrameWithoutDrag(benchmark::State& state)
{
    auto shown = ShowSelectedPage();
    std::vector<double> frames;
    for (auto _ : state) {
        const double seconds = shown->SecondsToFrame();
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    ReportFrames(state, frames);
}
BENCHMARK(BM_FrameWithoutDrag)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    return RunPageBenchmarks(argc, argv);
}
