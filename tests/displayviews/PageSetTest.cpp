/*
 * Checks how a page set is chosen, created and deleted as the window size changes, and how the
 * pages in a set are ordered, numbered, titled, searched and shown. Kind builds item settings and
 * AddPageSets fills an arrangement set; most tests apply these to a PageFixture, which supplies a
 * page set with one page, its arrangement set and a recording window. Tables of cases build their
 * objects anew in each pass, so no case inherits a current set or a stored signature. Page set
 * sizes run at 100 units to the inch, and a grid cell takes 12.5 of them. The distance unit, the
 * note of an open dialog and the flag on a menu record live outside the fixtures and outlast a
 * single case.
 */
#include "displayviews/PageSet.h"

#include "core/units/Units.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemCatalogue.h"
#include "shell/OpenDialogs.h"
#include "tests/displayviews/PageFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace ostrel::test;
using Settings = CDisplayView::CItemSettings;
using Signature = CDisplayView::Signature;

constexpr std::uint32_t kMap = 111;
constexpr std::uint32_t kPosition = 43;
constexpr std::uint32_t kBackground = 120;

// Row and column default to 0, so items made without a place lie on top of each other. The
// signature and title tests can use that because they rank items by size and list order, not by
// position.
std::unique_ptr<Settings> Kind(
    std::uint32_t typeId, std::int32_t height, std::int32_t width, std::int32_t row = 0, std::int32_t column = 0)
{
    auto settings = std::make_unique<AnyKindSettings>(typeId);
    settings->row = row;
    settings->column = column;
    settings->height = height;
    settings->width = width;
    return settings;
}

// Appends page sets of the sizes to the arrangement set.
std::vector<CDisplayViewPageSet*> AddPageSets(
    CDisplayViewArrangementSet& arrangementSet, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> sizes)
{
    std::vector<std::unique_ptr<CDisplayViewPageSet>> added;
    // Plain pointers are noted before the hand-over, because AdoptPageSets takes the owning
    // pointers and leaves the vector empty. They own nothing and stay good only while the
    // arrangement set keeps the page sets.
    std::vector<CDisplayViewPageSet*> pageSets;
    for (const auto& [width, height] : sizes) {
        added.push_back(std::make_unique<CDisplayViewPageSet>(nullptr));
        added.back()->width = width;
        added.back()->height = height;
        pageSets.push_back(added.back().get());
    }
    arrangementSet.AdoptPageSets(added);
    EXPECT_TRUE(added.empty());
    return pageSets;
}

TEST(SelectPageSetForSize, AnotherSetMustBeMoreThan20UnitsNearerThanTheCurrentOne)
{
    struct Case {
        std::int64_t width;
        std::int64_t height;
        int chosen; // index of the page set; -1 none
    };
    // The distance is the difference in width plus the difference in height. At 970 x 600 the
    // current set is 30 away and the other 10, which is not below 30 - 20, so the current one
    // stays. A width or height of 0 yields no set at all.
    const Case cases[] = {
        { 1000, 600, 0 },
        { 980, 600, 0 }, // 20 - 20 = 0 is not beaten by 20
        { 970, 600, 0 }, // 30 - 20 = 10 is not beaten by 10
        { 960, 600, 1 }, // 0 is below 40 - 20
        { 0, 600, -1 },
        { 600, 0, -1 },
    };
    for (const Case& c : cases) {
        CDisplayViewArrangementSet arrangementSet;
        const auto sets = AddPageSets(arrangementSet, { { 1000, 600 }, { 960, 600 } });
        // The margin of 20 favours the current set only, so the first set has to be made current
        // before asking.
        arrangementSet.SwitchToPageSet(sets[0]);
        CDisplayViewPageSet* chosen = arrangementSet.SelectPageSetForSize(c.width, c.height);
        EXPECT_EQ(chosen, c.chosen < 0 ? nullptr : sets[c.chosen]) << c.width << " x " << c.height;
    }
}

TEST(SelectPageSetForSize, AnotherOrientationCountsDouble)
{
    struct Case {
        std::uint32_t portraitHeight;
        int chosen;
    };
    // A portrait window of 600 x 610; the landscape set 620 x 620 is 30 away (60).
    const Case cases[] = {
        { 660, 1 }, // 50 beats 60
        { 680, 0 }, // 70 loses to 60
    };
    for (const Case& c : cases) {
        CDisplayViewArrangementSet arrangementSet;
        // Neither set is made current here, so orientation alone decides. Were the landscape set
        // current, its margin of 20 would keep it even against the portrait set 50 away.
        const auto sets = AddPageSets(arrangementSet, { { 620, 620 }, { 600, c.portraitHeight } });
        EXPECT_EQ(arrangementSet.SelectPageSetForSize(600, 610), sets[c.chosen]) << c.portraitHeight;
    }
}

// With no set to choose from, the selection adds one of exactly the requested size, already
// holding one page, instead of returning null.
TEST(SelectPageSetForSize, MakesASetOfTheSizeWhenThereIsNone)
{
    CDisplayViewArrangementSet arrangementSet;
    CDisplayViewPageSet* made = arrangementSet.SelectPageSetForSize(700, 400);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(arrangementSet.PageSets().size(), 1u);
    EXPECT_EQ(made->width, 700u);
    EXPECT_EQ(made->height, 400u);
    EXPECT_EQ(made->Pages().size(), 1u);
}

// The result is true when the page does not stay shown in the window, either because another set
// took over or because the window has no width. It is false when the page stays and is laid out
// again, which is also what an open dialog forces at 960 although the other set fits exactly.
TEST(OnWindowResized, KeepsOrSwitchesThePageSetForTheNewWindowSize)
{
    struct Case {
        double width;
        double height;
        bool dialogOpen;
        bool reported;
        bool switched;
    };
    const Case cases[] = {
        { 980, 600, false, false, false }, { 960, 600, false, true, true },
        { 960, 600, true, false, false }, // never while a dialog is open
        { 0, 600, false, true, false }, // the page is hidden
    };
    for (const Case& c : cases) {
        PageFixture fixture(1000, 600);
        fixture.Add(Placed(0, 0, 4, 4));
        // The second set matches 960 x 600 exactly, so at 980 both sets are 20 away and the
        // current one stays, while at 960 the other wins by 40.
        const auto other = AddPageSets(fixture.arrangementSet, { { 960, 600 } })[0];
        fixture.Show(1000, 600);
        fixture.window.width = c.width;
        fixture.window.height = c.height;
        fixture.window.insets.top = 24;
        if (c.dialogOpen)
            NoteDialogOpened();

        EXPECT_EQ(fixture.page->OnWindowResized(true), c.reported) << c.width;
        EXPECT_EQ(fixture.arrangementSet.CurrentPageSet(), c.switched ? other : fixture.pageSet) << c.width;
        // This holds in all four cases, so the insets reach the old set even when the window moves
        // on to another set or the page is hidden.
        EXPECT_EQ(fixture.pageSet->insets.top, 24) << "the window's insets are copied";
        // The note has to be taken back before the next case, which would otherwise run as if a
        // dialog were open. The checks above use EXPECT rather than ASSERT, so a failure there
        // still reaches this point.
        if (c.dialogOpen)
            NoteDialogClosed();
        if (c.width == 0) {
            EXPECT_FALSE(fixture.page->IsShown());
            EXPECT_EQ(fixture.window.shownPage, nullptr);
        } else if (!c.reported) {
            EXPECT_EQ(fixture.Grid().TotalWidth(), c.width) << "laid out for the new size";
        }
    }
}

// Kinds are ranked by area in cells: the map has 600, the position and kind 41 have 100 each, and
// kind 22 has 4. The background image covers all 1275 cells and would come first if it were not
// left out. The unused fifth entry is 0.
TEST(Signature, TheFiveLargestKindsWithoutTheBackgroundImage)
{
    PageFixture fixture(640, 320); // 25 rows, 51 columns
    fixture.Add(Kind(kBackground, 25, 51));
    fixture.Add(Kind(22, 2, 2));
    fixture.Add(Kind(kPosition, 10, 10));
    fixture.Add(Kind(kMap, 20, 30));
    fixture.Add(Kind(41, 10, 10)); // equal to the position: list order
    EXPECT_EQ(fixture.page->ComputeSignature(), (Signature { kMap, kPosition, 41, 22, 0 }));

    // Entries beyond the items are left as they were.
    fixture.Grid().Clear();
    // Only one item is left, so only the first entry is rewritten; 43, 41 and 22 survive from the
    // computation before. A caller that needs a signature of the present items alone cannot rely
    // on the later entries.
    fixture.Add(Kind(57, 3, 3));
    EXPECT_EQ(fixture.page->ComputeSignature(), (Signature { 57, kPosition, 41, 22, 0 }));
}

TEST(Signature, TheBestMatchingPageWins)
{
    struct Case {
        Signature wanted;
        int chosen; // -1 none
    };
    // Page 0 has the signature 41, 22 and page 1 has 22, 98. For 22, 41 page 1 wins by having 22
    // in the first place, although page 0 contains both kinds in swapped order. A kind found on no
    // page gives null.
    const Case cases[] = {
        { { 22, 41, 0, 0, 0 }, 1 }, // page 0 scores 2, page 1 scores 6
        { { 41, 0, 0, 0, 0 }, 0 },
        { { 0, 0, 0, 0, 0 }, 2 }, // the first page without items
        { { 99, 0, 0, 0, 0 }, -1 },
    };
    for (const Case& c : cases) {
        PageFixture fixture(640, 320);
        CDisplayView* pages[3] = { fixture.page, fixture.pageSet->AddPage(), fixture.pageSet->AddPage() };
        pages[0]->Arrangement().AppendSettings(Kind(41, 10, 10));
        pages[0]->Arrangement().AppendSettings(Kind(22, 5, 5));
        pages[1]->Arrangement().AppendSettings(Kind(22, 10, 10));
        pages[1]->Arrangement().AppendSettings(Kind(98, 5, 5));
        // The signatures are computed before the lookup, for the page without items too, since
        // that page is the expected answer to the all-zero signature.
        for (CDisplayView* page : pages)
            page->ComputeSignature();
        CDisplayView* chosen = fixture.pageSet->FindPageBySignature(c.wanted);
        EXPECT_EQ(chosen, c.chosen < 0 ? nullptr : pages[c.chosen]) << c.wanted[0] << ", " << c.wanted[1];
    }
}

// The page's signature is 22 followed by zeros. Those trailing zeros must not count as matches, or
// the all-zero signature would pick a page that has items.
TEST(Signature, WithoutAPageLikeThatTheAllZeroSignatureMatchesNothing)
{
    PageFixture fixture(640, 320);
    fixture.Add(Kind(22, 10, 10));
    fixture.page->ComputeSignature();
    EXPECT_EQ(fixture.pageSet->FindPageBySignature(Signature {}), nullptr);
}

TEST(GetTitle, NamesThePageAfterItsTwoLargestKinds)
{
    struct Case {
        std::vector<std::uint32_t> kinds; // largest first
        std::string name;
        std::string title;
    };
    // The ending " etc" comes with the second name, even when the page has just those two kinds,
    // as the third case shows. A kind without a known name appears as "type-" and its number, and
    // a name given to the page replaces the whole title.
    const Case cases[] = {
        { { kMap, kPosition, 22 }, "", "Other:Map, GPS: Position etc" },
        { { kMap }, "", "Other:Map" },
        { { 9099, kMap }, "", "type-9099, Other:Map etc" },
        { {}, "", "Empty page" },
        { { kMap }, "Chart", "Chart" },
    };
    for (const Case& c : cases) {
        PageFixture fixture(640, 320);
        // Each item is one cell smaller each way than the one before, so the order by size equals
        // the order in the list.
        std::int32_t size = 20;
        for (const std::uint32_t kind : c.kinds) {
            fixture.Add(Kind(kind, size, size));
            --size;
        }
        fixture.page->name = c.name;
        EXPECT_EQ(fixture.page->GetTitle(), c.title);
    }
}

TEST(PageSet, NextAndPreviousWrapAroundAndNewPagesFollowTheCurrentOne)
{
    PageFixture fixture(640, 320);
    CDisplayView* first = fixture.page;
    CDisplayView* third = fixture.pageSet->AddPage();
    // The added page became the current one, so the first page is made current again to get the
    // next page inserted between the two.
    fixture.pageSet->SetCurrentPage(first);
    CDisplayView* second = fixture.pageSet->AddPage();
    ASSERT_EQ(fixture.pageSet->Pages().size(), 3u);
    EXPECT_EQ(fixture.pageSet->Pages()[1].get(), second);
    EXPECT_EQ(second->Arrangement().Rows(), 25) << "a new page gets the set's grid";

    // AddPage left the second page current, which is why the next one is the third; from there the
    // order wraps to the first and back.
    EXPECT_EQ(fixture.pageSet->NextPage(), third);
    EXPECT_EQ(fixture.pageSet->NextPage(), first);
    EXPECT_EQ(fixture.pageSet->PreviousPage(), third);
    EXPECT_EQ(fixture.pageSet->GetCurrentPage(), third);

    // Asking an empty set for its current page creates one. With a single page, stepping either
    // way returns that same page.
    CDisplayViewPageSet empty(nullptr);
    CDisplayView* made = empty.GetCurrentPage();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(empty.NextPage(), made);
    EXPECT_EQ(empty.PreviousPage(), made);
}

// Inserting after a page, moving within the set and removing, with the
// current page handed on when it goes.
TEST(PageSet, InsertsAfterAPageMovesWithinTheSetAndRemoves)
{
    PageFixture fixture(640, 320);
    CDisplayViewPageSet& set = *fixture.pageSet;
    CDisplayView* a = fixture.page;
    CDisplayView* c = set.InsertPageAfter(a, std::make_unique<CDisplayView>(nullptr));
    // Inserted after a, this page lands in front of c, which was put there before it. A null
    // predecessor, as for d, appends at the end.
    CDisplayView* b = set.InsertPageAfter(a, std::make_unique<CDisplayView>(nullptr));
    CDisplayView* d = set.InsertPageAfter(nullptr, std::make_unique<CDisplayView>(nullptr));
    const auto order = [&set] {
        std::vector<const CDisplayView*> pages;
        for (const auto& page : set.Pages())
            pages.push_back(page.get());
        return pages;
    };
    using Order = std::vector<const CDisplayView*>;
    EXPECT_EQ(order(), (Order { a, b, c, d }));
    EXPECT_EQ(b->PageSet(), &set);
    EXPECT_TRUE(set.TakeModified());

    struct Move {
        const CDisplayView* page;
        int offset;
        bool moved;
        Order after;
    };
    CDisplayView stranger(nullptr);
    // The moves build on each other, each starting from the order the last one left. A move past
    // either end, or of a page from outside the set, is refused and changes nothing; d moved by -3
    // goes from last to first, and by 3 back again.
    for (const Move& m : { Move { a, -1, false, { a, b, c, d } }, Move { d, 1, false, { a, b, c, d } },
             Move { &stranger, 0, false, { a, b, c, d } }, Move { a, 1, true, { b, a, c, d } },
             Move { d, -3, true, { d, b, a, c } }, Move { d, 3, true, { b, a, c, d } } }) {
        EXPECT_EQ(set.MovePage(m.page, m.offset), m.moved);
        EXPECT_EQ(order(), m.after);
    }
    EXPECT_TRUE(set.TakeModified()) << "a moved page is marked";

    set.SetCurrentPage(c);
    // The order is now b, a, c, d. Removing the current page c makes its follower d current; d has
    // no follower, so removing it falls back to a.
    set.RemovePage(c);
    EXPECT_EQ(order(), (Order { b, a, d }));
    EXPECT_EQ(set.GetCurrentPage(), d);
    set.RemovePage(d);
    EXPECT_EQ(set.GetCurrentPage(), a) << "the last page hands on to the one before";
    set.RemovePage(&stranger);
    EXPECT_EQ(order(), (Order { b, a }));
    EXPECT_TRUE(set.HasPage(a));
    EXPECT_FALSE(set.HasPage(d));
}

TEST(PageSet, AnUnnamedSetIsNamedByItsSizeInTheUsersUnits)
{
    struct Case {
        std::int32_t distanceUnit;
        std::string name;
    };
    // 1000 units are 10 inches or 25.4 cm, and 600 units are 6 inches or 15.24 cm, shown with one
    // decimal. Kilometres and metres select centimetres, both kinds of miles select inches.
    const Case cases[] = {
        { CUnits::kKilometres, "25.4cm w x 15.2cm h" },
        { CUnits::kMetres, "25.4cm w x 15.2cm h" },
        { CUnits::kNauticalMiles, "10.0\" w x 6.0\" h" },
        { CUnits::kMiles, "10.0\" w x 6.0\" h" },
    };
    // The unit is a global setting, so it is put back after the loop to keep later tests from
    // seeing the last case's miles.
    const std::int32_t saved = g_units->distanceUnit;
    for (const Case& c : cases) {
        g_units->distanceUnit = c.distanceUnit;
        CDisplayViewPageSet pageSet(nullptr);
        pageSet.width = 1000;
        pageSet.height = 600;
        EXPECT_EQ(pageSet.GetName(), c.name);
        pageSet.name = "Tablet";
        EXPECT_EQ(pageSet.GetName(), "Tablet");
    }
    g_units->distanceUnit = saved;
}

// Settings that keep the number they are given.
class NumberedSettings : public AnyKindSettings {
public:
    NumberedSettings()
        : AnyKindSettings(kMap)
    { }
    void SetIndex(std::uint32_t number) override { index = static_cast<int>(number); }
    // Stays -1 until a number is assigned; assigned numbers start at 0, so the two cannot be
    // confused.
    int index = -1;
};

TEST(NumberFlaggedItems, NumbersTheItemsOfFlaggedKindsLargestFirstPageByPage)
{
    PageFixture fixture(640, 320);
    auto add = [](CDisplayView& page, std::int32_t row, std::int32_t column, std::int32_t size) -> NumberedSettings& {
        auto settings = std::make_unique<NumberedSettings>();
        settings->row = row;
        settings->column = column;
        settings->height = size;
        settings->width = size;
        // The downcast relies on the returned reference being to the very object moved in, which
        // was made as a NumberedSettings just above.
        return static_cast<NumberedSettings&>(page.Arrangement().AppendSettings(std::move(settings)));
    };
    NumberedSettings& small = add(*fixture.page, 0, 0, 4);
    NumberedSettings& large = add(*fixture.page, 0, 10, 8);
    NumberedSettings& lowerTwin = add(*fixture.page, 10, 0, 4);
    CDisplayView* second = fixture.pageSet->AddPage();
    NumberedSettings& onSecond = add(*second, 0, 0, 2);

    fixture.pageSet->NumberFlaggedItems();
    // This needs the map's record to be unflagged when the test starts. The settings above were
    // constructed directly, not through an item kind, so they raise no flag.
    EXPECT_EQ(small.index, -1) << "no kind is flagged before such settings were made";

    {
        // Making settings of a numbered kind flags its record.
        const CItemKindType<NumberedSettings> numbered(kMap, CItemKindType<NumberedSettings>::Numbering::Numbered);
        // CreateObject returns an object the caller must delete. Both objects are gone after this
        // block, yet the flag remains, because it belongs to the menu record and not to them.
        std::unique_ptr<CSerializable> made(numbered.CreateObject());
    }
    EXPECT_EQ(FindItemMenuRecord(kMap)->flag, 1u);
    fixture.pageSet->NumberFlaggedItems();
    // Sorted by area, the 8 x 8 item comes before the two 4 x 4 ones, and the count runs on into
    // the second page instead of starting again.
    EXPECT_EQ(large.index, 0);
    EXPECT_EQ(small.index, 1) << "nearer the top left than its twin";
    EXPECT_EQ(lowerTwin.index, 2);
    EXPECT_EQ(onSecond.index, 3);
}

TEST(FindItems, LargestAcrossPagesNearestToACellAndIdenticalPages)
{
    PageFixture fixture(640, 320);
    fixture.Add(Kind(kMap, 5, 5, 0, 0));
    Settings& near = fixture.Add(Kind(kMap, 3, 3, 10, 10));
    CDisplayView* second = fixture.pageSet->AddPage();
    Settings& largest = second->Arrangement().AppendSettings(Kind(kMap, 10, 10));

    // The running best is read and raised by each call, so passing one variable from page to page
    // finds the largest of all: 25 on the first page, then 100 on the second. An item has to
    // exceed it to be returned.
    std::int64_t best = 0;
    EXPECT_NE(fixture.page->FindLargestItemOfType(kMap, best), nullptr);
    EXPECT_EQ(second->FindLargestItemOfType(kMap, best), &largest);
    EXPECT_EQ(fixture.page->FindLargestItemOfType(kMap, best), nullptr) << "nothing beats the running best";
    EXPECT_EQ(fixture.page->FindLargestItemOfType(kPosition, best), nullptr);

    // The nearest-item search and the visit deal in live items rather than settings, so the page
    // has to be shown first. The visit counts 2 because the map on the second page is not
    // included.
    fixture.Show(510, 250);
    EXPECT_EQ(fixture.page->FindNearestItemOfType(kMap, 14, 14), &fixture.Live(near));
    EXPECT_EQ(fixture.page->FindNearestItemOfType(kPosition, 14, 14), nullptr);
    int visited = 0;
    fixture.page->ForEachItemOfType(kMap, [&](CDisplayView::CItem&) { ++visited; });
    EXPECT_EQ(visited, 2);

    CDisplayView copy(nullptr);
    copy.Arrangement().AppendSettings(Kind(kMap, 10, 10));
    EXPECT_EQ(fixture.pageSet->FindIdenticalPage(copy), second);
    // One extra item is enough to make the pages differ, even though the first item still matches.
    copy.Arrangement().AppendSettings(Kind(kMap, 1, 1));
    EXPECT_EQ(fixture.pageSet->FindIdenticalPage(copy), nullptr);
}

TEST(NeedsRegrid, WhenTheGridIsMoreThanASixteenthOffThePageSetSize)
{
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        bool needed;
    };
    // A grid of 25 rows and 51 columns stands for 312 x 637 units; a
    // sixteenth is 19 and 39.
    const Case cases[] = {
        { 640, 320, false },
        { 676, 312, false },
        { 677, 312, true },
        { 637, 332, true },
    };
    for (const Case& c : cases) {
        PageFixture fixture(640, 320);
        fixture.pageSet->width = c.width;
        fixture.pageSet->height = c.height;
        EXPECT_EQ(fixture.page->NeedsRegrid(), c.needed) << c.width << " x " << c.height;
    }
}

TEST(Show, TakesThePageSetSizeFromTheWindowAndGivesAGridlessPageOne)
{
    RecordingWindow window(RecordingWindow::Kind::Page, 960, 480);
    CDisplayViewArrangementSet arrangementSet;
    arrangementSet.SetScale(std::numeric_limits<double>::quiet_NaN()); // counts as 96
    CDisplayViewPageSet* pageSet = arrangementSet.GetCurrentPageSet();
    // With a height of 0 the set has no usable size, so attaching the window fills it in: 960
    // pixels at 96 to the inch are 1000 units, and 480 are 500. At 12.5 units a cell that gives 80
    // columns and 40 rows.
    pageSet->height = 0;
    CDisplayView* page = pageSet->GetCurrentPage();
    ASSERT_FALSE(page->Arrangement().HasUsableGrid());
    window.Attach(*page);
    EXPECT_EQ(pageSet->width, 1000u);
    EXPECT_EQ(pageSet->height, 500u);
    EXPECT_EQ(page->Arrangement().Rows(), 40);
    EXPECT_EQ(page->Arrangement().Columns(), 80);
}

TEST(PageLifetime, ADeletedPageLetsItsWindowGoAndDestroysItsItemWindows)
{
    RecordingWindowFactory factory;
    // The window and the factory are declared outside the block so that they outlive the pages and
    // can still be examined after Clear.
    RecordingWindow window(RecordingWindow::Kind::Page, 510, 250);
    {
        CDisplayViewArrangementSet arrangementSet;
        CDisplayView* page = arrangementSet.GetCurrentPageSet()->AddPage();
        page->Arrangement().AppendSettings(Placed(0, 0, 2, 2));
        window.Attach(*page);
        ASSERT_EQ(factory.LiveWindows().size(), 1u);
        arrangementSet.Clear();
        EXPECT_EQ(window.shownPage, nullptr);
        EXPECT_TRUE(factory.LiveWindows().empty());
    }
}

TEST(DeletePageSet, TheCurrentSetGoesOnlyWhenAnotherIsLeft)
{
    PageFixture fixture(1000, 600);
    fixture.Show(1000, 600);
    const auto others = AddPageSets(fixture.arrangementSet, { { 600, 1000 }, { 980, 620 } });
    // Takes any mark left by the setup, so that the mark found after the deletion comes from the
    // deletion.
    fixture.pageSet->TakeModified();

    fixture.arrangementSet.DeletePageSet(others[0]);
    EXPECT_EQ(fixture.arrangementSet.PageSets().size(), 2u);
    // The deleted set cannot carry the change itself, so the current set is marked; when the
    // current set is deleted, the mark goes to its successor.
    EXPECT_TRUE(fixture.pageSet->TakeModified());

    fixture.arrangementSet.DeletePageSet(fixture.pageSet);
    ASSERT_EQ(fixture.arrangementSet.PageSets().size(), 1u);
    EXPECT_EQ(fixture.arrangementSet.CurrentPageSet(), others[1]) << "the set for the last window size";
    EXPECT_EQ(fixture.window.shownPage, nullptr);
    EXPECT_TRUE(others[1]->TakeModified());

    fixture.arrangementSet.DeletePageSet(others[1]);
    EXPECT_EQ(fixture.arrangementSet.PageSets().size(), 1u) << "the last set stays";
}

TEST(NewPageSetForWindow, MakesASetOfTheWindowSizeWithOneGriddedPage)
{
    PageFixture fixture(1000, 600);
    fixture.arrangementSet.NewPageSetForWindow();
    EXPECT_EQ(fixture.arrangementSet.PageSets().size(), 1u) << "nothing while no page is shown";

    // The size now comes from the shown window, not from the fixture's 1000 x 600 set. Its height
    // of 500 units gives the 40 rows checked below, and switching to the new set hides the old
    // page.
    fixture.Show(800, 500);
    fixture.arrangementSet.NewPageSetForWindow();
    ASSERT_EQ(fixture.arrangementSet.PageSets().size(), 2u);
    CDisplayViewPageSet* made = fixture.arrangementSet.CurrentPageSet();
    EXPECT_EQ(made->width, 800u);
    EXPECT_EQ(made->height, 500u);
    ASSERT_EQ(made->Pages().size(), 1u);
    EXPECT_EQ(made->Pages()[0]->Arrangement().Rows(), 40);
    EXPECT_FALSE(fixture.page->IsShown());
}

} // namespace
