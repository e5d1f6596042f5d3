// Menus, sheets and row menus chosen from after their object or their owner
// went, in the main window: a landscape screen whose page holds a chart
// item, and a portrait screen without one. An entry acts on its own object,
// found again by its serial, or on nothing, saying so; what it opens opens
// at the main window once the item it was asked at went. The memory faults
// these stood for show under AddressSanitizer.

#include "app/FileImport.h"
#include "app/MessageBoxDlg.h"
#include "app/adaptors/QuickChartWindow.h"
#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/Dlg_edit_mark.h"
#include "app/dialogs/Dlg_edit_route.h"
#include "app/dialogs/Dlg_edit_track.h"
#include "app/dialogs/Dlg_map_list.h"
#include "app/dialogs/Dlg_overlay_list.h"
#include "app/treeview/TreeViewTemplate.h"
#include "charts/view/QuickChartView.h"
#include "core/geometry/Bounds.h"
#include "core/web/Endpoints.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "displayviews/ItemArrangement.h"
#include "overlays/base/ObjectEditor.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "shell/MessageBoxes.h"
#include "shell/TreeModel.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MapListFixture.h"
#include "tests/charts/view/ChartViewFixtures.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/HeldFileChooser.h"
#include "tests/support/RecordedMenus.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr const char* kLayout = "screen 800 600\npage\nitem 111 0 0 38 64 2\n"
                                "screen 480 800\npage\nitem 9001 0 0 10 10 5\n";
constexpr int kYes = 0;
using Objects = std::vector<const CSyncable*>;

class StaleEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallMessageBoxes();
        InstallMarkEditor();
        InstallRouteEditor();
        InstallTrackEditor();
        InstallMapListDialog();
        viewtest::InstallMaps({ viewtest::kHarbour, viewtest::kOcean });
        // Route optimisations ask the loopback server, which knows no route.
        SetEndpoint(WebService::RouteDirections, { false, LoopbackHttpServer::Host(), server.Port() });
        Start();
    }
    void TearDown() override
    {
        Stop();
        CObjectEditor<COverlayMark>::Install(nullptr);
        CObjectEditor<COverlayRoute>::Install(nullptr);
        CObjectEditor<COverlayTrack>::Install(nullptr);
        SetMessageBox3Handler(nullptr);
    }

    // A new main window over new objects: a mark, a route of three
    // waypoints and a track near the chart's middle.
    void Start()
    {
        window = std::make_unique<MainWindowFixture>(kLayout);
        ASSERT_TRUE(window->Resize(800, 600));
        menus = std::make_unique<RecordedMenus>();
        chart = CVeltropeAppModel::FindChartView(false);
        ASSERT_NE(chart, nullptr);
        chart->openMapFile(viewtest::MapPath(viewtest::kHarbour));
        mark = MarkAt(viewtest::kLat, viewtest::kLon, "Buoy");
        route = RouteThrough({ { viewtest::kLat + 0.001, viewtest::kLon }, { viewtest::kLat + 0.002, viewtest::kLon },
                                 { viewtest::kLat + 0.003, viewtest::kLon } },
            "Passage");
        track = &TrackManager().AddTrack(TrackManager().NewTrack());
        track->name = "Trail";
        for (int i = 0; i < 3; ++i)
            track->AddPoint(MakePoint(viewtest::kLat - 0.001 * i, viewtest::kLon, 1e9 + i), false);
    }
    void Stop()
    {
        menus.reset();
        window.reset();
        MarkManager().DeleteAll();
        TrackManager().DiscardAll();
    }
    void Restart()
    {
        Stop();
        Start();
    }

    COverlayMark& Middle() const { return **std::next(route->waypoints.begin()); }
    // The handle of the chart item, as a press on the chart gives it.
    VT_HWND ChartHwnd() const { return chart->GetItemHwnd(); }
    QQuickItem* DialogParent() const { return window->Item("dlgParent"); }
    std::string Status() const { return window->model->statusText().toStdString(); }

    void Choose(const std::string& entry)
    {
        CActionSheetItem* item = menus->Entry(entry);
        ASSERT_NE(item, nullptr) << entry;
        item->activate();
    }

    // The objects the open edit dialogs edit; each dialog grew in the main
    // window's dialog parent.
    std::vector<const CSyncable*> Edited() const
    {
        std::vector<const CSyncable*> edited;
        const auto add = [&](CVTDialog* dialog, const CSyncable* object) {
            if (dialog->IsClosing() || !object)
                return;
            EXPECT_EQ(dialog->parentItem(), DialogParent());
            edited.push_back(object);
        };
        for (CDlg_edit_mark* dialog : window->window->findChildren<CDlg_edit_mark*>())
            add(dialog, dialog->Mark());
        for (CDlg_edit_route* dialog : window->window->findChildren<CDlg_edit_route*>())
            add(dialog, dialog->Route());
        for (CDlg_edit_track* dialog : window->window->findChildren<CDlg_edit_track*>())
            add(dialog, dialog->Track());
        return edited;
    }

    // The open message box of the title, once it is open.
    CMessageBoxDlg* Box(const std::string& title) const
    {
        CMessageBoxDlg* found = nullptr;
        WaitUntil([&] {
            for (CMessageBoxDlg* box : window->window->findChildren<CMessageBoxDlg*>()) {
                if (!box->IsClosing() && box->title.toStdString() == title && WaitOpen(box))
                    found = box;
            }
            return found != nullptr;
        });
        return found;
    }

    // A page layout file of the description, as a second start hands one in.
    static std::string LayoutFile(const char* description)
    {
        CDisplayViewArrangementSet layout;
        std::istringstream in(description);
        std::string error;
        EXPECT_TRUE(ReadLayoutDescription(in, layout, error)) << error;
        const std::string path = TestHome() + "/handed-in.pstf";
        EXPECT_TRUE(layout.SaveToFile(path));
        return path;
    }
    static bool HandIn(const std::string& path)
    {
        CBounds box;
        return ImportFileOfAnyType({}, path, box);
    }

    // The overlay list, open, with the real row item of the path's object
    // right-clicked (its menu recorded).
    CDlg_overlay_list* OpenOverlayList()
    {
        auto* list = CreateDialog<CDlg_overlay_list>(VT_HWND {}, [](CDlg_overlay_list& d) { d.init(CBounds {}); });
        EXPECT_TRUE(list && list->Model() && WaitOpen(list));
        return list;
    }
    QPointer<QQuickItem> RightClickRow(CDlg_overlay_list& list, const std::string& category, const std::string& name)
    {
        TreeViewNode* categoryRow = list.Model()->root.FindByPath(category, ':');
        EXPECT_NE(categoryRow, nullptr) << category;
        if (!categoryRow)
            return {};
        TreeViewNode* row = name.empty() ? categoryRow : nullptr;
        for (TreeViewNode* child : categoryRow->children) {
            if (!row && child->text == name)
                row = child;
        }
        EXPECT_NE(row, nullptr) << name;
        if (!row)
            return {};
        auto* view = list.findChild<CTreeViewTemplate*>(QStringLiteral("overlayTree"));
        if (row->parent != &list.Model()->root)
            view->expandModelIndex(list.Model()->indexOfNode(row->parent));
        view->forceLayout();
        QQuickItem* item = nullptr;
        EXPECT_TRUE(WaitUntil([&] { return (item = view->itemAtModelIndex(list.Model()->indexOfNode(row))); }));
        list.onRightClickedItem(list.Model()->indexOfNode(row), item);
        return item;
    }

    CDlg_map_list* OpenMapList()
    {
        static_cast<CDVI_QuickChart_Window*>(chart->ChartWindow())->onClickedMaps(nullptr);
        auto* list = window->window->findChild<CDlg_map_list*>();
        EXPECT_TRUE(list && WaitOpen(list));
        return list;
    }

    LoopbackHttpServer server;
    std::unique_ptr<MainWindowFixture> window;
    std::unique_ptr<RecordedMenus> menus;
    CDisplayViewQuickChart* chart = nullptr;
    COverlayMark* mark = nullptr;
    COverlayRoute* route = nullptr;
    COverlayTrack* track = nullptr;
};

// Fault: the sheet of a mark, a waypoint or a track opened by a press on the
// chart kept the chart item; the portrait page set freed it, and the entry
// opened its dialog at the freed item. It opens at the main window.
TEST_F(StaleEntries, ASheetWhoseChartWentWithTheLandscapePagesOpensAtTheMainWindow)
{
    struct Case {
        const char* what;
        std::function<void()> open;
        const char* entry;
        std::function<void()> check;
    };
    const Case cases[] = {
        { "Edit Mark", [this] { mark->onMenuDown(ChartHwnd()); }, "Edit Mark",
            [this] { EXPECT_EQ(Edited(), Objects { mark }); } },
        { "Edit Route", [this] { Middle().onMenuDown(ChartHwnd()); }, "Edit Route",
            [this] { EXPECT_EQ(Edited(), Objects { route }); } },
        { "Edit Waypoint", [this] { Middle().onMenuDown(ChartHwnd()); }, "Edit Waypoint",
            [this] { EXPECT_EQ(Edited(), Objects { &Middle() }); } },
        { "Edit Track", [this] { track->Sections().front()->onMenuDown(ChartHwnd()); }, "Edit Track",
            [this] { EXPECT_EQ(Edited(), Objects { track }); } },
        { "Optimize route: For Walking", [this] { Middle().onMenuDown(ChartHwnd()); },
            "Route Operations:Optimize route:For Walking",
            [this] {
                // The hint first, then the server's refusal; the route keeps
                // its waypoints.
                CMessageBoxDlg* problem = Box("Problem");
                ASSERT_NE(problem, nullptr);
                EXPECT_EQ(problem->parentItem(), DialogParent());
                EXPECT_EQ(route->waypoints.size(), 3u);
                EXPECT_TRUE(route->visible);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        c.open();
        const QPointer<QObject> chartItem = ChartHwnd().item;
        ASSERT_TRUE(window->Resize(480, 800));
        ASSERT_TRUE(WaitUntil([&] { return chartItem.isNull(); })) << "the portrait pages hold no chart";
        Choose(c.entry);
        c.check();
    }
}

// Fault: a layout handed in while a cell menu of the edited layout was open
// freed the page under it. The layout is refused while the layout is
// edited, and the menu goes on acting on its page.
TEST_F(StaleEntries, ALayoutHandedInWhileTheLayoutIsEditedIsRefused)
{
    const std::string handed = LayoutFile(kLayout);
    window->model->Arrangements().arranging = true;
    CDisplayView* page = window->CurrentPage();
    ASSERT_TRUE(page->rightMouseDownOnRowCol(0, 0, VT_HWND { window->model->CurrentPageItem(), 10, 10 }));
    const CDisplayView::CItemSettings& settings = *page->Arrangement().Settings().front();
    ASSERT_FALSE(settings.locked);

    EXPECT_FALSE(HandIn(handed));
    EXPECT_NE(Box("Layout being edited"), nullptr);

    Choose("Lock");
    ASSERT_EQ(window->CurrentPage(), page) << "the pages stay";
    EXPECT_TRUE(settings.locked);
    window->model->Arrangements().arranging = false;
    EXPECT_TRUE(HandIn(handed)) << "taken once the editing ended";
}

// Fault: a row menu kept the row item it was opened at; another object's
// going rebuilt the list, freeing the row items, and the entry asked its
// question at the freed item. It asks at the main window, and acts on the
// objects of its row still listed.
TEST_F(StaleEntries, ARowMenuOutlivingARebuildAsksAtTheMainWindow)
{
    HeldFileChooser files;
    const auto asked = [&](const char* title, int answer) {
        return [this, title, answer] {
            CMessageBoxDlg* question = Box(title);
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->parentItem(), DialogParent());
            question->onButtonClicked(answer);
        };
    };
    // The chooser is asked for at no item: the main window.
    const auto chooser = [&files] {
        ASSERT_EQ(files.requests.size(), 1u);
        EXPECT_EQ(files.requests.back().owner.item, nullptr);
        files.requests.clear();
    };
    struct Case {
        const char* what;
        const char* category;
        const char* name;
        const char* entry;
        std::function<void()> answer;
        std::function<void()> check;
    };
    const Case cases[] = {
        { "a mark's row, Delete", "Marks", "Buoy", "Delete", asked("Delete objects", kYes),
            [this] {
                EXPECT_TRUE(mark->deleted);
                EXPECT_FALSE(route->deleted);
            } },
        { "a category row, Delete", "Routes", "", "Delete", asked("Delete objects", kYes),
            [this] {
                EXPECT_TRUE(route->deleted);
                EXPECT_FALSE(mark->deleted);
            } },
        { "a mark's row, Send to Cloud", "Marks", "Buoy", "Send to Cloud", asked("Send to Cloud", 1), [] {} },
        { "a mark's row, Export", "Marks", "Buoy", "Export", chooser, [] {} },
        { "a category row, Import here", "Routes", "", "Import here", chooser, [] {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        COverlayMark* other = MarkAt(viewtest::kLat + 0.01, viewtest::kLon, "Other");
        CDlg_overlay_list* list = OpenOverlayList();
        ASSERT_NE(list, nullptr);
        const QPointer<QQuickItem> rowItem = RightClickRow(*list, c.category, c.name);
        ASSERT_FALSE(rowItem.isNull());
        // A cloud sync's clean-up erases the other mark; the list rebuilds.
        MarkManager().EraseMarksIf([other](const COverlayMark& erased) { return &erased == other; });
        ASSERT_TRUE(WaitUntil([&] { return rowItem.isNull(); })) << "the rebuild freed the row item";

        Choose(c.entry);
        c.answer();
        c.check();
    }
}

// Fault: a map of the device opened from the map list kept the list as the
// chart's window; the list closed itself, and the next flush of the tiles
// (Map Options accepted) called on it. The chart repaints its own item.
TEST_F(StaleEntries, AMapOpenedFromTheMapListRepaintsTheChartAfterTheListClosed)
{
    CDlg_map_list* list = OpenMapList();
    ASSERT_NE(list, nullptr);
    list->clickedMapsEverywhere();
    TreeViewNode* ocean = FindRow(list->Model()->root, "ocean");
    ASSERT_NE(ocean, nullptr);
    const QPointer<QQuickItem> closing(list);
    list->itemSelected(list->Model()->indexOfNode(ocean), nullptr);
    ASSERT_TRUE(WaitGone(closing)) << "the list closes as the map opens";
    ASSERT_EQ(chart->View()->GetCurrentMapPath(), viewtest::MapPath(viewtest::kOcean));

    chart->ApplyMapSettings();
    EXPECT_EQ(chart->View()->Cache().CachedTileCount(), 0u);
    EXPECT_TRUE(WaitUntil([this] { return chart->View()->Cache().CachedTileCount() > 0; }))
        << "the chart item repaints";
}

// Every kind of entry of a sheet, a menu or a row menu, crossed with every way
// its object or its owner can go, then chosen: it acts on its own object, or
// on nothing and says so.
TEST_F(StaleEntries, EveryEntryActsOnItsOwnObjectOrOnNothingWhateverWent)
{
    const std::string handed = LayoutFile(kLayout);
    CSyncable* target = nullptr; // the entry's object while it lives
    QPointer<CVTDialog> dialog; // the dialog whose menu it is, if any
    CDisplayView* editedPage = nullptr;
    const auto forTarget = [&target](const std::function<void(CSyncable&)>& act) { act(*target); };
    const auto deleteTarget = [](CSyncable& object) {
        if (auto* deletedTrack = dynamic_cast<COverlayTrack*>(&object))
            TrackManager().DeleteTrack(*deletedTrack);
        else if (auto* deletedMark = dynamic_cast<COverlayMark*>(&object))
            MarkManager().DeleteMark(deletedMark);
        else
            MarkManager().DeleteRoute(static_cast<COverlayRoute*>(&object));
    };

    struct Going {
        const char* what;
        bool ofTarget; // the entry's object goes, else its owner
        std::function<void()> go;
    };
    const Going deleted { "deleted as the list deletes", true, [&] { forTarget(deleteTarget); } };
    const Going purged { "deleted and purged by a save", true, [&] {
                            forTarget([&](CSyncable& object) {
                                object.doNotSync = true; // no tombstone kept for the cloud
                                deleteTarget(object);
                            });
                            TrackManager().Purge();
                            MarkManager().Save();
                        } };
    const Going erased { "erased by a cloud sync's clean-up", true, [&] {
                            const auto same = [&target](const CSyncable& object) { return &object == target; };
                            TrackManager().EraseTracksIf(same);
                            MarkManager().EraseMarksIf(same);
                            MarkManager().EraseRoutesIf(same);
                        } };
    const Going portrait { "the page set switched by a resize to portrait", false,
        [&] { ASSERT_TRUE(window->Resize(480, 800)); } };
    const Going layout { "a layout handed in", false, [&] { HandIn(handed); } };
    const Going closed { "its dialog closed", false, [&] { ASSERT_TRUE(CloseThroughFrame(dialog, 1)); } };

    // What an edit entry of a sheet does: it opens the dialog of its own
    // object, or says that the object went.
    const auto edits = [&](const char* gone) {
        return [this, gone, &target](const Going& going) {
            if (going.ofTarget) {
                EXPECT_TRUE(Edited().empty());
                EXPECT_TRUE(WaitUntil([&] { return Status() == gone; })) << Status();
            } else {
                EXPECT_EQ(Edited(), Objects { target });
            }
        };
    };
    // What "Delete" of the overlay list does: it asks at the main window and
    // deletes its own objects still listed; none when its list closed.
    const auto deletes = [&](const std::function<bool()> deletedOwn) {
        return [this, deletedOwn, &dialog](const Going& going) {
            QCoreApplication::processEvents();
            if (going.ofTarget || !dialog.isNull()) {
                CMessageBoxDlg* question = Box("Delete objects");
                ASSERT_NE(question, nullptr);
                EXPECT_EQ(question->parentItem(), DialogParent());
                question->onButtonClicked(kYes);
            } else {
                EXPECT_EQ(window->window->findChild<CMessageBoxDlg*>(), nullptr) << "the menu ended with its list";
            }
            if (going.ofTarget)
                EXPECT_TRUE(WaitUntil([&] { return Status() == "The chosen objects no longer exist"; })) << Status();
            else
                EXPECT_EQ(deletedOwn(), !dialog.isNull());
            EXPECT_FALSE(track->deleted) << "nothing else";
        };
    };

    struct Kind {
        const char* what;
        std::function<void()> open; // sets the target and opens the menu
        const char* entry;
        std::vector<const Going*> goings;
        std::function<void(const Going&)> check;
    };
    const Kind kinds[] = {
        { "mark sheet",
            [&] {
                target = mark;
                mark->onMenuDown(ChartHwnd());
            },
            "Edit Mark", { &deleted, &purged, &erased, &portrait, &layout }, edits("The mark no longer exists") },
        { "waypoint sheet",
            [&] {
                target = &Middle();
                Middle().onMenuDown(ChartHwnd());
            },
            "Edit Waypoint", { &deleted, &portrait, &layout }, edits("The waypoint no longer exists") },
        { "route sheet",
            [&] {
                target = route;
                Middle().onMenuDown(ChartHwnd());
            },
            "Edit Route", { &deleted, &purged, &erased, &portrait, &layout }, edits("The route no longer exists") },
        { "track menu",
            [&] {
                target = track;
                track->Sections().front()->onMenuDown(ChartHwnd());
            },
            "Edit Track", { &deleted, &purged, &erased, &portrait, &layout }, edits("The track no longer exists") },
        { "overlay list row menu",
            [&] {
                target = mark;
                CDlg_overlay_list* list = OpenOverlayList();
                dialog = list;
                RightClickRow(*list, "Marks", "Buoy");
            },
            "Delete", { &deleted, &purged, &erased, &portrait, &layout, &closed },
            deletes([&] { return mark->deleted; }) },
        { "overlay list category menu",
            [&] {
                target = route;
                CDlg_overlay_list* list = OpenOverlayList();
                dialog = list;
                RightClickRow(*list, "Routes", "");
            },
            "Delete", { &deleted, &purged, &erased, &portrait, &layout, &closed },
            deletes([&] { return route->deleted; }) },
        { "layout cell menu",
            [&] {
                window->model->Arrangements().arranging = true;
                editedPage = window->CurrentPage();
                editedPage->rightMouseDownOnRowCol(0, 0, VT_HWND { window->model->CurrentPageItem(), 10, 10 });
            },
            "Lock", { &portrait, &layout },
            [&](const Going& going) {
                // The portrait pages took the page's items, and its selection
                // with them; the refused layout left them.
                EXPECT_EQ(editedPage->Arrangement().Settings().front()->locked, going.what == layout.what);
                window->model->Arrangements().arranging = false;
            } },
        { "map list menu",
            [&] {
                CDlg_map_list* list = OpenMapList();
                dialog = list;
                list->menuButtonClicked(list);
            },
            "Show Folders", { &portrait, &closed },
            [&](const Going& going) {
                if (going.what == closed.what)
                    EXPECT_TRUE(dialog.isNull());
                else
                    EXPECT_FALSE(dialog.isNull()) << "the list stays";
            } },
    };
    for (const Kind& kind : kinds) {
        for (const Going* going : kind.goings) {
            SCOPED_TRACE(std::string(kind.what) + ", " + going->what);
            Restart();
            dialog.clear();
            window->model->clearStatusText();
            kind.open();
            ASSERT_NE(menus->Entry(kind.entry), nullptr) << kind.entry;
            going->go();
            // What went is deleted before the user can choose.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Choose(kind.entry);
            kind.check(*going);
        }
    }
}

} // namespace
