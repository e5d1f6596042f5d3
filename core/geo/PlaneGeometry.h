#pragma once

#include <span>

// Plane geometry on points, rectangles, polylines and polygons (chart
// pixels, local-frame metres or any other plane coordinates).

struct PlanePoint {
    double x;
    double y;
};

// {minimum x, maximum x, minimum y, maximum y}.
struct PlaneBounds {
    double minX;
    double maxX;
    double minY;
    double maxY;
};

// {left, top, right, bottom} = {minimum x, minimum y, maximum x, maximum y}.
struct PlaneRect {
    double left;
    double top;
    double right;
    double bottom;
};

// {1e300, -1e300, 1e300, -1e300} for an empty list.
PlaneBounds BoundingBoxOfPoints(std::span<const PlanePoint> points);

// The four corners (min x, min y), (min x, max y), (max x, max y),
// (max x, min y), not closed by a repeated point.
void RectToPolygon(const PlaneBounds& bounds, PlanePoint corners[4]);

// left <= x < right and top <= y < bottom.
bool RectContainsPoint(const PlaneRect& rect, const PlanePoint& point);
// Strict overlap of the two rectangles.
bool RectsOverlap(const PlaneRect& a, const PlaneRect& b);

double SquaredDistance2D(const PlanePoint& a, const PlanePoint& b);

// True when q lies within the squared tolerance of the segment a-b.
bool PointNearSegment(const PlanePoint& q, const PlanePoint& a, const PlanePoint& b, double squaredTolerance);

// True when (x, y) lies within the squared tolerance of a vertex or a
// segment of the polyline. The F form computes in single precision.
bool PointNearPolyline(std::span<const PlanePoint> polyline, double x, double y, double squaredTolerance);
bool PointNearPolylineF(std::span<const PlanePoint> polyline, double x, double y, double squaredTolerance);

// Winding test; false for fewer than three points.
bool PointInPolygon(std::span<const PlanePoint> polygon, double x, double y);

bool PolygonsOverlap(std::span<const PlanePoint> a, std::span<const PlanePoint> b);

// True when the square with corner (x, y) and side `size` touches the
// polygon: a corner or the centre of the square inside it, or a vertex of
// the polygon inside the closed square.
bool SquareOverlapsPolygon(std::span<const PlanePoint> polygon, double x, double y, double size);

// True when an edge of the polygon (the closing edge included) meets the
// closed square with corner (x, y) and side `size`.
bool PolygonEdgeCrossesSquare(std::span<const PlanePoint> polygon, double x, double y, double size);
