// The map list in the main window of the real QML engine, over charts of
// the chart writer in the program's list of installed maps and the stand-in
// map store on the loopback server; message boxes are recorded.

#include "app/dialogs/Dlg_map_list.h"
#include "charts/maplist/ChartList.h"
#include "charts/maplist/MapListSettings.h"
#include "charts/maplist/MapStoreFolder.h"
#include "core/files/FileUtils.h"
#include "displayviews/ArrangementSet.h"
#include "mapstore/account/CloudAccount.h"
#include "mapstore/catalogue/StoreAccount.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/ActionSheetItem.h"
#include "shell/Busy.h"
#include "shell/TreeModel.h"
#include "standin/MapStoreWire.h"
#include "tests/app/MapListFixture.h"
#include "tests/support/HeldFolderChooser.h"
#include "tests/support/RecordedMenus.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ostrel::test;

// The node is a bare `new` with no parent, so the caller has to delete it. Passing data makes it a
// map row and leaving it null makes it a folder, which is the difference the row order sorts on.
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
    // The order works on a copy, so the caller's vector keeps its sequence and can be sorted again
    // for the next mode.
    std::vector<TreeViewNode*> sorted = nodes;
    // A stable sort leaves rows that the order calls equal as they were, so the texts returned
    // depend on the order alone and not on the sort algorithm.
    std::stable_sort(sorted.begin(), sorted.end(), order);
    std::vector<std::string> texts;
    for (const TreeViewNode* node : sorted)
        texts.push_back(node->text);
    return texts;
}

} // namespace

TEST(MapListRowOrder, OldEditionsFollowTheOtherFoldersInEveryModeAndReversedWithMapsAfterThem)
{
    // Only the address is used: a non-null data pointer turns "a map" into a map row among three
    // folders.
    int map = 0;
    std::vector<TreeViewNode*> nodes { Leaf("Old Editions"), Leaf("a map", &map), Leaf("Charts"), Leaf("Zeeland") };
    nodes[0]->sortMin2 = 0.001; // the smallest scale and the nearest box would put it first
    // The box is west, east, south, north and holds the reference at 52.0 N, 4.2 E. By distance
    // alone "Old Editions" would therefore come first, as it would by scale.
    nodes[0]->bounds = { 4.0, 4.4, 51.9, 52.1 };
    // "Charts" comes before "Zeeland" under each key: by name, by scale (0.01 against 0.02) and by
    // distance (60 N, 10 E lies nearer to the reference than 70 N, 20 E). One expected list can
    // therefore serve the three modes.
    nodes[2]->sortMin2 = 0.01;
    nodes[2]->bounds = { 10, 11, 60, 61 };
    nodes[3]->sortMin2 = 0.02;
    nodes[3]->bounds = { 20, 21, 70, 71 };
    CLocalFrame reference;
    reference.Init(52.0, 4.2);
    for (int sortBy : { 0, 1, 2 }) {
        for (bool reversed : { false, true }) {
            const std::vector<std::string> texts = Sorted(nodes, { sortBy, reversed, true, &reference });
            // Reversing swaps just "Charts" and "Zeeland". "Old Editions" stays behind the other
            // folders and the map stays behind the folders, so neither rule may be turned round
            // together with the sort key.
            const std::vector<std::string> folders = reversed
                ? std::vector<std::string> { "Zeeland", "Charts", "Old Editions", "a map" }
                : std::vector<std::string> { "Charts", "Zeeland", "Old Editions", "a map" };
            EXPECT_EQ(texts, folders) << "sort " << sortBy << (reversed ? " reversed" : "");
        }
    }
    // The vector holds plain pointers, so the nodes from Leaf are freed by hand. The expectations
    // above do not return early, so this loop is reached even when one fails.
    for (TreeViewNode* node : nodes)
        delete node;
}

TEST(MapListRowOrder, EqualRowsStayInTheirOrderWhenReversed)
{
    // Equal keys are no reason to swap rows either way: a reversal that
    // negated the test would call equal rows both before and after each
    // other, which the sort may not be given.
    std::vector<int> maps(100);
    // The rows share text and scale and differ in their data pointer and subtext. Neither of those
    // may act as a tie-breaker, or the two direct comparisons below would not both be false.
    std::vector<TreeViewNode*> nodes;
    for (int i = 0; i < 100; ++i) {
        nodes.push_back(Leaf("Chart", &maps[static_cast<std::size_t>(i)]));
        nodes.back()->sortMin2 = 0.02;
        nodes.back()->subtext = std::to_string(i);
    }
    for (int sortBy : { 0, 1 }) {
        // The reference may be null here because the loop leaves out mode 2, the one mode that the
        // test above covers and this one does not.
        const MapListRowOrder order { sortBy, true, true, nullptr };
        EXPECT_FALSE(order(nodes[0], nodes[1]));
        EXPECT_FALSE(order(nodes[1], nodes[0]));
        std::vector<TreeViewNode*> sorted = nodes;
        // std::sort promises nothing about the sequence of equal rows, so its result is not
        // compared with the input. It is run because a comparison that breaks strict weak ordering
        // is undefined behaviour there, and a hundred rows give it more to do than a handful
        // would.
        std::sort(sorted.begin(), sorted.end(), order);
        EXPECT_EQ(sorted.size(), nodes.size());
        std::stable_sort(sorted.begin(), sorted.end(), order);
        std::vector<TreeViewNode*> stable = nodes;
        std::stable_sort(stable.begin(), stable.end(), order);
        // The vectors hold pointers, so this compares the nodes themselves. Equal texts could not
        // hide two rows that changed places.
        EXPECT_EQ(stable, nodes) << "sort " << sortBy;
    }
    for (TreeViewNode* node : nodes)
        delete node;
}

TEST_F(MapList, TheMapsKeyOpensTheListButNotWhileThePageIsArranged)
{
    // Key presses go to the item with focus, so the chart window must have it. Without this the
    // first half could pass merely because no one received the key.
    ChartWindow().forceActiveFocus();
    CDisplayViewPage* page = window.model->CurrentPageItem();
    window.model->Arrangements().arranging = true;
    page->Invalidate();
    QTest::keyClick(window.window, Qt::Key_M);
    // Pending events are run before the check, so that a list opened by mistake would have had its
    // chance to appear.
    QCoreApplication::processEvents();
    EXPECT_EQ(FindList(), nullptr) << "arranging";

    window.model->Arrangements().arranging = false;
    page->Invalidate();
    // Focus is taken again, so that the second press reaches the chart whatever happened to the
    // focus in between. From here the same key must open the list, which shows that arranging
    // alone held it back.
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
    // The list deletes itself after a successful open, so it is watched through a QPointer, which
    // turns null when the item is destroyed. It has to be taken before the click, while the raw
    // pointer is still valid.
    const QPointer<QQuickItem> closing(list);
    Click(*list, kStoreMap);
    ASSERT_TRUE(WaitGone(closing)) << "opened";
    EXPECT_EQ(FileRequests(), 1u);
    const std::string opened = chart->View()->GetCurrentMapPath();
    EXPECT_TRUE(opened.ends_with("Nautical/storemap.vtc")) << opened;

    // The earlier pointer is dangling by now, so Open has to find the new dialog before anything
    // else is called on it.
    list = Open();
    ASSERT_NE(list, nullptr);
    ShowStore(*list);
    const QPointer<QQuickItem> again(list);
    Click(*list, kStoreMap);
    EXPECT_TRUE(WaitGone(again));
    // The server belongs to the fixture and is new for each test, so the count of 1 is the first
    // download. A second request for the file would make it 2.
    EXPECT_EQ(FileRequests(), 1u) << "nothing sent for the open map";
    EXPECT_EQ(chart->View()->GetCurrentMapPath(), opened);
}

TEST_F(MapList, AStoreFileNotFoundAsksToTryLaterAndTheListStays)
{
    server.SetFault(kStoreFile, LoopbackHttpServer::Fault::NotFound);
    // The recorder is created before the list is opened, so it is in place when the failed
    // download brings up its message.
    RecordedMessageBoxes boxes;
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    const QPointer<QQuickItem> open(list);
    ShowStore(*list);
    Click(*list, kStoreMap);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes.back().title, "Download map failed");
    EXPECT_EQ(boxes.boxes.back().text, "Please try later. If the problem persists, please let Veltrope know.");
    // A successful click would have destroyed the list. Here the pointer must still be set, and
    // the chart must still show the harbour map from SetUp, so a failed download changes neither.
    EXPECT_FALSE(open.isNull());
    EXPECT_EQ(chart->View()->GetCurrentMapPath(), viewtest::MapPath(viewtest::kHarbour));
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapList, AFailedQuestionOffersToTryAgainAndAnOneLetterSearchAsksNothing)
{
    server.SetFault(StandinMapStore::kCataloguePath, LoopbackHttpServer::Fault::ServerError);
    // The answers are used up in order. Button 0 on the first box sends the question again, that
    // one fails too, and button 1 on the second box gives up: two boxes and two requests in all.
    RecordedMessageBoxes boxes({ 0, 1 }); // "Try again", then "Cancel"
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedTolvane();
    // Both conditions are needed: the second box shows that the retry has failed as well, and the
    // end of the busy period shows that its cancellation has been dealt with.
    ASSERT_TRUE(WaitUntil([&] { return boxes.boxes.size() == 2 && !IsBusy(); }));
    for (const RecordedMessageBox& box : boxes.boxes) {
        EXPECT_EQ(box.title, "Connection Error");
        EXPECT_EQ(box.text, "Communication with the Map Store server failed");
        EXPECT_EQ(box.button0, "Try again");
    }
    EXPECT_EQ(server.RequestsFor(StandinMapStore::kCataloguePath).size(), 2u);

    list->clickedMapsEverywhere();
    // The blanks do not count towards the length: five characters are typed, but only "k" remains,
    // which is too short to send. The request count therefore stays at 2 and the tree stays empty.
    list->clickedSearch(QStringLiteral("  k  "));
    EXPECT_FALSE(IsBusy()) << "no question for one letter";
    EXPECT_EQ(server.RequestsFor(StandinMapStore::kCataloguePath).size(), 2u);
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_TRUE(list->Model()->root.children.empty());
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

// Return held in the search field asks the store once: its repeats, after
// the answer came, ask nothing more.
TEST_F(MapList, AHeldReturnInTheSearchFieldAsksOnce)
{
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    ShowStore(*list);
    list->clickedMapsEverywhere();
    ASSERT_TRUE(WaitUntil([&] { return !IsBusy(); }));
    auto* field = list->findChild<QQuickItem*>(QStringLiteral("searchField"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->setProperty("text", QStringLiteral("dunes")));
    field->forceActiveFocus();
    ASSERT_TRUE(WaitUntil([&] { return field->hasActiveFocus(); }));
    // Opening the store view has already asked the catalogue, so the count is taken just before
    // the key press and the final check looks for a difference of exactly one.
    const std::size_t asked = server.RequestsFor(StandinMapStore::kCataloguePath).size();

    const auto sendReturn = [this](bool autoRepeat) {
        // The event is built by hand because QTest::keyClick has no way to mark a press as an
        // auto-repeat, and that flag is all that tells a held key from a new press.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        QCoreApplication::sendEvent(window.window, &press);
    };
    sendReturn(false);
    // The repeats must come after the answer. While the program is still busy they could be
    // ignored for that reason alone, and the test would not show that repeats as such ask nothing.
    ASSERT_TRUE(WaitUntil([&] { return !IsBusy() && FindRow(list->Model()->root, "dunes") != nullptr; }));
    for (int repeat = 0; repeat < 3; ++repeat) {
        sendReturn(true);
        // A repeat that did start a question would finish it here, so its request would be in the
        // count checked below.
        ASSERT_TRUE(WaitUntil([&] { return !IsBusy(); }));
    }
    EXPECT_EQ(server.RequestsFor(StandinMapStore::kCataloguePath).size(), asked + 1);
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapList, ClosingWhileTheStoreIsSilentEndsTheBusyPeriodAndTheAnswerGoesNowhere)
{
    server.SetFault(StandinMapStore::kCataloguePath, LoopbackHttpServer::Fault::Stall);
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedTolvane();
    // Waiting for the request to reach the server makes sure that the list is closed in the middle
    // of a question and not before one was sent.
    ASSERT_TRUE(WaitUntil([&] { return !server.RequestsFor(StandinMapStore::kCataloguePath).empty(); }));
    EXPECT_TRUE(IsBusy());
    ASSERT_TRUE(CloseThroughFrame(list, 1));
    EXPECT_FALSE(IsBusy());
    // The condition is never true, so this just runs events until the time limit. An answer or
    // callback still aimed at the destroyed list would arrive in this stretch. The false result is
    // expected and ignored.
    WaitUntil([] { return false; }, 100);
}

TEST_F(MapList, ARowOfEntriesARescanFreedRebuildsTheTreeInsteadOfOpening)
{
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();
    TreeViewNode* row = FindRow(list->Model()->root, "ocean");
    ASSERT_NE(row, nullptr);
    // The index is taken before the rescan, so it names a row whose data points to a chart entry
    // that the rescan frees. Following that pointer to open the map would read freed memory.
    const QModelIndex index = list->Model()->indexOfNode(row);
    CChartList::Instance()->Rescan();
    list->itemSelected(index, nullptr);
    EXPECT_FALSE(list->IsClosing());
    EXPECT_EQ(chart->View()->GetCurrentMapPath(), viewtest::MapPath(viewtest::kHarbour));
    // The click on the outdated row must lead to a new tree. The row is then looked up afresh by
    // Click, and this second click opens the ocean map in the normal way.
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
    // The identity is a setting that outlives the fixture, so it is cleared at the end. Other
    // tests here count on there being no account.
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
        // At the view the request carries positions and everywhere it carries none, so the list of
        // positions is empty exactly in the second pass.
        EXPECT_EQ(request.positions.empty(), everywhere);
    }
    CloudAccount().IdentitySetting().clear();
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

namespace {

// Every icon that a row of the tree or below names.
void CollectIcons(const TreeViewNode& node, std::set<std::string>& icons)
{
    // The walk starts with the children, so an icon on the node passed in is not collected. The
    // set keeps each name once, however many rows share it.
    for (const TreeViewNode* child : node.children) {
        if (!child->icon.empty())
            icons.insert(child->icon);
        CollectIcons(*child, icons);
    }
}

} // namespace

TEST_F(MapList, TheIconsOfTheRowsAreInTheProgram)
{
    // A chunked map without its chunk file is marked to download.
    viewtest::WriteViewMap({ "undownloaded.vtc", 0.02, "Basemap", true, 0, 8 });
    // The remove must succeed, which also proves that the chunk file had been written. What is
    // left is the map file alone, the state that gives the row its download icon.
    ASSERT_EQ(std::remove((GetAppDataPath() + "/maps/undownloaded.vc3").c_str()), 0);
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();
    ASSERT_NE(FindRow(list->Model()->root, "undownloaded"), nullptr);
    std::set<std::string> icons;
    CollectIcons(list->Model()->root, icons);
    // Without this check an empty set would pass, since the loop below would have nothing to test.
    EXPECT_FALSE(icons.empty());
    for (const std::string& icon : icons) {
        ASSERT_TRUE(icon.starts_with("qrc:/")) << icon;
        // QML names a resource "qrc:/x" while QFile wants ":/x". Dropping the first three
        // characters turns one into the other, which is why the prefix is asserted first.
        EXPECT_TRUE(QFile::exists(QString::fromStdString(icon.substr(3)))) << icon;
    }
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapList, MyOnlineMapsAskWithTheAccountsIdentityAndShowOnlyTheHeldMaps)
{
    RecordedMessageBoxes boxes;
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    // This waits for the program to be idle before it looks, so the last request is the one for
    // the click just made and the tree already shows its answer. With no request at all it gives
    // an empty body.
    const auto lastQuestion = [&] {
        EXPECT_TRUE(WaitUntil([] { return !IsBusy(); }));
        const auto requests = server.RequestsFor(StandinMapStore::kCataloguePath);
        return requests.empty() ? QByteArray() : requests.back().body;
    };
    const auto shown = [&](const char* map) { return FindRow(list->Model()->root, map) != nullptr; };

    // For the view: its corners, with the identity.
    list->clickedMyOnlineMaps();
    ostrel::standin::MapStoreRequest request;
    ASSERT_TRUE(ostrel::standin::ReadMapStoreRequest(lastQuestion(), request));
    EXPECT_EQ(request.code, 101);
    EXPECT_EQ(request.positions.size(), 4u);
    EXPECT_EQ(request.text, StoreAccountIdentity());
    EXPECT_TRUE(shown("storemap") && shown("dunes")) << "free maps are held";
    EXPECT_FALSE(shown("paid")) << "product 7 is not held";
    // The plain store view of the same place does show "paid". Its absence a moment ago was thus
    // due to the account's holdings and not to the map being out of view.
    list->clickedTolvane();
    lastQuestion();
    EXPECT_TRUE(shown("paid"));

    // Everywhere: the held products, and the identity rather than the
    // search text. No account yet: no product, an empty identity.
    list->clickedMapsEverywhere();
    // A search text is set first so that there is something to replace: the next question for the
    // user's own maps must carry the identity in that field and not "paid".
    list->clickedSearch(QStringLiteral("paid"));
    ASSERT_TRUE(ostrel::standin::ReadMapStoreRequest(lastQuestion(), request));
    EXPECT_EQ(request.text, "paid");
    list->clickedMyOnlineMaps();
    // The exact bytes below hold only without an account, so this is asserted first. The body then
    // starts with 65 00 00 00, which is 101 in little-endian order, the same code as in the
    // question for the view.
    ASSERT_TRUE(StoreAccountIdentity().empty() && HeldStoreProducts().empty());
    EXPECT_EQ(lastQuestion().toHex(' ').toStdString(), "65 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_TRUE(list->Model()->root.children.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

// The stand-in grants product 7 to the account; the replies for the
// account's identity report it, the client keeps it, and both scopes of
// "My Online Maps" show the held map.
TEST_F(MapList, MyOnlineMapsShowTheMapsOfTheProductsTheAccountHolds)
{
    const std::string identity = "skipper@example.org";
    const ostrel::standin::AccountFolder accounts(StoreFolder());
    ASSERT_TRUE(CreateDirectoryRecursive(accounts.Path()));
    WriteFile(accounts.HeldProductsPath(identity), "7\n");
    CloudAccount().IdentitySetting() = identity;
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    const auto answered = [&] {
        EXPECT_TRUE(WaitUntil([] { return !IsBusy(); }));
        return FindRow(list->Model()->root, "paid") != nullptr;
    };

    // The question at the view has to come first: its reply brings product 7, which the client
    // keeps. The question everywhere then sends the kept ids, as checked further down.
    list->clickedMyOnlineMaps();
    EXPECT_TRUE(answered()) << "in the view";
    EXPECT_EQ(HeldStoreProducts(), (ProductIds { 7 }));
    list->clickedMapsEverywhere();
    EXPECT_TRUE(answered()) << "everywhere";
    ostrel::standin::MapStoreRequest request;
    ASSERT_TRUE(
        ostrel::standin::ReadMapStoreRequest(server.RequestsFor(StandinMapStore::kCataloguePath).back().body, request));
    EXPECT_EQ(request.text, identity);
    EXPECT_EQ(request.productIds, std::vector<std::int32_t> { 7 }) << "the ids it keeps";
    EXPECT_FALSE(FindRow(list->Model()->root, "dunes")) << "a free map elsewhere is not the account's";

    // Another identity holds nothing: the kept ids are not its.
    CloudAccount().IdentitySetting() = "mate@example.org";
    // The kept ids count only for the identity they were reported for, so they vanish as soon as
    // the setting changes, before any request goes out.
    EXPECT_TRUE(HeldStoreProducts().empty());
    list->clickedMapsAtView();
    EXPECT_FALSE(answered());
    CloudAccount().IdentitySetting().clear();
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapList, StoreCategoriesOpenedWhenARowIsClickedStayOpenInTheNextAnswers)
{
    // The open categories are kept in settings that outlive a test, so they are cleared to make
    // every store category start closed.
    MapTypeSettings().show.clear();
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    ShowStore(*list);
    CTreeModel& model = *list->Model();
    // Rows are looked up by text each time, since a new answer can replace the nodes. A row that
    // is not there counts as closed, so where a row's presence matters it is checked separately.
    const auto expanded = [&](const char* text) {
        const TreeViewNode* row = FindRow(model.root, text);
        return row && row->expanded;
    };
    const auto setExpanded = [&](const char* text, bool open) {
        TreeViewNode* row = FindRow(model.root, text);
        ASSERT_NE(row, nullptr) << text;
        model.onExpanded(model.indexOfNode(row), open);
    };
    // As the tree view does, through the dialog's QML.
    const auto clickFolder = [&](const char* text) {
        TreeViewNode* row = FindRow(model.root, text);
        ASSERT_NE(row, nullptr) << text;
        emit model.clickedItem(model.indexOfNode(row), nullptr);
    };
    ASSERT_FALSE(expanded("Topo") || expanded("Holland") || expanded("Nautical"));

    // Opened: "Topo|Holland"; "Nautical" stays closed.
    setExpanded("Topo", true);
    setExpanded("Holland", true);
    // Expanding a row only changes the tree. The click is what makes the dialog store which
    // categories are open, so leaving it out would leave the setting empty.
    clickFolder("Holland");
    // Only the full path of the inner folder is kept. That is enough to reopen "Topo" too, as the
    // checks after the next answer show.
    EXPECT_EQ(MapTypeSettings().show, (std::set<std::string> { "Topo|Holland" }));
    list->clickedTolvane(); // asks again
    ASSERT_TRUE(WaitUntil([] { return !IsBusy(); }));
    EXPECT_TRUE(expanded("Topo") && expanded("Holland"));
    EXPECT_FALSE(expanded("Nautical"));
    list->clickedMapsEverywhere();
    list->clickedSearch(QStringLiteral("dunes"));
    ASSERT_TRUE(WaitUntil([] { return !IsBusy(); }));
    ASSERT_NE(FindRow(model.root, "dunes"), nullptr);
    EXPECT_TRUE(expanded("Topo") && expanded("Holland")) << "in a search too";

    // Closed again: forgotten.
    setExpanded("Holland", false);
    // "Topo" has not been closed, yet nothing remains in the setting: with "Holland" shut there is
    // no path left to keep.
    clickFolder("Topo");
    EXPECT_TRUE(MapTypeSettings().show.empty());
    list->clickedSearch(QStringLiteral("dunes"));
    ASSERT_TRUE(WaitUntil([] { return !IsBusy(); }));
    EXPECT_FALSE(expanded("Holland"));
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

namespace {

// The entries of the menu as paths in their order, " *" after a checked one.
void CollectEntries(const TreeViewNode& node, const std::string& prefix, std::vector<std::string>& entries)
{
    // The path grows with a colon per level, so "By Name" under "Sort" becomes "Sort:By Name". A
    // node with children contributes only its text to the prefix and gets no entry of its own.
    for (const TreeViewNode* child : node.children) {
        const std::string path = prefix + child->text;
        if (child->children.empty())
            entries.push_back(path + (child->appearance == 5 ? " *" : ""));
        else
            CollectEntries(*child, path + ":", entries);
    }
}

// Both helpers press the menu button anew each time, since the entries depend on the view and
// settings at that moment. An older recorded menu would show outdated marks, so Entries reads the
// last one recorded.
class MapListMenu : public MapList {
protected:
    // The menu's entries as the menu button shows them now.
    std::vector<std::string> Entries(CDlg_map_list& list)
    {
        list.menuButtonClicked(nullptr);
        std::vector<std::string> entries;
        if (!menus.menus.empty())
            CollectEntries(menus.menus.back()->root, {}, entries);
        return entries;
    }

    // Chooses the entry of the menu as the menu button shows it now.
    void Choose(CDlg_map_list& list, const std::string& entry)
    {
        list.menuButtonClicked(nullptr);
        CActionSheetItem* item = menus.Entry(entry);
        ASSERT_NE(item, nullptr) << entry;
        item->activate();
    }

    // The texts of the top rows in the order shown.
    static std::vector<std::string> TopRows(CDlg_map_list& list)
    {
        std::vector<std::string> rows;
        TreeViewNode& root = list.Model()->root;
        for (int row = 0; row < root.ChildCount(); ++row)
            rows.push_back(root.ChildAt(row)->text);
        return rows;
    }

    RecordedMenus menus;
};

} // namespace

TEST_F(MapListMenu, EntriesDependOnTheView)
{
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> storeEntries { "Map Storage:Set Map Folder", "Map Storage:Copy Maps From...",
        "Map Storage:Backup Maps To...", "Sort:By Name", "Sort:By Scale *", "Sort:By Distance", "Sort:Reversed" };
    std::vector<std::string> device = storeEntries;
    // The three storage entries sit at positions 0 to 2, so inserting at 3 puts the new one last
    // in that group and ahead of the sort entries.
    device.insert(device.begin() + 3, "Map Storage:Delete duplicate maps");
    device.push_back("Show Folders");
    EXPECT_EQ(Entries(*list), device);
    ShowStore(*list);
    EXPECT_EQ(Entries(*list), storeEntries);
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapListMenu, AChosenMapFolderShowsItsMapsAndPackagesUntilRevertedToTheInternalOne)
{
    // The internal folder is read before anything is chosen, because the same call returns the
    // chosen folder afterwards.
    const std::string internal = GetMapStoreFolder();
    const std::string external = TestHome() + "/chosen-map-folder";
    ASSERT_TRUE(CreateDirectoryRecursive(external));
    const viewtest::MapSpec far { "far.vtc", 0.01, "Topo", false, 0, 11 };
    viewtest::WriteViewMap(far);
    // The map is first written among the installed ones and then moved, so it exists only in the
    // chosen folder. Finding its row thus proves that this folder is being listed.
    ASSERT_EQ(std::rename(viewtest::MapPath(far).c_str(), (external + "/far.vtc").c_str()), 0);
    WriteFile(external + "/area.vtpkg", "an index");
    const auto has = [](const std::vector<std::string>& entries, const char* entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    };

    HeldFolderChooser chooser;
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();
    EXPECT_FALSE(has(Entries(*list), "Map Storage:Revert to internal"));
    EXPECT_FALSE(has(Entries(*list), "Check for map updates"));
    Choose(*list, "Map Storage:Set Map Folder");
    // The chooser starts in the folder now in use and holds its answer until the test supplies
    // one, so nothing has changed at this point.
    ASSERT_EQ(chooser.starts, std::vector<std::string> { internal });
    chooser.Choose(external);
    EXPECT_EQ(MapTypeSettings().externalFolder, external);
    EXPECT_EQ(GetMapStoreFolder(), external);
    EXPECT_NE(FindRow(list->Model()->root, "far"), nullptr);
    std::vector<std::string> entries = Entries(*list);
    EXPECT_TRUE(has(entries, "Map Storage:Revert to internal"));
    EXPECT_TRUE(has(entries, "Check for map updates")) << "the chosen folder holds a package";

    Choose(*list, "Map Storage:Revert to internal");
    EXPECT_TRUE(MapTypeSettings().externalFolder.empty());
    EXPECT_EQ(GetMapStoreFolder(), internal);
    EXPECT_EQ(FindRow(list->Model()->root, "far"), nullptr);
    entries = Entries(*list);
    EXPECT_FALSE(has(entries, "Map Storage:Revert to internal"));
    EXPECT_FALSE(has(entries, "Check for map updates"));
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapListMenu, SortAndGroupingEntriesRearrangeTheRowsAndMarkTheChoice)
{
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();
    // The steps build on each other: "Sort:Reversed" turns round the name order set one step
    // before. The grouping entry changes its own name, so after "Show Folders" the menu offers
    // "Show Map Types" in its place.
    struct Step {
        const char* entry;
        std::vector<std::string> rows;
        const char* marked; // in the menu after the step
    };
    const Step steps[] = {
        { nullptr, { "Topo", "Basemap", "4WD" }, "Sort:By Scale *" }, // the most detailed map first
        { "Sort:By Name", { "4WD", "Basemap", "Topo" }, "Sort:By Name *" },
        { "Sort:Reversed", { "Topo", "Basemap", "4WD" }, "Sort:Reversed *" },
        { "Show Folders", { "Internal" }, "Show Map Types" },
        { "Show Map Types", { "Topo", "Basemap", "4WD" }, "Show Folders" },
    };
    for (const Step& step : steps) {
        if (step.entry)
            Choose(*list, step.entry);
        EXPECT_EQ(TopRows(*list), step.rows) << (step.entry ? step.entry : "at first");
        const std::vector<std::string> entries = Entries(*list);
        EXPECT_NE(std::find(entries.begin(), entries.end(), step.marked), entries.end()) << step.marked;
    }
    EXPECT_EQ(MapListOrderSettings().sortBy, 0);
    // Going to folders and back has kept both the key and the direction.
    EXPECT_TRUE(MapListOrderSettings().reverseSort);
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapListMenu, MapsAreCopiedInFromAChosenFolderAndBackedUpIntoOne)
{
    const std::string source = TestHome() + "/maps-to-bring";
    const std::string backup = TestHome() + "/maps-backup";
    ASSERT_TRUE(CreateDirectoryRecursive(source));
    ASSERT_TRUE(CreateDirectoryRecursive(backup));
    const viewtest::MapSpec brought { "brought.vtc", 0.01, "Topo", false, 0, 12 };
    viewtest::WriteViewMap(brought);
    ASSERT_EQ(std::rename(viewtest::MapPath(brought).c_str(), (source + "/brought.vtc").c_str()), 0);

    HeldFolderChooser chooser;
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    ShowStore(*list);
    // The spy is attached after the store view is shown, so it counts only the change that the
    // copy entry causes.
    QSignalSpy filter(list, &CDlg_map_list::filterChanged);
    Choose(*list, "Map Storage:Copy Maps From...");
    // The view switches as soon as the entry is chosen, while the folder chooser is still waiting
    // for an answer.
    EXPECT_FALSE(list->showTolvane()) << "the maps on the device";
    EXPECT_EQ(filter.count(), 1);
    ASSERT_TRUE(chooser.pending);
    chooser.Choose(source);
    ASSERT_TRUE(WaitUntil([&] { return FindRow(list->Model()->root, "brought") != nullptr; }));
    const std::string copied = GetMapStoreFolder() + "/brought.vtc";
    EXPECT_EQ(ReadFile(copied), ReadFile(source + "/brought.vtc"));
    EXPECT_EQ(chart->View()->GetCurrentMapPath(), viewtest::MapPath(viewtest::kHarbour)) << "reopened";

    Choose(*list, "Map Storage:Backup Maps To...");
    ASSERT_TRUE(chooser.pending);
    chooser.Choose(backup);
    EXPECT_TRUE(WaitUntil([&] { return FileExists(backup + "/brought.vtc"); }));
    // The file's presence does not mean that the backup is over, as other maps may follow it. The
    // end of the busy period does.
    EXPECT_TRUE(WaitUntil([] { return !IsBusy(); }));
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}

TEST_F(MapListMenu, DuplicateMapsAreDeletedAndCounted)
{
    const viewtest::MapSpec twin { "twin.vtc", 0.01, "Topo", false, 0, 13 };
    viewtest::WriteViewMap(twin);
    const std::string copy = GetAppDataPath() + "/maps/copies/twin.vtc";
    ASSERT_TRUE(CreateDirectoryRecursive(GetAppDataPath() + "/maps/copies"));
    ASSERT_TRUE(CopyFileBytes(viewtest::MapPath(twin), copy));
    RecordedMessageBoxes boxes;
    CDlg_map_list* list = Open();
    ASSERT_NE(list, nullptr);
    // Both files are entered in the chart list by hand, so the deletion has two entries of the
    // same map to compare.
    ASSERT_NE(CChartList::Instance()->AddMap(viewtest::MapPath(twin), 0), nullptr);
    ASSERT_NE(CChartList::Instance()->AddMap(copy, 0), nullptr);
    list->clickedMapsEverywhere();

    Choose(*list, "Map Storage:Delete duplicate maps");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Delete Duplicates");
    EXPECT_EQ(boxes.boxes[0].text, "Deleted 1 duplicate maps");
    // Two truth values that differ mean that exactly one file is left. Which of the two survives
    // is deliberately left open.
    EXPECT_NE(FileExists(viewtest::MapPath(twin)), FileExists(copy)) << "one copy stays";
    const TreeViewNode* topo = FindRow(list->Model()->root, "Topo");
    ASSERT_NE(topo, nullptr);
    EXPECT_EQ(std::count_if(topo->children.begin(), topo->children.end(),
                  [](const TreeViewNode* row) { return row->text == "twin"; }),
        1)
        << "the list is rebuilt";

    // A second run over the cleaned list has to find nothing, and it reports that in words of its
    // own instead of a count of 0.
    Choose(*list, "Map Storage:Delete duplicate maps");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, "No duplicate maps were found");
    EXPECT_TRUE(CloseThroughFrame(list, 1));
}
