#pragma once

#include "core/geo/PlaneGeometry.h"

#include <string_view>
#include <vector>

// The encoded polyline format of directions replies, precision 1e-5 degree:
// each value is read in 5-bit groups (character code - 63; a group with the
// 0x20 bit set continues), an odd value stands for the complement of its
// half, and each point is a latitude delta then a longitude delta, both
// summed as integers.
//
// Appends the points as (longitude, latitude). Blanks around the text are
// ignored. False, with the points as far as they were read, for an empty
// text, a character outside '?'..'~', a value of more than 7 groups, a text
// ending inside a value or after a lone latitude, or a point off the globe
// (beyond 90 degrees latitude or 180 degrees longitude).
bool DecodePolyline(std::string_view text, std::vector<PlanePoint>& points);
