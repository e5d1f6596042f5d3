/*
 * Tests whether points, polylines, polygons and upright rectangles lie near, contain or overlap
 * one another in a plane. Distances and tolerances stay squared, so no root is taken. The nearness
 * tests combine vertex distances with a band along each segment. PolygonsOverlap and
 * SquareOverlapsPolygon probe chosen points with PointInPolygon, while PolygonEdgeCrossesSquare
 * clips the edges themselves. Polygons are closed implicitly, from the last vertex to the first,
 * and nothing is kept between calls.
 */
#include "core/geo/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The band test of a segment: q - a = w, b - a = d; near when w projects
// onto the segment and the distance from the line is within tolerance.
template <typename Real, bool Strict> bool NearSegmentBand(Real wx, Real wy, Real dx, Real dy, Real squaredTolerance)
{
    // The squared distance from the line is cross * cross / length2; multiplying by length2 avoids
    // the division. For d = (10, 0) and w = (4, 3), length2 is 100, the projection 40 and cross
    // -30, so with a squared tolerance of 9 both sides are 900: near, unless Strict.
    const Real length2 = dx * dx + dy * dy;
    const Real projection = wx * dx + wy * dy;
    if (projection < 0 || projection > length2)
        return false;
    const Real cross = wx * dy - wy * dx;
    return Strict ? length2 * squaredTolerance > cross * cross : length2 * squaredTolerance >= cross * cross;
}

template <typename Real, bool Strict>
bool NearPolyline(std::span<const PlanePoint> polyline, Real x, Real y, Real squaredTolerance)
{
    // The vertices come first because the bands leave a gap on the outer side of each corner and
    // beyond the ends. This test includes the tolerance itself even when Strict, and lets a
    // polyline of one point match.
    for (const PlanePoint& vertex : polyline) {
        const Real dx = static_cast<Real>(vertex.x) - x;
        const Real dy = static_cast<Real>(vertex.y) - y;
        if (dx * dx + dy * dy <= squaredTolerance)
            return true;
    }
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        const Real ax = static_cast<Real>(polyline[i - 1].x);
        const Real ay = static_cast<Real>(polyline[i - 1].y);
        if (NearSegmentBand<Real, Strict>(x - ax, y - ay, static_cast<Real>(polyline[i].x) - ax,
                static_cast<Real>(polyline[i].y) - ay, squaredTolerance))
            return true;
    }
    return false;
}

// The middle of the bounding box, not the centre of mass, so it can lie outside a concave polygon.
// No points give (0, 0).
PlanePoint CentreOf(std::span<const PlanePoint> points)
{
    const PlaneBounds box = BoundingBoxOfPoints(points);
    return { (box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2 };
}

bool AnyVertexInside(std::span<const PlanePoint> vertices, std::span<const PlanePoint> polygon)
{
    return std::any_of(
        vertices.begin(), vertices.end(), [&](const PlanePoint& v) { return PointInPolygon(polygon, v.x, v.y); });
}

// Liang-Barsky clipping: whether some part of a-b lies in the closed
// rectangle.
bool SegmentMeetsRect(const PlanePoint& a, const PlanePoint& b, const PlaneRect& rect)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return false;
    const double p[4] = { -dx, dx, -dy, dy };
    const double q[4] = { a.x - rect.left, rect.right - a.x, a.y - rect.top, rect.bottom - a.y };
    // The part of a-b still inside, as fractions of the way from a to b. Each side of the
    // rectangle can only narrow it.
    double enter = 0;
    double leave = 1;
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so it is either wholly beyond it or not limited
        // by it.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        // From (-5, 5) to (5, 5) against a rectangle from 0 to 10 both ways, the left side gives
        // enter = 0.5 and the right side 1.5, so leave stays 1 and the segment meets it.
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    // Equality counts, so touching an edge or a corner is enough.
    return enter <= leave;
}

} // namespace

PlaneBounds BoundingBoxOfPoints(std::span<const PlanePoint> points)
{
    // Starts inside out so that the first point sets all four limits; without points the box stays
    // that way, with each minimum above its maximum.
    PlaneBounds box { 1e300, -1e300, 1e300, -1e300 };
    for (const PlanePoint& p : points) {
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

void RectToPolygon(const PlaneBounds& bounds, PlanePoint corners[4])
{
    // The corners follow the outline, so that joining neighbours gives the four sides and no
    // diagonal.
    corners[0] = { bounds.minX, bounds.minY };
    corners[1] = { bounds.minX, bounds.maxY };
    corners[2] = { bounds.maxX, bounds.maxY };
    corners[3] = { bounds.maxX, bounds.minY };
}

bool RectContainsPoint(const PlaneRect& rect, const PlanePoint& point)
{
    // The right and bottom edges are excluded, so a point on the border between two adjoining
    // rectangles belongs to one of them only.
    return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

bool RectsOverlap(const PlaneRect& a, const PlaneRect& b)
{
    // Strict comparisons: rectangles that merely share an edge do not overlap.
    return b.bottom > a.top && a.bottom > b.top && b.right > a.left && a.right > b.left;
}

double SquaredDistance2D(const PlanePoint& a, const PlanePoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return dx * dx + dy * dy;
}

bool PointNearSegment(const PlanePoint& q, const PlanePoint& a, const PlanePoint& b, double squaredTolerance)
{
    if (SquaredDistance2D(q, a) <= squaredTolerance)
        return true;
    return NearSegmentBand<double, false>(q.x - a.x, q.y - a.y, b.x - a.x, b.y - a.y, squaredTolerance);
}

bool PointNearPolyline(std::span<const PlanePoint> polyline, double x, double y, double squaredTolerance)
{
    return NearPolyline<double, false>(polyline, x, y, squaredTolerance);
}

// The single-precision variant: coordinates are rounded to float before they are subtracted, which
// costs fine detail far from the origin, and a point exactly on the edge of a segment's band does
// not count.
bool PointNearPolylineF(std::span<const PlanePoint> polyline, double x, double y, double squaredTolerance)
{
    return NearPolyline<float, true>(
        polyline, static_cast<float>(x), static_cast<float>(y), static_cast<float>(squaredTolerance));
}

bool PointInPolygon(std::span<const PlanePoint> polygon, double x, double y)
{
    if (polygon.size() < 3)
        return false;
    // Each edge that spans y adds 1 or -1 by its direction and the side the point lies on. For a
    // square from 0 to 10, the point (5, 5) gets the same sign from both upright edges and sums to
    // 2 or -2, while (15, 5) gets opposite signs and sums to 0.
    int winding = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const PlanePoint& p1 = polygon[i];
        const PlanePoint& p2 = polygon[(i + 1) % polygon.size()];
        // Excluding the lower end and including the upper counts a vertex shared by two rising
        // edges once and skips level edges. The comparison is the edge's x at this y, multiplied
        // by the edge's height to avoid dividing.
        if (p1.y < y && y <= p2.y)
            winding += (p2.y - p1.y) * x >= (y - p1.y) * p2.x + (p2.y - y) * p1.x ? 1 : -1;
        else if (p2.y < y && y <= p1.y)
            winding += (p1.y - p2.y) * x >= (y - p2.y) * p1.x + (p1.y - y) * p2.x ? -1 : 1;
    }
    return winding != 0;
}

bool PolygonsOverlap(std::span<const PlanePoint> a, std::span<const PlanePoint> b)
{
    if (AnyVertexInside(a, b) || AnyVertexInside(b, a))
        return true;
    // Crossed bars can overlap with no vertex of one inside the other, and their centres catch
    // that. The centre must lie in both polygons, since it may be outside its own.
    const PlanePoint centreA = CentreOf(a);
    if (PointInPolygon(b, centreA.x, centreA.y) && PointInPolygon(a, centreA.x, centreA.y))
        return true;
    const PlanePoint centreB = CentreOf(b);
    return PointInPolygon(a, centreB.x, centreB.y) && PointInPolygon(b, centreB.x, centreB.y);
}

bool SquareOverlapsPolygon(std::span<const PlanePoint> polygon, double x, double y, double size)
{
    // The corners and the middle find a polygon that covers the square or reaches over one of
    // these points; the vertex test below finds a small polygon lying between them.
    const PlanePoint probes[]
        = { { x, y }, { x + size, y }, { x + size, y + size }, { x, y + size }, { x + size / 2, y + size / 2 } };
    if (AnyVertexInside(probes, polygon))
        return true;
    return std::any_of(polygon.begin(), polygon.end(),
        [&](const PlanePoint& v) { return x <= v.x && v.x <= x + size && y <= v.y && v.y <= y + size; });
}

// An edge wholly inside the square counts as well, but a polygon that surrounds the square without
// touching it gives false.
bool PolygonEdgeCrossesSquare(std::span<const PlanePoint> polygon, double x, double y, double size)
{
    const PlaneRect square { x, y, x + size, y + size };
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        if (SegmentMeetsRect(polygon[i], polygon[(i + 1) % polygon.size()], square))
            return true;
    }
    return false;
}
