// A full-page chart item (1920 x 1080) over the 8192 x 6144 chart of the
// painting benchmarks, in a Qt Quick window with the basic render loop, as
// the program draws it:
//   - a warm frame: every tile of the view rendered; from the item's repaint
//     request to the window's frameSwapped (through the scene graph);
//   - a cold frame: the same after the chart's tile cache was dropped, so
//     the paint finds no tile and queues them all (and, as a counter, the
//     time until the heartbeat's repaints show the whole view again);
//   - CQuickChartView::Paint of the same view into a plain image of the
//     same size, in the same run, to which the warm frame compares;
//   - a heartbeat tick with nothing changed: its time, and the repaints it
//     asked for (none);
//   - the floor: a painted item of the same size that only fills itself.
//
// Offscreen with the software renderer by default; with QT_QPA_PLATFORM=xcb
// (under xvfb-run) on a virtual X display with OpenGL. Times are real
// times; counters give the median frame.

#include "ChartLikeImage.h"
#include "FrameTimes.h"
#include "QuickBenchmarks.h"

#include "app/PaintedItemRepaint.h"
#include "app/adaptors/DisplayViewPage.h"
#include "app/adaptors/ItemCreators.h"
#include "app/adaptors/QuickChartWindow.h"
#include "charts/drawing/DrawingHelpers.h"
#include "charts/view/QuickChartView.h"
#include "charts/writer/ChartWriter.h"
#include "core/heartbeat/Heartbeat.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "platform/NumericLocale.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The chart, a page set of 1000 x 600 units with one page holding one chart
// item over all of it, and the window that shows the page.
class ChartPage {
public:
    ChartPage()
    {
        const chartwriter::QuantisedImage image = benchchart::ChartLikeImage();
        m_chartPath = m_folder.path().toStdString() + "/bench.vtc";
        chartwriter::WriteFileBytes(m_chartPath, chartwriter::ClassicChartBytes(image, benchchart::ChartLikeOptions()));

        InstallDisplayWindowFactory();
        SetPaintedItemRepaintHandler(RepaintPaintedItem);
        CDisplayViewPageSet* pageSet = m_arrangements.GetCurrentPageSet();
        pageSet->width = 1000;
        pageSet->height = 600;
        CDisplayView* page = pageSet->AddPage();
        auto settings = std::make_unique<CDisplayViewQuickChart::CSettings>();
        settings->row = 0;
        settings->column = 0;
        settings->height = 48;
        settings->width = 80;
        CDisplayView::CItemSettings& placed = page->Arrangement().AppendSettings(std::move(settings));

        m_window.resize(kWidth, kHeight);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nDisplayViewPage {}\n", QUrl(QStringLiteral("qrc:/bench_page.qml")));
        m_pageItem.reset(qobject_cast<CDisplayViewPage*>(component.create()));
        if (!m_pageItem)
            qFatal("%s", qPrintable(component.errorString()));
        m_pageItem->setParentItem(m_window.contentItem());
        m_pageItem->setSize(QSizeF(kWidth, kHeight));
        m_pageItem->AttachPage(page);
        m_item = static_cast<CDisplayViewQuickChart*>(page->Arrangement().FindItem(placed));
        m_chartWindow = qobject_cast<CDVI_QuickChart_Window*>(m_item->GetItemHwnd().item);
        if (!m_chartWindow || m_chartWindow->width() != kWidth)
            qFatal("the chart item does not fill the window");
        m_window.show();
        RunEventsUntil([this] { return m_window.isExposed(); });

        m_item->openMapFile(m_chartPath);
        View().GotoLocation({}, 51.5, 4.0, true);
        Settle();
    }

    ~ChartPage()
    {
        m_pageItem.reset();
        SetPaintedItemRepaintHandler(nullptr);
    }

    ChartPage(const ChartPage&) = delete;
    ChartPage& operator=(const ChartPage&) = delete;

    CQuickChartView& View() { return *m_item->View(); }
    QQuickWindow& Window() { return m_window; }
    const CDVI_QuickChart_Window& ChartWindow() const { return *m_chartWindow; }

    // Seconds from a repaint request of the item to the frame on screen.
    double Frame()
    {
        return SecondsToNextFrame(m_window, [this] { m_chartWindow->update(); });
    }

    // Until a frame that started with every tile rendered queued nothing.
    void Settle()
    {
        for (int frames = 0; frames < 1000; ++frames) {
            RunEventsUntil([this] { return !View().Cache().IsRendering(); }, 30000);
            CHeartbeat::Tick();
            Frame();
            if (!View().Cache().IsRendering() && !View().IsAnimating())
                return;
        }
        qFatal("the chart does not settle");
    }

private:
    QTemporaryDir m_folder;
    std::string m_chartPath;
    QQmlEngine m_engine;
    CDisplayViewArrangementSet m_arrangements;
    QQuickWindow m_window;
    std::unique_ptr<CDisplayViewPage> m_pageItem;
    CDisplayViewQuickChart* m_item = nullptr;
    CDVI_QuickChart_Window* m_chartWindow = nullptr;
};

// Made by the first benchmark, gone before the application object.
std::unique_ptr<ChartPage> g_page;

ChartPage& Page()
{
    if (!g_page)
        g_page = std::make_unique<ChartPage>();
    return *g_page;
}

using benchframes::Median;

void BM_WarmFrame(benchmark::State& state)
{
    ChartPage& page = Page();
    page.Settle();
    std::vector<double> frames;
    for (auto _ : state) {
        frames.push_back(page.Frame());
        state.SetIterationTime(frames.back());
    }
    state.counters["median ms"] = Median(frames) * 1e3;
}
BENCHMARK(BM_WarmFrame)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_ColdFrame(benchmark::State& state)
{
    ChartPage& page = Page();
    std::vector<double> frames;
    std::vector<double> whole;
    for (auto _ : state) {
        page.Settle();
        page.View().FlushTiles();
        QElapsedTimer sinceFlush;
        sinceFlush.start();
        frames.push_back(page.Frame());
        state.SetIterationTime(frames.back());
        // Not timed: until the workers' tiles fill the view, ticking as the
        // heartbeat does.
        page.Settle();
        whole.push_back(sinceFlush.nsecsElapsed() * 1e-9);
    }
    state.counters["median ms"] = Median(frames) * 1e3;
    state.counters["whole view ms"] = Median(whole) * 1e3;
}
BENCHMARK(BM_ColdFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The view's own paint, the part of a frame the chart view does.
void BM_ViewPaintIntoImage(benchmark::State& state)
{
    ChartPage& page = Page();
    page.Settle();
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paints;
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        QPainter painter(&target);
        page.View().Paint(&painter, 0, 0, kWidth, kHeight);
        painter.end();
        paints.push_back(elapsed.nsecsElapsed() * 1e-9);
        state.SetIterationTime(paints.back());
    }
    state.counters["median ms"] = Median(paints) * 1e3;
}
BENCHMARK(BM_ViewPaintIntoImage)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// A tick of the heartbeat while nothing moves: the item's easing step and
// scale bar, and no repaint.
void BM_IdleHeartbeatTick(benchmark::State& state)
{
    ChartPage& page = Page();
    page.Settle();
    int frames = 0;
    const auto swapped = QObject::connect(&page.Window(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    for (auto _ : state)
        CHeartbeat::Tick();
    // Any repaint a tick asked for shows as a frame once events run.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QObject::disconnect(swapped);
    state.counters["repaints"] = frames;
    // The ticks reached the item: its scale bar shows.
    state.counters["scale bar px"] = page.ChartWindow().scaleBarWidth();
}
BENCHMARK(BM_IdleHeartbeatTick)->Unit(benchmark::kMicrosecond);

// The floor: a painted item of the same size that fills itself with one
// colour, alone in a window of its own; what any painted item's frame costs
// on the platform.
class FilledItem final : public QQuickPaintedItem {
public:
    void paint(QPainter* painter) override { painter->fillRect(boundingRect(), QColor(90, 140, 200)); }
};

void BM_PaintedItemFloor(benchmark::State& state)
{
    QQuickWindow window;
    window.resize(kWidth, kHeight);
    FilledItem item;
    item.setParentItem(window.contentItem());
    item.setSize(QSizeF(kWidth, kHeight));
    window.show();
    RunEventsUntil([&window] { return window.isExposed(); });
    std::vector<double> frames;
    for (auto _ : state) {
        frames.push_back(SecondsToNextFrame(window, [&item] { item.update(); }));
        state.SetIterationTime(frames.back());
    }
    state.counters["median ms"] = Median(frames) * 1e3;
}
BENCHMARK(BM_PaintedItemFloor)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQuickBenchmarks(argc, argv, UseCNumericLocale, [] { g_page.reset(); });
}
