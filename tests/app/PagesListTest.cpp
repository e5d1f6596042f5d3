// The pages list in the main window of the real QML engine over a layout of
// test kinds; row menus are opened through the dialog's slot and recorded,
// file choosers held, message boxes recorded.

#include "app/dialogs/Dlg_pages_list.h"
#include "app/dialogs/RenameDialog.h"
#include "app/dialogs/ScreenSettingsDialog.h"
#include "core/files/FileUtils.h"
#include "displayviews/ItemArrangement.h"
#include "shell/TreeModel.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/displayviews/LayoutBytes.h"
#include "tests/support/HeldFileChooser.h"
#include "tests/support/RecordedMenus.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using Texts = std::vector<std::string>;

// A named landscape screen of 10 x 6 inches (80 x 48 cells) with three pages,
// the first holding items on layers 3 and 1, and an unnamed portrait screen.
constexpr const char* kLayout = "screen 1000 600 Tablet\n"
                                "page Chart\n"
                                "item 9001 0 0 24 20 3\n"
                                "item 9003 30 40 10 10 1\n"
                                "item 9001 30 0 10 10 3\n"
                                "page Depth\n"
                                "item 9002 0 0 2 2 5\n"
                                "page\n"
                                "item 9004 0 0 10 10 5\n"
                                "screen 480 800\n"
                                "page Phone\n"
                                "item 9001 0 0 10 10 5\n";

// The answers a RecordedMessageBoxes gives to the boxes it records, for tests in which the
// question about the page grid can come up.
constexpr int kYes = 0;
constexpr int kNo = 1;

// Drives the list as a user would: a row is found by its texts, its menu is opened and recorded,
// and an entry of the recorded menu is activated. The checks then read the rows, the layout behind
// them or the files written.
class PagesList : public ::testing::Test {
protected:
    PagesList()
        : window(kLayout)
    { }

    void SetUp() override
    {
        // The size is that of the landscape screen, so its first page is the one shown when the
        // list opens. This has to come before Open, and a failure here keeps the test body from
        // running.
        ASSERT_TRUE(window.ResizePages(1000, 600));
        Open();
    }

    // Opens the list as the Pages button does.
    void Open()
    {
        window.model->onPagesButton(window.window->contentItem());
        dialog = window.window->findChild<CDlg_pages_list*>();
        // The dialog is looked up afresh on each opening, because a closed list is gone and the
        // guarded pointer is null by then.
        ASSERT_TRUE(dialog && dialog->Model());
        ASSERT_TRUE(WaitOpen(dialog));
    }

    CDisplayViewArrangementSet& Layout() { return window.model->Arrangements(); }

    // The row at the ':'-separated path of texts; null when there is none.
    TreeViewNode* Row(const std::string& path)
    {
        // An empty path never enters the loop and gives the root, which is how Screens gets the
        // top rows. Of siblings with the same text the first is found.
        TreeViewNode* node = &dialog->Model()->root;
        for (std::size_t start = 0; node && start < path.size();) {
            // Without a further ':' the search gives npos, which is cut to the length of the path.
            // "Tablet:Chart" yields 0 to 6, then 7 to 12, and the start of 13 ends the loop.
            const std::size_t end = std::min(path.find(':', start), path.size());
            const std::string text = path.substr(start, end - start);
            const TreeNodeChildren& children = node->children;
            const auto found = std::find_if(
                children.begin(), children.end(), [&text](TreeViewNode* child) { return child->text == text; });
            node = found == children.end() ? nullptr : *found;
            start = end + 1;
        }
        return node;
    }

    // A path that leads nowhere gives an empty list, just like a row without children, so tests
    // that must tell the two apart ask Row.
    Texts Children(const std::string& path)
    {
        Texts texts;
        if (TreeViewNode* row = Row(path)) {
            for (TreeViewNode* child : row->children)
                texts.push_back(child->text);
        }
        return texts;
    }

    // Opens the row's menu as a click on it does.
    void Menu(const std::string& path)
    {
        TreeViewNode* row = Row(path);
        ASSERT_NE(row, nullptr) << path;
        // The dialog is handed a model index and not the node, as the view would do it. Menus are
        // recorded in order, so the one opened here becomes the last.
        dialog->itemSelected(dialog->Model()->indexOfNode(row), window.window->contentItem());
    }

    // The texts of the last menu's entries at the path.
    Texts Entries(const std::string& path = {})
    {
        Texts texts;
        // Looks in the menu opened last. With no menu recorded or no entry at the path, the list
        // is empty.
        TreeViewNode* node = menus.menus.empty() ? nullptr : menus.menus.back()->root.FindByPath(path, ':');
        for (std::size_t i = 0; node && i < node->children.size(); ++i)
            texts.push_back(node->children[i]->text);
        return texts;
    }

    void Choose(const std::string& entry)
    {
        // The entry may be a path into a submenu, such as "New screen:Duplicate screen". A missing
        // entry fails the test and activates nothing.
        CActionSheetItem* item = menus.Entry(entry);
        ASSERT_NE(item, nullptr) << entry;
        item->activate();
    }

    void LayoutMenu(const std::string& entry)
    {
        // The layout menu hangs on the dialog's own button and not on a row, so it needs no path.
        dialog->menuButtonClicked(window.window->contentItem());
        Choose(entry);
    }

    // Lets the rebuild that a menu action scheduled run.
    void Settle() { QCoreApplication::processEvents(); }

    Texts Screens() { return Children(""); }
    // The row text of the unnamed third page of the first screen.
    std::string Third() { return window.Page(0, 2)->GetTitle(); }

    static std::string Path(const char* name) { return TestHome() + "/" + name; }

    MainWindowFixture window;
    RecordedMenus menus;
    // A guarded pointer, since several entries close the list and the tests wait for it to
    // disappear.
    QPointer<CDlg_pages_list> dialog;
};

TEST_F(PagesList, RowsShowScreensPagesLayersAndItems)
{
    // A screen without a name is titled by its size: 480 x 800 at 100 to the inch is 4.8 by 8.0
    // inches.
    EXPECT_EQ(Screens(), (Texts { "Tablet", "4.8\" w x 8.0\" h" }));
    EXPECT_EQ(Children("Tablet"), (Texts { "Chart", "Depth", window.Page(0, 2)->GetTitle() }));
    EXPECT_EQ(Row("Tablet:Chart")->subtext, "Grid: 80 cols, 48 rows");
    EXPECT_EQ(Children("Tablet:Chart"), (Texts { "Layer 1", "Layer 3" })) << "ascending whatever the item order";
    // The two items of layer 3 are not neighbours in the layout, where the item of layer 1 stands
    // between them, yet they share one row.
    ASSERT_EQ(Row("Tablet:Chart:Layer 3")->children.size(), 2u);
    // The layout text gives rows before columns: "0 0 24 20" is an item 24 high and 20 wide.
    EXPECT_EQ(Row("Tablet:Chart:Layer 3")->children[0]->subtext, "At: x 0, y 0, w 20, h 24");
    EXPECT_TRUE(Row("Tablet:Chart")->selected) << "the page shown";
    EXPECT_TRUE(Row("Tablet")->expanded);
}

TEST_F(PagesList, MenusOfferOnlyWhatTheRowAllows)
{
    struct Case {
        const char* row;
        bool show;
        bool up;
        bool down;
    };
    // Covers the first, middle and last page of the screen shown, and the sole page of the other
    // screen, which can neither be shown nor moved.
    for (const Case& c : { Case { "Tablet:Chart", true, false, true }, Case { "Tablet:Depth", true, true, true },
             Case { "Tablet:third", true, true, false }, Case { "4.8\" w x 8.0\" h:Phone", false, false, false } }) {
        const std::string row = c.row;
        Menu(row == "Tablet:third" ? "Tablet:" + Third() : row);
        const Texts entries = Entries();
        const auto has
            = [&entries](const char* text) { return std::find(entries.begin(), entries.end(), text) != entries.end(); };
        EXPECT_EQ(has("Show page"), c.show) << c.row;
        EXPECT_EQ(has("Move Up"), c.up) << c.row;
        EXPECT_EQ(has("Move Down"), c.down) << c.row;
    }

    Menu("Tablet");
    EXPECT_EQ(
        Entries(), (Texts { "Edit screen", "Add page to screen", "New screen", "Save screen as...", "Delete screen" }));
    Menu("4.8\" w x 8.0\" h");
    Choose("Delete screen");
    // Read without Settle: a deletion has to be in the rows as soon as the entry returns.
    EXPECT_EQ(Screens(), (Texts { "Tablet" }));
    Menu("Tablet");
    EXPECT_EQ(Entries(), (Texts { "Edit screen", "Add page to screen", "New screen", "Save screen as..." }))
        << "the last screen cannot go";

    Menu("Tablet:Depth");
    Choose("Move Up");
    EXPECT_EQ(Children("Tablet"), (Texts { "Depth", "Chart", Third() }));
    EXPECT_TRUE(Layout().Save());
    // A second set reads the file back, so the new order is checked on disk and not in the layout
    // just changed.
    CDisplayViewArrangementSet saved;
    ASSERT_TRUE(saved.ReadFromFile(CDisplayViewArrangementSet::LayoutPath()));
    EXPECT_EQ(saved.PageSets()[0]->Pages()[0]->name, "Depth") << "a move is saved";
}

TEST_F(PagesList, ShowPageMakesItCurrentAndCloses)
{
    Menu("Tablet:Depth");
    Choose("Show page");
    // The list does not vanish within the call, so the test waits for it before it looks at the
    // page.
    ASSERT_TRUE(WaitGone(QPointer<QQuickItem>(dialog.data())));
    EXPECT_EQ(window.CurrentPage()->name, "Depth");
}

// An empty name gives the derived title back; a rename closed with the text
// it opened with, as a cancel reports it, leaves an unnamed page unnamed.
TEST_F(PagesList, RenamingAPage)
{
    // The pointers stay good through the renames, which change a page in place.
    CDisplayView* chart = window.Page(0, 0);
    CDisplayView* unnamed = window.Page(0, 2);
    const std::string derived = unnamed->GetTitle();
    const auto rename = [this](CDisplayView* page, const char* entered) {
        // The row is found by title and not by name, so that the same steps work for a page
        // without a name.
        Menu("Tablet:" + page->GetTitle());
        Choose("Rename page");
        auto* renaming = window.window->findChild<CDlg_Rename*>();
        ASSERT_NE(renaming, nullptr);
        EXPECT_EQ(renaming->message, QStringLiteral("Give this page a new name"));
        EXPECT_EQ(renaming->name.toStdString(), page->GetTitle());
        // Taken before closing, because the dialog is deleted afterwards and a plain pointer would
        // dangle.
        const QPointer<QQuickItem> closing(renaming);
        if (entered)
            renaming->name = QString::fromUtf8(entered);
        // 0 closes with the entered name and 1 stands for a cancel.
        renaming->closeDialog(entered ? 0 : 1);
        ASSERT_TRUE(WaitGone(closing));
        Settle();
    };
    rename(chart, "Harbour");
    EXPECT_EQ(chart->name, "Harbour");
    EXPECT_NE(Row("Tablet:Harbour"), nullptr);
    rename(chart, "");
    EXPECT_EQ(chart->name, "");
    // With its name gone the page cannot be found as "Harbour", so its row is taken by position.
    EXPECT_EQ(Children("Tablet").at(0), chart->GetTitle());
    EXPECT_NE(chart->GetTitle(), "Harbour");
    // The dialog opened with the derived title in its field. Storing that text on a cancel would
    // turn the title into a fixed name.
    rename(unnamed, nullptr);
    EXPECT_EQ(unnamed->name, "") << "a cancel keeps the page unnamed";
    EXPECT_EQ(Children("Tablet").at(2), derived);
}

TEST_F(PagesList, DuplicatedScreensAndPagesAreNamedAfterTheirSource)
{
    const RecordedMessageBoxes boxes(kNo);
    Menu("Tablet");
    Choose("New screen:Duplicate screen");
    Menu("4.8\" w x 8.0\" h");
    Choose("New screen:Duplicate screen");
    Settle();
    // Copies are added at the end in the order they were made: 2 is the copy of the named screen
    // and 3 that of the unnamed one.
    ASSERT_EQ(Layout().PageSets().size(), 4u);
    EXPECT_EQ(Layout().PageSets()[2]->name, "Tablet (copy)");
    EXPECT_EQ(Layout().PageSets()[3]->name, "") << "an unnamed screen stays unnamed";
    EXPECT_EQ(Layout().PageSets()[2]->Pages().size(), 3u);
    // Different addresses show that the pages were copied too; sharing them would let an edit of
    // one screen change the other.
    EXPECT_NE(Layout().PageSets()[2]->Pages()[0].get(), Layout().PageSets()[0]->Pages()[0].get());
    ASSERT_EQ(boxes.boxes.size(), 1u) << "only the portrait copy differs from the 1000 x 600 page";
    EXPECT_EQ(boxes.boxes[0].title, "Adjust Page Grid");

    // Kept beforehand, since Third reads the page at index 2 and the copy of Depth takes that
    // place.
    const std::string third = Third();
    Menu("Tablet:Depth");
    Choose("Add Duplicate Page");
    EXPECT_EQ(Children("Tablet"), (Texts { "Chart", "Depth", "Depth (copy)", third }));
    EXPECT_EQ(Row("Tablet:Depth (copy)")->children.size(), 1u);
}

// The ".dvpage" of a page: the object-file magic, the type chunk and the
// page record.
TEST_F(PagesList, APageFileHoldsThePageRecordAndImportsBack)
{
    HeldFileChooser chooser;
    const std::string path = Path("depth.dvpage");
    // The item in this page is the smallest of the layout and alone on its page, which keeps the
    // expected record short.
    Menu("Tablet:Depth");
    Choose("Save Page As...");
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].fileName, "Depth.dvpage");
    EXPECT_EQ(chooser.requests[0].mimeType, "application/vnd.veltrope.dvpage");
    // The chooser holds the request until now, so the file is written during this call.
    chooser.Choose(path);
    // The page record: name, signature (the one kind), the 48 x 80 grid with
    // gap 3, and the items with the one 2 x 2 item on layer 5.
    const std::int32_t layer = 5;
    // The expected bytes are put together by hand and not by the writer under test, so a change of
    // the format shows even if reading and writing still agree.
    const Bytes record = Bytes().Record(kPlainKind, SettingsChunk(0, 0, 2, 2, 0, 0, &layer));
    const Bytes page = Bytes()
                           .Text("Depth")
                           .U32(kPlainKind)
                           .U32(0)
                           .U32(0)
                           .U32(0)
                           .U32(0)
                           .Chunk(Bytes().I32(48).I32(80).I32(3))
                           .Chunk(Bytes().U32(1).Raw(record));
    const Bytes expected = Bytes().U32(kObjectFileMagic).Chunk(Bytes().U32(0x71831AB9)).Chunk(page);
    // The whole file is compared, so nothing may follow the page record either.
    EXPECT_EQ(ReadFile(path), expected.data);

    // Made after the export and answering yes. The first import must not ask anything; the second
    // uses the answer.
    const RecordedMessageBoxes boxes(kYes);
    Menu("Tablet");
    Choose("Add page to screen:Import page");
    ASSERT_EQ(chooser.requests.size(), 2u);
    EXPECT_EQ(chooser.requests[1].extension, "dvpage");
    chooser.Choose(path);
    Settle();
    EXPECT_TRUE(boxes.boxes.empty()) << "the grid fits";
    // The imported page goes to the end and keeps its name although the screen already has a
    // "Depth". From here on that path finds the first of the two.
    EXPECT_EQ(Children("Tablet"), (Texts { "Chart", "Depth", Third(), "Depth" }));
    CDisplayView* imported = Layout().PageSets()[0]->Pages()[3].get();
    const std::string again = Path("again.dvpage");
    // Writing the imported page once more and comparing the files covers its name, grid and items
    // in one step.
    ASSERT_TRUE(imported->SavePath(again, {}, CDisplayView::kPageFileTypeId));
    EXPECT_EQ(ReadFile(again), ReadFile(path));

    // A page of the portrait screen does not fit the landscape one.
    Menu("4.8\" w x 8.0\" h:Phone");
    Choose("Save Page As...");
    chooser.Choose(Path("phone.dvpage"));
    Menu("Tablet");
    Choose("Add page to screen:Import page");
    chooser.Choose(Path("phone.dvpage"));
    Settle();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Adjust Page Grid");
    // Index 4 follows the three original pages and the first import. The page came from a narrower
    // screen and now has the 80 columns of this one.
    EXPECT_EQ(Layout().PageSets()[0]->Pages()[4]->Arrangement().Columns(), 80) << "regridded after yes";
}

TEST_F(PagesList, ImportedScreensJoinTheLayoutAndSurviveARestart)
{
    const std::string path = Path("three.pstf");
    // Borrows the place of the layout file to produce a file with three screens, which is then
    // copied away. The layout in memory is not touched by this.
    MainWindowFixture::WriteLayout("screen 700 400 A\npage\nscreen 800 400 B\npage\nscreen 900 400 C\npage\n");
    ASSERT_TRUE(CopyFileBytes(CDisplayViewArrangementSet::LayoutPath(), path));
    HeldFileChooser chooser;
    Menu("Tablet");
    Choose("New screen:Import...");
    EXPECT_EQ(chooser.requests.at(0).extension, "pstf");
    chooser.Choose(path);
    Settle();
    EXPECT_EQ(Screens(), (Texts { "Tablet", "4.8\" w x 8.0\" h", "A", "B", "C" }));

    // Saving overwrites the borrowed layout file with all five screens, two from the start and
    // three imported.
    ASSERT_TRUE(Layout().Save());
    CDisplayViewArrangementSet restarted;
    // A fresh set reads the file as the start of the program would, so the result owes nothing to
    // the layout in memory.
    restarted.LoadAtStartup();
    ASSERT_EQ(restarted.PageSets().size(), 5u);
    EXPECT_EQ(restarted.PageSets()[4]->name, "C");
}

TEST_F(PagesList, TheLimitsOfTheLayoutFileAreKept)
{
    const RecordedMessageBoxes boxes;
    ASSERT_TRUE(Layout().Save());
    // Kept to show at the end that no refused entry wrote the layout: the one in memory is filled
    // up below without being saved.
    const std::string before = ReadFile(CDisplayViewArrangementSet::LayoutPath());
    std::vector<std::unique_ptr<CDisplayViewPageSet>> extra;
    // Starts at 2 for the two screens already there: 23 more make 25.
    for (int i = 2; i < 25; ++i)
        extra.push_back(std::make_unique<CDisplayViewPageSet>(nullptr));
    Layout().AdoptPageSets(extra);
    CDisplayViewPageSet& tablet = *Layout().PageSets()[0];
    while (tablet.Pages().size() < 100)
        tablet.InsertPageAfter(nullptr, std::make_unique<CDisplayView>(nullptr));
    // The layout was filled behind the dialog's back, so its rows have to be built anew before
    // menus are opened on them.
    dialog->rebuildRows();

    // No file chooser is held in this test: at the limit, even the import entries must refuse at
    // once with a box.
    for (const char* entry : { "New screen:Empty page", "New screen:Duplicate screen", "New screen:Import..." }) {
        Menu("Tablet");
        Choose(entry);
    }
    for (const char* entry : { "Add page to screen:Blank page", "Add page to screen:Import page" }) {
        Menu("Tablet");
        Choose(entry);
    }
    // Duplicating a page adds to the screen as well and gives the third refusal for pages.
    Menu("Tablet:Depth");
    Choose("Add Duplicate Page");

    EXPECT_EQ(Layout().PageSets().size(), 25u);
    EXPECT_EQ(tablet.Pages().size(), 100u);
    Texts texts;
    for (const RecordedMessageBox& box : boxes.boxes)
        texts.push_back(box.text);
    const std::string screens = CDlg_pages_list::kTooManyScreens;
    const std::string pages = CDlg_pages_list::kTooManyPages;
    // The order counts: three refusals for screens, then three for pages, one box for each entry
    // chosen.
    EXPECT_EQ(texts, (Texts { screens, screens, screens, pages, pages, pages }));
    EXPECT_EQ(ReadFile(CDisplayViewArrangementSet::LayoutPath()), before);
}

// The screen filled up while the file was chosen: the page is refused as
// the menu refuses it.
TEST_F(PagesList, APageImportedIntoAScreenFilledMeanwhileIsRefused)
{
    const RecordedMessageBoxes boxes;
    HeldFileChooser chooser;
    const std::string path = Path("depth.dvpage");
    ASSERT_TRUE(window.Page(0, 1)->SavePath(path, {}, CDisplayView::kPageFileTypeId));
    Menu("Tablet");
    // At this point the screen has three pages, so the menu lets the import through and the
    // request waits for its file.
    Choose("Add page to screen:Import page");
    CDisplayViewPageSet& tablet = *Layout().PageSets()[0];
    while (tablet.Pages().size() < 100)
        tablet.InsertPageAfter(nullptr, std::make_unique<CDisplayView>(nullptr));
    // The number of pages has to be checked again when the file arrives; the check made by the
    // menu would let page 101 in.
    chooser.Choose(path);
    Settle();

    EXPECT_EQ(tablet.Pages().size(), 100u);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, CDlg_pages_list::kTooManyPages);
}

// "Load Layout..." of a file cut short keeps every screen, page and item,
// and the page shown.
TEST_F(PagesList, ALayoutFileCutShortLeavesThePagesAsTheyWere)
{
    const RecordedMessageBoxes boxes;
    HeldFileChooser chooser;
    const std::string path = Path("cut.pstf");
    ASSERT_TRUE(Layout().SaveToFile(path));
    const std::string bytes = ReadFile(path);
    // Two thirds of the bytes leave a beginning that can be read and an end that is missing, so
    // the failure comes after reading has started.
    WriteFile(path, bytes.substr(0, bytes.size() * 2 / 3));
    const Texts screens = Screens();
    const Texts pages = Children("Tablet");
    const Texts phone = Children("4.8\" w x 8.0\" h:Phone");
    // The address is kept and not the name: the very same page must still be there, not an equal
    // one read anew.
    const CDisplayView* shown = window.CurrentPage();

    LayoutMenu("Load Layout...");
    chooser.Choose(path);
    Settle();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Reading the .pstf file failed");
    EXPECT_EQ(Screens(), screens);
    EXPECT_EQ(Children("Tablet"), pages);
    EXPECT_EQ(Children("4.8\" w x 8.0\" h:Phone"), phone);
    EXPECT_EQ(window.CurrentPage(), shown);
    // The item on the screen must still refer to that page, which the model's own notion of the
    // current page does not show by itself.
    EXPECT_EQ(window.model->CurrentPageItem()->Page(), shown);
}

TEST_F(PagesList, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    const RecordedMessageBoxes boxes;
    HeldFileChooser chooser;
    struct Case {
        const char* row; // empty: the layout menu
        const char* entry;
    };
    // The three kinds of file that the list writes: the whole layout, one screen and one page.
    for (const Case& c : { Case { "", "Save Layout as..." }, Case { "Tablet", "Save screen as..." },
             Case { "Tablet:Depth", "Save Page As..." } }) {
        const std::string path = Path("old.file");
        WriteFile(path, "old contents");
        if (*c.row) {
            Menu(c.row);
            Choose(c.entry);
        } else {
            LayoutMenu(c.entry);
        }
        {
            // Files can grow to 20 bytes while this lives, so the write fails part of the way. The
            // 12 bytes of old contents were written before, and the scope ends ahead of the checks
            // so that later writes are not limited.
            const FileSizeLimit limit(20);
            chooser.Choose(path);
        }
        // The old contents survive only if a failed write never touches the file at the chosen
        // path.
        EXPECT_EQ(ReadFile(path), "old contents") << c.entry;
        ASSERT_FALSE(boxes.boxes.empty()) << c.entry;
        EXPECT_EQ(boxes.boxes.back().title, "Error writing file") << c.entry;
    }
    // One box for each of the three cases; a second report for the same failure would be counted
    // here.
    EXPECT_EQ(boxes.boxes.size(), 3u);
}

// "Load Layout..." replaces every page set, page and item; a menu of a row
// built before does nothing (AddressSanitizer catches a use).
TEST_F(PagesList, MenusOfRowsFromBeforeALoadDoNothing)
{
    HeldFileChooser chooser;
    const std::string path = Path("saved.pstf");
    ASSERT_TRUE(Layout().SaveToFile(path));
    Menu("Tablet:Chart:Layer 3:type-9001");
    // The menu is moved out of the recorder so that it stays in the test's hands while its row and
    // item are replaced.
    auto itemMenu = std::move(menus.menus.back());
    Menu("Tablet:Depth");
    auto pageMenu = std::move(menus.menus.back());
    Menu("Tablet");
    auto screenMenu = std::move(menus.menus.back());

    LayoutMenu("Load Layout...");
    chooser.Choose(path);
    Settle();
    // Counted after the load, so a difference at the end can come only from the old menus.
    const std::size_t screens = Layout().PageSets().size();
    for (auto* menu : { itemMenu.get(), pageMenu.get(), screenMenu.get() }) {
        for (TreeViewNode* entry : menu->root.children) {
            // Activates every entry that leads to no submenu, the deleting ones included. Entries
            // with children merely open further entries and are passed over.
            if (auto* action = dynamic_cast<CActionSheetItem*>(entry); action && entry->children.empty())
                action->activate();
        }
    }
    EXPECT_EQ(Layout().PageSets().size(), screens);
    EXPECT_EQ(Screens(), (Texts { "Tablet", "4.8\" w x 8.0\" h" }));
}

TEST_F(PagesList, RevertAndRestoreDefaultReloadThePages)
{
    // The backup is what reverting goes back to, so it is made before the page is deleted.
    ASSERT_TRUE(Layout().SaveBackup());
    // Read while the page is still at index 2; after the deletion the screen has just two pages.
    const std::string third = Third();
    Menu("Tablet:Depth");
    Choose("Delete page");
    EXPECT_EQ(Children("Tablet"), (Texts { "Chart", third }));
    LayoutMenu("Revert to Saved Layout");
    Settle();
    // The title is asked for again, since the revert has put newly read pages in place of the old
    // ones.
    EXPECT_EQ(Children("Tablet"), (Texts { "Chart", "Depth", Third() }));
    // The item on the screen must show the reloaded page and not hold on to the one that was
    // replaced.
    EXPECT_EQ(window.model->CurrentPageItem()->Page(), window.CurrentPage());

    LayoutMenu("Restore Default Layout");
    Settle();
    // The default layout is not spelled out here; it is enough that the test's screens are gone.
    EXPECT_NE(Screens(), (Texts { "Tablet", "4.8\" w x 8.0\" h" }));
    EXPECT_EQ(window.model->CurrentPageItem()->Page(), window.CurrentPage());
}

// "Revert to Saved Layout" from a damaged file (the backup of the editing,
// or the layout file when there is no backup) keeps every screen and page
// and says why, as "Load Layout..." does.
TEST_F(PagesList, RevertingFromADamagedFileSaysWhyAndKeepsThePages)
{
    const std::string layout = CDisplayViewArrangementSet::LayoutPath();
    const std::string backup = layout + ".backup";
    ASSERT_TRUE(Layout().SaveToFile(layout));
    const std::string bytes = ReadFile(layout);
    // The same cut serves as the damaged backup in one case and as the damaged layout file in the
    // other.
    const std::string cut = bytes.substr(0, bytes.size() * 2 / 3);
    struct Case {
        const char* what;
        std::string backup; // none when empty
        std::string layout;
    };
    // In the first case the layout file itself is sound: a damaged backup has to be reported, not
    // quietly passed over in favour of that file.
    const Case cases[] = {
        { "a damaged backup", cut, bytes },
        { "no backup and a damaged layout file", {}, cut },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordedMessageBoxes boxes;
        // Removed for each case, or the second would find the backup of the first and never get to
        // the layout file.
        std::remove(backup.c_str());
        if (!c.backup.empty())
            WriteFile(backup, c.backup);
        WriteFile(layout, c.layout);
        const Texts screens = Screens();
        const Texts pages = Children("Tablet");
        const CDisplayView* shown = window.CurrentPage();

        LayoutMenu("Revert to Saved Layout");
        Settle();

        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Error reading file");
        EXPECT_EQ(boxes.boxes[0].text, "Reading the .pstf file failed");
        EXPECT_EQ(Screens(), screens);
        EXPECT_EQ(Children("Tablet"), pages);
        // The same page object is expected, so a failed revert may not even replace the pages with
        // equal ones.
        EXPECT_EQ(window.model->CurrentPageItem()->Page(), shown);
    }
    std::remove(backup.c_str());
}

TEST_F(PagesList, ThePagesButtonShowsTheCurrentPageAgainWhenTheListCloses)
{
    // The spy is set up with the list already open, so it counts just what choosing the page and
    // closing the list emit, which together is one signal.
    QSignalSpy pagesChanged(window.model, &CVeltropeAppModel::pagesChanged);
    Menu("Tablet:Depth");
    Choose("Show page");
    ASSERT_TRUE(WaitGone(QPointer<QQuickItem>(dialog.data())));
    EXPECT_EQ(pagesChanged.count(), 1);
    EXPECT_EQ(window.model->CurrentPageItem()->Page()->name, "Depth");
}

// "Edit screen" edits its row's screen; what the dialog stores shows in the
// rows once it closes.
TEST_F(PagesList, EditScreenRenamesItsRowsScreen)
{
    Menu("Tablet");
    Choose("Edit screen");
    const QPointer<CDlg_ScreenSettings> edit = window.window->findChild<CDlg_ScreenSettings*>();
    ASSERT_TRUE(edit && WaitOpen(edit));
    EXPECT_EQ(edit->name.toStdString(), "Tablet");
    // The text goes into the field of the QML dialog and not into its name property, so the way
    // from the field to the stored name is tested too.
    edit->findChild<QQuickItem*>(QStringLiteral("nameField"))->setProperty("text", QStringLiteral("Chart table"));
    ASSERT_TRUE(CloseThroughFrame(edit, 0));
    // The rows are rebuilt after the dialog closes, so the new name is read once the waiting
    // events have run.
    Settle();
    EXPECT_EQ(Screens().front(), "Chart table");
}

// Only an item of a shown page can be picked out on it or change its kind.
TEST_F(PagesList, ALiveItemIsSelectedOnItsPageOrChangesItsKind)
{
    const auto itemMenu = [this](const std::string& layer) {
        TreeViewNode* row = Row(layer);
        ASSERT_TRUE(row && !row->children.empty()) << layer;
        // Takes the first item of the layer by its node, so the test need not know the text of the
        // item's row.
        dialog->itemSelected(dialog->Model()->indexOfNode(row->children.front()), window.window->contentItem());
    };
    const auto has = [this](const char* text) {
        const Texts entries = Entries();
        return std::find(entries.begin(), entries.end(), text) != entries.end();
    };
    itemMenu("Tablet:Depth:Layer 5");
    EXPECT_FALSE(has("Select item on page")) << "the page is not shown";
    EXPECT_FALSE(has("Change Data"));

    itemMenu("Tablet:Chart:Layer 1");
    EXPECT_EQ(Entries().at(0), "Select item on page");
    Choose("Change Data");
    // The entry opens a menu of its own, which is recorded after the item's menu.
    EXPECT_EQ(menus.menus.back()->title, "Change Data");

    // The item's menu is opened again because the last one recorded is now the menu of kinds.
    itemMenu("Tablet:Chart:Layer 1");
    Choose("Select item on page");
    ASSERT_TRUE(WaitGone(QPointer<QQuickItem>(dialog.data())));
    CDisplayView::CItem* selected = window.CurrentPage()->SelectedItem();
    ASSERT_NE(selected, nullptr);
    // 9003 is the one item on layer 1 of the page, so its type tells that the right item was
    // picked and not one of the two on layer 3.
    EXPECT_EQ(selected->Settings().GetTypeId(), 9003u);
}

} // namespace
