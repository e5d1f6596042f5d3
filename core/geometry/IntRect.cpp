/*
 * Measures the overlap of two rectangles in 64 bits and derives the yes/no test from that area.
 */
#include "core/geometry/IntRect.h"

#include <algorithm>

std::int64_t RectIntersectionArea(const IntRect& a, const IntRect& b)
{
    const std::int64_t width = std::int64_t { std::min(a.right, b.right) } - std::max(a.left, b.left);
    const std::int64_t height = std::int64_t { std::min(a.bottom, b.bottom) } - std::max(a.top, b.top);
    // Two negative sides would multiply to a positive area, so each is tested first.
    return width > 0 && height > 0 ? width * height : 0;
}

bool RectsIntersect(const IntRect& a, const IntRect& b)
{
    return RectIntersectionArea(a, b) > 0;
}
