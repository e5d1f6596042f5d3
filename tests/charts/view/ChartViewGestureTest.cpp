/*
 * Drives a chart view through its mouse, touch, wheel, pinch and menu entry points and checks the
 * resulting level, map, position and calls to overlay objects and tools. Tests install maps first,
 * since the view picks other maps from the installed list, and then build a MapView showing one of
 * them. Drag thresholds, settings, handlers and the active tool are shared beyond a single view,
 * so tests that change settings or handlers put them back. Distances for thresholds and pinches
 * are squared pixels.
 */
#include "ChartViewFixtures.h"
#include "ChartViewSize.h"

#include "charts/view/ChartViewServices.h"
#include "charts/view/ChartViewSettings.h"
#include "shell/ActionSheetMenu.h"
#include "shell/MessageBoxes.h"
#include "shell/PointerInput.h"
#include "shell/StatusText.h"
#include "tests/support/RecordedMenus.h"
#include "tests/support/RecordedMessageBoxes.h"

using namespace viewtest;

namespace {

// A view of the map centred at kLat, kLon at a level, with the display
// item's thresholds at pixel ratio 1.
struct MapView {
    // The map is first centred at level 0, so the relative step of ChangeZoomLevel lands on the
    // level asked for. The thresholds are 9 pixels squared for the mouse and 15 squared for touch.
    explicit MapView(const MapSpec& map, int level = 0)
    {
        CQuickChartView::SetDragThresholds(81, 225);
        ShowMapAtPlace(view, map, kWidth, kHeight);
        view.ChangeZoomLevel(level);
    }
    // The thresholds are static and would otherwise carry over to views made later.
    ~MapView() { CQuickChartView::SetDragThresholds(16, 400); }
    // Declared before the view, whose initializer takes the item's window; the item is also
    // destroyed after the view.
    ViewItem item;
    CQuickChartView view { item.Window() };
};

// Counts the hints shown.
struct Hints {
    std::vector<std::string> texts() const { return recorded.Hints(); }
    ostrel::test::RecordedMessageBoxes recorded;
};

TEST(ChartViewGestures, APressMovedNoFartherThanTheThresholdIsATap)
{
    InstallMaps({ kHarbour });
    enum Device { Touch, Mouse };
    struct Case {
        const char* what;
        double mouse; // squared thresholds
        double touch;
        Device device;
        double move; // pixels, to the right
        bool tap;
    };
    // A move is compared squared, and one equal to the threshold is still a tap. With 225, 15
    // pixels pass and 16 (256) do not; with the default 400, 20 pass and 21 (441) do not.
    const Case cases[] = {
        { "ratio 1, touch at the threshold", 81, 225, Touch, 15, true },
        { "ratio 1, touch beyond it", 81, 225, Touch, 16, false },
        { "ratio 1, mouse at the threshold", 81, 225, Mouse, 9, true },
        { "ratio 1, mouse beyond it", 81, 225, Mouse, 10, false },
        { "defaults, touch", 16, 400, Touch, 16, true },
        { "defaults, touch at the threshold", 16, 400, Touch, 20, true },
        { "defaults, touch beyond it", 16, 400, Touch, 21, false },
        { "defaults, mouse beyond the threshold", 16, 400, Mouse, 5, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapView map(kHarbour);
        // Set after MapView, whose constructor puts in its own thresholds.
        CQuickChartView::SetDragThresholds(c.mouse, c.touch);
        PointObject mark(kLat, kLon);
        mark.NotifyChanged(COverlayObject::kGeometryChanged);
        const PlanePoint before = map.view.Transform().WorldToScreen(0, 0);
        if (c.device == Touch) {
            map.view.onSingleTouchDown(200, 150);
            map.view.onSingleTouchMove(200 + c.move, 150);
            map.view.onSingleTouchUp();
        } else {
            map.view.leftMouseDown(200, 150);
            map.view.onMouseDragged(200 + c.move, 150);
            map.view.leftMouseUp();
        }
        EXPECT_EQ(mark.taps, c.tap ? 1 : 0);
        // Holds for the taps as well: a touch moved 15 pixels counts as a tap and still shifts the
        // chart by 15.
        EXPECT_EQ(map.view.Transform().WorldToScreen(0, 0).x - before.x, c.move) << "the chart follows the pointer";
    }
}

TEST(ChartViewGestures, AnyWheelDeltaMovesOneLevel)
{
    InstallMaps({ kHarbour });
    // Just the sign counts: a delta of 1 and one of 1000 both move a single level, positive ones
    // zooming out.
    for (const int delta : { 1, 120, 1000, -1, -120, -1000 }) {
        SCOPED_TRACE(delta);
        MapView map(kHarbour);
        const LatLon under = PositionAt(map.view, 100, 80);
        map.view.SmoothZoomAtPoint(delta, 100, 80);
        EXPECT_EQ(map.view.Level(), delta > 0 ? 1 : -1);
        double x = 0;
        double y = 0;
        map.view.LatLongToScreen(under.lat, under.lon, x, y);
        // At level -1 a chart pixel takes 2 view pixels, so half a step is 1; at level 1 it is
        // half a view pixel.
        EXPECT_NEAR(x, 100, 1.001) << "within half a step of the grid";
        EXPECT_NEAR(y, 80, 1.001);
    }
}

TEST(ChartViewGestures, APinchSettlesToWholeLevelsAndEasesTheRest)
{
    InstallMaps({ kHarbour });
    // Keeps a pinch beyond the level range on this map, so that the limits of the easing factor
    // can be seen.
    QuickChartViewSettings().changeScaleByZooming = false;
    struct Case {
        int level;
        double factor; // finger distance at the end over the one at the start
        int endLevel;
        double endFactor;
    };
    // Each level taken halves or doubles what is left of the factor. From level -1, 2.6 becomes
    // level -2 at 1.3; from level 0, 0.3 becomes level 2 at 0.3 * 4 = 1.2. With no level left the
    // factor is held to 2.0 zooming in and 0.5 zooming out, while 1.005 is too little for a step.
    const Case cases[] = {
        { -1, 2.6, -2, 1.3 },
        { -2, 2.6, -2, 2.0 },
        { 3, 0.3, 3, 0.5 },
        { 0, 0.3, 2, 1.2 },
        { 0, 1.005, 0, 1.005 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.factor);
        MapView map(kHarbour, c.level);
        map.view.onPinchBegin(200, 150, 10000);
        // The view takes squared distances: 10000 * 2.6 * 2.6 is 67600, or 260 pixels against 100
        // at the start, a factor of 2.6.
        map.view.onPinchMove(200, 150, 10000 * c.factor * c.factor);
        map.view.onPinchEnd();
        EXPECT_EQ(map.view.Level(), c.endLevel);
        EXPECT_NEAR(map.view.ZoomAnimationFactor(), c.endFactor, 1e-12);
    }

    // A finger distance that is no distance keeps the factor.
    MapView map(kHarbour);
    // Zero gives nothing to divide by, so the first usable distance becomes the base: 14400
    // against 10000 is 120 pixels over 100, a factor of 1.2.
    map.view.onPinchBegin(200, 150, 0);
    map.view.onPinchMove(200, 150, 10000); // begins the pinch
    map.view.onPinchMove(200, 150, 14400);
    EXPECT_NEAR(map.view.ZoomAnimationFactor(), 1.2, 1e-12);
    // A NaN fails every comparison, so it needs to be caught as well as zero and negative
    // distances.
    for (const double distance : { 0.0, -5.0, std::nan("") }) {
        map.view.onPinchMove(200, 150, distance);
        EXPECT_NEAR(map.view.ZoomAnimationFactor(), 1.2, 1e-12);
    }
    QuickChartViewSettings().changeScaleByZooming = true;
}

TEST(ChartViewGestures, ZoomingPastTheLevelRangeOpensTheNextMap)
{
    InstallMaps({ kHarbour, kCoast });
    {
        // A step out from level 2 would reach level 3, which the harbour map has, yet the coast
        // map opens instead. The zoom point becomes the view's centre point and no easing is left
        // over.
        MapView map(kHarbour, 2);
        map.view.SmoothZoomAtPoint(+1, 120, 100);
        EXPECT_EQ(map.view.GetCurrentMapPath(), MapPath(kCoast));
        EXPECT_EQ(map.view.CentrePoint().x, 120);
        EXPECT_EQ(map.view.ZoomAnimationFactor(), 1.0);
    }
    {
        MapView map(kCoast, -1);
        map.view.onPinchBegin(200, 150, 10000);
        map.view.onPinchMove(200, 150, 10000 * 1.7 * 1.7);
        map.view.onPinchMove(200, 150, 10000 * 1.8 * 1.8); // steps to level -2, factor 0.9
        // At level -2 the whole factor of 3.6 leaves 1.8, the same ratio that took a level in the
        // move before. No more detailed level is left here, so the harbour map opens.
        map.view.onPinchMove(200, 150, 10000 * 3.6 * 3.6);
        map.view.onPinchEnd();
        EXPECT_EQ(map.view.GetCurrentMapPath(), MapPath(kHarbour));
    }
    {
        // With the setting off, zooming out at the coarsest level stays on the map although the
        // coast map is installed.
        QuickChartViewSettings().changeScaleByZooming = false;
        MapView map(kHarbour, 3);
        map.view.SmoothZoomAtPoint(+1, 120, 100);
        EXPECT_EQ(map.view.GetCurrentMapPath(), MapPath(kHarbour));
        QuickChartViewSettings().changeScaleByZooming = true;
    }
}

TEST(ChartViewGestures, TheZoomHintShowsOnceInTwoDaysWithOneMap)
{
    InstallMaps({ kHarbour });
    // Made before the view, so that the hint's time comes from the test's clock.
    TestClock clock;
    Hints hints;
    MapView map(kHarbour, -1);
    map.view.SmoothZoomAtPoint(-1, 200, 150);
    EXPECT_TRUE(hints.texts().empty()) << "at level -1 the zoom goes on";
    ASSERT_EQ(map.view.Level(), -2);
    // Level -2 is the most detailed, so this step cannot zoom and shows the hint instead.
    map.view.SmoothZoomAtPoint(-1, 200, 150);
    ASSERT_EQ(hints.texts().size(), 1u);
    EXPECT_EQ(hints.texts()[0],
        "To view additional maps, tap the Maps button, then \"Tolvane\".\n\nSign-in or Create an Account when "
        "prompted.");
    EXPECT_EQ(QuickChartViewSettings().timeOfLastZoomHint, clock.Now());

    // Exactly the interval after the last hint is still too early; one second more is enough.
    clock.Advance(CQuickChartView::kZoomHintInterval);
    map.view.SmoothZoomAtPoint(-1, 200, 150);
    EXPECT_EQ(hints.texts().size(), 1u);
    clock.Advance(1);
    map.view.onPinchBegin(200, 150, 10000);
    map.view.onPinchMove(200, 150, 40000);
    map.view.onPinchEnd();
    EXPECT_EQ(hints.texts().size(), 2u) << "a pinch past the most detailed level";
    EXPECT_EQ(map.view.Level(), -2);
}

TEST(ChartViewGestures, NoZoomHintWithMoreThanOneMap)
{
    InstallMaps({ kHarbour, kCoast });
    Hints hints;
    MapView map(kHarbour, -2);
    // The same step at level -2 that shows the hint when a single map is installed.
    map.view.SmoothZoomAtPoint(-1, 200, 150);
    EXPECT_TRUE(hints.texts().empty());
}

TEST(ChartViewGestures, MapsAtCursorListsTheShownMapsAndOpensTheChoiceThere)
{
    InstallMaps({ kHarbour, kCoast, kOcean, kAerial });
    ostrel::test::RecordedMenus popups;
    MapView map(kCoast);
    const LatLon clicked = PositionAt(map.view, 230, 170);
    map.view.rightMouseDown(230, 170);
    ASSERT_EQ(popups.menus.size(), 1u);
    const CActionSheetMenu& menu = *popups.menus[0];
    EXPECT_EQ(menu.title, "Maps at cursor");
    EXPECT_EQ(popups.windows[0].item, &map.item);
    EXPECT_EQ(popups.windows[0].x, 230);
    EXPECT_EQ(popups.windows[0].y, 170);
    std::vector<std::pair<std::string, int>> entries;
    // Map entries are read from child 1 on, so harbour, coast and ocean are children 1, 2 and 3.
    for (std::size_t i = 1; i < menu.root.children.size(); ++i)
        entries.push_back({ menu.root.children[i]->text, menu.root.children[i]->appearance });
    const std::vector<std::pair<std::string, int>> expected {
        { "harbour", Appearance::kPlain },
        { "coast", Appearance::kCurrent },
        { "ocean", Appearance::kPlain },
    };
    EXPECT_EQ(entries, expected) << "in scale order, without the hidden aerial map";

    // The ocean map opens centred on the click, at the scale shown there.
    const double scale = map.view.GetScaleAtCentre();
    static_cast<CActionSheetItem*>(menu.root.children[3])->activate();
    EXPECT_EQ(map.view.GetCurrentMapPath(), MapPath(kOcean));
    // The clicked position must still lie under the click, to within one pixel of the ocean chart.
    const LatLon there = PositionAt(map.view, 230, 170);
    EXPECT_NEAR(there.lat, clicked.lat, kOcean.key / 60);
    EXPECT_NEAR(there.lon, clicked.lon, kOcean.key / 60);
    // The ocean map at level -2 shows 0.08 / 4 = 0.02 miles a pixel, just what the coast map shows
    // at level 0. One level coarser would give a ratio of 2 and fail.
    EXPECT_NEAR(map.view.GetScaleAtCentre() / scale, 1, 0.5);

    // An object that offers its action sheet there takes the click.
    PointObject mark(kLat, kLon);
    mark.offersMenu = true;
    mark.NotifyChanged(COverlayObject::kGeometryChanged);
    double x = 0;
    double y = 0;
    // The ocean map is open by now, so the mark's place on the view has to be worked out again.
    map.view.LatLongToScreen(kLat, kLon, x, y);
    map.view.rightMouseDown(x + 2, y);
    EXPECT_EQ(mark.menus, 1);
    EXPECT_EQ(mark.menuWindow.x, x + 2);
    // The count stays at the one menu from before: the mark's menu replaces the map list.
    EXPECT_EQ(popups.menus.size(), 1u);
}

TEST(ChartViewGestures, AMenuChosenAfterItsViewIsGoneDoesNothing)
{
    InstallMaps({ kHarbour, kCoast });
    ostrel::test::RecordedMenus popups;
    {
        MapView map(kCoast);
        map.view.rightMouseDown(200, 150);
    }
    ASSERT_EQ(popups.menus.size(), 1u);
    // The recorded menu outlives the view, so its entry for the harbour map must notice that the
    // view is gone. The test passes by getting through this call.
    static_cast<CActionSheetItem*>(popups.menus[0]->root.children[1])->activate();
}

TEST(ChartViewGestures, ThePressedObjectIsReleasedUnlessItWasRemoved)
{
    InstallMaps({ kHarbour });
    enum Removal { None, Deleted, AllRemoved };
    for (const Removal removal : { None, Deleted, AllRemoved }) {
        SCOPED_TRACE(removal);
        MapView map(kHarbour);
        auto mark = std::make_unique<PointObject>(kLat, kLon);
        mark->takesPresses = true;
        mark->NotifyChanged(COverlayObject::kGeometryChanged);
        // A second object, which sends the removal of all objects while the pressed mark still
        // exists.
        PointObject other(kLat + 0.01, kLon);
        map.view.leftMouseDown(201, 150);
        ASSERT_EQ(mark->presses, 1);
        // The mark's destructor reports its deletion, upon which the view must forget the pressed
        // object before the button comes up.
        if (removal == Deleted)
            mark.reset();
        if (removal == AllRemoved)
            other.NotifyChanged(COverlayObject::kAllRemoved);
        map.view.leftMouseUp();
        if (mark) {
            // After a removal of all objects the mark is alive but no longer the view's, so it
            // gets neither release nor tap.
            EXPECT_EQ(mark->releases, removal == None ? 1 : 0);
            EXPECT_EQ(mark->taps, removal == None ? 1 : 0) << "only the pressed object gets the tap";
        }
    }
}

TEST(ChartViewGestures, TheActiveToolDragsItsObjectInsteadOfThePan)
{
    InstallMaps({ kHarbour });
    MapView map(kHarbour);
    PointObject mark(kLat, kLon);
    mark.NotifyChanged(COverlayObject::kGeometryChanged);
    int ended = 0;
    auto owned = std::make_unique<TestTool>(map.view, &mark, &ended, PlanePoint { 180, 130 });
    // Activate takes over the tool; this pointer is valid until the tool is ended.
    TestTool* tool = owned.get();
    COverlayTool::Activate(std::move(owned));

    const PlanePoint origin = map.view.Transform().WorldToScreen(0, 0);
    map.view.leftMouseDown(200, 150);
    map.view.onMouseDragged(205, 150); // within the threshold
    map.view.onMouseDragged(230, 160);
    map.view.leftMouseUp();
    // The first move, 5 pixels or 25 squared, is within the mouse threshold of 81 and is not
    // handed on. The second, 30 by 10 or 1000 squared, is.
    ASSERT_EQ(tool->drags.size(), 1u);
    // A drag is given relative to the tool's screen position: 230 - 180 = 50 and 160 - 130 = 30.
    EXPECT_EQ(tool->drags[0].x, 50);
    EXPECT_EQ(tool->drags[0].y, 30);
    EXPECT_EQ(map.view.Transform().WorldToScreen(0, 0).x, origin.x) << "no pan";

    // A pan moves the tool with the chart.
    double dx = 12;
    double dy = -7;
    map.view.Pan(dx, dy);
    EXPECT_EQ(tool->ScreenPosition().x, 192);
    EXPECT_EQ(tool->ScreenPosition().y, 123);

    // Another view's press ends it.
    CQuickChartView other(map.item.Window());
    // The active tool is shared by all views, so a press in one ends a tool that belongs to
    // another; its destructor raises the count.
    other.onSingleTouchDown(10, 10);
    EXPECT_EQ(ended, 1);
}

TEST(ChartViewGestures, ATapThatNothingTakesEndsTheToolAndMayOpenAnotherMap)
{
    InstallMaps({ kHarbour, kCoast });
    // At level 3 a view pixel is 0.04 miles. The harbour chart, 2.56 miles wide, spans 64 pixels,
    // x 168 to 232 about the place at 200; the coast chart, 10.24 miles wide, spans 72 to 328. So
    // 250 is on the coast map alone and 399 on neither.
    MapView map(kHarbour, 3);
    std::vector<std::string> status;
    SetStatusTextHandler([&status](const std::string& text) { status.push_back(text); });
    int ended = 0;
    COverlayTool::Activate(std::make_unique<TestTool>(map.view, nullptr, &ended));

    // Off the harbour map, beyond the coast map too: nothing.
    EXPECT_FALSE(map.view.onTap(399, 150, 225));
    EXPECT_EQ(ended, 1);
    // The status text may arrive after onTap has returned, so the test waits for it.
    WaitUntil([&status] { return !status.empty(); });
    EXPECT_EQ(status, std::vector<std::string> { "" }) << "the status text is cleared";
    EXPECT_EQ(map.view.GetCurrentMapPath(), MapPath(kHarbour));

    // On a mark: the mark takes it.
    PointObject mark(kLat, kLon);
    mark.NotifyChanged(COverlayObject::kGeometryChanged);
    EXPECT_TRUE(map.view.onTap(200, 150, 225));
    EXPECT_EQ(mark.taps, 1);

    // Off the harbour map, on the coast map: that opens, the place kept.
    const LatLon tapped = PositionAt(map.view, 250, 150);
    EXPECT_TRUE(map.view.onTap(250, 150, 225));
    EXPECT_EQ(map.view.GetCurrentMapPath(), MapPath(kCoast));
    const LatLon there = PositionAt(map.view, 250, 150);
    EXPECT_NEAR(there.lon, tapped.lon, 2 * kCoast.key / 60);
    // The handler refers to the local status list and must not outlast it.
    SetStatusTextHandler(nullptr);

    CQuickChartView empty(map.item.Window());
    EXPECT_FALSE(empty.onTap(10, 10, 225)) << "no chart";
}

TEST(ChartViewGestures, ATouchStopsAFling)
{
    InstallMaps({ kHarbour });
    TestClock clock;
    MapView map(kHarbour);
    map.view.onSingleTouchDown(200, 150);
    // 50 pixels in an eighth of a second is fast enough to leave the chart moving after the
    // release.
    clock.Advance(0.125);
    map.view.onSingleTouchMove(250, 150);
    map.view.onSingleTouchUp();
    map.view.AnimateStep();
    ASSERT_GT(map.view.FlingVelocity().x, 10);

    // A quick tap, too short to measure a velocity, holds the chart.
    map.view.onSingleTouchDown(100, 100);
    // No time passes between press and release, so there is no new velocity; the one from the
    // earlier drag must be dropped, not kept.
    map.view.onSingleTouchUp();
    const PlanePoint held = map.view.Transform().WorldToScreen(0, 0);
    map.view.AnimateStep();
    EXPECT_EQ(map.view.Transform().WorldToScreen(0, 0).x, held.x);
    EXPECT_FALSE(map.view.IsAnimating());
}

// The computer's clock set back or forward an hour during a drag: the
// fling is still measured over the time that passed, and the view keeps
// moving after the release.
TEST(ChartViewGestures, AWallClockStepDuringADragKeepsTheFling)
{
    InstallMaps({ kHarbour });
    for (const double step : { -3600.0, 3600.0 }) {
        SCOPED_TRACE(step);
        TestClock clock;
        MapView map(kHarbour);
        map.view.onSingleTouchDown(200, 150);
        // Measured on the wall clock, the drag would last about an hour or a negative time; on the
        // monotonic clock it lasts 0.125 seconds.
        clock.StepWallClock(step);
        clock.Advance(0.125);
        map.view.onSingleTouchMove(250, 150);
        map.view.onSingleTouchUp();
        const double released = map.view.Transform().WorldToScreen(0, 0).x;
        map.view.AnimateStep();
        EXPECT_GT(map.view.Transform().WorldToScreen(0, 0).x, released + 10);
        EXPECT_TRUE(map.view.IsAnimating());
    }
}

TEST(ChartViewGestures, MarksAndRoutesStartAtTheView)
{
    InstallMaps({ kHarbour });
    struct Call {
        std::string what;
        double lat = 0;
        double lon = 0;
    };
    std::vector<Call> calls;
    MarkServices services;
    services.addMark = [&calls](CQuickChartView&, double lat, double lon) { calls.push_back({ "mark", lat, lon }); };
    services.startRouteAtMark = [&calls](double lat, double lon, const std::string& name, CQuickChartView&) {
        calls.push_back({ "route at " + name, lat, lon });
    };
    services.startRouteDrawing = [&calls](VT_HWND) { calls.push_back({ "drawing" }); };
    SetMarkServices(services);
    bool touch = false;
    // Reads the flag at each call, so the test can switch from mouse to touch midway.
    SetPointerInputHandler([&touch] { return touch ? PointerInputKind::Touch : PointerInputKind::Mouse; });

    MapView map(kHarbour);
    const LatLon middle = PositionAt(map.view, 200, 150);
    map.view.AddMarkAtCentre();
    CDataGPSPosition fix;
    fix.latitude = kLat + 0.002;
    fix.longitude = kLon + 0.003;
    map.view.OnUpdate(fix);
    // Once locked to the ship, the view marks the fix itself rather than the position under its
    // middle, hence the exact comparison below.
    map.view.SetGPSLock({}, true);
    map.view.AddMarkAtCentre();
    map.view.StartRoute();
    // With the mouse, StartRoute begins drawing; with touch, it starts a route at a position, here
    // with an empty name.
    touch = true;
    double dx = 40;
    double dy = 0;
    map.view.Pan(dx, dy);
    map.view.StartRoute();

    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].what, "mark");
    EXPECT_NEAR(calls[0].lat, middle.lat, 1e-12);
    EXPECT_EQ(calls[1].what, "mark");
    EXPECT_EQ(calls[1].lat, fix.latitude) << "at the fix itself";
    EXPECT_EQ(calls[2].what, "drawing");
    EXPECT_EQ(calls[3].what, "route at ");
    // Panning 40 pixels to the right leaves the middle 40 chart pixels west of the fix: 40 * 0.005
    // / 60, about 0.0033 degrees.
    EXPECT_NEAR(calls[3].lon, fix.longitude - 40 * kHarbour.key / 60, 1e-6);
    // The services and the pointer handler refer to locals of this test, so both are removed
    // before it ends.
    SetMarkServices({});
    SetPointerInputHandler(nullptr);
}

} // namespace
