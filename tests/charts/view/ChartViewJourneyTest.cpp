// A chart view used as a sailor uses one: opened by position, panned, flung
// and zoomed across every level into the next map and back, then saved and
// restored in another view that shows the same chart the same way.

#include "ChartViewFixtures.h"
#include "ChartViewSize.h"

using namespace viewtest;

namespace {

// Wheel steps at the point until the map changes or the count runs out.
int ZoomUntilTheMapChanges(CQuickChartView& view, int steps, double x, double y)
{
    const std::string map = view.GetCurrentMapPath();
    for (int i = 1; i <= 8; ++i) {
        view.SmoothZoomAtPoint(steps, x, y);
        PaintView(view, kWidth, kHeight);
        while (view.IsAnimating()) {
            view.AnimateStep();
            PaintView(view, kWidth, kHeight);
        }
        if (view.GetCurrentMapPath() != map)
            return i;
    }
    return 0;
}

TEST(ChartViewJourney, OpenPanFlingZoomAcrossMapsSaveAndRestore)
{
    InstallMaps({ kHarbour, kCoast, kOcean });
    TestClock clock;
    ViewItem item;
    CQuickChartView view(item.Window());
    view.SetViewRect(0, 0, kWidth, kHeight);

    // Opened by position and scale through the installed-map list.
    bool opened = false;
    view.OpenBestMapAt({}, kLat + 0.004, kLon - 0.003, kCoast.key, [&opened](bool ok) { opened = ok; });
    ASSERT_TRUE(opened);
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kCoast));
    EXPECT_EQ(view.Level(), 0);
    PaintSettled(view, kWidth, kHeight);

    // A pan by touch.
    const LatLon grabbed = PositionAt(view, 200, 150);
    view.onSingleTouchDown(200, 150);
    clock.Advance(0.0625);
    view.onSingleTouchMove(230, 140);
    clock.Advance(0.0625);
    view.onSingleTouchMove(260, 120);
    view.onSingleTouchUp();
    const LatLon held = PositionAt(view, 260, 120);
    EXPECT_NEAR(held.lat, grabbed.lat, 1e-9);
    EXPECT_NEAR(held.lon, grabbed.lon, 1e-9);

    // The fling that follows, to rest.
    // The last move's offset per tick of the time since the press.
    EXPECT_DOUBLE_EQ(view.FlingVelocity().x, 30 * 0.8);
    EXPECT_DOUBLE_EQ(view.FlingVelocity().y, -20 * 0.8);
    int steps = 0;
    while (view.IsAnimating() && steps < 100) {
        view.AnimateStep();
        PaintView(view, kWidth, kHeight);
        ++steps;
    }
    EXPECT_FALSE(view.IsAnimating());
    double x = 0;
    double y = 0;
    view.LatLongToScreen(grabbed.lat, grabbed.lon, x, y);
    EXPECT_GT(x, 260 + 150) << "flung on to the right";

    // Out into the ocean map at the step to level 3, in into the coast map
    // again at the step to level -2, on into the harbour map, and back.
    view.GotoLocation({}, kLat + 0.004, kLon - 0.003, true);
    const LatLon anchor = PositionAt(view, 180, 160);
    EXPECT_EQ(ZoomUntilTheMapChanges(view, +1, 180, 160), 3);
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kOcean));
    EXPECT_EQ(ZoomUntilTheMapChanges(view, -1, 180, 160), 2) << "from level 0 of the ocean map";
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kCoast));
    const LatLon back = PositionAt(view, 180, 160);
    // Within a pixel of the ocean map, whose grid the origin kept to there.
    EXPECT_NEAR(back.lat, anchor.lat, kOcean.key / 60);
    EXPECT_NEAR(back.lon, anchor.lon, kOcean.key / 60);
    EXPECT_EQ(ZoomUntilTheMapChanges(view, -1, 180, 160), 3);
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kHarbour));
    EXPECT_EQ(ZoomUntilTheMapChanges(view, +1, 180, 160), 2) << "from level 1 of the harbour map";
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kCoast));
    view.ChangeZoomLevel(1);
    const QImage shown = PaintSettled(view, kWidth, kHeight);

    // Saved and restored in a new view.
    const std::string state = GetAppDataPath() + "/0.dvqc";
    ASSERT_TRUE(view.SaveFile(state.c_str(), item.Window(), 0));
    CQuickChartView restored(item.Window());
    ASSERT_TRUE(restored.LoadFile(state.c_str(), item.Window(), 0));
    EXPECT_EQ(restored.GetCurrentMapPath(), MapPath(kCoast));
    EXPECT_EQ(restored.Level(), view.Level());
    const QImage again = PaintSettled(restored, kWidth, kHeight);
    EXPECT_TRUE(again == shown) << "the restored view shows the same chart the same way";
}

} // namespace
