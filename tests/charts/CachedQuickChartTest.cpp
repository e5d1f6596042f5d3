#include "CachedChartViews.h"

#include "charts/cache/CachedQuickChart.h"
#include "charts/cache/TileGrid.h"
#include "charts/quickchart/QuickChart.h"
#include "core/web/AutomaticDownload.h"
#include "shell/StatusText.h"

#include <QImage>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <map>

using namespace charttest;

TEST(CachedQuickChart, WithoutAChartThePaintIsWhite)
{
    CCachedQuickChart chart;
    View view;
    EXPECT_FALSE(view.Paint(chart, 0, 0, 0));
    EXPECT_EQ(view.image.pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(chart.Open({}, HomePath("missing.vqc").c_str(), [](bool) {}), -1);
}

// The chart that the registry gave is released by the failed open itself.
TEST(CachedQuickChart, AFailedOpenReleasesTheChartAndAnswersOnce)
{
    std::vector<std::uint8_t> newer = chartwriter::ClassicChartBytes(MakeTestImage(64, 64), FixtureOptions());
    newer[4] = 6; // version 6
    ASSERT_TRUE(chartwriter::WriteFileBytes(HomePath("newer.vqc"), newer));
    CCachedQuickChart chart;
    std::vector<bool> answers;
    chart.Open({}, HomePath("newer.vqc").c_str(), [&answers](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, std::vector<bool> { false });
    EXPECT_EQ(chart.Chart(), nullptr);
    EXPECT_EQ(CQuickChart::OpenChartCount(), 0u);
    View view;
    EXPECT_FALSE(view.Paint(chart, 0, 0, 0));
}

TEST(CachedQuickChart, TheFirstPaintQueuesOneJobPerCellAndTheNextPaintDrawsThem)
{
    const chartwriter::QuantisedImage image = MakeTestImage(1024, 768, 2);
    WriteClassicChart(HomePath("first.vqc"), image);
    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("first.vqc")));

    View view(512, 512); // 2 x 2 cells at origin 0
    ASSERT_TRUE(view.Paint(chart, 0, 0, 0));
    EXPECT_EQ(chart.WorkerThreads(), 1); // a classic chart
    EXPECT_EQ(chart.CachedTileCount(), 2u * 2u * 3u - 4u); // four tiles left the list as jobs
    EXPECT_EQ(view.image.pixel(100, 100), kBackground); // nothing drawn yet

    ASSERT_TRUE(WaitUntil([&] { return !chart.IsRendering(); }));
    EXPECT_TRUE(chart.HasNewTiles());
    view.image.fill(kBackground);
    view.Paint(chart, 0, 0, 0);
    EXPECT_EQ(chart.CachedTileCount(), 12u);
    EXPECT_FALSE(chart.IsRendering()); // nothing queued again
    EXPECT_FALSE(chart.HasNewTiles());
    const auto expected = chartwriter::ExpectedRender(image, AsymmetricMixingTable(), 0, 0, 512, 512, 0);
    EXPECT_EQ(view.Differences(expected), 0);
}

TEST(CachedQuickChart, EveryLevelOfAClassicChartPaintsTheExpectedImage)
{
    const chartwriter::QuantisedImage image = MakeTestImage(1280, 1152, 7);
    WriteClassicChart(HomePath("levels.vqc"), image);
    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("levels.vqc")));
    View view;
    for (int level = -2; level <= 3; ++level) {
        EXPECT_TRUE(PaintsExpectedImageAt(chart, view, image, level)) << level;
    }
}

TEST(CachedQuickChart, CoarserAndFinerTilesStandInUntilTheirOwnAreRendered)
{
    const chartwriter::QuantisedImage image = MakeTestImage(1024, 1024, 4);
    WriteClassicChart(HomePath("standin.vqc"), image);
    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("standin.vqc")));
    const auto mixing = AsymmetricMixingTable();

    // Zooming in: each level-0 cell shows its level-1 tile at twice the size.
    View view;
    ASSERT_TRUE(PaintUntilSettled(chart, view, 0, 0, 1, Expected(image, 0, 0, 1)));
    view.image.fill(kBackground);
    view.Paint(chart, 0, 0, 0);
    const auto coarse = chartwriter::ExpectedRender(image, mixing, 0, 0, kViewWidth, kViewHeight, 1);
    for (int y = 0; y < kViewHeight; y += 7)
        for (int x = 0; x < kViewWidth; x += 5)
            ASSERT_EQ(view.image.pixel(x, y), coarse[static_cast<std::size_t>((y / 2) * kViewWidth + x / 2)])
                << x << "," << y;
    EXPECT_TRUE(chart.IsRendering() || chart.HasNewTiles()); // its own tiles were queued

    // Zooming out: each level-1 cell shows four level-0 tiles at half size.
    chart.FlushTiles();
    ASSERT_TRUE(PaintUntilSettled(chart, view, 0, 0, 0, Expected(image, 0, 0, 0)));
    view.image.fill(kBackground);
    view.Paint(chart, 0, 0, 1);
    int matched = 0;
    for (int y = 0; y < kViewHeight; y += 3) {
        for (int x = 0; x < kViewWidth; x += 3) {
            if (2 * x >= kViewWidth || 2 * y >= kViewHeight)
                continue; // the level-0 tiles cover only the view they were made for
            bool found = false;
            for (int dy = 0; dy < 2 && !found; ++dy)
                for (int dx = 0; dx < 2 && !found; ++dx)
                    found = view.image.pixel(x, y) == (image.palette[image.At(2 * x + dx, 2 * y + dy)] | 0xFF000000u);
            matched += found;
            EXPECT_TRUE(found) << x << "," << y;
        }
    }
    EXPECT_GT(matched, 0);
}

TEST(CachedQuickChart, AChunkedChartWithItsChunksPaintsTheExpectedImageAtEveryLevelOnFourThreads)
{
    const chartwriter::QuantisedImage image = MakeTestImage(2048, 2048, 9);
    WriteChunkedChart(HomePath("local.vqc"), image, true);
    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("local.vqc")));
    View view;
    for (int level = 3; level >= -2; --level) {
        EXPECT_TRUE(PaintsExpectedImageAt(chart, view, image, level)) << level;
    }
    EXPECT_EQ(chart.WorkerThreads(), 4);
}

// A tile entry drawn once and rendered again for another cell keeps its
// 256 KB pixel buffer: nothing is allocated or copied for it.
TEST(CachedQuickChart, ATileRenderedAgainKeepsItsPixelBuffer)
{
    const chartwriter::QuantisedImage image = MakeTestImage(4608, 256, 3);
    WriteClassicChart(HomePath("pan.vqc"), image);
    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("pan.vqc")));
    View view;
    struct Seen {
        int column;
        const uchar* pixels;
    };
    std::map<const CachedTile*, Seen> seen;
    int rendered = 0;
    for (int step = 0; step < 8; ++step) {
        const double x = step * 512; // two new cells each time
        ASSERT_TRUE(PaintUntilSettled(chart, view, x, 0, 0, Expected(image, x, 0, 0))) << step;
        for (const CachedTile* tile : chart.CachedTiles()) {
            if (tile->IsFree() || tile->image.isNull())
                continue;
            const auto [it, first] = seen.emplace(tile, Seen { tile->key.column, tile->image.constBits() });
            if (!first && it->second.column != tile->key.column) {
                ++rendered;
                EXPECT_EQ(it->second.pixels, tile->image.constBits()) << step;
                it->second.column = tile->key.column;
            }
        }
    }
    EXPECT_GE(rendered, 4);
}

// Two views of one chunked chart share its decoded chunks: one view flushes
// again and again while the other's workers read chunks at every level.
TEST(CachedQuickChart, FlushingOneViewFreesNoChunkThatAnotherViewIsReading)
{
    const chartwriter::QuantisedImage image = MakeTestImage(2048, 2048, 8);
    WriteChunkedChart(HomePath("shared.vqc"), image, true);
    CCachedQuickChart flushing;
    CCachedQuickChart rendering;
    ASSERT_TRUE(OpenChart(flushing, HomePath("shared.vqc")));
    ASSERT_TRUE(OpenChart(rendering, HomePath("shared.vqc")));
    ASSERT_EQ(flushing.Chart(), rendering.Chart());
    View view;
    int flushes = 0;
    for (int round = 0; round < 24; ++round) {
        const int level = round % 6 - 2;
        double x = 0;
        double y = 0;
        OriginFor(level, x, y);
        view.Paint(rendering, x + round * 64, y, level);
        for (int i = 0; i < 8 && rendering.IsRendering(); ++i) {
            flushing.FlushTiles();
            ++flushes;
            QThread::msleep(1);
        }
        ASSERT_TRUE(WaitUntil([&] { return !rendering.IsRendering(); }));
    }
    EXPECT_GT(flushes, 24);
    EXPECT_TRUE(PaintsExpectedImageAt(rendering, view, image, 0));
}

// Work for a place the view has left is dropped at the next paint: the
// chunks its tiles wanted, and its jobs that no worker has taken yet.
TEST(CachedQuickChart, WorkForAPlaceTheViewLeftIsDropped)
{
    // Chunk (0, 0) is missing, chunk (0, 1) is at hand.
    const chartwriter::QuantisedImage halfThere = MakeTestImage(2048, 1024, 2);
    WriteChunkedChart(HomePath("half.vqc"), halfThere, false);
    chartwriter::ChunkFileOptions secondOnly;
    secondOnly.stateOf = [](int, int column) {
        return column == 1 ? chartwriter::ChunkState::Complete : chartwriter::ChunkState::Absent;
    };
    ASSERT_TRUE(chartwriter::WriteLocalChunkFile(HomePath("half.vc3"), halfThere, secondOnly));
    WriteClassicChart(HomePath("large.vqc"), MakeTestImage(2048, 2048, 5));

    const struct {
        const char* what;
        const char* chart;
        int viewSize;
        double from[3]; // x, y, level
        bool renderedFirst; // wait for the first place's tiles
        double to[3];
        std::function<std::size_t(const CCachedQuickChart&)> left; // work left for the first place
        std::size_t mostLeft;
    } cases[] = {
        { "wanted chunks", "half.vqc", 256, { 0, 0, 0 }, true, { 1100, 0, 0 },
            [](const CCachedQuickChart& chart) { return chart.WantedChunks(); }, 0 },
        { "queued jobs", "large.vqc", 2048, { 0, 0, 0 }, false, { 0, 0, 2 },
            [](const CCachedQuickChart& chart) {
                std::size_t rendered = 0;
                for (const CachedTile* tile : chart.CachedTiles())
                    rendered += tile->key.level == 0;
                return rendered; // of the 64 tiles of the first place
            },
            32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCachedQuickChart chart;
        ASSERT_TRUE(OpenChart(chart, HomePath(c.chart)));
        View view(c.viewSize, c.viewSize);
        view.Paint(chart, c.from[0], c.from[1], static_cast<int>(c.from[2]));
        if (c.renderedFirst) {
            ASSERT_TRUE(WaitUntil([&] { return !chart.IsRendering(); }));
            view.Paint(chart, c.from[0], c.from[1], static_cast<int>(c.from[2]));
            ASSERT_GT(c.left(chart), c.mostLeft);
        }
        view.Paint(chart, c.to[0], c.to[1], static_cast<int>(c.to[2]));
        ASSERT_TRUE(WaitUntil([&] { return !chart.IsRendering(); }));
        view.Paint(chart, c.to[0], c.to[1], static_cast<int>(c.to[2]));
        EXPECT_LE(c.left(chart), c.mostLeft);
    }
}

namespace {

// The pixels of a view at level 0 from the origin where every tile of the
// chart shows as missing: index 1 with the tiles' top and left edges in
// index 0.
bool ShowsEveryTileMissing(const View& view, const CQuickChart& chart)
{
    for (int y = 0; y < view.image.height(); ++y)
        for (int x = 0; x < view.image.width(); ++x)
            if (view.image.pixel(x, y) != chart.PaletteColour(x % 64 == 0 || y % 64 == 0 ? 0 : 1))
                return false;
    return true;
}

// Whether each 256-pixel cell of the view shows either the chart as
// written or every tile missing.
bool ShowsOneEditionOrNone(const View& view, const CQuickChart& chart, const std::vector<std::uint32_t>& written)
{
    for (int top = 0; top < view.image.height(); top += 256) {
        for (int left = 0; left < view.image.width(); left += 256) {
            bool asWritten = true;
            bool missing = true;
            for (int y = top; y < top + 256; ++y) {
                for (int x = left; x < left + 256; ++x) {
                    const QRgb pixel = view.image.pixel(x, y);
                    asWritten = asWritten && pixel == written[static_cast<std::size_t>(y * view.image.width() + x)];
                    missing = missing && pixel == chart.PaletteColour(x % 64 == 0 || y % 64 == 0 ? 0 : 1);
                }
            }
            if (!asWritten && !missing)
                return false;
        }
    }
    return true;
}

} // namespace

// A chart changed on disk while the worker threads render its tiles: a
// classic chart cut or copied over (truncated and written again, as cp
// does) by a new edition, a chunked chart's chunk file or chart file copied
// over. No cell is drawn from the new bytes read at the old places: each
// shows the chart as it was or, once a render found the change, every tile
// as missing; the status line says so once, and nothing is written into
// the file copied over.
TEST(CachedQuickChart, AChartChangedWhileItsTilesAreRenderedShowsEveryTileMissingAndSaysSoOnce)
{
    const chartwriter::QuantisedImage image = MakeTestImage(1024, 768, 3);
    chartwriter::QuantisedImage edition = MakeTestImage(1024, 768, 8);
    for (std::uint32_t& colour : edition.palette)
        colour ^= 0x00FFFFFFu;
    const std::string side = HomePath("edition.vc3");
    ASSERT_TRUE(chartwriter::WriteLocalChunkFile(side, edition, {}));
    const std::vector<std::uint8_t> editionChunks = ReadBytes(side);
    const auto copyOver = [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
        ostrel::test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    };
    struct Case {
        const char* what;
        bool chunked;
        std::function<void(const std::string& chart, const std::string& chunks)> change;
    };
    const Case cases[] = {
        { "classic chart cut to half", false,
            [](const std::string& chart, const std::string&) {
                ASSERT_EQ(::truncate(chart.c_str(), static_cast<off_t>(ReadBytes(chart).size() / 2)), 0);
            } },
        { "classic chart copied over", false,
            [&](const std::string& chart, const std::string&) {
                copyOver(chart, chartwriter::ClassicChartBytes(edition, FixtureOptions()));
            } },
        { "chunk file copied over", true,
            [&](const std::string&, const std::string& chunks) { copyOver(chunks, editionChunks); } },
        { "chunked chart file copied over", true,
            [&](const std::string& chart, const std::string&) {
                copyOver(chart, chartwriter::ChunkedChartBytes(edition, FixtureOptions()));
            } },
    };
    const auto written = chartwriter::ExpectedRender(image, AsymmetricMixingTable(), 0, 0, 1024, 768, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = HomePath(c.chunked ? "changed3.vqc" : "changed1.vqc");
        const std::string chunks = HomePath("changed3.vc3");
        if (c.chunked)
            WriteChunkedChart(path, image, true);
        else
            WriteClassicChart(path, image);
        AgeFile(path);
        if (c.chunked)
            AgeFile(chunks);
        std::vector<std::string> shown;
        SetStatusTextHandler([&shown](const std::string& text) { shown.push_back(text); });
        CCachedQuickChart chart;
        ASSERT_TRUE(OpenChart(chart, path));
        View view(1024, 768);
        ASSERT_TRUE(PaintUntilSettled(chart, view, 0, 0, 0, written));

        chart.FlushTiles();
        view.Paint(chart, 0, 0, 0); // every tile queued
        c.change(path, chunks);
        const std::vector<std::uint8_t> chunksNow = ReadBytes(chunks);
        // Until a paint leaves nothing to render and nothing rendered undrawn.
        const auto settle = [&] {
            view.image.fill(kBackground);
            return WaitUntil([&] {
                view.Paint(chart, 0, 0, 0);
                return !chart.IsRendering() && !chart.HasNewTiles();
            });
        };
        ASSERT_TRUE(settle());
        EXPECT_TRUE(ShowsOneEditionOrNone(view, *chart.Chart(), written));
        // Rendered again, after the change.
        chart.FlushTiles();
        ASSERT_TRUE(settle());
        EXPECT_TRUE(ShowsEveryTileMissing(view, *chart.Chart()));

        WaitUntil([&shown] { return !shown.empty(); });
        EXPECT_EQ(shown,
            std::vector<std::string> {
                "The map \"" + path + "\" changed while it was open: it shows as missing until it is opened again" });
        if (c.chunked) {
            EXPECT_EQ(ReadBytes(chunks), chunksNow) << "nothing written into the file";
        }
        SetStatusTextHandler({});
        chart.Close();
        EXPECT_EQ(CQuickChart::OpenChartCount(), 0u);
    }
}

TEST(CachedQuickChart, WithAutomaticDownloadOffTheMessageIsShownOnceUntilAnotherChartOpens)
{
    WriteChunkedChart(HomePath("offline.vqc"), MakeTestImage(1024, 1024), false);
    WriteClassicChart(HomePath("classic.vqc"), MakeTestImage(128, 128));
    std::vector<std::string> shown;
    SetStatusTextHandler([&shown](const std::string& text) { shown.push_back(text); });
    SetAutomaticDownload(false);

    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("offline.vqc")));
    View view;
    for (int i = 0; i < 3; ++i) {
        view.Paint(chart, 0, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return !chart.IsRendering(); }));
        chart.HasNewTiles();
    }
    WaitUntil([&] { return !shown.empty(); });
    EXPECT_EQ(shown, std::vector<std::string> { "Automatic download of map data is disabled in the Map Settings" });
    EXPECT_EQ(chart.WantedChunks(), 0u);

    ASSERT_TRUE(OpenChart(chart, HomePath("classic.vqc")));
    WaitUntil([&] { return shown.size() == 2; });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "");
    SetAutomaticDownload(true);
    SetStatusTextHandler({});
    chart.Close();
    EXPECT_EQ(CQuickChart::OpenChartCount(), 0u);
}

// Odd and negative first cells: every visible cell finds its coarser cell
// and its four finer ones inside the arrays.
TEST(TileGrid, EveryCellHasItsCoarserAndFinerCells)
{
    for (const int first : { -3, -2, 0, 1, 5 }) {
        for (const int count : { 1, 2, 3, 8 }) {
            TileGrid grid;
            grid.Reset({ first, first + 1, count, count + 1, 0 });
            for (int row = grid.FirstRow(); row < grid.FirstRow() + grid.Rows(); ++row) {
                for (int column = grid.FirstColumn(); column < grid.FirstColumn() + grid.Columns(); ++column) {
                    ASSERT_NE(grid.Cell(column, row), nullptr);
                    ASSERT_NE(grid.Coarser(TileGrid::Half(column), TileGrid::Half(row)), nullptr)
                        << first << " " << count << " " << column << "," << row;
                    for (int i = 0; i < 4; ++i)
                        ASSERT_NE(grid.Finer(2 * column + i % 2, 2 * row + i / 2), nullptr);
                }
            }
            EXPECT_EQ(grid.Cell(first - 1, first + 1), nullptr);
            EXPECT_EQ(grid.Coarser(TileGrid::Half(first) - 1, TileGrid::Half(first + 1)), nullptr);
        }
    }
}
