/*
 * Drags marks and waypoints with the mark tool and checks how far they move, when they stay and
 * which tool is open afterwards. A ToolWorld sets the ratio and the kind of input, a ToolView
 * shows the chart and takes taps and drags, and the active tool's item appears as the current
 * FakeToolItem. The parameterised tests run for each ratio, as the item counts in its own pixels
 * and the chart in pixels multiplied by the ratio. The active tool is shared state, which is why a
 * case ends it before deleting its mark.
 */
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tools/MarkTool.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tools/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace tooltest;
using ostrel::test::MarkAt;
using ostrel::test::RouteThrough;

// The parameter is the number of chart pixels to one pixel of the item.
class MarkToolDrags : public ::testing::TestWithParam<double> { };

// A drag of 30 item pixels must come out as 30 chart pixels at ratio 1 and 60 at ratio 2, whether
// it starts on the chart or on the handle.
TEST_P(MarkToolDrags, ADragOfThirtyPixelsMovesTheMarkThirtyTimesTheRatioChartPixels)
{
    struct Case {
        const char* what;
        PointerInputKind input;
        bool handle; // the tool item's handle, else the chart
    };
    const Case cases[] = {
        { "mouse on the chart", PointerInputKind::Mouse, false },
        { "touch on the handle", PointerInputKind::Touch, true },
        { "pen on the chart", PointerInputKind::Pen, false },
        { "pen on the handle", PointerInputKind::Pen, true },
    };
    const double ratio = GetParam();
    ToolWorld world(ratio);
    ToolView map;
    for (const Case& c : cases) {
        world.input = c.input;
        COverlayMark* mark = MarkAt(kMapLat, kMapLon, "M");
        map.Paint();
        const PlanePoint before = map.PixelOf(mark->latitude, mark->longitude);
        const PlanePoint at = map.ScreenOf(mark->latitude, mark->longitude);
        // The handle exists only once a tap has opened the tool. Its movement is given in item
        // pixels, so the ratio is not applied here but must be applied by the tool.
        if (c.handle) {
            map.Tap(c.input, at);
            ASSERT_TRUE(COverlayTool::IsEditingMark(*mark)) << c.what;
            FakeToolItem::Current()->MoveHandle(30, 0);
        } else {
            // A drag on the chart is given in chart pixels and needs no tap before it. The check
            // after the move shows that the drag itself opened the tool.
            map.DragFrom(at, 30 * ratio, 0);
        }
        const PlanePoint after = map.PixelOf(mark->latitude, mark->longitude);
        EXPECT_NEAR(after.x - before.x, 30 * ratio, 1e-6) << c.what;
        EXPECT_NEAR(after.y, before.y, 1e-6) << c.what;
        EXPECT_TRUE(COverlayTool::IsEditingMark(*mark)) << c.what;
        // The tool edits this mark, so it is ended before the mark is deleted.
        COverlayTool::EndActiveTool();
        MarkManager().DeleteMark(mark);
    }
}

// A locked object can be opened in the tool but not moved, neither by a drag on the chart nor by
// one through the tool. For the waypoint it is the lock of its route that counts.
TEST_P(MarkToolDrags, LockedMarksAndWaypointsOfLockedRoutesStay)
{
    const double ratio = GetParam();
    ToolWorld world(ratio);
    ToolView map;
    COverlayMark* locked = MarkAt(kMapLat, kMapLon, "Locked");
    locked->locked = true;
    COverlayRoute* route = RouteThrough({ { kMapLat + 0.002, kMapLon }, { kMapLat + 0.004, kMapLon } });
    route->locked = true;
    map.Paint();
    for (COverlayMark* mark : { locked, route->waypoints.back().get() }) {
        const double lat = mark->latitude;
        const double lon = mark->longitude;
        const PlanePoint at = map.ScreenOf(lat, lon);
        map.DragFrom(at, 30 * ratio, 0);
        ASSERT_TRUE(COverlayTool::IsEditingMark(*mark)) << mark->name;
        EXPECT_TRUE(FakeToolItem::Current()->locked) << "the locked handle shows";
        // The second way to move it, past the chart's own handling. Both are checked together by
        // the exact comparisons below, which leave no room for rounding.
        COverlayTool::Active()->Drag(30 * ratio, 0);
        EXPECT_EQ(mark->latitude, lat) << mark->name;
        EXPECT_EQ(mark->longitude, lon) << mark->name;
    }
}

TEST_P(MarkToolDrags, AnotherMarkReplacesTheToolAndTheSameMarkKeepsIt)
{
    struct Step {
        int tapped; // mark index; -1: an empty place
        int edited; // -1: no tool
        // The total over all steps so far, not the number made by this step.
        int itemsMade;
    };
    // The first tap on A makes an item and the second keeps it. B gets a new one, making two, and
    // the empty place closes the tool without making another.
    const Step steps[] = { { 0, 0, 1 }, { 0, 0, 1 }, { 1, 1, 2 }, { -1, -1, 2 } };
    for (PointerInputKind input : { PointerInputKind::Mouse, PointerInputKind::Touch }) {
        ToolWorld world(GetParam());
        world.input = input;
        ToolView map;
        COverlayMark* marks[] = { MarkAt(kMapLat, kMapLon, "A"), MarkAt(kMapLat + 0.003, kMapLon, "B") };
        map.Paint();
        // Items are counted from here, so those made earlier do not matter.
        const int made = FakeToolItem::Made();
        for (const Step& step : steps) {
            const PlanePoint at = step.tapped < 0
                ? map.ScreenOf(kMapLat - 0.003, kMapLon)
                : map.ScreenOf(marks[step.tapped]->latitude, marks[step.tapped]->longitude);
            map.Tap(input, at);
            const COverlayMark* edited = step.edited < 0 ? nullptr : marks[step.edited];
            EXPECT_EQ(COverlayTool::GetActiveObject(), edited) << "tap on " << step.tapped;
            EXPECT_EQ(FakeToolItem::Made() - made, step.itemsMade) << "tap on " << step.tapped;
            EXPECT_EQ(FakeToolItem::Current() != nullptr, edited != nullptr) << "the item goes with its tool";
        }
    }
}

// A step that leads to no valid position is dropped as a whole, and a later valid step is not
// affected by it.
TEST(MarkTool, DragStepsOffTheGlobeOrWithoutAChartMoveNothing)
{
    struct Case {
        const char* what;
        double dx;
        double dy;
    };
    const Case cases[] = {
        { "past the pole", 0, -1e7 },
        { "round the globe", 1e7, 0 },
        { "not finite", std::numeric_limits<double>::infinity(), 0 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 0 },
    };
    ToolWorld world;
    ToolView map;
    COverlayMark* mark = MarkAt(kMapLat, kMapLon, "M");
    map.Paint();
    const PlanePoint at = map.ScreenOf(kMapLat, kMapLon);
    map.Click(at);
    ASSERT_TRUE(COverlayTool::IsEditingMark(*mark));
    // One tool takes all the steps in turn, so anything a rejected step left behind would show in
    // the next.
    for (const Case& c : cases) {
        COverlayTool::Active()->Drag(c.dx, c.dy);
        EXPECT_EQ(mark->latitude, kMapLat) << c.what;
        EXPECT_EQ(mark->longitude, kMapLon) << c.what;
    }
    // The next step starts where the tool was.
    COverlayTool::Active()->Drag(10, 0);
    const PlanePoint moved = map.ScreenOf(mark->latitude, mark->longitude);
    // Ten pixels from the original place, with nothing added by the four rejected steps.
    EXPECT_NEAR(moved.x, at.x + 10, 1e-6);

    ViewItem item;
    CQuickChartView empty(item.Window());
    // Built directly on a view without a chart, where pixels cannot be turned into a position. The
    // latitude is read again just before, as the mark has moved since the start.
    CMarkTool tool(empty, *mark);
    const double latitude = mark->latitude;
    tool.Drag(10, 10);
    EXPECT_EQ(mark->latitude, latitude) << "no chart, no georeference";
}

// At ratio 1 a forgotten or doubled scaling would go unnoticed; ratio 2 brings it out.
INSTANTIATE_TEST_SUITE_P(Ratios, MarkToolDrags, ::testing::Values(1.0, 2.0));

} // namespace
