/*
 * Works out sines, cosines and bearings in whole degrees from one sine table for 0 to 90. Angles
 * are folded into the first quadrant by symmetry with the signs kept aside, and a cosine is read
 * at row 90 minus the angle. The inverse searches the same table, then unfolds.
 */
#include "core/geo/TableTrig.h"

#include "core/geo/GeoTables.h"
#include "core/geo/NoValue.h"

#include <algorithm>
#include <cmath>

namespace {

bool HasAngle(float degrees)
{
    return std::isfinite(degrees) && IsValidAngle(degrees);
}

// Nearest whole degree of a first-quadrant angle.
int TableRow(float degrees)
{
    return std::clamp(static_cast<int>(degrees + 0.5f), 0, 90);
}

} // namespace

void TableSinCosDeg(float degrees, float& sine, float& cosine)
{
    if (!HasAngle(degrees)) {
        sine = 0.0f;
        cosine = 0.0f;
        return;
    }
    float angle = std::fmod(degrees, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    float sineSign = 1.0f;
    float cosineSign = 1.0f;
    // 200 folds to 160 with a negative sine, then to 20 with a negative cosine, so rows 20 and 70
    // are read.
    if (angle > 180.0f) {
        sineSign = -1.0f;
        angle = 360.0f - angle;
    }
    if (angle > 90.0f) {
        cosineSign = -1.0f;
        angle = 180.0f - angle;
    }
    const int row = TableRow(angle);
    sine = sineSign * kSineTable[row];
    cosine = cosineSign * kSineTable[90 - row];
}

float TableCosDeg(float degrees)
{
    if (!HasAngle(degrees))
        return 0.0f;
    float angle = std::fmod(std::fabs(degrees), 360.0f);
    if (angle > 180.0f)
        angle = 360.0f - angle;
    float sign = 1.0f;
    if (angle > 90.0f) {
        sign = -1.0f;
        angle = 180.0f - angle;
    }
    return sign * kSineTable[90 - TableRow(angle)];
}

float TableAtan2Deg(float c, float s)
{
    const float magnitude = std::max(std::fabs(c), std::fabs(s));
    int row = 90;
    // Halving steps find the lowest row whose sine reaches the larger component, which is the
    // steeper to look up near 45 degrees and stays at 90 if rounding lifts it above 1. For (0.5,
    // 0.866) that is row 60.
    for (int step = 32; step >= 1; step /= 2) {
        if (kSineTable[row - step] >= magnitude)
            row -= step;
    }
    float angle = std::fabs(c) <= std::fabs(s) ? static_cast<float>(row) : static_cast<float>(90 - row);
    if (c < 0.0f)
        angle = 180.0f - angle;
    // Must follow the mirroring for c: (-0.5, -0.866) goes 60, 120, 240. A tiny negative s with c
    // near 1 gives 360, not 0.
    if (s < 0.0f)
        angle = 360.0f - angle;
    return angle;
}
