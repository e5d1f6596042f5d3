#include "mapstore/chunks/ChunkBulkDownload.h"

#include "charts/chunks/ChunkFile.h"
#include "charts/quickchart/QuickChart.h"
#include "shell/ProgressDialogData.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/charts/ChartFixtures.h"
#include "tests/charts/ChunkServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

using namespace charttest;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::WaitUntil;

namespace {

constexpr int kColumns = 8;
constexpr int kRows = 6;

using Chunk = std::pair<int, int>; // row, column

// An 8 x 6-chunk picture, one flat colour per chunk, so that every chunk
// has a record of its own.
const chartwriter::QuantisedImage& Picture()
{
    static const chartwriter::QuantisedImage image = [] {
        const int width = kColumns * kChunkSize;
        const int height = kRows * kChunkSize;
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                indices[static_cast<std::size_t>(y) * width + x]
                    = static_cast<std::uint8_t>(2 + (y / kChunkSize) * kColumns + x / kChunkSize);
        return chartwriter::ImageFromIndices(width, height, indices);
    }();
    return image;
}

const QByteArray& ServerFile()
{
    static const QByteArray bytes = AsBytes(chartwriter::ServerChunkFileBytes(Picture(), {}));
    return bytes;
}

// Chart pixel (x, y) lies at longitude x / 1000, latitude y / 1000.
chartwriter::ChartOptions ThousandPixelsPerDegree()
{
    chartwriter::ChartOptions options = FixtureOptions();
    options.polynomials[2] = 1000; // x = 1000 x longitude
    options.polynomials[11] = 1000; // y = 1000 x latitude
    options.polynomials[22] = 0.001; // latitude = y / 1000
    options.polynomials[31] = 0.001; // longitude = x / 1000
    return options;
}

// (longitude, latitude) of chart pixel (x, y).
PlanePoint At(double x, double y)
{
    return { x / 1000, y / 1000 };
}

class ChunkBulkDownload : public ::testing::Test {
protected:
    // Writes chart "<title>.vqc" (without its chunk file unless `chunks`),
    // serves its chunk file and opens it.
    CQuickChart* OpenServedChart(const std::string& title, std::uint32_t flags = 0, bool chunks = false)
    {
        chartwriter::ChartOptions options = ThousandPixelsPerDegree();
        options.flags = flags;
        const std::string path = HomePath(title + ".vqc");
        EXPECT_TRUE(DeleteRecursive(ChunkFilePathForChart(path))); // from an earlier run
        WriteChunkedChart(path, Picture(), chunks, options);
        ServeChunkFile(server, title, ServerFile());
        remote = "/mapchunks/" + title + ".vc3";
        CQuickChart* chart = CQuickChart::Acquire({}, path, {});
        EXPECT_TRUE(chart && chart->IsOpen());
        return chart;
    }

    // Finds the chunk server now, so that the requests that follow are the download's.
    static void Locate(CQuickChart& chart)
    {
        bool located = false;
        chart.GetRedirectedDownloadPath([&located](const ChartDownloadLocation& location) {
            EXPECT_FALSE(location.host.empty());
            located = true;
        });
        ASSERT_TRUE(WaitUntil([&located] { return located; }));
    }

    static std::set<Chunk> PresentChunks(CQuickChart& chart)
    {
        std::set<Chunk> present;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if (chart.ChunkFile()->IsChunkPresent(row, column))
                    present.insert({ row, column });
        return present;
    }

    // Waits for the end, then a little longer, so that a second end or a
    // late request would show.
    static void WaitForTheEnd(CProgressDialogData& progress)
    {
        ASSERT_TRUE(WaitUntil([&progress] { return progress.finished.load(); }));
        progress.finished = false;
        WaitUntil([] { return false; }, 200);
        EXPECT_FALSE(progress.finished) << "finished twice";
        progress.finished = true;
    }

    std::size_t Requests() const { return server.RequestsFor(remote).size(); }

    // Downloads the whole map until `chunks` chunks are on disk, then makes
    // the server answer with `fault`.
    void FaultAfter(
        CQuickChart& chart, CProgressDialogData& progress, std::size_t chunks, LoopbackHttpServer::Fault fault)
    {
        DownloadActivatedChunks(chart, progress);
        ASSERT_TRUE(WaitUntil([&] { return PresentChunks(chart).size() >= chunks; }));
        server.SetFault(remote, fault);
    }

    LoopbackHttpServer server;
    std::string remote;
};

std::set<Chunk> Row(int row)
{
    std::set<Chunk> chunks;
    for (int column = 0; column < kColumns; ++column)
        chunks.insert({ row, column });
    return chunks;
}

} // namespace

// What each selection fetches, with the progress total counting it.
TEST_F(ChunkBulkDownload, SelectsTheChunksAlongARouteInsideAnAreaOrTheWholeMap)
{
    using Start = std::function<void(CQuickChart&, CProgressDialogData&)>;
    // The corridor's width in pixels at the chart's centre, given in metres.
    const auto route = [](std::vector<PlanePoint> points, double widthPixels = 0) {
        return Start([points, widthPixels](CQuickChart& chart, CProgressDialogData& progress) {
            const double metresPerPixel = chart.ScaleAt(kColumns * kChunkSize / 2, kRows * kChunkSize / 2) * 1852;
            DownloadRoute(chart, points, widthPixels * metresPerPixel, progress);
        });
    };
    const auto area = [](std::vector<PlanePoint> corners) {
        return Start([corners](CQuickChart& chart, CProgressDialogData& progress) {
            DownloadPolygon(chart, corners, progress);
        });
    };
    const Start whole
        = [](CQuickChart& chart, CProgressDialogData& progress) { DownloadActivatedChunks(chart, progress); };
    std::set<Chunk> rows12 = Row(1);
    rows12.merge(Row(2));
    std::set<Chunk> rows012 = Row(0);
    rows012.merge(Row(1));
    rows012.merge(Row(2));
    std::set<Chunk> all;
    for (int row = 0; row < kRows; ++row)
        all.merge(Row(row));
    const struct {
        const char* what;
        Start start;
        std::set<Chunk> fetched;
        std::uint32_t flags = 0;
    } cases[] = {
        { "a route through the centres of row 1", route({ At(100, 1500), At(8000, 1500) }), Row(1) },
        // Rows 1 and 2 have their centres within 724 pixels; the route's
        // box lies in row 1 alone.
        { "a route between rows 1 and 2", route({ At(100, 2000), At(8000, 2000) }), rows12 },
        // Centres of rows 0 and 2 within 800 + 724 pixels, of row 3 not.
        { "a route with a corridor of 800 pixels", route({ At(100, 1500), At(8000, 1500) }, 800), rows012 },
        { "a square inside chunk (1, 1)", area({ At(1100, 1100), At(1900, 1100), At(1900, 1900), At(1100, 1900) }),
            { { 1, 1 } } },
        // Past every corner and centre of row 1, its vertices in the end chunks only.
        { "a strip across row 1", area({ At(0, 1100), At(8192, 1100), At(8192, 1200), At(0, 1200) }), Row(1) },
        { "the whole map", whole, all },
        { "the whole map of a chart never downloaded whole", whole, {}, 0x40 },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CQuickChart* chart = OpenServedChart("select" + std::to_string(index++), c.flags);
        ASSERT_TRUE(chart);
        CProgressDialogData progress;
        c.start(*chart, progress);
        WaitForTheEnd(progress);
        EXPECT_EQ(PresentChunks(*chart), c.fetched);
        EXPECT_EQ(progress.total, static_cast<std::int64_t>(c.fetched.size()));
        EXPECT_EQ(progress.done, progress.total);
        EXPECT_FALSE(progress.cancelled);
        EXPECT_EQ(progress.errorText, c.fetched.empty() ? kNothingSelected : "");
        if (c.fetched.empty()) {
            EXPECT_EQ(Requests(), 0u);
        }
        CQuickChart::Release(chart);
    }
}

// A route beside the map ends at once, without a request, as a failure.
TEST_F(ChunkBulkDownload, ARouteBesideTheMapEndsAtOnce)
{
    CQuickChart* chart = OpenServedChart("beside");
    ASSERT_TRUE(chart);
    CProgressDialogData progress;
    const std::vector<PlanePoint> route { At(9000, 1500), At(9500, 1500) };
    DownloadRoute(*chart, route, 0, progress);
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(progress.errorText, kNothingSelected);
    EXPECT_EQ(progress.total, 0);
    WaitForTheEnd(progress);
    EXPECT_TRUE(server.Requests().empty());
    CQuickChart::Release(chart);
}

TEST_F(ChunkBulkDownload, AMapAlreadyOnDiskAsksTheServerNothing)
{
    CQuickChart* chart = OpenServedChart("ondisk", 0, true);
    ASSERT_TRUE(chart);
    Locate(*chart);
    const std::size_t before = Requests();
    CProgressDialogData progress;
    DownloadActivatedChunks(*chart, progress);
    WaitForTheEnd(progress);
    EXPECT_EQ(Requests(), before);
    EXPECT_EQ(progress.total, kRows * kColumns);
    EXPECT_EQ(progress.done, kRows * kColumns);
    EXPECT_TRUE(progress.errorText.empty());
    CQuickChart::Release(chart);
}

// Every chunk request is held until released: at most six run at once.
TEST_F(ChunkBulkDownload, SixRequestsRunAtOnce)
{
    CQuickChart* chart = OpenServedChart("six");
    ASSERT_TRUE(chart);
    Locate(*chart);
    server.SetFault(remote, LoopbackHttpServer::Fault::Hold);
    CProgressDialogData progress;
    DownloadActivatedChunks(*chart, progress);
    std::size_t most = 0;
    while (!progress.finished) {
        ASSERT_TRUE(WaitUntil([&] { return server.HeldCount() > 0 || progress.finished; }));
        WaitUntil([] { return false; }, 20); // the other jobs' requests arrive
        most = std::max(most, server.HeldCount());
        server.ReleaseHeld();
    }
    EXPECT_EQ(most, static_cast<std::size_t>(CQC3Downloader::kJobs));
    EXPECT_EQ(PresentChunks(*chart).size(), static_cast<std::size_t>(kRows * kColumns));
    CQuickChart::Release(chart);
}

// A server that fails from the middle of the download on: five attempts,
// then "Download failed. " with the reason; what came before stays.
TEST_F(ChunkBulkDownload, AServerErrorEndsTheDownloadAndKeepsTheChunksFetched)
{
    CQuickChart* chart = OpenServedChart("failing");
    ASSERT_TRUE(chart);
    CProgressDialogData progress;
    FaultAfter(*chart, progress, 12, LoopbackHttpServer::Fault::ServerError);
    const std::set<Chunk> before = PresentChunks(*chart);
    const std::size_t requests = Requests();
    WaitForTheEnd(progress);
    EXPECT_TRUE(progress.cancelled);
    ASSERT_GT(progress.errorText.size(), std::string("Download failed. ").size()) << progress.errorText;
    EXPECT_EQ(progress.errorText.rfind("Download failed. ", 0), 0u) << progress.errorText;
    const std::set<Chunk> after = PresentChunks(*chart);
    EXPECT_TRUE(std::includes(after.begin(), after.end(), before.begin(), before.end()));
    EXPECT_LT(after.size(), static_cast<std::size_t>(kRows * kColumns));
    const std::size_t failed = Requests() - requests;
    EXPECT_GE(failed, static_cast<std::size_t>(CQC3Downloader::kAttempts));
    EXPECT_LE(failed, static_cast<std::size_t>(CQC3Downloader::kAttempts * CQC3Downloader::kJobs));
    CQuickChart::Release(chart);
}

// Cancel, as the progress dialog presses it, while requests hang: nothing
// is asked after it, the download ends, and a Cancel after the end reaches
// nothing.
TEST_F(ChunkBulkDownload, CancelWhileRequestsStallEndsWithoutAnotherRequest)
{
    CQuickChart* chart = OpenServedChart("stalled");
    ASSERT_TRUE(chart);
    CProgressDialogData progress;
    FaultAfter(*chart, progress, 6, LoopbackHttpServer::Fault::Stall);
    const std::size_t before = Requests();
    ASSERT_TRUE(WaitUntil([&] { return Requests() > before; }));
    WaitUntil([] { return false; }, 50);
    progress.cancelled = true;
    ASSERT_TRUE(progress.cancelCallback);
    progress.cancelCallback();
    const std::size_t atCancel = Requests();
    WaitForTheEnd(progress);
    EXPECT_EQ(Requests(), atCancel);
    EXPECT_TRUE(progress.errorText.empty()) << progress.errorText;
    EXPECT_FALSE(progress.cancelCallback);
    WaitUntil([] { return false; }, 100); // the downloader is gone
    if (progress.cancelCallback)
        progress.cancelCallback();
    CQuickChart::Release(chart);
}

// Cancelled before it began (while the chunk server was looked for): no request.
TEST_F(ChunkBulkDownload, CancelledBeforeTheStartAsksNothing)
{
    CQuickChart* chart = OpenServedChart("early");
    ASSERT_TRUE(chart);
    Locate(*chart);
    const std::size_t before = Requests();
    CProgressDialogData progress;
    progress.cancelled = true;
    DownloadActivatedChunks(*chart, progress);
    WaitForTheEnd(progress);
    EXPECT_EQ(Requests(), before);
    EXPECT_TRUE(PresentChunks(*chart).empty());
    CQuickChart::Release(chart);
}
