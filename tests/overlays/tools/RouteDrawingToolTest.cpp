/*
 * Drives the route drawing tool through a view as a user would, with clicks, taps and dragged
 * strokes, and checks the waypoints, names and status text that result. Each case builds a fresh
 * world and view, starts a route through the mark manager, paints, and only then sends input.
 * Positions go from degrees to view pixels through the view, so a test can aim at a mark or find
 * where a waypoint landed. The stroke tests run at two device pixel ratios with the same expected
 * counts.
 */
#include "overlays/marks/OverlayRoute.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tools/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tooltest;
using ostrel::test::MarkAt;

// The route starts at a mark of its own, R1P1, so the tapped mark supplies the second waypoint.
// Its name then becomes the end of the route's name, as in "R1P1 to Harbour".
TEST(RouteDrawingFromAMark, ATappedMarkBecomesAWaypointAndGoesUnlessLocked)
{
    struct Case {
        const char* markName;
        bool locked;
        const char* waypointName;
        const char* routeName;
        // A locked mark still gives its name and position to the waypoint but stays on the map
        // itself.
        bool markDeleted;
    };
    const Case cases[] = {
        { "Harbour", false, "Harbour", "R1P1 to Harbour", true },
        // An automatic name gives way to the waypoint pattern's.
        { "P4", false, "R1P2", "R1P1 to R1P2", true },
        { "P\xC3\xA4rnu", false, "P\xC3\xA4rnu", "R1P1 to P\xC3\xA4rnu", true },
        { "Harbour", true, "Harbour", "R1P1 to Harbour", false },
    };
    for (const Case& c : cases) {
        ToolWorld world;
        ToolView map;
        COverlayMark* mark = MarkAt(kMapLat + 0.003, kMapLon + 0.003, c.markName);
        mark->locked = c.locked;
        COverlayRoute* route = MarkManager().StartRouteAtMark(kMapLat, kMapLon, "", map.view);
        map.Paint();
        map.Click(map.ScreenOf(mark->latitude, mark->longitude));
        // Stops the test here if the tap added nothing, as the checks below read the last waypoint
        // as the added one.
        ASSERT_EQ(route->waypoints.size(), 2u) << c.markName;
        const COverlayMark& added = *route->waypoints.back();
        EXPECT_EQ(added.name, c.waypointName);
        // Compared exactly, without a tolerance: the waypoint has to take the mark's stored
        // position, not one worked back from the clicked pixel.
        EXPECT_EQ(added.latitude, kMapLat + 0.003);
        EXPECT_EQ(added.longitude, kMapLon + 0.003);
        EXPECT_EQ(route->name, c.routeName);
        // The mark is read after it went, so deleting it has to leave the object in memory with
        // its flag set.
        EXPECT_EQ(mark->deleted, c.markDeleted) << c.markName;
        EXPECT_EQ(MarkManager().RouteBeingDrawn(), route) << "the drawing goes on";
    }
}

TEST(RouteDrawingTaps, ATouchTapGivesTheNewWaypointItsToolAndAMouseClickNone)
{
    // The same two taps run with both inputs; only whether the new waypoint is being edited may
    // differ.
    for (PointerInputKind input : { PointerInputKind::Touch, PointerInputKind::Mouse }) {
        ToolWorld world;
        world.input = input;
        ToolView map;
        COverlayRoute* route = MarkManager().StartRouteDrawing({});
        map.Paint();
        for (const PlanePoint& at : { PlanePoint { 100, 100 }, PlanePoint { 250, 180 } }) {
            map.Tap(input, at);
            // Looked up anew after each tap, since the newest waypoint is the last in the route.
            const COverlayMark* added = route->waypoints.back().get();
            EXPECT_NEAR(map.ScreenOf(added->latitude, added->longitude).x, at.x, 1e-6);
            EXPECT_EQ(COverlayTool::IsEditingMark(*added), input == PointerInputKind::Touch);
        }
        EXPECT_EQ(route->waypoints.size(), 2u);
        // Unlike a tapped mark, which turns the name into "R1P1 to ...", a tap on open map leaves
        // the route's own name alone.
        EXPECT_EQ(route->name, "R1") << "tapped waypoints do not rename the route";
    }
}

// A press and moves of the pointer (offsets from the press, item pixels)
// on a new route being drawn, then the release.
class FreehandStrokes : public ::testing::TestWithParam<double> { };

// The press gives the first waypoint and each move far enough from the last one gives another, so
// 50 moves make 51. The release then thins the line: a straight stroke keeps its two ends, one
// with a bend also the bend.
TEST_P(FreehandStrokes, APenStrokeAddsAWaypointPerMoveAndKeepsItsCornersOnRelease)
{
    struct Case {
        const char* what;
        PointerInputKind input;
        bool control;
        std::vector<PlanePoint> moves;
        std::size_t whileDrawn;
        std::size_t released;
    };
    std::vector<PlanePoint> east;
    std::vector<PlanePoint> corner;
    for (int i = 1; i <= 50; ++i) {
        // Odd moves lie half a pixel to one side and even ones to the other, so the stroke is
        // never perfectly straight and thinning has to tolerate the jitter.
        const double wobble = i % 2 ? 0.5 : -0.5;
        east.push_back({ 10.0 * i, wobble });
        // The first 25 moves run east to x = 250, the rest go up the screen, which is north: i =
        // 26 gives (249.5, -10) and i = 50 gives (249.5, -250).
        corner.push_back(i <= 25 ? PlanePoint { 10.0 * i, wobble } : PlanePoint { 250.0 + wobble, -10.0 * (i - 25) });
    }
    // One move past the threshold, then moves of 9 pixels from there.
    std::vector<PlanePoint> short_ { { 10, 0 } };
    // The moves alternate between x = 19 and x = 10. The waypoint set at 10 is thus 9 pixels away
    // or none, and no further one is added. The last move (i = 19) ends at 10, on that waypoint,
    // so the check of the end position holds here too.
    for (int i = 0; i < 20; ++i)
        short_.push_back({ i % 2 ? 10.0 : 19.0, 0 });
    const Case cases[] = {
        { "pen, east", PointerInputKind::Pen, false, east, 51, 2 },
        { "pen, east then north", PointerInputKind::Pen, false, corner, 51, 3 },
        { "pen, 9-pixel moves", PointerInputKind::Pen, false, short_, 2, 2 },
        { "mouse with Control", PointerInputKind::Mouse, true, east, 51, 2 },
        { "mouse without Control", PointerInputKind::Mouse, false, east, 0, 0 },
    };
    const double ratio = GetParam();
    for (const Case& c : cases) {
        ToolWorld world(ratio);
        world.input = c.input;
        world.control = c.control;
        // Large enough for the strokes at ratio 2: the one to the east ends at x = 20 + 500 * 2 =
        // 1020 and the one to the north at y = 600 - 250 * 2 = 100.
        ToolView map(1100, 700);
        COverlayRoute* route = MarkManager().StartRouteDrawing({});
        map.Paint();
        const PlanePoint press { 20, 600 };
        map.view.leftMouseDown(press.x, press.y);
        // Scaled by the ratio, so the 9-pixel moves are 18 view pixels at ratio 2. The counts stay
        // the same only if the tool's threshold scales as well.
        for (const PlanePoint& move : c.moves)
            map.view.onMouseDragged(press.x + move.x * ratio, press.y + move.y * ratio);
        EXPECT_EQ(route->waypoints.size(), c.whileDrawn) << c.what;
        map.view.leftMouseUp();
        EXPECT_EQ(route->waypoints.size(), c.released) << c.what;
        // Without Control the mouse draws nothing, and an empty route has no last waypoint to look
        // at.
        if (c.released == 0)
            continue;
        // The names are numbered anew after thinning: the 51st waypoint of the stroke to the east
        // ends up as R1P2.
        EXPECT_EQ(route->waypoints.back()->name, "R1P" + std::to_string(c.released)) << c.what;
        const PlanePoint last = map.ScreenOf(route->waypoints.back()->latitude, route->waypoints.back()->longitude);
        EXPECT_NEAR(last.x, press.x + c.moves.back().x * ratio, 1e-6) << c.what;
        EXPECT_EQ(MarkManager().RouteBeingDrawn(), route) << c.what;
        std::string length;
        // Formatted with the same units object, so the check does not depend on which distance
        // unit is set.
        g_units->FormatDistanceWithUnit(static_cast<float>(route->ComputeLength()), length);
        EXPECT_EQ(world.Status(), "Total distance: " + length) << c.what << ": the thinned route's length";
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, FreehandStrokes, ::testing::Values(1.0, 2.0));

} // namespace
