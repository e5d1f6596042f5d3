#include "core/geo/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<PlanePoint> kUnitSquare { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };

TEST(PlaneGeometryTest, BoundingBoxes)
{
    const PlaneBounds empty = BoundingBoxOfPoints({});
    EXPECT_EQ(empty.minX, 1e300);
    EXPECT_EQ(empty.maxX, -1e300);
    EXPECT_EQ(empty.minY, 1e300);
    EXPECT_EQ(empty.maxY, -1e300);

    const std::vector<PlanePoint> points { { 3, -1 }, { -2, 4 }, { 1, 1 } };
    const PlaneBounds box = BoundingBoxOfPoints(points);
    EXPECT_EQ(box.minX, -2);
    EXPECT_EQ(box.maxX, 3);
    EXPECT_EQ(box.minY, -1);
    EXPECT_EQ(box.maxY, 4);

    PlanePoint corners[4];
    RectToPolygon(box, corners);
    const PlanePoint expected[4] = { { -2, -1 }, { -2, 4 }, { 3, 4 }, { 3, -1 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].x, expected[i].x) << i;
        EXPECT_EQ(corners[i].y, expected[i].y) << i;
    }
}

TEST(PlaneGeometryTest, RectanglesAreHalfOpenAndOverlapStrictly)
{
    const PlaneRect rect { 0, 0, 10, 5 };
    struct Case {
        PlanePoint point;
        bool inside;
    };
    const Case cases[] = { { { 0, 0 }, true }, { { 9.99, 4.99 }, true }, { { 10, 2 }, false }, { { 5, 5 }, false },
        { { -0.01, 2 }, false } };
    for (const Case& c : cases)
        EXPECT_EQ(RectContainsPoint(rect, c.point), c.inside) << c.point.x << "," << c.point.y;

    EXPECT_TRUE(RectsOverlap(rect, { 9, 4, 20, 20 }));
    EXPECT_FALSE(RectsOverlap(rect, { 10, 0, 20, 5 })) << "touching edges do not overlap";
    EXPECT_FALSE(RectsOverlap(rect, { 0, 5, 10, 10 }));
    EXPECT_TRUE(RectsOverlap(rect, { -5, -5, 20, 20 })) << "containment overlaps";
}

TEST(PlaneGeometryTest, PointNearSegment)
{
    const PlanePoint a { 0, 0 }, b { 10, 0 };
    struct Case {
        PlanePoint q;
        double tolerance2;
        bool near;
    };
    const Case cases[] = {
        { { 5, 1 }, 1.0, true }, // on the band edge
        { { 5, 1.01 }, 1.0, false }, // just outside the band
        { { -0.5, 0.5 }, 1.0, true }, // near end a
        { { -1, 0.5 }, 1.0, false }, // beyond a, outside its circle
        { { 10.5, 0 }, 1.0, false }, // beyond b: only the band covers b
        { { 10, 0.5 }, 1.0, true }, // at b's end of the band
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointNearSegment(c.q, a, b, c.tolerance2), c.near) << c.q.x << "," << c.q.y;
    EXPECT_EQ(SquaredDistance2D({ 1, 2 }, { 4, 6 }), 25.0);
}

TEST(PlaneGeometryTest, PointNearPolyline)
{
    const std::vector<PlanePoint> line { { 0, 0 }, { 10, 0 }, { 10, 10 } };
    struct Case {
        double x, y;
        bool near;
    };
    const Case cases[]
        = { { 5, 0.9, true }, { 5, 1.1, false }, { 10.5, 5, true }, { 11, 11, false }, { 10.9, 10.0, true } };
    for (const Case& c : cases) {
        EXPECT_EQ(PointNearPolyline(line, c.x, c.y, 1.0), c.near) << c.x << "," << c.y;
        EXPECT_EQ(PointNearPolylineF(line, c.x, c.y, 1.0), c.near) << c.x << "," << c.y;
    }
    // Exactly on the band edge: the double form includes it, the single-precision form does not.
    EXPECT_TRUE(PointNearPolyline(line, 5, 1, 1.0));
    EXPECT_FALSE(PointNearPolylineF(line, 5, 1, 1.0));
    // A single vertex has no segments, only its circle.
    const std::vector<PlanePoint> dot { { 0, 0 } };
    EXPECT_TRUE(PointNearPolyline(dot, 0.5, 0.5, 1.0));
    EXPECT_FALSE(PointNearPolyline(dot, 1, 1, 1.0));
    EXPECT_FALSE(PointNearPolyline({}, 0, 0, 1.0));
}

TEST(PlaneGeometryTest, PointInPolygon)
{
    EXPECT_FALSE(PointInPolygon(std::vector<PlanePoint> { { 0, 0 }, { 1, 1 } }, 0.5, 0.5));
    EXPECT_TRUE(PointInPolygon(kUnitSquare, 0.5, 0.5));
    EXPECT_FALSE(PointInPolygon(kUnitSquare, 1.5, 0.5));
    EXPECT_FALSE(PointInPolygon(kUnitSquare, 0.5, -0.5));

    // A concave "U": the notch is outside.
    const std::vector<PlanePoint> u { { 0, 0 }, { 3, 0 }, { 3, 3 }, { 2, 3 }, { 2, 1 }, { 1, 1 }, { 1, 3 }, { 0, 3 } };
    EXPECT_TRUE(PointInPolygon(u, 0.5, 2.5));
    EXPECT_TRUE(PointInPolygon(u, 2.5, 2.5));
    EXPECT_FALSE(PointInPolygon(u, 1.5, 2.0));
    // Clockwise order works too.
    const std::vector<PlanePoint> clockwise { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
    EXPECT_TRUE(PointInPolygon(clockwise, 0.5, 0.5));
}

TEST(PlaneGeometryTest, PolygonsOverlap)
{
    const std::vector<PlanePoint> shifted { { 0.5, 0.5 }, { 2, 0.5 }, { 2, 2 }, { 0.5, 2 } };
    const std::vector<PlanePoint> apart { { 5, 5 }, { 6, 5 }, { 6, 6 } };
    const std::vector<PlanePoint> inner { { 0.2, 0.2 }, { 0.8, 0.2 }, { 0.8, 0.8 } };
    // A cross: neither has a vertex inside the other, but the centres are shared.
    const std::vector<PlanePoint> wide { { -1, 0.4 }, { 2, 0.4 }, { 2, 0.6 }, { -1, 0.6 } };
    const std::vector<PlanePoint> tall { { 0.4, -1 }, { 0.6, -1 }, { 0.6, 2 }, { 0.4, 2 } };
    EXPECT_TRUE(PolygonsOverlap(kUnitSquare, shifted));
    EXPECT_FALSE(PolygonsOverlap(kUnitSquare, apart));
    EXPECT_TRUE(PolygonsOverlap(kUnitSquare, inner));
    EXPECT_TRUE(PolygonsOverlap(inner, kUnitSquare));
    EXPECT_TRUE(PolygonsOverlap(wide, tall));
}

TEST(PlaneGeometryTest, SquareOverlapsPolygon)
{
    const std::vector<PlanePoint> triangle { { 0, 0 }, { 10, 0 }, { 0, 10 } };
    struct Case {
        double x, y, size;
        bool overlaps;
    };
    const Case cases[] = {
        { 1, 1, 1, true }, // wholly inside
        { 20, 20, 1, false }, // far away
        { -1, -1, 2, true }, // the polygon's corner inside the square
        { -5, -5, 20, true }, // the square holds the whole polygon
        { 5.5, 5.5, 1, false }, // beyond the hypotenuse
        { 10, 0, 1, true }, // a vertex on the square's corner (closed square)
    };
    for (const Case& c : cases)
        EXPECT_EQ(SquareOverlapsPolygon(triangle, c.x, c.y, c.size), c.overlaps) << c.x << "," << c.y;
}

// Edges only: a strip crossing a square leaves its corners, its centre and
// its own vertices outside, yet meets it.
TEST(PlaneGeometryTest, PolygonEdgeCrossesSquare)
{
    const std::vector<PlanePoint> strip { { 0, 1100 }, { 8192, 1100 }, { 8192, 1200 }, { 0, 1200 } };
    const std::vector<PlanePoint> diagonal { { -10, 5 }, { 5, -10 }, { -10, -10 } }; // closing edge is vertical
    struct Case {
        const std::vector<PlanePoint>* polygon;
        double x, y, size;
        bool crosses;
    };
    const Case cases[] = {
        { &strip, 1024, 1024, 1024, true }, // the strip runs through the square
        { &strip, 1024, 0, 1024, false }, // above the strip
        { &strip, 1024, 1200, 1024, true }, // an edge on the square's side (closed square)
        { &strip, 8193, 1024, 1024, false }, // past the strip's end
        { &diagonal, -3, -3, 1, true }, // the slanted edge x + y = -5 passes the square
        { &diagonal, 0, 0, 1, false }, // beyond it
        { &diagonal, -11, -5, 2, true }, // the closing edge x = -10
        { &kUnitSquare, 0.25, 0.25, 0.5, false }, // wholly inside: no edge meets it
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolygonEdgeCrossesSquare(*c.polygon, c.x, c.y, c.size), c.crosses) << c.x << "," << c.y;
    EXPECT_FALSE(PolygonEdgeCrossesSquare({}, 0, 0, 1));
    const std::vector<PlanePoint> dot { { 0.5, 0.5 } };
    EXPECT_TRUE(PolygonEdgeCrossesSquare(dot, 0, 0, 1)); // a single point is its own edge
}

} // namespace
