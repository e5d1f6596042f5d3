// The map list, the map details and the bulk download in the main window of
// the real QML engine, over charts of the chart writer in the program's
// list of installed maps and the stand-in map store on the loopback
// server; message boxes are recorded.

#include "app/VeltropeAppModel.h"
#include "app/adaptors/QuickChartWindow.h"
#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/Dlg_bulk_download.h"
#include "app/dialogs/Dlg_map_details.h"
#include "app/dialogs/Dlg_map_list.h"
#include "charts/chunks/ChunkFile.h"
#include "charts/maplist/ChartList.h"
#include "charts/maplist/MapListSettings.h"
#include "charts/view/QuickChartView.h"
#include "core/files/FileUtils.h"
#include "core/text/ByteSizeText.h"
#include "core/web/Endpoints.h"
#include "displayviews/ArrangementSet.h"
#include "mapstore/account/CloudAccount.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/Busy.h"
#include "shell/DoneButton.h"
#include "shell/StatusText.h"
#include "shell/TreeModel.h"
#include "standin/StandinMapStore.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/charts/view/ChartViewFixtures.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using ostrel::standin::StandinMapStore;

constexpr const char* kChartPage = "screen 800 600\npage\nitem 111 0 0 38 64 2\n";
constexpr const char* kStoreMap = "storemap";
constexpr const char* kStoreFile = "/Tolvane/Nautical/storemap.vtc";

// A node of the tree by text, branches and maps alike (the first found,
// depth first); a map row has data.
TreeViewNode* FindRow(TreeViewNode& node, const std::string& text)
{
    for (TreeViewNode* child : node.children) {
        if (child->text == text)
            return child;
        if (TreeViewNode* found = FindRow(*child, text))
            return found;
    }
    return nullptr;
}

TreeViewNode* Leaf(const std::string& text, void* data = nullptr)
{
    auto* node = new TreeViewNode();
    node->text = text;
    node->data = data;
    return node;
}

// The texts of the children in the order of the row order.
std::vector<std::string> Sorted(const std::vector<TreeViewNode*>& nodes, const MapListRowOrder& order)
{
    std::vector<TreeViewNode*> sorted = nodes;
    std::stable_sort(sorted.begin(), sorted.end(), order);
    std::vector<std::string> texts;
    for (const TreeViewNode* node : sorted)
        texts.push_back(node->text);
    return texts;
}

} // namespace

TEST(MapListRowOrder, OldEditionsFollowTheOtherFoldersInEveryModeAndReversedWithMapsAfterThem)
{
    int map = 0;
    std::vector<TreeViewNode*> nodes { Leaf("Old Editions"), Leaf("a map", &map), Leaf("Charts"), Leaf("Zeeland") };
    nodes[0]->sortMin2 = 0.001; // the smallest scale and the nearest box would put it first
    nodes[0]->bounds = { 4.0, 4.4, 51.9, 52.1 };
    nodes[2]->sortMin2 = 0.01;
    nodes[2]->bounds = { 10, 11, 60, 61 };
    nodes[3]->sortMin2 = 0.02;
    nodes[3]->bounds = { 20, 21, 70, 71 };
    CLocalFrame reference;
    reference.Init(52.0, 4.2);
    for (int sortBy : { 0, 1, 2 }) {
        for (bool reversed : { false, true }) {
            const std::vector<std::string> texts = Sorted(nodes, { sortBy, reversed, true, &reference });
            const std::vector<std::string> folders = reversed
                ? std::vector<std::string> { "Zeeland", "Charts", "Old Editions", "a map" }
                : std::vector<std::string> { "Charts", "Zeeland", "Old Editions", "a map" };
            EXPECT_EQ(texts, folders) << "sort " << sortBy << (reversed ? " reversed" : "");
        }
    }
    for (TreeViewNode* node : nodes)
        delete node;
}

TEST(MapListRowOrder, EqualRowsStayInTheirOrderWhenReversed)
{
    // Equal keys are no reason to swap rows either way: a reversal that
    // negated the test would call equal rows both before and after each
    // other, which the sort may not be given.
    std::vector<int> maps(100);
    std::vector<TreeViewNode*> nodes;
    for (int i = 0; i < 100; ++i) {
        nodes.push_back(Leaf("Chart", &maps[static_cast<std::size_t>(i)]));
        nodes.back()->sortMin2 = 0.02;
        nodes.back()->subtext = std::to_string(i);
    }
    for (int sortBy : { 0, 1 }) {
        const MapListRowOrder order { sortBy, true, true, nullptr };
        EXPECT_FALSE(order(nodes[0], nodes[1]));
        EXPECT_FALSE(order(nodes[1], nodes[0]));
        std::vector<TreeViewNode*> sorted = nodes;
        std::sort(sorted.begin(), sorted.end(), order);
        EXPECT_EQ(sorted.size(), nodes.size());
        std::stable_sort(sorted.begin(), sorted.end(), order);
        std::vector<TreeViewNode*> stable = nodes;
        std::stable_sort(stable.begin(), stable.end(), order);
        EXPECT_EQ(stable, nodes) << "sort " << sortBy;
    }
    for (TreeViewNode* node : nodes)
        delete node;
}

namespace {

// The main window with one chart item showing the harbour map, over the
// installed harbour, coast (chunked, downloaded) and ocean maps; the stand-in
// store serves "storemap" under "Nautical".
class MapList : public ::testing::Test {
protected:
    MapList()
        : window(kChartPage)
    { }

    static void SetUpTestSuite()
    {
        viewtest::WriteViewMap({ "storemap.vtc", 0.01, "Topo", false, 0, 7 });
        const std::string written = viewtest::MapPath({ "storemap.vtc", 0.01, "Topo" });
        ASSERT_TRUE(CreateDirectoryRecursive(StoreFolder() + "/Nautical"));
        ASSERT_EQ(std::rename(written.c_str(), (StoreFolder() + "/Nautical/storemap.vtc").c_str()), 0);
        viewtest::InstallMaps({ viewtest::kHarbour, viewtest::kCoast, viewtest::kOcean });
        // As start-up does.
        InstallMapListDialog();
    }

    static std::string StoreFolder() { return TestHome() + "/standin-store"; }

    void SetUp() override
    {
        SetEndpoint(WebService::MapStore, { false, LoopbackHttpServer::Host(), server.Port() });
        SetEndpoint(WebService::ChartChunks, { false, LoopbackHttpServer::Host(), server.Port() });
        ASSERT_TRUE(window.Resize(800, 600));
        chart = CVeltropeAppModel::FindChartView(false);
        ASSERT_NE(chart, nullptr);
        chart->openMapFile(viewtest::MapPath(viewtest::kHarbour));
        chart->View()->GotoLocation({}, viewtest::kLat, viewtest::kLon, true);
        chart->View()->SetGPSLock({}, false);
        MapListOrderSettings() = {};
    }

    void TearDown() override
    {
        while (IsBusy())
            EndBusy();
    }

    CDVI_QuickChart_Window& ChartWindow() { return *static_cast<CDVI_QuickChart_Window*>(chart->ChartWindow()); }

    CDlg_map_list* FindList() const { return window.window->findChild<CDlg_map_list*>(); }

    // Opens the list through the maps button.
    CDlg_map_list* Open()
    {
        ChartWindow().onClickedMaps(nullptr);
        CDlg_map_list* list = FindList();
        EXPECT_TRUE(list && WaitOpen(list));
        return list;
    }

    // Clicks the row of the text.
    void Click(CDlg_map_list& list, const std::string& text)
    {
        TreeViewNode* row = FindRow(list.Model()->root, text);
        ASSERT_NE(row, nullptr) << text;
        list.itemSelected(list.Model()->indexOfNode(row), nullptr);
    }

    // The store's rows for the view, once they are in.
    void ShowStore(CDlg_map_list& list)
    {
        list.clickedTolvane();
        ASSERT_TRUE(WaitUntil([&] { return !IsBusy(); }));
        ASSERT_NE(FindRow(list.Model()->root, kStoreMap), nullptr);
    }

    std::size_t FileRequests() const { return server.RequestsFor(kStoreFile).size(); }

    MainWindowFixture window;
    LoopbackHttpServer server;
    StandinMapStore store { server, StoreFolder() };
    CDisplayViewQuickChart* chart = nullptr;
};

} // namespace

TEST_F(MapList, TheMapsKeyOpensTheListButNotWhileThePageIsArranged)
{
    ChartWindow().forceActiveFocus();
    CDisplayViewPage* page = window.model->CurrentPageItem();
    window.model->Arrangements().arranging = true;
    page->Invalidate();
    QTest::keyClick(window.window, Qt::Key_M);
    QCoreApplication::processEvents();
    EXPECT_EQ(FindList(), nullptr) << "arranging";

    window.model->Arrangements().arranging = false;
    page->Invalidate();
    ChartWindow().forceActiveFocus();
    QTest::keyClick(window.window, Qt::Key_M);
    CDlg_map_list* list = FindList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(WaitOpen(list));
    EXPECT_FALSE(list->showTolvane());
    EXPECT_FALSE(list->showingAll()) << "the view has bounds";
    EXPECT_NE(FindRow(list->Model()->root, "harbour"), nullptr);
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapList, AStoreRowDownloadsItsMapAndOpensItAndTheOpenMapsRowSendsNothing)
{
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    ShowStore(*list);
    const QPointer<QQuickItem> closing(list);
    Click(*list, kStoreMap);
    ASSERT_TRUE(WaitGone(closing)) << "opened";
    EXPECT_EQ(FileRequests(), 1u);
    const std::string opened = chart->View()->GetCurrentMapPath();
    EXPECT_TRUE(opened.ends_with("Nautical/storemap.vtc")) << opened;

    list = Open();
    ASSERT_NE(list, nullptr);
    ShowStore(*list);
    const QPointer<QQuickItem> again(list);
    Click(*list, kStoreMap);
    EXPECT_TRUE(WaitGone(again));
    EXPECT_EQ(FileRequests(), 1u) << "nothing sent for the open map";
    EXPECT_EQ(chart->View()->GetCurrentMapPath(), opened);
}

TEST_F(MapList, AStoreFileNotFoundAsksToTryLaterAndTheListStays)
{
    server.SetFault(kStoreFile, LoopbackHttpServer::Fault::NotFound);
    RecordedMessageBoxes boxes;
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    const QPointer<QQuickItem> open(list);
    ShowStore(*list);
    Click(*list, kStoreMap);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes.back().title, "Download map failed");
    EXPECT_EQ(boxes.boxes.back().text, "Please try later. If the problem persists, please let Veltrope know.");
    EXPECT_FALSE(open.isNull());
    EXPECT_EQ(chart->View()->GetCurrentMapPath(), viewtest::MapPath(viewtest::kHarbour));
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapList, AFailedQuestionOffersToTryAgainAndAnOneLetterSearchAsksNothing)
{
    server.SetFault(StandinMapStore::kCataloguePath, LoopbackHttpServer::Fault::ServerError);
    RecordedMessageBoxes boxes({ 0, 1 }); // "Try again", then "Cancel"
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedTolvane();
    ASSERT_TRUE(WaitUntil([&] { return boxes.boxes.size() == 2 && !IsBusy(); }));
    for (const RecordedMessageBox& box : boxes.boxes) {
        EXPECT_EQ(box.title, "Connection Error");
        EXPECT_EQ(box.text, "Communication with the Map Store server failed");
        EXPECT_EQ(box.button0, "Try again");
    }
    EXPECT_EQ(server.RequestsFor(StandinMapStore::kCataloguePath).size(), 2u);

    list->clickedMapsEverywhere();
    list->clickedSearch(QStringLiteral("  k  "));
    EXPECT_FALSE(IsBusy()) << "no question for one letter";
    EXPECT_EQ(server.RequestsFor(StandinMapStore::kCataloguePath).size(), 2u);
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(list->Model()->root.children.empty());
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapList, ClosingWhileTheStoreIsSilentEndsTheBusyPeriodAndTheAnswerGoesNowhere)
{
    server.SetFault(StandinMapStore::kCataloguePath, LoopbackHttpServer::Fault::Stall);
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedTolvane();
    ASSERT_TRUE(WaitUntil([&] { return !server.RequestsFor(StandinMapStore::kCataloguePath).empty(); }));
    EXPECT_TRUE(IsBusy());
    ASSERT_TRUE(CloseThroughFrame(list, 1));
    EXPECT_FALSE(IsBusy());
    WaitUntil([] { return false; }, 100);
}

TEST_F(MapList, ARowOfEntriesARescanFreedRebuildsTheTreeInsteadOfOpening)
{
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();
    TreeViewNode* row = FindRow(list->Model()->root, "ocean");
    ASSERT_NE(row, nullptr);
    const QModelIndex index = list->Model()->indexOfNode(row);
    CChartList::Instance()->Rescan();
    list->itemSelected(index, nullptr);
    EXPECT_FALSE(list->IsClosing());
    EXPECT_EQ(chart->View()->GetCurrentMapPath(), viewtest::MapPath(viewtest::kHarbour));
    ASSERT_NE(FindRow(list->Model()->root, "ocean"), nullptr) << "rebuilt";
    const QPointer<QQuickItem> closing(list);
    Click(*list, "ocean");
    EXPECT_TRUE(WaitGone(closing));
    EXPECT_EQ(chart->View()->GetCurrentMapPath(), viewtest::MapPath(viewtest::kOcean));
}

// "My Online Maps" asks for the maps of the cloud account the user signed
// in with, at the view and everywhere alike.
TEST_F(MapList, MyOnlineMapsAsksForTheMapsOfTheCloudAccount)
{
    CloudAccount().IdentitySetting() = "skipper@example.org";
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    for (const bool everywhere : { false, true }) {
        SCOPED_TRACE(everywhere ? "everywhere" : "at the view");
        if (everywhere)
            list->clickedMapsEverywhere();
        list->clickedMyOnlineMaps();
        ASSERT_TRUE(WaitUntil([&] { return !IsBusy(); }));
        const auto requests = server.RequestsFor(StandinMapStore::kCataloguePath);
        ASSERT_FALSE(requests.empty());
        ostrel::standin::MapStoreRequest request;
        ASSERT_TRUE(ostrel::standin::ReadMapStoreRequest(requests.back().body, request));
        EXPECT_EQ(request.text, "skipper@example.org");
        EXPECT_EQ(request.positions.empty(), everywhere);
    }
    CloudAccount().IdentitySetting().clear();
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

namespace {

class MapDetails : public MapList {
protected:
    CDlg_map_details* Details(std::vector<std::string> paths, CDlg_map_list* owner = nullptr)
    {
        auto* details
            = CreateDialog<CDlg_map_details>(VT_HWND {}, [&](CDlg_map_details& d) { d.init(std::move(paths), owner); });
        EXPECT_TRUE(details && WaitOpen(details));
        return details;
    }
};

} // namespace

TEST_F(MapDetails, SeveralMapsShowTheCountTheirSummedSizeAndNoChunkButtons)
{
    const std::vector<std::string> paths { viewtest::MapPath(viewtest::kHarbour), viewtest::MapPath(viewtest::kCoast),
        viewtest::MapPath(viewtest::kOcean) };
    CDlg_map_details* details = Details(paths);
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->details().startsWith(QStringLiteral("3 Maps, including...\nharbour\nType: Topo\n")))
        << details->details().toStdString();
    std::uint64_t bytes = 0;
    for (const std::string& path : paths)
        bytes += GetChartSizeOnDisk(path);
    EXPECT_GT(GetChartSizeOnDisk(paths[1]), GetFileSize(paths[1])) << "the chunk file counts";
    EXPECT_EQ(details->sizeOnDisk().toStdString(),
        "Size cached on device: " + FormatByteSize(static_cast<std::int64_t>(bytes)));
    EXPECT_FALSE(details->chunkStatusVisible());
    EXPECT_FALSE(details->property("bulkDownloadVisible").toBool());
    EXPECT_TRUE(CloseThroughFrame(details, 1));

    details = Details({ paths[1] });
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->details().startsWith(QStringLiteral("coast\nType: Basemap\n")));
    EXPECT_TRUE(details->chunkStatusVisible());
    EXPECT_TRUE(details->property("bulkDownloadVisible").toBool());
    EXPECT_TRUE(CloseThroughFrame(details, 1));
}

TEST_F(MapDetails, PathsInsideTheDataFolderReadAppButNotThoseOfASiblingFolder)
{
    const std::string sibling = GetAppDataPath() + "2/maps/harbour.vtc";
    ASSERT_TRUE(CreateDirectoryRecursive(GetAppDataPath() + "2/maps"));
    ASSERT_TRUE(CopyFileBytes(viewtest::MapPath(viewtest::kHarbour), sibling));
    ASSERT_NE(CChartList::Instance()->AddMap(sibling, 0), nullptr);
    struct Case {
        std::string path;
        std::string shown;
    };
    for (const Case& c : { Case { viewtest::MapPath(viewtest::kHarbour), "Path: App:/maps/harbour.vtc" },
             Case { sibling, "Path: " + sibling } }) {
        CDlg_map_details* details = Details({ c.path });
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->path().toStdString(), c.shown);
        EXPECT_TRUE(CloseThroughFrame(details, 1));
    }
}

TEST_F(MapDetails, DeletingRemovesTheFilesEmptiesTheTextsAndRebuildsTheList)
{
    const std::string path = GetAppDataPath() + "/maps/spare.vtc";
    ASSERT_TRUE(CopyFileBytes(viewtest::MapPath(viewtest::kOcean), path));
    ASSERT_NE(CChartList::Instance()->AddMap(path, 0), nullptr);
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();
    ASSERT_NE(FindRow(list->Model()->root, "ocean"), nullptr);
    const std::size_t before = CChartList::Instance()->Count();

    RecordedMessageBoxes boxes(0);
    CDlg_map_details* details = Details({ path }, list);
    ASSERT_NE(details, nullptr);
    const QPointer<QQuickItem> closing(details);
    details->deleteMaps(nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Delete Map?");
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(CChartList::Instance()->Count(), before - 1);
    EXPECT_TRUE(details->details().isEmpty());
    EXPECT_TRUE(details->path().isEmpty());
    EXPECT_TRUE(details->sizeOnDisk().isEmpty());
    EXPECT_TRUE(WaitGone(closing));
    EXPECT_FALSE(list->IsClosing());
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapDetails, ChunkOutlinesStayUntilDoneWhichSparesAUserTrackOfASimilarName)
{
    CTrackManager& tracks = TrackManager();
    COverlayTrack& user = tracks.AppendNewTrack("Chunk info 2");
    for (int i = 0; i < 5; ++i) {
        TrackPoint point;
        point.latitude = viewtest::kLat + i * 0.001;
        point.longitude = viewtest::kLon;
        user.AddPoint(point, false);
    }
    const std::size_t before = tracks.Tracks().size();
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    CDlg_map_details* details = Details({ viewtest::MapPath(viewtest::kCoast) }, list);
    ASSERT_NE(details, nullptr);
    const QPointer<QQuickItem> detailsClosing(details);
    const QPointer<QQuickItem> listClosing(list);
    details->showChunks();
    ASSERT_TRUE(WaitUntil([&] { return tracks.Tracks().size() > before; }));
    EXPECT_TRUE(WaitGone(detailsClosing));
    EXPECT_TRUE(WaitGone(listClosing));
    int outlines = 0;
    for (const auto& track : tracks.Tracks()) {
        if (!track->chunkOutline)
            continue;
        ++outlines;
        EXPECT_EQ(track->name, "Chunk info");
        EXPECT_EQ(track->colour, QColor(0, 200, 0, 255));
        EXPECT_TRUE(track->doNotSync);
        EXPECT_TRUE(track->IsDisposable()) << "five points";
    }
    // The chart of 512 pixels has one chunk.
    EXPECT_EQ(outlines, 1);
    EXPECT_TRUE(HasDoneButtonAction());
    ASSERT_TRUE(tracks.Save());
    const std::string saved = ReadFile(CTrackManager::FilePath());
    std::size_t titles = 0;
    for (std::size_t at = saved.find("Chunk info"); at != std::string::npos; at = saved.find("Chunk info", at + 1))
        ++titles;
    EXPECT_EQ(titles, 1u) << "only the user's track is saved";

    RunDoneButtonAction();
    EXPECT_TRUE(std::none_of(tracks.Tracks().begin(), tracks.Tracks().end(),
        [](const auto& track) { return track->chunkOutline && !track->deleted; }));
    EXPECT_FALSE(user.deleted) << "a user's track is not an outline";
    tracks.DeleteTrack(user);
}

TEST_F(MapDetails, TheWholeMapCanBeOfferedUnlessTheMapForbidsItAndItsDownloadClosesTheDialogs)
{
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    // Taken after the opening, which may rescan.
    CChartOutline* coast = CChartList::Instance()->AddMap(viewtest::MapPath(viewtest::kCoast), 0);
    ASSERT_NE(coast, nullptr);
    CDlg_map_details* details = Details({ coast->path }, list);
    ASSERT_NE(details, nullptr);
    for (std::uint32_t flags : { 0x40u, 0u }) {
        coast->flags = flags;
        auto* bulk = CreateDialog<CDlg_bulk_download>(
            VT_HWND {}, [&](CDlg_bulk_download& d) { d.init(details, coast->path); });
        ASSERT_NE(bulk, nullptr);
        EXPECT_EQ(bulk->downloadWholeMapVisible(), flags == 0);
        if (flags != 0) {
            ASSERT_TRUE(CloseThroughFrame(bulk, 1));
            continue;
        }
        // A classic chart is never downloaded whole: the flow refuses it once
        // the chart is open, and the dialogs stay.
        bulk->downloadWholeMap(bulk);
        EXPECT_TRUE(IsBusy()) << "the flow opens the chart";
        ASSERT_TRUE(WaitUntil([] { return !IsBusy(); }));
        EXPECT_FALSE(bulk->IsClosing()) << "a refusal leaves the dialogs";
        bulk->OnWholeMapDownloaded(false);
        EXPECT_FALSE(bulk->IsClosing()) << "a failure leaves the dialogs";
        EXPECT_EQ(coast->wholeDownload, 0);
        const QPointer<QQuickItem> listClosing(list);
        bulk->OnWholeMapDownloaded(true);
        EXPECT_EQ(coast->wholeDownload, 1);
        EXPECT_TRUE(bulk->IsClosing());
        EXPECT_TRUE(details->IsClosing());
        EXPECT_TRUE(WaitGone(listClosing));
    }
}
