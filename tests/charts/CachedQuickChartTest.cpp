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

// The file cut in place to half its length while the view shows it: the
// worker renders the tiles again from what the file still holds, those
// past the cut show as missing (blank, index 1), and the status line says
// once that the map, named by its file for want of a name, changed.
TEST(CachedQuickChart, AChartFileCutWhileOpenIsRenderedFromWhatItStillHoldsAndSaidOnce)
{
    const chartwriter::QuantisedImage image = MakeTestImage(1024, 768, 3);
    const std::string path = HomePath("cut.vqc");
    WriteClassicChart(path, image);
    std::vector<std::string> shown;
    SetStatusTextHandler([&shown](const std::string& text) { shown.push_back(text); });
    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, path));
    View view(1024, 768);
    const auto whole = chartwriter::ExpectedRender(image, AsymmetricMixingTable(), 0, 0, 1024, 768, 0);
    ASSERT_TRUE(PaintUntilSettled(chart, view, 0, 0, 0, whole));

    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(ReadBytes(path).size() / 2)), 0);
    for (const int level : { 1, -1, 0 }) {
        chart.FlushTiles();
        // Until a paint leaves nothing to render and nothing rendered undrawn.
        ASSERT_TRUE(WaitUntil([&] {
            view.Paint(chart, 0, 0, level);
            return !chart.IsRendering() && !chart.HasNewTiles();
        })) << level;
    }
    // At level 0 last: records follow one another row by row, so the top
    // row of tiles is whole and the bottom row lies past the cut.
    const QRgb blank = chart.Chart()->PaletteColour(1);
    for (int x = 0; x < 1024; x += 17) {
        EXPECT_EQ(view.image.pixel(x, 5), whole[static_cast<std::size_t>(5 * 1024 + x)]) << x;
        if (x % 64 != 0) { // within a missing tile, off its edges
            EXPECT_EQ(view.image.pixel(x, 760), blank) << x;
        }
    }
    WaitUntil([&shown] { return !shown.empty(); }, 2000);
    EXPECT_EQ(shown,
        std::vector<std::string> {
            "The map \"" + path + "\" changed while it was open: parts of it are missing until it is opened again" });
    SetStatusTextHandler({});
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
    WaitUntil([&] { return !shown.empty(); }, 2000);
    EXPECT_EQ(shown, std::vector<std::string> { "Automatic download of map data is disabled in the Map Settings" });
    EXPECT_EQ(chart.WantedChunks(), 0u);

    ASSERT_TRUE(OpenChart(chart, HomePath("classic.vqc")));
    WaitUntil([&] { return shown.size() == 2; }, 2000);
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
