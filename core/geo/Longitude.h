#pragma once

#include <cmath>

// Longitude in [-180, 180), so that 180 falls into UTM zone 1 and tile column 0.
inline double NormalizedLongitude(double longitude)
{
    if (longitude >= -180.0 && longitude < 180.0)
        return longitude;
    double reduced = std::fmod(longitude + 180.0, 360.0);
    if (reduced < 0)
        reduced += 360.0;
    return reduced - 180.0;
}
