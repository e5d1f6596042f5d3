#pragma once

#include <cmath>
#include <concepts>

// An angle in degrees wrapped into [0, 360), in float or double; a small
// negative angle that rounds up to 360 is 0.
template <std::floating_point Degrees> Degrees WrapDegrees(Degrees degrees)
{
    constexpr Degrees kTurn = 360;
    Degrees wrapped = std::fmod(degrees, kTurn);
    if (wrapped < 0)
        wrapped += kTurn;
    return wrapped >= kTurn ? 0 : wrapped;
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
