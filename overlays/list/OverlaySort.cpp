/*
 * Stores sort values in the list's rows and compares sibling rows by them. The values have to be
 * set before sorting, because the comparison reads just the rows and the reference frame, not the
 * objects. A comparison first separates categories from objects, then uses the mode's key, with
 * text as the key where boxes are missing.
 */
#include "overlays/list/OverlaySort.h"

#include "core/geometry/Bounds.h"
#include "core/sync/Syncable.h"
#include "core/text/TextMatch.h"
#include "overlays/list/OverlayCategories.h"
#include "shell/TreeViewNode.h"

#include <cmath>

namespace {

// West to east and south to north, none of them not-a-number.
bool HasBox(const TreeViewNode& row)
{
    // A comparison with not-a-number is false, so such a box counts as none. A single point, with
    // equal edges, does count as a box of size 0.
    return row.bounds.max1 >= row.bounds.min1 && row.bounds.max2 >= row.bounds.min2;
}

} // namespace

void SetObjectRowSortValues(TreeViewNode& row, const CSyncable& object)
{
    row.sortMin = object.created;
    row.sortMax = object.modified;
    // The row must already be attached to its parent here, or the category misses these times.
    if (row.parent) {
        row.parent->UpdateMinSortKey(object.created);
        row.parent->UpdateMaxSortKey(object.modified);
    }
    CBounds box;
    // Axis 1 of the row's bounds is longitude and axis 2 latitude; Distance relies on this.
    if (object.GrowBounds(box) && !box.IsEmpty())
        row.SetBounds({ box.minLon, box.maxLon, box.minLat, box.maxLat });
}

OverlaySortMode OverlaySortModeOf(int stored)
{
    // kDistance has to stay the last mode, as it is the upper limit of this check.
    if (stored < 0 || stored > static_cast<int>(OverlaySortMode::kDistance))
        return OverlaySortMode::kAlphaNumeric;
    return static_cast<OverlaySortMode>(stored);
}

COverlayRowOrder::COverlayRowOrder(int storedMode, bool reverse, const CLocalFrame& reference)
    : m_mode(OverlaySortModeOf(storedMode))
    , m_reverse(reverse)
    , m_reference(reference)
{ }

bool COverlayRowOrder::operator()(const TreeViewNode* a, const TreeViewNode* b) const
{
    const bool categoryA = IsCategoryRow(*a);
    // Decided before the direction is looked at, so reversing the order keeps categories on top.
    if (categoryA != IsCategoryRow(*b))
        return categoryA;
    switch (m_mode) {
    case OverlaySortMode::kCreated:
        return ByValue(a->sortMin, b->sortMin);
    case OverlaySortMode::kModified:
        return ByValue(a->sortMax, b->sortMax);
    case OverlaySortMode::kDistance:
        // Nothing to measure from: the rows keep the list's order.
        if (!m_reference.IsSet())
            return false;
        [[fallthrough]];
    case OverlaySortMode::kSize: {
        const bool boxA = HasBox(*a);
        const bool boxB = HasBox(*b);
        // Exactly one row has a box here, and the row without it goes first.
        if (boxA != boxB)
            return boxB;
        if (!boxA)
            return ByText(*a, *b);
        if (m_mode == OverlaySortMode::kSize)
            return ByValue(Size(*a), Size(*b));
        return ByValue(Distance(*a), Distance(*b));
    }
    case OverlaySortMode::kAlphaNumeric:
        break;
    }
    return ByText(*a, *b);
}

bool COverlayRowOrder::ByText(const TreeViewNode& a, const TreeViewNode& b) const
{
    const int order = CompareNatural(a.text, b.text);
    // Reversing swaps the strict comparison instead of negating it: equal texts give false both
    // ways round, as sorting requires.
    return m_reverse ? order > 0 : order < 0;
}

bool COverlayRowOrder::ByValue(double a, double b) const
{
    // With a not-a-number and b 5 this is true, the other way round false, and false when both are
    // not-a-number.
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) ? false : !std::isnan(b);
    return m_reverse ? a > b : a < b;
}

double COverlayRowOrder::Size(const TreeViewNode& row) const
{
    return (row.bounds.max1 - row.bounds.min1) + (row.bounds.max2 - row.bounds.min2);
}

double COverlayRowOrder::Distance(const TreeViewNode& row) const
{
    // Squared distances order the same way as distances, so no root is needed. Latitude is passed
    // first.
    return m_reference.DistanceSquared(
        (row.bounds.min2 + row.bounds.max2) * 0.5, (row.bounds.min1 + row.bounds.max1) * 0.5);
}
