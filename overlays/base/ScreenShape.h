#pragma once

#include "core/geo/PlaneGeometry.h"

#include <cstdint>
#include <vector>

class COverlayObject;
class ScreenTransform;

// The projected form of one overlay object in one chart view: its vertices
// in world units (chart pixels), the same vertices in screen pixels once a
// paint needs them, their bounds and how taps hit them. The object fills
// the world points in its Project; the chart view keeps the shape, projects
// it to the screen for each paint and drops the screen points after a pan
// or zoom.
class ScreenShape {
public:
    // How HitTest treats the screen points.
    enum Kind : std::uint32_t {
        kNone = 0, // nothing to hit (a route's line)
        kPoints = 1, // separate points, the first `pointLimit` hit, and the icon box (a mark)
        kPolyline = 2, // the line through the points (a track section)
        kEverywhere = 4, // every tap hits, even out of view (a route being drawn)
    };

    // No bounds yet: all four at this value after Clear.
    static constexpr double kNoBound = 2147483647.0;

    COverlayObject* object = nullptr; // whose shape it is; the chart view sets it
    double x0 = kNoBound; // bounds of the world points
    double y0 = kNoBound;
    double x1 = kNoBound;
    double y1 = kNoBound;
    std::vector<PlanePoint> worldPoints;
    std::vector<PlanePoint> screenPoints; // empty: not yet computed
    std::uint32_t kind = kNone;
    std::uint32_t pointLimit = 0; // for kPoints
    // For kPoints: what is drawn at the first point, as screen-pixel offsets
    // from it; a tap inside hits as a tap near the point does.
    PlaneRect iconBox { 0.0, 0.0, 0.0, 0.0 };

    // Empties both point lists; kind, point limit and icon box 0, bounds
    // kNoBound.
    void Clear();
    // The bounds of the world points; all four 0 without points.
    void ComputeBounds();
    // Makes the next Project compute the screen points again.
    void InvalidateScreenPoints() { screenPoints.clear(); }

    // Whether the shape is to be drawn with the transform, computing its
    // screen points when they are missing. Bounds that do not overlap the
    // visible rectangle give false, or true without screen points for
    // kEverywhere.
    bool Project(const ScreenTransform& transform);

    // Whether a tap at screen point (x, y) hits the shape within the squared
    // radius, on the screen points, or inside the icon box when asked.
    bool HitTest(float x, float y, float squaredRadius, bool inIconBox = true) const;
};
