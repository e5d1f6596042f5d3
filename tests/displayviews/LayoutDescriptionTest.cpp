/*
 * Feeds line-based layout descriptions to ReadLayoutDescription and checks the arrangement set it
 * fills or the error it reports. A screen statement opens a page set, a page statement adds a page
 * to the latest screen, and an item statement adds settings to the latest page, so the order of
 * the lines matters. A mistake makes the reader return false with one message that starts with the
 * line number.
 */
#include "displayviews/layoutwriter/LayoutDescription.h"

#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "tests/displayviews/TestKinds.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace ostrel::test;

TEST(LayoutDescription, BuildsScreensPagesAndItems)
{
    // The item numbers are type id, row, column, height, width and layer. The last item ends at
    // row 47 + 1 = 48 and column 40 + 8 = 48, so it reaches the far edge of a grid with 48 cells
    // on its short side and must still be accepted.
    std::istringstream in("# a comment\n"
                          "screen 1000 600 Tablet landscape\n"
                          "page Wind\n"
                          "item 9001 0 0 10 20 6\n"
                          "\n"
                          "page\n"
                          "screen 600 1000\n"
                          "page\n"
                          "item 9002 47 40 1 8 5\n");
    CDisplayViewArrangementSet layout;
    std::string error;
    ASSERT_TRUE(ReadLayoutDescription(in, layout, error)) << error;
    ASSERT_EQ(layout.PageSets().size(), 2u);
    const CDisplayViewPageSet& landscape = *layout.PageSets()[0];
    EXPECT_EQ(landscape.name, "Tablet landscape");
    EXPECT_EQ(landscape.width, 1000u);
    ASSERT_EQ(landscape.Pages().size(), 2u);
    const CDisplayView& wind = *landscape.Pages()[0];
    EXPECT_EQ(wind.name, "Wind");
    EXPECT_EQ(wind.Arrangement().Rows(), 48);
    EXPECT_EQ(wind.Arrangement().Columns(), 80);
    ASSERT_EQ(wind.Arrangement().Settings().size(), 1u);
    const auto& item = *wind.Arrangement().Settings()[0];
    EXPECT_EQ(item.GetTypeId(), kTextKind);
    EXPECT_EQ(item.height, 10);
    EXPECT_EQ(item.width, 20);
    EXPECT_EQ(item.layer, 6);
    EXPECT_EQ(layout.PageSets()[1]->Pages()[0]->Arrangement().Settings().size(), 1u);
}

TEST(LayoutDescription, MistakesAreReportedWithTheirLine)
{
    struct Case {
        const char* description;
        const char* error;
    };
    const Case cases[] = {
        { "screen 1000 600\npage\nitem 9099 0 0 1 1 5\n", "line 3: no item kind has the type id 9099" },
        { "page\n", "line 1: a page comes after its screen" },
        { "screen 1000 600\nitem 9001 0 0 1 1 5\n", "line 2: an item comes after its page" },
        { "screen 1000 600\npage\nitem 9001 0 0 1 1\n",
            "line 3: an item needs six whole numbers: type id, row, column, height, width, layer" },
        { "screen 1000 600\npage\nitem 9001 0 -1 1 1 5\n",
            "line 3: an item needs six whole numbers: type id, row, column, height, width, layer" },
        { "screen 1000 600\npage\nitem 9001 40 0 9 1 5\n",
            "line 3: the item does not fit the page's grid of 48 rows and 80 columns" },
        { "screen 1000 600\npage\nitem 9001 0 0 1 1 10\n", "line 3: the layer must be 1 to 9" },
        { "screen 0 600\n", "line 1: a screen needs a width and a height above 0" },
        { "screen 40 40\npage\n", "line 2: the screen is too small for a page grid" },
        { "\n\nscreens 1 1\n", "line 3: unknown statement \"screens\"" },
    };
    for (const Case& c : cases) {
        std::istringstream in(c.description);
        CDisplayViewArrangementSet layout;
        std::string error;
        EXPECT_FALSE(ReadLayoutDescription(in, layout, error)) << c.description;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
