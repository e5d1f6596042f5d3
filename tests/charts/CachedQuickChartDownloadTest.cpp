#include "CachedChartViews.h"
#include "ChunkServer.h"

#include "charts/chunks/ChunkDownloader.h"
#include "charts/quickchart/QuickChart.h"
#include "platform/FileSystem.h"
#include "standin/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstring>
#include <functional>

using namespace charttest;
using ostrel::test::LoopbackHttpServer;

TEST(CachedQuickChart, AChunkedChartFetchedOverLoopbackPaintsTheExpectedImageAtEveryLevel)
{
    const chartwriter::QuantisedImage image = MakeTestImage(2048, 2048, 9);
    WriteChunkedChart(HomePath("remote.vqc"), image, false);
    LoopbackHttpServer loopback;
    ServeChunkFile(loopback, "remote", AsBytes(chartwriter::ServerChunkFileBytes(image, {})));

    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("remote.vqc")));
    View view;
    for (int level = 3; level >= -2; --level) {
        EXPECT_TRUE(PaintsExpectedImageAt(chart, view, image, level)) << level;
        if (level == 3) {
            EXPECT_EQ(chart.WorkerThreads(), 4);
        }
    }
    EXPECT_FALSE(loopback.RequestsFor("/mapchunks/remote.vc3").empty());
    EXPECT_EQ(loopback.RequestsFor("/mapchunks/remote.vc3.redir.txt").size(), 1u);
}

// Two views of one remote chart share its chunk file and the cache of the
// server's index. A view closed while the first index block is on its way
// leaves the other view's downloads whole, whichever view fetches the block.
TEST(CachedQuickChart, ClosingOneViewWhileTheIndexIsFetchedLeavesTheOtherViewsDownloads)
{
    const chartwriter::QuantisedImage image = MakeTestImage(2048, 2048, 4);
    WriteChunkedChart(HomePath("pair.vqc"), image, false);
    LoopbackHttpServer loopback;
    ServeChunkFile(loopback, "pair", AsBytes(chartwriter::ServerChunkFileBytes(image, {})));

    for (const int closing : { 0, 1 }) {
        SCOPED_TRACE(closing);
        ASSERT_TRUE(DeleteRecursive(HomePath("pair.vc3")));
        CCachedQuickChart views[2];
        View pictures[2];
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(OpenChart(views[i], HomePath("pair.vqc")));
            pictures[i].Paint(views[i], 0, 0, 3);
        }
        ASSERT_TRUE(WaitUntil([&] { return !views[0].IsRendering() && !views[1].IsRendering(); }));
        // One pass of the event loop at a time, so that the fetch is seen
        // between its request and its answer.
        CChunkDownloader* shared = views[0].Chart()->ChunkDownloader();
        QElapsedTimer timer;
        timer.start();
        for (const int limit = ostrel::test::WaitLimitMs();
             shared->serverOffsets.IsIdle() && timer.elapsed() < limit;) {
            views[0].HasNewTiles();
            views[1].HasNewTiles();
            QCoreApplication::processEvents();
        }
        ASSERT_FALSE(shared->serverOffsets.IsIdle());
        views[closing].Close();
        EXPECT_TRUE(PaintsExpectedImageAt(views[1 - closing], pictures[1 - closing], image, 3));
        EXPECT_TRUE(PaintsExpectedImageAt(views[1 - closing], pictures[1 - closing], image, 0));
    }
}

// A local chunk file whose last record was cut short: the view shows that
// chunk missing, fetches it again and then paints the whole chart.
TEST(CachedQuickChart, ARecordCutShortIsFetchedAgainAndPainted)
{
    const chartwriter::QuantisedImage image = MakeTestImage(2048, 2048, 6);
    WriteChunkedChart(HomePath("cut.vqc"), image, true);
    std::vector<std::uint8_t> local = ReadBytes(HomePath("cut.vc3"));
    std::uint64_t lastRecord = 0;
    std::memcpy(&lastRecord, local.data() + kChunkIndexOffset + 3 * 8, 8);
    ASSERT_LT(lastRecord + 176, local.size());
    local.resize(lastRecord + 176);
    ASSERT_TRUE(chartwriter::WriteFileBytes(HomePath("cut.vc3"), local));
    LoopbackHttpServer loopback;
    ServeChunkFile(loopback, "cut", AsBytes(chartwriter::ServerChunkFileBytes(image, {})));

    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("cut.vqc")));
    View view;
    EXPECT_TRUE(PaintsExpectedImageAt(chart, view, image, 0));
    EXPECT_TRUE(PaintsExpectedImageAt(chart, view, image, 2));
    EXPECT_FALSE(loopback.RequestsFor("/mapchunks/cut.vc3").empty());
}

// Among chunks that lack the same detail, the first in column-major order
// is fetched first: with chunk (row 0, column 0) at hand and the other three
// of a 2 x 2 chart missing, chunk (1, 0) before (0, 1).
TEST(CachedQuickChart, ChunksThatLackTheSameDetailAreFetchedColumnByColumn)
{
    const chartwriter::QuantisedImage image = MakeTestImage(2048, 2048, 7);
    WriteChunkedChart(HomePath("order.vqc"), image, false);
    chartwriter::ChunkFileOptions local;
    local.stateOf = [](int row, int column) {
        return row == 0 && column == 0 ? chartwriter::ChunkState::Complete : chartwriter::ChunkState::Absent;
    };
    ASSERT_TRUE(chartwriter::WriteLocalChunkFile(HomePath("order.vc3"), image, local));
    const std::vector<std::uint8_t> server = chartwriter::ServerChunkFileBytes(image, {});
    LoopbackHttpServer loopback;
    ServeChunkFile(loopback, "order", AsBytes(server));

    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("order.vqc")));
    View view;
    // Every missing chunk is wanted before the downloads start.
    double x = 0;
    double y = 0;
    OriginFor(3, x, y);
    view.Paint(chart, x, y, 3);
    ASSERT_TRUE(WaitUntil([&] { return !chart.IsRendering(); }));
    ASSERT_EQ(chart.WantedChunks(), 3u);
    ASSERT_TRUE(PaintsExpectedImageAt(chart, view, image, 3));
    // The first request of a chunk record asks for its header and 800 bytes.
    std::vector<std::string> records;
    for (const auto& request : loopback.RequestsFor("/mapchunks/order.vc3")) {
        const std::size_t dash = request.range.find('-');
        if (dash != std::string::npos
            && std::stoull(request.range.substr(dash + 1)) - std::stoull(request.range.substr(6, dash - 6)) + 1
                == DownloadChunk_context::kFirstRequestBytes)
            records.push_back(request.range.substr(6, dash - 6));
    }
    const auto recordOf = [&server](int row, int column) {
        std::uint64_t entry = 0;
        std::memcpy(&entry, server.data() + kChunkIndexOffset + (row * 2 + column) * 8, 8);
        return std::to_string(entry);
    };
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], recordOf(1, 0));
    EXPECT_EQ(records[1], recordOf(0, 1));
    EXPECT_EQ(records[2], recordOf(1, 1));
}

// A server that has the chunk file's header and index but fails every chunk
// request: once more than three downloads failed in a row, chunks that tiles
// find lacking later are not asked for again.
TEST(CachedQuickChart, RepeatedDownloadFailuresStopFurtherRequests)
{
    const chartwriter::QuantisedImage image = MakeTestImage(2048, 2048, 5);
    WriteChunkedChart(HomePath("broken.vqc"), image, false);
    QByteArray head = AsBytes(chartwriter::ServerChunkFileBytes(image, {})).left(40 + 4 * 8);
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t beyondTheFile = 1000000; // every record request fails
        std::memcpy(head.data() + 40 + i * 8, &beyondTheFile, 8);
    }
    LoopbackHttpServer loopback;
    ServeChunkFile(loopback, "broken", head);

    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("broken.vqc")));
    View view(1024, 1024); // all four chunks at level 1
    const auto paintUntil = [&](int level, const std::function<bool()>& condition) {
        return WaitUntil([&] {
            chart.HasNewTiles();
            view.Paint(chart, 0, 0, level);
            return condition();
        });
    };
    // The downloads that were under way when the failures passed three end
    // as they began; none starts after them.
    ASSERT_TRUE(paintUntil(1, [&] { return chart.DownloadFailures() > 3 && chart.RunningDownloads() == 0; }));
    const std::size_t requests = loopback.RequestsFor("/mapchunks/broken.vc3").size();
    EXPECT_GE(requests, 3u + 4u); // magic, header, index block, and each chunk once
    // New tiles find the chunks lacking again, for a second.
    QElapsedTimer sinceFailed;
    sinceFailed.start();
    EXPECT_TRUE(paintUntil(2, [&] { return chart.WantedChunks() > 0 && sinceFailed.elapsed() > 1000; }));
    EXPECT_EQ(loopback.RequestsFor("/mapchunks/broken.vc3").size(), requests);
}
