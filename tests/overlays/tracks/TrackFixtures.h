#pragma once

#include "instruments/ownship/OwnShipData.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"

#include <GeographicLib/Geodesic.hpp>

#include <vector>

namespace ostrel::test {

// A point of a track.
inline TrackPoint MakePoint(double latitude, double longitude, double time = 0.0, float altitude = 0.0f)
{
    TrackPoint point;
    point.latitude = latitude;
    point.longitude = longitude;
    point.time = time;
    point.altitude = altitude;
    return point;
}

// The point `metres` from `from` along the bearing (degrees true), on the
// WGS84 geodesic.
inline TrackPoint PointFrom(const TrackPoint& from, double bearing, double metres, double time, float altitude)
{
    double latitude = 0.0;
    double longitude = 0.0;
    GeographicLib::Geodesic::WGS84().Direct(from.latitude, from.longitude, bearing, metres, latitude, longitude);
    return MakePoint(latitude, longitude, time, altitude);
}

// Points due east of a start: step i is `steps[i]` metres long and starts
// at times[i]; altitudes by point.
inline std::vector<TrackPoint> EastwardPoints(const TrackPoint& start, const std::vector<double>& steps,
    const std::vector<double>& times, const std::vector<float>& altitudes = {})
{
    std::vector<TrackPoint> points { start };
    points.front().time = times.front();
    points.front().altitude = altitudes.empty() ? 0.0f : altitudes.front();
    for (std::size_t i = 0; i < steps.size(); ++i)
        points.push_back(
            PointFrom(points.back(), 90.0, steps[i], times[i + 1], altitudes.empty() ? 0.0f : altitudes[i + 1]));
    return points;
}

inline void AddPoints(COverlayTrack& track, const std::vector<TrackPoint>& points, bool notify = false)
{
    for (const TrackPoint& point : points)
        track.AddPoint(point, notify);
}

// A fix at the point; with `turning` the GPS velocity differs from the
// averaged one.
inline CDataGPSPosition Fix(const TrackPoint& point, bool turning, std::int32_t fixType = CDataGPSPosition::kGPSFix)
{
    CDataGPSPosition fix;
    fix.latitude = point.latitude;
    fix.longitude = point.longitude;
    fix.fixTime = point.time;
    fix.altitude = point.altitude;
    fix.fixType = fixType;
    fix.source = CDataSpeedDirection::kGPSCourse;
    fix.gpsSpeed = 5.0f;
    fix.selectedDirection = { 0.0f, 1.0f };
    fix.averagedSpeed = 5.0f;
    fix.averagedDirection = turning ? UnitVector { 1.0f, 0.0f } : UnitVector { 0.0f, 1.0f };
    return fix;
}

// Empties the track manager and turns recording off, on entry and on exit.
class CleanTrackManager {
public:
    CleanTrackManager() { Reset(); }
    ~CleanTrackManager() { Reset(); }
    CleanTrackManager(const CleanTrackManager&) = delete;
    CleanTrackManager& operator=(const CleanTrackManager&) = delete;

private:
    static void Reset()
    {
        CTrackManager& manager = TrackManager();
        if (manager.IsRecording())
            manager.StopRecording();
        manager.DiscardAll();
        manager.Save();
    }
};

// Empties the mark and track managers on entry and on exit.
class CleanManagers {
public:
    CleanManagers() { MarkManager().DeleteAll(); }
    ~CleanManagers() { MarkManager().DeleteAll(); }
    CleanManagers(const CleanManagers&) = delete;
    CleanManagers& operator=(const CleanManagers&) = delete;

private:
    CleanTrackManager m_tracks;
};

} // namespace ostrel::test
