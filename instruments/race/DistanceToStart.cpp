/*
 * Recomputes the time and distance to the race start whenever the timer, the line or the own fix
 * changes. A line update builds a local frame and a unit normal, a fix update stores what later
 * runs need, and both end in Update, as does a timer update. Update handles the time first and the
 * line second, so the start page and new track work without a usable line.
 */
#include "instruments/race/DistanceToStart.h"

#include "core/geo/GeoTables.h"
#include "core/units/Units.h"

#include <cmath>

namespace {

constexpr double kMinimumClosingSpeed = 0.1; // knots

StartPageHandler& PageHandler()
{
    static StartPageHandler handler;
    return handler;
}

StartTrackHandler& TrackHandler()
{
    static StartTrackHandler handler;
    return handler;
}

bool IsLineEnd(double latitude, double longitude)
{
    return latitude != 0.0 && longitude != 0.0;
}

} // namespace

void SetStartPageHandler(StartPageHandler handler)
{
    PageHandler() = std::move(handler);
}

void SetStartTrackHandler(StartTrackHandler handler)
{
    TrackHandler() = std::move(handler);
}

CDataDistanceToStart& CDataDistanceToStart::Current()
{
    static CDataDistanceToStart record;
    return record;
}

namespace {

// Subscribes the record before start-up.
const CDataDistanceToStart& g_record = CDataDistanceToStart::Current();

} // namespace

void CDataDistanceToStart::OnUpdate(CDataStartTimer&)
{
    Update();
}

void CDataDistanceToStart::OnUpdate(CDataGPSPosition& fix)
{
    // Kept so that a timer or line change can be computed between fixes.
    m_fix = { fix.fixType, fix.fixTime, fix.latitude, fix.longitude, fix.source, fix.selectedDirection, fix.gpsSpeed };
    Update();
}

// An end at latitude or longitude 0 is no end: the line is cleared, as is
// one shorter than 5 m or longer than 10 km.
void CDataDistanceToStart::OnUpdate(CDataStartLine& line)
{
    distanceValid = false;
    marginValid = false;
    if (IsLineEnd(line.leftLatitude, line.leftLongitude) && IsLineEnd(line.rightLatitude, line.rightLongitude)) {
        lineFrame.Init(line.rightLatitude, line.rightLongitude);
        double east = 0.0;
        double north = 0.0;
        lineFrame.ToXY(line.leftLatitude, line.leftLongitude, east, north);
        const double length = std::hypot(east, north);
        if (lineFrame.IsSet() && length >= kMinimumLineLength && length <= kMaximumLineLength) {
            // The vector to the left end turned 90 degrees clockwise. With the left end 100 m due
            // west (east -100, north 0) the normal is (0, 1), so the course side is north. Both
            // parts must be set before Update uses them.
            normalEast = north / length;
            normalNorth = -east / length;
            Update();
            return;
        }
    }
    // Unsets the frame, so that later calls of Update stop before computing a distance from the
    // old line.
    lineFrame.Init(kNoCoordinate, kNoCoordinate);
    PublishCleared();
}

void CDataDistanceToStart::PublishCleared()
{
    distanceValid = false;
    marginValid = false;
    Listener<CDataDistanceToStart>::Publish(*this);
}

void CDataDistanceToStart::UpdateStartTime(const CDataStartTimer& timer)
{
    const double previous = timeToStart;
    // The difference uses the time of the stored fix, not a running clock, so it advances only
    // with new fixes.
    timeToStart = timer.HasStart() ? timer.timeOfStart - m_fix.fixTime : kNoStart;
    // Comparing with the previous value makes this fire once, on the update that passes the start,
    // and not on each later one.
    if (previous > 0.0 && timeToStart <= 0.0 && timer.afterStartPage[0] != 0 && PageHandler())
        PageHandler()(timer.afterStartPage);
    // Fires on crossing 120 seconds, for example from 120.4 to 119.4. A start first set 90 seconds
    // ahead crosses too, because the previous value was kNoStart.
    if (timer.newTrackAtStart && previous >= kNewTrackSeconds && timeToStart < kNewTrackSeconds && TrackHandler()) {
        std::string clock;
        CUnits::FormatClockTime(timer.timeOfStart, clock);
        TrackHandler()("Start at " + clock);
    }
}

bool CDataDistanceToStart::Update()
{
    // Cleared first, so that an early return leaves no stale result marked valid; those returns do
    // not publish.
    distanceValid = false;
    marginValid = false;
    if (m_fix.fixType == CDataGPSPosition::kNoFix)
        return false;
    // Without a time the time to start stays as it was.
    if (IsKnownTime(m_fix.fixTime))
        UpdateStartTime(CDataStartTimer::Current());
    if (!lineFrame.IsSet())
        return false;

    double east = 0.0;
    double north = 0.0;
    lineFrame.ToXY(m_fix.latitude, m_fix.longitude, east, north);
    // The normal points to the course side, hence the minus: with normal (0, 1), a boat 50 m south
    // of the line has distance 50.
    distance = -(normalEast * east + normalNorth * north);
    distanceValid = true;
    // Direction times GPS speed is a velocity only when the direction is the GPS course; a heading
    // may differ from the motion.
    if (timeToStart > 0.0 && timeToStart < kMarginHorizon && distance > 0.0
        && m_fix.source == CDataSpeedDirection::kGPSCourse) {
        const double closing
            = (m_fix.direction.east * normalEast + m_fix.direction.north * normalNorth) * m_fix.gpsSpeed;
        // Keeps the division away from zero and leaves out a boat moving away. At 50 m, closing at
        // 5 knots (2.57 m/s) takes 19.4 s; with 30 s to go the margin is -10.6, early.
        if (closing > kMinimumClosingSpeed) {
            margin = distance / (closing * kMetresPerSecondPerKnot) - timeToStart;
            marginValid = true;
        }
    }
    Listener<CDataDistanceToStart>::Publish(*this);
    return true;
}
