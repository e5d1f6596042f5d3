#pragma once

#include <cmath>

// "Not available" sentinels of angles, heights and coordinates, with the one
// predicate each that every caller uses.

// An angle or bearing above 900 degrees means no value.
constexpr float kNoAngle = 999.0f;
inline bool IsValidAngle(double degrees)
{
    return degrees <= 900.0;
}

// A height, altitude or depth at or below -9999 m means no value.
constexpr float kNoHeight = -9999.0f;
inline bool IsValidHeight(double metres)
{
    return metres > -9999.0;
}

// A latitude or longitude of 999 means no position.
constexpr double kNoCoordinate = 999.0;
inline bool IsValidCoordinate(double degrees)
{
    return degrees != kNoCoordinate && !std::isnan(degrees);
}
