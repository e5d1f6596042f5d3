#include "charts/cache/TileGrid.h"

#include <algorithm>

void TileGrid::Reset(int firstColumn, int firstRow, int columns, int rows, int level)
{
    m_firstColumn = firstColumn;
    m_firstRow = firstRow;
    m_columns = std::max(columns, 0);
    m_rows = std::max(rows, 0);
    m_level = level;
    const std::size_t cells = static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows);
    m_queued.assign(cells, 0);
    m_cells.assign(cells, nullptr);
    // An odd first column or row needs one more coarse cell than half the count.
    m_coarseFirstColumn = Half(firstColumn);
    m_coarseFirstRow = Half(firstRow);
    m_coarseColumns = m_columns == 0 ? 0 : Half(firstColumn + m_columns - 1) - m_coarseFirstColumn + 1;
    m_coarseRows = m_rows == 0 ? 0 : Half(firstRow + m_rows - 1) - m_coarseFirstRow + 1;
    m_coarser.assign(static_cast<std::size_t>(m_coarseColumns) * static_cast<std::size_t>(m_coarseRows), nullptr);
    m_finer.assign(cells * 4, nullptr);
}

std::uint8_t* TileGrid::Queued(int column, int row)
{
    const int c = column - m_firstColumn;
    const int r = row - m_firstRow;
    if (c < 0 || r < 0 || c >= m_columns || r >= m_rows)
        return nullptr;
    return &m_queued[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(c)];
}
