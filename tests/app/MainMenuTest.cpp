// The main window's menu and overlays buttons with their menus, and the
// application model's chart buttons, in the program's main window with the
// menus, message boxes and file chooser recorded.

#include "app/DlgFindPlace.h"
#include "app/FileImport.h"
#include "app/MainMenus.h"
#include "app/VeltropeAppModel.h"
#include "app/adaptors/QuickChartWindow.h"
#include "app/dialogs/Dlg_overlay_list.h"
#include "app/dialogs/Dlg_pages_list.h"
#include "app/dialogs/MapSettingsDialog.h"
#include "charts/maplist/MapStoreFolder.h"
#include "charts/view/ChartViewSettings.h"
#include "charts/view/QuickChartView.h"
#include "core/files/PathUtils.h"
#include "core/geo/NoValue.h"
#include "core/geo/placewriter/PlaceWriter.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/settings/GlobalSettingsType.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "core/web/Endpoints.h"
#include "displayviews/ItemArrangement.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "mapstore/sync/CloudSync.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/FileSystem.h"
#include "shell/CloudSignIn.h"
#include "shell/FileChooser.h"
#include "shell/StatusText.h"
#include "shell/TreeModel.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/app/OpenedLinks.h"
#include "tests/charts/view/ChartViewFixtures.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/support/RecordedMenus.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using viewtest::InstallMaps;
using viewtest::kCoast;
using viewtest::kHarbour;
using viewtest::kLat;
using viewtest::kLon;
using viewtest::kOcean;
using viewtest::MapPath;

// Pages of a landscape screen: a chart over the whole page, a page without
// one, and a page without one before a page with one.
constexpr const char* kOneChart = "screen 800 480\npage\nitem 111 0 0 38 64 2\n";
// Item lines read row, column, height, width in grid cells after the item's number: the two charts
// below differ in column 0 and 32, each 32 columns wide. This item starts in row 0 and column 0,
// which the Edit Layout test needs when it moves the item to column 1.
constexpr const char* kNoChart = "screen 800 480\npage\nitem 9001 0 0 10 10 5\n";
// Two charts side by side.
constexpr const char* kTwoCharts = "screen 800 480\npage\nitem 111 0 0 38 32 2\nitem 111 0 32 38 32 2\n";
// In the tests main.Page(0, 0) is the page without a chart, shown first, and main.Page(0, 1) the
// one with the chart, so a switch of page is visible as a changed CurrentPage().
constexpr const char* kChartOnPageTwo = "screen 800 480\n"
                                        "page\nitem 9001 0 0 10 10 5\n"
                                        "page\nitem 111 0 0 38 64 2\n";

// The main window over the layout, laid out at 800 x 480 pixels.
struct MainWindow : MainWindowFixture {
    // The base lays out the page description; the body then adds what the tests need on top of it.
    // Build it before opening a menu and after InstallMaps, as the tests below do.
    explicit MainWindow(const char* layout)
        : MainWindowFixture(layout)
    {
        // As start-up does: charts add marks through the mark manager.
        InstallMarkServices();
        // The same size as the "screen 800 480" line of the layouts, so that item rectangles and
        // clicks refer to one geometry.
        EXPECT_TRUE(Resize(800, 480));
    }

    QQuickItem* MenuButton() const { return Item("menuButton"); }
    QQuickItem* OverlaysButton() const { return Item("overlaysButton"); }

    // Clicks the middle of the item where the window shows it, once the
    // window laid out what changed (a Done button giving way to the menu
    // button, say).
    void Click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) const
    {
        // Positions are stale until the polish is done, and a click computed from them could land
        // on the neighbour or on nothing.
        EXPECT_TRUE(QQuickTest::qWaitForPolish(window));
        QTest::mouseClick(
            window, button, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // The chart of the current page with the map open and the fixtures'
    // place in the middle at level 0.
    CQuickChartView& ShowMap(const viewtest::MapSpec& map) const
    {
        // Call it where the layout has a chart. The function returns a reference, so it can't use
        // ASSERT, and EXPECT_NE goes on to the lines that use the pointer; tests with several
        // layouts therefore ask FindChartView first.
        CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
        EXPECT_NE(chart, nullptr);
        chart->openMapFile(MapPath(map));
        chart->View()->GotoLocation({}, kLat, kLon, true);
        // Unlocked, the view stays at the fixtures' place instead of following the own position,
        // and the user button's test can see the lock come on.
        chart->View()->SetGPSLock({}, false);
        return *chart->View();
    }
};

// The entries below the node down to the depth, one line each: the path,
// then the appearance unless plain and the icon when there is one.
std::vector<std::string> Outline(const TreeViewNode& node, int depth, const std::string& prefix = {})
{
    // Walks the tree parent first: an entry's line is followed by the lines of its own children.
    // The node passed in gets no line itself. With depth 1 just the direct children are listed;
    // with depth 2 "Settings" is followed by "Settings:Map Options" and so on.
    std::vector<std::string> lines;
    for (const TreeViewNode* child : node.children) {
        std::string line = prefix + child->text;
        // The appearance is written as its number, so "Main Menu [3]" is an entry with appearance
        // 3, and a plain entry keeps its bare text.
        if (child->appearance != Appearance::kPlain)
            line += " [" + std::to_string(child->appearance) + "]";
        if (!child->icon.empty())
            line += " <" + child->icon + ">";
        lines.push_back(line);
        if (depth > 1) {
            // The prefix grows by the entry's text and a colon, the same path form that Choose and
            // RecordedMenus::Entry take.
            const std::vector<std::string> below = Outline(*child, depth - 1, prefix + child->text + ":");
            lines.insert(lines.end(), below.begin(), below.end());
        }
    }
    return lines;
}

// Runs the entry as if the user had picked it. A path that is not found fails the test, but ASSERT
// leaves just this function: the caller goes on, and its next checks fail as well.
void Choose(const RecordedMenus& menus, const std::string& path)
{
    CActionSheetItem* entry = menus.Entry(path);
    ASSERT_NE(entry, nullptr) << path;
    entry->activate();
}

// A settings page of the test, between the program's pages.
class TestSettingsPage final : public CGlobalSettingsType {
public:
    // The test hands the page to nobody and still expects it in the menu, so constructing it is
    // what enters it in the list. The number 45 is its place in the order: the expected menu has
    // it after Altitude Options and before Units.
    TestSettingsPage()
        : CGlobalSettingsType("Test Page", 45)
    { }

    // Notes the handle instead of opening anything, so that the test can tell how often and at
    // which item the page was asked to show.
    void showDialog(VT_HWND window) override { shownAt.push_back(window); }

    std::vector<VT_HWND> shownAt;
};

// The menu tints every icon in one colour: the quit icon's cross is cut out
// of its disc, so that it still shows, where a white cross on the disc
// became a plain disc.
TEST(MainMenu, TheQuitIconKeepsItsCrossInOneColour)
{
    // Looks at the transparency of single pixels, since after tinting in one colour the alpha is
    // all that is left to tell the cross from the disc.
    QImageReader reader(QStringLiteral(":/red_x.svg"));
    // Set before read(), so that the drawing is rendered at 32 x 32 and the pixel positions below
    // hold whatever size the file names.
    reader.setScaledSize(QSize(32, 32));
    const QImage icon = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull()) << reader.errorString().toStdString();
    // The middle of the 32 x 32 image is where both arms meet; (11, 11) lies 5 pixels up and left
    // of it along one diagonal arm.
    EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 0) << "the crossing of the cross";
    EXPECT_EQ(qAlpha(icon.pixel(11, 11)), 0) << "an arm of the cross";
    // 12 pixels straight above the middle, and below 12 pixels to its left: between the arms, so
    // these must be fully opaque.
    EXPECT_EQ(qAlpha(icon.pixel(16, 4)), 255) << "the disc";
    EXPECT_EQ(qAlpha(icon.pixel(4, 16)), 255) << "the disc";
}

// Opens the menu with a real click, compares its upper two levels with the full expected list,
// then chooses a settings page, the lock and the help, checking the effect of each.
TEST(MainMenu, ListsTheSettingsPagesInOrderThenLockHelpAndQuitAtTheButton)
{
    // Declared first, so that it is in the list before the menu is built and is destroyed after
    // the window and the recorded menus that refer to it.
    TestSettingsPage testPage;
    MainWindow main(kNoChart);
    RecordedMenus menus;
    main.Click(main.MenuButton());
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.windows[0].item, main.MenuButton());
    EXPECT_EQ(menus.windows[0].x, 0.0);
    EXPECT_EQ(menus.windows[0].y, 10.0);
    // The title is itself the first entry. Two levels are listed, so the submenus of the settings
    // pages, such as the units, do not appear here and are checked separately.
    const std::vector<std::string> expected { "Main Menu [3]", "Settings <qrc:/settings.svg>", "Settings:Map Options",
        "Settings:GPS Setup", "Settings:Display Options", "Settings:Route Settings", "Settings:Altitude Options",
        "Settings:Test Page", "Settings:Units", "Settings:About", "Settings:Cloud Account",
        "Edit Layout <qrc:/movearrows.png>", "Lock Screen <qrc:/locked.svg>", "Help <qrc:/Help.svg>",
        "Quit App <qrc:/red_x.svg>" };
    EXPECT_EQ(Outline(menus.menus[0]->root, 2), expected);
    const TreeViewNode* units = menus.Entry("Settings:Units:Statute");
    ASSERT_NE(units, nullptr);
    const std::vector<std::string> speeds { "Statute [5]", "Nautical", "Metric" };
    // Goes up from one unit to its parent to list all siblings. The submenu may hold more than
    // speeds, so the first three lines alone are compared; appearance 5 marks the current choice.
    const std::vector<std::string> shown = Outline(*units->parent, 1);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3), speeds) << "the default units current";

    // Pages without entries of their own open their dialog at the button;
    // "AIS Settings" adds none and has no entry.
    Choose(menus, "Settings:Test Page");
    ASSERT_EQ(testPage.shownAt.size(), 1u);
    EXPECT_EQ(testPage.shownAt[0].item, main.MenuButton());

    // The returned pointer leads to a counter that goes on counting, so it is read after the entry
    // was chosen.
    const int* locks = CountEmissions(main.model, &CVeltropeAppModel::screenLocked);
    Choose(menus, "Lock Screen");
    EXPECT_EQ(*locks, 1);
    EXPECT_TRUE(main.window->property("locked").toBool());

    // The help pages themselves, no tag's page.
    OpenedLinks opened;
    // Qt keeps URL handlers by scheme, so the handler has to be set for the very scheme the web
    // site's address uses; otherwise the link would go to the system's browser.
    const QString scheme = QString::fromLatin1(GetEndpoint(WebService::WebSite).https ? "https" : "http");
    QDesktopServices::setUrlHandler(scheme, &opened, "open");
    Choose(menus, "Help");
    // Taken back at once, because the handler object is a local of this test and Qt would keep a
    // pointer to it.
    QDesktopServices::unsetUrlHandler(scheme);
    const std::string help = EndpointText(GetEndpoint(WebService::WebSite)) + "/ostrel-help/index.htm";
    // Comparing the whole list also proves that the page was opened exactly once.
    EXPECT_EQ(opened.links, std::vector<QString> { QString::fromStdString(help) });
}

// With no program on the path to start a browser, Help says so rather than
// doing nothing.
TEST(MainMenu, HelpWithoutABrowserSaysSoInTheStatusLine)
{
    // Makes opening a link fail by hiding every program from the search, then expects the address
    // in the status line, where the user can still read it.
    MainWindow main(kNoChart);
    RecordedMenus menus;
    main.Click(main.MenuButton());
    ASSERT_EQ(menus.menus.size(), 1u);
    // Kept so that the path can be put back: the environment belongs to the whole process, and
    // later tests run in it.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    // These two variables can name a browser directly, which would get round the empty path.
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    Choose(menus, "Help");
    qputenv("PATH", path);
    // Lets queued events run before the status text is read from the model.
    QCoreApplication::processEvents();
    const std::string help = EndpointText(GetEndpoint(WebService::WebSite)) + "/ostrel-help/index.htm";
    EXPECT_EQ(main.model->statusText().toStdString(), "No web browser could open " + help);
}

// Follows one editing session: choosing the entry, selecting and moving an item, opening the pages
// list, and Done. The layout file is read back at the end to show that the move reached the disk.
TEST(MainMenu, EditLayoutArrangesThePagesUntilDoneWhichSavesAndClearsTheSelection)
{
    MainWindow main(kNoChart);
    RecordedMenus menus;
    RecordedMessageBoxes boxes;
    const std::string layout = CDisplayViewArrangementSet::LayoutPath();
    const std::string backup = layout + ".backup";
    // A backup left by an earlier run would satisfy the later PathExists check, so it is removed
    // to prove that Edit Layout writes one.
    std::remove(backup.c_str());
    QQuickItem* pagesButton = main.Item("pagesButton");
    ASSERT_NE(pagesButton, nullptr);
    EXPECT_FALSE(pagesButton->isVisible());
    main.Click(main.MenuButton());
    Choose(menus, "Edit Layout");
    EXPECT_TRUE(pagesButton->isVisible());
    EXPECT_TRUE(main.model->Arrangements().arranging);
    // The flag of the arrangements and the state of the page's item are separate, so both are
    // checked here and again after Done.
    EXPECT_TRUE(main.page1->arranging()) << "the page's window was not told";
    // Arranging counts as an open dialog for the rest of the program, although no dialog window is
    // shown.
    EXPECT_TRUE(CVeltropeAppModel::IsDialogOpen());
    EXPECT_TRUE(main.model->showDoneButton());
    EXPECT_TRUE(PathExists(backup));
    ASSERT_EQ(boxes.boxes.size(), 1u) << "the hint";
    EXPECT_EQ(boxes.boxes[0].owner.item, main.MenuButton());

    // The item at the top left, selected below the Done button and moved
    // right.
    CDisplayView& page = *main.CurrentPage();
    // The layout has a single item, so the first one by layer is the one at the top left.
    const CDisplayView::CItemArrangement::Rect box
        = page.Arrangement().ItemRect(*page.Arrangement().LiveItemsByLayer().begin()->second);
    // Five pixels inside the lower left corner: still on the item, but clear of the Done button
    // that covers its upper part. The rectangle is in page coordinates and has to be mapped to the
    // window's.
    const QPoint press = main.page1->mapToScene(QPointF(box.left + 5, box.bottom - 5)).toPoint();
    QTest::mousePress(main.window, Qt::LeftButton, {}, press);
    // Released where it was pressed, so the gesture selects the item and does not drag it.
    QTest::mouseRelease(main.window, Qt::LeftButton, {}, press);
    ASSERT_NE(page.SelectedItem(), nullptr);
    QTest::keyClick(main.window, Qt::Key_Right);
    // One key press moves the item by one grid column, here from 0 to 1.
    EXPECT_EQ(page.SelectedItem()->Settings().column, 1);

    // The Pages button opens the pages list.
    main.Click(pagesButton);
    // The dialog can be deleted once it closes; the QPointer then turns null instead of dangling.
    const QPointer<CDlg_pages_list> pagesList = main.window->findChild<CDlg_pages_list*>();
    ASSERT_TRUE(pagesList && WaitOpen(pagesList));
    ASSERT_TRUE(CloseThroughFrame(pagesList, 1));

    // Done has to undo all that Edit Layout switched on: the checks below mirror the ones made
    // above, with the selection added.
    main.Click(main.Item("doneButton"));
    EXPECT_FALSE(pagesButton->isVisible());
    EXPECT_FALSE(main.model->Arrangements().arranging);
    EXPECT_FALSE(main.page1->arranging());
    EXPECT_EQ(page.SelectedItem(), nullptr);
    EXPECT_EQ(main.page1->selectionBox(), QRectF());
    EXPECT_FALSE(CVeltropeAppModel::IsDialogOpen());
    EXPECT_FALSE(main.model->showDoneButton());
    // Reads the file into a fresh set, not the one in memory, so the check fails if Done changed
    // the state without saving it.
    CDisplayViewArrangementSet saved;
    ASSERT_TRUE(saved.ReadFromFile(layout));
    EXPECT_EQ(saved.PageSets().at(0)->Pages().at(0)->Arrangement().Settings().at(0)->column, 1);
}

// A save of the page layout during the run whose write fails says so in the
// status line, not only in the log: a page or a layout handed in, "Remove
// item" of a cell menu and "Done" of the layout editing.
TEST(MainMenu, ALayoutSaveThatFailsDuringTheRunIsSaidInTheStatusLine)
{
    MainWindow main(kNoChart);
    RecordedMenus menus;
    RecordedMessageBoxes boxes;
    const std::string page = TestHome() + "/depth.dvpage";
    {
        // Builds the page to hand in from a set of its own, so that making the file leaves the
        // program's arrangements alone.
        CDisplayViewArrangementSet other;
        std::istringstream in("screen 800 480\npage\nitem 9003 2 3 10 12 5\n");
        std::string error;
        ASSERT_TRUE(ReadLayoutDescription(in, other, error)) << error;
        ASSERT_TRUE(other.PageSets()[0]->Pages()[0]->SavePath(page, {}, CDisplayView::kPageFileTypeId));
    }
    const std::string layout = CDisplayViewArrangementSet::LayoutPath();
    const std::string handedLayout = TestHome() + "/handed.pstf";
    // Written while saving still works; it holds the present pages, so handing it in later brings
    // back a usable layout.
    ASSERT_TRUE(main.model->Arrangements().SaveToFile(handedLayout));
    const auto editLayout = [&] {
        main.Click(main.MenuButton());
        Choose(menus, "Edit Layout");
    };
    const auto import = [&main](const std::string& path) {
        CBounds box;
        ASSERT_TRUE(ImportFileOfAnyType({ main.model }, path, box)) << path;
    };
    // The two steps are kept apart because entering the layout editing is preparation, and just
    // the save made by act may fail.
    struct Case {
        const char* what;
        std::function<void()> before; // with the layout file writable
        std::function<void()> act;
    };
    const Case cases[] = {
        { "a page handed in", [] {}, [&] { import(page); } },
        { "a layout handed in", [] {}, [&] { import(handedLayout); } },
        { "Remove item", editLayout,
            [&] {
                CDisplayView& shown = *main.CurrentPage();
                // Recomputed inside the step, since the cases before it may have replaced the page
                // or its items.
                const CDisplayView::CItemArrangement::Rect box
                    = shown.Arrangement().ItemRect(*shown.Arrangement().LiveItemsByLayer().begin()->second);
                // A right press on an item while arranging opens the cell menu that holds "Remove
                // item".
                ASSERT_TRUE(shown.rightMouseDown(box.left + 5, box.bottom - 5));
                CActionSheetItem* remove = menus.Entry("Remove item");
                ASSERT_NE(remove, nullptr);
                remove->activate();
            } },
        { "Done of the layout editing",
            [&] {
                editLayout();
                // This case changes no item itself, so the set is marked as changed to give Done
                // something to save.
                main.model->Arrangements().MarkModified();
            },
            [&] { main.Click(main.Item("doneButton")); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        ClearStatusText();
        // The model follows the status line with a delay. Without this wait the message of the
        // previous case could pass for the one expected now.
        ASSERT_TRUE(WaitUntil([&] { return main.model->statusText().isEmpty(); }));
        // A folder stands where the layout file belongs.
        std::remove(layout.c_str());
        // Opening a folder for writing as a file fails even for a user who may write everywhere,
        // which a read-only file would not ensure. The file has to be removed first, as a folder
        // can't be made over it.
        ASSERT_TRUE(CreateDirectoryRecursive(layout));

        c.act();
        // The text is waited for rather than read once, because it reaches the model after the
        // action has returned.
        EXPECT_TRUE(WaitUntil([&] {
            return main.model->statusText() == QStringLiteral("The page layout could not be saved");
        })) << main.model->statusText().toStdString();

        // The order matters: with the folder gone, the click on Done below can save, and the
        // layout editing ends before the next case begins.
        ASSERT_TRUE(DeleteRecursive(layout));
        if (main.model->Arrangements().arranging)
            main.Click(main.Item("doneButton"));
        // Proves that saving works again, so that a failure in the next case comes from its own
        // folder.
        main.model->Arrangements().MarkModified();
        ASSERT_TRUE(main.model->Arrangements().Save());
    }
}

// Runs the program's own event loop, answers the question first with No and later with Yes, and
// measures the time from Yes to the end of the loop. What is to be checked is copied into locals,
// since the window is gone when the loop returns.
TEST(MainMenu, QuitAppAsksFirstAndEndsTheEventLoop300MillisecondsAfterYes)
{
    // Optional, so that the recorders can be made inside the callback, when the window exists, and
    // taken away after the run.
    std::optional<RecordedMenus> menus;
    std::optional<RecordedMessageBoxes> boxes;
    std::vector<RecordedMessageBox> asked;
    // Handles guard their item, which goes with the window: kept as asked.
    std::vector<const QObject*> askedAt;
    QQuickItem* menuButton = nullptr;
    bool runningAfterNo = false;
    QElapsedTimer sinceYes;
    // Until the event loop ended, before the window and the data go.
    qint64 tookMs = -1;
    // The signal comes when the event loop ends, before the window is torn down, so teardown time
    // is not counted. Without a Yes the timer is not valid, and the -1 fails the check for 300 ms.
    const QMetaObject::Connection loopEnded = QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, [&] { tookMs = sinceYes.isValid() ? sinceYes.elapsed() : -1; });
    const int result = RunMainWindowWith([&](QQuickWindow* window) {
        auto* model = window->findChild<CVeltropeAppModel*>(QStringLiteral("theApp"));
        menuButton = window->findChild<QQuickItem*>(QStringLiteral("menuButton"));
        ASSERT_NE(model, nullptr);
        ASSERT_NE(menuButton, nullptr);
        menus.emplace();
        // Captures the model and the button by value and the rest by reference: a copy of this
        // lambda lives on in the timer below, after the callback's own locals are gone, while the
        // referenced objects belong to the test.
        const auto quit = [&menus, &boxes, &asked, &askedAt, model, button = menuButton](int answer) {
            // Replaces the recorder by one giving the new answer, 0 for Yes and 1 for No. The old
            // recorder's boxes go with it, so each question is copied to asked right after it was
            // put.
            boxes.emplace(answer);
            model->onMenuButtonClicked(button);
            Choose(*menus, "Quit App");
            asked.insert(asked.end(), boxes->boxes.begin(), boxes->boxes.end());
            for (const RecordedMessageBox& box : boxes->boxes)
                askedAt.push_back(box.owner.item);
        };
        quit(1);
        // 500 ms is longer than the 300 ms of a quit. Had No started one, the loop would have
        // ended before this timer, and runningAfterNo would still be false.
        QTimer::singleShot(500, window, [&runningAfterNo, &sinceYes, quit] {
            runningAfterNo = true;
            // Started before the entry is chosen, so the measured time includes the whole delay
            // and cannot fall short of it through the test's own work.
            sinceYes.start();
            quit(0);
        });
    });
    // The connected lambda refers to locals of this test, while the application object outlives
    // them.
    QObject::disconnect(loopEnded);
    boxes.reset();
    menus.reset();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(runningAfterNo) << "No ended the program";
    ASSERT_EQ(asked.size(), 2u);
    for (const RecordedMessageBox& box : asked) {
        EXPECT_EQ(box.title, "Please confirm");
        EXPECT_EQ(box.text, "Are you sure you want to exit the app?");
    }
    // Just the addresses are compared; the items themselves went with the window and must not be
    // used here.
    EXPECT_EQ(askedAt, (std::vector<const QObject*> { menuButton, menuButton }));
    // Not before 300 ms; the upper bound only tells a delay from a second
    // wait, with room for a loaded machine and the sanitizers' builds.
    EXPECT_GE(tookMs, 300);
    EXPECT_LT(tookMs, 5000);
}

// Opens the map settings in two ways and closes them with either code. Accepting, code 0, must
// empty the tile cache of both charts, announce one new scale bar each and write the settings;
// closing with code 1 must leave all three as they were.
TEST(LayoutEditMenu, MapSettingsAcceptedFlushesEveryChartOfThePageRedrawsItsScaleBarAndSaves)
{
    InstallMaps({ kHarbour });
    // The dialog asks for the page set when it needs it, so the lambda may be handed over before
    // the window exists.
    InstallMapSettingsDialog([] { return CVeltropeAppModel::Instance()->Arrangements().GetCurrentPageSet(); });
    MainWindow main(kTwoCharts);
    // The second member points to the running count of scaleBarChanged emissions of this chart's
    // window.
    struct Chart {
        CQuickChartView* view;
        int* scaleBars;
    };
    std::vector<Chart> charts;
    for (const auto& [layer, item] : main.CurrentPage()->Arrangement().LiveItemsByLayer()) {
        // A cast to a reference throws for an item that is no chart, so a change of the layout is
        // noticed here.
        auto& chart = dynamic_cast<CDisplayViewQuickChart&>(*item);
        chart.openMapFile(MapPath(kHarbour));
        chart.View()->GotoLocation({}, kLat, kLon, true);
        auto* window = dynamic_cast<CDVI_QuickChart_Window*>(chart.ChartWindow());
        ASSERT_NE(window, nullptr);
        charts.push_back({ chart.View(), CountEmissions(window, &CDVI_QuickChart_Window::scaleBarChanged) });
    }
    ASSERT_EQ(charts.size(), 2u);
    // Ticks the heartbeat and grabs the window, which renders it, until each chart holds at least
    // one tile. An emptied cache proves nothing unless it was filled before.
    const auto tilesDrawn = [&] {
        return WaitUntil([&] {
            CHeartbeat::Tick();
            main.window->grabWindow();
            return std::all_of(
                charts.begin(), charts.end(), [](const Chart& c) { return c.view->Cache().CachedTileCount() > 0; });
        });
    };
    // The right press further down has to open the chart item's edit menu, which belongs to the
    // arranging state.
    main.model->Arrangements().arranging = true;
    ChartViewSettings& settings = QuickChartViewSettings();
    const bool zooming = settings.changeScaleByZooming;
    // Loads the file anew on each call, so that it tells what was saved and not what the settings
    // in memory hold.
    const auto savedZooming = [] {
        KeyValueFile saved;
        saved.Load(PersistantData::SettingsFilePath());
        return saved.GetString("CQuickChartView:change_scale_by_zooming");
    };

    // The same dialog from the chart item's edit menu and from the
    // settings pages.
    const struct {
        const char* what;
        std::function<void(RecordedMenus&)> open;
    } openings[] = {
        { "Map Settings",
            [&](RecordedMenus& menus) {
                main.model->CurrentPageItem()->rightMouseDown(100, 100);
                Choose(menus, "Map Settings");
            } },
        { "Settings, Map Options",
            [&](RecordedMenus&) {
                CGlobalSettingsType* page = CGlobalSettingsType::First();
                // The pages form a linked list that ends in null; the title is searched, so the
                // page's place in it doesn't matter.
                while (page && page->Title() != "Map Options")
                    page = page->Next();
                ASSERT_NE(page, nullptr);
                page->showDialog(VT_HWND { main.model->CurrentPageItem(), 0.0, 0.0 });
            } },
    };
    for (const auto& opening : openings) {
        // Code 1 comes first: it keeps the tiles and the file, and the flush of code 0 is then
        // made up for by tilesDrawn at the start of the next opening.
        for (const int code : { 1, 0 }) {
            SCOPED_TRACE(testing::Message() << opening.what << ", code " << code);
            ASSERT_TRUE(tilesDrawn());
            const std::string before = savedZooming();
            RecordedMenus menus;
            opening.open(menus);
            auto* dialog = main.window->findChild<CDlg_map_settings*>();
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(WaitOpen(dialog));
            // Changed and not yet saved, so that a save shows in the file.
            settings.changeScaleByZooming = !settings.changeScaleByZooming;
            const bool changed = settings.changeScaleByZooming;
            // Taken directly before closing and compared directly after it, before the test
            // renders again, as a new frame could refill an emptied cache.
            std::vector<std::size_t> tiles;
            std::vector<int> scaleBars;
            for (const Chart& chart : charts) {
                tiles.push_back(chart.view->Cache().CachedTileCount());
                scaleBars.push_back(*chart.scaleBars);
            }
            const QPointer<QQuickItem> closing(dialog);
            dialog->closeDialog(code);
            for (std::size_t i = 0; i < charts.size(); ++i) {
                // With 12 tiles and a count of 3 before, code 0 must give 0 tiles and a count of
                // 4, code 1 still 12 and 3.
                EXPECT_EQ(charts[i].view->Cache().CachedTileCount(), code == 0 ? 0u : tiles[i]) << i;
                EXPECT_EQ(*charts[i].scaleBars, scaleBars[i] + (code == 0 ? 1 : 0)) << i;
            }
            EXPECT_EQ(savedZooming(), code == 0 ? (changed ? "1" : "0") : before);
            // The next round looks the dialog up by type, so the closed one must be gone or it
            // would be found again.
            ASSERT_TRUE(WaitGone(closing));
        }
    }
    // The settings are shared by the whole program: the value from before the test goes back into
    // memory and into the file, for the tests that follow.
    settings.changeScaleByZooming = zooming;
    ASSERT_TRUE(SaveQuickChartViewSettings());
    SetMapSettingsDialogHandler(nullptr);
}

// Each case builds its own window, sets the chart and the fix, and counts the marks around the
// menu entry. The chart's middle wins over the fix; without a chart a complete and valid fix is
// needed.
TEST(OverlaysMenu, AddNewMarkMarksTheChartsMiddleElseTheFixElseNothing)
{
    InstallMaps({ kHarbour });
    struct Case {
        const char* what;
        const char* layout;
        double fixLat;
        double fixLon;
        bool marked;
        double lat; // of the new mark
        double lon;
        double tolerance;
    };
    // The fix at 50, 3 differs from the chart's place, so the mark shows which of them was used. A
    // chart's middle goes through the view's projection and gets a tolerance of 0.001 degrees; the
    // fix must be taken over exactly, hence 0. A latitude of 95 exceeds 90 and counts as no fix.
    const Case cases[] = {
        { "a chart, the fix elsewhere", kOneChart, 50.0, 3.0, true, kLat, kLon, 1e-3 },
        { "no chart, a fix", kNoChart, 50.0, 3.0, true, 50.0, 3.0, 0.0 },
        { "no chart, no fix", kNoChart, kNoCoordinate, kNoCoordinate, false, 0, 0, 0 },
        { "no chart, a latitude alone", kNoChart, 50.0, kNoCoordinate, false, 0, 0, 0 },
        { "no chart, a latitude beyond the pole", kNoChart, 95.0, 3.0, false, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow main(c.layout);
        if (CVeltropeAppModel::FindChartView(false))
            main.ShowMap(kHarbour);
        // Set after the map is shown, and in each case, since the own ship's position is shared
        // and would otherwise carry over.
        OwnShip().latitude = c.fixLat;
        OwnShip().longitude = c.fixLon;
        RecordedMenus menus;
        main.Click(main.OverlaysButton());
        ASSERT_EQ(menus.menus.size(), 1u);
        EXPECT_EQ(menus.windows[0].item, main.OverlaysButton());
        EXPECT_EQ(menus.windows[0].y, 10.0);
        // Counted per case, as marks made by an earlier case may still be there.
        const std::size_t before = MarkManager().GetMarks().size();
        Choose(menus, "Add New Mark");
        ASSERT_EQ(MarkManager().GetMarks().size(), before + (c.marked ? 1 : 0));
        if (c.marked) {
            // The new mark is the last in the list, so back() is the one to look at.
            const COverlayMark& mark = *MarkManager().GetMarks().back();
            EXPECT_NEAR(mark.latitude, c.lat, c.tolerance);
            EXPECT_NEAR(mark.longitude, c.lon, c.tolerance);
        }
    }
}

// The kind of pointer decides how a route begins: with a mouse it starts empty and waits for the
// first tap, with touch it starts with one waypoint at the chart's middle.
TEST(OverlaysMenu, AddNewRouteDrawsOnTheChartTapByTapForTheMouseAndFromItsMiddleForTouch)
{
    InstallMaps({ kHarbour });
    struct Case {
        const char* what;
        const char* layout;
        bool touch;
        bool drawing;
        std::size_t waypoints;
    };
    const Case cases[] = {
        { "a chart, a mouse", kOneChart, false, true, 0 },
        { "a chart, touch", kOneChart, true, true, 1 },
        { "a chart on another page, a mouse", kChartOnPageTwo, false, true, 0 },
        { "no chart", kNoChart, false, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow main(c.layout);
        if (CVeltropeAppModel::FindChartView(false))
            main.ShowMap(kHarbour);
        main.model->SetPointerInput(c.touch, false);
        RecordedMenus menus;
        RecordedMessageBoxes hints;
        // Calls the slot rather than clicking, so that no mouse event reaches the window after the
        // pointer kind was set.
        main.model->onOverlaysButtonClicked(main.OverlaysButton());
        Choose(menus, "Add New Route");
        // Null while no route is being drawn, which is the expected result without a chart.
        COverlayRoute* route = MarkManager().RouteBeingDrawn();
        ASSERT_EQ(route != nullptr, c.drawing);
        if (route) {
            ASSERT_EQ(route->waypoints.size(), c.waypoints);
            if (c.waypoints) {
                EXPECT_NEAR(route->waypoints.front()->latitude, kLat, 1e-3);
                EXPECT_NEAR(route->waypoints.front()->longitude, kLon, 1e-3);
            }
            // The drawing state lies in the shared mark manager; left open, it would look like a
            // route started by the next case.
            MarkManager().EndRouteDrawing();
        }
    }
}

TEST(OverlaysMenu, RecordTrackTurnsIntoStopRecordingWhileATrackIsRecorded)
{
    MainWindow main(kNoChart);
    RecordedMenus menus;
    // Opens the menu anew for each look and reads the latest one, because a menu already shown
    // keeps the entries it was built with.
    const auto entries = [&] {
        main.model->onOverlaysButtonClicked(main.OverlaysButton());
        return Outline(menus.menus.back()->root, 1);
    };
    const std::vector<std::string> stopped { "Overlays [3]", "List Overlays <qrc:/Overlays.png>",
        "Add New Mark <qrc:/add_mark.svg>", "Add New Route <qrc:/add_route.svg>", "Record Track <qrc:/record.svg>",
        "Search <qrc:/find_place.svg>", "Import <qrc:/import.svg>", "Cloud Sync <qrc:/cloud_sync.svg>" };
    std::vector<std::string> recording = stopped;
    // Index 0 is the title, so index 4 is the fourth real entry, "Record Track"; the rest of the
    // menu must stay the same.
    recording[4] = "Stop recording <qrc:/stop_recording.svg>";

    ASSERT_FALSE(TrackManager().IsRecording());
    EXPECT_EQ(entries(), stopped);
    Choose(menus, "Record Track");
    EXPECT_TRUE(TrackManager().IsRecording());
    EXPECT_EQ(entries(), recording);
    Choose(menus, "Stop recording");
    EXPECT_FALSE(TrackManager().IsRecording());
    EXPECT_EQ(entries(), stopped);
}

// Stands in for the sign-in dialog, notes the item it was asked at and reports that nobody signed
// in, so the sync ends without an account.
TEST(OverlaysMenu, CloudSyncAsksToSignInAtTheOverlaysButton)
{
    MainWindow main(kNoChart);
    RecordedMenus menus;
    std::vector<QObject*> askedAt;
    SetCloudSignInHandler([&askedAt](VT_HWND owner, const std::string&, CloudSignedIn done) {
        askedAt.push_back(owner.item);
        // The answer is given through done; returning true tells the caller that the request was
        // taken.
        done(false, {});
        return true;
    });
    main.model->onOverlaysButtonClicked(main.OverlaysButton());
    Choose(menus, "Cloud Sync");
    // The handler writes to a local of this test, so the sync has to be over before the handler is
    // removed and the local goes.
    EXPECT_TRUE(WaitUntil([] { return !CloudSync().IsRunning(); }));
    SetCloudSignInHandler(nullptr);
    EXPECT_EQ(askedAt, std::vector<QObject*> { main.OverlaysButton() });
}

// Two ways to the same list. The first one has to be closed before the key is pressed, or the
// second search would find it and prove nothing about the key.
TEST(OverlaysMenu, ListOverlaysAndKeyLOpenTheOverlayListAtTheOverlaysButton)
{
    MainWindow main(kNoChart);
    RecordedMenus menus;
    main.model->onOverlaysButtonClicked(main.OverlaysButton());
    Choose(menus, "List Overlays");
    auto* list = main.window->findChild<CDlg_overlay_list*>();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->Model(), nullptr);
    ASSERT_TRUE(CloseThroughFrame(list, 1));

    QTest::keyClick(main.window, Qt::Key_L);
    list = main.window->findChild<CDlg_overlay_list*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(CloseThroughFrame(list, 1));
}

// First checks that the search opens with a chart and not without one, and finds a place from the
// file beside the map. Then it takes a map that has no place names and searches the user's marks
// instead.
TEST(OverlaysMenu, SearchOpensTheFindPlaceDialogOverThePlaceNamesBesideTheChart)
{
    InstallMaps({ kHarbour, kCoast });
    // One line per place with tabs between group, latitude, longitude and name; the group "Towns"
    // becomes the node looked up in the dialog's tree.
    placewriter::PlaceFile places;
    std::string error;
    ASSERT_TRUE(placewriter::ReadPlaceList("Towns\t52.5\t4.5\tUrk\n", places, error)) << error;
    // The place file has the map's path with the extension changed to .vtq, which is how the
    // search finds it.
    WriteFile(ReplaceFileExtension(MapPath(kHarbour), ".vtq"), placewriter::PlaceFileBytes(places));
    InstallFindPlaceDialog();
    for (const char* layout : { kNoChart, kOneChart }) {
        MainWindow main(layout);
        const bool charted = CVeltropeAppModel::FindChartView(false) != nullptr;
        if (charted)
            main.ShowMap(kHarbour);
        RecordedMenus menus;
        main.model->onOverlaysButtonClicked(main.OverlaysButton());
        Choose(menus, "Search");
        auto* dialog = main.window->findChild<CDlgFindPlace*>();
        ASSERT_EQ(dialog != nullptr, charted) << "a dialog opens only with a chart";
        if (!dialog)
            continue;
        // Typed in small letters although the place is "Urk", so the match must ignore case.
        dialog->onChangedSearch("urk");
        TreeViewNode* towns = dialog->Model()->root.FindByPath("Towns", ':');
        ASSERT_NE(towns, nullptr);
        ASSERT_EQ(towns->ChildCount(), 1);
        EXPECT_EQ(towns->children[0]->text, "Urk");
    }

    // A map without place names, looked up at the store a moment ago, and
    // no place file used before: the dialog opens all the same and searches
    // the user's objects.
    WriteFile(RedirectFilePath("coast", "vtq"), "none\n");
    std::remove(DefaultRedirectFilePath("vtq").c_str());
    // The one thing that the search can find on this map, so the count of 1 below is exact.
    MarkAt(kLat, kLon, "Urk quay");
    MainWindow main(kOneChart);
    main.ShowMap(kCoast);
    RecordedMenus menus;
    main.model->onOverlaysButtonClicked(main.OverlaysButton());
    Choose(menus, "Search");
    auto* dialog = main.window->findChild<CDlgFindPlace*>();
    ASSERT_NE(dialog, nullptr);
    dialog->onChangedSearch("urk");
    // The lack of a place file is told as an entry in the results, beside the marks that were
    // found.
    EXPECT_NE(dialog->Model()->root.FindByPath("No placename database. Try search using another map", ':'), nullptr);
    TreeViewNode* marks = dialog->Model()->root.FindByPath("Overlays:Marks", ':');
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->ChildCount(), 1);
    EXPECT_EQ(marks->ChildAt(0)->text, "Urk quay");
    // Marks and the handler outlast the window, so both are cleared for later tests.
    MarkManager().DeleteAll();
    SetFindPlaceHandler(nullptr);
}

// Imports files directly and then through the menu with a chooser that answers at once. A file
// that can't be read is passed over, and the import succeeds if at least one was read.
TEST(OverlaysMenu, ImportReadsTheChosenGpxFilesSkippingBrokenOnesAndShowsThemOnTheChart)
{
    // A map around the tracks of the file, on the second page.
    const viewtest::MapSpec forest { "forest.vtc", 0.08, "Topo" };
    // Centred at 48.33, 8.13, close to the middle of the tracks, so that this map covers the place
    // the view is to show.
    viewtest::WriteViewMap(forest, 48.33, 8.13);
    // The chart list is made anew after the map was written, and before the window, so that it
    // knows the new file.
    CChartList::CreateInstance();
    const std::string tracks = std::string(OSTREL_TEST_DATA_DIR) + "/gpx/black-forest-tracks.gpx";
    const std::string broken = TestHome() + "/broken.gpx";
    // Well-formed XML whose root is not gpx: it has a trk element, yet must not be read as a track
    // file.
    WriteFile(broken, "<kml><trk/></kml>");
    const std::string missing = TestHome() + "/missing.gpx";
    MainWindow main(kChartOnPageTwo);
    RecordedMessageBoxes boxes;

    EXPECT_FALSE(ImportChosenGpxFiles({ broken, missing }));
    EXPECT_EQ(main.CurrentPage(), main.Page(0, 0)) << "nothing read, nothing shown";

    std::vector<FileRequest> requests;
    // Keeps the request for the checks below and answers with the broken file first, so that the
    // import has to go on after a failure to reach the tracks.
    SetFileChooserHandler([&](const FileRequest& request, FileChosen, FilesChosen many) {
        requests.push_back(request);
        many({ broken, tracks });
        return true;
    });
    RecordedMenus menus;
    main.model->onOverlaysButtonClicked(main.OverlaysButton());
    const std::size_t tracksBefore = TrackManager().Tracks().size();
    Choose(menus, "Import");
    // The handler refers to locals of this test and must not outlive them.
    SetFileChooserHandler(nullptr);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].owner.item, main.OverlaysButton());
    EXPECT_EQ(requests[0].mimeType, "application/gpx+xml");
    EXPECT_EQ(requests[0].extension, "gpx");
    EXPECT_TRUE(requests[0].multiple);
    EXPECT_GT(TrackManager().Tracks().size(), tracksBefore);
    EXPECT_TRUE(boxes.boxes.empty()) << "the broken file is skipped without a message";

    // The chart's page shows, its view around the tracks.
    EXPECT_EQ(main.CurrentPage(), main.Page(0, 1));
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
    ASSERT_NE(chart, nullptr);
    // The result is left aside on purpose: the ASSERT that follows makes the same comparison and
    // prints both paths if the wait ran out.
    WaitUntil([&] { return chart->View()->GetCurrentMapPath() == MapPath(forest); });
    ASSERT_EQ(chart->View()->GetCurrentMapPath(), MapPath(forest));
    CBounds shown;
    CVeltropeAppModel::GetViewBounds(shown, false);
    // The figures are the edges of the tracks: the middle is (48.2636040 + 48.3934990) / 2 =
    // 48.32855 in latitude and 8.13464 in longitude. The middles are compared, not the edges, as
    // the view may show more than the tracks.
    EXPECT_NEAR((shown.minLat + shown.maxLat) / 2, (48.2636040 + 48.3934990) / 2, 0.01);
    EXPECT_NEAR((shown.minLon + shown.maxLon) / 2, (8.0465623 + 8.2227209) / 2, 0.01);

    EXPECT_TRUE(ImportChosenGpxFiles({ broken, tracks })) << "one of two read";
}

// The six chart buttons of the model's QML interface.
struct ChartButton {
    // A name rather than a member pointer, since the test calls the slot through the meta-object,
    // as QML does.
    const char* slot;
    // Checks the effect on the view, given what was before.
    std::function<void(CQuickChartView& view, double scaleBefore, std::size_t marksBefore)> check;
};

// The checks assume a view that starts on the coast map, unlocked, at the fixtures' place. A
// smaller scale value is closer in. From the coast map a long plus leads to the harbour map and a
// long minus to the ocean map.
const ChartButton kChartButtons[] = {
    { "onPressPlusButton",
        [](CQuickChartView& view, double scale, std::size_t) { EXPECT_LT(view.GetScaleAtCentre(), scale); } },
    { "onPressMinusButton",
        [](CQuickChartView& view, double scale, std::size_t) { EXPECT_GT(view.GetScaleAtCentre(), scale); } },
    { "onLongPressPlusButton",
        [](CQuickChartView& view, double, std::size_t) { EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kHarbour)); } },
    { "onLongPressMinusButton",
        [](CQuickChartView& view, double, std::size_t) { EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kOcean)); } },
    { "onPressUserButton", [](CQuickChartView& view, double, std::size_t) { EXPECT_TRUE(view.IsGPSLocked()); } },
    { "onLongPressUserButton",
        [](CQuickChartView&, double, std::size_t marks) {
            // ASSERT stops before back(), which needs a list that isn't empty.
            ASSERT_EQ(MarkManager().GetMarks().size(), marks + 1);
            EXPECT_NEAR(MarkManager().GetMarks().back()->latitude, kLat, 1e-3);
            EXPECT_NEAR(MarkManager().GetMarks().back()->longitude, kLon, 1e-3);
        } },
};

// Lets the zoom easing end.
void Settle(CQuickChartView& view)
{
    // A fixed number of steps, so the loop ends even if the easing doesn't.
    for (int step = 0; step < 50; ++step)
        view.AnimateStep();
}

// Each button begins from the same view, so the order of the table has no influence on the result.
TEST(ChartButtons, ActOnTheChartOfTheCurrentPage)
{
    InstallMaps({ kHarbour, kCoast, kOcean });
    MainWindow main(kOneChart);
    for (const ChartButton& button : kChartButtons) {
        SCOPED_TRACE(button.slot);
        CQuickChartView& view = main.ShowMap(kCoast);
        // The scale still moves while the zoom eases. Settled before reading it and again after
        // the press, the comparison sees the button's effect alone.
        Settle(view);
        const double scale = view.GetScaleAtCentre();
        const std::size_t marks = MarkManager().GetMarks().size();
        // Returns false if the model has no such slot, so a renamed button fails here rather than
        // in its check.
        ASSERT_TRUE(QMetaObject::invokeMethod(main.model, button.slot));
        Settle(view);
        button.check(view, scale, marks);
    }
}

// Five of the buttons must leave the page and the marks alone when the page has no chart. The user
// button comes last and outside the loop, because it changes the page and the others would then
// find a chart.
TEST(ChartButtons, WithoutAChartOnTheCurrentPageOnlyTheUserButtonSwitchesToOne)
{
    InstallMaps({ kHarbour, kCoast, kOcean });
    MainWindow main(kChartOnPageTwo);
    const std::size_t marks = MarkManager().GetMarks().size();
    for (const ChartButton& button : kChartButtons) {
        if (std::string(button.slot) == "onPressUserButton")
            continue;
        SCOPED_TRACE(button.slot);
        ASSERT_TRUE(QMetaObject::invokeMethod(main.model, button.slot));
        EXPECT_EQ(main.CurrentPage(), main.Page(0, 0));
    }
    // Covers the long press of the user button, which adds a mark where a chart is shown.
    EXPECT_EQ(MarkManager().GetMarks().size(), marks);

    ASSERT_TRUE(QMetaObject::invokeMethod(main.model, "onPressUserButton"));
    EXPECT_EQ(main.CurrentPage(), main.Page(0, 1));
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->View()->IsGPSLocked());
}

// Tries three mouse buttons on both window buttons, then the key Q, and last the two states in
// which one of the buttons is hidden.
TEST(MainWindowButtons, OpenTheirMenusOnAnyButtonAndKeyQWhileShown)
{
    MainWindow main(kNoChart);
    RecordedMenus menus;
    struct Case {
        const char* button;
        Qt::MouseButton mouse;
        const char* title;
    };
    const Case cases[] = {
        { "menuButton", Qt::LeftButton, "Main Menu" },
        { "menuButton", Qt::RightButton, "Main Menu" },
        { "menuButton", Qt::TaskButton, "Main Menu" },
        { "overlaysButton", Qt::LeftButton, "Overlays" },
        { "overlaysButton", Qt::RightButton, "Overlays" },
        { "overlaysButton", Qt::TaskButton, "Overlays" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.mouse));
        // Both lists are emptied, so that the size of 1 and the index 0 refer to this click.
        menus.menus.clear();
        menus.windows.clear();
        main.Click(main.Item(c.button), c.mouse);
        ASSERT_EQ(menus.menus.size(), 1u);
        EXPECT_EQ(menus.menus[0]->title, c.title);
        EXPECT_EQ(menus.windows[0].item, main.Item(c.button));
    }

    menus.menus.clear();
    QTest::keyClick(main.window, Qt::Key_Q);
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.menus[0]->title, "Main Menu");
    // The handles were not cleared before the key press, so the latest one is read with back().
    EXPECT_EQ(menus.windows.back().item, main.MenuButton());

    // The Done button takes the menu button's place, and the key.
    CVeltropeAppModel::SetDoneButtonFunction([] {});
    EXPECT_FALSE(main.MenuButton()->isVisible());
    QTest::keyClick(main.window, Qt::Key_Q);
    // Still the one menu from the first press of Q: with the menu button hidden the key opens no
    // second one.
    EXPECT_EQ(menus.menus.size(), 1u);
    // Running the callback also ends the Done state, which brings the menu button back.
    CVeltropeAppModel::RunDoneButtonCallback();
    EXPECT_TRUE(main.MenuButton()->isVisible());

    // While the layout is arranged the overlays button goes.
    EXPECT_TRUE(main.OverlaysButton()->isVisible());
    main.model->Arrangements().arranging = true;
    // The flag is set directly, not through Edit Layout, so the page has to be invalidated for the
    // window to take notice; the same holds when it is cleared.
    main.page1->Invalidate();
    EXPECT_FALSE(main.OverlaysButton()->isVisible());
    main.model->Arrangements().arranging = false;
    main.page1->Invalidate();
    EXPECT_TRUE(main.OverlaysButton()->isVisible());
}

} // namespace
