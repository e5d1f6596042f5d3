/*
 * Drives a page in arranging mode with mouse presses, drags, arrow keys and menu choices, then
 * checks the cells, layers and selection that result. A test adds settings, shows the page so that
 * they get live items, and sends input in window pixels. The page changes the same settings
 * objects that the tests hold references to, so the outcome is read back from those references.
 * Menus, message boxes and status texts are recorded instead of shown, and a recorded entry is
 * chosen by calling its activate. Tests that run several cases build a page of their own for each,
 * so that no selection or item carries over.
 */
#include "displayviews/LayoutEditMenus.h"
#include "shell/MainWindowHooks.h"
#include "tests/displayviews/GridCells.h"
#include "tests/displayviews/PageFixture.h"
#include "tests/support/RecordedMenus.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace ostrel::test {
namespace {

// Type ids of catalogue kinds, followed by key and modifier codes with the values of Qt::Key_Left,
// Key_Up, Key_Right, Key_Down and Qt::ShiftModifier.
constexpr std::uint32_t kBlank = 88;
constexpr std::uint32_t kHint = 69;
constexpr std::uint32_t kSpeed = 42;
constexpr std::uint32_t kTime = 46;
constexpr std::uint32_t kOdometer = 118;
constexpr int kKeyLeft = 0x01000012;
constexpr int kKeyUp = 0x01000013;
constexpr int kKeyRight = 0x01000014;
constexpr int kKeyDown = 0x01000015;
constexpr unsigned kShift = 0x02000000;

using Settings = CDisplayView::CItemSettings;

// A 20 x 10 grid of 25-pixel cells with a gap of 3, shown and arranged.
class LayoutEditing : public ::testing::Test {
protected:
    // Arranging is on before any test body runs; tests about the other state turn it off
    // themselves.
    LayoutEditing() { fixture.arrangementSet.arranging = true; }

    void Show() { fixture.Show(500, 250); }
    CDisplayView& Page() { return *fixture.page; }

    // The centre of a cell in page pixels.
    static double Centre(std::int32_t cell) { return cell * 25 + 12.5; }

    // Press and release at one point, with no drag event between, which selects and leaves the
    // cells alone.
    void Click(double x, double y)
    {
        Page().OnMouseDown(x, y);
        Page().OnMouseUp();
    }

    // The whole distance is covered by a single drag event, given as an offset from the press.
    void Drag(double x, double y, double dx, double dy)
    {
        Page().OnMouseDown(x, y);
        Page().OnMouseDragged(x + dx, y + dy);
        Page().OnMouseUp();
    }

    // Right-clicks the cell and chooses the entry of the menu shown.
    void Choose(std::int32_t row, std::int32_t column, const std::string& path)
    {
        // x comes from the column and y from the row, the reverse of the argument order. An ASSERT
        // that fails in this helper returns from the helper alone, and the calling test runs on.
        ASSERT_TRUE(Page().rightMouseDown(Centre(column), Centre(row)));
        CActionSheetItem* entry = menus.Entry(path);
        ASSERT_NE(entry, nullptr) << path;
        entry->activate();
    }

    // The settings of the page that are of the kind.
    std::vector<Settings*> OfKind(std::uint32_t typeId)
    {
        std::vector<Settings*> found;
        for (const auto& settings : fixture.Grid().Settings()) {
            if (settings->GetTypeId() == typeId)
                found.push_back(settings.get());
        }
        return found;
    }

    // The page set is 250 x 125 units and the window 500 x 250 pixels, so each of the 20 columns
    // and 10 rows takes 25 pixels.
    PageFixture fixture { 250, 125 };
    RecordedMenus menus;
};

// Both cases drag by 50 pixels, which is two cells. At a corner distance of 25 the press is at 147
// - 12.5 = 134.5 and the box grows from 4 to 6 cells each way. At 35 the press is at 129.5 and the
// item moves from cell 2 to cell 4 instead.
TEST_F(LayoutEditing, APressNearTheBottomRightCornerResizesAndFartherInsideMoves)
{
    struct Case {
        double cornerDistance;
        Cells expected;
    };
    // The box of cells 2..5 runs from 53 to 147 pixels in both directions.
    for (const Case& c : { Case { 25, { 2, 2, 6, 6 } }, Case { 35, { 4, 4, 4, 4 } } }) {
        SCOPED_TRACE(c.cornerDistance);
        PageFixture local { 250, 125 };
        local.arrangementSet.arranging = true;
        Settings& item = local.Add(Placed(2, 2, 4, 4));
        local.Show(500, 250);
        CDisplayView& page = *local.page;
        // The item is selected by a click of its own first, so that the second press acts on a
        // selected item.
        page.OnMouseDown(100, 100);
        page.OnMouseUp();
        ASSERT_EQ(page.SelectedItem(), &local.Live(item));
        const double at = 147 - c.cornerDistance / 2;
        page.OnMouseDown(at, at);
        page.OnMouseDragged(at + 50, at + 50);
        page.OnMouseUp();
        EXPECT_EQ(CellsOf(item), c.expected);
        // The left edge of the box lies 3 pixels inside its cell after the release: 53 for column
        // 2, 103 for column 4.
        EXPECT_EQ(page.SelectionBox()[0], c.expected.column * 25 + 3);
    }
}

TEST_F(LayoutEditing, ShortClicksOnStackedItemsCycleThroughThemAndBackToTheFront)
{
    // The two items overlap in cells 3 to 5, and the clicks at cell 4 (112.5 pixels) hit both. The
    // third item lies elsewhere and must not join the cycle. The higher layer, 7, is selected
    // first.
    Settings& back = fixture.Add(Placed(2, 2, 4, 4, 3));
    Settings& front = fixture.Add(Placed(3, 3, 4, 4, 7));
    fixture.Add(Placed(0, 10, 2, 2, 5));
    Show();
    std::vector<const Settings*> selected;
    for (int i = 0; i < 4; ++i) {
        Click(Centre(4), Centre(4));
        ASSERT_NE(Page().SelectedItem(), nullptr);
        selected.push_back(&Page().SelectedItem()->Settings());
    }
    EXPECT_EQ(selected, (std::vector<const Settings*> { &front, &back, &front, &back }));
    EXPECT_EQ(CellsOf(front), (Cells { 3, 3, 4, 4 }));
}

// The box starts at 53 to 147 pixels, and the press at 140 is within the resizing corner. Dragging
// far past the opposite corner holds it at 45 pixels, 53 to 98. Two cells would give a box of 2 *
// 25 - 6 = 44 pixels, so the release snaps to 2 x 2 cells.
TEST_F(LayoutEditing, ResizingStopsAt45PixelsAndTheBoxSnapsToTheGrid)
{
    Settings& item = fixture.Add(Placed(2, 2, 4, 4));
    Show();
    Click(100, 100);
    Page().OnMouseDown(140, 140);
    Page().OnMouseDragged(-100, -100);
    // The box is left, top, right, bottom, and it is read before the release, while it is still
    // unsnapped.
    const auto box = Page().SelectionBox();
    EXPECT_EQ(box[2] - box[0], 45);
    EXPECT_EQ(box[3] - box[1], 45);
    Page().OnMouseUp();
    EXPECT_EQ(CellsOf(item), (Cells { 2, 2, 2, 2 }));
}

TEST_F(LayoutEditing, ItemsCrowdedOffThePageByAResizeAreNamedInTheStatusLine)
{
    struct Case {
        const char* what;
        std::int32_t speedWidth; // the others below it as wide
        std::size_t itemsAfter;
        std::vector<std::string> said;
    };
    // The three items fill rows 0 to 3, 4 to 6 and 7 to 9. When the first grows to all 10 rows at
    // 20 columns wide, nothing is left for the others, and one status text names both. At 10
    // columns wide, columns 10 to 19 are free and the others move there without a message.
    const Case cases[] = {
        { "no room beside", 20, 1, { "Removed to make room: GPS: Odometer, GPS: Time" } },
        { "room beside: pushed there", 10, 3, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageFixture local { 250, 125 };
        local.arrangementSet.arranging = true;
        Settings& speed = local.Add(Catalogued(kSpeed, 0, 0, 4, c.speedWidth));
        local.Add(Catalogued(kOdometer, 4, 0, 3, c.speedWidth));
        local.Add(Catalogued(kTime, 7, 0, 3, c.speedWidth));
        local.Show(500, 250);
        CDisplayView& page = *local.page;
        page.SelectItem(&local.Live(speed));

        StatusTexts status;
        // From beside the bottom-right corner of its box down to the bottom
        // of the page.
        const double corner = c.speedWidth * 25 - 3;
        // The box ends at 4 * 25 - 3 = 97 pixels below the top, so the press is 5 pixels from the
        // corner both ways. The drag of 160 pixels goes straight down and leaves the width alone.
        page.OnMouseDown(corner - 5, 92);
        page.OnMouseDragged(corner - 5, 252);
        page.OnMouseUp();
        // Delivers the queued Qt events before the status texts are compared.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(CellsOf(speed), (Cells { 0, 0, 10, c.speedWidth }));
        EXPECT_EQ(local.Grid().Settings().size(), c.itemsAfter);
        EXPECT_EQ(status.texts, c.said);
    }
}

TEST_F(LayoutEditing, AKindDroppedAtTheBottomRightCellIsMovedBackToFit)
{
    Show();
    // The new item is 4 rows high and 8 columns wide. At row 9, column 19 it would leave the grid,
    // so it is moved back to row 10 - 4 = 6 and column 20 - 8 = 12. The menu of an empty cell is
    // titled "Change Data".
    Choose(9, 19, "Other:Blank");
    ASSERT_EQ(menus.menus.back()->title, "Change Data");
    const auto blanks = OfKind(kBlank);
    ASSERT_EQ(blanks.size(), 1u);
    EXPECT_EQ(CellsOf(*blanks[0]), (Cells { 6, 12, 4, 8 }));
    ASSERT_NE(Page().SelectedItem(), nullptr);
    EXPECT_EQ(&Page().SelectedItem()->Settings(), blanks[0]);
}

TEST_F(LayoutEditing, ChangeDataReplacesTheItemInPlaceButTheCurrentKindChangesNothing)
{
    Settings& blank = fixture.Add(Catalogued(kBlank, 1, 1, 3, 5, 7));
    Show();
    int callbacks = 0;
    Page().ShowChangeDataMenu(fixture.Live(blank), {}, [&] { ++callbacks; });
    ASSERT_NE(menus.Entry("Other:Blank"), nullptr);
    EXPECT_EQ(menus.Entry("Other:Blank")->appearance, Appearance::kCurrent);
    EXPECT_EQ(menus.Entry("Other:Hint To change data")->appearance, Appearance::kPlain);
    menus.Entry("Other:Blank")->activate();
    EXPECT_EQ(callbacks, 0);
    // Compares addresses: choosing the current kind must keep the very same settings object, not
    // an equal new one.
    ASSERT_EQ(OfKind(kBlank), std::vector<Settings*> { &blank });

    Page().ShowChangeDataMenu(fixture.Live(blank), {}, [&] { ++callbacks; });
    menus.Entry("Other:Hint To change data")->activate();
    EXPECT_EQ(callbacks, 1);
    // The old settings are off the page from here on, so the checks below go through the new
    // object instead of the blank reference.
    EXPECT_TRUE(OfKind(kBlank).empty());
    const auto hints = OfKind(kHint);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(CellsOf(*hints[0]), (Cells { 1, 1, 3, 5 }));
    EXPECT_EQ(hints[0]->layer, 7);
}

// The new layer is one above the item clicked, held between 5 and 9: 5 gives 6, 9 stays at 9, and
// 2 gives 5 instead of 3. The item below covers the whole grid, so the click is sure to hit it.
TEST_F(LayoutEditing, AddItemGoesAboveTheItemClickedButNotAboveLayer9)
{
    struct Case {
        int below;
        int expected;
    };
    for (const Case& c : { Case { 5, 6 }, Case { 9, 9 }, Case { 2, 5 } }) {
        SCOPED_TRACE(c.below);
        PageFixture local { 250, 125 };
        local.arrangementSet.arranging = true;
        local.Add(Catalogued(kHint, 0, 0, 10, 20, c.below));
        local.Show(500, 250);
        ASSERT_TRUE(local.page->rightMouseDown(Centre(3), Centre(3)));
        // "Add Item" opens a second menu with the kinds, so it takes two choices. The shared
        // recorder catches the menus of the local page too.
        menus.Entry("Add Item")->activate();
        menus.Entry("Other:Blank")->activate();
        ASSERT_NE(local.page->SelectedItem(), nullptr);
        EXPECT_EQ(local.page->SelectedItem()->Settings().GetTypeId(), kBlank);
        EXPECT_EQ(local.page->SelectedItem()->Settings().layer, c.expected);
    }
}

TEST_F(LayoutEditing, TheCellMenuLayersLocksAndRemovesWritingTheLayoutAtOnce)
{
    Settings& item = fixture.Add(Catalogued(kHint, 1, 1, 3, 5, 5));
    Show();
    Choose(2, 2, "Layer:8");
    EXPECT_EQ(item.layer, 8);
    EXPECT_EQ(menus.menus.back()->title, "Other:Hint To change data");
    // This is still the menu shown before the choice, so it marks layer 5 as current although the
    // item is now on 8.
    EXPECT_EQ(menus.Entry("Layer:5")->appearance, Appearance::kCurrent);
    Choose(2, 2, "Lock");
    EXPECT_TRUE(item.locked);
    Choose(2, 2, "Unlock");
    EXPECT_FALSE(item.locked);

    const std::string layout = CDisplayViewArrangementSet::LayoutPath();
    // The file is deleted first, so that finding it afterwards proves that the removal itself
    // wrote the layout.
    std::remove(layout.c_str());
    Choose(2, 2, "Remove item");
    EXPECT_TRUE(OfKind(kHint).empty());
    EXPECT_EQ(Page().SelectedItem(), nullptr);
    EXPECT_TRUE(FileExists(layout));
    std::remove(layout.c_str());
}

TEST_F(LayoutEditing, ArrowKeysMoveOrWithAModifierResizeWithinTheGrid)
{
    struct Case {
        const char* what;
        Cells start;
        int key;
        unsigned modifiers;
        Cells expected;
    };
    // Without a modifier the item moves by one cell; with it, the right or bottom edge moves and
    // the top-left cell stays. At the edge nothing changes: row 7 plus height 3 is already 10, and
    // column 16 plus width 4 is already 20.
    const Case cases[] = {
        { "left", { 2, 2, 3, 4 }, kKeyLeft, 0, { 2, 1, 3, 4 } },
        { "left at the edge", { 2, 0, 3, 4 }, kKeyLeft, 0, { 2, 0, 3, 4 } },
        { "down", { 2, 2, 3, 4 }, kKeyDown, 0, { 3, 2, 3, 4 } },
        { "down at the edge", { 7, 2, 3, 4 }, kKeyDown, 0, { 7, 2, 3, 4 } },
        { "right at the edge", { 2, 16, 3, 4 }, kKeyRight, 0, { 2, 16, 3, 4 } },
        { "up", { 2, 2, 3, 4 }, kKeyUp, 0, { 1, 2, 3, 4 } },
        { "widen", { 2, 2, 3, 4 }, kKeyRight, kShift, { 2, 2, 3, 5 } },
        { "widen at the edge", { 2, 16, 3, 4 }, kKeyRight, kShift, { 2, 16, 3, 4 } },
        { "heighten", { 2, 2, 3, 4 }, kKeyDown, kShift, { 2, 2, 4, 4 } },
        { "lower", { 2, 2, 3, 4 }, kKeyUp, kShift, { 2, 2, 2, 4 } },
        { "narrow", { 2, 2, 3, 4 }, kKeyLeft, kShift, { 2, 2, 3, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageFixture local { 250, 125 };
        local.arrangementSet.arranging = true;
        Settings& item = local.Add(Placed(c.start.row, c.start.column, c.start.height, c.start.width));
        local.Show(500, 250);
        local.page->SelectItem(&local.Live(item));
        // An arrow key counts as handled even when the grid edge stops it, while a letter is
        // refused.
        EXPECT_TRUE(local.page->OnArrangeKey(c.key, c.modifiers));
        EXPECT_EQ(CellsOf(item), c.expected);
        EXPECT_FALSE(local.page->OnArrangeKey('A', 0));
    }
}

TEST_F(LayoutEditing, AnItemShrunkBelowOneCellInEitherDirectionIsRemoved)
{
    // The two keys that shrink an item would take its height or width from 1 to 0. Removing it
    // must also clear the selection and its box.
    for (const int key : { kKeyUp, kKeyLeft }) {
        SCOPED_TRACE(key);
        PageFixture local { 250, 125 };
        local.arrangementSet.arranging = true;
        Settings& item = local.Add(Placed(2, 2, 1, 1));
        local.Show(500, 250);
        local.page->SelectItem(&local.Live(item));
        EXPECT_TRUE(local.page->OnArrangeKey(key, kShift));
        EXPECT_TRUE(local.Grid().Settings().empty());
        EXPECT_EQ(local.page->SelectedItem(), nullptr);
        EXPECT_EQ(local.page->SelectionBox()[2], 0);
    }
}

TEST_F(LayoutEditing, ALockedItemIsSelectedButNeitherDraggedNorKeyed)
{
    Settings& item = fixture.Add(Placed(2, 2, 3, 4));
    item.locked = true;
    Show();
    // A lock blocks changes, not selection. The refused arrow key returns false, unlike one that
    // is stopped by the grid edge.
    Click(Centre(3), Centre(3));
    ASSERT_EQ(Page().SelectedItem(), &fixture.Live(item));
    Drag(Centre(3), Centre(3), 100, 50);
    EXPECT_FALSE(Page().OnArrangeKey(kKeyRight, 0));
    EXPECT_EQ(CellsOf(item), (Cells { 2, 2, 3, 4 }));
    EXPECT_EQ(Page().SelectedItem(), &fixture.Live(item));
}

TEST_F(LayoutEditing, NothingIsHandledOutsideArranging)
{
    Settings& item = fixture.Add(Placed(2, 2, 3, 4));
    Show();
    // Turned off after the page is shown, so the item is live and only the mode can be what stops
    // the input.
    fixture.arrangementSet.arranging = false;
    EXPECT_FALSE(Page().OnMouseDown(Centre(3), Centre(3)));
    EXPECT_FALSE(Page().OnMouseDragged(Centre(6), Centre(6)));
    EXPECT_FALSE(Page().rightMouseDown(Centre(3), Centre(3)));
    Page().SelectItem(&fixture.Live(item));
    EXPECT_EQ(Page().SelectedItem(), nullptr);
    EXPECT_TRUE(menus.menus.empty());
    EXPECT_EQ(CellsOf(item), (Cells { 2, 2, 3, 4 }));
}

TEST_F(LayoutEditing, TheHintShowsOnceAndShowMeOpensTheHelpAboutPages)
{
    PersistantData::LoadAll("veltrope");
    // The flag belongs to settings shared across the program, so it is reset for the hint to
    // appear at all.
    CDisplayViewArrangementSet::Section().shownLayoutHint = false;
    std::vector<std::string> tags;
    MainWindowHooks hooks;
    hooks.showHelpForTag = [&](const std::string& tag) { tags.push_back(tag); };
    SetMainWindowHooks(hooks);
    RecordedMessageBoxes boxes(0);
    fixture.arrangementSet.arranging = false;
    // Two calls, one box. Arranging must be on after both, so EditLayout sets the mode and does
    // not toggle it.
    fixture.arrangementSet.EditLayout({});
    fixture.arrangementSet.EditLayout({});
    // The hook captures the local tags by reference and must not outlive this test.
    SetMainWindowHooks({});
    EXPECT_TRUE(fixture.arrangementSet.arranging);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].button0, "Show me...");
    EXPECT_EQ(tags, std::vector<std::string> { "gettingStarted_pages" });
    EXPECT_NE(ReadFile(PersistantData::SettingsFilePath()).find("shown_layout_hint"), std::string::npos);
}

TEST_F(LayoutEditing, EveryCatalogueKindChosenMakesItsSettingsAndALiveItem)
{
    Show();
    ASSERT_TRUE(Page().rightMouseDown(Centre(0), Centre(0)));
    std::vector<CActionSheetItemDV*> entries;
    // Gathers the entries that stand for kinds from the whole menu tree, at whatever depth they
    // sit.
    std::function<void(TreeViewNode&)> collect = [&](TreeViewNode& node) {
        if (auto* entry = dynamic_cast<CActionSheetItemDV*>(&node))
            entries.push_back(entry);
        for (TreeViewNode* child : node.children)
            collect(*child);
    };
    collect(menus.menus.back()->root);
    std::vector<std::uint32_t> expected;
    std::vector<std::uint32_t> flags;
    for (const CItemMenuRecord* record = FirstItemMenuRecord(); record; record = record->Next()) {
        expected.push_back(record->typeId);
        flags.push_back(record->flag);
    }
    std::vector<std::uint32_t> made;
    for (CActionSheetItemDV* entry : entries) {
        SCOPED_TRACE(entry->text);
        // With the selection cleared, the item selected after the choice must be the one just
        // made. It is removed again, so the next kind meets an empty page.
        Page().ClearSelection();
        entry->activate();
        CDisplayView::CItem* item = Page().SelectedItem();
        ASSERT_NE(item, nullptr);
        made.push_back(item->Settings().GetTypeId());
        fixture.Grid().RemoveItem(*item);
    }
    // Making settings of numbered kinds marks their records; other tests
    // expect the catalogue as it was.
    CItemMenuRecord* record = FirstItemMenuRecord();
    // The flags were collected along the same chain, so walking it once more puts each one back on
    // its own record.
    for (const std::uint32_t flag : flags) {
        record->flag = flag;
        record = record->Next();
    }
    // The menu's order need not be that of the chain, so both lists are sorted before they are
    // compared.
    std::sort(expected.begin(), expected.end());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(expected.size(), static_cast<std::size_t>(kItemMenuRecordCount));
    EXPECT_EQ(made, expected);
}

} // namespace
} // namespace ostrel::test
