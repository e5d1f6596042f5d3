#pragma once

#include "core/geo/LocalFrame.h"

class CSyncable;
class TreeViewNode;

// The keys the overlay list orders the rows of a category by. A stored
// value outside them orders by text.
enum class OverlaySortMode : int {
    kAlphaNumeric = 0,
    kCreated = 1,
    kModified = 2,
    kSize = 3,
    kDistance = 4,
};

// The mode of a stored value: any value outside the modes is alphanumeric.
OverlaySortMode OverlaySortModeOf(int stored);

// Gives the object's row its sort values: its creation and modification
// times, and its box (none for an object without extent), widening those
// of the categories above it.
void SetObjectRowSortValues(TreeViewNode& row, const CSyncable& object);

// The order of sibling rows of the overlay list: category rows before
// object rows, then by the mode's key, ascending or reversed.
// - alphanumeric: the texts, digits compared as numbers, ignoring case;
// - created: sortMin (the earliest creation below a category), oldest first;
// - modified: sortMax (the latest modification below a category), least
//   recently modified first;
// - size: width plus height of the box, smallest first;
// - distance: distance of the box's centre from the reference, nearest
//   first; without a reference (an unset frame) the rows keep their order.
// Rows without a box, and times that are not numbers, go first in either
// direction; rows without a box among themselves order by text. Equal keys
// leave the rows unordered.
class COverlayRowOrder {
public:
    COverlayRowOrder(int storedMode, bool reverse, const CLocalFrame& reference);

    bool operator()(const TreeViewNode* a, const TreeViewNode* b) const;

private:
    bool ByText(const TreeViewNode& a, const TreeViewNode& b) const;
    // Not-a-number first, then ascending or reversed.
    bool ByValue(double a, double b) const;
    double Size(const TreeViewNode& row) const;
    double Distance(const TreeViewNode& row) const;

    OverlaySortMode m_mode;
    bool m_reverse;
    CLocalFrame m_reference;
};
