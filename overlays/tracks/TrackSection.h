#pragma once

#include "core/serialization/Serializable.h"
#include "overlays/base/OverlayObject.h"
#include "overlays/tracks/TrackPoint.h"

#include <array>
#include <cstdint>
#include <span>

class CLocalFrame;
class COverlayTrack;

// Up to 64 points of a track: the unit drawn over a chart, hit-tested and
// stored. Consecutive sections of a track share their joining point, so
// the line has no gap. The section caches its length, ascent and descent;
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

    // u32 point count (at most 64, else the section fails), then the points
    // as an array of 32-byte elements.
    bool Serialize(IOStream& stream) override;

    COverlayTrack* Owner() const { return m_owner; }
    void SetOwner(COverlayTrack* owner) { m_owner = owner; }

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

    // Climb and descent in metres, counted between points more than 20 m
    // apart (and at the last point), and the highest altitude; false when
    // the first point has no altitude.
    bool GetAscentDescent(double& ascent, double& descent, double& highest) const;

    // The ascent from the first point up to the point at `index` (which
    // always counts) by the same rule; false when the first point has no
    // altitude.
    bool AscentUpTo(int index, double& ascent) const;

    // Drops the points that lie within the squared tolerance (m²) of the
    // line through their neighbours, in the frame; the first and last point
    // stay. True when points went.
    bool Simplify(const CLocalFrame& frame, double squaredTolerance);

    void ResetCache();

private:
    // Walks the 20 m rule up to `last`, adding rises and falls.
    bool WalkAltitudes(int last, double& ascent, double& descent, double& highest) const;

    COverlayTrack* m_owner;
    // -1: not computed.
    mutable double m_distance = -1.0;
    mutable double m_ascent = -1.0;
    mutable double m_descent = -1.0;
    mutable double m_highest = TrackPoint::kNoAltitude; // known with the ascent
    std::int32_t m_count = 0;
    std::array<TrackPoint, kMaxPoints> m_points;
};
