/*
 * Sizes the tables for a rectangle of visible tiles and finds cells in them. Reset must run first
 * for each new rectangle, because Queued subtracts its first column and row to get a row-major
 * index.
 */
#include "charts/cache/TileGrid.h"

#include <algorithm>

void TileGrid::Reset(const TileRange& visible)
{
    m_visible = visible;
    m_visible.columns = std::max(visible.columns, 0);
    m_visible.rows = std::max(visible.rows, 0);
    const int columns = m_visible.columns;
    const int rows = m_visible.rows;
    const std::size_t cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    m_queued.assign(cells, 0);
    m_cells.assign(cells, nullptr);
    // An odd first column or row needs one more coarse cell than half the count.
    m_coarseFirstColumn = Half(visible.firstColumn);
    m_coarseFirstRow = Half(visible.firstRow);
    // Columns 3 to 6 halve to 1 to 3, so four columns need three coarse cells, not two.
    m_coarseColumns = columns == 0 ? 0 : Half(visible.firstColumn + columns - 1) - m_coarseFirstColumn + 1;
    m_coarseRows = rows == 0 ? 0 : Half(visible.firstRow + rows - 1) - m_coarseFirstRow + 1;
    m_coarser.assign(static_cast<std::size_t>(m_coarseColumns) * static_cast<std::size_t>(m_coarseRows), nullptr);
    // Each visible tile covers two by two tiles of the next finer level.
    m_finer.assign(cells * 4, nullptr);
}

std::uint8_t* TileGrid::Queued(int column, int row)
{
    const int c = column - FirstColumn();
    const int r = row - FirstRow();
    if (c < 0 || r < 0 || c >= Columns() || r >= Rows())
        return nullptr;
    return &m_queued[static_cast<std::size_t>(r) * static_cast<std::size_t>(Columns()) + static_cast<std::size_t>(c)];
}
