#pragma once

#include <array>

// Constant tables of the local frame and of the table trigonometry, one row
// per whole degree of latitude or angle, 0 to 90.

// Metres in a nautical mile, the unit of the first two tables.
inline constexpr double kMetresPerNauticalMile = 1852.0;
// Metres per second at one knot.
inline constexpr double kMetresPerSecondPerKnot = kMetresPerNauticalMile / 3600.0;
// Knots at one metre per second, as the speed readers and the arrival times
// have always rounded it.
inline constexpr double kKnotsPerMetrePerSecond = 1.94384449;

// Nautical miles per degree of longitude on the WGS84 ellipsoid.
extern const std::array<double, 91> kNmPerDegreeLongitude;

// Nautical miles per degree of latitude (rows 89 and 90 are equal).
extern const std::array<double, 91> kNmPerDegreeLatitude;

// sin(i degrees) in single precision.
extern const std::array<float, 91> kSineTable;
