/*
 * Checks which 256-pixel tiles cover a view at a zoom level and how tile keys sort and hash. A
 * view's corner is in chart pixels while its size is in display pixels, so the level scales the
 * corner but not the size. A range holds first column, first row, counts and level; a key holds
 * column, row and level.
 */
#include "charts/tiles/VisibleTiles.h"
#include "charts/tiles/TileKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

TEST(VisibleTiles, CoverEveryDisplayPixelOfTheView)
{
    // The corner is scaled by 2 to the power -level. At level 2, 1024 becomes 256 and the 320
    // pixels run to 575: columns 1 and 2. At level -2, 100 becomes 400 and they run to 719:
    // columns 1 and 2 again. Negative corners round down, so -10 falls in column -1, not 0.
    const struct {
        const char* what;
        ViewRect view; // chart pixel at the top-left corner, display size
        int level;
        TileRange tiles;
    } cases[] = {
        { "two by two from the chart's corner", { 0, 0, 512, 512 }, 0, { 0, 0, 2, 2, 0 } },
        { "a view across tile edges", { 100, 60, 320, 256 }, 0, { 0, 0, 2, 2, 0 } },
        { "edges on tile boundaries", { 256, 256, 256, 256 }, 0, { 1, 1, 1, 1, 0 } },
        { "one pixel into the next tile", { 257, 0, 256, 1 }, 0, { 1, 0, 2, 1, 0 } },
        { "zoomed out: 4 chart pixels a display pixel", { 1024, 0, 320, 256 }, 2, { 1, 0, 2, 1, 2 } },
        { "zoomed out to the coarsest level", { 192, 64, 320, 256 }, 3, { 0, 0, 2, 2, 3 } },
        { "zoomed in: 4 display pixels a chart pixel", { 100, 60, 320, 256 }, -2, { 1, 0, 2, 2, -2 } },
        { "left of and above the chart", { -10, -300, 256, 256 }, 0, { -1, -2, 2, 2, 0 } },
        { "zoomed out left of the chart", { -2048, 0, 256, 256 }, 3, { -1, 0, 1, 1, 3 } },
        { "an empty view", { 0, 0, 0, 0 }, 0, { 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TileRange tiles = VisibleTiles(c.view, c.level);
        EXPECT_EQ(tiles.firstColumn, c.tiles.firstColumn);
        EXPECT_EQ(tiles.firstRow, c.tiles.firstRow);
        EXPECT_EQ(tiles.columns, c.tiles.columns);
        EXPECT_EQ(tiles.rows, c.tiles.rows);
        EXPECT_EQ(tiles.level, c.level);
    }
}

TEST(VisibleTiles, ARangeHoldsOnlyItsOwnLevelsTiles)
{
    // Columns -1 to 1 and rows 2 to 3 at level 1; the first column or row past the counts is
    // already outside.
    const TileRange range { -1, 2, 3, 2, 1 };
    EXPECT_TRUE(range.Contains({ -1, 2, 1 }));
    EXPECT_TRUE(range.Contains({ 1, 3, 1 }));
    EXPECT_FALSE(range.Contains({ 2, 3, 1 }));
    EXPECT_FALSE(range.Contains({ -2, 2, 1 }));
    EXPECT_FALSE(range.Contains({ 0, 4, 1 }));
    EXPECT_FALSE(range.Contains({ 0, 2, 0 }));
}

// Level first, then rows (the order of the tile jobs), or columns (the
// order of the wanted chunks); equal keys hash alike.
TEST(TileKey, OrdersByLevelThenRowOrColumn)
{
    const std::vector<TileKey> keys = { { 1, 1, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, 0, 0 } };
    std::vector<TileKey> rows = keys;
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<TileKey> { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 0, 0, 1 } }));
    std::vector<TileKey> columns = keys;
    std::sort(columns.begin(), columns.end(), TileColumnOrder());
    EXPECT_EQ(columns, (std::vector<TileKey> { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 0, 1 } }));

    std::unordered_set<TileKey> set(keys.begin(), keys.end());
    // A key equal to one already there must not add an entry.
    set.insert({ 1, 1, 0 });
    EXPECT_EQ(set.size(), keys.size());
    EXPECT_EQ(set.count({ 1, 0, 0 }), 1u);
    EXPECT_EQ(set.count({ 1, 0, 1 }), 0u);
}

} // namespace
