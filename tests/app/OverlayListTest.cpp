// The overlay list in the main window of the real QML engine, over the real
// mark and track managers holding the overlay list fixture; rows are
// clicked in the tree view, menus and message boxes are recorded.

#include "app/MessageBoxDlg.h"
#include "app/PointerDeviceTypeDetection.h"
#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/Dlg_overlay_list.h"
#include "app/dialogs/RenameDialog.h"
#include "app/treeview/TreeViewTemplate.h"
#include "core/geometry/Bounds.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/serialization/TreeOutline.h"
#include "core/settings/PersistantData.h"
#include "core/web/Endpoints.h"
#include "mapstore/sync/CloudSync.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/tracks/TrackServices.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "shell/CloudSignIn.h"
#include "shell/MessageBoxes.h"
#include "shell/PointerInput.h"
#include "shell/TreeModel.h"
#include "shell/UserData.h"
#include "standin/LoopbackHttpServer.h"
#include "standin/StandinSyncService.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/core/serialization/OutlineBytes.h"
#include "tests/mapstore/CloudSyncFixtures.h"
#include "tests/overlays/gpx/GpxTools.h"
#include "tests/overlays/list/OverlayListFixture.h"
#include "tests/support/HeldFileChooser.h"
#include "tests/support/RecordedMenus.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// The page that the fixture's constructor hands to the main window, so each test of this fixture
// starts from the same one.
constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";
// Accepts a question wherever the tests answer one: as the standing answer of the recorded boxes,
// as the argument of a captured callback and as the button clicked in a real box.
constexpr int kYes = 0;
using Texts = std::vector<std::string>;

// Runs each test on an opened list: SetUp makes the objects and opens the dialog, Click turns a
// path of row texts into a real mouse click, and the recorded menu that results is read with
// Entries or acted on with Choose. Effects are then checked in two places, in the tree through
// Node, Children and Selected, and in the objects themselves through made. A test that changes
// objects directly has to call rebuildTree before it looks at rows.
class OverlayList : public ::testing::Test {
protected:
    OverlayList()
        : window(kOnePage)
    { }

    // The outline file goes first because opening restores the expanded categories from it, and
    // one left by an earlier test would change which rows are open. The objects are made before
    // Open so that the first build of the tree holds them.
    void SetUp() override
    {
        std::remove(CDlg_overlay_list::OutlinePath().c_str());
        made = MakeOverlayListObjects();
        Open();
    }

    // Measuring from the middle of the view box; from nothing without one.
    void Open(const CBounds& viewBox = {})
    {
        // The lambda holds viewBox by reference, and the default argument is a temporary, so it
        // must not be kept or called after Open has returned.
        dialog = CreateDialog<CDlg_overlay_list>(VT_HWND {}, [&viewBox](CDlg_overlay_list& d) { d.init(viewBox); });
        // A failed ASSERT leaves only this helper, not the test that called it. The check stands
        // before the first use of the model, which is reached through the dialog.
        ASSERT_TRUE(dialog && dialog->Model());
        dialog->Model()->rebuild();
        ASSERT_TRUE(WaitOpen(dialog));
        // Looked up again at each opening, since the view belongs to the dialog and goes with it.
        view = dialog->findChild<CTreeViewTemplate*>(QStringLiteral("overlayTree"));
        ASSERT_NE(view, nullptr);
        // A row count alone is not enough: the view creates its row items later than it learns of
        // the rows, and a click needs an item to aim at. Waiting for the item in the first cell
        // covers both.
        ASSERT_TRUE(WaitUntil([this] { return view->rows() > 0 && view->itemAtCell(QPoint(0, 0)); }));
    }

    // The dialog pointer becomes null once the dialog is destroyed, but view is a plain pointer
    // that keeps its old value, so rows may be used again only after the next Open.
    void Close() { ASSERT_TRUE(CloseThroughFrame(dialog, 1)); }

    TreeViewNode& Root() { return dialog->Model()->root; }
    // The row at the path of texts, object rows too; null when there is none.
    TreeViewNode* Node(const std::string& path)
    {
        // Walks down one level for each text between colons. "Trips:2023:Anchorage" takes
        // characters 0 to 4, then 6 to 9, then 11 to 19, and stops when start reaches 21, past the
        // length of 20. An empty path never enters the loop and gives the root. A text that itself
        // holds a colon cannot be reached this way.
        TreeViewNode* node = &Root();
        for (std::size_t start = 0; node && start < path.size();) {
            // The cap at the path's length matters for the last text: find returns npos there, and
            // npos + 1 wraps round to 0, which would start the walk again from the beginning
            // without end.
            const std::size_t end = std::min(path.find(':', start), path.size());
            const std::string text = path.substr(start, end - start);
            TreeViewNode* parent = node;
            node = nullptr;
            for (TreeViewNode* child : parent->children) {
                // Of several children with the same text the first one wins, because node is set
                // by then. With no match node stays null and ends the outer loop.
                if (child->text == text && !node)
                    node = child;
            }
            start = end + 1;
        }
        return node;
    }

    // The texts of the node's children, or of its selected children, in
    // display order.
    std::vector<std::string> Children(const std::string& path, bool selectedOnly = false)
    {
        TreeViewNode* node = Node(path);
        std::vector<std::string> texts;
        // A path that leads nowhere gives an empty list, just as a node without children does. A
        // test that expects an empty list and cares about the difference has to check the parent's
        // children as well.
        for (int i = 0; node && i < node->ChildCount(); ++i) {
            if (!selectedOnly || node->ChildAt(i)->selected)
                texts.push_back(node->ChildAt(i)->text);
        }
        return texts;
    }
    Texts Selected(const std::string& path) { return Children(path, true); }

    // The centre of the node's row in the window, showing its branch first;
    // (-1, -1) when it has no row.
    QPoint RowCentre(const std::string& path)
    {
        CTreeModel* model = dialog->Model();
        TreeViewNode* node = Node(path);
        EXPECT_NE(node, nullptr) << path;
        if (!node)
            return { -1, -1 };
        // Only the direct parent is expanded. For a row two or more levels down, the levels above
        // must be open already, for instance through an earlier RowCentre on the parent. A top row
        // has only the root above it, which needs no expanding.
        if (node->parent != &Root())
            view->expandModelIndex(model->indexOfNode(node->parent));
        // The view gathers model changes and lays them out once per frame; this applies the
        // expansion at once, so that the item is looked for in the new layout.
        view->forceLayout();
        QQuickItem* row = nullptr;
        // The condition stores the item it finds, so row is set exactly when the wait succeeds.
        // The index is asked for afresh at each try.
        EXPECT_TRUE(WaitUntil([&] { return (row = view->itemAtModelIndex(model->indexOfNode(node))) != nullptr; }))
            << path;
        if (!row)
            return { -1, -1 };
        // Scene coordinates of an item are those of its window, which is what the mouse and touch
        // functions of QTest expect.
        return row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    }

    // Clicks the row of the node in the tree view, showing its branch first.
    void Click(const std::string& path, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {})
    {
        // When there is no row, RowCentre has already recorded the failure and the click lands
        // outside the window, so it hits no other row by mistake.
        QTest::mouseClick(window.window, button, keys, RowCentre(path));
    }

    // Chooses the entry of the last recorded menu.
    void Choose(const std::string& entry)
    {
        // An entry is named by its path in the menu, such as "Settings:Hide all". If it is
        // missing, the ASSERT returns from Choose alone and the test runs on.
        CActionSheetItem* item = menus.Entry(entry);
        ASSERT_NE(item, nullptr) << entry;
        item->activate();
    }

    // The texts directly below the prefix in the last recorded menu, in menu order; the empty
    // prefix gives the top level. Without a recorded menu, or without an entry at the prefix, the
    // result is empty.
    std::vector<std::string> Entries(const std::string& prefix)
    {
        std::vector<std::string> texts;
        TreeViewNode* menu = menus.menus.empty() ? nullptr : menus.menus.back()->root.FindByPath(prefix, ':');
        // The number of texts gathered so far doubles as the index of the next child, so the loop
        // ends when each child has given one text.
        for (TreeViewNode* child = nullptr; menu && texts.size() < menu->children.size();) {
            child = menu->children[texts.size()];
            texts.push_back(child->text);
        }
        return texts;
    }

    // The names of the hidden marks in list order.
    static Texts HiddenMarks()
    {
        Texts names;
        // This is the manager's order and not that of the tree: "Mark 10" comes before "mark 2"
        // here, while the tree shows them the other way round. Expectations have to be written in
        // this order.
        for (const auto& mark : MarkManager().GetMarks()) {
            if (!mark->visible)
                names.push_back(mark->name);
        }
        return names;
    }

    // Gives the window's content item as the place the menu is opened at. That item outlives the
    // list, unlike the item inside the list that the test of late cloud reports passes instead.
    void MenuButton() { dialog->menuButtonClicked(window.window->contentItem()); }

    // Members are destroyed in reverse order of declaration, so this one, being first, is set up
    // before the window and goes last, after everything that may still use the managers.
    CleanManagers clean;
    MainWindowFixture window;
    OverlayListObjects made;
    RecordedMenus menus;
    // Becomes null by itself when the dialog is destroyed, so tests can ask whether a list is
    // open.
    QPointer<CDlg_overlay_list> dialog;
    CTreeViewTemplate* view = nullptr;
};

TEST_F(OverlayList, ListsCategoriesInNaturalOrderAndSearchesNamesAndCategories)
{
    EXPECT_EQ(Children(""), (std::vector<std::string> { "Marks", "Routes", "Tracks", "Trips" }));
    // Three rules show in one list: the category "Sub" stands before the objects although S sorts
    // after M, upper and lower case count as equal, and numbers compare by value, so 9 comes
    // before 10.
    EXPECT_EQ(Children("Marks"), (std::vector<std::string> { "Sub", "mark 2", "Mark 3", "Mark 9", "Mark 10" }));
    EXPECT_EQ(Children("Trips"), (std::vector<std::string> { "2023", "Buoy FISH" }));
    EXPECT_EQ(Children("Tracks"), (std::vector<std::string> { "T1", "T2", "T3" }));
    EXPECT_EQ(Node("Tracks")->checkedState, Qt::PartiallyChecked) << "T1 is hidden";

    // The search text is trimmed and matched without regard to case, so it finds "Buoy FISH" and
    // "Fishing run". "Trips" and "2023" stay as the way to them, while "Anchorage" drops out of
    // "2023".
    dialog->onSearchChanged(QStringLiteral(" fish\t"));
    EXPECT_EQ(Children(""), (std::vector<std::string> { "Trips" }));
    EXPECT_EQ(Children("Trips"), (std::vector<std::string> { "2023", "Buoy FISH" }));
    EXPECT_EQ(Children("Trips:2023"), (std::vector<std::string> { "Fishing run" })) << "the commented Mark 3 stays out";
}

// With the mouse, Shift extends the selection from the row clicked last and
// Ctrl adds or removes one row.
TEST_F(OverlayList, ShiftSelectsARangeAndCtrlTogglesARow)
{
    Click("Marks:mark 2");
    // Both ends belong to the range, and "Sub", which lies above the first click, stays out of it.
    Click("Marks:Mark 10", Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected("Marks"), (Texts { "mark 2", "Mark 3", "Mark 9", "Mark 10" }));

    Click("Marks:Mark 3");
    EXPECT_EQ(Selected("Marks"), (Texts { "Mark 3" }));
    // The only selected row, Ctrl-clicked: nothing is selected, nothing is
    // current (a rebuild selects nothing again), and no range starts there.
    Click("Marks:Mark 3", Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Selected("Marks"), (Texts {}));
    dialog->rebuildTree();
    EXPECT_EQ(Selected("Marks"), (Texts {}));
    // With no row to start from, Shift selects just the row clicked.
    Click("Marks:Mark 10", Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected("Marks"), (Texts { "Mark 10" }));
    Click("Marks:mark 2", Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Selected("Marks"), (Texts { "mark 2", "Mark 10" }));

    // The menu of a selected row acts on the whole selection.
    Click("Marks:Mark 10", Qt::RightButton);
    // Only "Mark 10" was right-clicked, but "mark 2" is hidden with it. The right click must
    // therefore leave an existing selection alone when it falls on a selected row.
    Choose("Settings:Hide all");
    EXPECT_EQ(HiddenMarks(), (Texts { "Mark 10", "mark 2" }));
}

// On a touch screen a long press opens the row menu, whose "Multi-Select"
// starts a selection at its row; then a long press on another row extends
// the selection to it without a menu, a tap adds or removes one row, and a
// long press on a selected row opens the menu of the whole selection.
TEST_F(OverlayList, TouchLongPressesBuildAMultiSelection)
{
    // Sees the application's events before their receivers do and so lets the program tell touch
    // from mouse, which the check of IsTouchInput below relies on. As a local object it is
    // destroyed with the test, and Qt then drops it from the filters.
    PointerDeviceTypeDetection detection;
    QCoreApplication::instance()->installEventFilter(&detection);
    QPointingDevice* touchScreen = QTest::createTouchDevice();
    const auto selection = [this] { return Selected("Marks"); };
    // A press held until the row reacts: a menu comes or the selection
    // changes.
    const auto longPress = [&](const std::string& path) {
        // Found before the press because RowCentre may expand a branch and wait for the row;
        // between press and release that would disturb the gesture. The counts to compare with are
        // also taken before the press, or a quick reaction would be missed.
        const QPoint at = RowCentre(path);
        const std::size_t menusBefore = menus.menus.size();
        const Texts before = selection();
        QTest::touchEvent(window.window, touchScreen).press(0, at);
        // The limit follows the platform's hold time with room to spare: at 800 ms it is 2600 ms.
        // The wait ends as soon as the row reacts, so a long limit costs nothing when the test
        // passes.
        EXPECT_TRUE(WaitUntil([&] { return menus.menus.size() != menusBefore || selection() != before; },
            2 * QGuiApplication::styleHints()->mousePressAndHoldInterval() + 1000))
            << path;
        // Let go only after the reaction, since an earlier release would make this a tap, which
        // toggles the row instead.
        QTest::touchEvent(window.window, touchScreen).release(0, at);
        // True when a menu came. False means that the selection changed without one, or that the
        // wait ran out, which has been recorded as a failure by then.
        return menus.menus.size() != menusBefore;
    };

    EXPECT_TRUE(longPress("Marks:mark 2"));
    EXPECT_EQ(Selected("Marks"), (Texts { "mark 2" }));
    ASSERT_TRUE(CVeltropeAppModel::IsTouchInput());
    Choose("Multi-Select");
    EXPECT_EQ(Selected("Marks"), (Texts { "mark 2" }));

    EXPECT_FALSE(longPress("Marks:Mark 9")) << "no menu while extending";
    EXPECT_EQ(Selected("Marks"), (Texts { "mark 2", "Mark 3", "Mark 9" }));
    // One position serves for both press and release, so no layout or waiting comes between them
    // and the touch counts as a tap.
    const QPoint mark3 = RowCentre("Marks:Mark 3");
    QTest::touchEvent(window.window, touchScreen).press(0, mark3);
    QTest::touchEvent(window.window, touchScreen).release(0, mark3);
    EXPECT_EQ(Selected("Marks"), (Texts { "mark 2", "Mark 9" }));

    EXPECT_TRUE(longPress("Marks:Mark 9"));
    EXPECT_NE(menus.Entry("Cancel selection"), nullptr);
    Choose("Settings:Hide all");
    EXPECT_EQ(HiddenMarks(), (Texts { "Mark 9", "mark 2" }));
}

TEST_F(OverlayList, DeletingACategoryKeepsItsLockedObjects)
{
    RecordedMessageBoxes boxes(kYes);
    Click("Trips", Qt::RightButton);
    ASSERT_FALSE(menus.menus.empty());
    Choose("Delete");

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Delete objects");
    // "Trips" holds three objects at two levels: Buoy FISH directly, and Fishing run and Anchorage
    // under "2023". Anchorage is locked, which leaves two to delete and one to report.
    EXPECT_EQ(boxes.boxes[0].text, "Delete 2 objects. (1 locked object NOT deleted). \n\nAre you sure?");
    // Deleting sets a flag and does not free the object at once, so the pointers in made can still
    // be read here.
    EXPECT_TRUE(made.buoy->deleted);
    EXPECT_TRUE(made.fishingRun->deleted);
    EXPECT_FALSE(made.anchorage->deleted);
    // The subcategory stays because Anchorage is still in it; a category is listed as long as it
    // has something to hold.
    EXPECT_EQ(Children("Trips"), (std::vector<std::string> { "2023" }));
}

TEST_F(OverlayList, AQuestionActsOnTheObjectsOfItsMenuAfterARebuild)
{
    // Keeps the question's callback so that the test decides when the answer comes. The handler
    // itself answers nothing, which leaves the question open while the tree changes below it.
    std::function<void(int)> answer;
    SetMessageBox3Handler(
        [&answer](VT_HWND, const std::string&, const std::string&, const std::function<void(int)>& callback,
            const std::string&, const std::string&, const std::string&) {
            answer = callback;
            return true;
        });
    Click("Marks", Qt::RightButton);
    Choose("Delete");
    ASSERT_TRUE(answer);
    // Meanwhile the tree is built afresh, as a sync finishing would.
    dialog->onSearchChanged(QStringLiteral("mark"));
    // The two searches replace the tree's nodes twice. A callback that remembered the node of the
    // menu would now hold one that is gone, so the deletion has to go by the objects gathered when
    // the question was asked.
    dialog->onSearchChanged(QString());
    answer(kYes);
    // The handler refers to the local variable answer and must not outlive this test.
    SetMessageBox3Handler(nullptr);

    // The category itself has gone, so this list is empty because the path leads nowhere; the next
    // check is the one that proves it.
    EXPECT_EQ(Children("Marks"), (std::vector<std::string> {}));
    EXPECT_EQ(Children(""), (std::vector<std::string> { "Routes", "Tracks", "Trips" }))
        << "the marks and T4 under Marks:Sub went";
}

TEST_F(OverlayList, ShowAndHideEntriesCountTheScope)
{
    // With one mark hidden and the others shown, the category's menu offers "Hide all" and no
    // "Show all".
    made.mark3->SetVisible(false);
    dialog->rebuildTree();
    Click("Marks", Qt::RightButton);
    const std::vector<std::string> settings = Entries("Settings");
    EXPECT_EQ(settings, (std::vector<std::string> { "Hide all", "Lock", "Make Unsyncable" }));

    Click("Marks:Mark 9", Qt::RightButton);
    EXPECT_EQ(Entries("Settings"), (std::vector<std::string> { "Lock", "Make Unsyncable" }))
        << "one object is never shown or hidden all";

    Choose("Settings:Lock");
    EXPECT_TRUE(made.mark9->locked);
}

// A locked object shows a padlock in its row, from the moment it is locked
// until it is unlocked.
TEST_F(OverlayList, ALockedObjectShowsAPadlockInItsRow)
{
    const auto padlockShown = [this](const std::string& path) {
        TreeViewNode* node = Node(path);
        if (!node)
            return false;
        // Called for its side effects: it opens the parent's branch and waits until the row has an
        // item, without which the lookup below could give null.
        RowCentre(path);
        QQuickItem* row = view->itemAtModelIndex(dialog->Model()->indexOfNode(node));
        if (!row)
            return false;
        const QList<QQuickItem*> parts = row->findChildren<QQuickItem*>();
        // An item without these properties yields an empty text and 0 and so never matches. Status
        // 1 is the ready state of a QML Image, so the icon must have been loaded and not merely
        // named; isVisible also takes hidden parents into account.
        return std::any_of(parts.begin(), parts.end(), [](const QQuickItem* part) {
            return part->property("source").toString() == QLatin1String("qrc:/lock_brass.svg") && part->isVisible()
                && part->property("status").toInt() == 1;
        });
    };
    // Opens "Trips" first, because looking for "Trips:2023:Anchorage" expands only "2023", and
    // that row has to be on show itself.
    RowCentre("Trips:2023");
    EXPECT_TRUE(padlockShown("Trips:2023:Anchorage"));
    EXPECT_FALSE(padlockShown("Marks:Mark 9"));
    Click("Marks:Mark 9", Qt::RightButton);
    Choose("Settings:Lock");
    EXPECT_TRUE(padlockShown("Marks:Mark 9"));
    Click("Marks:Mark 9", Qt::RightButton);
    Choose("Settings:Unlock");
    EXPECT_FALSE(padlockShown("Marks:Mark 9"));
}

// Lock, Unlock, Make Unsyncable and Make Syncable mark the object's file
// changed: the save during a run writes the flag, which reads back.
TEST_F(OverlayList, FlagsSetFromARowMenuAreSavedWithTheirFile)
{
    // The pointer to member lets one loop check both flags. The field before is the value forced
    // on the object ahead of the menu; each entry must turn it into its opposite.
    struct Case {
        const char* row;
        const char* entry;
        bool CSyncable::*flag;
        bool before;
    };
    const Case cases[] = {
        { "Marks:Mark 9", "Settings:Lock", &CSyncable::locked, false },
        { "Marks:Mark 9", "Settings:Unlock", &CSyncable::locked, true },
        { "Routes:R1", "Settings:Make Unsyncable", &CSyncable::doNotSync, false },
        { "Tracks:T2", "Settings:Make Unsyncable", &CSyncable::doNotSync, false },
        { "Tracks:T2", "Settings:Make Syncable", &CSyncable::doNotSync, true },
    };
    const auto saved = [] { return MarkManager().SaveChanges() && TrackManager().SaveChanges(); };
    // Only for rows that stand for an object: the node's data is taken as a CSyncable without a
    // check of its kind.
    const auto object = [this](const std::string& row) {
        TreeViewNode* node = Node(row);
        return node ? static_cast<CSyncable*>(node->data) : nullptr;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.entry);
        CSyncable* shown = object(c.row);
        ASSERT_NE(shown, nullptr);
        // The flag is written directly, past the code under test, so the three files are marked
        // changed by hand and saved. After that nothing is waiting to be written, and the second
        // save can carry the new flag only if the menu entry marked the file itself.
        shown->*c.flag = c.before;
        MarkManager().SetMarksDirty();
        MarkManager().SetRoutesDirty();
        TrackManager().MarkChanged();
        ASSERT_TRUE(saved());
        // The menu is built from the row's object, and the rebuild makes the list take in the
        // forced flag before it is opened.
        dialog->rebuildTree();

        Click(c.row, Qt::RightButton);
        Choose(c.entry);
        ASSERT_TRUE(saved());
        ASSERT_TRUE(MarkManager().Load());
        ASSERT_TRUE(TrackManager().Load());
        dialog->rebuildTree();
        // Loading reads the objects from their files again, so the object is looked up anew by its
        // row; the pointer in shown must not be used from here on.
        CSyncable* read = object(c.row);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->*c.flag, !c.before);
    }
}

// A row whose object is destroyed while the list shows it (the purge of
// disposable tracks at a save): input on the row that comes before the list
// is built again acts on nothing (AddressSanitizer sees any touch of the
// object), and the row then goes.
TEST_F(OverlayList, TheRowOfADestroyedObjectActsOnNothingAndGoes)
{
    using Act = void (*)(CDlg_overlay_list & list, const QModelIndex& row, QObject* item);
    // The act is a plain function pointer, which works because the lambdas capture nothing;
    // whatever they need comes in as arguments.
    struct Case {
        const char* what;
        PointerInputKind input;
        Act act;
    };
    const Case cases[] = {
        { "its check box cleared", PointerInputKind::Mouse,
            [](CDlg_overlay_list& list, const QModelIndex& row, QObject*) {
                list.Model()->onCheckedItem(row, Qt::Unchecked);
            } },
        { "chosen by touch", PointerInputKind::Touch,
            [](CDlg_overlay_list& list, const QModelIndex& row, QObject* item) { list.itemSelected(row, item); } },
        { "chosen by mouse", PointerInputKind::Mouse,
            [](CDlg_overlay_list& list, const QModelIndex& row, QObject* item) { list.itemSelected(row, item); } },
        { "double-clicked", PointerInputKind::Mouse,
            [](CDlg_overlay_list& list, const QModelIndex& row, QObject* item) { list.itemDoubleClicked(row, item); } },
        { "its menu asked for", PointerInputKind::Mouse,
            [](CDlg_overlay_list& list, const QModelIndex& row, QObject* item) {
                list.onRightClickedItem(row, item);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverlayTrack* gone = TrackThrough("Gone", { MakePoint(52.4, 5.4, 100) });
        // Ages the track to one minute beyond the limit, so that the purge below takes it whatever
        // time the test itself needs.
        gone->modified = HeartbeatNow() - CTrackManager::kTombstoneSeconds - 60.0;
        dialog->rebuildTree();
        TreeViewNode* row = Node("Tracks:Gone");
        ASSERT_NE(row, nullptr);
        // Taken while the object still exists, as an index would be that the view holds when input
        // arrives.
        const QModelIndex index = dialog->Model()->indexOfNode(row);
        const std::size_t menusBefore = menus.menus.size();
        const std::size_t dialogsBefore = window.window->findChildren<CVTDialog*>().size();
        // The input kind is copied into the handler, which therefore depends on nothing in the
        // loop.
        SetPointerInputHandler([input = c.input] { return input; });

        // Nothing may come between the purge and the act: waiting or handling events here could
        // rebuild the list, and the row of the destroyed object would be gone before it gets its
        // input.
        TrackManager().Purge();
        c.act(*dialog, index, window.window->contentItem());
        SetPointerInputHandler(nullptr);

        EXPECT_EQ(menus.menus.size(), menusBefore);
        EXPECT_EQ(window.window->findChildren<CVTDialog*>().size(), dialogsBefore) << "no dialog opened";
        // The row goes some time after the act and not within it, hence the wait. Only then is the
        // tree ready for the next case, which makes a track of the same name.
        EXPECT_TRUE(WaitUntil([this] { return Node("Tracks:Gone") == nullptr; }));
        EXPECT_EQ(Children("Tracks"), (Texts { "T1", "T2", "T3" }));
    }
}

TEST_F(OverlayList, TickingACategoryShowsEverythingBelowItCollapsed)
{
    made.anchorage->SetVisible(false);
    made.fishingRun->SetVisible(false);
    made.buoy->SetVisible(false);
    dialog->rebuildTree();
    // Makes sure of the case in question: the objects under "2023" have no rows in the view, so
    // ticking must reach them through the tree and not through what is displayed.
    ASSERT_FALSE(Node("Trips:2023")->expanded);
    CTreeModel* model = dialog->Model();
    const QModelIndex trips = model->indexOfNode(Node("Trips"));
    model->onCheckedItem(trips, Qt::Checked);

    EXPECT_TRUE(made.buoy->visible);
    EXPECT_TRUE(made.anchorage->visible);
    EXPECT_TRUE(made.fishingRun->visible);
    EXPECT_FALSE(Node("Trips:2023")->expanded);
}

// Opening, ticking and choosing rows is normal use: their debug lines stay
// off unless the debug category is enabled.
TEST_F(OverlayList, BrowsingTheTreeWritesNoDebugLines)
{
    // Capturing starts here, after SetUp has opened the list, so lines written during the opening
    // are not looked at.
    const LogCapture log;
    Click("Trips");
    Click("Marks:Mark 9");
    dialog->Model()->onCheckedItem(dialog->Model()->indexOfNode(Node("Marks")), Qt::Unchecked);
    // Lets work that was queued by the clicks run, so that its lines fall within the capture too.
    QCoreApplication::processEvents();
    for (const char* line : { "MyTreeNode::onExpanded", "toggleExpanded row", "CTreeModel::onCheckedItem",
             "currentModelIndex", "CTreeModelAdaptor::headerData" })
        EXPECT_FALSE(log.Contains(line)) << line;
}

TEST_F(OverlayList, RowsMeasureFromTheViewBoxAndWithoutOneNeitherMeasureNorSortByDistance)
{
    // SetUp opened the list with an empty box, so this half runs without a place to measure from.
    MenuButton();
    Choose("Sort:Distance");
    const std::string date = FormatDate(made.mark9->created);
    EXPECT_EQ(Node("Marks:Mark 9")->subtext, date) << "no distance, no bearing";
    EXPECT_EQ(Children("Tracks"), (Texts { "T1", "T2", "T3" })) << "the list's order";

    // The view box is handed over only when the dialog is created, so a new one needs a new
    // opening. The sort mode is not part of the dialog and is still "Distance" afterwards.
    Close();
    CBounds viewBox;
    // A box of a single point has that point as its middle, so distances run from 52.0, 5.0.
    viewBox.Include(52.0, 5.0);
    Open(viewBox);
    const std::string measured = Node("Marks:Mark 9")->subtext;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the date and a space.
    EXPECT_EQ(measured.rfind(date + " ", 0), 0u) << measured;
    // The two bytes are the degree sign in UTF-8.
    EXPECT_NE(measured.find("\xC2\xB0"), std::string::npos) << "a bearing: " << measured;
    EXPECT_EQ(Children("Tracks"), (Texts { "T3", "T2", "T1" })) << "no box first, then nearest";
    // The sort mode outlives the dialog, as the reopening above shows, so the alphabetical order
    // is put back for whatever runs next.
    MenuButton();
    Choose("Sort:Alpha-numeric");
}

TEST_F(OverlayList, SortingIsChosenFromTheMenuAndKeptInTheSettings)
{
    MenuButton();
    Choose("Sort:Size");
    EXPECT_EQ(Children("Tracks"), (std::vector<std::string> { "T3", "T2", "T1" }));
    MenuButton();
    Choose("Sort:Reverse");
    // Not a plain mirror of the order before: T3 leads both ways, and only T2 and T1 change
    // places.
    EXPECT_EQ(Children("Tracks"), (std::vector<std::string> { "T3", "T1", "T2" }));
    MenuButton();
    EXPECT_EQ(menus.Entry("Sort:Reverse")->appearance, Appearance::kCurrent);
    Choose("Sort:Size");
    EXPECT_TRUE(CDlg_overlay_list::ReverseSort()) << "the current mode again keeps the reverse";
    MenuButton();
    // Picking another mode clears the reverse, whereas picking the current one again has just kept
    // it.
    Choose("Sort:Distance");
    EXPECT_FALSE(CDlg_overlay_list::ReverseSort());
    // Read from the file while the list is still open, so the choice must be written at once and
    // not at closing.
    EXPECT_NE(ReadFile(PersistantData::SettingsFilePath()).find("CDlg_overlay_list:sort_mode=0x4"), std::string::npos);
    MenuButton();
    Choose("Sort:Alpha-numeric");
}

TEST_F(OverlayList, CategoryRowsRenameMoveAndRemoveWholeLevels)
{
    Click("Marks", Qt::RightButton);
    Choose("Category:Rename...");
    auto* rename = window.window->findChild<CDlg_Rename*>();
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->title, QStringLiteral("Change Category Name"));
    rename->name = QStringLiteral("Waypoints");
    // Watches the rename dialog by a pointer that turns null when it is destroyed; the raw pointer
    // could not tell, and must not be used after the close.
    const QPointer<QQuickItem> renaming(rename);
    rename->closeDialog(0);
    ASSERT_TRUE(WaitGone(renaming));

    EXPECT_EQ(made.mark9->category, "Waypoints");
    // T4 was filed under "Marks:Sub". The rename replaces the leading level in each category below
    // as well, and leaves the rest of the path.
    EXPECT_EQ(made.t4->category, "Waypoints:Sub");
    EXPECT_TRUE(Node("Waypoints")->expanded);

    Click("Trips", Qt::RightButton);
    Choose("Category:Remove category");
    // Removing a category takes its level out of the paths: "Trips" becomes empty and "Trips:2023"
    // becomes "2023". The mark left without a category is listed under "Marks", which is why that
    // row is back although it was renamed above.
    EXPECT_EQ(made.buoy->category, "");
    EXPECT_EQ(made.anchorage->category, "2023");
    EXPECT_EQ(Children(""), (std::vector<std::string> { "2023", "Marks", "Routes", "Tracks", "Waypoints" }));
}

TEST_F(OverlayList, ThePickerFilesAnObjectInANewCategory)
{
    Click("Marks:Mark 9", Qt::RightButton);
    Choose("Move to...");
    EXPECT_EQ(Entries(""),
        (std::vector<std::string> {
            "Marks", "Routes", "Tracks", "Trips", "Trips", "-", "New Sub-category", "New Top category" }));
    // The new category has no name yet, so this entry opens the rename dialog, and the object is
    // filed only when that is closed with 0.
    Choose("New Top category");
    auto* name = window.window->findChild<CDlg_Rename*>();
    ASSERT_NE(name, nullptr);
    name->name = QStringLiteral("Harbours");
    name->closeDialog(0);

    EXPECT_EQ(made.mark9->category, "Harbours");
    EXPECT_EQ(Children("Harbours"), (std::vector<std::string> { "Mark 9" }));
}

TEST_F(OverlayList, ExpandedCategoriesComeBackAtTheNextOpening)
{
    CTreeModel* model = dialog->Model();
    // Opened through the model from the top down, as a user would have to do it. Closing writes
    // the open categories to the outline file and the next opening reads them.
    model->onExpanded(model->indexOfNode(Node("Trips")), true);
    model->onExpanded(model->indexOfNode(Node("Trips:2023")), true);
    Close();
    Open();
    EXPECT_TRUE(Node("Trips")->expanded);
    EXPECT_TRUE(Node("Trips:2023")->expanded);
    EXPECT_FALSE(Node("Tracks")->expanded);
}

TEST_F(OverlayList, ACategoryOfManyIsRestoredOpenWithNothingOpenBelow)
{
    // Each mark gets a subcategory of its own, "Many:C1" to "Many:C150", so "Many" has 150
    // children that are categories. "Many:C7" is opened like "Trips:2023" in the test before, but
    // here it must come back closed.
    for (int i = 1; i <= 150; ++i)
        MarkAt(52.0, 5.0, "Many " + std::to_string(i))->category = "Many:C" + std::to_string(i);
    dialog->rebuildTree();
    CTreeModel* model = dialog->Model();
    model->onExpanded(model->indexOfNode(Node("Many")), true);
    model->onExpanded(model->indexOfNode(Node("Many:C7")), true);
    Close();
    Open();
    EXPECT_TRUE(Node("Many")->expanded);
    EXPECT_FALSE(Node("Many:C7")->expanded);
}

// The file of open categories, damaged after "Trips" (open, holding "2023"
// open): a count over the limit, or nesting too deep for the stack. What
// came before stays open, and the file is written whole again at close.
TEST_F(OverlayList, ADamagedOutlineKeepsWhatCameBeforeAndIsWrittenWholeAtClose)
{
    struct Case {
        const char* what;
        Bytes damage;
    };
    const Case cases[] = {
        { "a count over the limit", Bytes().Chunk(Outline("Marks", 10'000'001)) },
        { "100,000 levels", NestedOutline(100'000) },
    };
    // An outline entry states how many entries follow inside it: "Trips" announces one and "2023"
    // none.
    const Bytes trips = Bytes().Chunk(Outline("Trips", 1).Raw(Bytes().Chunk(Outline("2023", 0))));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closing writes the file, so the damaged one has to be put in place after the close, or
        // it would be overwritten before it is read.
        Close();
        // The nameless root announces two entries, the whole "Trips" and then the damage, so
        // reading fails only after the first is complete.
        WriteFile(CDlg_overlay_list::OutlinePath(), UntypedObjectFileBytes(Outline("", 2).Raw(trips).Raw(c.damage)));
        Open();
        EXPECT_TRUE(Node("Trips")->expanded);
        EXPECT_TRUE(Node("Trips:2023")->expanded);
        EXPECT_FALSE(Node("Marks")->expanded);

        Close();
        TreeOutlineNode written;
        ASSERT_TRUE(written.LoadPath(CDlg_overlay_list::OutlinePath(), {}, 0));
        // One entry only: the damaged part leaves nothing behind, and the root's count is written
        // anew to match what was kept.
        ASSERT_EQ(written.children.size(), 1u);
        EXPECT_EQ(written.children[0]->name, "Trips");
        ASSERT_EQ(written.children[0]->children.size(), 1u);
        EXPECT_EQ(written.children[0]->children[0]->name, "2023");
        // The next round begins with a close, and so does not work without an open list.
        Open();
    }
}

// A GPX file of a waypoint, a route and a track, their names begun with
// the prefix; the track says its type.
std::string WriteGpx(const std::string& prefix, const char* trackType)
{
    // The prefix is both the file name and the start of the three names. It goes into the XML as
    // it is, like the type, so neither may hold characters that XML escapes.
    const std::string path = TestHome() + "/" + prefix + ".gpx";
    WriteFile(path,
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<wpt lat=\"52.1\" lon=\"5.1\"><name>"
            + prefix + " mark</name></wpt>\n<rte><name>" + prefix
            + " route</name><rtept lat=\"52.1\" lon=\"5.1\"/><rtept lat=\"52.2\" lon=\"5.2\"/></rte>\n"
              "<trk><name>"
            + prefix + " track</name><type>" + trackType
            + "</type><trkseg><trkpt lat=\"52.1\" lon=\"5.1\"/><trkpt lat=\"52.2\" "
              "lon=\"5.2\"/></trkseg></trk>\n</gpx>\n");
    return path;
}

TEST_F(OverlayList, ImportHereFilesEverythingInTheRowsCategoryImportKeepsTheFilesType)
{
    // Holds each request for a file until the test answers it, so what was asked for can be
    // checked first.
    HeldFileChooser chooser;
    Click("Marks", Qt::RightButton);
    Choose("Import here");
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_TRUE(chooser.requests[0].multiple);
    EXPECT_EQ(chooser.requests[0].mimeType, "application/gpx+xml");
    // The track's type names another category, but "Import here" overrules it: all three objects
    // land in "Marks", where the category "Sub" still comes first.
    chooser.ChooseFiles({ WriteGpx("Here", "Harbours") });
    EXPECT_EQ(Children("Marks"),
        (std::vector<std::string> {
            "Sub", "Here mark", "Here route", "Here track", "mark 2", "Mark 3", "Mark 9", "Mark 10" }));

    MenuButton();
    Choose("Import");
    chooser.ChooseFiles({ WriteGpx("Typed", "Harbours") });
    // A plain import goes by the type in the file. The route has none and falls back to "Routes".
    EXPECT_EQ(Children("Harbours"), (std::vector<std::string> { "Typed track" }));
    EXPECT_EQ(Children("Routes"), (std::vector<std::string> { "R1", "Typed route" }));
}

TEST_F(OverlayList, ExportWritesTheRowsObjectsIntoOneValidFile)
{
    // The three categories hold characters that are not taken over into a file name. "Trips 2023!"
    // loses its last one and gives "Trips 2023.gpx"; "?!" has nothing left, and the name becomes
    // "export.gpx".
    made.buoy->category = "Trips 2023!";
    made.fishingRun->category = "Trips 2023!";
    made.mark10->category = "?!";
    dialog->rebuildTree();
    HeldFileChooser chooser;
    Click("Trips 2023!", Qt::RightButton);
    Choose("Export");
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_TRUE(chooser.requests[0].save);
    EXPECT_EQ(chooser.requests[0].fileName, "Trips 2023.gpx");
    const std::string path = TestHome() + "/trips.gpx";
    chooser.Choose(path);
    const std::string written = ReadFile(path);
    EXPECT_NE(written.find("<name>Buoy FISH</name>"), std::string::npos) << written;
    EXPECT_NE(written.find("<name>Fishing run</name>"), std::string::npos) << written;
    const ToolRun check = ValidateGpx(path);
    EXPECT_EQ(check.exitCode, 0) << check.errors;

    Click("?!", Qt::RightButton);
    Choose("Export");
    ASSERT_EQ(chooser.requests.size(), 2u);
    EXPECT_EQ(chooser.requests[1].fileName, "export.gpx");
    // Answers with an empty path, that is with no file chosen, so the second request is not left
    // open.
    chooser.Choose({});
}

// A GPX file listed as scripts/make-overlay-list-export-listing.py lists
// gpsbabel's reading of it: waypoints, routes and tracks with their points
// in file order, names as text, positions to 7 decimals, times in seconds.
std::vector<std::string> GpxListing(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    QXmlStreamReader xml(&file);
    std::vector<std::string> lines;
    std::string kind; // of the element whose name comes next
    // An index and not a reference, because the lines of the points are appended while the path is
    // being read and may move the vector's contents.
    std::size_t owner = 0; // the line of the route or track being read
    int points = 0;
    std::string point, name, time;
    const auto fixed = [&xml](const char* attribute) {
        char text[32];
        std::snprintf(text, sizeof text, "%.7f", xml.attributes().value(QLatin1String(attribute)).toDouble());
        return std::string(text);
    };
    // The reader also counts as being at its end after an error, so damaged XML stops the loop and
    // is reported by the check below it.
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView element = xml.name();
        const bool isPoint = element == u"wpt" || element == u"rtept" || element == u"trkpt";
        const bool isPath = element == u"rte" || element == u"trk";
        // The position is in the attributes, which are available only at the start tag, while name
        // and time follow inside. So the parts are gathered here and the line is written at the
        // end tag. Name and time are cleared because a point may lack either.
        if (xml.isStartElement() && isPoint) {
            kind = element == u"wpt" ? "waypoint" : element == u"rtept" ? "routepoint" : "trackpoint";
            point = fixed("lat") + "\t" + fixed("lon");
            name.clear();
            time.clear();
        } else if (xml.isStartElement() && isPath) {
            kind = element == u"rte" ? "route" : "track";
            owner = lines.size();
            lines.push_back(kind);
            points = 0;
        } else if (xml.isStartElement() && element == u"name" && !kind.empty()) {
            name = xml.readElementText().toStdString();
            // Once a point has begun, kind names the point, so a later name goes to the point.
            // This relies on a path's own name standing before its points, as GPX orders them.
            if (kind == "route" || kind == "track")
                lines[owner] += "\t" + name;
        } else if (xml.isStartElement() && element == u"time" && kind == "trackpoint") {
            time = "\t"
                + std::to_string(QDateTime::fromString(xml.readElementText(), Qt::ISODateWithMs).toSecsSinceEpoch());
        } else if (xml.isStartElement() && (element == u"metadata" || element == u"extensions")) {
            // Skipped whole, so that a name or time inside them is not taken for that of a point
            // or path.
            xml.skipCurrentElement();
        } else if (xml.isEndElement() && isPoint) {
            // The first point of the trip log has no name and gives "trackpoint", two tabs,
            // "52.0512345", "5.0498765" and "1700000000", with tabs between them.
            lines.push_back(kind + "\t" + name + "\t" + point + time);
            ++points;
        } else if (xml.isEndElement() && isPath) {
            // The count is known only now, so it is added to the line written when the path began,
            // which keeps that line ahead of its points.
            lines[owner] += "\t" + std::to_string(points);
            kind.clear();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return lines;
}

// The export of "Trips" (two marks, one with characters XML escapes, a
// route and a track) reads as gpsbabel read it when the listing was made.
TEST_F(OverlayList, AnExportReadsAsGpsbabelReadsIt)
{
    made.anchorage->name = "Anchorage <north> & \"quay\"";
    // The points use all 7 decimals of the listing or fewer, and their times lie 60 and 125
    // seconds after the first, so that rounding or shifted times would show.
    COverlayTrack* log = TrackThrough("Trip log",
        { MakePoint(52.0512345, 5.0498765, 1'700'000'000.0), MakePoint(52.0601, 5.0702, 1'700'000'060.0),
            MakePoint(52.07, 5.09, 1'700'000'125.0) });
    log->category = "Trips";
    dialog->rebuildTree();
    HeldFileChooser chooser;
    Click("Trips", Qt::RightButton);
    Choose("Export");
    const std::string path = TestHome() + "/trips.gpx";
    chooser.Choose(path);
    // How the listing is made: the script reads the export kept here.
    if (const char* keep = std::getenv("OSTREL_KEEP_OVERLAY_LIST_EXPORT"))
        WriteFile(keep, ReadFile(path));

    std::vector<std::string> expected;
    std::ifstream listing(OSTREL_TEST_DATA_DIR "/gpx/overlay-list-export.tsv");
    // Stops here when the listing cannot be opened, instead of comparing the export with nothing.
    ASSERT_TRUE(listing);
    for (std::string line; std::getline(listing, line);)
        expected.push_back(line);
    EXPECT_EQ(GpxListing(path), expected);
}

TEST_F(OverlayList, AFailedExportKeepsTheOldFileAndSaysSo)
{
    const std::string path = TestHome() + "/old.gpx";
    WriteFile(path, "old contents");
    HeldFileChooser chooser;
    Click("Routes", Qt::RightButton);
    Choose("Export");
    {
        // Makes the write fail partway, since the export needs more than 64 bytes. The block ends
        // the limit as soon as the file has been chosen, so that later writes are not cut short.
        const FileSizeLimit limit(64);
        chooser.Choose(path);
    }
    // The old contents can survive only if the export does not write over the chosen file before
    // it is complete.
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_TRUE(WaitUntil([this] {
        return window.model->statusText() == QStringLiteral("The file could not be saved");
    })) << window.model->statusText().toStdString();
}

} // namespace

// The stand-in sync service on loopback as the cloud sync's endpoint, with
// a new account that never synced, signed in at once; the user data saved
// after a sync as the program saves it.
struct StandinCloud {
    StandinCloud()
        : service(server, NewAccountFolder(), ostrel::standin::StandinSyncService::kQuickHashIterations)
    {
        // Points the cloud sync at the server's own port on this machine, known once the server
        // member has been constructed.
        SetEndpoint(WebService::CloudSync, { false, LoopbackHttpServer::Host(), server.Port() });
        // Calls done before it returns, so a sync goes on without a sign-in dialog.
        SetCloudSignInHandler([](VT_HWND, const std::string&, CloudSignedIn done) {
            done(true, { kIdentity, kPassword, false });
            return true;
        });
        // Tracks are saved only if marks and routes were, and the result is true only if both
        // succeeded.
        SetSaveUserDataHandler([] { return SaveMarksAndRoutes() && SaveTracks(); });
    }
    ~StandinCloud()
    {
        SetCloudSignInHandler(nullptr);
        SetSaveUserDataHandler(nullptr);
    }
    // A copy would clear the global handlers when it is destroyed, while the first object still
    // counts on them.
    StandinCloud(const StandinCloud&) = delete;
    StandinCloud& operator=(const StandinCloud&) = delete;

    static std::string NewAccountFolder()
    {
        // Both sides of the account are cleared: the state the program keeps of earlier syncs, and
        // the folder of the service. With only one gone, the sync would not be a first one for
        // both. This runs while the members are constructed, before the service gets the folder.
        std::remove(CCloudSync::StatePaths(kIdentity).state.c_str());
        const std::string folder = TestHome() + "/standin";
        EXPECT_TRUE(DeleteRecursive(folder));
        return folder;
    }

    // Declared before the service, which is constructed with it, and so destroyed after it.
    LoopbackHttpServer server;
    const ostrel::standin::StandinSyncService service;
};

// The busy indicator of a cloud sync lets the list close while the request
// runs: the box that reports the end, or a failure, then opens at the main
// window instead of the gone item the sync was started at.
TEST_F(OverlayList, ACloudReportWhoseListClosedMeanwhileOpensAtTheMainWindow)
{
    using Fault = LoopbackHttpServer::Fault;
    StandinCloud cloud;
    LoopbackHttpServer& server = cloud.server;
    // Real message boxes are needed here, not recorded ones, because the test asks where they are
    // placed.
    InstallMessageBoxes();
    // A question just answered may still be closing when the report opens, so boxes on their way
    // out are passed over.
    const auto openBox = [this]() -> CMessageBoxDlg* {
        for (CMessageBoxDlg* box : window.window->findChildren<CMessageBoxDlg*>()) {
            if (!box->IsClosing() && WaitOpen(box))
                return box;
        }
        return nullptr;
    };
    const auto answerYes = [&openBox] {
        CMessageBoxDlg* question = openBox();
        ASSERT_NE(question, nullptr);
        question->onButtonClicked(kYes);
    };

    // Each case starts its request from an item inside the list. The field answer is what the
    // service does with the request once it is released, and title that of the box expected then.
    struct Case {
        const char* what;
        std::function<void(QQuickItem* inList)> start;
        Fault answer;
        const char* title;
    };
    const Case cases[] = {
        { "Cloud Sync",
            [&](QQuickItem* inList) {
                dialog->menuButtonClicked(inList);
                Choose("Cloud Sync");
            },
            Fault::None, "Cloud Sync" },
        { "Fetch all from cloud",
            [&](QQuickItem* inList) {
                dialog->menuButtonClicked(inList);
                Choose("Fetch all from cloud");
                answerYes();
            },
            Fault::None, "Cloud Sync" },
        { "Send to Cloud",
            [&](QQuickItem* inList) {
                dialog->onRightClickedItem(dialog->Model()->indexOfNode(Node("Marks:Mark 9")), inList);
                Choose("Send to Cloud");
                answerYes();
            },
            Fault::None, "Cloud Sync" },
        { "Cloud Sync refused by the service",
            [&](QQuickItem* inList) {
                dialog->menuButtonClicked(inList);
                Choose("Cloud Sync");
            },
            Fault::ServerError, "Sync Error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round closes the list, so from the second one on it has to be opened again.
        if (!dialog)
            Open();
        QQuickItem* inList = dialog->findChild<QQuickItem*>(QStringLiteral("searchField"));
        ASSERT_NE(inList, nullptr);
        // The reply is held back so that the list can be closed while the request is certain to be
        // under way.
        server.SetFault(ostrel::standin::StandinSyncService::kSyncPath, Fault::Hold);
        c.start(inList);
        // Waits until the request has reached the server; closing earlier could come before the
        // sync has begun.
        ASSERT_TRUE(WaitUntil([&server] { return server.HeldCount() == 1; }));
        Close();
        // The answer is set before the release, so that the held request goes on with it and does
        // not meet the hold again.
        server.SetFault(ostrel::standin::StandinSyncService::kSyncPath, c.answer);
        server.ReleaseHeld();
        ASSERT_TRUE(WaitUntil([] { return !CloudSync().IsRunning(); }));

        CMessageBoxDlg* report = openBox();
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->title.toStdString(), c.title);
        EXPECT_EQ(report->parentItem(), window.Item("dlgParent"));
        // Closed before the next round, whose search for an open box would otherwise find this
        // one.
        ASSERT_TRUE(CloseThroughFrame(report, 0));
    }
    // Takes out the handler for the boxes installed at the start of the test.
    SetMessageBox3Handler(nullptr);
}

// The cloud entries against the stand-in sync service: "Cloud Sync" sends
// everything the first time, "Send to Cloud" sends a row's objects again,
// and "Fetch all from cloud" takes what the account holds, keeps the edit
// not yet sent and sends it, and says so.
TEST_F(OverlayList, CloudEntriesSyncTheAccountThroughTheStandin)
{
    const StandinCloud cloud;
    // The program clock runs on from an hour after the objects were made.
    const double start = static_cast<double>(QDateTime::currentSecsSinceEpoch()) + 3600;
    SetWallClockSource(TestClock);
    SetClock(start);
    RecordedMessageBoxes boxes(0); // Yes to every question
    // Waits for the sync to end and gives the last box as "title: text", or an empty string if
    // none came.
    const auto synced = [&] {
        EXPECT_TRUE(WaitUntil([] { return !CloudSync().IsRunning(); }));
        return boxes.boxes.empty() ? std::string() : boxes.boxes.back().title + ": " + boxes.boxes.back().text;
    };

    MenuButton();
    Choose("Cloud Sync");
    const std::string first = synced();
    int sent = 0;
    // The result 1 says that the text up to the number matched; the number is not fixed, as it
    // depends on the whole set of objects. Words after the number do not affect the result.
    ASSERT_EQ(std::sscanf(first.c_str(), "Cloud Sync: Sync successful\n%d objects sent", &sent), 1) << first;
    EXPECT_GT(sent, 1);

    // Moved on by a minute, so that what is sent now is later than the first sync.
    SetClock(start + 60);
    Click("Marks:Mark 9", Qt::RightButton);
    Choose("Send to Cloud");
    // Reports and questions share one record: 0 is the first report, 1 this question, 2 its
    // report, 3 the question of the fetch and 4 the last report.
    EXPECT_EQ(boxes.boxes.at(1).title, "Send to Cloud");
    EXPECT_EQ(synced(), "Cloud Sync: Sync successful\n1 object sent");

    COverlayMark* edited = MarkManager().FindMarkByName("Mark 10");
    ASSERT_NE(edited, nullptr);
    edited->name = "Mark 11";
    // Marks the new name as a change not yet sent; it is the one object that the fetch then
    // reports as sent.
    edited->Touch();
    MenuButton();
    Choose("Fetch all from cloud");
    EXPECT_EQ(boxes.boxes.at(3).title, "Fetch all from cloud");
    EXPECT_NE(boxes.boxes.at(3).text.find("send the changes made on this device"), std::string::npos);
    // T3, a track of one point made an hour ago, stays as a save keeps it:
    // the clean-up after a reply holding tracks leaves it to its age.
    EXPECT_EQ(synced(), "Cloud Sync: Sync successful\n1 object sent");
    EXPECT_EQ(Children("Marks"), (std::vector<std::string> { "Sub", "mark 2", "Mark 3", "Mark 9", "Mark 11" }))
        << "the list rebuilt over the same objects";
    EXPECT_EQ(Children("Tracks"), (std::vector<std::string> { "T1", "T2", "T3" }));

    // The clock source is global, so the real one is put back for later tests.
    SetWallClockSource(nullptr);
}
