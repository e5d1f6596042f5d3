// Full-screen repaints of a chart view through the tile cache: warm (every
// tile cached), cold (tile cache and decoded chunks dropped first, every
// tile rendered on the chart's worker threads) and panned (the view moves
// among four places, more than the cache holds, so every tile is rendered
// again into an entry that was drawn before), for a classic chart (one
// thread) and a chunked chart with its local chunk file (four threads), at
// levels 0 and 2. Counters: tiles per second and the memory the view holds
// (cached tiles plus decoded chunks).

#include "charts/cache/CachedQuickChart.h"
#include "charts/cache/CachedTile.h"
#include "charts/quickchart/QuickChart3.h"

#include "ChartLikeImage.h"

#include "charts/writer/ChartWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>

using namespace chartwriter;

namespace {

struct Charts {
    QTemporaryDir folder;
    std::string classic;
    std::string chunked;

    Charts()
    {
        const QuantisedImage image = benchchart::ChartLikeImage();
        const std::string base = folder.path().toStdString();
        classic = base + "/bench1.vqc";
        chunked = base + "/bench3.vqc";
        WriteFileBytes(classic, ClassicChartBytes(image, {}));
        WriteFileBytes(chunked, ChunkedChartBytes(image, {}));
        WriteLocalChunkFile(base + "/bench3.vc3", image, {});
    }
};

const Charts& BenchCharts()
{
    static const Charts charts;
    return charts;
}

struct View {
    QImage image;
    std::unique_ptr<CCachedQuickChart> chart = std::make_unique<CCachedQuickChart>();
    int level = 0;

    View(int width, int height, int zoom, const std::string& path)
        : image(width, height, QImage::Format_RGB32)
        , level(zoom)
    {
        chart->Open({}, path.c_str(), [](bool) {});
    }

    void Paint(double originX = 0, double originY = 0)
    {
        QPainter painter(&image);
        const double rect[4] = { 0, 0, static_cast<double>(image.width()), static_cast<double>(image.height()) };
        const double origin[2] = { originX, originY };
        chart->Paint(&painter, rect, origin, level);
    }

    // First paint queues every tile; paints again once all are rendered.
    void PaintCold(double originX = 0, double originY = 0)
    {
        Paint(originX, originY);
        while (chart->IsRendering())
            std::this_thread::yield();
        Paint(originX, originY);
    }

    int Cells() const { return ((image.width() + 255) / 256) * ((image.height() + 255) / 256); }

    double HeldBytes() const
    {
        double bytes = static_cast<double>(chart->CachedTileCount()) * 256 * 256 * 4;
        if (auto* chunked = dynamic_cast<CQuickChart3*>(chart->Chart()))
            bytes += static_cast<double>(chunked->Cache().BufferCount()) * 0x100000;
        return bytes;
    }
};

void Report(benchmark::State& state, const View& view)
{
    state.counters["tiles/s"]
        = benchmark::Counter(static_cast<double>(view.Cells()) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["view MB"] = view.HeldBytes() / (1024.0 * 1024.0);
}

void BM_Warm(benchmark::State& state, bool chunked)
{
    const Charts& charts = BenchCharts();
    View view(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
        chunked ? charts.chunked : charts.classic);
    view.PaintCold();
    view.Paint();
    for (auto _ : state)
        view.Paint();
    Report(state, view);
}

void BM_Cold(benchmark::State& state, bool chunked)
{
    const Charts& charts = BenchCharts();
    View view(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
        chunked ? charts.chunked : charts.classic);
    for (auto _ : state) {
        state.PauseTiming();
        view.chart->FlushTiles();
        state.ResumeTiming();
        view.PaintCold();
    }
    Report(state, view);
}

void BM_Panned(benchmark::State& state, bool chunked)
{
    const Charts& charts = BenchCharts();
    View view(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
        chunked ? charts.chunked : charts.classic);
    // Chart pixels of four view origins whose cells do not overlap.
    const auto span = [&view](std::int64_t pixels) {
        return std::ldexp(static_cast<double>((pixels + 255) / 256 * 256), view.level);
    };
    const double spanX = span(state.range(0));
    const double spanY = span(state.range(1));
    const double places[4][2] = { { 0, 0 }, { spanX, 0 }, { 0, spanY }, { spanX, spanY } };
    // Tile entries whose pixel buffer changed since the last paint: a
    // render that did not reuse the buffer (256 KB allocated and copied).
    std::map<const CachedTile*, const uchar*> buffers;
    std::int64_t copies = 0;
    const auto countCopies = [&] {
        for (const CachedTile* tile : view.chart->CachedTiles()) {
            if (tile->image.isNull())
                continue;
            const uchar*& known = buffers[tile];
            copies += known && known != tile->image.constBits();
            known = tile->image.constBits();
        }
    };
    std::size_t next = 0;
    for (int warm = 0; warm < 4; ++warm, next = (next + 1) % 4) {
        view.PaintCold(places[next][0], places[next][1]);
        countCopies();
    }
    copies = 0;
    for (auto _ : state) {
        view.PaintCold(places[next][0], places[next][1]);
        countCopies();
        next = (next + 1) % 4;
    }
    Report(state, view);
    state.counters["copies/tile"]
        = static_cast<double>(copies) / (static_cast<double>(view.Cells()) * static_cast<double>(state.iterations()));
}

void ViewSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({ "w", "h", "level" });
    for (const int level : { 0, 2 }) {
        benchmark->Args({ 1920, 1080, level });
        benchmark->Args({ 3840, 2160, level });
    }
    benchmark->Unit(benchmark::kMillisecond);
}

// Four screens fit in the chart (8192 x 6144) at both levels.
void PannedViewSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({ "w", "h", "level" });
    benchmark->Args({ 1920, 1080, 0 });
    benchmark->Args({ 1024, 768, 2 });
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Warm, classic, false)->Apply(ViewSizes);
BENCHMARK_CAPTURE(BM_Warm, chunked, true)->Apply(ViewSizes);
BENCHMARK_CAPTURE(BM_Cold, classic, false)->Apply(ViewSizes)->UseRealTime();
BENCHMARK_CAPTURE(BM_Cold, chunked, true)->Apply(ViewSizes)->UseRealTime();
BENCHMARK_CAPTURE(BM_Panned, classic, false)->Apply(PannedViewSizes)->UseRealTime();
BENCHMARK_CAPTURE(BM_Panned, chunked, true)->Apply(PannedViewSizes)->UseRealTime();

} // namespace
