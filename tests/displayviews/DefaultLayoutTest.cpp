// The built-in layout as a first start reads it: its page sets, pages and
// items.

#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One page as the layout should hold it. Items are kept as text so that a failed comparison prints
// both lists in a form that can be read against the tables below.
struct ExpectedPage {
    const char* name;
    // "TYPE ROW COLUMN HEIGHT WIDTH LAYER" of every item, in order.
    std::vector<std::string> items;
};

// A page set is told apart by its size, given in page set units and not in grid cells: 1000 x 600
// makes a grid of 80 columns and 48 rows.
struct ExpectedPageSet {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<ExpectedPage> pages;
};

// Rows here run from 0 to 47 and columns from 0 to 79. On the Chart page, "111 0 0 48 80 2" fills
// the whole grid on layer 2, and the other items lie over it on layers 5 and 7. The right-hand
// strip starts at column 72 with width 8 and so ends exactly at the border, 72 + 8 = 80.
const ExpectedPageSet kLandscape { 1000, 600,
    {
        { "Chart",
            { "111 0 0 48 80 2", "42 0 0 8 12 5", "41 0 12 8 12 5", "36 0 24 8 12 5", "103 0 72 6 8 7",
                "122 6 72 6 8 7", "123 12 72 5 8 7", "124 17 72 5 8 7", "126 22 72 5 8 7", "127 27 72 5 8 7",
                "125 32 72 5 8 7", "129 37 72 5 8 7" } },
        { "Instruments",
            { "33 0 0 24 20 5", "36 0 20 24 20 5", "34 0 40 24 20 5", "35 0 60 24 20 5", "86 24 0 24 20 5",
                "87 24 20 24 20 5", "113 24 40 24 20 5", "47 24 60 24 20 5" } },
        { "GPS",
            { "43 0 0 16 40 5", "42 0 40 16 20 5", "41 0 60 16 20 5", "46 16 0 16 20 5", "76 16 20 16 20 5",
                "44 16 40 16 20 5", "45 16 60 16 20 5", "118 32 0 16 40 5", "48 32 40 16 20 5", "49 32 60 16 20 5" } },
        { "Navigation",
            { "26 0 0 48 32 4", "66 0 32 16 16 5", "22 0 48 16 16 5", "23 0 64 16 16 5", "25 16 32 16 16 5",
                "24 16 48 16 16 5", "63 16 64 16 16 5", "57 32 32 16 16 5", "58 32 48 16 16 5", "59 32 64 16 16 5" } },
        { "Dials", { "100 0 16 24 24 5", "99 0 40 24 24 5", "101 24 16 24 24 5", "102 24 40 24 24 5" } },
        { "Race Start",
            { "84 0 0 24 40 5", "89 0 40 24 20 5", "90 0 60 24 20 5", "108 24 0 12 20 5", "105 24 20 12 20 5",
                "110 24 40 12 20 5", "134 24 60 12 20 5", "92 36 0 12 20 5", "93 36 20 12 40 5", "91 36 60 12 20 5" } },
        { "Track",
            { "50 0 0 16 40 5", "117 0 40 16 40 5", "51 16 0 16 20 5", "53 16 20 16 20 5", "52 16 40 16 20 5",
                "54 16 60 16 20 5", "55 32 0 16 20 5", "128 32 20 16 20 5", "56 32 40 16 20 5", "130 32 60 16 20 5" } },
    } };

// The grid is turned: 80 rows and 48 columns. Each page holds the same item types as in landscape,
// and in the same order except on Race Start, where 91 comes before 93. Placement is worked out
// anew and not just swapped. On the GPS page one row of height 15 and five of height 13 fill the
// grid, 15 + 5 x 13 = 80.
const ExpectedPageSet kPortrait { 600, 1000,
    {
        { "Chart",
            { "111 0 0 80 48 2", "42 0 0 8 12 5", "41 0 12 8 12 5", "36 0 24 8 12 5", "103 0 40 6 8 7",
                "122 6 40 6 8 7", "123 12 40 5 8 7", "124 17 40 5 8 7", "126 22 40 5 8 7", "127 27 40 5 8 7",
                "125 32 40 5 8 7", "129 37 40 5 8 7" } },
        { "Instruments",
            { "33 0 0 20 24 5", "36 0 24 20 24 5", "34 20 0 20 24 5", "35 20 24 20 24 5", "86 40 0 20 24 5",
                "87 40 24 20 24 5", "113 60 0 20 24 5", "47 60 24 20 24 5" } },
        { "GPS",
            { "43 0 0 15 48 5", "42 15 0 13 24 5", "41 15 24 13 24 5", "46 28 0 13 24 5", "76 28 24 13 24 5",
                "44 41 0 13 24 5", "45 41 24 13 24 5", "118 54 0 13 24 5", "48 54 24 13 24 5", "49 67 0 13 24 5" } },
        { "Navigation",
            { "26 0 0 30 48 4", "66 30 0 10 24 5", "22 30 24 10 24 5", "23 40 0 10 24 5", "25 40 24 10 24 5",
                "24 50 0 10 24 5", "63 50 24 10 24 5", "57 60 0 10 24 5", "58 60 24 10 24 5", "59 70 0 10 24 5" } },
        { "Dials", { "100 16 0 24 24 5", "99 16 24 24 24 5", "101 40 0 24 24 5", "102 40 24 24 24 5" } },
        { "Race Start",
            { "84 0 0 20 48 5", "89 20 0 12 24 5", "90 20 24 12 24 5", "108 32 0 12 24 5", "105 32 24 12 24 5",
                "110 44 0 12 24 5", "134 44 24 12 24 5", "92 56 0 12 24 5", "91 56 24 12 24 5", "93 68 0 12 48 5" } },
        { "Track",
            { "50 0 0 16 24 5", "117 0 24 16 24 5", "51 16 0 16 24 5", "53 16 24 16 24 5", "52 32 0 16 24 5",
                "54 32 24 16 24 5", "55 48 0 16 24 5", "128 48 24 16 24 5", "56 64 0 16 24 5", "130 64 24 16 24 5" } },
    } };

// Writes settings in the notation of the tables, so the field order and the single spaces must
// stay in step with them. Height comes before width: type 111 at row 0, column 0, 48 high and 80
// wide on layer 2 gives "111 0 0 48 80 2".
std::string Describe(const CDisplayView::CItemSettings& settings)
{
    std::ostringstream text;
    text << settings.GetTypeId() << ' ' << settings.row << ' ' << settings.column << ' ' << settings.height << ' '
         << settings.width << ' ' << settings.layer;
    return text.str();
}

TEST(DefaultLayout, ReadsBackWithItsPagesAndItems)
{
    CDisplayViewArrangementSet arrangementSet;
    arrangementSet.LoadAtStartup();
    // Position counts: the landscape set must be the first one loaded and the portrait set the
    // second.
    const std::vector<const ExpectedPageSet*> expected { &kLandscape, &kPortrait };
    // The sizes are asserted and not just expected, here and for the pages, because the loops
    // index the loaded lists by the expected counts and would run past the end of a shorter one.
    ASSERT_EQ(arrangementSet.PageSets().size(), expected.size());
    for (std::size_t set = 0; set < expected.size(); ++set) {
        const CDisplayViewPageSet& pageSet = *arrangementSet.PageSets()[set];
        const ExpectedPageSet& wanted = *expected[set];
        // Names the page set in every failure below, since both sets use the same page names.
        SCOPED_TRACE(std::to_string(wanted.width) + " x " + std::to_string(wanted.height));
        EXPECT_EQ(pageSet.width, wanted.width);
        EXPECT_EQ(pageSet.height, wanted.height);
        ASSERT_EQ(pageSet.Pages().size(), wanted.pages.size());
        for (std::size_t index = 0; index < wanted.pages.size(); ++index) {
            const CDisplayView& page = *pageSet.Pages()[index];
            EXPECT_EQ(page.name, wanted.pages[index].name);
            std::vector<std::string> items;
            // Reads the stored settings and not live items. No page is shown in this test, so it
            // needs neither a window nor a factory.
            for (const auto& settings : page.Arrangement().Settings())
                items.push_back(Describe(*settings));
            // Comparing whole lists catches a missing, an extra and a reordered item in one check.
            EXPECT_EQ(items, wanted.pages[index].items) << page.name;
        }
    }
}

} // namespace
