/*
 * Gives tests one value for an item's place: CellsOf copies the four fields out of the settings,
 * equality compares them all, and the stream operator lets a failed check print them by name.
 */
#pragma once

#include "displayviews/DisplayItem.h"

#include <cstdint>
#include <ostream>

namespace ostrel::test {

// Where settings sit on the grid.
struct Cells {
    std::int32_t row;
    std::int32_t column;
    std::int32_t height;
    std::int32_t width;
    bool operator==(const Cells&) const = default;
};

inline Cells CellsOf(const CDisplayView::CItemSettings& settings)
{
    return { settings.row, settings.column, settings.height, settings.width };
}

inline std::ostream& operator<<(std::ostream& out, const Cells& cells)
{
    return out << "(row " << cells.row << ", column " << cells.column << ", height " << cells.height << ", width "
               << cells.width << ")";
}

} // namespace ostrel::test
