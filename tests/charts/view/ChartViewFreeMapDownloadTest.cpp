// Opening the map store's best free map when no installed map covers the
// place, the map coming from a loopback server.

#include "ChartViewFixtures.h"

#include "charts/maplist/MapStoreFolder.h"
#include "charts/view/ChartViewServices.h"
#include "core/web/Endpoints.h"
#include "standin/LoopbackHttpServer.h"

using namespace viewtest;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::ReadFile;

namespace {

TEST(ChartViewFreeMapDownload, EveryOutcomeOfAFreeMapDownloadEndsTheOpening)
{
    // The list is made before the ocean map is written below, so its scan cannot come across that
    // file and the opening has to search for a free map.
    CChartList::CreateInstance();
    LoopbackHttpServer server;
    SetEndpoint(WebService::MapStore, { false, LoopbackHttpServer::Host(), server.Port() });
    WriteViewMap(kOcean, 30, 30);
    server.AddFile("/Tolvane/free.vtc", QByteArray::fromStdString(ReadFile(MapPath(kOcean))));
    server.SetFault("/Tolvane/missing.vtc", LoopbackHttpServer::Fault::NotFound);
    // This transfer succeeds, so the failure comes from opening the bytes as a chart rather than
    // from the download.
    server.AddFile("/Tolvane/garbled.vtc", QByteArray(20000, 'x'));

    struct Case {
        const char* what;
        bool search; // a search is installed
        const char* name;
        bool opens;
    };
    // The successful download is last, so the failing cases run before free.vtc is in the map
    // store folder.
    const Case cases[] = {
        { "no map store", false, "", false },
        { "no free map there", true, "", false },
        { "the download fails", true, "/Tolvane/missing.vtc", false },
        { "the file is no chart", true, "/Tolvane/garbled.vtc", false },
        { "the download succeeds", true, "/Tolvane/free.vtc", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null pointer leaves no search installed. Otherwise the destructor removes the search
        // at the end of the case, so the next one starts without it.
        std::unique_ptr<FreeMaps> freeMaps = c.search ? std::make_unique<FreeMaps>(c.name) : nullptr;
        ViewItem item;
        CQuickChartView view(item.Window());
        int calls = 0;
        bool opened = false;
        view.OpenBestMapAt({}, 30.01, 30.02, 0, [&](bool ok) {
            ++calls;
            opened = ok;
        });
        // The result may come during OpenBestMapAt or later, so the test waits for the first call
        // and then checks that it was the only one.
        EXPECT_TRUE(WaitUntil([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(opened, c.opens);
        EXPECT_FALSE(view.IsOpening());
        if (freeMaps) {
            ASSERT_EQ(freeMaps->searches.size(), 1u);
            EXPECT_EQ(freeMaps->searches[0].lat, 30.01);
        }
        if (c.opens) {
            EXPECT_EQ(view.GetCurrentMapPath(), GetMapStoreFolder() + "/free.vtc");
            const LatLon middle = PositionAt(view, view.CentrePoint().x, view.CentrePoint().y);
            // One chart pixel of tolerance: 0.08 / 60, about 0.0013 degrees.
            EXPECT_NEAR(middle.lat, 30.01, kOcean.key / 60);
        }
    }
}

TEST(ChartViewFreeMapDownload, ADownloadEndingAfterItsViewIsGoneTouchesNothing)
{
    CChartList::CreateInstance();
    std::function<void(const std::string&)> answer;
    // Keeps the callback instead of calling it, so the opening is still pending when the view is
    // destroyed.
    SetFreeMapSearch([&answer](double, double, std::function<void(const std::string&)> done) { answer = done; });
    {
        ViewItem item;
        CQuickChartView view(item.Window());
        view.OpenBestMapAt({}, 30, 30, 0, {});
        EXPECT_TRUE(view.IsOpening());
    }
    // Without a stored callback the call below would throw instead of testing anything.
    ASSERT_TRUE(answer);
    answer("/Tolvane/late.vtc"); // the sanitizer build sees any use of the gone view
    SetFreeMapSearch(nullptr);
}

} // namespace
