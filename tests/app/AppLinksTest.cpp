// Files and links handed to the program, in its main window over a page of
// one chart: files told by their extension and first bytes, links that show
// a place or add a mark, and linked files downloaded from a server on
// 127.0.0.1 and then imported.

#include "tests/app/ChartItemFixture.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/mapstore/PackageFixtures.h"

#include "app/AppLinks.h"
#include "app/FileImport.h"
#include "app/Startup.h"
#include "app/dialogs/ProgressDialog.h"
#include "charts/maplist/MapStoreFolder.h"
#include "charts/view/QuickChartView.h"
#include "core/files/FileUtils.h"
#include "core/web/ActiveDownloads.h"
#include "core/web/Endpoints.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "mapstore/packages/PackageServices.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayMark.h"
#include "shell/ProgressDialogData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// A map around a second place, away from the fixtures' maps.
constexpr double kFarLat = 52.7;
constexpr double kFarLon = 5.3;
// Lies at 52.7, 5.3, away from the harbour map. A chart that moves to that place has to switch to
// this file, so the tests can tell from the path of the shown map whether it went there.
const viewtest::MapSpec kFar { "ijssel.vtc", 0.005, "Topo" };

// A GPX file of one mark.
std::string GpxOfMark(const char* name, double lat, double lon)
{
    // A stream writes six significant digits by default, so 52.06 is written in full while
    // 52.061234 would become 52.0612. The name goes in unescaped and must hold no "&" or "<".
    std::ostringstream text;
    text << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><wpt lat=\"" << lat << "\" lon=\"" << lon << "\"><name>"
         << name << "</name></wpt></gpx>\n";
    return text.str();
}

// A layout of the description written to a file.
void WriteLayoutFile(const std::string& path, const char* layout)
{
    // The text is parsed into an arrangement set and saved by the program's own code, so the file
    // has the format that an import meets.
    CDisplayViewArrangementSet arrangementSet;
    std::istringstream in(layout);
    std::string error;
    ASSERT_TRUE(ReadLayoutDescription(in, arrangementSet, error)) << error;
    ASSERT_TRUE(arrangementSet.SaveToFile(path));
}

// The main window over one chart that shows the fixtures' harbour map, with
// message boxes recorded.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewtest::WriteViewMap(kHarbour);
        viewtest::WriteViewMap(kFar, kFarLat, kFarLon);
        CChartList::CreateInstance();
        InstallMapPackageServices();
        InstallProgressDialog();
        // Nothing asks an outside server for a map.
        SetEndpoint(WebService::MapStore, { false, LoopbackHttpServer::Host(), server.Port() });
        SetEndpoint(WebService::ChartChunks, { false, LoopbackHttpServer::Host(), server.Port() });
        // The window is made after the endpoints are set, because start-up can itself search the
        // map store for a map.
        window = std::make_unique<MainWindowFixture>(kOneChart);
        ASSERT_TRUE(window->Resize(800, 480));
        ASSERT_NE(Chart(), nullptr);
        Chart()->openMapFile(MapPath(kHarbour));
        // Every test of the fixture starts from the harbour map, so a different path later means
        // that the chart was moved or given another file.
        ASSERT_EQ(ShownMap(), MapPath(kHarbour));
    }

    void TearDown() override
    {
        // A download's record lives until its progress dialog closes.
        EXPECT_TRUE(WaitUntil([] { return ActiveDownloadNames().empty(); }));
        // The window is destroyed while the progress handler is still installed. TearDown also
        // runs when SetUp stopped early, and resetting an empty pointer does nothing.
        window.reset();
        SetShowProgressDialogHandler(nullptr);
    }

    static CDisplayViewQuickChart* Chart() { return CVeltropeAppModel::FindChartView(false); }
    static std::string ShownMap()
    {
        // The chart item has no view while charts are closed for a store download. The path is
        // then empty, so a wait can poll it until the chart is open again.
        const CDisplayViewQuickChart* chart = Chart();
        return chart && chart->View() ? chart->View()->GetCurrentMapPath() : std::string();
    }

    // Hands the words to the program as a second start does.
    void Open(const std::vector<std::string>& words)
    {
        // The model gets a whole command line, whose first word is the program itself. The words
        // under test start at the second place.
        std::vector<std::string> arguments { "/usr/bin/ostrel" };
        arguments.insert(arguments.end(), words.begin(), words.end());
        window->model->OpenUrlOrFile(arguments);
    }

    std::string Link(const std::string& path) const { return server.BaseUrl() + path; }

    // Message boxes as "title: text".
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (const RecordedMessageBox& box : boxes.boxes)
            texts.push_back(box.title + ": " + box.text);
        return texts;
    }

    // Declared before the window and therefore destroyed after it, so the address that the
    // endpoints name stays served for as long as the window exists.
    LoopbackHttpServer server;
    RecordedMessageBoxes boxes { 0 };
    std::unique_ptr<MainWindowFixture> window;
};

using FileImport = LinkFixture;
using AppLinks = LinkFixture;

TEST_F(FileImport, EachKindIsToldByItsExtensionFirstAndItsFirstBytesSecond)
{
    // Counted before the imports, to show at the end that the failed layouts added and removed no
    // page set.
    const std::size_t pageSets = window->model->Arrangements().PageSets().size();
    const std::string folder = TestHome() + "/handed";
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    WriteLayoutFile(folder + "/made.pstf", kOneChart);
    const std::string layoutBytes = ReadFile(folder + "/made.pstf");
    const std::string chartBytes = ReadFile(MapPath(kFar));
    struct Case {
        const char* name;
        std::string content;
        const char* shown; // the title of the message box, "" for none
        bool imported;
    };
    // "a.txt" and "x.bin" have extensions that say nothing, so their first bytes decide, and
    // "<foo" is taken for GPX in the same way before it fails. "layout.gpx" holds a good layout,
    // yet fails as GPX because the extension goes first. Zeros and an empty file match no kind.
    // The two broken files are chosen by extension and then fail on their content, each with the
    // title of its kind.
    const Case cases[] = {
        { "a.txt", GpxOfMark("Buoy", 52.01, 4.21), "", true },
        { "b.dat", "<foo", "GPX Import Failed", false },
        { "layout.gpx", layoutBytes, "GPX Import Failed", false },
        { "x.bin", chartBytes, "", true },
        { "zeros", std::string(16, '\0'), "Unknown file extension", false },
        { "empty", "", "Unknown file extension", false },
        { "broken.dvpage", std::string(8, 'x'), "Error reading file", false },
        { "broken.pstf", std::string(8, 'x'), "Pages file Failed", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        WriteFile(path, c.content);
        boxes.boxes.clear();
        CBounds box;
        EXPECT_EQ(ImportFileOfAnyType({ window->model }, path, box), c.imported);
        if (*c.shown) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].title, c.shown);
            EXPECT_TRUE(boxes.boxes[0].text.ends_with(": " + path)) << boxes.boxes[0].text;
        } else {
            // The text after << is evaluated only if the expectation fails, and then the list
            // holds a box. Calling front() on an empty list would be undefined.
            EXPECT_TRUE(boxes.boxes.empty()) << Shown().front();
        }
    }
    EXPECT_NE(MarkManager().FindMarkByName("Buoy"), nullptr);
    EXPECT_EQ(ShownMap(), folder + "/x.bin") << "a chart by its first word";
    EXPECT_EQ(window->model->Arrangements().PageSets().size(), pageSets) << "a failed layout leaves the pages";
    EXPECT_EQ(window->model->CurrentPageItem()->Page(), window->CurrentPage());
}

TEST_F(FileImport, ALayoutReplacesThePagesAndAPageJoinsTheSetOnce)
{
    const std::string layout = TestHome() + "/layout.bin";
    // Each "page" line starts a page, so this layout has two. The file is named ".bin", so it has
    // to be recognised by its first bytes.
    WriteLayoutFile(layout, "screen 800 480\npage\nitem 9001 0 0 10 10 5\npage\nitem 111 0 0 38 64 2\n");
    CBounds box;
    ASSERT_TRUE(ImportFileOfAnyType({ window->model }, layout, box));
    EXPECT_TRUE(boxes.boxes.empty());
    CDisplayViewPageSet* pageSet = window->model->Arrangements().GetCurrentPageSet();
    ASSERT_EQ(pageSet->Pages().size(), 2u);
    // The page item must show a page of the new set. Had the pages not been reloaded, it would
    // still point at a page of the replaced layout.
    EXPECT_EQ(window->model->CurrentPageItem()->Page(), pageSet->GetCurrentPage()) << "the pages were reloaded";
    CDisplayViewArrangementSet saved;
    ASSERT_TRUE(saved.ReadFromFile(CDisplayViewArrangementSet::LayoutPath()));
    EXPECT_EQ(saved.PageSets().at(0)->Pages().size(), 2u) << "the new layout is the program's";

    // A page of another layout, twice.
    CDisplayViewArrangementSet other;
    std::istringstream in("screen 800 480\npage\nitem 9003 2 3 10 12 5\n");
    std::string error;
    ASSERT_TRUE(ReadLayoutDescription(in, other, error)) << error;
    const std::string page = TestHome() + "/p.dvpage";
    ASSERT_TRUE(other.PageSets()[0]->Pages()[0]->SavePath(page, {}, CDisplayView::kPageFileTypeId));
    // The first import brings the pages from 2 to 3 and the second leaves them at 3, so the same
    // page file is not added again. Both times the page ends up last in the set and becomes the
    // current one.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        ASSERT_TRUE(ImportFileOfAnyType({ window->model }, page, box));
        ASSERT_EQ(pageSet->Pages().size(), 3u);
        CDisplayView* added = pageSet->Pages().back().get();
        EXPECT_EQ(pageSet->GetCurrentPage(), added);
        EXPECT_EQ(window->model->CurrentPageItem()->Page(), added);
    }
    ASSERT_TRUE(saved.ReadFromFile(CDisplayViewArrangementSet::LayoutPath()));
    EXPECT_EQ(saved.PageSets().at(0)->Pages().size(), 3u) << "the page was saved with the layout";
    EXPECT_TRUE(boxes.boxes.empty());
}

// A page or layout handed to the program keeps the limits the pages list
// keeps: what would go beyond them is refused with a message, and the
// layout saved stays one the next start reads.
TEST_F(FileImport, PagesAndLayoutsBeyondTheLimitsAreRefused)
{
    std::string manyItems = "screen 800 480\npage\n";
    // The loop includes the limit itself, which makes one item too many. The first two numbers are
    // i / 64 and i % 64, so no two items have the same pair: i = 65 gives "1 1".
    for (std::uint32_t i = 0; i <= CDisplayView::CItemArrangement::kMaxItemCount; ++i)
        manyItems += "item 9001 " + std::to_string(i / 64) + " " + std::to_string(i % 64) + " 1 1 5\n";
    const std::string manyItemsLayout = TestHome() + "/many.pstf";
    // Saving more items than the limit is expected to work, here and for the page file below. It
    // is the import that has to refuse them.
    WriteLayoutFile(manyItemsLayout, manyItems.c_str());
    const auto pageFile = [](const char* layout, const std::string& path) {
        CDisplayViewArrangementSet arrangementSet;
        std::istringstream in(layout);
        std::string error;
        ASSERT_TRUE(ReadLayoutDescription(in, arrangementSet, error)) << error;
        ASSERT_TRUE(arrangementSet.PageSets()[0]->Pages()[0]->SavePath(path, {}, CDisplayView::kPageFileTypeId));
    };
    const std::string newPage = TestHome() + "/new.dvpage";
    pageFile("screen 800 480\npage\nitem 9003 2 3 10 12 5\n", newPage);
    const std::string manyItemsPage = TestHome() + "/many.dvpage";
    pageFile(manyItems.c_str(), manyItemsPage);

    CDisplayViewArrangementSet& layout = window->model->Arrangements();
    CDisplayViewPageSet* pageSet = layout.GetCurrentPageSet();
    struct Case {
        const char* what;
        std::string path;
        std::size_t fillTo; // pages in the screen before
        const char* shown;
    };
    const Case cases[] = {
        { "a page of too many items", manyItemsPage, 0, "Error reading file" },
        { "a layout with a page of too many items", manyItemsLayout, 0, "Pages file Failed" },
        { "a page into a full screen", newPage, CDisplayViewPageSet::kMaxPages, "Too many pages" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        // Fills the screen with empty pages up to fillTo; with 0 the loop does not run. The case
        // of the full screen stands last because its pages remain.
        while (pageSet->Pages().size() < c.fillTo)
            pageSet->InsertPageAfter(nullptr, std::make_unique<CDisplayView>(nullptr));
        const std::size_t pages = pageSet->Pages().size();
        CBounds box;
        EXPECT_FALSE(ImportFileOfAnyType({ window->model }, c.path, box));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, c.shown);
        // Compared before pageSet is used again: if a refused layout had replaced the set after
        // all, the old pointer could no longer be followed.
        ASSERT_EQ(layout.GetCurrentPageSet(), pageSet);
        EXPECT_EQ(pageSet->Pages().size(), pages);

        // Writes the layout as the refused import left it and reads it back as a new start would.
        // In the last case that is a screen with exactly kMaxPages pages, so the limit itself must
        // still be readable.
        layout.MarkModified();
        ASSERT_TRUE(layout.Save());
        CDisplayViewArrangementSet restarted;
        EXPECT_TRUE(restarted.ReadFromFile(CDisplayViewArrangementSet::LayoutPath()));
    }
}

TEST_F(FileImport, AMapPackageIsInstalledAndItsChartOpens)
{
    const std::vector<packagetest::PackageFile> files { { "pkg/far.vtc",
        QByteArray::fromStdString(ReadFile(MapPath(kFar))) } };
    packagetest::Serve(server, "/files/", files);
    const std::string index = GetMapStoreFolder() + "/pkg.vtpkg";
    // The index lies in the store folder and lists "pkg/far.vtc", so the chart is expected in the
    // folder "pkg" beside it.
    packagetest::WriteIndex(index, packagetest::ServerHost(server), "files", "Package", files);
    CBounds box;
    ASSERT_TRUE(ImportFileOfAnyType({ window->model }, index, box));
    const std::string chartFile = GetMapStoreFolder() + "/pkg/far.vtc";
    // The import returns true while the package's file may still be on its way from the server, so
    // the chart is waited for.
    EXPECT_TRUE(WaitUntil([&] { return ShownMap() == chartFile; })) << ShownMap();
    EXPECT_EQ(ReadFile(chartFile), ReadFile(MapPath(kFar)));
    EXPECT_TRUE(boxes.boxes.empty()) << Shown().front();
}

TEST_F(FileImport, TwoGpxFilesOnTheCommandLineAreShownTogether)
{
    const std::string north = TestHome() + "/north.gpx";
    const std::string south = TestHome() + "/south.gpx";
    WriteFile(north, GpxOfMark("North", kLat + 0.01, kLon));
    WriteFile(south, GpxOfMark("South", kLat - 0.01, kLon + 0.005));
    // Both files go into one call, as the view has to fit the marks of the two together and not
    // just those of the last file.
    Open({ north, south });
    CBounds shown;
    CVeltropeAppModel::GetViewBounds(shown, false);
    // The view's middle part holds the box around both marks.
    EXPECT_NEAR((shown.minLat + shown.maxLat) / 2, kLat, 0.002);
    // The marks lie at kLon and kLon + 0.005, so the middle is kLon + 0.0025, and their latitudes
    // of 0.01 either side of kLat average to kLat. A view centred on one mark alone would be 0.01
    // off in latitude, five times the tolerance.
    EXPECT_NEAR((shown.minLon + shown.maxLon) / 2, kLon + 0.0025, 0.002);
    EXPECT_NE(MarkManager().FindMarkByName("North"), nullptr);
    EXPECT_NE(MarkManager().FindMarkByName("South"), nullptr);
}

TEST_F(FileImport, AChartThatFollowsTheBoatStaysOnItWhileHandedFilesAreImported)
{
    const std::string ahead = TestHome() + "/ahead.gpx";
    WriteFile(ahead, GpxOfMark("Ahead", kLat + 0.01, kLon));
    CQuickChartView& view = *Chart()->View();
    view.SetGPSLock({}, true);
    CBounds before;
    CVeltropeAppModel::GetViewBounds(before, false);
    Open({ ahead });
    EXPECT_NE(MarkManager().FindMarkByName("Ahead"), nullptr);
    EXPECT_TRUE(view.IsGPSLocked());
    CBounds after;
    CVeltropeAppModel::GetViewBounds(after, false);
    // One edge is compared for each direction, so a shift north, south, east or west would show.
    // Without the lock the import would show the new mark, 0.01 degrees to the north.
    EXPECT_DOUBLE_EQ(after.minLat, before.minLat);
    EXPECT_DOUBLE_EQ(after.maxLon, before.maxLon);
}

TEST_F(AppLinks, ViewLinksShowThePlaceOnlyWhenItIsOne)
{
    CQuickChartView* view = nullptr;
    struct Case {
        std::string link;
        bool shown;
        double scale; // 0: kept
    };
    const std::string place = "lat=52.7&lon=5.3";
    // Latitudes end at 90 and longitudes at 180, so 91 and 181 are no places; "nan" and "inf" can
    // be read as numbers but are none either. The upper case VIEW must work like the lower case. A
    // scale of -3 is ignored while the place is still shown, and 50000 in the link comes out as a
    // CentreScale of 2.0.
    const Case cases[] = {
        { "veltrope://view?lat=91&lon=5.3", false, 0 },
        { "veltrope://view?lat=52.7&lon=181", false, 0 },
        { "veltrope://view?lat=nan&lon=5.3", false, 0 },
        { "veltrope://view?lat=52.7&lon=inf", false, 0 },
        { "veltrope://VIEW?" + place, true, 0 },
        { "veltrope://view?" + place + "&scale=-3", true, 0 },
        { "veltrope://view?" + place + "&scale=50000", true, 2.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Goes back to the harbour map, since a case before may have moved the chart to the far
        // one, and a refused link would then seem to have been followed.
        Chart()->openMapFile(MapPath(kHarbour));
        view = Chart()->View();
        const double kept = view->CentreScale();
        Open({ c.link });
        EXPECT_EQ(ShownMap(), c.shown ? MapPath(kFar) : MapPath(kHarbour));
        EXPECT_EQ(view->CentreScale(), c.scale != 0 ? c.scale : kept);
    }
}

TEST_F(AppLinks, MarkLinksAddTheMarkAsDescribed)
{
    const std::size_t before = MarkManager().GetMarks().size();
    // The two links fail for different reasons, one out of range and one not a number. Comparing
    // the number of marks also catches a mark added under another name.
    Open({ "veltrope://mark?lat=91&lon=5.3&name=Nowhere", "veltrope://mark?lat=52.7&lon=nan&name=Nowhere" });
    EXPECT_EQ(MarkManager().GetMarks().size(), before);

    // "%23" is an encoded "#". Written plainly it would start the fragment of the URL and cut off
    // the colour and what follows. The link's own "://" is encoded too and must come back decoded.
    Open({ "veltrope://"
           "mark?lat=52.7&lon=5.3&name=Quay&color=%23F00&icon=Anchor&category=Harbours&link=http%3A%2F%2Fq" });
    const COverlayMark* quay = MarkManager().FindMarkByName("Quay");
    ASSERT_NE(quay, nullptr);
    EXPECT_EQ(MarkManager().GetMarks().size(), before + 1);
    EXPECT_EQ(quay->latitude, 52.7);
    EXPECT_EQ(quay->longitude, 5.3);
    // F is 15, and 15 times 16 is 240, or 0xF0. Style sheets double the digit instead and would
    // give 255.
    EXPECT_EQ(quay->colour, QColor(0xF0, 0, 0)) << "each digit of #RGB times 16";
    EXPECT_EQ(quay->iconName, "Anchor");
    EXPECT_EQ(quay->category, "Harbours");
    EXPECT_EQ(quay->link, "http://q");
    EXPECT_EQ(ShownMap(), MapPath(kFar)) << "the chart of the page went there";
}

TEST_F(AppLinks, AFileLinkOpensItsDecodedPath)
{
    // The blank and the percent sign become "%20" and "%25" in the link. The file is found only if
    // both are decoded, and the percent sign exactly once.
    const std::string path = TestHome() + "/with space%.gpx";
    WriteFile(path, GpxOfMark("Decoded", 52.01, 4.2));
    Open({ QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString() });
    EXPECT_NE(MarkManager().FindMarkByName("Decoded"), nullptr);
    EXPECT_TRUE(boxes.boxes.empty()) << Shown().front();
}

TEST_F(AppLinks, AWebLinkIsDownloadedOnceAtATimeAndImported)
{
    server.AddFile("/trip.gpx", QByteArray::fromStdString(GpxOfMark("Trip", 52.02, 4.2)));
    server.AddFile("/other.gpx", QByteArray::fromStdString(GpxOfMark("Other", 52.03, 4.2)));
    server.SetFault("/trip.gpx", LoopbackHttpServer::Fault::Hold);
    Open({ Link("/trip.gpx") });
    // A held request shows that the first download has reached the server and is still unfinished,
    // which is the state the next links have to meet.
    ASSERT_TRUE(WaitUntil([&] { return server.HeldCount() == 1; }));
    EXPECT_NE(std::ranges::find(ActiveDownloadNames(), "Downloading file"), ActiveDownloadNames().end());
    // Also through the program's own link.
    Open({ Link("/other.gpx"), "veltrope://open?" + Link("/other.gpx") });
    // The fault is taken off before the release, so that the held request is answered with the
    // file.
    server.SetFault("/trip.gpx", LoopbackHttpServer::Fault::None);
    server.ReleaseHeld();
    EXPECT_TRUE(WaitUntil([] { return MarkManager().FindMarkByName("Trip") != nullptr; }));
    EXPECT_TRUE(server.RequestsFor("/other.gpx").empty()) << "dropped while the first ran";
    // A link is dropped while a download is active, so the next one must wait for the record to
    // go. The mark can appear before that.
    EXPECT_TRUE(WaitUntil([] { return ActiveDownloadNames().empty(); }));

    Open({ "veltrope://open?" + Link("/other.gpx") });
    EXPECT_TRUE(WaitUntil([] { return MarkManager().FindMarkByName("Other") != nullptr; }));
    EXPECT_EQ(ReadFile(GetTempDir() + "/other.gpx"), GpxOfMark("Other", 52.03, 4.2));
}

TEST_F(AppLinks, RedirectsAreFollowedOnlyWithinTheLinkedSchemeHostAndPort)
{
    // The other host: a second server on another port.
    LoopbackHttpServer other;
    other.AddFile("/start.gpx", QByteArray::fromStdString(GpxOfMark("Foreign", 52.04, 4.2)));
    server.AddFile("/moved.gpx", QByteArray::fromStdString(GpxOfMark("Moved", 52.05, 4.2)));
    // Host and port are those of the linked server, so this redirect differs in its scheme alone
    // and must be refused for that.
    const std::string sameHostOverTls = "https://127.0.0.1:" + std::to_string(server.Port()) + "/moved.gpx";
    struct Case {
        const char* path;
        std::string location;
        bool followed;
    };
    const Case cases[] = {
        { "/start.gpx", other.BaseUrl() + "/start.gpx", false },
        { "/secure.gpx", sameHostOverTls, false },
        { "/same.gpx", server.BaseUrl() + "/moved.gpx", true },
        { "/relative.gpx", "/moved.gpx", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.AddRedirect(c.path, c.location);
        boxes.boxes.clear();
        Open({ Link(c.path) });
        // Waits for the request first. The list of downloads is also empty before a download has
        // begun, so the next wait alone could pass too early.
        EXPECT_TRUE(WaitUntil([&] { return !server.RequestsFor(c.path).empty(); }));
        EXPECT_TRUE(WaitUntil([] { return ActiveDownloadNames().empty(); }));
        // The path starts with a slash and can be appended directly. A followed file is kept under
        // the name of the link, such as "same.gpx", and not under "moved.gpx", where the redirect
        // led.
        const std::string kept = GetTempDir() + c.path;
        if (c.followed) {
            EXPECT_EQ(ReadFile(kept), GpxOfMark("Moved", 52.05, 4.2));
            EXPECT_TRUE(boxes.boxes.empty()) << Shown().front();
            continue;
        }
        EXPECT_FALSE(PathExists(kept));
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0], "Error: The server redirected the download to another server: " + c.location);
    }
    // The other server must not even have been asked: refusing its answer after the request would
    // not be enough.
    EXPECT_TRUE(other.Requests().empty());
    EXPECT_EQ(MarkManager().FindMarkByName("Foreign"), nullptr);
    EXPECT_NE(MarkManager().FindMarkByName("Moved"), nullptr);
}

TEST_F(AppLinks, ALinkedFileOverTheSizeLimitIsNotKept)
{
    constexpr std::int64_t kLimit = 4096;
    // The limit is shared by the whole program, so the old value is kept here and put back at the
    // end.
    const std::int64_t kept = LinkedFileSizeLimit();
    SetLinkedFileSizeLimit(kLimit);
    const auto space = [](std::int64_t) { return ' '; };
    // A file of exactly the limit is whole.
    std::string fits = GpxOfMark("Fits", 52.06, 4.2);
    // Padded with blanks to exactly 4096 bytes. White space after the root element is allowed in
    // XML, so the file can still be imported.
    fits.resize(kLimit, ' ');
    server.AddFile("/fits.gpx", QByteArray::fromStdString(fits));
    // One byte over the limit, with its length of 4097 announced before the content.
    server.AddVirtualFile("/over.gpx", kLimit + 1, space);
    // 64 times 4096 is 262144 bytes. With the announced length taken away below, the excess can be
    // noticed only by counting what arrives.
    server.AddVirtualFile("/unannounced.gpx", 64 * kLimit, space);
    server.SetFault("/unannounced.gpx", LoopbackHttpServer::Fault::NoContentLength);
    struct Case {
        const char* path;
        bool whole;
    };
    const Case cases[] = { { "/over.gpx", false }, { "/unannounced.gpx", false }, { "/fits.gpx", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        boxes.boxes.clear();
        Open({ Link(c.path) });
        EXPECT_TRUE(WaitUntil([&] { return !server.RequestsFor(c.path).empty(); }));
        EXPECT_TRUE(WaitUntil([] { return ActiveDownloadNames().empty(); }));
        EXPECT_EQ(PathExists(GetTempDir() + c.path), c.whole);
        // The unfinished part of a download lies under the ".tmp" name. It must be gone after a
        // refusal as well as after a success.
        EXPECT_FALSE(PathExists(GetTempDir() + c.path + ".tmp"));
        if (c.whole) {
            EXPECT_TRUE(boxes.boxes.empty()) << Shown().front();
        } else {
            ASSERT_EQ(Shown().size(), 1u);
            EXPECT_EQ(Shown()[0], "Error: The file is larger than its limit of 4.0KB");
        }
    }
    EXPECT_NE(MarkManager().FindMarkByName("Fits"), nullptr);
    SetLinkedFileSizeLimit(kept);
}

TEST_F(AppLinks, AStoreChartIsFetchedIntoTheStoreWithTheChartsClosedMeanwhile)
{
    server.AddFile("/Tolvane/area/chart.vtc", QByteArray::fromStdString(ReadFile(MapPath(kFar))));
    server.SetFault("/Tolvane/area/chart.vtc", LoopbackHttpServer::Fault::Hold);
    // The link ends in ".vc3" while the server has and holds "chart.vtc". The held request below
    // shows that the program asks for the ".vtc" file instead.
    Open({ Link("/Tolvane/area/chart.vc3") });
    ASSERT_TRUE(WaitUntil([&] { return server.HeldCount() == 1; }));
    EXPECT_EQ(Chart()->View(), nullptr) << "no chart file stays open";
    server.SetFault("/Tolvane/area/chart.vtc", LoopbackHttpServer::Fault::None);
    server.ReleaseHeld();
    // "/Tolvane/" is dropped from the path and the rest is kept, so the chart lands in the folder
    // "area" of the store.
    const std::string stored = GetMapStoreFolder() + "/area/chart.vtc";
    EXPECT_TRUE(WaitUntil([&] { return ShownMap() == stored; })) << ShownMap();
    EXPECT_EQ(ReadFile(stored), ReadFile(MapPath(kFar)));
}

TEST_F(AppLinks, AFailedDownloadOrImportReopensTheCharts)
{
    server.SetFault("/Tolvane/gone.vtc", LoopbackHttpServer::Fault::NotFound);
    // A server may answer with a web page in place of a chart. The download then succeeds, and the
    // "<" at its start makes the import try it as GPX, like "b.dat" in the first test.
    server.AddFile("/Tolvane/page.vtc", "<html>Not here</html>");
    struct Case {
        const char* path;
        bool importFails; // else the download
    };
    const Case cases[] = { { "/Tolvane/gone.vtc", false }, { "/Tolvane/page.vtc", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        boxes.boxes.clear();
        Open({ Link(c.path) });
        // The view is waited for together with the request, because the charts are closed during
        // the download and an open view alone could be the one from before it.
        EXPECT_TRUE(WaitUntil([&] { return !server.RequestsFor(c.path).empty() && Chart()->View(); }));
        EXPECT_TRUE(WaitUntil([] { return ActiveDownloadNames().empty(); }));
        EXPECT_EQ(ShownMap(), MapPath(kHarbour));
        // Counts boxes by this title, so a box about the failed download itself does not matter
        // here.
        EXPECT_EQ(std::ranges::count_if(boxes.boxes, [](const auto& box) { return box.title == "GPX Import Failed"; }),
            c.importFails ? 1 : 0);
    }
    EXPECT_FALSE(PathExists(GetMapStoreFolder() + "/gone.vtc"));
}

TEST_F(AppLinks, LinksToNoPlainFileAskNothingAndWriteNothing)
{
    // The file exists on the server, so a link that was cleaned up to "/x.vtc" instead of being
    // refused would succeed and be noticed.
    server.AddFile("/x.vtc", QByteArray::fromStdString(ReadFile(MapPath(kFar))));
    // Two dots are tried plain and encoded in both cases of letters. "%2F" would turn into a
    // separator once decoded, and "." and "//" are segments that name nothing. "/" has no file
    // name. The ports are above 65535, zero and empty.
    const std::string links[] = {
        Link("/Tolvane/../x.vtc"),
        Link("/Tolvane/%2e%2e/x.vtc"),
        Link("/Tolvane/%2E%2E/%2E%2E/x.vtc"),
        Link("/Tolvane/a%2Fb/x.vtc"),
        Link("/Tolvane/./x.vtc"),
        Link("/Tolvane//x.vtc"),
        Link("/"),
        "http://127.0.0.1:70000/x.vtc",
        "http://127.0.0.1:0/x.vtc",
        "http://127.0.0.1:/x.vtc",
    };
    for (const std::string& link : links) {
        SCOPED_TRACE(link);
        Open({ link });
        // A store link closes the charts before it downloads, so an open view shows that no
        // download was begun.
        EXPECT_NE(Chart()->View(), nullptr) << "the charts stay open";
    }
    // A good link afterwards is the first request: none was left pending.
    Open({ Link("/x.vtc") });
    EXPECT_TRUE(WaitUntil([] { return PathExists(GetTempDir() + "/x.vtc"); }));
    // The count covers all the links above as well: a request from one of them would make it more
    // than 1.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/x.vtc");
    EXPECT_FALSE(PathExists(GetTempDir() + "/x.vtc.tmp"));
    // Two dots behind the store folder could lead to a place outside it, so the program's data
    // folder is checked too.
    EXPECT_FALSE(PathExists(GetAppDataPath() + "/x.vtc"));
}

TEST(AppLinksAtStart, ALinkHandedOverBeforeThePageShowsIsCarriedOutOnceItDoes)
{
    CommandLine commandLine;
    commandLine.keptArguments = { "/usr/bin/ostrel", "veltrope://mark?lat=52.5&lon=4.5&name=Early" };
    // No installed map covers the chart's first place, so start-up's search
    // for a free map asks the map store, which has none here.
    LoopbackHttpServer store;
    SetEndpoint(WebService::MapStore, { false, LoopbackHttpServer::Host(), store.Port() });
    // Stays -1 if the function below does not get as far as counting, and the check at the end
    // then fails.
    int marksOfTheName = -1;
    RunMainWindowWith(
        [&](QQuickWindow* shown) {
            // Waits for start-up's own request to the store, so the link is tested together with
            // that search and not ahead of it.
            EXPECT_TRUE(WaitUntil([&store] { return !store.RequestsFor("/cgi-bin/mapstore3.cgi").empty(); }));
            EXPECT_TRUE(WaitUntil([] { return MarkManager().FindMarkByName("Early") != nullptr; }));
            // Counts the marks instead of finding one, since a link carried out twice, at start
            // and again when the page shows, would leave two of the same name.
            marksOfTheName = static_cast<int>(std::ranges::count_if(
                MarkManager().GetMarks(), [](const auto& mark) { return mark->name == "Early"; }));
            shown->close();
        },
        commandLine);
    EXPECT_EQ(marksOfTheName, 1);
}

} // namespace
