#pragma once

#include "core/serialization/Serializable.h"
#include "core/sync/RunSerial.h"
#include "overlays/base/OverlayObject.h"
#include "overlays/tracks/TrackPoint.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class CLocalFrame;
class COverlayTrack;

// What a walk over the altitudes of a run of track points adds up: climb,
// descent and the highest altitude, and the first and last altitude it
// counted. Points without altitude are passed over.
struct AltitudeWalk {
    double ascent = 0.0; // metres
    double descent = 0.0;
    double highest = TrackPoint::kNoAltitude;
    double first = TrackPoint::kNoAltitude;
    double last = TrackPoint::kNoAltitude;
    bool known = false; // a point had an altitude

    // A rise adds to the ascent, a fall to the descent.
    void AddChange(double change);
    // Continues with the walk of the points that follow: the change from
    // this walk's last altitude to the next one's first counts too.
    void Append(const AltitudeWalk& next);
};

// What a walk over the times of a run of track points adds up: the seconds
// the clock went forward, and the first and last time it read. Points
// without a time are passed over; where the clock goes back (one set back,
// or tracks joined out of order) the walk adds nothing and counts on from
// the earlier time, so no span comes out negative.
struct TimeWalk {
    double first = 0.0; // seconds since 1970; 0: no time yet
    double last = 0.0;
    double forward = 0.0; // seconds

    bool Known() const { return first > 0.0; }
    // The time of the next point.
    void Pass(double time);
    // Continues with the walk of the points that follow: the step from this
    // walk's last time to the next one's first counts too.
    void Append(const TimeWalk& next);
};

// Up to 64 points of a track: the unit drawn over a chart, hit-tested and
// stored. Consecutive sections of a track share their joining point, so
// the line has no gap. The section caches its length and altitude walk;
// every change of its points drops the cache.
class CTrackSection final : public COverlayObject, public CSerializable {
public:
    static constexpr int kMaxPoints = 64;

    explicit CTrackSection(COverlayTrack* owner);
    ~CTrackSection() override;

    // The polyline of the points in chart pixels; nothing with fewer than
    // two points or when the first point has no pixel.
    void Project(ScreenShape& shape, const CChartGeoref& georef) override;
    // The line in the track's colour, width and pattern.
    void Draw(QPainter& painter, IOverlayView& view, ScreenShape& shape) override;
    // Two points or more, and the track visible.
    bool IsVisible() const override;
    // A tap starts a chart tool at the track point nearest to it; a press
    // does while a tool inspects the track; so does a choice from a list,
    // at the section's first point. Defined with the chart tools.
    bool OnTap(IOverlayView& view, const OverlayPointer& tap) override;
    bool OnPress(IOverlayView& view, const OverlayPointer& press) override;
    bool OnSelect(IOverlayView& view) override;
    // A section offers its track's action sheet.
    bool OffersMenuAt(IOverlayView& view, const OverlayPointer& press) override;
    // The track's context menu; defined with the chart tools.
    void onMenuDown(VT_HWND window) override;

    // u32 point count (at most 64, else the section fails), then the points
    // as an array of 32-byte elements. Points read that are no position
    // (IsStoredPosition) are left out.
    bool Serialize(IOStream& stream) override;

    COverlayTrack* Owner() const { return m_owner; }
    void SetOwner(COverlayTrack* owner) { m_owner = owner; }
    // The section's number in this run (RunSerial); never another section's.
    std::uint64_t Serial() const { return m_serial.Value(); }

    int Count() const { return m_count; }
    bool IsFull() const { return m_count == kMaxPoints; }
    std::span<const TrackPoint> Points() const { return { m_points.data(), static_cast<std::size_t>(m_count) }; }
    const TrackPoint& Point(int index) const { return m_points[static_cast<std::size_t>(index)]; }
    const TrackPoint& Last() const { return m_points[static_cast<std::size_t>(m_count - 1)]; }

    // Appends a point; false when the section is full.
    bool Append(const TrackPoint& point);
    // Keeps the first `count` points.
    void Truncate(int count);
    // Replaces the points (at most 64).
    void SetPoints(std::span<const TrackPoint> points);

    // Metres along the points on the WGS84 ellipsoid; 0 below two points.
    double GetDistance() const;
    // Metres from the point before `index` to it (0 for the first), kept
    // until the points change; the profiles of long tracks walk them often.
    double StepBefore(int index) const;

    // The walk over the times of the points, and the walk up to the point
    // at `index`.
    const TimeWalk& Times() const;
    TimeWalk TimesUpTo(int index) const;

    // The walk over the points with an altitude, counting changes between
    // points more than 20 m apart and at the last of them.
    const AltitudeWalk& Altitudes() const;

    // The walk up to the point at `index` by the same rule, the last point
    // with an altitude up to there counting.
    AltitudeWalk AltitudesUpTo(int index) const;

    // Drops the points that lie within the squared tolerance (m²) of the
    // line through their neighbours, in the frame; the first and last point
    // stay. True when points went.
    bool Simplify(const CLocalFrame& frame, double squaredTolerance);
    // The points that thinning would keep, the section unchanged.
    std::vector<TrackPoint> ThinnedPoints(const CLocalFrame& frame, double squaredTolerance) const;

    void ResetCache();

private:
    AltitudeWalk WalkAltitudes(int last) const;
    void LeaveOutPointsOffTheGlobe();

    COverlayTrack* m_owner;
    RunSerial m_serial;
    // -1: not computed.
    mutable double m_distance = -1.0;
    // Empty: not computed.
    mutable std::vector<double> m_steps;
    mutable std::optional<AltitudeWalk> m_altitudes;
    mutable std::optional<TimeWalk> m_times;
    std::int32_t m_count = 0;
    std::array<TrackPoint, kMaxPoints> m_points;
};
