#pragma once

#include "charts/cache/CachedTile.h"
#include "charts/tiles/VisibleTiles.h"

#include <cstdint>
#include <vector>

// The visible cells of one paint, in level-L tile units, with the cells of
// the next coarser and finer levels that can stand in for them. Every
// array is indexed by absolute tile coordinates of its own level and holds
// every tile that covers the visible cells, so no lookup falls outside.
class TileGrid {
public:
    // The visible tiles, with no tile placed or queued.
    void Reset(const TileRange& visible);

    const TileRange& Visible() const { return m_visible; }
    int Columns() const { return m_visible.columns; }
    int Rows() const { return m_visible.rows; }
    int FirstColumn() const { return m_visible.firstColumn; }
    int FirstRow() const { return m_visible.firstRow; }
    int Level() const { return m_visible.level; }

    // Null when the tile lies outside the visible area.
    CachedTile** Cell(int column, int row)
    {
        return At(m_cells, FirstColumn(), FirstRow(), Columns(), Rows(), column, row);
    }
    std::uint8_t* Queued(int column, int row);
    CachedTile** Coarser(int column, int row)
    {
        return At(m_coarser, m_coarseFirstColumn, m_coarseFirstRow, m_coarseColumns, m_coarseRows, column, row);
    }
    CachedTile** Finer(int column, int row)
    {
        return At(m_finer, 2 * FirstColumn(), 2 * FirstRow(), 2 * Columns(), 2 * Rows(), column, row);
    }

    // Floor division by 2, also for negative coordinates.
    static int Half(int value) { return value >> 1; }

private:
    static CachedTile** At(
        std::vector<CachedTile*>& cells, int firstColumn, int firstRow, int columns, int rows, int column, int row)
    {
        const int c = column - firstColumn;
        const int r = row - firstRow;
        if (c < 0 || r < 0 || c >= columns || r >= rows)
            return nullptr;
        return &cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)];
    }

    TileRange m_visible;
    std::vector<std::uint8_t> m_queued;
    std::vector<CachedTile*> m_cells;
    int m_coarseFirstColumn = 0;
    int m_coarseFirstRow = 0;
    int m_coarseColumns = 0;
    int m_coarseRows = 0;
    std::vector<CachedTile*> m_coarser;
    std::vector<CachedTile*> m_finer;
};
