#pragma once

// The GPX files of the import benchmarks, written from the managers: the
// large one of 49 MB (500,000 track points in five tracks, 6,000
// waypoints) and one of the 6,000 waypoints alone (1.7 MB).

#include "core/geo/LocalFrame.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "tests/overlays/gpx/GpxExport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace benchgpx {

inline constexpr int kTracks = 5;
inline constexpr int kPointsPerTrack = 100'000;
inline constexpr int kWaypoints = 6'000;

inline void EmptyManagers()
{
    MarkManager().DeleteAll();
    TrackManager().DiscardAll();
}

// Tracks east from 50N 1W, a point every second and 3 m, with a GPS's
// scatter of a few metres, so that thinning keeps most points; two points
// in five have an altitude.
inline void AddTracks(int tracks, int pointsPerTrack)
{
    std::uint32_t random = 12345;
    const auto scatter = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<double>(random >> 8) / (1 << 24) * 6.0 - 3.0;
    };
    for (int t = 0; t < tracks; ++t) {
        COverlayTrack& track = TrackManager().AppendNewTrack("Track " + std::to_string(t + 1));
        track.comment = "A day on the water";
        CLocalFrame frame;
        frame.Init(50.0 + t * 0.1, -1.0);
        for (int i = 0; i < pointsPerTrack; ++i) {
            TrackPoint point;
            frame.FromXY(i * 3.0 + scatter(), scatter(), point.latitude, point.longitude);
            point.time = 1.7e9 + t * 86400.0 + i;
            point.altitude = i % 5 < 2 ? static_cast<float>(10.0 + (i % 1000) * 0.1) : TrackPoint::kNoAltitude;
            track.AddPoint(point, false);
        }
    }
}

inline void AddWaypoints(int count)
{
    for (int i = 0; i < count; ++i) {
        COverlayMark& mark = MarkManager().AppendMark(std::make_unique<COverlayMark>());
        mark.name = "Mark " + std::to_string(i + 1);
        mark.latitude = 49.0 + (i % 100) * 0.01;
        mark.longitude = -2.0 + (i / 100) * 0.01;
        mark.iconName = "Anchor";
        mark.category = "Anchorages";
        mark.created = 1.7e9 + i;
    }
}

// Writes the large file, leaving the managers empty.
inline void WriteLargeGpx(const std::string& path)
{
    AddWaypoints(kWaypoints);
    AddTracks(kTracks, kPointsPerTrack);
    ostrel::test::WriteAllAsGpx(path);
    EmptyManagers();
}

// Writes the waypoints alone, leaving the managers empty.
inline void WriteWaypointsGpx(const std::string& path)
{
    AddWaypoints(kWaypoints);
    ostrel::test::WriteAllAsGpx(path);
    EmptyManagers();
}

} // namespace benchgpx
