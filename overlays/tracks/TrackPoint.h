#pragma once

#include <cstdint>
#include <type_traits>

// One recorded position of a track, also its layout in the tracks file and
// the journal: 32 bytes, little-endian.
struct TrackPoint {
    // The own ship's "no altitude", which the recorder stores.
    static constexpr float kNoAltitude = -9999.0f;

    double latitude = 0.0; // degrees, north positive
    double longitude = 0.0; // degrees, east positive
    double time = 0.0; // seconds since 1970 UTC; 0: unknown
    float altitude = kNoAltitude; // metres; at or below -9000: none
    std::uint8_t reserved[4] = {}; // carried as they are

    // Whether the point has an altitude for statistics.
    bool HasAltitude() const { return altitude > -9000.0f; }
    // Whether texts, profiles and GPX show the altitude: 0 counts as none.
    bool ShowsAltitude() const { return altitude != 0.0f && altitude > -9998.0f; }
};

// Metres from one point to the next along the WGS84 geodesic; 0 when a
// position is no position on the earth.
double StepLength(const TrackPoint& from, const TrackPoint& to);

static_assert(sizeof(TrackPoint) == 32);
static_assert(std::is_trivially_copyable_v<TrackPoint>);
