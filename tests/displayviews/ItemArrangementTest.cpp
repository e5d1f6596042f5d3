/*
 * Checks the grid that places a page's items: its size, the pixel geometry of windows, the search
 * by cell, and how items make room for one another. Each test adds settings to a page fixture and
 * shows the page where live items are needed. It then calls the arrangement and reads the outcome
 * from the settings, which hold cells, and from the recording windows, which hold pixels.
 * References to settings stay usable only until the arrangement removes the item.
 */
#include "displayviews/ItemArrangement.h"

#include "displayviews/ItemCatalogue.h"
#include "tests/displayviews/GridCells.h"
#include "tests/displayviews/PageFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace ostrel::test;
using Settings = CDisplayView::CItemSettings;

// A record of the plain test kind, as the kind menus pass them.
const CItemMenuRecord kPlainRecord { "Test:Plain", kPlainKind, 5, 200, 100, 0 };

TEST(Regrid, TheGridComesFromThePageSetSizeWhenBothSidesExceed50Units)
{
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::int32_t rows;
        std::int32_t columns;
    };
    // The sizes fit one cell for every 12.5 units, cut to whole cells: 640 / 12.5 = 51.2 gives 51
    // columns and 320 / 12.5 = 25.6 gives 25 rows. Rows come from the height and columns from the
    // width. Each fixture starts at 25 x 51, which is what a refused size leaves in place.
    const Case cases[] = {
        { 640, 320, 25, 51 }, { 1000, 600, 48, 80 }, { 51, 51, 4, 4 },
        { 50, 400, 25, 51 }, // too narrow: the grid stays
        { 400, 50, 25, 51 }, { 20000, 90000, 1000, 1000 }, // sizes above 12,500 are clamped
    };
    for (const Case& c : cases) {
        PageFixture fixture(640, 320);
        fixture.Grid().Regrid(c.width, c.height);
        EXPECT_EQ(fixture.Grid().Rows(), c.rows) << c.width << " x " << c.height;
        EXPECT_EQ(fixture.Grid().Columns(), c.columns) << c.width << " x " << c.height;
    }
}

TEST(Regrid, RescalesEveryItemToTheNewGrid)
{
    struct Case {
        std::uint32_t fromWidth; // 10, 20 or 30 columns
        std::uint32_t toWidth;
        Cells before;
        Cells after;
    };
    // Going from 10 to 20 columns doubles column 3 to 6 and width 1 to 2. Going from 30 to 10,
    // column 3 becomes 3 / 30 x 10 + 0.5 = 1.5, cut to 1. Rows and heights stay, because the page
    // set keeps its height of 130 and so its 10 rows.
    const Case cases[] = {
        { 130, 255, { 2, 3, 4, 1 }, { 2, 6, 4, 2 } },
        { 255, 130, { 2, 6, 4, 2 }, { 2, 3, 4, 1 } },
        // 1 / 30 x 10 + 0.5 truncates to 0: a width never becomes 0.
        { 380, 130, { 2, 3, 4, 1 }, { 2, 1, 4, 1 } },
    };
    for (const Case& c : cases) {
        PageFixture fixture(c.fromWidth, 130);
        Settings& settings = fixture.Add(Placed(c.before.row, c.before.column, c.before.height, c.before.width));
        fixture.Grid().Regrid(c.toWidth, 130);
        EXPECT_EQ(CellsOf(settings), c.after) << c.fromWidth << " to " << c.toWidth;
    }
}

TEST(Regrid, RecreatesTheItemsOfAShownPageAndMarksThePageModified)
{
    PageFixture fixture(130, 130);
    fixture.Add(Placed(0, 0, 2, 2));
    fixture.Show(130, 130);
    // Clears the mark left from adding and showing, so that the check at the end sees only what
    // Regrid does.
    fixture.page->TakeModified();
    RecordingWindow* before = fixture.factory.LiveWindows().at(0);

    fixture.Grid().Regrid(255, 255);

    EXPECT_TRUE(before->destroyed);
    ASSERT_EQ(fixture.factory.LiveWindows().size(), 1u);
    // The page is still 130 pixels wide but now has 20 columns of 6.5 pixels. The item has grown
    // from 2 to 4 columns, which gives 26 pixels less the gaps of 3 on either side, so 20.
    EXPECT_EQ(fixture.factory.LiveWindows()[0]->width, 4 * 130.0 / 20 - 6);
    EXPECT_GT(fixture.window.invalidations, 0);
    EXPECT_TRUE(fixture.page->TakeModified());
}

TEST(Layout, PlacesWindowsInTheirCellsLessTheGapInsideTheInsets)
{
    PageFixture fixture(640, 320); // 51 columns, 25 rows
    Settings& inside = fixture.Add(Placed(2, 3, 4, 5, 6));
    Settings& offGrid = fixture.Add(Placed(30, 3, 4, 5));
    Settings& unplaced = fixture.Add(Placed(-1, -1, -1, -1));
    // The insets are set before Show because they take part in the first layout: 520 - 10 leaves
    // 510 pixels for 51 columns, and 290 - 40 leaves 250 for 25 rows.
    fixture.pageSet->insets.top = 40;
    fixture.pageSet->insets.left = 10;
    fixture.Show(520, 290); // cells of 10 x 10 pixels within the insets

    const RecordingWindow* window = fixture.factory.WindowOf(fixture.Live(inside));
    EXPECT_EQ(window->x, 3 * 10 + 3 + 10);
    EXPECT_EQ(window->y, 2 * 10 + 3 + 40);
    EXPECT_EQ(window->width, 5 * 10 - 6);
    EXPECT_EQ(window->height, 4 * 10 - 6);
    EXPECT_EQ(window->z, 6);
    // Row 30 lies below the last row, 24, and -1 means not placed yet. Such items keep their
    // window, but it is parked outside the page with no size.
    for (const Settings* hidden : { &offGrid, &unplaced }) {
        const RecordingWindow* away = fixture.factory.WindowOf(fixture.Live(*hidden));
        EXPECT_EQ(away->x, -1000);
        EXPECT_EQ(away->y, -1000);
        EXPECT_EQ(away->width, 0);
        EXPECT_EQ(away->height, 0);
    }
}

TEST(Layout, AnEdgeItemReachesThePageBorderWhereItsCellsTouchTheGridBorder)
{
    PageFixture fixture(640, 320);
    Settings& corner = fixture.Add(Placed(23, 0, 2, 4));
    fixture.Show(510, 250);
    CDisplayView::CItem& item = fixture.Live(corner);
    // The flag is set after the page was laid out, so the geometry has to be applied again for it
    // to take effect.
    item.edge = true;
    fixture.Grid().SetItemGeometry(item);
    const RecordingWindow* window = fixture.factory.WindowOf(item);
    EXPECT_EQ(window->x, 0) << "not at the gap";
    EXPECT_EQ(window->y, 23 * 10 + 3);
    // The left gap is added to the width, so the right edge stays where it would be without the
    // flag: 0 + 37 equals 3 + 34. The top does not touch the border and keeps its gap.
    EXPECT_EQ(window->width, 4 * 10 + 3 - 6);
    EXPECT_EQ(window->y + window->height, 250);
}

TEST(ClampToGrid, CutsCellsToTheGridWithoutOverflow)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t start;
        std::int32_t span;
        std::int32_t startAfter;
        std::int32_t spanAfter;
    };
    // Cells run from 0 to 9. A part that sticks out is cut off: -2 with span 5 covers -2 to 2,
    // which leaves 0 to 2. An item wholly outside keeps its start and gets span 0. In the cases
    // with kMax and kMin, adding start and span in 32 bits could overflow, as kMax - 1 + 10 would.
    const Case cases[] = {
        { 2, 3, 2, 3 },
        { -2, 5, 0, 3 },
        { 8, 5, 8, 2 },
        { 12, 3, 12, 0 },
        { -5, 3, -5, 0 },
        { kMax - 1, 10, kMax - 1, 0 },
        { 5, kMax, 5, 5 },
        { kMin, kMax, kMin, 0 },
        { -3, kMax, 0, 10 },
    };
    for (const Case& c : cases) {
        // Both axes get the same numbers on a square grid, so one table checks rows and columns
        // alike.
        PlainTextSettings settings;
        settings.row = c.start;
        settings.height = c.span;
        settings.column = c.start;
        settings.width = c.span;
        CDisplayView::CItemArrangement::ClampToGrid(settings, 10, 10);
        EXPECT_EQ(settings.row, c.startAfter) << c.start << " + " << c.span;
        EXPECT_EQ(settings.height, c.spanAfter) << c.start << " + " << c.span;
        EXPECT_EQ(settings.column, c.startAfter) << c.start << " + " << c.span;
        EXPECT_EQ(settings.width, c.spanAfter) << c.start << " + " << c.span;
    }
}

TEST(ItemAtCell, FindsTheFrontmostItemAndThenTheOnesBelowWithoutWrapping)
{
    PageFixture fixture(640, 320);
    // The items are added in a different order from their layers, so the layer and not the time of
    // adding has to decide. Cell (3, 3) lies in all of them, cell (0, 0) only in the back one.
    Settings& back = fixture.Add(Placed(0, 0, 4, 4, 2));
    Settings& front = fixture.Add(Placed(2, 2, 4, 4, 7));
    Settings& middle = fixture.Add(Placed(1, 1, 4, 4, 5));
    fixture.Show(510, 250);
    const auto& grid = fixture.Grid();

    EXPECT_EQ(grid.ItemAtCell(3, 3), &fixture.Live(front));
    // The third argument is the item found last, and the search goes on below it. Repeating this
    // until null walks down through the stack once.
    EXPECT_EQ(grid.ItemAtCell(3, 3, &fixture.Live(front)), &fixture.Live(middle));
    EXPECT_EQ(grid.ItemAtCell(3, 3, &fixture.Live(middle)), &fixture.Live(back));
    EXPECT_EQ(grid.ItemAtCell(3, 3, &fixture.Live(back)), nullptr);
    EXPECT_EQ(grid.ItemAtCell(0, 0), &fixture.Live(back));
    EXPECT_EQ(grid.ItemAtCell(10, 10), nullptr);
}

TEST(ResolveOverlaps, ItemsOfOneLayerMakeRoomForANewItem)
{
    struct Case {
        const char* what;
        std::uint32_t width; // of the page set: 130 is a 10 x 10 grid
        Cells existing;
        std::int32_t existingLayer;
        Cells added;
        Cells existingAfter; // height 0: removed
        Cells addedAfter;
    };
    // The share is measured on the new item's 10 x 10 cells: 3 x 10 covered cells are 30 %, and 6
    // x 10 are 60 %. The old item is covered whole in both cases, so its own share decides
    // nothing. In the last case the new item fills the 10 x 10 grid and leaves nowhere to push the
    // old one.
    const Case cases[] = {
        { "another layer never moves", 640, { 0, 0, 4, 4 }, 6, { 0, 0, 4, 4 }, { 0, 0, 4, 4 }, { 0, 0, 4, 4 } },
        { "30 % overlap: the new item moves", 640, { 0, 0, 3, 10 }, 5, { 0, 0, 10, 10 }, { 0, 0, 3, 10 },
            { 3, 0, 10, 10 } },
        { "60 % overlap: the old item is pushed", 640, { 0, 0, 6, 10 }, 5, { 0, 0, 10, 10 }, { 0, 10, 6, 10 },
            { 0, 0, 10, 10 } },
        { "60 % overlap without room: the old item goes", 130, { 0, 0, 6, 10 }, 5, { 0, 0, 10, 10 }, { 0, 0, 0, 0 },
            { 0, 0, 10, 10 } },
    };
    for (const Case& c : cases) {
        PageFixture fixture(c.width, c.width == 130 ? 130 : 320);
        Settings& existing = fixture.Add(
            Placed(c.existing.row, c.existing.column, c.existing.height, c.existing.width, c.existingLayer));
        fixture.Show(510, 250);
        // Layer 0 asks for the record's own layer, 5, so only the first case keeps the two items
        // on different layers.
        CDisplayView::CItem* added
            = fixture.Grid().AddItemAt(kPlainRecord, c.added.row, c.added.column, c.added.height, c.added.width, 0);
        ASSERT_NE(added, nullptr) << c.what;
        EXPECT_EQ(CellsOf(added->Settings()), c.addedAfter) << c.what;
        // The old item's settings are deleted in this case, so the reference to them must not be
        // read here. Only the counts of settings, live items and windows are checked.
        if (c.existingAfter.height == 0) {
            EXPECT_EQ(fixture.Grid().Settings().size(), 1u) << c.what;
            EXPECT_EQ(fixture.Grid().LiveItemsByLayer().size(), 1u) << c.what;
            EXPECT_EQ(fixture.factory.LiveWindows().size(), 1u) << c.what;
        } else {
            EXPECT_EQ(CellsOf(existing), c.existingAfter) << c.what;
            const RecordingWindow* window = fixture.factory.WindowOf(fixture.Live(existing));
            // The window has to follow the settings: pushed to column 10, it sits at 10 x 510 / 51
            // + 3 = 103 pixels.
            EXPECT_EQ(window->x, c.existingAfter.column * 510.0 / fixture.Grid().Columns() + 3) << c.what;
        }
    }
}

TEST(FindFreePlace, ShrinksAnItemToTheFreeRowsNearbyRatherThanMovingFar)
{
    PageFixture fixture(255, 130); // 20 columns, 10 rows
    // Rows 2 to 9 of the left half are taken; the right half is free.
    fixture.Add(Placed(2, 0, 8, 10));
    // Only rows 0 and 1 are free at its place. Keeping the full 4 x 4 would mean going to column
    // 10, so the item stays put and is cut to height 2.
    Settings& square = fixture.Add(Placed(0, 0, 4, 4));
    fixture.Show(400, 200);
    ASSERT_TRUE(fixture.Grid().FindFreePlace(fixture.Live(square)));
    EXPECT_EQ(CellsOf(square), (Cells { 0, 0, 2, 4 }));
}

TEST(FindFreePlace, FailsWhenTheItemCannotFitAnywhere)
{
    PageFixture fixture(130, 130);
    fixture.Add(Placed(0, 0, 10, 10));
    Settings& other = fixture.Add(Placed(0, 0, 3, 3));
    fixture.Show(100, 100);
    // A failed search leaves the settings as they were, overlap included, so the caller still has
    // the old place to work with.
    EXPECT_FALSE(fixture.Grid().FindFreePlace(fixture.Live(other)));
    EXPECT_EQ(CellsOf(other), (Cells { 0, 0, 3, 3 }));
}

TEST(AddItemAt, InAddModeANewItemGoesAboveTheItemItIsDroppedOn)
{
    struct Case {
        bool addMode;
        std::int32_t layer;
        std::int32_t expected;
    };
    // The item below is on layer 5. In add mode the result is the larger of the wanted layer and 5
    // + 1: a request for 3 is raised to 6, while 8 is already above and is kept.
    const Case cases[] = {
        { false, 0, 5 }, // the record's layer; overlaps are resolved instead
        { true, 0, 6 },
        { true, 3, 6 },
        { true, 8, 8 },
    };
    for (const Case& c : cases) {
        PageFixture fixture(640, 320);
        fixture.Add(Placed(0, 0, 4, 4, 5));
        fixture.Show(510, 250);
        fixture.page->addMode = c.addMode;
        CDisplayView::CItem* added = fixture.Grid().AddItemAt(kPlainRecord, 1, 1, 2, 2, c.layer);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->Settings().layer, c.expected) << c.addMode << " " << c.layer;
    }
}

TEST(AddItemAt, OnAHiddenPageKeepsTheSettingsWithoutALiveItem)
{
    PageFixture fixture(640, 320);
    // Null does not mean failure here: the settings are stored, and the live item has to wait
    // until the page is shown. For an unregistered kind the result is null as well, but nothing is
    // stored, so only the number of settings tells the two cases apart.
    EXPECT_EQ(fixture.Grid().AddItemAt(kPlainRecord, 1, 1, 2, 2, 0), nullptr);
    ASSERT_EQ(fixture.Grid().Settings().size(), 1u);
    EXPECT_EQ(fixture.Grid().Settings()[0]->layer, 5);

    const CItemMenuRecord unregistered { "Test:None", kUnknownKind, 5, 200, 100, 0 };
    EXPECT_EQ(fixture.Grid().AddItemAt(unregistered, 1, 1, 2, 2, 0), nullptr);
    EXPECT_EQ(fixture.Grid().Settings().size(), 1u);
}

TEST(AddItemAt, APageOfAsManyItemsAsTheLimitTakesNoMore)
{
    PageFixture fixture(640, 320);
    // Counting from 1 leaves one place short of the limit, which the first AddItemAt takes.
    // Neither added item touches the fillers or the other one, so the second is refused for the
    // count and not for lack of room.
    for (std::uint32_t i = 1; i < CDisplayView::CItemArrangement::kMaxItemCount; ++i)
        fixture.Add(Placed(0, 0, 1, 1));
    fixture.Show(510, 250);
    EXPECT_NE(fixture.Grid().AddItemAt(kPlainRecord, 1, 1, 2, 2, 0), nullptr);
    EXPECT_EQ(fixture.Grid().AddItemAt(kPlainRecord, 4, 4, 2, 2, 0), nullptr);
    EXPECT_EQ(fixture.Grid().Settings().size(), CDisplayView::CItemArrangement::kMaxItemCount);
}

TEST(SetItemLayer, RefilesTheItemAndSeparatesItOnItsNewLayer)
{
    PageFixture fixture(640, 320);
    Settings& below = fixture.Add(Placed(0, 0, 6, 10, 4));
    Settings& moved = fixture.Add(Placed(0, 0, 10, 10, 5));
    fixture.Show(510, 250);
    // Once both share layer 4, the overlap is resolved as for a new item: 6 x 10 of the moved
    // item's 100 cells are covered, 60 %, so the other item is pushed to column 10.
    fixture.Grid().SetItemLayer(fixture.Live(moved), 4);
    EXPECT_EQ(moved.layer, 4);
    EXPECT_EQ(fixture.factory.WindowOf(fixture.Live(moved))->z, 4);
    EXPECT_EQ(CellsOf(below), (Cells { 0, 10, 6, 10 })) << "pushed aside on the shared layer";
    EXPECT_EQ(fixture.Grid().ItemAtCell(0, 0), &fixture.Live(moved));
}

TEST(RemoveItem, DeletesTheItemAndItsSettingsAndMarksThePageSet)
{
    PageFixture fixture(640, 320);
    Settings& kept = fixture.Add(Placed(0, 0, 2, 2));
    Settings& removed = fixture.Add(Placed(5, 5, 2, 2));
    Settings& hiddenPageItem = fixture.Add(Placed(9, 9, 2, 2));
    fixture.Show(510, 250);
    fixture.pageSet->TakeModified();

    // The window is looked up before the removal, because afterwards neither the item nor its
    // settings may be used to find it.
    RecordingWindow* window = fixture.factory.WindowOf(fixture.Live(removed));
    fixture.Grid().RemoveItem(fixture.Live(removed));
    EXPECT_TRUE(window->destroyed);
    EXPECT_EQ(fixture.Grid().Settings().size(), 2u);
    // Reading the mark also clears it, so the check at the end needs a mark set after this point.
    EXPECT_TRUE(fixture.pageSet->TakeModified());

    fixture.page->Hide();
    // A hidden page has no live item to pass, so the settings themselves name what to remove. They
    // are destroyed by the call, and the reference must not be used after it.
    fixture.Grid().RemoveItemBySettings(hiddenPageItem);
    ASSERT_EQ(fixture.Grid().Settings().size(), 1u);
    EXPECT_EQ(fixture.Grid().Settings()[0].get(), &kept);
    EXPECT_TRUE(fixture.pageSet->TakeModified());
}

} // namespace
