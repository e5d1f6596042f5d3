#include "ChartViewFixtures.h"

#include "core/geo/LocalFrame.h"

#include <cmath>

using namespace viewtest;

namespace {

// Steps the view to the level about the middle of the view.
void GoToLevel(CQuickChartView& view, int level)
{
    view.GotoLocation({}, kLat, kLon, true); // level 0, centred
    view.ChangeZoomLevel(level);
    ASSERT_EQ(view.Level(), level);
}

TEST(ChartViewCoordinates, PositionsAndViewPixelsAtEveryLevel)
{
    InstallMaps({ kHarbour });
    ViewItem item;
    CQuickChartView view(item.Window());
    view.SetViewRect(0, 0, 400, 300);
    OpenMap(view, MapPath(kHarbour));

    struct Case {
        int level;
        double scale; // view pixels per chart pixel
    };
    const Case cases[] = { { -2, 4 }, { -1, 2 }, { 0, 1 }, { 1, 0.5 }, { 2, 0.25 }, { 3, 0.125 } };
    const PlanePoint points[] = { { 0, 0 }, { 399, 299 }, { 123.25, 77.5 }, { 200, 150 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GoToLevel(view, c.level);
        EXPECT_EQ(view.Transform().scale, c.scale);

        // View point to position and back.
        for (const PlanePoint& point : points) {
            const LatLon position = PositionAt(view, point.x, point.y);
            double x = 0;
            double y = 0;
            ASSERT_TRUE(view.LatLongToScreen(position.lat, position.lon, x, y));
            EXPECT_NEAR(x, point.x, 0.01);
            EXPECT_NEAR(y, point.y, 0.01);
        }

        // A zoom step keeps the position under its anchor, up to the half
        // step of the grid that the origin keeps to.
        for (const int delta : { -1, +1 }) {
            const int from = c.level;
            if (from + delta < CQuickChartView::kMinimumLevel || from + delta > view.MaximumLevel())
                continue;
            GoToLevel(view, from);
            view.SmoothZoomAtPoint(0, 123.25, 77.5); // the anchor
            const LatLon anchored = PositionAt(view, 123.25, 77.5);
            view.ChangeZoomLevel(delta);
            ASSERT_EQ(view.Level(), from + delta);
            double x = 0;
            double y = 0;
            view.LatLongToScreen(anchored.lat, anchored.lon, x, y);
            const double halfStep = 0.5 * std::max(1.0, view.Transform().scale) + 1e-6;
            EXPECT_NEAR(x, 123.25, halfStep);
            EXPECT_NEAR(y, 77.5, halfStep);
        }
    }
}

TEST(ChartViewCoordinates, LevelsStayInTheirRange)
{
    InstallMaps({ kHarbour, kNoLevel3 });
    struct Case {
        MapSpec map;
        int maximum;
    };
    for (const Case& c : { Case { kHarbour, 3 }, Case { kNoLevel3, 2 } }) {
        SCOPED_TRACE(c.map.file);
        ViewItem item;
        CQuickChartView view(item.Window());
        view.SetViewRect(0, 0, 400, 300);
        OpenMap(view, MapPath(c.map));
        EXPECT_EQ(view.MaximumLevel(), c.maximum);
        EXPECT_EQ(view.Level(), c.maximum - 1) << "a map opened without a place shows its middle a level in";

        for (int i = 0; i < 8; ++i)
            view.ChangeZoomLevel(+1);
        EXPECT_EQ(view.Level(), c.maximum);
        view.ChangeZoomLevel(-6);
        EXPECT_EQ(view.Level(), c.maximum) << "a jump beyond the range";
        for (int i = 0; i < 8; ++i)
            view.ChangeZoomLevel(-1);
        EXPECT_EQ(view.Level(), CQuickChartView::kMinimumLevel);
        view.ChangeZoomLevel(+6);
        EXPECT_EQ(view.Level(), CQuickChartView::kMinimumLevel);
    }
}

TEST(ChartViewCoordinates, ABoxGoesWithTheItemsWidthAndHeight)
{
    // 0.1 degrees of latitude by 0.2 of longitude at 52 N on a 1000 x 500
    // item: 13.7 km east-west over 1000 px, 11.1 km north-south over 500 px.
    const CBounds box { 4.1, 4.3, 51.95, 52.05 };
    CLocalFrame frame;
    frame.Init(52.0, 4.2);
    const double eastWest = 0.2 * frame.MetresPerDegreeLongitude();
    const double northSouth = 0.1 * frame.MetresPerDegreeLatitude();
    struct Case {
        double width;
        double height;
        double expected; // nautical miles per pixel
    };
    const Case cases[] = {
        { 1000, 500, 0.0180 },
        { 0, 500, northSouth / 500 * 1.5 / 1852 },
        { 1000, 0, eastWest / 1000 * 1.5 / 1852 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ViewItem item(c.width, c.height);
        CQuickChartView view(item.Window());
        view.GotoLocation(box);
        EXPECT_NEAR(view.CentreScale(), c.expected, 0.0001);
        EXPECT_NEAR(view.CentreLatitude(), 52.0, 1e-12);
        EXPECT_NEAR(view.CentreLongitude(), 4.2, 1e-12);
        EXPECT_EQ(view.ViewRect().right, c.width);
        EXPECT_EQ(view.ViewRect().bottom, c.height);
    }
    // The width and height paired the other way round would give 0.0222.
    EXPECT_NEAR(std::max(northSouth / 1000, eastWest / 500) * 1.5 / 1852, 0.0222, 0.0001);
}

// A box asked for before the view has its own size (a file handed to the
// program while the window manager still sizes the window) is shown again
// at the next size, until the view is moved otherwise.
TEST(ChartViewCoordinates, ABoxAskedForAtASizeOnTheWayIsShownAgainAtTheViewsOwn)
{
    InstallMaps({ kHarbour });
    const CBounds box { kLon - 0.015, kLon + 0.015, kLat - 0.01, kLat + 0.01 };
    const double ownWidth = 1000;
    const double ownHeight = 700;
    ViewItem ownItem(ownWidth, ownHeight);
    CQuickChartView own(ownItem.Window());
    own.GotoLocation(box);
    ASSERT_EQ(own.GetCurrentMapPath(), MapPath(kHarbour));

    struct Case {
        double width;
        double height;
    };
    for (const Case& c : { Case { 160, 104 }, Case { 0, 0 }, Case { 1000, 0 } }) {
        SCOPED_TRACE(c.width * 10000 + c.height);
        ViewItem item(c.width, c.height);
        CQuickChartView view(item.Window());
        view.GotoLocation(box);
        view.SetViewRect(0, 0, ownWidth, ownHeight);
        EXPECT_NEAR(view.CentreScale(), own.CentreScale(), own.CentreScale() * 1e-9);
        EXPECT_EQ(view.Level(), own.Level());
        const LatLon middle = PositionAt(view, ownWidth / 2, ownHeight / 2);
        EXPECT_NEAR(middle.lat, kLat, kHarbour.key / 60);
        EXPECT_NEAR(middle.lon, kLon, kHarbour.key / 60);
    }

    // Moved, the view keeps what the user chose.
    ViewItem item(160, 104);
    CQuickChartView view(item.Window());
    view.GotoLocation(box);
    view.SetViewRect(0, 0, 160, 104);
    double dx = 30;
    double dy = 0;
    view.Pan(dx, dy);
    const int level = view.Level();
    const LatLon moved = PositionAt(view, 80, 52);
    view.SetViewRect(0, 0, ownWidth, ownHeight);
    EXPECT_EQ(view.Level(), level);
    const LatLon after = PositionAt(view, ownWidth / 2, ownHeight / 2);
    const double viewPixel = kHarbour.key * std::ldexp(1.0, level) / 60; // degrees
    EXPECT_NEAR(after.lat, moved.lat, viewPixel);
    EXPECT_NEAR(after.lon, moved.lon, viewPixel);
}

TEST(ChartViewCoordinates, ANewViewRectangleKeepsTheMiddleOrTheShip)
{
    InstallMaps({ kHarbour });
    ViewItem item;
    CQuickChartView view(item.Window());
    ShowMapAtPlace(view, kHarbour);

    // Unlocked: the position under the middle stays under the middle.
    const LatLon middle = PositionAt(view, 200, 150);
    const int repaints = ViewItem::Repaints();
    view.SetViewRect(0, 0, 400, 300);
    EXPECT_EQ(ViewItem::Repaints(), repaints) << "an unchanged rectangle does nothing";
    view.SetViewRect(0, 0, 600, 200);
    EXPECT_EQ(view.CentrePoint().x, 300);
    EXPECT_EQ(view.CentrePoint().y, 100);
    const LatLon moved = PositionAt(view, 300, 100);
    EXPECT_NEAR(moved.lat, middle.lat, 1e-9);
    EXPECT_NEAR(moved.lon, middle.lon, 1e-9);

    // Locked: the ship keeps its share of the width and height, and the fix
    // stays under it.
    CDataGPSPosition fix;
    fix.latitude = kLat + 0.001;
    fix.longitude = kLon - 0.002;
    view.OnUpdate(fix);
    view.SetGPSLock({}, true);
    EXPECT_EQ(view.ShipPoint().x, 300);
    view.SetViewRect(0, 0, 900, 400);
    EXPECT_EQ(view.ShipPoint().x, 450);
    EXPECT_EQ(view.ShipPoint().y, 200);
    double x = 0;
    double y = 0;
    view.LatLongToScreen(fix.latitude, fix.longitude, x, y);
    EXPECT_NEAR(x, 450, 0.5);
    EXPECT_NEAR(y, 200, 0.5);

    // A rectangle without width or height (a window not shown) leaves the
    // view as it was: the ship keeps a share away from the middle through it.
    double dx = -180;
    double dy = 40;
    view.Pan(dx, dy);
    ASSERT_EQ(view.ShipPoint().x, 270);
    ASSERT_EQ(view.ShipPoint().y, 240);
    for (const double side : { 0.0, -5.0 }) {
        view.SetViewRect(0, 0, side, side);
        view.SetViewRect(0, 0, 900, side);
        EXPECT_EQ(view.ViewRect().right, 900);
        EXPECT_EQ(view.ViewRect().bottom, 400);
    }
    view.SetViewRect(0, 0, 500, 300);
    EXPECT_NEAR(view.ShipPoint().x, 150, 1e-9);
    EXPECT_NEAR(view.ShipPoint().y, 180, 1e-9);
    view.LatLongToScreen(fix.latitude, fix.longitude, x, y);
    EXPECT_NEAR(x, 150, 0.5);
    EXPECT_NEAR(y, 180, 0.5);
    EXPECT_TRUE(view.IsGPSLocked());
}

TEST(ChartViewCoordinates, ScaleAtTheCentreFollowsLevelAndEasing)
{
    InstallMaps({ kHarbour });
    ViewItem item;
    CQuickChartView view(item.Window());
    EXPECT_EQ(view.GetScaleAtCentre(), 0) << "no chart";
    CBounds box;
    EXPECT_FALSE(view.GetCentralViewBounds(box));
    ShowMapAtPlace(view, kHarbour);
    EXPECT_NEAR(view.GetScaleAtCentre(), kHarbour.key, kHarbour.key * 1e-6);
    view.ChangeZoomLevel(2);
    EXPECT_NEAR(view.GetScaleAtCentre(), kHarbour.key * 4, kHarbour.key * 1e-6);
    view.SmoothZoomAtPoint(+1, 200, 150); // level 3, shown at 1.5 times
    EXPECT_NEAR(view.GetScaleAtCentre(), kHarbour.key * 8 / 1.5, kHarbour.key * 1e-6);

    // The middle half of the view: a quarter of the view's span in from
    // every side.
    view.GotoLocation({}, kLat, kLon, true);
    ASSERT_TRUE(view.GetCentralViewBounds(box));
    const double degreesPerPixel = kHarbour.key / 60;
    EXPECT_NEAR(box.maxLat - box.minLat, 150 * degreesPerPixel, degreesPerPixel);
    EXPECT_NEAR(box.maxLon - box.minLon, 200 * degreesPerPixel, degreesPerPixel);
    EXPECT_NEAR((box.minLat + box.maxLat) / 2, kLat, degreesPerPixel);
}

} // namespace
