/*
 * Sorts the rows of a category tree with COverlayRowOrder and compares the resulting texts, by
 * mode and direction. SetUp builds the tree from the listed objects, giving each object row its
 * sort values, and Sorted orders a copy of one category's children, so a test can sort repeatedly
 * or alter rows in between. Two tests overwrite the boxes or times of rows to reach values that
 * cannot be compared. The last test checks how stored mode numbers map to modes.
 */
#include "overlays/list/OverlaySort.h"

#include "overlays/list/OverlayCategories.h"
#include "shell/TreeViewNode.h"
#include "tests/overlays/list/OverlayListFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace ostrel::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class OverlaySortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        made = MakeOverlayListObjects();
        for (const ListedObject& listed : ListedOverlayObjects()) {
            TreeViewNode* parent = &root;
            std::string path = ListedPath(listed);
            // Walks the path level by level and adds what is missing: "Trips:2023" first finds or
            // adds Trips, then 2023 below it. At the last level end is npos, and substr then takes
            // the rest of the string.
            for (std::size_t start = 0;;) {
                const std::size_t end = path.find(':', start);
                const std::string level = path.substr(start, end - start);
                TreeViewNode* found = nullptr;
                for (TreeViewNode* child : parent->children) {
                    // Rows with data are passed over, so an object that happens to be named like a
                    // level is not taken for the category.
                    if (!child->data && child->text == level)
                        found = child;
                }
                parent = found ? found : parent->AddChild(level);
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
            TreeViewNode* row = parent->AddChild(listed.object->name);
            row->data = listed.object;
            // Only object rows get values here, yet the top-level case of mode 4 expects
            // categories out of text order, so their distance has to come from the objects below
            // them.
            SetObjectRowSortValues(*row, *listed.object);
        }
        reference.Init(52.0, 5.0);
    }

    // The texts of the category's rows in the order.
    std::vector<std::string> Sorted(const std::string& path, int mode, bool reverse)
    {
        TreeViewNode* category = root.FindByPath(path, ':');
        std::vector<TreeViewNode*> rows(category->children.begin(), category->children.end());
        std::sort(rows.begin(), rows.end(), COverlayRowOrder(mode, reverse, reference));
        std::vector<std::string> texts;
        for (const TreeViewNode* row : rows)
            texts.push_back(row->text);
        return texts;
    }

    // Declared first, so it is destroyed last, after the tree whose rows point to the managers'
    // objects.
    CleanManagers clean;
    OverlayListObjects made;
    TreeViewNode root;
    CLocalFrame reference;
};

TEST_F(OverlaySortTest, OrdersEachModeCategoriesFirst)
{
    using Texts = std::vector<std::string>;
    struct Case {
        const char* path;
        int mode;
        bool reverse;
        Texts order;
    };
    // Text order ignores case and compares numbers by value, so "mark 2" comes before "Mark 10".
    // Reversing leaves categories on top, and T3, which has no points, ahead of the other tracks.
    // In mode 3, T2 spans 0.01 degrees and T1 0.2, so T2 is the smaller. In mode 4, Marks comes
    // last at the top level because T4 in Marks:Sub, near 52.3, counts towards it.
    const Case cases[] = {
        { "Marks", 0, false, { "Sub", "mark 2", "Mark 3", "Mark 9", "Mark 10" } },
        { "Marks", 0, true, { "Sub", "Mark 10", "Mark 9", "Mark 3", "mark 2" } },
        { "Trips", 0, false, { "2023", "Buoy FISH" } },
        { "Trips", 0, true, { "2023", "Buoy FISH" } },
        { "", 0, false, { "Marks", "Routes", "Tracks", "Trips" } },
        { "Tracks", 3, false, { "T3", "T2", "T1" } },
        { "Tracks", 3, true, { "T3", "T1", "T2" } },
        { "Marks", 4, false, { "Sub", "Mark 9", "Mark 10", "mark 2", "Mark 3" } },
        { "Marks", 4, true, { "Sub", "Mark 3", "mark 2", "Mark 10", "Mark 9" } },
        { "", 4, false, { "Routes", "Trips", "Tracks", "Marks" } },
        { "Marks", 7, false, { "Sub", "mark 2", "Mark 3", "Mark 9", "Mark 10" } },
        { "Marks", -1, true, { "Sub", "Mark 10", "Mark 9", "Mark 3", "mark 2" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " mode " + std::to_string(c.mode) + (c.reverse ? " reversed" : ""));
        EXPECT_EQ(Sorted(c.path, c.mode, c.reverse), c.order);
    }
}

TEST_F(OverlaySortTest, RowsWithoutABoxGoFirstAndOrderByText)
{
    TreeViewNode* tracks = root.FindByPath("Tracks", ':');
    for (TreeViewNode* row : tracks->children) {
        if (row->text == "T2")
            row->bounds = {};
    }
    EXPECT_EQ(Sorted("Tracks", 3, false), (std::vector<std::string> { "T2", "T3", "T1" }));
    // Reversing turns the text order among the rows without a box, T3 before T2, but does not move
    // them behind T1.
    EXPECT_EQ(Sorted("Tracks", 4, true), (std::vector<std::string> { "T3", "T2", "T1" }));
}

TEST_F(OverlaySortTest, TimesThatAreNoNumbersGoFirst)
{
    TreeViewNode* tracks = root.FindByPath("Tracks", ':');
    double created = 1000.0;
    for (TreeViewNode* row : tracks->children) {
        // The counter advances only when a number is assigned. With the rows in the order T1, T2,
        // T3, the sortMin values are 1010, NaN and 1030, and the sortMax values NaN, 1020 and
        // 1040. Mode 1 orders by the first and mode 2 by the second.
        row->sortMin = row->text == "T2" ? kNaN : (created += 10.0);
        row->sortMax = row->text == "T1" ? kNaN : (created += 10.0);
    }
    // A plain comparison with NaN is false both ways, which would break the strict weak ordering
    // that std::sort requires. Such rows therefore have a fixed place in front, in both
    // directions.
    EXPECT_EQ(Sorted("Tracks", 1, false), (std::vector<std::string> { "T2", "T1", "T3" }));
    EXPECT_EQ(Sorted("Tracks", 1, true), (std::vector<std::string> { "T2", "T3", "T1" }));
    EXPECT_EQ(Sorted("Tracks", 2, false), (std::vector<std::string> { "T1", "T2", "T3" }));
    EXPECT_EQ(Sorted("Tracks", 2, true), (std::vector<std::string> { "T1", "T3", "T2" }));
}

TEST(OverlaySortMode, StoredValuesOutsideTheModesOrderByText)
{
    // 4 is the last valid mode; the values just outside the range, 5 and -1, fall back to text
    // order.
    EXPECT_EQ(OverlaySortModeOf(4), OverlaySortMode::kDistance);
    EXPECT_EQ(OverlaySortModeOf(5), OverlaySortMode::kAlphaNumeric);
    EXPECT_EQ(OverlaySortModeOf(-1), OverlaySortMode::kAlphaNumeric);
}

} // namespace
