#include "ChartFixtures.h"

#include "charts/chunks/ChunkFile.h"
#include "charts/quickchart/ChartLocationResolver.h"
#include "charts/quickchart/QuickChart.h"
#include "charts/quickchart/QuickChart3.h"
#include "charts/writer/ChartGeorefFit.h"
#include "shell/MessageBoxes.h"
#include "shell/StatusText.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>

using namespace charttest;

namespace {

struct OpenResult {
    CQuickChart* chart = nullptr;
    int calls = 0;
    bool opened = false;
};

CQuickChart* AcquireChart(const std::string& path, OpenResult& result)
{
    return CQuickChart::Acquire({}, path, [&result](CQuickChart* chart, bool opened) {
        result.chart = chart;
        result.opened = opened;
        ++result.calls;
    });
}

// The chunks that a render reported lacking detail: how many times, and
// the levels of the last report.
struct MissingChunkReport {
    int calls = 0;
    int present = -1;
    int wanted = -1;
};

// A render context whose missing-chunk callback fills `report`.
CQuickChart::RenderContext ReportingContext(MissingChunkReport& report)
{
    CQuickChart::RenderContext context;
    context.argument = &report;
    context.missingChunk = [](void* argument, CChunkFile*, int, int, int present, int wanted) {
        auto* seen = static_cast<MissingChunkReport*>(argument);
        ++seen->calls;
        seen->present = present;
        seen->wanted = wanted;
        return true;
    };
    return context;
}

} // namespace

TEST(QuickChartRegistry, AcquiringTwiceSharesOneChartAndTheLastReleaseDeletesIt)
{
    const std::string path = HomePath("shared.vqc");
    WriteClassicChart(path, MakeTestImage(128, 128));

    OpenResult first;
    CQuickChart* chart = AcquireChart(path, first);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(first.opened);
    EXPECT_EQ(first.chart, chart);

    OpenResult second;
    EXPECT_EQ(AcquireChart(path, second), chart);
    EXPECT_EQ(second.calls, 1); // called at once with the open flag
    EXPECT_TRUE(second.opened);
    EXPECT_EQ(CQuickChart::OpenChartCount(), 1u);

    CQuickChart::Release(chart);
    EXPECT_EQ(CQuickChart::OpenChartCount(), 1u);
    CQuickChart::Release(chart);
    EXPECT_EQ(CQuickChart::OpenChartCount(), 0u);

    OpenResult again; // a fresh object after the last release
    CQuickChart* reopened = AcquireChart(path, again);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(again.calls, 1);
    CQuickChart::Release(reopened);
}

TEST(QuickChartRegistry, RefusedFilesGiveNoChartAndNoCallbackAndStayOnDisk)
{
    std::vector<std::uint8_t> wrongType = chartwriter::ClassicChartBytes(MakeTestImage(64, 64), FixtureOptions());
    wrongType[7] = 0x10;
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        { "short.vqc", { 0xFF, 0xD5, 0x23, 0x14 } },
        { "type.vqc", wrongType },
        { "text.vqc", { 'n', 'o', 't', ' ', 'a', ' ', 'c', 'h', 'a', 'r', 't' } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = HomePath(test.name);
        ASSERT_TRUE(chartwriter::WriteFileBytes(path, test.bytes));
        OpenResult result;
        EXPECT_EQ(AcquireChart(path, result), nullptr);
        EXPECT_EQ(result.calls, 0);
        EXPECT_EQ(CQuickChart::OpenChartCount(), 0u);
        EXPECT_TRUE(ostrel::test::FileExists(path));
    }
    OpenResult missing;
    EXPECT_EQ(AcquireChart(HomePath("missing.vqc"), missing), nullptr);
}

TEST(QuickChartRegistry, AFailedValidationShowsTheProblemAndLeavesAClosedChartToRelease)
{
    std::vector<std::uint8_t> newer = chartwriter::ClassicChartBytes(MakeTestImage(64, 64), FixtureOptions());
    newer[4] = 6; // version 6
    const std::string path = HomePath("newer.vqc");
    ASSERT_TRUE(chartwriter::WriteFileBytes(path, newer));
    std::string shown;
    OpenResult result;
    CQuickChart* chart = nullptr;
    {
        ostrel::test::RecordedMessageBoxes recorded(
            1, [&shown](const ostrel::test::RecordedMessageBox& box) { shown = box.title + "|" + box.text; });
        chart = AcquireChart(path, result);
    }
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(result.calls, 1);
    EXPECT_FALSE(result.opened);
    EXPECT_FALSE(chart->IsOpen());
    EXPECT_EQ(shown.rfind("Problem|To open this map you need a newer version", 0), 0u) << shown;
    CQuickChart::Release(chart);
    EXPECT_EQ(CQuickChart::OpenChartCount(), 0u);
}

TEST(QuickChartRegistry, AChunkedChartWithoutAWritableOrReadableChunkFileIsNotOpened)
{
    const std::string path = HomePath("nochunks.vqc");
    WriteChunkedChart(path, MakeTestImage(128, 128), false);
    // A chunk file with a wrong magic cannot serve the chart.
    std::ofstream(HomePath("nochunks.vc3"), std::ios::binary) << std::string(64, 'x');
    OpenResult result;
    CQuickChart* chart = AcquireChart(path, result);
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(result.opened);
    CQuickChart::Release(chart);
}

// Every zoom level of a classic and a chunked chart against the writer's own
// reading of the image, at an origin inside the chart and one that runs past
// its right and bottom edges.
// The chunk file beside a chart of 1 x 1 chunks was made for 2 x 2: the
// chart does not take its header, and downloads it anew.
TEST(QuickChartRegistry, AChunkFileOfAnotherGridIsNotTakenForTheChartsOwn)
{
    WriteChunkedChart(HomePath("small.vqc"), MakeTestImage(1024, 1024), false);
    ASSERT_TRUE(chartwriter::WriteLocalChunkFile(HomePath("small.vc3"), MakeTestImage(2048, 2048), {}));
    OpenResult result;
    CQuickChart* chart = AcquireChart(HomePath("small.vqc"), result);
    ASSERT_TRUE(chart && result.opened);
    ASSERT_NE(chart->ChunkFile(), nullptr);
    EXPECT_FALSE(chart->ChunkFile()->HasHeader());
    EXPECT_TRUE(chart->IsChunkFileWritable());
    CQuickChart::Release(chart);
}

TEST(QuickChartRender, EveryZoomLevelMatchesTheImageWithTheMixingOrder)
{
    const chartwriter::QuantisedImage image = MakeTestImage(1280, 1152, 7);
    const std::vector<std::uint8_t> mixing = AsymmetricMixingTable();
    WriteClassicChart(HomePath("render1.vqc"), image);
    WriteChunkedChart(HomePath("render3.vqc"), image, true);

    for (const char* name : { "render1.vqc", "render3.vqc" }) {
        OpenResult result;
        CQuickChart* chart = AcquireChart(HomePath(name), result);
        ASSERT_TRUE(chart && result.opened) << name;
        CQuickChart::RenderContext context;
        for (int z = -2; z <= 3; ++z) {
            // Output tiles of 256 display pixels at chart positions a
            // display tile apart, as the tile cache asks for them.
            const int span = z >= 0 ? 256 << z : 256 >> -z;
            for (const int column : { 0, 1, 3 }) {
                const int x0 = span * column;
                const int y0 = span * (column == 3 ? 2 : 1);
                SCOPED_TRACE(std::string(name) + " z=" + std::to_string(z) + " x0=" + std::to_string(x0));
                std::vector<std::uint32_t> out(256 * 256, 0);
                ASSERT_EQ(chart->RenderTile(x0, y0, 256, 256, 256, z, out.data(), context), 0);
                const std::vector<std::uint32_t> expected
                    = chartwriter::ExpectedRender(image, mixing, x0, y0, 256, 256, z);
                ASSERT_EQ(out, expected);
            }
        }
        EXPECT_EQ(context.largestLevelGap, 0u);
        CQuickChart::Release(chart);
    }
}

TEST(QuickChartRender, AChunkedChartWithoutItsChunksShowsAbsentChunksAndReportsThem)
{
    const std::string path = HomePath("empty.vqc");
    WriteChunkedChart(path, MakeTestImage(1024, 1024), false);
    OpenResult result;
    CQuickChart* chart = AcquireChart(path, result);
    ASSERT_TRUE(chart && result.opened);
    MissingChunkReport report;
    CQuickChart::RenderContext context = ReportingContext(report);
    std::vector<std::uint32_t> out(256 * 256);
    ASSERT_EQ(chart->RenderTile(0, 0, 256, 256, 256, 1, out.data(), context), 0);
    EXPECT_GT(report.calls, 0);
    EXPECT_EQ(report.present, 10);
    EXPECT_EQ(report.wanted, 0);
    EXPECT_EQ(context.largestLevelGap, 10u);
    CQuickChart::Release(chart);
}

// A chunk decoded finer than asked for serves coarser requests: it is
// reported lacking only when the level asked for is not present.
TEST(QuickChartRender, AChunkIsReportedLackingOnlyForLevelsFinerThanItHolds)
{
    const chartwriter::QuantisedImage image = MakeTestImage(1024, 1024, 6);
    WriteChunkedChart(HomePath("partial.vqc"), image, false);
    chartwriter::ChunkFileOptions chunks;
    chunks.partialLevel = 2;
    chunks.stateOf = [](int, int) { return chartwriter::ChunkState::Partial; };
    ASSERT_TRUE(chartwriter::WriteLocalChunkFile(HomePath("partial.vc3"), image, chunks));
    OpenResult result;
    CQuickChart* chart = AcquireChart(HomePath("partial.vqc"), result);
    ASSERT_TRUE(chart && result.opened);
    MissingChunkReport report;
    CQuickChart::RenderContext context = ReportingContext(report);
    struct Step {
        int z; // tiles are fetched at level z - 1
        int calls;
        int wanted;
        std::uint32_t gap;
    };
    // The first step decodes the chunk at level 0; the others reuse it.
    const Step steps[] = { { 1, 1, 0, 2 }, { 3, 0, -1, 0 }, { 2, 1, 1, 1 } };
    for (const Step& step : steps) {
        SCOPED_TRACE("z=" + std::to_string(step.z));
        report = MissingChunkReport {};
        context.largestLevelGap = 0;
        std::vector<std::uint32_t> out(256 * 256);
        ASSERT_EQ(chart->RenderTile(0, 0, 256, 256, 256, step.z, out.data(), context), 0);
        EXPECT_EQ(report.calls > 0 ? 1 : 0, step.calls);
        EXPECT_EQ(report.wanted, step.wanted);
        EXPECT_EQ(context.largestLevelGap, step.gap);
        if (step.calls > 0) {
            EXPECT_EQ(report.present, 2);
        }
    }
    // Level 2 is all there: the coarsest step shows the image as it is.
    std::vector<std::uint32_t> out(256 * 256);
    ASSERT_EQ(chart->RenderTile(0, 0, 128, 128, 256, 3, out.data(), context), 0);
    const std::vector<std::uint32_t> expected
        = chartwriter::ExpectedRender(image, AsymmetricMixingTable(), 0, 0, 128, 128, 3);
    for (int row = 0; row < 128; ++row)
        ASSERT_TRUE(
            std::equal(expected.begin() + row * 128, expected.begin() + row * 128 + 128, out.begin() + row * 256))
            << row;
    CQuickChart::Release(chart);
}

// Rows are stored interlaced in bit-reversed order. The records below are
// written by hand, not by the chart writer (which shares the row order
// with the reader): each stored row has a colour of its own, and the
// rendered image must show it at the image row that the format names.
TEST(QuickChartRender, StoredRowsLieAtTheirBitReversedImageRows)
{
    // A classic tile: stored row k of tile (0, 0) in sub-palette colour k % 8.
    const struct {
        int stored;
        int image;
    } tileRows[] = { { 0, 0 }, { 1, 32 }, { 2, 16 }, { 3, 48 }, { 4, 8 }, { 5, 40 }, { 6, 24 }, { 7, 56 } };
    const std::uint8_t colours[8] = { 20, 21, 22, 23, 24, 25, 26, 27 };
    std::vector<std::uint8_t> record { 8 }; // run-length, 8 colours, 3 bits each
    record.insert(record.end(), std::begin(colours), std::end(colours));
    for (int k = 0; k < 64; ++k) {
        const auto colour = static_cast<std::uint8_t>(k % 8);
        for (const int run : { 31, 31, 2 }) // a run byte holds the length above the colour
            record.push_back(static_cast<std::uint8_t>(run << 3 | colour));
    }
    std::vector<std::uint8_t> classic = chartwriter::ClassicChartBytes(MakeTestImage(64, 64), FixtureOptions());
    const auto recordOffset = static_cast<std::uint32_t>(classic.size());
    std::memcpy(classic.data() + 0x45A0, &recordOffset, 4); // the tile offset table
    classic.insert(classic.end(), record.begin(), record.end());
    ASSERT_TRUE(chartwriter::WriteFileBytes(HomePath("rows.vqc"), classic));

    // A chunk: buffer row b in colour 20 + b % 4, four runs of 256 pixels a
    // row. Tree (16-bit nodes from byte 4): branch -3, branch -1, leaf 20,
    // leaf 21, branch -1, leaf 22, leaf 23; the leaves have run class 3.
    const struct {
        int buffer;
        int image;
    } chunkRows[] = { { 0, 0 }, { 1, 512 }, { 2, 256 }, { 3, 768 }, { 4, 128 }, { 5, 640 } };
    const std::int16_t nodes[8] = { -3, -1, 0x300 | 20, 0x300 | 21, -1, 0x300 | 22, 0x300 | 23, 0 };
    constexpr std::uint32_t kTreeWords = 5;
    std::vector<std::uint32_t> words(kTreeWords);
    words[0] = kTreeWords;
    std::memcpy(&words[1], nodes, sizeof nodes);
    std::size_t bit = 0;
    const auto put = [&](std::uint32_t value) {
        if (bit / 32 + kTreeWords >= words.size())
            words.push_back(0);
        words[kTreeWords + bit / 32] |= (value & 1) << (bit % 32);
        ++bit;
    };
    for (int b = 0; b < 1024; ++b) {
        for (int run = 0; run < 4; ++run) {
            put(static_cast<std::uint32_t>(b % 4) >> 1); // the leaf's code, bit for the root first
            put(static_cast<std::uint32_t>(b % 4) & 1);
            for (int e = 7; e >= 0; --e)
                put((256u - 22) >> e); // run length - 22, most significant bit first
        }
    }
    std::vector<std::uint8_t> chunkFile(40 + 8 + 76 + words.size() * 4);
    const std::uint32_t fileHeader[5] = { 0x484DF282, 0, 0xFFFFFFFF, 1, 1 }; // magic, -, no cipher, 1 x 1
    std::memcpy(chunkFile.data(), fileHeader, sizeof fileHeader);
    const std::uint64_t entry = 48;
    std::memcpy(chunkFile.data() + 40, &entry, 8);
    std::uint32_t chunkHeader[19] = {};
    for (int level = 0; level < 10; ++level)
        chunkHeader[level] = kTreeWords + ((1024u >> level) * 40 + 31) / 32; // 40 bits a row
    chunkHeader[10] = static_cast<std::uint32_t>(words.size());
    std::memcpy(chunkFile.data() + 48, chunkHeader, sizeof chunkHeader);
    std::memcpy(chunkFile.data() + 48 + 76, words.data(), words.size() * 4);
    WriteChunkedChart(HomePath("chunkrows.vqc"), MakeTestImage(1024, 1024), false);
    ASSERT_TRUE(chartwriter::WriteFileBytes(HomePath("chunkrows.vc3"), chunkFile));

    // Image row r of the chart at (0, r), rendered from the 64-row band that holds it.
    const auto imageRow = [](CQuickChart* chart, int r) {
        CQuickChart::RenderContext context;
        std::vector<std::uint32_t> out(64 * 64);
        EXPECT_EQ(chart->RenderTile(0, r / 64 * 64, 64, 64, 64, 0, out.data(), context), 0);
        return out[static_cast<std::size_t>(r % 64) * 64];
    };
    OpenResult tileResult;
    CQuickChart* tiles = AcquireChart(HomePath("rows.vqc"), tileResult);
    ASSERT_TRUE(tiles && tileResult.opened);
    for (const auto& row : tileRows) {
        EXPECT_EQ(imageRow(tiles, row.image), tiles->PaletteColour(colours[row.stored])) << row.stored;
    }
    CQuickChart::Release(tiles);
    OpenResult chunkResult;
    CQuickChart* chunks = AcquireChart(HomePath("chunkrows.vqc"), chunkResult);
    ASSERT_TRUE(chunks && chunkResult.opened);
    for (const auto& row : chunkRows) {
        EXPECT_EQ(imageRow(chunks, row.image), chunks->PaletteColour(20 + row.buffer % 4)) << row.buffer;
    }
    CQuickChart::Release(chunks);
}

TEST(QuickChartRender, OutsideTheGridIsIndexOne)
{
    const chartwriter::QuantisedImage image = MakeTestImage(128, 128);
    WriteClassicChart(HomePath("edge.vqc"), image);
    OpenResult result;
    CQuickChart* chart = AcquireChart(HomePath("edge.vqc"), result);
    ASSERT_TRUE(chart && result.opened);
    CQuickChart::RenderContext context;
    std::vector<std::uint32_t> out(256 * 256);
    ASSERT_EQ(chart->RenderTile(-256, -256, 256, 256, 256, 0, out.data(), context), 0);
    EXPECT_EQ(out, chartwriter::ExpectedRender(image, AsymmetricMixingTable(), -256, -256, 256, 256, 0));
    EXPECT_EQ(out.front(), image.palette[1] | 0xFF000000u);
    CQuickChart::Release(chart);
}

// A missing tile at a level: index 1 with its top row and left column in
// index 0, as an absent chunk shows.
std::vector<std::uint8_t> MissingTile(int level)
{
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(4096 >> level), 1);
    for (std::size_t i = 0; i < tile.size(); ++i) {
        if (i < 64 || i % 64 == 0)
            tile[i] = 0;
    }
    return tile;
}

// A render of the whole chart at z = 0 where every tile shows as missing,
// in the colours of the palette the chart opened with.
std::vector<std::uint32_t> MissingRender(const CQuickChart& chart)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(chart.Width()) * chart.Height());
    for (int y = 0; y < chart.Height(); ++y)
        for (int x = 0; x < chart.Width(); ++x)
            pixels[static_cast<std::size_t>(y * chart.Width() + x)]
                = chart.PaletteColour(x % 64 == 0 || y % 64 == 0 ? 0 : 1);
    return pixels;
}

// A classic chart changed in place while it is open: cut (as a full disk
// or the start of a copy over it leaves it), grown, or copied
// over (truncated and written again, as cp does) with a bigger chart or
// with a new edition of the same size. No tile is drawn from bytes of
// another edition: once a render finds the file changed, every tile shows
// as missing, the status line says so once, and the registry opens the
// chart afresh for the next one who asks.
TEST(QuickChartChanged, EveryTileShowsAsMissingTheStatusLineSaysSoOnceAndTheNextAcquireOpensItAgain)
{
    const chartwriter::QuantisedImage image = MakeTestImage(512, 384, 11); // 8 x 6 tiles
    chartwriter::ClassicChartLayout layout;
    chartwriter::ChartOptions options = FixtureOptions();
    options.name = "Changed";
    const std::vector<std::uint8_t> whole = chartwriter::ClassicChartBytes(image, options, &layout);
    const std::vector<std::uint8_t> bigger = chartwriter::ClassicChartBytes(MakeTestImage(1024, 768, 5), options);
    chartwriter::QuantisedImage repainted = image; // the same tiles in other colours
    for (std::uint32_t& colour : repainted.palette)
        colour ^= 0x00FFFFFFu;
    const std::vector<std::uint8_t> edition = chartwriter::ClassicChartBytes(repainted, options);
    ASSERT_EQ(edition.size(), whole.size());
    const std::size_t middle = layout.recordOffsets.size() / 2;
    const std::size_t page = 4096;
    const auto cut = [&whole](std::size_t length) { return std::string(whole.begin(), whole.begin() + length); };
    struct Case {
        const char* what;
        std::string now; // the file's bytes after the change
    };
    const Case cases[] = {
        { "cut to zero", {} },
        { "cut within the header", cut(0x100) },
        { "cut within the tile index", cut(0x45A0 + 4 * 20 + 2) },
        { "cut within a tile", cut(layout.recordOffsets[middle] + layout.recordSizes[middle] / 2) },
        { "cut just short of a page end", cut((layout.recordOffsets[middle] / page + 1) * page - 1) },
        { "grown", cut(whole.size()) + std::string(8, '\0') },
        { "copied over by a bigger chart", std::string(bigger.begin(), bigger.end()) },
        { "copied over by a new edition", std::string(edition.begin(), edition.end()) },
    };
    const std::string path = HomePath("changed.vqc");
    const std::string said
        = "The map \"Changed\" changed while it was open: it shows as missing until it is opened again";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostrel::test::WriteFile(path, std::string(whole.begin(), whole.end()));
        AgeFile(path);
        std::vector<std::string> shown;
        SetStatusTextHandler([&shown](const std::string& text) { shown.push_back(text); });
        OpenResult result;
        CQuickChart* chart = AcquireChart(path, result);
        ASSERT_TRUE(chart && result.opened);
        CQuickChart::RenderContext context;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(chart->Width()) * chart->Height());
        ASSERT_EQ(chart->RenderTile(0, 0, chart->Width(), chart->Height(), chart->Width(), 0, out.data(), context), 0);
        ASSERT_EQ(out, chartwriter::ExpectedRender(image, AsymmetricMixingTable(), 0, 0, 512, 384, 0));

        ostrel::test::WriteFile(path, c.now);
        for (int render = 0; render < 2; ++render) {
            ASSERT_EQ(
                chart->RenderTile(0, 0, chart->Width(), chart->Height(), chart->Width(), 0, out.data(), context), 0);
            EXPECT_EQ(out, MissingRender(*chart)) << "render " << render;
        }
        EXPECT_TRUE(chart->HasChangedOnDisk());
        std::vector<std::uint8_t> tile(4096);
        for (const int level : { 0, 3 }) {
            ASSERT_EQ(chart->FetchTile(3, 2, level, tile.data(), context), 0);
            EXPECT_EQ(std::vector<std::uint8_t>(tile.begin(), tile.begin() + (4096 >> level)), MissingTile(level));
        }
        chart->ReadHeaderString(chart->Header().Word(kWordName));
        chart->IsInsideOutline(0, 0);
        ostrel::test::WaitUntil([&shown] { return !shown.empty(); });
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, std::vector<std::string> { said });

        // Its holder keeps it; whoever asks next gets the file as it is now.
        OpenResult again;
        CQuickChart* reopened = AcquireChart(path, again);
        EXPECT_NE(reopened, chart);
        CQuickChart::Release(reopened);
        CQuickChart::Release(chart);
        EXPECT_EQ(CQuickChart::OpenChartCount(), 0u);
        SetStatusTextHandler({});
    }
}

// A chart file replaced by another one renamed over it, as the map store
// installs files, stays readable whole for those who hold it; the registry
// gives the new one to the next who asks.
TEST(QuickChartChanged, AChartReplacedByARenameIsReadWholeByItsHoldersAndOpenedAfreshForTheNext)
{
    const chartwriter::QuantisedImage image = MakeTestImage(256, 256, 3);
    const std::string path = HomePath("replaced.vqc");
    WriteClassicChart(path, image);
    OpenResult result;
    CQuickChart* chart = AcquireChart(path, result);
    ASSERT_TRUE(chart && result.opened);
    const chartwriter::QuantisedImage next = MakeTestImage(512, 256, 4);
    WriteClassicChart(path, next);

    CQuickChart::RenderContext context;
    std::vector<std::uint32_t> out(256 * 256);
    ASSERT_EQ(chart->RenderTile(0, 0, 256, 256, 256, 0, out.data(), context), 0);
    EXPECT_EQ(out, chartwriter::ExpectedRender(image, AsymmetricMixingTable(), 0, 0, 256, 256, 0));
    OpenResult again;
    CQuickChart* reopened = AcquireChart(path, again);
    ASSERT_TRUE(reopened && again.opened);
    EXPECT_NE(reopened, chart);
    EXPECT_EQ(reopened->Width(), 512);
    CQuickChart::Release(chart);
    CQuickChart::Release(reopened);
    EXPECT_EQ(CQuickChart::OpenChartCount(), 0u);
}

TEST(QuickChartOutline, PositionsInsideTheStoredOutlineOrElseTheCorners)
{
    chartwriter::ChartOptions options = FixtureOptions();
    options.polynomials
        = chartwriter::MakeChartPolynomials({ 50, 51, 3, 4 }, 128, 128, chartwriter::Projection::Linear);
    WriteClassicChart(HomePath("corners.vqc"), MakeTestImage(128, 128), options);
    options.outline = { { 50, 3 }, { 51, 3 }, { 51, 4 } }; // (latitude, longitude)
    WriteClassicChart(HomePath("outline.vqc"), MakeTestImage(128, 128), options);
    struct Case {
        const char* name;
        double latitude;
        double longitude;
        bool inside;
    };
    const Case cases[] = {
        { "corners.vqc", 50.5, 3.5, true },
        { "corners.vqc", 50.2, 3.8, true },
        { "corners.vqc", 51.5, 3.5, false },
        { "corners.vqc", 50.5, 2.9, false },
        { "outline.vqc", 50.8, 3.2, true },
        { "outline.vqc", 50.2, 3.8, false },
        { "outline.vqc", 50.5, 4.5, false },
    };
    for (const Case& c : cases) {
        OpenResult result;
        CQuickChart* chart = AcquireChart(HomePath(c.name), result);
        ASSERT_TRUE(chart && result.opened) << c.name;
        // Twice: the outline is built by the first question only.
        EXPECT_EQ(chart->IsInsideOutline(c.latitude, c.longitude), c.inside)
            << c.name << " " << c.latitude << " " << c.longitude;
        EXPECT_EQ(chart->IsInsideOutline(c.latitude, c.longitude), c.inside) << c.name;
        CQuickChart::Release(chart);
    }
}

TEST(ChartLocationResolver, RedirectTextsAndForbiddenCharacters)
{
    EXPECT_EQ(CChartLocationResolver::RedirectHost("chunks-2.example.net\r\n"), "chunks-2.example.net");
    EXPECT_EQ(CChartLocationResolver::RedirectHost("  host7 \t"), "host7");
    EXPECT_EQ(CChartLocationResolver::RedirectHost("host/path"), "");
    EXPECT_EQ(CChartLocationResolver::RedirectHost("\n"), "");
    EXPECT_TRUE(CChartLocationResolver::HasForbiddenCharacter("/mapchunks/a.vc3?x=1"));
    EXPECT_TRUE(CChartLocationResolver::HasForbiddenCharacter("host:8080"));
    EXPECT_FALSE(CChartLocationResolver::HasForbiddenCharacter("/mapchunks/Sea_1-2.vc3"));
}
