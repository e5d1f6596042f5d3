/*
 * Checks the mapping between world and screen coordinates and the shapes that are projected
 * through it. A screen position is (world - origin) * scale, and the origin is kept on a grid that
 * depends on the zoom level. A ScreenShape holds world points and their bounds; Project compares
 * the bounds with the visible area and fills the screen points, and HitTest then works on those.
 * The bounds have to be computed before projecting, and the screen points invalidated after the
 * view has moved.
 */
#include "overlays/base/ScreenShape.h"
#include "overlays/base/ScreenTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Asks for a world point at a given screen position and allows the small shift that the grid
// costs. In the first case the exact x origin would be 1234.567 - 100.3 / 4 = 1209.492. On the
// grid of quarter units it becomes 1209.5, which puts the point at 100.268 instead of 100.3.
TEST(ScreenTransform, SetOriginKeepsTheOriginOnTheGridOfTheLevel)
{
    struct Case {
        std::int32_t level;
        double scale;
        double screenX, screenY, worldX, worldY;
    };
    const Case cases[] = {
        { 2, 4.0, 100.3, 50.7, 1234.567, 987.123 },
        { 1, 2.0, 0.0, 0.0, 10.26, -3.71 },
        { 3, 8.0, 960.0, 540.0, 4096.01, 2048.99 },
        { 0, 1.0, 100.0, 50.0, 1234.567, 987.123 },
        { -1, 0.5, 100.0, 50.0, 1234.567, 987.123 },
        { -2, 0.25, 960.5, 540.5, 77.7, 88.8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ScreenTransform transform;
        transform.level = c.level;
        transform.scale = c.scale;
        transform.SetOrigin(c.screenX, c.screenY, c.worldX, c.worldY);
        const PlanePoint screen = transform.WorldToScreen(c.worldX, c.worldY);
        if (c.level > 0) {
            // Zoomed in: the chart's pixel grid lands on whole screen pixels.
            const PlanePoint zero = transform.WorldToScreen(0.0, 0.0);
            EXPECT_NEAR(zero.x, std::round(zero.x), 1e-9);
            EXPECT_NEAR(zero.y, std::round(zero.y), 1e-9);
            EXPECT_NEAR(screen.x, c.screenX, 0.5);
            EXPECT_NEAR(screen.y, c.screenY, 0.5);
        } else {
            // At level 0 and below the origin itself is a whole world unit. It can be off by half
            // a unit, which is 0.5 * scale pixels on the screen.
            EXPECT_EQ(transform.originX, std::round(transform.originX));
            EXPECT_EQ(transform.originY, std::round(transform.originY));
            EXPECT_NEAR(screen.x, c.screenX, 0.5 * c.scale);
            EXPECT_NEAR(screen.y, c.screenY, 0.5 * c.scale);
        }
        // Converts the position actually reached, not the one asked for, so the shift drops out
        // and the way back must be exact.
        const PlanePoint world = transform.ScreenToWorld(screen.x, screen.y);
        EXPECT_NEAR(world.x, c.worldX, 1e-9);
        EXPECT_NEAR(world.y, c.worldY, 1e-9);
    }
}

// The offsets go in as wanted and come out as applied, so a caller can move other things by the
// same amount. At level 2 and scale 4, a wanted 2.4 becomes 2 pixels and the origin goes from 100
// to 100 - 2 / 4 = 99.5.
TEST(ScreenTransform, SnapOriginReturnsTheOffsetActuallyApplied)
{
    struct Case {
        std::int32_t level;
        double scale;
        double dx, dy;
        double appliedX, appliedY;
    };
    const Case cases[] = {
        { 0, 1.0, 2.4, -2.6, 2.0, -3.0 },
        { 2, 4.0, 2.4, -2.6, 2.0, -3.0 },
        { -1, 0.5, 2.4, 1.0, 2.5, 1.0 }, // whole world units: 4.8 -> 5 units = 2.5 px
        { 0, 1.0, 0.0, 0.0, 0.0, 0.0 },
    };
    for (const Case& c : cases) {
        ScreenTransform transform;
        transform.level = c.level;
        transform.scale = c.scale;
        transform.originX = 100.0;
        transform.originY = 200.0;
        double dx = c.dx;
        double dy = c.dy;
        transform.SnapOrigin(dx, dy);
        EXPECT_DOUBLE_EQ(dx, c.appliedX) << c.level;
        EXPECT_DOUBLE_EQ(dy, c.appliedY) << c.level;
        EXPECT_DOUBLE_EQ(transform.originX, 100.0 - c.appliedX / c.scale);
        EXPECT_DOUBLE_EQ(transform.originY, 200.0 - c.appliedY / c.scale);
    }
}

// With scale 2 the right edge is 10 + 200 / 2 = 110 and the bottom is 20 + 100 / 2 = 70.
TEST(ScreenTransform, ScreenRectangleMapsCornerByCorner)
{
    ScreenTransform transform;
    transform.scale = 2.0;
    transform.originX = 10.0;
    transform.originY = 20.0;
    const PlaneRect world = transform.ScreenRectToWorld({ 0.0, 0.0, 200.0, 100.0 });
    EXPECT_DOUBLE_EQ(world.left, 10.0);
    EXPECT_DOUBLE_EQ(world.top, 20.0);
    EXPECT_DOUBLE_EQ(world.right, 110.0);
    EXPECT_DOUBLE_EQ(world.bottom, 70.0);
}

// Puts the top left corner of the visible area at screen position (0, 0), with two pixels to a
// world unit.
ScreenTransform ViewOver(const PlaneRect& visible)
{
    ScreenTransform transform;
    transform.scale = 2.0;
    transform.originX = visible.left;
    transform.originY = visible.top;
    transform.visible = visible;
    return transform;
}

ScreenShape ShapeOf(std::vector<PlanePoint> points, std::uint32_t kind, std::uint32_t limit = 0)
{
    ScreenShape shape;
    shape.worldPoints = std::move(points);
    shape.kind = kind;
    shape.pointLimit = limit;
    // Needed after the points are set, because Project judges visibility by the bounds.
    shape.ComputeBounds();
    return shape;
}

TEST(ScreenShape, BoundsOfThePointsOrZeroWithoutPoints)
{
    ScreenShape shape = ShapeOf({ { 5, -2 }, { -3, 7 }, { 1, 1 } }, ScreenShape::kPolyline);
    EXPECT_EQ(shape.x0, -3);
    EXPECT_EQ(shape.y0, -2);
    EXPECT_EQ(shape.x1, 5);
    EXPECT_EQ(shape.y1, 7);

    // Filled in first so that Clear has something to remove.
    shape.screenPoints = { { 1, 1 } };
    shape.pointLimit = 3;
    shape.Clear();
    EXPECT_TRUE(shape.worldPoints.empty());
    EXPECT_TRUE(shape.screenPoints.empty());
    EXPECT_EQ(shape.kind, ScreenShape::kNone);
    EXPECT_EQ(shape.pointLimit, 0u);
    EXPECT_EQ(shape.x0, ScreenShape::kNoBound);
    EXPECT_EQ(shape.y1, ScreenShape::kNoBound);

    // Clear leaves the bounds unset, whereas computing them without points gives zeros. The empty
    // cases of the next test build on this.
    shape.ComputeBounds();
    EXPECT_EQ(shape.x0, 0.0);
    EXPECT_EQ(shape.y0, 0.0);
    EXPECT_EQ(shape.x1, 0.0);
    EXPECT_EQ(shape.y1, 0.0);
}

// Overlap is strict: bounds that start at x = 100 do not overlap an area that ends at 100. The
// kind kEverywhere counts as drawable even outside the area, but no points are projected for it
// there. An empty shape is treated as a point at (0, 0), so it is drawable when the origin lies
// strictly inside.
TEST(ScreenShape, ProjectsOnlyWhatOverlapsTheVisibleArea)
{
    struct Case {
        const char* what;
        std::vector<PlanePoint> points;
        std::uint32_t kind;
        PlaneRect visible;
        bool drawable;
        std::size_t screenPoints;
    };
    const Case cases[] = {
        { "inside", { { 10, 10 }, { 20, 30 } }, ScreenShape::kPolyline, { 0, 0, 100, 100 }, true, 2 },
        { "outside", { { 110, 10 }, { 120, 30 } }, ScreenShape::kPolyline, { 0, 0, 100, 100 }, false, 0 },
        { "touching the edge only", { { 100, 10 }, { 120, 30 } }, ScreenShape::kPoints, { 0, 0, 100, 100 }, false, 0 },
        { "being drawn, outside", { { 110, 10 }, { 120, 30 } }, ScreenShape::kEverywhere, { 0, 0, 100, 100 }, true, 0 },
        // No points: bounds 0, a point at the world origin.
        { "empty, origin visible", {}, ScreenShape::kNone, { -10, -10, 100, 100 }, true, 0 },
        { "empty, origin on the edge", {}, ScreenShape::kNone, { 0, 0, 100, 100 }, false, 0 },
        { "empty, being drawn", {}, ScreenShape::kEverywhere, { 0, 0, 100, 100 }, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenShape shape = ShapeOf(c.points, c.kind);
        EXPECT_EQ(shape.Project(ViewOver(c.visible)), c.drawable);
        EXPECT_EQ(shape.screenPoints.size(), c.screenPoints);
    }
}

TEST(ScreenShape, ScreenPointsAreKeptUntilInvalidated)
{
    ScreenShape shape = ShapeOf({ { 10, 10 } }, ScreenShape::kPoints, 1);
    ScreenTransform transform = ViewOver({ 0, 0, 100, 100 });
    ASSERT_TRUE(shape.Project(transform));
    EXPECT_DOUBLE_EQ(shape.screenPoints[0].x, 20.0);

    // Moving the origin does not refresh the points by itself. The old (10 - 0) * 2 = 20 stays
    // until they are invalidated, and then (10 - 5) * 2 = 10 takes its place.
    transform.originX = 5.0;
    ASSERT_TRUE(shape.Project(transform));
    EXPECT_DOUBLE_EQ(shape.screenPoints[0].x, 20.0) << "kept until the view changes";
    shape.InvalidateScreenPoints();
    ASSERT_TRUE(shape.Project(transform));
    EXPECT_DOUBLE_EQ(shape.screenPoints[0].x, 10.0);
}

// The third number is the squared radius, and the distance must be strictly below it: (2, 2) gives
// 8 < 9 and hits, while (3, 0) gives 9 and misses. For kPoints the limit says how many points are
// tried, and a limit above the count is harmless. A polyline is tested along its segments and is
// not closed: (5, 5) lies on the line from the last point back to the first, yet misses.
TEST(ScreenShape, HitTestByKind)
{
    const std::vector<PlanePoint> points { { 0, 0 }, { 10, 0 }, { 10, 10 } };
    struct Case {
        const char* what;
        std::uint32_t kind;
        std::uint32_t limit;
        float x, y, r2;
        bool hit;
    };
    const Case cases[] = {
        { "none", ScreenShape::kNone, 3, 0, 0, 100, false },
        { "kind 3", 3, 3, 0, 0, 100, false },
        { "point within", ScreenShape::kPoints, 1, 2, 2, 9, true },
        { "point on the radius", ScreenShape::kPoints, 1, 3, 0, 9, false },
        { "point beyond the limit", ScreenShape::kPoints, 1, 10, 1, 4, false },
        { "point within the limit", ScreenShape::kPoints, 3, 10, 1, 4, true },
        { "limit above the count", ScreenShape::kPoints, 9, 10, 11, 4, true },
        { "polyline between vertices", ScreenShape::kPolyline, 0, 5, 1, 4, true },
        { "polyline away", ScreenShape::kPolyline, 0, 5, 5, 4, false },
        { "everywhere", ScreenShape::kEverywhere, 0, 1e6f, -1e6f, 1, true },
    };
    for (const Case& c : cases) {
        ScreenShape shape;
        // The screen points are set directly, so no projection or bounds take part in this test.
        shape.screenPoints = points;
        shape.kind = c.kind;
        shape.pointLimit = c.limit;
        EXPECT_EQ(shape.HitTest(c.x, c.y, c.r2), c.hit) << c.what;
    }
}

} // namespace
