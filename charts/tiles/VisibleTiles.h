#pragma once

#include "charts/tiles/TileKey.h"

// Zoom level L: one display pixel covers 2^L chart pixels (L > 0 zooms
// out, L < 0 zooms in).

// Side of a display tile, in display pixels.
inline constexpr int kDisplayTileSize = 256;

// Display pixels per chart pixel at `level`, from shifts only.
double DisplayScale(int level);

// The part of a chart that a view shows: the chart pixel at the view's
// top-left corner and the view's size in display pixels.
struct ViewRect {
    double originX = 0;
    double originY = 0;
    double width = 0;
    double height = 0;
};

// The tiles of one level from (firstColumn, firstRow), `columns` wide and
// `rows` high.
struct TileRange {
    int firstColumn = 0;
    int firstRow = 0;
    int columns = 0;
    int rows = 0;
    int level = 0;

    bool Contains(const TileKey& key) const
    {
        return key.level == level && key.column >= firstColumn && key.row >= firstRow
            && key.column - firstColumn < columns && key.row - firstRow < rows;
    }
    friend bool operator==(const TileRange&, const TileRange&) = default;
};

// The display tiles of `level` that a view shows, wholly or in part.
TileRange VisibleTiles(const ViewRect& view, int level);
