/*
 * Steers the global mark manager with published own-ship fixes and checks the navigation, alarms
 * and services that follow from them. A goto or a followed route sets what to steer for, and a fix
 * then makes the manager work out distance, bearing and cross-track and publish them. This happens
 * inside the call that publishes the fix, so results are read straight after it. The figures are
 * worked out while somebody listens, which is why most navigation tests open a NavigationLog
 * first. Alarms take the same fixes but report to a recording display.
 */
#include "core/geo/Angles.h"
#include "instruments/alerts/UserNotificationManager.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/marks/MarkSettings.h"
#include "tests/core/geo/GeodesicCases.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"
#include "tests/instruments/targets/TargetTestSupport.h"
#include "tests/overlays/marks/MarkTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ostrel::test;

// Test positions are given in metres east and north of this point and turned into degrees by the
// flat frame there.
constexpr double kOriginLat = 50.0;
constexpr double kOriginLon = -4.0;

// The position `east` and `north` metres from (kOriginLat, kOriginLon).
Place At(double east, double north)
{
    Place place {};
    Offset(kOriginLat, kOriginLon, east, north, place.lat, place.lon);
    return place;
}

// Without a course and speed the boat lies still, which is enough for a goto. Following a route
// also looks at the direction of travel.
void FixAt(double east, double north, float course = 0.0f, float speed = 0.0f)
{
    const Place place = At(east, north);
    PublishOwnFix(place.lat, place.lon, course, speed);
}

float AngleBetween(float a, float b)
{
    // Handles the step at north: 359 and 1 differ by 358, which is over 180, so the result is 360
    // - 358 = 2.
    const float difference = std::fabs(WrapDegrees(a) - WrapDegrees(b));
    return difference > 180.0f ? 360.0f - difference : difference;
}

COverlayMark* Waypoint(const COverlayRoute& route, std::size_t index)
{
    // The index must be below the number of waypoints. The route keeps ownership of the mark
    // returned.
    return std::next(route.waypoints.begin(), static_cast<long>(index))->get();
}

TEST(Navigation, AGotoStartsItsLegWhereTheBoatIsAndMeasuresTheCrossTrack)
{
    NavigationLog navigation;
    const Place target = At(0.0, 1000.0);
    COverlayMark* mark = MarkAt(target.lat, target.lon, "Buoy");
    // Opened after the mark is made, so that the log holds the change from the goto alone.
    ChangeLog changes;
    MarkManager().GotoMark(mark);
    EXPECT_TRUE(mark->gotoActive);
    EXPECT_EQ(changes.StatesOf(mark), std::vector<std::uint32_t> { COverlayObject::kAttributesChanged });
    EXPECT_EQ(navigation.count, 1) << "published when it starts";
    EXPECT_EQ(navigation.last.target, mark);

    // The first fix after the goto becomes the start of the leg, here 1000 m south of the mark.
    FixAt(0.0, 0.0);
    EXPECT_EQ(navigation.count, 2);
    EXPECT_NEAR(navigation.last.distance, 1000.0, 2.0);
    EXPECT_EQ(navigation.last.bearing, 0.0f);
    EXPECT_NEAR(navigation.last.legNormalX, 1.0f, 1e-6) << "the leg runs north; its normal points east";
    EXPECT_NEAR(navigation.last.legNormalY, 0.0f, 1e-6);
    EXPECT_NEAR(navigation.last.legLength, 1000.0f, 1.0f);
    EXPECT_NEAR(navigation.last.toTargetY, 1.0f, 1e-6);
    float legBearing = 0.0f;
    EXPECT_TRUE(navigation.last.GetLegBearing(legBearing));
    EXPECT_EQ(legBearing, 0.0f);

    FixAt(100.0, 500.0);
    EXPECT_NEAR(navigation.last.crossTrack, 100.0f, 0.5f) << "right of the leg, facing the target";
    // The target lies 100 m west and 500 m north of the boat, which is 348.69 degrees, and the
    // bearing is given in whole degrees.
    EXPECT_EQ(navigation.last.bearing, 349.0f);
    // Leg coordinates are metres in a frame centred on the target, so a start 1000 m to the south
    // has y = -1000.
    EXPECT_NEAR(navigation.last.legStartY, -1000.0, 1.0) << "the leg keeps its start";
    FixAt(-50.0, 500.0);
    EXPECT_NEAR(navigation.last.crossTrack, -50.0f, 0.5f);
    const float lastBearing = navigation.last.bearing;

    // The target is now 2 m west and 2 m north, 2.83 m away. A fresh bearing would be 315, but the
    // 6 degrees from the previous fix remain, which keeps it from swinging about at the mark.
    FixAt(2.0, 998.0);
    EXPECT_NEAR(navigation.last.distance, 2.83f, 0.1f);
    EXPECT_EQ(navigation.last.bearing, lastBearing) << "within 5 m the bearing stays";

    MarkManager().CancelNavigation();
    EXPECT_EQ(navigation.last.target, nullptr);
    EXPECT_FALSE(mark->gotoActive);
    // Counted after the cancel, which publishes once itself to announce the empty target.
    const int published = navigation.count;
    FixAt(0.0, 0.0);
    EXPECT_EQ(navigation.count, published) << "nothing without a target";
}

// The goto is accepted either way; the figures stay at zero until a listener exists and another
// fix arrives.
TEST(Navigation, WithoutListenersTheNavigationIsNotWorkedOut)
{
    const Place target = At(0.0, 1000.0);
    MarkManager().GotoMark(MarkAt(target.lat, target.lon));
    FixAt(0.0, 0.0);
    EXPECT_EQ(MarkManager().Navigation().distance, 0.0f);
    NavigationLog navigation;
    FixAt(0.0, 0.0);
    EXPECT_NEAR(MarkManager().Navigation().distance, 1000.0f, 2.0f);
}

TEST(Navigation, DistanceAndBearingFollowTheGeodesic)
{
    NavigationLog navigation;
    const std::vector<GeodesicCase> cases = GeodesicCases(OSTREL_TEST_DATA_DIR);
    // Guards against a missing or short data file, with which the loop would pass without checking
    // anything.
    ASSERT_GE(cases.size(), 10u);
    for (const GeodesicCase& c : cases) {
        MarkManager().GotoMark(MarkAt(c.latitude2, c.longitude2));
        PublishOwnFix(c.latitude1, c.longitude1, 0.0f, 0.0f);
        EXPECT_NEAR(navigation.last.distance, c.metres, c.metres * 0.001)
            << c.latitude1 << " " << c.longitude1 << " to " << c.latitude2 << " " << c.longitude2;
        // A whole degree is allowed because the bearing is rounded. The unit vector is not, so it
        // is held to 0.01 degrees further down.
        EXPECT_LE(AngleBetween(navigation.last.bearing, static_cast<float>(c.bearing)), 1.0f)
            << c.latitude1 << " " << c.longitude1 << " to " << c.latitude2 << " " << c.longitude2;
        const double toTarget = std::hypot(navigation.last.toTargetX, navigation.last.toTargetY);
        EXPECT_NEAR(toTarget, 1.0, 1e-6) << "a unit vector";
        // East goes first and north second, which makes the angle run clockwise from north as a
        // bearing does.
        const double direction = std::atan2(navigation.last.toTargetX, navigation.last.toTargetY) * 180.0 / M_PI;
        EXPECT_LE(AngleBetween(static_cast<float>(direction), static_cast<float>(c.bearing)), 0.01f)
            << "the direction to the target agrees with the bearing: " << c.latitude1 << " " << c.longitude1 << " to "
            << c.latitude2 << " " << c.longitude2;
    }
}

TEST(Navigation, AMovedTargetKeepsTheStartOfItsLeg)
{
    NavigationLog navigation;
    const Place target = At(0.0, 1000.0);
    COverlayMark* mark = MarkAt(target.lat, target.lon);
    MarkManager().GotoMark(mark);
    FixAt(0.0, 0.0);
    const Place moved = At(500.0, 1000.0);
    mark->latitude = moved.lat;
    mark->longitude = moved.lon;
    // Writing the position tells nobody. The manager works the leg out again on this notification,
    // without waiting for a fix.
    mark->NotifyChanged(COverlayObject::kGeometryChanged);
    const CDataGotoMark& nav = MarkManager().Navigation();
    double startLat = 0.0, startLon = 0.0;
    // The frame moves with the target, so the start has other coordinates in it than before. It is
    // compared as latitude and longitude instead.
    nav.frame.FromXY(nav.legStartX, nav.legStartY, startLat, startLon);
    EXPECT_NEAR(startLat, kOriginLat, 1e-6);
    EXPECT_NEAR(startLon, kOriginLon, 1e-6);
    EXPECT_NEAR(nav.legLength, std::hypot(500.0, 1000.0), 1.0);
    FixAt(0.0, 500.0);
    // The leg runs to (500, 1000), so its right-hand normal is about (0.894, -0.447). For the boat
    // at (0, 500) that gives -223.6 m.
    EXPECT_LT(navigation.last.crossTrack, -200.0f) << "left of the leg from the old start to the moved target";
}

// Out 1000 m north, 20 m east, back south: two long legs side by side.
COverlayRoute* OutAndBack()
{
    return RouteThrough({ At(0, 0), At(0, 1000), At(20, 1000), At(20, 0) });
}

// MatchRouteLeg is static and works from the route, position and velocity it is given, so nothing
// needs to be followed here.
TEST(Navigation, LegMatchingPrefersTheNearestLegInTheDirectionOfTravel)
{
    COverlayRoute* route = OutAndBack();
    struct Case {
        const char* what;
        double east;
        double north;
        double course;
        std::size_t target;
    };
    // The last number is the index of the waypoint at the end of the expected leg. At 8 m east the
    // way out is nearer, 8 m against 12, yet a boat going south is matched to the way back.
    // Direction outweighs that small difference in distance.
    const Case cases[] = {
        { "beside the way out, going out", 8, 500, 0, 1 },
        { "beside the way out, going back", 8, 500, 180, 3 },
        { "nearer the way back, going out", 12, 500, 0, 1 },
        { "nearer the way out, going back", 8, 500, 180, 3 },
        { "halfway, going back", 10, 500, 180, 3 },
        { "on the way back, going back", 20, 300, 180, 3 },
    };
    for (const Case& c : cases) {
        const Place boat = At(c.east, c.north);
        const float north = static_cast<float>(std::cos(c.course * M_PI / 180.0));
        const float east = static_cast<float>(std::sin(c.course * M_PI / 180.0));
        // The vector carries the velocity, 5 long, with east as its first part: course 180 gives
        // (0, -5).
        const CMarkManager::LegMatch match
            = CMarkManager::MatchRouteLeg(*route, boat.lat, boat.lon, UnitVector { east * 5.0f, north * 5.0f });
        EXPECT_EQ(match.target, Waypoint(*route, c.target)) << c.what;
        EXPECT_EQ(match.previous, Waypoint(*route, c.target - 1)) << c.what;
    }

    // From 50 m short of the first waypoint no leg has begun, so there is no previous mark and the
    // whole route still lies after the target.
    COverlayRoute* corner = RouteThrough({ At(0, 0), At(0, 1000), At(1000, 1000) });
    const Place start = At(0, -50);
    const CMarkManager::LegMatch before = CMarkManager::MatchRouteLeg(*corner, start.lat, start.lon, UnitVector {});
    EXPECT_EQ(before.target, Waypoint(*corner, 0)) << "before the first leg: its start";
    EXPECT_EQ(before.previous, nullptr);
    EXPECT_NEAR(before.distanceAfter, corner->GetLength(), 1e-9);
    EXPECT_EQ(before.next, Waypoint(*corner, 1));

    const Place onFirst = At(0, 500);
    const CMarkManager::LegMatch first
        = CMarkManager::MatchRouteLeg(*route, onFirst.lat, onFirst.lon, UnitVector { 0.0f, 5.0f });
    // Measured from the target onwards: 20 m across and 1000 m back.
    EXPECT_NEAR(first.distanceAfter, 1020.0, 0.5);
    EXPECT_EQ(first.next, Waypoint(*route, 2));

    COverlayRoute* single = RouteThrough({ At(0, 0) });
    EXPECT_EQ(CMarkManager::MatchRouteLeg(*single, kOriginLat, kOriginLon, UnitVector {}).target, nullptr) << "no legs";
}

TEST(Navigation, FollowingARouteSteersForTheMatchedLegFromFixToFix)
{
    NavigationLog navigation;
    COverlayRoute* route = OutAndBack();
    MarkManager().FollowRoute(route);
    EXPECT_TRUE(route->following);
    // Starting to follow publishes at once, so this first copy does not hold the route yet. The
    // next fix brings it.
    EXPECT_EQ(navigation.last.route, nullptr) << "published before the route is set";
    // Still 20 m short of the start, so the first waypoint itself is the target.
    FixAt(0, -20, 0.0f, 5.0f);
    EXPECT_EQ(navigation.last.target, Waypoint(*route, 0));
    float legBearing = 0.0f;
    EXPECT_TRUE(navigation.last.GetLegBearing(legBearing));
    EXPECT_EQ(legBearing, 0.0f) << "the first leg's bearing while heading for the start";

    FixAt(2, 400, 0.0f, 5.0f);
    EXPECT_EQ(navigation.last.target, Waypoint(*route, 1));
    EXPECT_EQ(navigation.last.next, Waypoint(*route, 2));
    EXPECT_NEAR(navigation.last.distanceAfterTarget, 1020.0f, 0.5f);
    EXPECT_NEAR(navigation.last.crossTrack, 2.0f, 0.1f) << "from the leg that starts at the first waypoint";
    EXPECT_NEAR(navigation.last.distance, 600.0f, 1.0f);

    // Only 2 m from the way back and going south, so the match jumps from the first leg to the
    // last. Nothing remains after its target.
    FixAt(18, 600, 180.0f, 5.0f);
    EXPECT_EQ(navigation.last.target, Waypoint(*route, 3));
    EXPECT_EQ(navigation.last.next, nullptr);
    EXPECT_EQ(navigation.last.distanceAfterTarget, 0.0f);

    MarkManager().CancelNavigation();
    EXPECT_FALSE(route->following);
    EXPECT_EQ(navigation.last.route, nullptr);
}

TEST(Navigation, AutoReverseTurnsTheRouteWhenTheBoatTurnsBackAtItsEnd)
{
    struct Case {
        float course;
        bool reversed;
    };
    // The leg runs due north. Courses within 10 degrees of straight back turn the route, while
    // 100, slightly past abeam, does not.
    const Case cases[] = { { 170.0f, true }, { 190.0f, true }, { 100.0f, false }, { 0.0f, false } };
    for (const Case& c : cases) {
        NavigationLog navigation;
        MarkSettings().autoReverse = true;
        COverlayRoute* route = RouteThrough({ At(0, 0), At(0, 1000) }, "Bay to Cove");
        // Reversing reorders the same waypoint objects, so this pointer can be looked for at the
        // front afterwards.
        const COverlayMark* last = route->waypoints.back().get();
        MarkManager().FollowRoute(route);
        // Puts the boat on the final leg first, 100 m from its end. The turn is then judged at the
        // second fix.
        FixAt(0, 900, 0.0f, 5.0f);
        ASSERT_EQ(navigation.last.target, last);
        FixAt(0, 905, c.course, 5.0f);
        // The name is turned along with the waypoints, around its " to ".
        EXPECT_EQ(route->name == "Cove to Bay", c.reversed) << c.course;
        EXPECT_EQ(route->waypoints.front().get() == last, c.reversed) << c.course;
        EXPECT_EQ(route->following, true) << "still followed";
        MarkManager().CancelNavigation();
    }
    MarkSettings().autoReverse = false;
    COverlayRoute* route = RouteThrough({ At(0, 0), At(0, 1000) }, "Bay to Cove");
    NavigationLog navigation;
    MarkManager().FollowRoute(route);
    FixAt(0, 900, 0.0f, 5.0f);
    FixAt(0, 905, 180.0f, 5.0f);
    EXPECT_EQ(route->name, "Bay to Cove") << "only with auto_reverse on";
}

TEST(Navigation, DeletingWaypointsAndRoutesLeavesNoDeadTarget)
{
    NavigationLog navigation;
    CMarkManager& manager = MarkManager();
    COverlayRoute* route = RouteThrough({ At(0, 0), At(0, 500), At(0, 1000), At(0, 1500) });
    manager.FollowRoute(route);
    // Between the first two waypoints, so index 1 is the target and index 2 the next, and both are
    // deleted in turn below.
    FixAt(0, 200, 0.0f, 5.0f);
    ASSERT_EQ(navigation.last.target, Waypoint(*route, 1));
    ASSERT_EQ(navigation.last.next, Waypoint(*route, 2));

    // The later waypoint goes first, so index 1 still means the target in the second deletion.
    manager.DeleteMark(Waypoint(*route, 2));
    EXPECT_EQ(manager.Navigation().next, nullptr);
    manager.DeleteMark(Waypoint(*route, 1));
    EXPECT_EQ(manager.Navigation().target, nullptr) << "the deleted target is forgotten";
    EXPECT_EQ(route->waypoints.size(), 2u);
    EXPECT_EQ(manager.Navigation().route, route) << "the route is still followed";
    // What remains are the waypoints at 0 and 1500 m, so index 1 is now the one at 1500 m.
    FixAt(0, 700, 0.0f, 5.0f);
    EXPECT_EQ(navigation.last.target, Waypoint(*route, 1)) << "the next fix chooses again";

    manager.DeleteMark(Waypoint(*route, 1));
    EXPECT_TRUE(route->deleted) << "a route of two waypoints goes with one of them";
    EXPECT_TRUE(route->waypoints.empty());
    EXPECT_EQ(manager.Navigation().route, nullptr);
    EXPECT_EQ(navigation.last.target, nullptr) << "the end of navigation was published";
    // There is no expectation here: the fix must simply pass without touching the route that is
    // gone.
    FixAt(0, 800, 0.0f, 5.0f);

    COverlayMark* mark = MarkAt(kOriginLat, kOriginLon, "Gone");
    manager.GotoMark(mark);
    ChangeLog later;
    manager.DeleteMark(mark);
    EXPECT_EQ(later.StatesOf(mark), std::vector<std::uint32_t> { COverlayObject::kGeometryChanged })
        << "a listener after the manager sees the deletion, not the end of the goto";
    // A deleted mark stays readable but is blanked: its name is empty and its position is
    // kNoCoordinate.
    EXPECT_TRUE(mark->deleted);
    EXPECT_EQ(mark->name, "");
    EXPECT_EQ(mark->latitude, kNoCoordinate);
    EXPECT_EQ(manager.Navigation().target, nullptr);

    COverlayRoute* other = RouteThrough({ At(0, 0), At(0, 500), At(0, 1000) });
    manager.FollowRoute(other);
    FixAt(0, 200, 0.0f, 5.0f);
    // Deletes the route while it is being followed. The fix after it must not reach for the old
    // target or route.
    manager.DeleteAll();
    FixAt(0, 300, 0.0f, 5.0f);
    EXPECT_EQ(manager.Navigation().target, nullptr);
}

// Follows a route straight north through three waypoints 1000 m apart,
// the boat `north` metres along it.
COverlayRoute* FollowNorthwards(double north)
{
    COverlayRoute* route = RouteThrough({ At(0, 0), At(0, 1000), At(0, 2000) });
    MarkManager().FollowRoute(route);
    // The target is chosen by a fix, so without this one the route would be followed with nothing
    // to steer for.
    FixAt(0, north, 0.0f, 5.0f);
    return route;
}

TEST(Navigation, AChangedRouteIsMatchedAgainAtTheNextFix)
{
    NavigationLog navigation;
    COverlayRoute* route = FollowNorthwards(1500);
    ASSERT_EQ(navigation.last.target, Waypoint(*route, 2));
    route->waypoints.back()->latitude = At(0, 3000).lat;
    route->NotifyChanged(COverlayObject::kGeometryChanged);
    // The match made on the old shape is dropped at the notification, and there is no target until
    // a fix makes a new one.
    EXPECT_EQ(MarkManager().Navigation().target, nullptr);
    FixAt(0, 1500, 0.0f, 5.0f);
    EXPECT_EQ(navigation.last.target, Waypoint(*route, 2));
    // The last waypoint moved from 2000 to 3000 m, so 1500 m remain from the boat.
    EXPECT_NEAR(navigation.last.distance, 1500.0f, 2.0f);
}

TEST(Navigation, TimesToGoNeedAFixAndSpeed)
{
    NavigationLog navigation;
    COverlayRoute* route = FollowNorthwards(500);
    ASSERT_EQ(navigation.last.target, Waypoint(*route, 1));

    COverlayGPSPosition& ship = OwnShip();
    ship.fixType = CDataGPSPosition::kGPSFix;
    // Due north, straight along the leg, so the whole speed counts towards the target.
    ship.averagedDirection = { 0.0f, 1.0f };
    struct Case {
        float speed;
        double toGo;
        double toGoVMG;
    };
    // 1.94384449 knots is 1 m/s, so the 500 m to the target take 500 s by GetTimeToGoVMG, and 250
    // s at twice that. At 0.1 knots it is about 9719 s, and below that the speed counts as none
    // and gives 0.
    const Case cases[] = {
        { 0.1f, 0.0, 500.0 * 1.94384449 / 0.1 },
        { 0.09f, 0.0, 0.0 },
        { 0.0f, 0.0, 0.0 },
        { 1.94384449f, 1000.0, 500.0 },
        { 3.88768898f, 500.0, 250.0 },
    };
    for (const Case& c : cases) {
        // The published copy stays the same through the loop. Its times change because they are
        // worked out from the own ship's averaged speed when asked for.
        ship.averagedSpeed = c.speed;
        EXPECT_NEAR(navigation.last.GetTimeToGo(), c.toGo, 0.5) << c.speed;
        // The tolerance grows with the value, as half a second would be too strict for 9719 s.
        EXPECT_NEAR(navigation.last.GetTimeToGoVMG(), c.toGoVMG, c.toGoVMG * 1e-3 + 0.5) << c.speed;
    }
    ship.averagedDirection = { 0.0f, -1.0f };
    EXPECT_EQ(navigation.last.GetTimeToGoVMG(), 0.0) << "moving away";
    // The leg points north, so of 3 east and 4 north only the 4 counts.
    EXPECT_NEAR(navigation.last.GetSpeedAlongLeg(3.0f, 4.0f), 4.0f, 1e-6);
    ship.fixType = CDataGPSPosition::kNoFix;
    EXPECT_EQ(navigation.last.GetTimeToGo(), 0.0);
}

// Registers a recording display for the length of each test. It is removed in TearDown, since the
// notification manager was given a pointer to a member of the fixture.
class Alarms : public ::testing::Test {
protected:
    void SetUp() override { UserNotifications().AddUserInterface(&m_display); }
    void TearDown() override { UserNotifications().RemoveUserInterface(&m_display); }

    // A mark of the radii at (kOriginLat, kOriginLon).
    COverlayMark* AlarmMark(float proximity, float anchor)
    {
        COverlayMark* mark = MarkAt(kOriginLat, kOriginLon);
        mark->proximityRadius = proximity;
        mark->anchorRadius = anchor;
        return mark;
    }

    RecordingDisplay m_display;
};

TEST_F(Alarms, AProximityAlarmIsRaisedInsideTheRadiusAtEveryFix)
{
    COverlayMark* mark = AlarmMark(100.0f, 0.0f);
    EXPECT_GE(mark->AlertId(), 1'000'000'000);
    const std::int32_t id = mark->AlertId();
    struct Step {
        double north;
        int raised;
        int cleared;
        bool active;
    };
    // The counts add up from step to step. Each fix inside raises the alarm again, leaving clears
    // it once, and a further fix outside clears nothing. At 100 m the boat already counts as
    // outside.
    const Step steps[] = {
        { 101.0, 0, 0, false },
        { 99.0, 1, 0, true },
        { 98.0, 2, 0, true },
        { 100.0, 2, 1, false },
        { 101.0, 2, 1, false },
    };
    for (const Step& step : steps) {
        FixAt(0.0, step.north);
        EXPECT_EQ(m_display.Count(true, id), step.raised) << step.north;
        EXPECT_EQ(m_display.Count(false, id), step.cleared) << step.north;
        EXPECT_EQ(mark->alarmRaised, step.active) << step.north;
    }
    ASSERT_GE(m_display.calls.size(), 3u);
    // The step at 101 m makes no call, so call 0 is from 99 m and call 1 from 98 m.
    const RecordingDisplay::Call& raised = m_display.calls[0];
    EXPECT_EQ(raised.title, "Mark proximity alarm");
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(raised.text.rfind("P1 is ", 0), 0u) << raised.text;
    EXPECT_TRUE(raised.text.ends_with(" away")) << raised.text;
    EXPECT_NE(m_display.calls[1].text, raised.text) << "raised again with the new distance";
}

TEST_F(Alarms, AnAnchorAlarmIsRaisedBetweenTheTwoRadii)
{
    // With an anchor radius set, being close is the quiet state: 30 m raises nothing, 60 m is past
    // the 50 m radius and does, and 501 m is beyond the outer radius and ends the alarm.
    COverlayMark* mark = AlarmMark(500.0f, 50.0f);
    FixAt(0.0, 30.0);
    EXPECT_EQ(m_display.Count(true, mark->AlertId()), 0);
    FixAt(0.0, 60.0);
    ASSERT_EQ(m_display.Count(true, mark->AlertId()), 1);
    EXPECT_EQ(m_display.calls.back().title, "Anchor alarm");
    FixAt(0.0, 501.0);
    EXPECT_FALSE(mark->alarmRaised);
}

TEST_F(Alarms, AnAlertGoesWithItsMarkItsRadiusOrTheSetting)
{
    struct Case {
        const char* what;
        void (*change)(COverlayMark& mark);
        bool clearedAtOnce;
    };
    // Deleting goes through the manager, which clears the alert at once. The other two merely
    // write a value, so the alert lasts until the next fix looks at it.
    const Case cases[] = {
        { "deleted", [](COverlayMark& mark) { MarkManager().DeleteMark(&mark); }, true },
        { "radius 0", [](COverlayMark& mark) { mark.proximityRadius = 0.0f; }, false },
        { "notifications off", [](COverlayMark&) { MarkSettings().notifications = false; }, false },
    };
    for (const Case& c : cases) {
        MarkSettings().notifications = true;
        COverlayMark* mark = AlarmMark(100.0f, 0.0f);
        const std::int32_t id = mark->AlertId();
        FixAt(0.0, 50.0);
        ASSERT_TRUE(UserNotifications().IsActive(id)) << c.what;
        c.change(*mark);
        EXPECT_EQ(!UserNotifications().IsActive(id), c.clearedAtOnce) << c.what;
        // At 40 m the boat is still well inside the 100 m radius, so the alert ends because of the
        // change and not because the boat left.
        FixAt(0.0, 40.0);
        EXPECT_FALSE(UserNotifications().IsActive(id)) << c.what;
        EXPECT_FALSE(mark->alarmRaised) << c.what;
    }
    // The newest mark is the one from the last case. It keeps its 100 m radius, so at 30 m it
    // would raise an alarm if notifications were on.
    const int raised = m_display.Count(true, MarkManager().GetMarks().back()->AlertId());
    FixAt(0.0, 30.0);
    EXPECT_EQ(m_display.Count(true, MarkManager().GetMarks().back()->AlertId()), raised)
        << "nothing is raised while notifications are off";
    MarkSettings().notifications = true;
}

TEST_F(Alarms, WaypointsRaiseNoAlarmsAndEveryMarkHasItsOwnId)
{
    COverlayRoute* route = RouteThrough({ At(0, 0), At(0, 100) });
    // The boat will be within this radius too, so the waypoint stays quiet because it belongs to a
    // route.
    route->waypoints.front()->proximityRadius = 1000.0f;
    COverlayMark* first = AlarmMark(1000.0f, 0.0f);
    COverlayMark* second = AlarmMark(1000.0f, 0.0f);
    EXPECT_NE(first->AlertId(), second->AlertId());
    FixAt(0.0, 10.0);
    EXPECT_EQ(m_display.calls.size(), 2u) << "the two marks, not the waypoint";
    EXPECT_FALSE(route->waypoints.front()->alarmRaised);
}

TEST(MarkServices, TheAutopilotHearsTheNavigation)
{
    InstallMarkServices();
    RawLines raw;
    // 1852 m is one nautical mile, the unit of the range field.
    const Place target = At(0.0, 1852.0);
    MarkManager().GotoMark(MarkAt(target.lat, target.lon, "Harbour 1"));
    EXPECT_TRUE(raw.lines.empty()) << "no bearing before the first fix";
    FixAt(0.0, 0.0);
    ASSERT_EQ(raw.lines.size(), 1u);
    // $ECRMB,status,xte,steer,origin,destination,lat,N/S,lon,E/W,range,bearing,...
    const QStringList fields = QString::fromStdString(raw.lines.back()).split(',');
    // The highest field read below is number 11, so at least 12 must be there.
    ASSERT_GE(fields.size(), 12) << raw.lines.back();
    EXPECT_EQ(fields[0], "$ECRMB");
    EXPECT_EQ(fields[2].toDouble(), 0.0) << "on the leg";
    // The destination is the mark's name in capitals, cut to six characters.
    EXPECT_EQ(fields[5], "HARBOU");
    EXPECT_NEAR(fields[10].toDouble(), 1.0, 1e-3) << "one nautical mile";
    EXPECT_EQ(fields[11].toDouble(), 0.0) << "due north";
    const std::size_t sent = raw.lines.size();
    MarkManager().CancelNavigation();
    FixAt(0.0, 0.0);
    EXPECT_EQ(raw.lines.size(), sent) << "nothing without a target";
}

TEST(MarkServices, BeaconsAndCallsPlaceTheirMarks)
{
    InstallMarkServices();
    NavigationLog navigation;
    CTargetMark request;
    request.name = "DSC:244123456";
    request.latitude = kOriginLat;
    request.longitude = kOriginLon;
    request.comment = "Sinking";
    request.colour = QColor(255, 0, 0);
    request.navigate = true;
    PlaceTargetMark(request);
    COverlayMark* mark = MarkManager().FindMarkByName("DSC:244123456");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->comment, "Sinking");
    EXPECT_EQ(mark->iconName, "X");
    EXPECT_EQ(mark->colour, QColor(255, 0, 0));
    EXPECT_EQ(MarkManager().Navigation().target, mark);

    // Gives the leg its start, 1000 m south of the mark, before the mark is moved.
    FixAt(0.0, -1000.0);
    const Place start = At(0.0, -1000.0);
    request.latitude = kOriginLat + 0.01;
    // An absent comment leaves the mark's own as it is, whereas the first request set one.
    request.comment.reset();
    // The name is unchanged, so the existing mark is found and moved. The request still asks to
    // navigate, but that must not begin a new leg.
    PlaceTargetMark(request);
    EXPECT_EQ(MarkManager().GetMarks().size(), 1u) << "the same mark, moved";
    EXPECT_EQ(mark->latitude, kOriginLat + 0.01);
    EXPECT_EQ(mark->comment, "Sinking");
    const CDataGotoMark& nav = MarkManager().Navigation();
    EXPECT_EQ(nav.target, mark);
    double startLat = 0.0, startLon = 0.0;
    // The frame has moved along with the mark, so the start is turned back into degrees to compare
    // it with the boat's position.
    nav.frame.FromXY(nav.legStartX, nav.legStartY, startLat, startLon);
    EXPECT_NEAR(startLat, start.lat, 1e-6) << "the leg still starts where the boat was";
}

} // namespace
