#pragma once

#include <cstdint>

// An integer rectangle in screen or tile units: left and top inclusive,
// right and bottom exclusive.
struct IntRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Area of the intersection of two rectangles; 0 when they do not overlap.
std::int64_t RectIntersectionArea(const IntRect& a, const IntRect& b);

// True when the rectangles share an area; touching edges do not count.
bool RectsIntersect(const IntRect& a, const IntRect& b);
