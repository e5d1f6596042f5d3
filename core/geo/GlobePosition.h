#pragma once

#include <cmath>

// Whether a position taken from elsewhere (a reply, an import, a link, an
// instrument) lies on the globe: latitude within ±90 and longitude within
// ±180 degrees. A value that is no number is no position.
inline bool IsOnGlobe(double latitude, double longitude)
{
    return std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0;
}

// The same for a position of the program's own records (its files and the
// cloud's copies of them), whose longitude may lie up to a turn either way:
// a tap on a chart across the antimeridian gives one past ±180, which is
// kept as it is.
inline bool IsStoredPosition(double latitude, double longitude)
{
    return std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 360.0;
}
