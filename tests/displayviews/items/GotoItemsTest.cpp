// The goto items on a page of the real QML engine, fed by the real mark
// manager from fixes through the sentence dispatcher, and by navigation
// records for values a boat hardly meets.

#include "displayviews/items/GotoItems.h"
#include "app/adaptors/TextViewAdaptor.h"
#include "core/text/StringUtils.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/marks/MarkManager.h"
#include "tests/app/QmlPageFixture.h"
#include "tests/core/geo/GeodesicCases.h"
#include "tests/displayviews/items/GotoTestSupport.h"
#include "tests/instruments/targets/TargetTestSupport.h"
#include "tests/support/RecordedMenus.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using namespace ostrel::test::gotoitems;
using namespace NDisplayGoto;

// A route through points `north` metres north of (kLat, kLon), its waypoints
// named in turn.
COverlayRoute* RouteNorth(const std::vector<double>& norths, const std::vector<std::string>& names)
{
    // An offset is metres east first and then metres north, the order At takes too, so a zero in
    // front keeps the route on one meridian.
    std::vector<Place> offsets;
    for (double north : norths)
        offsets.push_back({ 0.0, north });
    COverlayRoute* route = RouteAtOffsets(kLat, kLon, offsets);
    // Names are matched to waypoints by position. With fewer names than waypoints, at() throws
    // instead of reading past the end.
    std::size_t i = 0;
    for (const auto& waypoint : route->waypoints)
        waypoint->name = names.at(i++);
    return route;
}

// Returns the first match, or null when no waypoint has the name. The route keeps ownership, so
// the pointer is good only as long as the waypoint is. Several callers dereference the result
// directly and must pass a name that exists.
COverlayMark* WaypointNamed(const COverlayRoute& route, const std::string& name)
{
    for (const auto& waypoint : route.waypoints) {
        if (waypoint->name == name)
            return waypoint.get();
    }
    return nullptr;
}

// Every text kind of the family on one page, in nautical units.
class GotoPage {
public:
    GotoPage()
    {
        // The units are set before the items are added, because some titles take their unit when
        // the item is made, as the VMG title does. The expected texts in the tests rest on these
        // four settings.
        g_units->distanceUnit = CUnits::kNauticalMiles;
        g_units->smallDistanceUnit = CUnits::kYards;
        g_units->speedUnit = CUnits::kKnots;
        g_units->bearingReference = CUnits::kTrueNorth;
        distance = &Add<Distance>();
        bearing = &Add<Bearing>();
        angle = &Add<Angle>();
        crossTrack = &Add<CrossTrack>();
        timeToGo = &Add<EstTimeToGo>();
        arrival = &Add<EstTimeOfArrival>();
        distanceToEnd = &Add<DistanceToEnd>();
        timeToEnd = &Add<EstTimeToEnd>();
        arrivalAtEnd = &Add<ETAatEnd>();
        vmgLeg = &Add<VMGParallelLeg>();
        vmgMark = &Add<VMGtoMark>();
        nextTurn = &Add<NextTurn>();
        waypoint = &Add<WaypointName>();
        percentage = &Add<PercentageToEnd>();
        comingUp = &Add<ComingUp>();
        // Attaching comes after the last Add, and the tests look up windows and live items after
        // it.
        fixture.Attach();
    }
    // A destructor's body runs before the members are destroyed, so the marks go while the page
    // and its items still exist.
    ~GotoPage() { MarkManager().DeleteAll(); }

    std::string Title(const CDisplayView::CItemSettings* settings)
    {
        return fixture.WindowOf<CTextViewAdaptor>(*settings)->title().toStdString();
    }
    std::string Value(const CDisplayView::CItemSettings* settings)
    {
        return fixture.WindowOf<CTextViewAdaptor>(*settings)->value().toStdString();
    }

    // The item's menu, as a right click opens it.
    CActionSheetMenu& MenuOf(const CDisplayView::CItemSettings* settings)
    {
        // Opening a menu appends it to the recorded ones, so the newest is at the back. An entry
        // that opens a further menu appends that one too, which is why tests read menus.back()
        // again after a choice.
        EXPECT_TRUE(fixture.Live(*settings).onRightClick(10, 10));
        return *menus.menus.back();
    }

    QmlPageFixture fixture { 640, 320, 510, 250 };
    RecordedMenus menus;
    // These pointers identify the items: Title, Value and MenuOf use them to find the live window
    // or item that belongs to the settings.
    CDisplayView::CItemSettings* distance;
    CDisplayView::CItemSettings* bearing;
    CDisplayView::CItemSettings* angle;
    CDisplayView::CItemSettings* crossTrack;
    CDisplayView::CItemSettings* timeToGo;
    CDisplayView::CItemSettings* arrival;
    CDisplayView::CItemSettings* distanceToEnd;
    CDisplayView::CItemSettings* timeToEnd;
    CDisplayView::CItemSettings* arrivalAtEnd;
    CDisplayView::CItemSettings* vmgLeg;
    CDisplayView::CItemSettings* vmgMark;
    CDisplayView::CItemSettings* nextTurn;
    CDisplayView::CItemSettings* waypoint;
    CDisplayView::CItemSettings* percentage;
    CDisplayView::CItemSettings* comingUp;

private:
    template <class Item> CDisplayView::CItemSettings& Add()
    {
        // Items fill columns of three from the top, 5 wide and 16 high, with rows 17 apart. The
        // item with index 7 gets column 7 / 3 = 2 and row 7 % 3 = 1, so it sits at x 10, y 17. The
        // fifteen items take five columns without overlapping.
        const std::int32_t index = m_count++;
        return fixture.Add(Placed<typename Item::CSettings>(index / 3 * 5, index % 3 * 17, 5, 16));
    }
    // Declared last but set to zero before the constructor's body runs, so Add can count on it
    // there.
    int m_count = 0;
};

// The texts of the menu's entries, its title first.
std::vector<std::string> EntryTexts(const CActionSheetMenu& menu)
{
    std::vector<std::string> texts;
    // Reads the direct children of the root; entries nested deeper would not show up in the list.
    for (const TreeViewNode* child : menu.root.children)
        texts.push_back(child->text);
    return texts;
}

void Choose(CActionSheetMenu& menu, const std::string& text)
{
    for (TreeViewNode* child : menu.root.children) {
        if (child->text == text) {
            // Activating an entry can open another menu or change the marks, so the loop is left
            // at once. The cast to a reference throws if the entry is not one that can be
            // activated.
            dynamic_cast<CActionSheetItem&>(*child).activate();
            return;
        }
    }
    ADD_FAILURE() << "no entry " << text;
}

// The own ship as the goto items read it: a GPS fix at noon, the averaged
// and GPS motion `knots` on `course`.
void SetOwnShipMotion(float course, float knots)
{
    // Sets the averaged and the GPS motion to the same values, so a test gets the same answer
    // whichever of the two an item reads. Nothing is published here: the items show the new motion
    // after the next record.
    COverlayGPSPosition& ship = OwnShip();
    ship.fixType = CDataGPSPosition::kGPSFix;
    ship.fixTime = NoonFirstOfJune2026();
    ship.averagedSpeed = knots;
    ship.averagedSpeedMeasured = true;
    ship.averagedCourse = course;
    ship.averagedDirection = UnitVector::FromDegrees(course);
    ship.SetCourseSpeed(course, knots);
    ship.SelectSource(false);
}

// A goto from the south towards the target: leg due north, the boat
// `metres` south of it on the leg.
CDataGotoMark GotoRecord(COverlayMark* target, float metres)
{
    CDataGotoMark navigation;
    navigation.measured = true;
    navigation.target = target;
    // The frame has its origin at the target, so a boat to the south has a negative Y. For 2,000 m
    // the boat and the start of the leg are both at Y -2,000 and the leg ends at 0. The leg's
    // normal points east, which makes a positive cross track lie to the right.
    navigation.frame.Init(target->latitude, target->longitude);
    navigation.distance = metres;
    navigation.bearing = 0.0f;
    navigation.boatY = -metres;
    navigation.toTargetY = 1.0f;
    navigation.legNormalX = 1.0f;
    navigation.legStartY = -metres;
    navigation.legLength = metres;
    return navigation;
}

TEST(GotoItems, FollowAGotoAlongFixesAndEmptyWhenItIsCancelled)
{
    GotoPage page;
    EXPECT_EQ(page.Title(page.distance), "Dist to WP");
    EXPECT_EQ(page.Title(page.vmgMark), "VMG to WP / kts") << "the speed unit when made";
    EXPECT_EQ(page.Value(page.comingUp), "Coming up...");

    const Place buoyPlace = At(0.0, 1000.0);
    COverlayMark* buoy = MarkAt(buoyPlace.lat, buoyPlace.lon, "Buoy");
    buoy->comment = "Red can";
    MarkManager().GotoMark(buoy);
    // Once the goto is set the titles name the target, but the unit and the value wait for a fix.
    const struct {
        CDisplayView::CItemSettings* item;
        const char* title;
    } unmeasured[] = {
        { page.distance, "Dist: Buoy" },
        { page.crossTrack, "X-Track" },
        { page.distanceToEnd, "Dist: Buoy" },
    };
    for (const auto& c : unmeasured) {
        EXPECT_EQ(page.Title(c.item), c.title);
        EXPECT_EQ(page.Value(c.item), "") << c.title << ", before a fix measured it";
    }
    EXPECT_EQ(page.Value(page.comingUp), "Buoy\n(Red can)");
    FixAt(0.0, 0.0, 0.0, 0.0, 6.0);

    // The boat is 1,000 m south of the buoy and heads for it at 6 knots: 1,000 / 1,852 gives 0.54
    // NM, and the whole speed counts as made good. The times need an averaged speed, the VMG items
    // do not. The next turn and the percentage stay empty because no route is followed.
    const struct {
        CDisplayView::CItemSettings* item;
        const char* title;
        const char* value;
    } going[] = {
        { page.distance, "Dist: Buoy / NM", "0.54" },
        { page.bearing, "Buoy bears / °T", "000" },
        { page.angle, "Turn to Buoy", "0°>" },
        { page.crossTrack, "X-Track / yds", "0.00>" },
        { page.timeToGo, "Time: Buoy", "---" }, // no averaged speed after one fix
        { page.arrival, "ETA: Buoy", "--:--" },
        { page.distanceToEnd, "Dist: Buoy / NM", "0.54" },
        { page.timeToEnd, "Time: Buoy", "---" },
        { page.vmgMark, "VMG to WP / kts", "6.0" },
        { page.vmgLeg, "VMG // Leg / kts", "6.0" },
        { page.nextTurn, "Turn After WP", "" },
        { page.waypoint, "Waypoint", "Buoy" },
        { page.percentage, "% Along Route", "" },
    };
    for (const auto& c : going) {
        EXPECT_EQ(page.Title(c.item), c.title);
        EXPECT_EQ(page.Value(c.item), c.value) << c.title;
    }
    EXPECT_EQ(page.Value(page.comingUp), "0.54 NM: Buoy\n(Red can)");

    // 92.6 m divided by 0.9144 is 101.3 yards, shown as 101. The arrowhead stands on the side of
    // the leg where the boat is: left when west of this northward leg, right when east of it.
    FixAt(1.0, -92.6, 500.0, 0.0, 6.0);
    EXPECT_EQ(page.Value(page.crossTrack), "<101") << "left of the leg, in the small unit";
    EXPECT_EQ(page.Title(page.crossTrack), "X-Track / yds");
    FixAt(2.0, 92.6, 500.0, 0.0, 6.0);
    EXPECT_EQ(page.Value(page.crossTrack), "101>");
    FixAt(3.0, 0.0, 600.0, 0.0, 6.0);

    // Cancels through the item's own menu, so the entry's action is tested together with its
    // effect on the other items.
    Choose(page.MenuOf(page.distance), "Cancel Navigation");
    const struct {
        CDisplayView::CItemSettings* item;
        const char* title;
    } cancelled[] = {
        { page.distance, "Dist to WP" },
        { page.bearing, "Bearing to WP" },
        { page.crossTrack, "X-Track / yds" },
        { page.timeToGo, "Time to WP" },
        { page.arrival, "ETA Next WP" },
        { page.distanceToEnd, "Dist to End" },
        { page.timeToEnd, "Time to ..." },
        { page.arrivalAtEnd, "ETA at End" },
        { page.vmgLeg, "VMG // Leg / kts" },
        { page.vmgMark, "VMG to WP / kts" },
        { page.waypoint, "Waypoint" },
    };
    for (const auto& c : cancelled) {
        EXPECT_EQ(page.Title(c.item), c.title);
        EXPECT_EQ(page.Value(c.item), "") << c.title;
    }
    EXPECT_EQ(page.Value(page.comingUp), "Coming up...");
    // The title changes with the cancel, but the turn is worked out when a direction arrives, so
    // the old value stays until the next fix brings one.
    EXPECT_EQ(page.Title(page.angle), "Turn");
    EXPECT_EQ(page.Value(page.angle), "0°>") << "until the next direction";
    FixAt(4.0, 0.0, 600.0, 0.0, 6.0);
    EXPECT_EQ(page.Value(page.angle), "");
}

TEST(GotoItems, FormatTheEdgesOfBearingTurnAndCrossTrack)
{
    GotoPage page;
    COverlayMark* buoy = MarkAt(kLat, kLon, "Buoy");
    CDataGotoMark navigation = GotoRecord(buoy, 1000.0f);
    // 359.6 rounds to 360, which has to appear as 000.
    navigation.bearing = 359.6f;
    Listener<CDataGotoMark>::Publish(navigation);
    EXPECT_EQ(page.Value(page.bearing), "000");
    EXPECT_EQ(page.Title(page.bearing), "Buoy bears / °T");

    // The turn is the bearing minus the direction, brought into the range from -180 to 180. For 10
    // and 350 that is -340, so 20 to the right; for 270 and 89 it is 181, so 179 to the left. At
    // exactly 180 the sign of the difference decides the side. 720.5 shows that directions beyond
    // a full circle are reduced too: half a degree left reads as 0.
    const struct {
        float bearing;
        float direction;
        const char* turn;
    } turns[] = {
        { 10.0f, 350.0f, "20°>" },
        { 350.0f, 10.0f, "<20°" },
        { 180.0f, 0.0f, "180°>" },
        { 0.0f, 180.0f, "<180°" },
        { 12.0f, 12.0f, "0°>" },
        { 270.0f, 89.0f, "<179°" },
        { 90.0f, 271.0f, "179°>" },
        { 0.0f, 720.5f, "0°>" },
    };
    for (const auto& c : turns) {
        navigation.bearing = c.bearing;
        Listener<CDataGotoMark>::Publish(navigation);
        // The direction has to follow the record, because the turn is renewed by the direction and
        // uses the bearing last published.
        PublishDirection(c.direction);
        EXPECT_EQ(page.Value(page.angle), c.turn) << c.bearing << " from " << c.direction;
    }
    CDataSpeedDirection still;
    Listener<CDataSpeedDirection>::Publish(still);
    EXPECT_EQ(page.Value(page.angle), "") << "no direction";

    // The size of the offset picks the unit, and the title changes with it: 92.6 m is shown in
    // yards, while 926 m is 0.50 NM. Zero counts as the right side.
    const struct {
        float metres;
        const char* title;
        const char* value;
    } crossTracks[] = {
        { -92.6f, "X-Track / yds", "<101" },
        { 92.6f, "X-Track / yds", "101>" },
        { -1852.0f * 0.5f, "X-Track / NM", "<0.50" },
        { 0.0f, "X-Track / yds", "0.00>" },
    };
    for (const auto& c : crossTracks) {
        navigation.crossTrack = c.metres;
        Listener<CDataGotoMark>::Publish(navigation);
        EXPECT_EQ(page.Value(page.crossTrack), c.value) << c.metres;
        EXPECT_EQ(page.Title(page.crossTrack), c.title) << c.metres;
    }
}

TEST(GotoItems, TimesAndArrivalsFollowTheSpeedMadeGood)
{
    GotoPage page;
    COverlayMark* buoy = MarkAt(kLat, kLon, "Buoy");
    // At 6 knots the boat makes 3.087 m/s, so 2,000 m take 648 s, or 10:48. 12 knots at 60° off
    // the leg make good 12 × cos 60° = 6 knots and give the same time. Sailing away leaves a
    // negative VMG but no time or arrival.
    const struct {
        float course;
        float knots;
        const char* time;
        const char* arrival;
        const char* vmg;
    } cases[] = {
        { 0.0f, 6.0f, "10:48", "12:10pm", "6.0" }, // 2 km at 6 kn from noon
        { 0.0f, 0.05f, "---", "--:--", "" }, // too slow for a direction, so no speed
        { 180.0f, 6.0f, "---", "--:--", "-6.0" },
        { 60.0f, 12.0f, "10:48", "12:10pm", "6.0" },
    };
    for (const auto& c : cases) {
        SetOwnShipMotion(c.course, c.knots);
        CDataGotoMark navigation = GotoRecord(buoy, 2000.0f);
        Listener<CDataGotoMark>::Publish(navigation);
        EXPECT_EQ(page.Value(page.timeToGo), c.time) << c.course << " at " << c.knots;
        EXPECT_EQ(page.Value(page.arrival), c.arrival) << c.course << " at " << c.knots;
        // The leg runs straight to the target from the boat, so the speed along the leg and the
        // speed towards the mark are equal here.
        EXPECT_EQ(page.Value(page.vmgLeg), c.vmg) << c.course << " at " << c.knots;
        EXPECT_EQ(page.Value(page.vmgMark), c.vmg) << c.course << " at " << c.knots;
    }
    // The motion of the last case is left in place, so the empty VMG comes from the missing fix
    // alone. The record is published again to make the items read the ship anew.
    OwnShip().fixType = CDataGPSPosition::kNoFix;
    CDataGotoMark navigation = GotoRecord(buoy, 2000.0f);
    Listener<CDataGotoMark>::Publish(navigation);
    EXPECT_EQ(page.Value(page.vmgMark), "") << "no fix";
    EXPECT_EQ(page.Value(page.timeToGo), "---");
}

TEST(GotoItems, FollowARouteToItsEnd)
{
    GotoPage page;
    COverlayRoute* route = RouteNorth({ 0.0, 6000.0, 10000.0 }, { "Start", "Mid", "End" });
    MarkManager().FollowRoute(route);
    // The boat is 4,250 m along a route of 10,000 m. What remains is 1,750 m to Mid and 4,000 m on
    // to End, together 5,750 m or 3.10 NM, and the 42.5% behind it reads as 42%.
    FixAt(0.0, 0.0, 4250.0, 0.0, 6.0);
    ASSERT_EQ(MarkManager().Navigation().target, WaypointNamed(*route, "Mid"));
    EXPECT_EQ(page.Value(page.percentage), "42%") << "1,750 m short of a target 4,000 m before the end";
    EXPECT_EQ(page.Title(page.distanceToEnd), "Dist: End / NM");
    EXPECT_EQ(page.Value(page.distanceToEnd), "3.10");
    EXPECT_EQ(page.Title(page.timeToEnd), "Time: End");
    EXPECT_EQ(page.Title(page.arrivalAtEnd), "ETA: End");
    EXPECT_EQ(page.Title(page.distance), "Dist: Mid / NM");
    EXPECT_EQ(page.Value(page.nextTurn), "0°>") << "the end lies straight on";

    EXPECT_EQ(EntryTexts(page.MenuOf(page.waypoint)),
        (std::vector<std::string> { "Goto Mark...", "Follow Route...", "Reverse Route", "Cancel Navigation" }));
    // The entry is offered while a route is followed. It reverses the waypoints of the same route
    // object, so the pointer held here sees the new order.
    Choose(*page.menus.menus.back(), "Reverse Route");
    EXPECT_EQ(WaypointNames(*route), (std::vector<std::string> { "End", "Mid", "Start" }));

    // The record goes straight to the items and not through the mark manager. Its route is 0.5 m
    // long, too short for a meaningful share, so the percentage is left empty.
    COverlayRoute* tiny = RouteAtOffsets(kLat, kLon, { { 0.0, 0.0 }, { 0.0, 0.5 } });
    CDataGotoMark navigation = GotoRecord(tiny->waypoints.back().get(), 0.5f);
    navigation.route = tiny;
    Listener<CDataGotoMark>::Publish(navigation);
    EXPECT_EQ(page.Value(page.percentage), "") << "a route of half a metre";
}

TEST(GotoItems, TheTurnAfterTheTargetKeepsItsValueNearTheNextWaypoint)
{
    GotoPage page;
    const Place a = At(0.0, 0.0), b = At(0.0, 1000.0), c = At(1000.0, 1000.0);
    COverlayRoute* route = RouteThrough({ { a.lat, a.lon }, { b.lat, b.lon }, { c.lat, c.lon } });
    MarkManager().FollowRoute(route);
    // From 500 m north on the first leg, c lies 1,000 m east and 500 m north. The turn is measured
    // from the boat's present position and course, so it is not the 90° corner at b.
    FixAt(0.0, 0.0, 500.0, 0.0, 6.0);
    ASSERT_EQ(MarkManager().Navigation().next, route->waypoints.back().get());
    EXPECT_EQ(page.Value(page.nextTurn), "64°>")
        << "the next waypoint 1,000 m east and 500 m north, 63.4° in whole degrees of the table";

    CDataGotoMark navigation = MarkManager().Navigation();
    // The boat's coordinates are relative to the target b, so c is converted into that frame first
    // and the boat then placed 3 m west of it. So close to the waypoint its direction means
    // little, and the item keeps the last value. Without a next waypoint it goes empty.
    navigation.frame.ToXY(c.lat, c.lon, navigation.boatX, navigation.boatY);
    navigation.boatX -= 3.0;
    Listener<CDataGotoMark>::Publish(navigation);
    EXPECT_EQ(page.Value(page.nextTurn), "64°>") << "3 m from the next waypoint";
    navigation.next = nullptr;
    Listener<CDataGotoMark>::Publish(navigation);
    EXPECT_EQ(page.Value(page.nextTurn), "");
}

// On a long leg the flat frame of the target bends the direction towards
// it: every item takes the geodesic's, as the bearing does.
TEST(GotoItems, OnLongLegsEveryItemAgreesWithTheBearing)
{
    GotoPage page;
    const std::vector<GeodesicCase> cases = GeodesicCases(OSTREL_TEST_DATA_DIR);
    // Guards against a missing or cut-off data file, with which the loop below would pass after
    // checking little or nothing.
    ASSERT_GE(cases.size(), 10u);
    for (const GeodesicCase& c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.latitude1 << " " << c.longitude1 << " to " << c.latitude2 << " " << c.longitude2);
        const auto course = static_cast<float>(c.bearing);
        // The boat travels exactly along the geodesic's first bearing, so the turn must be 0 and
        // the whole 10 knots must count as made good. A direction taken from the flat frame would
        // differ on legs this long.
        SetOwnShipMotion(course, 10.0f);
        COverlayMark* target = MarkAt(c.latitude2, c.longitude2, "Far");
        MarkManager().GotoMark(target);
        PublishOwnFix(c.latitude1, c.longitude1, course, 10.0f);
        PublishDirection(course);
        // Rounding can give 360, which the remainder turns into 000, as the item shows it.
        EXPECT_EQ(page.Value(page.bearing), FormatString("%03d", static_cast<int>(std::lround(c.bearing)) % 360));
        EXPECT_EQ(page.Value(page.angle), "0°>");
        EXPECT_EQ(page.Value(page.vmgMark), "10.0") << "heading straight for the target";

        // The target as the waypoint after another one far off.
        CDataGotoMark navigation = MarkManager().Navigation();
        // The stand-by target is put in the other hemisphere, far from the real one, so a turn
        // computed in its flat frame would be visibly wrong.
        COverlayMark* before = MarkAt(c.latitude2 > 0.0 ? -60.0 : 60.0, c.longitude2, "Before");
        navigation.target = before;
        // The frame is set to the new target before the boat is converted, because boatX and boatY
        // have meaning only in the frame of the record's target.
        navigation.frame.Init(before->latitude, before->longitude);
        navigation.frame.ToXY(c.latitude1, c.longitude1, navigation.boatX, navigation.boatY);
        navigation.next = target;
        Listener<CDataGotoMark>::Publish(navigation);
        EXPECT_EQ(page.Value(page.nextTurn), "0°>") << "heading straight for the waypoint after";
    }
}

TEST(GotoItems, ComingUpListsTheWaypointsAheadWithTheirComments)
{
    GotoPage page;
    COverlayRoute* route = RouteNorth({ 0.0, 1000.0, 3000.0, 4500.0 }, { "A", "B", "C", "D" });
    WaypointNamed(*route, "D")->comment = "Fuel dock";
    MarkManager().FollowRoute(route);
    // The distances run along the route from the boat: 500 m to B is 0.27 NM, 2,000 m more to C
    // makes 1.35, and 1,500 m more to D makes 2.16. A comment goes on its own line below the
    // waypoint.
    FixAt(0.0, 0.0, 500.0, 0.0, 6.0);
    ASSERT_EQ(MarkManager().Navigation().target, WaypointNamed(*route, "B"));
    EXPECT_EQ(page.Value(page.comingUp), "0.27 NM: B\n1.35 NM: C\n2.16 NM: D\n(Fuel dock)");

    CDataGotoMark navigation = MarkManager().Navigation();
    // The copied record still holds the 500 m measured to B, so A is listed at 0.27 NM and the leg
    // lengths are added from there: 1,500 m gives 0.81 for B.
    navigation.target = WaypointNamed(*route, "A");
    Listener<CDataGotoMark>::Publish(navigation);
    EXPECT_EQ(page.Value(page.comingUp), "0.27 NM: A\n0.81 NM: B\n1.89 NM: C\n2.70 NM: D\n(Fuel dock)")
        << "from the first waypoint";

    COverlayMark* elsewhere = MarkAt(kLat, kLon, "Elsewhere");
    navigation.target = elsewhere;
    Listener<CDataGotoMark>::Publish(navigation);
    EXPECT_EQ(page.Value(page.comingUp), "?") << "a target on no leg";

    std::vector<double> norths;
    std::vector<std::string> names;
    // Ten waypoints 1,000 m apart, named K to T. Starting at L with 500 m to go, Q is the sixth
    // entry at 5,500 m or 2.97 NM; its comment makes a seventh line, and R, S and T are left out.
    for (int i = 0; i < 10; ++i) {
        norths.push_back(i * 1000.0);
        names.push_back(std::string(1, static_cast<char>('K' + i)));
    }
    COverlayRoute* longRoute = RouteNorth(norths, names);
    WaypointNamed(*longRoute, "Q")->comment = "Lock";
    navigation.route = longRoute;
    navigation.target = WaypointNamed(*longRoute, "L");
    Listener<CDataGotoMark>::Publish(navigation);
    EXPECT_EQ(
        page.Value(page.comingUp), "0.27 NM: L\n0.81 NM: M\n1.35 NM: N\n1.89 NM: O\n2.43 NM: P\n2.97 NM: Q\n(Lock)")
        << "an entry that starts on the sixth line ends the text with its comment";
}

TEST(GotoItems, TheMenusOfferTheNearestMarksAndRoutes)
{
    GotoPage page;
    // The fix gives the boat a position, from which the menus below rank marks and routes by
    // distance.
    FixAt(0.0, 0.0, 0.0, 0.0, 0.0);
    {
        RecordedMessageBoxes boxes;
        Choose(page.MenuOf(page.bearing), "Goto Mark...");
        // The first choice showed a message box and opened no menu, so the back of the list is
        // still the item's own menu.
        Choose(*page.menus.menus.back(), "Follow Route...");
        // Stops the test here if a box is missing, since the checks below index both.
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].title, "No Marks");
        EXPECT_EQ(boxes.boxes[0].text, "No marks have been created");
        EXPECT_EQ(boxes.boxes[1].title, "No Routes");
        EXPECT_EQ(boxes.boxes[1].text, "No routes have been created");
        EXPECT_EQ(page.menus.menus.size(), 1u) << "no menu of marks or routes";
    }

    // The marks are created farthest first and the jetty, 50 m away, last, so a list in order of
    // creation would fail. Of the ten marks M8 and M9 drop out.
    for (int i = 9; i >= 1; --i) {
        const Place place = At(0.0, i * 100.0);
        MarkAt(place.lat, place.lon, "M" + std::to_string(i));
    }
    const Place jettyPlace = At(50.0, 0.0);
    COverlayMark* jetty = MarkAt(jettyPlace.lat, jettyPlace.lon, "Jetty: north");
    EXPECT_EQ(EntryTexts(page.MenuOf(page.bearing)), (std::vector<std::string> { "Goto Mark...", "Follow Route..." }));
    Choose(*page.menus.menus.back(), "Goto Mark...");
    EXPECT_EQ(EntryTexts(*page.menus.menus.back()),
        (std::vector<std::string> { "Goto Mark", "Jetty: north", "M1", "M2", "M3", "M4", "M5", "M6", "M7" }))
        << "the eight nearest, nearest first, a colon opening no submenu";
    Choose(*page.menus.menus.back(), "Jetty: north");
    EXPECT_EQ(MarkManager().Navigation().target, jetty);
    EXPECT_EQ(EntryTexts(page.MenuOf(page.bearing)),
        (std::vector<std::string> { "Goto Mark...", "Follow Route...", "Cancel Navigation" }));

    // The farther route is created first, so the expected order can come only from distance: from
    // the boat, Near begins at 200 m and Far at 3,000 m.
    COverlayRoute* far = RouteNorth({ 3000.0, 4000.0 }, { "F1", "F2" });
    far->name = "Far";
    COverlayRoute* near = RouteNorth({ 200.0, 2000.0 }, { "N1", "N2" });
    near->name = "Near";
    Choose(page.MenuOf(page.bearing), "Follow Route...");
    EXPECT_EQ(EntryTexts(*page.menus.menus.back()), (std::vector<std::string> { "Follow Route", "Near", "Far" }));
    Choose(*page.menus.menus.back(), "Far");
    EXPECT_EQ(MarkManager().Navigation().route, far);

    // The menu must be open before the mark is deleted, so that its entry outlives the mark.
    // Choosing that entry then has to leave the navigation on the route Far.
    Choose(page.MenuOf(page.bearing), "Goto Mark...");
    MarkManager().DeleteMark(jetty);
    Choose(*page.menus.menus.back(), "Jetty: north");
    EXPECT_EQ(MarkManager().Navigation().route, far) << "a mark deleted while the menu showed is not steered for";
}

} // namespace
