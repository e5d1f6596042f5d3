#pragma once

#include <cmath>

// An angle in degrees wrapped into [0, 360).
inline float WrapDegrees(float degrees)
{
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

// A difference of angles in degrees, given within one turn, wrapped into
// [-180, 180].
inline float WrapDegreesDifference(float degrees)
{
    if (degrees > 180.0f)
        return degrees - 360.0f;
    if (degrees < -180.0f)
        return degrees + 360.0f;
    return degrees;
}
