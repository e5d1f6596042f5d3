/*
 * Tests how a chart finds the server location of its chunk file and how it tells which chunks are
 * already on disk. The location tests make a loopback server the chunk endpoint, hand the chart a
 * callback and wait for the answers it collects. The presence tests write a chart and a chunk file
 * with chosen chunk states, then walk the chunks with a cursor or ask about boxes given in
 * degrees. A chart taken with Acquire is handed back with Release once the checks are through.
 */
#include "ChartFixtures.h"

#include "charts/chunks/ChunkFile.h"
#include "charts/quickchart/QuickChart.h"
#include "core/web/Endpoints.h"
#include "standin/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace charttest;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::WaitUntil;

namespace {

// Keeps the answers in order of arrival, so a test can tell none, one and several apart.
struct Answers {
    std::vector<ChartDownloadLocation> locations;
    // The callback holds a pointer to this object, which must therefore stay in place and outlive
    // the answers still due.
    CQuickChart::LocationCallback Collect()
    {
        return [this](const ChartDownloadLocation& location) { locations.push_back(location); };
    }
};

class ChartLocation : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the server exists when its port is asked
    // for. Each test has its own fixture and server, so the endpoint is set anew each time.
    ChartLocation() { SetEndpoint(WebService::ChartChunks, { false, LoopbackHttpServer::Host(), server.Port() }); }

    // Without a serverUrl the tests expect a path made from the chart's name: sea.vqc leads to
    // /mapchunks/sea.vc3.
    CQuickChart* OpenChart(const std::string& name, const std::string& serverUrl = {})
    {
        chartwriter::ChartOptions options = FixtureOptions();
        options.serverUrl = serverUrl;
        WriteChunkedChart(HomePath(name), MakeTestImage(128, 128), false, options);
        bool opened = false;
        CQuickChart* chart
            = CQuickChart::Acquire({}, HomePath(name), [&opened](CQuickChart*, bool ok) { opened = ok; });
        // The flag is read straight after Acquire, so the open callback must have run by then.
        // ASSERT_TRUE cannot be used in a function that returns a value.
        EXPECT_TRUE(chart && opened);
        return chart;
    }

    // Also notes the size of the served file, for comparison with the chart's own estimate.
    void ServeChunkFile(const std::string& path)
    {
        const std::vector<std::uint8_t> bytes = chartwriter::ServerChunkFileBytes(MakeTestImage(128, 128), {});
        serverSize = static_cast<std::int64_t>(bytes.size());
        server.AddFile(
            path, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }

    LoopbackHttpServer server;
    std::int64_t serverSize = 0;
};

// The condition depends on elapsed time alone, so the wait goes on whatever arrives meanwhile.
void RunEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    WaitUntil([&timer, milliseconds] { return timer.elapsed() > milliseconds; });
}

} // namespace

// Asks one chart three times: with nothing served, with the files in place, and once more when the
// location is already known.
TEST_F(ChartLocation, AFailedResolutionAnswersEveryWaiterAndIsTriedAgainLater)
{
    CQuickChart* chart = OpenChart("sea.vqc");
    Answers first;
    chart->GetRedirectedDownloadPath(first.Collect());
    chart->GetRedirectedDownloadPath(first.Collect()); // arrives while pending
    // A failed lookup is reported through the callback as an empty host, once for each waiter.
    ASSERT_TRUE(WaitUntil([&] { return first.locations.size() == 2; }));
    EXPECT_TRUE(first.locations[0].host.empty());
    EXPECT_TRUE(first.locations[1].host.empty());

    // The redirect file's path is the chunk file's path plus .redir.txt. It holds the host, and
    // its line end must not appear in the answer.
    server.AddFile("/mapchunks/sea.vc3.redir.txt", "127.0.0.1\n");
    ServeChunkFile("/mapchunks/sea.vc3");
    Answers second;
    chart->GetRedirectedDownloadPath(second.Collect());
    ASSERT_TRUE(WaitUntil([&] { return second.locations.size() == 1; }));
    EXPECT_EQ(second.locations[0].host, "127.0.0.1");
    EXPECT_EQ(second.locations[0].path, "/mapchunks/sea.vc3");
    EXPECT_FALSE(second.locations[0].secure);

    const std::size_t requests = server.Requests().size();
    Answers third; // kept once found: answered at once
    chart->GetRedirectedDownloadPath(third.Collect());
    // No wait comes before this check: the answer must be there when the call returns. The
    // unchanged request count shows that the server was not asked again.
    ASSERT_EQ(third.locations.size(), 1u);
    EXPECT_EQ(third.locations[0].host, "127.0.0.1");
    EXPECT_EQ(server.Requests().size(), requests);

    // Zero means no answer yet, so the wait below ends on a real size or on a failure value.
    std::int64_t size = 0;
    chart->estimate_whole_map_size([&size](std::int64_t answer) { size = answer; });
    ASSERT_TRUE(WaitUntil([&] { return size != 0; }));
    EXPECT_EQ(size, serverSize);
    CQuickChart::Release(chart);
}

// The question mark makes the URL unacceptable. The waiter is still answered, with an empty host,
// so callers need no timeout of their own for this case.
TEST_F(ChartLocation, AServerUrlWithAForbiddenCharacterIsRefusedWithoutARequest)
{
    CQuickChart* chart = OpenChart("query.vqc", "http://127.0.0.1/mapchunks/query.vc3?x=1");
    Answers answers;
    chart->GetRedirectedDownloadPath(answers.Collect());
    ASSERT_TRUE(WaitUntil([&] { return answers.locations.size() == 1; }));
    EXPECT_TRUE(answers.locations[0].host.empty());
    EXPECT_TRUE(server.Requests().empty());
    std::int64_t size = 0;
    chart->estimate_whole_map_size([&size](std::int64_t answer) { size = answer; });
    ASSERT_TRUE(WaitUntil([&] { return size != 0; }));
    // With no location there is no size to ask for; -1 reports that and differs from the starting
    // 0.
    EXPECT_EQ(size, -1);
    CQuickChart::Release(chart);
}

// The files are served before the request, so only the release can keep the answer away.
TEST_F(ChartLocation, AReleasedChartNeverAnswers)
{
    server.AddFile("/mapchunks/gone.vc3.redir.txt", "127.0.0.1\n");
    ServeChunkFile("/mapchunks/gone.vc3");
    CQuickChart* chart = OpenChart("gone.vqc");
    Answers answers;
    chart->GetRedirectedDownloadPath(answers.Collect());
    CQuickChart::Release(chart);
    // Silence cannot be waited for as a condition, so events run for a fixed time in which a late
    // answer would show up.
    RunEventsFor(300);
    EXPECT_TRUE(answers.locations.empty());
}

namespace {

// A chunked chart of 3 x 2 chunks, one degree a chunk (x = 1000 x
// longitude, y = 1000 x latitude), its chunks in the states given, opened.
CQuickChart* OpenChunkStatesChart(const std::string& title, std::function<chartwriter::ChunkState(int, int)> stateOf)
{
    // 3072 / 1024 gives 3 columns and 2048 / 1024 gives 2 rows. At 1000 pixels a degree, a chunk
    // spans 1.024 degrees, which the expected outlines depend on.
    const chartwriter::QuantisedImage image = MakeTestImage(3072, 2048, 3);
    chartwriter::ChartOptions options = FixtureOptions();
    options.polynomials[2] = 1000; // x = 1000 x longitude
    options.polynomials[11] = 1000; // y = 1000 x latitude
    options.polynomials[22] = 0.001; // latitude = y / 1000
    options.polynomials[31] = 0.001; // longitude = x / 1000
    WriteChunkedChart(HomePath(title + ".vqc"), image, false, options);
    chartwriter::ChunkFileOptions chunks;
    chunks.stateOf = std::move(stateOf);
    EXPECT_TRUE(chartwriter::WriteLocalChunkFile(HomePath(title + ".vc3"), image, chunks));
    // Only the .vqc path is passed on; the chunk file is found because it has the same title and
    // folder.
    CQuickChart* chart = CQuickChart::Acquire({}, HomePath(title + ".vqc"), {});
    EXPECT_TRUE(chart && chart->IsOpen());
    return chart;
}

} // namespace

// Chunks count as row x 3 + column, so 0 and 1 are present in the first row, 4 and 5 in the
// second.
TEST(ChartPresence, RunsOfDownloadedChunksAndSampledAreas)
{
    CQuickChart* chart = OpenChunkStatesChart("runs", [](int row, int column) {
        const bool present = row == 0 ? column < 2 : column > 0;
        return present ? chartwriter::ChunkState::Complete : chartwriter::ChunkState::Absent;
    });
    ASSERT_TRUE(chart && chart->IsOpen());

    // A cursor of -1 starts the walk. Each hit moves it to the last chunk of the run, and the end
    // sets it back to -1.
    std::int64_t cursor = -1;
    double outline[8] = {};
    ASSERT_TRUE(chart->NextPresentRun(cursor, outline));
    EXPECT_EQ(cursor, 1);
    // The outline lies 50 pixels inside the run: its left edge is 50 / 1000 = 0.050 and its right
    // edge (2048 - 50) / 1000 = 1.998.
    EXPECT_NEAR(outline[0], 0.050, 1e-9); // top-left longitude
    EXPECT_NEAR(outline[1], 0.050, 1e-9); // top-left latitude
    EXPECT_NEAR(outline[2], 1.998, 1e-9); // top-right longitude: column 1 + 974
    ASSERT_TRUE(chart->NextPresentRun(cursor, outline));
    EXPECT_EQ(cursor, 5);
    // The second row starts at y = 1024, so its inset top is (1024 + 50) / 1000 = 1.074.
    EXPECT_NEAR(outline[1], 1.074, 1e-9);
    EXPECT_FALSE(chart->NextPresentRun(cursor, outline));
    EXPECT_EQ(cursor, -1);

    // A box gives lowest and highest longitude, then lowest and highest latitude. Longitude 1.5 is
    // x = 1500, in column 1; 2.5 is x = 2500, in column 2.
    const double inside[4] = { 0.1, 1.5, 0.1, 0.5 }; // chunks (0, 0) and (0, 1)
    const double across[4] = { 0.1, 2.5, 0.1, 0.5 }; // reaches the absent chunk (0, 2)
    const double lower[4] = { 1.1, 2.9, 1.1, 1.9 }; // chunks (1, 1) and (1, 2)
    EXPECT_TRUE(chart->IsAreaPresent(inside));
    EXPECT_FALSE(chart->IsAreaPresent(across));
    EXPECT_TRUE(chart->IsAreaPresent(lower));
    CQuickChart::Release(chart);
}

// Chunks begun but not complete, one at a time; they break runs of
// complete ones and no empty or absent chunk counts.
TEST(ChartPresence, PartlyDownloadedChunksOneByOne)
{
    using chartwriter::ChunkState;
    // In cursor numbering, 1 and 3 are partial, 4 is empty and 5 is absent.
    const ChunkState states[2][3] = { { ChunkState::Complete, ChunkState::Partial, ChunkState::Complete },
        { ChunkState::Partial, ChunkState::Empty, ChunkState::Absent } };
    CQuickChart* chart
        = OpenChunkStatesChart("partial", [&states](int row, int column) { return states[row][column]; });
    ASSERT_TRUE(chart && chart->IsOpen());

    std::int64_t cursor = -1;
    double outline[8] = {};
    std::vector<std::int64_t> partial;
    while (chart->NextPartialChunk(cursor, outline)) {
        partial.push_back(cursor);
        if (cursor == 1) {
            // Chunk 1 spans x from 1024 to 2048, so the inset edges are 1074 and 1998; its bottom
            // edge is 1024 - 50 = 974.
            EXPECT_NEAR(outline[0], 1.074, 1e-9); // top-left longitude
            EXPECT_NEAR(outline[1], 0.050, 1e-9); // top-left latitude
            EXPECT_NEAR(outline[2], 1.998, 1e-9); // top-right longitude
            EXPECT_NEAR(outline[5], 0.974, 1e-9); // bottom-right latitude
        }
    }
    EXPECT_EQ(partial, (std::vector<std::int64_t> { 1, 3 }));
    EXPECT_EQ(cursor, -1);

    std::vector<std::int64_t> runs;
    // The walk above left the cursor at -1, so this one starts afresh without a reset. Partial
    // chunks 1 and 3 split the rest into runs of one.
    while (chart->NextPresentRun(cursor, outline))
        runs.push_back(cursor);
    EXPECT_EQ(runs, (std::vector<std::int64_t> { 0, 2, 4 })) << "the empty chunk is present";
    CQuickChart::Release(chart);
}

// Coefficients that give no pixel (NaN) locate no box on the chart: no area
// counts as downloaded, even with every chunk present.
TEST(ChartPresence, ABoxThatCannotBeLocatedIsNotPresent)
{
    const chartwriter::QuantisedImage image = MakeTestImage(2048, 2048, 2);
    chartwriter::ChartOptions options = FixtureOptions();
    options.polynomials[22] = 0.001; // latitude = y / 1000
    options.polynomials[31] = 0.001; // longitude = x / 1000
    // NaN carries through every sum it enters, so no latitude or longitude can yield a usable
    // pixel.
    options.polynomials[0] = std::numeric_limits<double>::quiet_NaN(); // x
    options.polynomials[10] = std::numeric_limits<double>::quiet_NaN(); // y
    WriteChunkedChart(HomePath("nowhere.vqc"), image, false, options);
    chartwriter::ChunkFileOptions chunks;
    // Empty chunks count as present, so a refusal can only come from the box.
    chunks.stateOf = [](int, int) { return chartwriter::ChunkState::Empty; };
    ASSERT_TRUE(chartwriter::WriteLocalChunkFile(HomePath("nowhere.vc3"), image, chunks));
    CQuickChart* chart = CQuickChart::Acquire({}, HomePath("nowhere.vqc"), {});
    ASSERT_TRUE(chart && chart->IsOpen());
    const double box[4] = { 0.1, 1.5, 0.1, 1.5 };
    EXPECT_FALSE(chart->IsAreaPresent(box));
    CQuickChart::Release(chart);
}

// The presence checks sample the chunk file: IsComplete leaves out a margin
// of (rows + columns) / 32 chunks, and IsAreaPresent looks at the corners of
// the box and at its centre chunk.
TEST(ChartPresence, SampledChecksLookWhereTheyShould)
{
    // For 3 x 3 chunks the margin is 6 / 32 = 0, so a missing centre is noticed. For 20 x 12 it is
    // 32 / 32 = 1, so the outer ring is ignored, yet the box corners still fall in it.
    const struct {
        const char* what;
        int columns;
        int rows;
        std::function<bool(int row, int column)> absent;
        bool complete;
        bool wholeAreaPresent;
    } cases[] = {
        { "every chunk present", 3, 3, [](int, int) { return false; }, true, true },
        { "the centre missing", 3, 3, [](int row, int column) { return row == 1 && column == 1; }, false, false },
        { "only the margin of 20 x 12 missing", 20, 12,
            [](int row, int column) { return row == 0 || column == 0 || column == 19; }, true, false },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the header is written: no chunk holds pixels.
        chartwriter::QuantisedImage image = MakeTestImage(64, 64);
        // A chunk is 16 tiles of 64 pixels, or 1024 pixels, each way. Only the dimensions grow;
        // the pixel data stays that of 64 x 64, which is why the chunks are Empty or Absent.
        image.widthTiles = c.columns * 16;
        image.heightTiles = c.rows * 16;
        image.widthPixels = image.widthTiles * 64;
        image.heightPixels = image.heightTiles * 64;
        chartwriter::ChartOptions options = FixtureOptions();
        options.polynomials[2] = 1000; // x = 1000 x longitude
        options.polynomials[11] = 1000; // y = 1000 x latitude
        options.polynomials[22] = 0.001;
        options.polynomials[31] = 0.001;
        const std::string name = "sampled" + std::to_string(index++);
        WriteChunkedChart(HomePath(name + ".vqc"), image, false, options);
        chartwriter::ChunkFileOptions chunks;
        chunks.stateOf = [&c](int row, int column) {
            return c.absent(row, column) ? chartwriter::ChunkState::Absent : chartwriter::ChunkState::Empty;
        };
        ASSERT_TRUE(chartwriter::WriteLocalChunkFile(HomePath(name + ".vc3"), image, chunks));
        CQuickChart* chart = CQuickChart::Acquire({}, HomePath(name + ".vqc"), {});
        ASSERT_TRUE(chart && chart->IsOpen());
        EXPECT_EQ(chart->ChunkFile()->IsComplete(), c.complete);
        // The box stops 10 pixels short of each edge, so its corners fall in the corner chunks:
        // for 20 columns, x = 20470 is in column 19.
        const double whole[4] = { 0.01, c.columns * 1.024 - 0.01, 0.01, c.rows * 1.024 - 0.01 };
        EXPECT_EQ(chart->IsAreaPresent(whole), c.wholeAreaPresent);
        CQuickChart::Release(chart);
    }
}
