/*
 * Scales a view's origin to display pixels and derives from its first and last pixel the tiles it
 * touches.
 */
#include "charts/tiles/VisibleTiles.h"

#include <cmath>

double DisplayScale(int level)
{
    return level >= 0 ? 1.0 / static_cast<double>(1 << level) : static_cast<double>(1 << -level);
}

TileRange VisibleTiles(const ViewRect& view, int level)
{
    const double scale = DisplayScale(level);
    const auto tile = [](double display) { return static_cast<int>(std::floor(display / kDisplayTileSize)); };
    TileRange range;
    range.level = level;
    range.firstColumn = tile(scale * view.originX);
    range.firstRow = tile(scale * view.originY);
    // The last pixel shown is at width - 1: from origin 0, a width of 256 needs one column, 257
    // two.
    range.columns = tile(scale * view.originX + view.width - 1) - range.firstColumn + 1;
    range.rows = tile(scale * view.originY + view.height - 1) - range.firstRow + 1;
    return range;
}
