#include "CachedChartViews.h"

#include "charts/quickchart/QuickChart.h"
#include "core/web/Endpoints.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

using namespace charttest;
using ostrel::test::LoopbackHttpServer;

TEST(CachedQuickChart, AChunkedChartFetchedOverLoopbackPaintsTheExpectedImageAtEveryLevel)
{
    const chartwriter::QuantisedImage image = MakeTestImage(2048, 2048, 9);
    WriteChunkedChart(HomePath("remote.vqc"), image, false);
    const std::vector<std::uint8_t> server = chartwriter::ServerChunkFileBytes(image, {});
    LoopbackHttpServer loopback;
    loopback.AddFile("/mapchunks/remote.vc3",
        QByteArray(reinterpret_cast<const char*>(server.data()), static_cast<qsizetype>(server.size())));
    loopback.AddFile("/mapchunks/remote.vc3.redir.txt", "127.0.0.1\r\n");
    SetEndpoint(WebService::ChartChunks, { false, LoopbackHttpServer::Host(), loopback.Port() });

    CCachedQuickChart chart;
    ASSERT_TRUE(OpenChart(chart, HomePath("remote.vqc")));
    View view;
    for (int level = 3; level >= -2; --level) {
        double x = 0;
        double y = 0;
        OriginFor(level, x, y);
        EXPECT_TRUE(PaintUntilSettled(chart, view, x, y, level, Expected(image, x, y, level))) << level;
        if (level == 3) {
            EXPECT_EQ(chart.WorkerThreads(), 4);
        }
    }
    EXPECT_FALSE(loopback.RequestsFor("/mapchunks/remote.vc3").empty());
    EXPECT_EQ(loopback.RequestsFor("/mapchunks/remote.vc3.redir.txt").size(), 1u);
}
