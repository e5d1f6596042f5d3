/*
 * Runs CMapDownloadFlow against a loopback HTTP server and checks the completions, dialogs,
 * message boxes and requests that each download leads to. The fixture writes a chunked chart,
 * serves its chunk file from the loopback server and holds one flow, which a test then asks for a
 * route, an area or the whole map. Outcomes are appended to a list, so a missing or repeated
 * completion shows as a wrong list. Tests wait for the first outcome and a little longer, and
 * TearDown then checks that nothing is left running, busy or open.
 */
#include "mapstore/flow/MapDownloadFlow.h"

#include "charts/chunks/ChunkFile.h"
#include "charts/chunks/ChunkFormat.h"
#include "charts/maplist/ChartList.h"
#include "charts/quickchart/QuickChart.h"
#include "charts/writer/ChartGeorefFit.h"
#include "core/files/PathUtils.h"
#include "core/web/ActiveDownloads.h"
#include "core/web/NetworkManager.h"
#include "overlays/tools/MapDownloadRequests.h"
#include "platform/FileSystem.h"
#include "shell/Busy.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/charts/ChartFixtures.h"
#include "tests/charts/ChartTestImages.h"
#include "tests/charts/ChunkServer.h"
#include "tests/support/PollingProgressDialog.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace charttest;
using ostrel::test::FileSizeLimit;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::PollingProgressDialog;
using ostrel::test::RecordedMessageBoxes;
using ostrel::test::WaitUntil;

namespace {

// 2 x 2 chunks.
constexpr int kSide = 2 * kChunkSize;
// 2^40 bytes, which is 1024 times 2^30, so the whole-map message is expected to print it as
// 1024.00GB.
constexpr std::int64_t kPlenty = std::int64_t { 1 } << 40;

// Made on first use and shared afterwards. The charts on disk and the served chunk file both come
// from this one picture, so they fit together.
const chartwriter::QuantisedImage& TwoByTwoPicture()
{
    static const chartwriter::QuantisedImage image = MakeTestImage(kSide, kSide);
    return image;
}

// Its size is also what the free space tests calculate their limits from.
const QByteArray& TwoByTwoServerFile()
{
    static const QByteArray bytes = AsBytes(chartwriter::ServerChunkFileBytes(TwoByTwoPicture(), {}));
    return bytes;
}

// The completions a request made: each outcome in order.
struct Outcomes {
    // The completion holds a pointer to this object, so the Outcomes must live until the flow has
    // finished with it. Appending instead of overwriting is what lets a second report be noticed.
    CMapDownloadFlow::Completion Record()
    {
        return [this](bool ok) { results.push_back(ok); };
    }
    std::vector<bool> results;
};

// The flow asks for free space through a lambda that notes the path and returns the freeSpace
// member as it stands at that moment, so a test can change the value between downloads on the same
// flow.
class MapDownloadFlowTest : public ::testing::Test {
protected:
    MapDownloadFlowTest()
        : flow([this](const std::string& path) {
            freeSpaceAsked.push_back(path);
            return freeSpace;
        })
    { }

    // Runs while the members still exist, so it sees the state the test body left behind. A test
    // that keeps a chart open must release it before its end, or the chart count differs here.
    void TearDown() override
    {
        EXPECT_FALSE(flow.IsRunning());
        EXPECT_FALSE(IsBusy()) << "the busy period ended";
        EXPECT_TRUE(ActiveDownloadNames().empty());
        EXPECT_EQ(CQuickChart::OpenChartCount(), chartsBefore) << "the chart was released";
    }

    // Writes chunked chart "<title>.vqc" without its chunk file and serves
    // that file, padded to `served` bytes when given; returns the chart's path.
    std::string ServedChart(
        const std::string& title, std::uint32_t flags = 0, std::int64_t served = 0, const std::string& key = {})
    {
        chartwriter::ChartOptions options = FixtureOptions();
        options.extensionString = key;
        // The linear fit ties pixels to latitudes 52.0 to 52.1 and longitudes 4.0 to 4.1. At
        // depends on it to turn pixel positions into route points.
        options.polynomials = chartwriter::MakeChartPolynomials(
            { 52.0, 52.1, 4.0, 4.1 }, kSide, kSide, chartwriter::Projection::Linear);
        options.flags = flags;
        options.name = title;
        const std::string path = HomePath(title + ".vqc");
        // Chunks left in an old file would be counted by PresentChunks as if this run had fetched
        // them.
        EXPECT_TRUE(DeleteRecursive(ChunkFilePathForChart(path))); // from an earlier run
        WriteChunkedChart(path, TwoByTwoPicture(), false, options);
        if (served)
            ServeChunkFile(server, title, TwoByTwoServerFile(), served);
        else
            ServeChunkFile(server, title, TwoByTwoServerFile());
        // Each call overwrites this, so it names the chart served last.
        remote = "/mapchunks/" + title + ".vc3";
        return path;
    }

    // The position of a chart pixel.
    static PlanePoint At(const std::string& path, double x, double y)
    {
        // Acquire and Release are paired here, so working out a position leaves the open chart
        // count as it was. A chart that does not open fails the expectation and gives the zero
        // point.
        CQuickChart* chart = CQuickChart::Acquire({}, path, {});
        EXPECT_TRUE(chart);
        PlanePoint point {};
        // Latitude goes into y and longitude into x, which is the order the flow's points use.
        if (chart)
            chart->PixelToLatLong(x, y, point.y, point.x);
        CQuickChart::Release(chart);
        return point;
    }

    // Counts over the 2 x 2 grid, so the result runs from 0 to 4.
    static int PresentChunks(const std::string& path)
    {
        CQuickChart* chart = CQuickChart::Acquire({}, path, {});
        int present = 0;
        // The chart is tested in the loop condition, so one that does not open counts as 0 chunks
        // and is never dereferenced.
        for (int row = 0; chart && row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                present += chart->ChunkFile()->IsChunkPresent(row, column);
        CQuickChart::Release(chart);
        return present;
    }

    // Waits for the first outcome, then a little longer, so that a second
    // one would show.
    static void WaitForTheEnd(const Outcomes& outcomes)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The caller goes on
        // and compares the still empty outcomes.
        ASSERT_TRUE(WaitUntil([&outcomes] { return !outcomes.results.empty(); }));
        // The condition never holds, so the whole extra time is spent waiting.
        WaitUntil([] { return false; }, 200);
    }

    // Initialised before the other members, so it counts the charts open before the test has
    // touched one.
    const std::size_t chartsBefore = CQuickChart::OpenChartCount();
    LoopbackHttpServer server;
    std::string remote;
    std::int64_t freeSpace = kPlenty;
    std::vector<std::string> freeSpaceAsked;
    PollingProgressDialog dialog;
    // Declared last, so it is destroyed first, while the members its free space lambda uses, the
    // dialog and the server still exist.
    CMapDownloadFlow flow;
};

} // namespace

// Every refusal reports false once, shows no dialog and releases the chart.
TEST_F(MapDownloadFlowTest, RefusalsReportFalseOnceWithoutADialog)
{
    const std::string chunked = ServedChart("refused");
    const std::string notWhole = ServedChart("notwhole", 0x40);
    const std::string classic = HomePath("classic.vqc");
    WriteClassicChart(classic, TwoByTwoPicture());
    // The positions are worked out on the chunked chart, and the same route serves for the
    // requests on the classic chart and on the missing one.
    const std::vector<PlanePoint> route { At(chunked, 100, 500), At(chunked, 1900, 500) };
    struct Case {
        const char* what;
        std::function<void(CMapDownloadFlow&, CMapDownloadFlow::Completion)> request;
        std::vector<std::string> boxes; // title, then text
    };
    // Each case carries its request as a function, so whole-map and route requests can share the
    // loop below. An empty list of boxes means that the refusal must be silent.
    const Case cases[] = {
        { "the whole of a map never downloaded whole",
            [&](CMapDownloadFlow& f, CMapDownloadFlow::Completion done) {
                f.DownloadWholeActivatedMap({}, notWhole, std::move(done));
            },
            {} },
        { "the whole of a classic chart",
            [&](CMapDownloadFlow& f, CMapDownloadFlow::Completion done) {
                f.DownloadWholeActivatedMap({}, classic, std::move(done));
            },
            { "Problem", "Map storage is not writable!" } },
        { "a route on a classic chart",
            [&](CMapDownloadFlow& f, CMapDownloadFlow::Completion done) {
                f.DownloadMapForPolyline({}, classic, route, false, 0, std::move(done));
            },
            { "Problem", "Map storage is not writable!" } },
        { "an area of a file that is no chart",
            [&](CMapDownloadFlow& f, CMapDownloadFlow::Completion done) {
                f.DownloadMapForPolyline({}, HomePath("missing.vqc"), route, true, 0, std::move(done));
            },
            {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so boxes from an earlier refusal are not counted again.
        RecordedMessageBoxes boxes;
        Outcomes outcomes;
        c.request(flow, outcomes.Record());
        WaitForTheEnd(outcomes);
        EXPECT_EQ(outcomes.results, std::vector<bool> { false });
        // Flattening each box into title and text lets one comparison check number, order and
        // wording: one box gives two strings, no box gives none.
        std::vector<std::string> shown;
        for (const auto& box : boxes.boxes) {
            shown.push_back(box.title);
            shown.push_back(box.text);
        }
        EXPECT_EQ(shown, c.boxes);
        // The dialog belongs to the fixture and its count runs on, so 0 here covers the earlier
        // cases too.
        EXPECT_EQ(dialog.shown, 0);
        EXPECT_FALSE(flow.IsRunning());
        EXPECT_FALSE(IsBusy());
        EXPECT_EQ(CQuickChart::OpenChartCount(), chartsBefore) << "the chart was released";
    }
    EXPECT_TRUE(server.RequestsFor(remote).empty());
}

// A route or area downloads its chunks under the bare message; the whole
// map shows its size and the free space. Each runs to the end and reports
// true once, the download listed as running while its dialog shows.
TEST_F(MapDownloadFlowTest, DownloadsRunToTheEndUnderTheirMessage)
{
    // 3 times 2^30 is 3,221,225,472, so the size in the message is counted in steps of 1024 and
    // reads 3.00GB.
    constexpr std::int64_t kThreeGiB = 3'221'225'472;
    struct Case {
        const char* what;
        bool whole;
        bool isPolygon;
        std::int64_t served; // bytes the server holds; 0: the chunk file alone
        std::string message;
        int chunks;
        std::string key = {}; // of the map's associated files; none without
    };
    // The route at y 500 runs from x 100 to x 1900 and so crosses both columns of row 0: 2 chunks.
    // The area keeps x and y between 1100 and 1900, inside one chunk. The whole map takes all 4.
    const Case cases[] = {
        { "a route through row 0", false, false, 0, "Downloading map data...", 2 },
        { "an area in chunk (1, 1)", false, true, 0, "Downloading map data...", 1, "K9" },
        { "the whole map, 3 GiB on the server", true, false, kThreeGiB,
            "Downloading map data... (Total size 3.00GB. Space available 1024.00GB)", 4 },
    };
    CChartList::CreateInstance();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A title of its own gives each case a fresh chart, so its chunk count starts at 0.
        const std::string title = "run" + std::to_string(index++);
        const std::string path = ServedChart(title, 0, c.served, c.key);
        std::vector<PlanePoint> points;
        if (c.isPolygon)
            points = { At(path, 1100, 1100), At(path, 1900, 1100), At(path, 1900, 1900), At(path, 1100, 1900) };
        else
            points = { At(path, 100, 500), At(path, 1900, 500) };
        std::vector<std::string> runningWhileShown;
        Outcomes outcomes;
        // The names are read inside the completion, because a look after the wait could not tell
        // whether the title went before or after the report.
        const auto done = [&](bool ok) {
            runningWhileShown = ActiveDownloadNames();
            outcomes.results.push_back(ok);
        };
        if (c.whole)
            flow.DownloadWholeActivatedMap({}, path, done);
        else
            flow.DownloadMapForPolyline({}, path, points, c.isPolygon, 0, done);
        // An early outcome also ends the wait, so a refused download fails on the checks below
        // instead of using up the time limit.
        ASSERT_TRUE(WaitUntil([&] { return dialog.open != nullptr || !outcomes.results.empty(); }));
        EXPECT_FALSE(IsBusy()) << "the dialog shows instead";
        EXPECT_EQ(dialog.title, c.message);
        EXPECT_EQ(ActiveDownloadNames(), std::vector<std::string> { c.message });
        // The server's log grows over all cases. Starting from this mark keeps the look-ups of
        // earlier cases out of the list of redirects.
        const std::size_t requestsBefore = server.Requests().size();
        WaitForTheEnd(outcomes);
        EXPECT_EQ(outcomes.results, std::vector<bool> { true });
        EXPECT_TRUE(runningWhileShown.empty()) << "the title went before the completion";
        EXPECT_EQ(dialog.errorText, "");
        EXPECT_EQ(PresentChunks(path), c.chunks);
        // Only the whole-map case sets a served size, so it doubles as the mark of the one request
        // that must ask for free space, once and for the chart's own path.
        EXPECT_EQ(freeSpaceAsked, c.served ? std::vector<std::string> { path } : std::vector<std::string> {});
        freeSpaceAsked.clear();
        // Then the map's associated "vtq" file is looked up, by its key.
        std::vector<std::string> redirects;
        for (std::size_t i = requestsBefore; i < server.Requests().size(); ++i) {
            if (server.Requests()[i].path.starts_with("/redir/"))
                redirects.push_back(server.Requests()[i].path);
        }
        EXPECT_EQ(
            redirects, c.key.empty() ? std::vector<std::string> {} : std::vector<std::string> { "/redir/K9_vtq.txt" });
    }
}

namespace {

// The size of a chunk file's largest part: a limit of it lets no chunk in.
std::uint64_t LargestPart(const std::string& chunkFile)
{
    // A chunk file may be one file or a folder of parts. Since a size limit holds for each file by
    // itself, the largest part decides for a folder.
    if (!std::filesystem::is_directory(chunkFile))
        return std::filesystem::file_size(chunkFile);
    std::uint64_t largest = 0;
    for (const auto& part : std::filesystem::directory_iterator(chunkFile))
        largest = std::max<std::uint64_t>(largest, part.file_size());
    return largest;
}

} // namespace

// A full disk ends a download with its local cause; the next download, once
// there is room, goes on although the chart stayed open meanwhile (as the
// chart shown in a page keeps it).
TEST_F(MapDownloadFlowTest, AFullDiskNamesItsCauseAndTheNextDownloadStartsAfresh)
{
    const std::string path = ServedChart("full");
    CQuickChart* shown = CQuickChart::Acquire({}, path, {});
    ASSERT_NE(shown, nullptr);
    const std::vector<PlanePoint> route { At(path, 100, 500), At(path, 1900, 500) };
    struct Case {
        const char* what;
        bool full;
        bool ok;
        std::string errorText;
        int chunks;
    };
    // Both cases use the same chart in this order: the second must fetch both chunks of row 0
    // after the first has failed on them.
    const Case cases[] = {
        { "no room", true, false, "Download failed. Could not write the map file: File too large", 0 },
        { "room again", false, true, "", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<FileSizeLimit> limit;
        // A file size limit plays the full disk: a write past it fails with "File too large". The
        // chunk file must exist by now, since file_size throws on a missing path.
        if (c.full)
            limit.emplace(LargestPart(ChunkFilePathForChart(path)));
        Outcomes outcomes;
        flow.DownloadMapForPolyline({}, path, route, false, 0, outcomes.Record());
        WaitForTheEnd(outcomes);
        // Lifted before the checks, so that only the download runs under the limit.
        limit.reset();
        EXPECT_EQ(outcomes.results, std::vector<bool> { c.ok });
        EXPECT_EQ(dialog.errorText, c.errorText);
        EXPECT_EQ(PresentChunks(path), c.chunks);
    }
    // TearDown compares the number of open charts, so this hold has to be given back.
    CQuickChart::Release(shown);
}

// A whole map larger than the free space less 1,000,000 bytes asks first:
// No reports false without a dialog, Yes downloads; one byte less asks
// nothing.
TEST_F(MapDownloadFlowTest, AMapThatLeavesTooLittleSpaceAsksFirst)
{
    const std::int64_t size = TwoByTwoServerFile().size();
    struct Case {
        const char* what;
        std::int64_t free;
        int answer; // 0 Yes, 1 No
        bool asked;
        bool downloaded;
    };
    // With a size of 500,000 the limit is 1,500,000: at 1,499,999 free, the space less 1,000,000
    // is 499,999 and the question comes; at 1,500,000 it is exactly enough. A value of -1 must not
    // count as too little. Cases that expect no question answer No, so an unwanted one would also
    // stop the download.
    const Case cases[] = {
        { "one byte over, No", size + 1'000'000 - 1, 1, true, false },
        { "one byte over, Yes", size + 1'000'000 - 1, 0, true, true },
        { "exactly the spare left", size + 1'000'000, 1, false, true },
        { "free space unknown", -1, 1, false, true },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = ServedChart("space" + std::to_string(index++));
        freeSpace = c.free;
        // The dialog counts over all cases, so only the difference tells what this one showed.
        const int shownBefore = dialog.shown;
        RecordedMessageBoxes boxes(c.answer, [](const ostrel::test::RecordedMessageBox&) {
            EXPECT_FALSE(IsBusy()) << "no busy indicator over a question";
        });
        Outcomes outcomes;
        flow.DownloadWholeActivatedMap({}, path, outcomes.Record());
        WaitForTheEnd(outcomes);
        EXPECT_EQ(outcomes.results, std::vector<bool> { c.downloaded });
        // An ASSERT, because the checks below read the first box.
        ASSERT_EQ(boxes.boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(boxes.boxes[0].title, "Not enough space");
            EXPECT_TRUE(boxes.boxes[0].text.starts_with("The map \"" + GetFileTitle(path) + "\" will take up "))
                << boxes.boxes[0].text;
            EXPECT_TRUE(boxes.boxes[0].text.ends_with(" available.\n\nWould you like to continue?"));
        }
        EXPECT_EQ(dialog.shown - shownBefore, c.downloaded ? 1 : 0);
        EXPECT_EQ(PresentChunks(path), c.downloaded ? 4 : 0);
    }
}

// A question asked after the window the download started at went opens at
// the main window, not at the freed item.
TEST_F(MapDownloadFlowTest, AQuestionAfterItsWindowWentOpensAtTheMainWindow)
{
    const std::string path = ServedChart("gone");
    // Free space equal to the size leaves nothing of the 1,000,000 spare bytes, so the question
    // must come; the answer 1 is No and ends the flow without a download.
    freeSpace = TwoByTwoServerFile().size();
    RecordedMessageBoxes boxes(1);
    Outcomes outcomes;
    auto window = std::make_unique<QObject>();
    flow.DownloadWholeActivatedMap(VT_HWND { window.get(), 0, 0 }, path, outcomes.Record());
    // Destroyed before the test waits, so the question is asked when the item is already gone. The
    // flow must notice that by itself, as the handle still carries the old address.
    window.reset();
    WaitForTheEnd(outcomes);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Not enough space");
    EXPECT_EQ(boxes.boxes[0].owner.item, nullptr);
}

// Cancel while the server holds every request, the first being the look
// for the chunk server, reports false once, without waiting for the held
// request, and asks nothing more; a second request while one runs is
// refused at once without disturbing it.
TEST_F(MapDownloadFlowTest, CancelReportsFalseAndOneFlowRunsAtATime)
{
    // Longer than the test waits for the end.
    struct LongTransfers {
        LongTransfers() { SetNetworkTransferTimeout(120000); }
        // Restores the default even when an ASSERT leaves the test early; the timeout would
        // otherwise stay long for later tests.
        ~LongTransfers() { SetNetworkTransferTimeout(kDefaultTransferTimeoutMs); }
    } longTransfers;
    const std::string path = ServedChart("cancelled");
    const std::string other = ServedChart("other");
    server.SetFault("/mapchunks/cancelled.vc3", LoopbackHttpServer::Fault::Hold);
    Outcomes outcomes;
    flow.DownloadMapForPolyline({}, path, { At(path, 100, 500), At(path, 1900, 1500) }, false, 0, outcomes.Record());
    // Cancelling before a request is held would not show that the flow can end without its answer.
    ASSERT_TRUE(WaitUntil([this] { return server.HeldCount() > 0; }));
    ASSERT_NE(dialog.open, nullptr);

    Outcomes second;
    flow.DownloadWholeActivatedMap({}, other, second.Record());
    // Checked without any wait, so the refusal has to be reported within the call itself.
    EXPECT_EQ(second.results, std::vector<bool> { false });
    EXPECT_TRUE(flow.IsRunning());
    EXPECT_EQ(dialog.shown, 1);

    const std::size_t requests = server.RequestsFor("/mapchunks/cancelled.vc3").size();
    dialog.Cancel();
    WaitForTheEnd(outcomes);
    EXPECT_EQ(outcomes.results, std::vector<bool> { false });
    // Once the fault is cleared and the held request let go, a flow that was still working could
    // carry on, and its further requests would raise the count compared below.
    server.SetFault("/mapchunks/cancelled.vc3", LoopbackHttpServer::Fault::None);
    server.ReleaseHeld();
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(server.RequestsFor("/mapchunks/cancelled.vc3").size(), requests) << "nothing asked after Cancel";
    EXPECT_TRUE(server.RequestsFor("/mapchunks/other.vc3").empty());
}

// Start-up hands the route sheets the program's flow.
TEST_F(MapDownloadFlowTest, TheInstalledHookRunsTheProgramsFlow)
{
    const std::string classic = HomePath("hooked.vqc");
    WriteClassicChart(classic, TwoByTwoPicture());
    InstallMapDownloadFlow();
    ASSERT_TRUE(DownloadMapForPolylineHook());
    RecordedMessageBoxes boxes;
    Outcomes outcomes;
    // A classic chart is refused with a message box, which is enough to show that the hook reaches
    // a flow, with no server involved.
    DownloadMapForPolylineHook()({}, classic, { { 4.05, 52.05 } }, true, 0, outcomes.Record());
    // The handler outlives this test, so it is cleared for the tests that follow.
    SetDownloadMapForPolylineHandler({});
    WaitForTheEnd(outcomes);
    EXPECT_EQ(outcomes.results, std::vector<bool> { false });
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Map storage is not writable!");
    // This is the program's flow, not the fixture's, so TearDown does not cover it.
    EXPECT_FALSE(MapDownloadFlow().IsRunning());
}
