#pragma once

#include <optional>
#include <string>

// The magnetic declination (variation), degrees east positive, of the World
// Magnetic Model read from its coefficient file ("WMM_COF.txt") at every
// call, at a WGS84 position (degrees), height above the ellipsoid (metres)
// and time (seconds since 1970 UTC). Empty when the file cannot be opened or
// holds no model, or the position or time is not usable; the reason goes to
// standard output.
std::optional<float> CalcMagneticVariation(double latitude, double longitude, double heightMetres,
    double secondsSince1970, const std::string& coefficientFile);
