/*
 * Exercises routes first as plain data (measuring, reversing, splitting, joining, renaming
 * waypoints) and then as something drawn by tapping on a chart. Two lengths run through the
 * geometry tests: ComputeLength sums the steps between successive waypoints, while GetLength goes
 * by the legs, which leave out waypoints too close to the last one kept. Changes are observed
 * through ChangeLog, which is created after a route is built so that the building does not appear
 * among the recorded states. Routes, the default waypoint and the route being drawn all belong to
 * the manager that MarkManager() returns, so names such as "R1" depend on what was created before.
 */
#include "overlays/base/ScreenTransform.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkSettings.h"
#include "shell/DoneButton.h"
#include "shell/MessageBoxes.h"
#include "shell/StatusText.h"
#include "tests/core/geo/GeodesicCases.h"
#include "tests/overlays/marks/MarkTestPlace.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace ostrel::test;

TEST(Route, LegsJoinWaypointsMoreThanFiveMetresApart)
{
    struct Case {
        const char* what;
        std::vector<Place> offsets; // metres east, north
        std::size_t legs;
        double length; // GetLength
        double computed; // ComputeLength
    };
    // The 5 m limit is measured from the last waypoint kept, not from the one just before. With
    // offsets (0,0), (4,0), (4,4) the second is 4 m from the start and is skipped; the third is
    // sqrt(32) = 5.657 m from the start and ends the one leg. ComputeLength still counts both
    // steps, 4 + 4 = 8. In the row where all lie within 5 m, the last is sqrt(18) = 4.24 m away,
    // so there is no leg at all.
    const Case cases[] = {
        { "one waypoint", { { 0, 0 } }, 0, 0.0, 0.0 },
        { "3 m apart", { { 0, 0 }, { 0, 3 } }, 0, 0.0, 3.0 },
        { "all within 5 m", { { 0, 0 }, { 3, 0 }, { 3, 3 } }, 0, 0.0, 6.0 },
        { "within 5 m of the start, not of each other", { { 0, 0 }, { 4, 0 }, { 4, 4 } }, 1, 5.657, 8.0 },
        { "a close one skipped", { { 0, 0 }, { 3, 0 }, { 100, 0 } }, 1, 100.0, 100.0 },
        { "two legs", { { 0, 0 }, { 0, 100 }, { 200, 100 } }, 2, 300.0, 300.0 },
        { "there and back", { { 0, 0 }, { 0, 1000 }, { 0, 0 } }, 2, 2000.0, 2000.0 },
    };
    for (const Case& c : cases) {
        COverlayRoute* route = RouteAtOffsets(kLat, kLon, c.offsets);
        EXPECT_EQ(route->BuildLegCache(), c.legs) << c.what;
        EXPECT_NEAR(route->GetLength(), c.length, 0.01) << c.what;
        EXPECT_NEAR(route->ComputeLength(), c.computed, 0.01) << c.what;
    }

    // The second waypoint, 3 m from the first, ends no leg. That leaves a leg of 100 m east and
    // one of 200 m north, so leg indices and waypoint indices differ from here on.
    COverlayRoute* route = RouteAtOffsets(kLat, kLon, { { 0, 0 }, { 3, 0 }, { 100, 0 }, { 100, 200 } });
    const std::vector<COverlayRoute::Leg>& legs = route->Legs();
    ASSERT_EQ(legs.size(), 2u);
    auto waypoint = route->waypoints.begin();
    const COverlayMark* first = (waypoint++)->get();
    const COverlayMark* close = (waypoint++)->get();
    const COverlayMark* third = (waypoint++)->get();
    const COverlayMark* last = waypoint->get();
    EXPECT_EQ(legs[0].end, third);
    // The direction has x pointing east, so a leg due east gives 1.
    EXPECT_NEAR(legs[0].direction.x, 1.0, 1e-9);
    // distanceAfter is what remains of the route beyond the end of the leg: 200 m after the first,
    // nothing after the last.
    EXPECT_NEAR(legs[0].distanceAfter, 200.0, 0.01);
    EXPECT_EQ(legs[1].distanceAfter, 0.0);
    EXPECT_EQ(route->DistanceFromStart(first), 0.0);
    EXPECT_EQ(route->DistanceFromStart(close), 0.0) << "a waypoint that ends no leg";
    EXPECT_NEAR(route->DistanceFromStart(third), 100.0, 0.01);
    EXPECT_NEAR(route->DistanceFromStart(last), 300.0, 0.01);
    // Neighbours are found in the waypoint list, not in the legs, so the skipped waypoint is still
    // returned. The ends of the route, and a mark that is not part of it, give null.
    EXPECT_EQ(route->NextWaypoint(first), close);
    EXPECT_EQ(route->NextWaypoint(last), nullptr);
    EXPECT_EQ(route->PreviousWaypoint(first), nullptr);
    EXPECT_EQ(route->PreviousWaypoint(third), close);
    COverlayMark* stranger = MarkAt(kLat, kLon);
    EXPECT_EQ(route->NextWaypoint(stranger), nullptr);
    std::vector<PlanePoint> positions;
    route->WaypointPositions(positions);
    // All four waypoints are listed although there are two legs, with longitude in x and latitude
    // in y.
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[0].x, first->longitude);
    EXPECT_EQ(positions[0].y, first->latitude);
}

TEST(Route, LegsAcrossTheAntimeridianMeasureTheShortWay)
{
    // 0.2 degrees of longitude at 10 degrees north: 21.9 km, not 38,000 km.
    COverlayRoute* route = RouteThrough({ { 10.0, 179.9 }, { 10.0, -179.9 }, { 10.1, -179.8 } });
    // The second step covers 0.1 degrees both ways, about 11.1 km north and 11.0 km east, or 15.6
    // km. Together with the first 21.9 km this makes some 37.5 km, inside the two bounds below.
    const double step = route->ComputeLength();
    EXPECT_GT(step, 21000.0 + 15000.0);
    EXPECT_LT(step, 21950.0 + 16000.0);
    ASSERT_EQ(route->BuildLegCache(), 2u);
    // The tolerance is a thousandth of the length, about 37 m here, because the two ways of
    // measuring need not agree exactly over legs this long.
    EXPECT_NEAR(route->GetLength(), step, step * 1e-3) << "the legs measure as the whole route";
    EXPECT_NEAR(route->Legs()[0].length, 21.9e3, 100.0);
    EXPECT_NEAR(route->Legs()[0].direction.x, 1.0, 1e-6) << "eastwards across 180";
}

TEST(Route, LengthsAgreeWithGeodSolveLegByLeg)
{
    // Each line holds a name, the total length, the leg lengths joined by commas, and the
    // waypoints.
    std::ifstream table(std::string(OSTREL_TEST_DATA_DIR) + "/geodesic/route_lengths.tsv");
    std::string line;
    int routes = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string legText;
        std::string waypointText;
        double expected = 0.0;
        // The name is read up to the tab, so it may contain blanks. The std::ws that follows the
        // leg lengths eats the separator, and the rest of the line, blanks included, is the
        // waypoint list.
        std::getline(fields, name, '\t');
        fields >> expected >> legText >> std::ws;
        std::getline(fields, waypointText);
        std::vector<double> legLengths;
        std::istringstream legField(legText);
        for (std::string leg; std::getline(legField, leg, ',');)
            legLengths.push_back(std::stod(leg));
        std::vector<Place> places;
        for (const GeoPosition& position : PositionList(waypointText))
            places.push_back({ position.latitude, position.longitude });
        SCOPED_TRACE(name);
        COverlayRoute* route = RouteThrough(places);
        EXPECT_NEAR(route->ComputeLength(), expected, 0.01);
        // Must stop the test on a mismatch, since the loop below indexes Legs() by the number of
        // expected legs.
        ASSERT_EQ(route->BuildLegCache(), legLengths.size());
        EXPECT_NEAR(route->GetLength(), expected, 0.01);
        // Starts at the whole length and loses one leg per round. Legs of 100 and 200 would give
        // 300, then 200, then 0, which is also what distanceAfter should read, and the total minus
        // it is the distance from the start.
        double after = expected;
        for (std::size_t i = 0; i < legLengths.size(); ++i) {
            const COverlayRoute::Leg& leg = route->Legs()[i];
            after -= legLengths[i];
            EXPECT_NEAR(leg.length, legLengths[i], 0.01) << "leg " << i;
            EXPECT_NEAR(leg.distanceAfter, after, 0.01) << "leg " << i;
            EXPECT_NEAR(route->DistanceFromStart(leg.end), expected - after, 0.01) << "leg " << i;
        }
        ++routes;
    }
    // Without this count a table that cannot be opened would pass, because the loop would never
    // run.
    EXPECT_EQ(routes, 5);
}

TEST(Route, ReversingTurnsTheWaypointsAndTheName)
{
    struct Case {
        const char* name;
        const char* reversed;
    };
    // The name is cut at each " to " and the pieces are put back in opposite order. A name without
    // that separator is one piece and stays the same. In " to Cove" the first piece is empty, so
    // it ends up last and leaves "Cove to ".
    const Case cases[] = {
        { "Bay to Cove to Reef", "Cove to Reef to Bay" },
        { "Bay to Cove", "Cove to Bay" },
        { "R1", "R1" },
        { " to Cove", "Cove to " },
    };
    for (const Case& c : cases) {
        COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon }, { kLat + 0.02, kLon } }, c.name);
        const std::vector<std::string> names = WaypointNames(*route);
        ChangeLog log;
        route->Reverse();
        EXPECT_EQ(route->name, c.reversed);
        EXPECT_EQ(WaypointNames(*route), std::vector<std::string>(names.rbegin(), names.rend()));
        // One geometry change is published for the route, and one for the waypoint that is now in
        // front, which was the last before.
        EXPECT_EQ(log.StatesOf(route), std::vector<std::uint32_t> { COverlayObject::kGeometryChanged });
        EXPECT_EQ(log.StatesOf(route->waypoints.front().get()),
            std::vector<std::uint32_t> { COverlayObject::kGeometryChanged });
    }
}

TEST(Route, SplittingMovesTheWaypointsAfterTheSplitIntoANewRoute)
{
    CMarkManager& manager = MarkManager();
    struct Case {
        const char* what;
        int splitAt; // index of the waypoint, -1 for one of another route
        std::vector<std::string> kept;
        std::vector<std::string> split;
    };
    // The waypoint at the split ends up in both routes: the old one keeps it as its end and the
    // new one begins with a copy. Splitting at the first therefore leaves a route of one waypoint,
    // and splitting at the last makes a new route that holds just the copy.
    const Case cases[] = {
        { "in the middle", 1, { "R1P1", "R1P2" }, { "R1P2", "R1P3", "R1P4" } },
        { "at the last", 3, { "R1P1", "R1P2", "R1P3", "R1P4" }, { "R1P4" } },
        { "at the first", 0, { "R1P1" }, { "R1P1", "R1P2", "R1P3", "R1P4" } },
        { "another route's", -1, { "R1P1", "R1P2", "R1P3", "R1P4" }, {} },
    };
    for (const Case& c : cases) {
        // Each case needs an empty manager, as the number of routes is compared below.
        manager.DeleteAll();
        COverlayRoute* route = RouteThrough(
            { { kLat, kLon }, { kLat + 0.01, kLon }, { kLat + 0.02, kLon }, { kLat + 0.03, kLon } }, "R1");
        route->colour = QColor(1, 2, 3);
        route->lineWidth = 5.0f;
        route->linePattern = 2;
        route->category = "Trips:2026";
        COverlayRoute* other = RouteThrough({ { kLat, kLon }, { kLat, kLon + 0.1 } });
        COverlayMark& waypoint
            = c.splitAt < 0 ? *other->waypoints.front() : **std::next(route->waypoints.begin(), c.splitAt);
        const COverlayRoute* split = manager.SplitRouteAt(*route, waypoint);
        EXPECT_EQ(WaypointNames(*route), c.kept) << c.what;
        // A waypoint of another route is refused: the result is null, the waypoints stay and no
        // route is added.
        if (c.split.empty()) {
            EXPECT_EQ(split, nullptr) << c.what;
            EXPECT_EQ(manager.GetRoutes().size(), 2u) << c.what;
            continue;
        }
        ASSERT_NE(split, nullptr) << c.what;
        EXPECT_EQ(split->name, "R1-split");
        EXPECT_EQ(WaypointNames(*split), c.split) << c.what;
        EXPECT_EQ(split->colour, QColor(1, 2, 3));
        EXPECT_EQ(split->lineWidth, 5.0f);
        EXPECT_EQ(split->linePattern, 2u);
        EXPECT_EQ(split->category, "Trips:2026");
        EXPECT_EQ(manager.GetRoutes().back().get(), split);
        EXPECT_NE(split->waypoints.front().get(), &waypoint) << "the first is a copy";
        EXPECT_EQ(split->waypoints.front()->latitude, waypoint.latitude);
        // Waypoints that moved must point back to their new route, and the flag word is compared
        // whole, so no other flag may be set on them.
        for (const auto& moved : split->waypoints) {
            EXPECT_EQ(moved->route, split);
            EXPECT_EQ(moved->FlagWord(), COverlayObject::kRouteWaypoint);
        }
    }
}

TEST(Route, JoiningAppendsTheSourceAndDeletesIt)
{
    CMarkManager& manager = MarkManager();
    COverlayRoute* destination = RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon } }, "A");
    COverlayRoute* source = RouteThrough({ { kLat + 0.02, kLon }, { kLat + 0.03, kLon } }, "B");
    const std::vector<std::string> before = WaypointNames(*destination);

    manager.JoinRoutes(*destination, *destination);
    EXPECT_EQ(WaypointNames(*destination), before) << "a route joined with itself stays as it was";
    EXPECT_FALSE(destination->deleted);

    COverlayRoute* empty = RouteThrough({}, "C");
    manager.JoinRoutes(*destination, *empty);
    EXPECT_FALSE(empty->deleted) << "an empty source changes nothing";

    // The names are collected before joining, because joining empties the source.
    std::vector<std::string> expected = before;
    for (const std::string& name : WaypointNames(*source))
        expected.push_back(name);
    manager.JoinRoutes(*destination, *source);
    EXPECT_EQ(WaypointNames(*destination), expected);
    for (const auto& waypoint : destination->waypoints)
        EXPECT_EQ(waypoint->route, destination);
    // The source can still be read after the join: it is marked as deleted and has given up its
    // waypoints.
    EXPECT_TRUE(source->deleted);
    EXPECT_TRUE(source->waypoints.empty());
    // The joined route has three steps of 0.01 degrees of latitude, about 3.3 km. Legs left from
    // before the join would still give 1.1 km.
    EXPECT_NEAR(destination->GetLength(), destination->ComputeLength(), 0.01) << "the legs were built again";
}

TEST(Route, AWaypointTemplateRenamesAndRecoloursTheWaypoints)
{
    CMarkManager& manager = MarkManager();
    COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon }, { kLat + 0.02, kLon } }, "Bay");
    COverlayMark pattern(COverlayMark::NoTemplate {});
    // "%R" becomes the name of the route and "#" the position of the waypoint, counted from 1, so
    // the second one is "Bay-2".
    pattern.name = "%R-#";
    pattern.iconName = "Buoy_can";
    pattern.colour = QColor(0, 200, 0);
    ChangeLog log;
    manager.ApplyWaypointTemplate(*route, pattern);
    EXPECT_EQ(WaypointNames(*route), (std::vector<std::string> { "Bay-1", "Bay-2", "Bay-3" }));
    for (const auto& waypoint : route->waypoints) {
        EXPECT_EQ(waypoint->iconName, "Buoy_can");
        EXPECT_EQ(waypoint->colour, QColor(0, 200, 0));
        EXPECT_EQ(log.StatesOf(waypoint.get()), std::vector<std::uint32_t> { COverlayObject::kAttributesChanged });
    }

    pattern.name.clear();
    pattern.iconName = "Dot";
    manager.ApplyWaypointTemplate(*route, pattern);
    EXPECT_EQ(WaypointNames(*route), (std::vector<std::string> { "Bay-1", "Bay-2", "Bay-3" }))
        << "without a name the names stay";
    EXPECT_EQ(route->waypoints.back()->iconName, "Dot");

    // Saving first clears the unsaved state, so that RoutesDirty below can be put down to the
    // change of the pattern.
    ASSERT_TRUE(manager.Save());
    log.entries.clear();
    pattern.name = "WP #";
    // Given the default route, the same call changes the pattern for later waypoints instead of a
    // route on the chart. "WP #" has no "%R", so the second waypoint of "Reef" becomes plain "WP
    // 2".
    manager.ApplyWaypointTemplate(manager.DefaultRoute(), pattern);
    EXPECT_EQ(manager.DefaultWaypoint().name, "WP #") << "the template becomes the waypoint pattern";
    EXPECT_EQ(manager.DefaultWaypoint().iconName, "Dot");
    EXPECT_TRUE(log.entries.empty()) << "nothing is published";
    EXPECT_TRUE(manager.RoutesDirty());
    COverlayRoute* next = RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon } }, "Reef");
    EXPECT_EQ(next->waypoints.back()->name, "WP 2");
}

// Shows a chart centred on kLat, kLon for the tests that tap. The status handler captures the
// fixture, so TearDown must remove it before the fixture goes, and it clears the Done action so
// that none is left for the next test.
class RouteDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 0.2 degrees over 1024 pixels puts a tap 0.01 degrees away about 51 chart pixels from the
        // middle.
        m_view = std::make_unique<ChartViewFixture>(
            chartwriter::LatLonBox { kLat - 0.1, kLat + 0.1, kLon - 0.1, kLon + 0.1 }, 1024, 1024);
        m_view->ShowAt(512.0, 512.0, 200.0, 200.0, 400.0, 400.0);
        SetStatusTextHandler([this](const std::string& text) { m_status = text; });
    }
    void TearDown() override
    {
        SetStatusTextHandler(nullptr);
        ClearDoneButtonAction();
    }

    // Taps the screen point of the position, `dx` pixels to the right.
    bool Tap(COverlayRoute& route, double lat, double lon)
    {
        // A tap carries the same point in three forms: screen, chart pixel and position. The
        // result is that of OnTap, false when the route does not take the tap.
        double pixel[2];
        EXPECT_TRUE(m_view->Georef().LatLongToPixel(lat, lon, pixel));
        const PlanePoint screen = m_view->Transform().WorldToScreen(pixel[0], pixel[1]);
        return route.OnTap(*m_view, OverlayPointer { screen, { pixel[0], pixel[1] }, lat, lon });
    }

    std::unique_ptr<ChartViewFixture> m_view;
    std::string m_status;
    ostrel::test::RecordedMessageBoxes m_boxes;
};

TEST_F(RouteDrawing, TapsAddNamedWaypointsUntilDone)
{
    CMarkManager& manager = MarkManager();
    COverlayRoute* route = manager.StartRouteDrawing({});
    EXPECT_EQ(route->name, "R1");
    EXPECT_EQ(manager.RouteBeingDrawn(), route);
    EXPECT_TRUE(HasDoneButtonAction());
    EXPECT_EQ(m_boxes.Hints(), std::vector<std::string> { CMarkManager::kRouteCreateHint });
    EXPECT_TRUE(MarkSettings().routeCreateHint);

    ChangeLog log;
    EXPECT_TRUE(Tap(*route, kLat, kLon));
    EXPECT_TRUE(Tap(*route, kLat + 0.01, kLon));
    EXPECT_EQ(WaypointNames(*route), (std::vector<std::string> { "R1P1", "R1P2" }));
    EXPECT_EQ(route->waypoints.back()->iconName, manager.DefaultWaypoint().iconName);
    EXPECT_EQ(route->waypoints.back()->FlagWord(), COverlayObject::kRouteWaypoint);
    // The status text may arrive after the tap returns, so the test waits for it before reading
    // it.
    EXPECT_TRUE(WaitUntil([this] { return !m_status.empty(); }));
    EXPECT_EQ(m_status.rfind("Total distance: ", 0), 0u) << m_status;
    const std::vector<std::uint32_t> firstStates = log.StatesOf(route->waypoints.front().get());
    EXPECT_EQ(firstStates.back(), COverlayObject::kGeometryChanged) << "the first waypoint was not published again";
    EXPECT_EQ(firstStates.size(), 2u) << "named (2), then added (1)";
    EXPECT_EQ(log.entries.back().object, route);

    // A tap within 18 pixels of the last waypoint adds one without a name.
    double lat = 0.0, lon = 0.0;
    // One metre is far less than a chart pixel here, since 0.2 degrees of latitude, about 22 km,
    // spans 1024 pixels.
    Offset(kLat + 0.01, kLon, 1.0, 0.0, lat, lon);
    EXPECT_TRUE(Tap(*route, lat, lon));
    EXPECT_EQ(route->waypoints.back()->name, "");
    EXPECT_EQ(route->waypoints.back()->iconName, "None");

    RunDoneButtonAction();
    EXPECT_EQ(manager.RouteBeingDrawn(), nullptr);
    EXPECT_FALSE(Tap(*route, kLat + 0.02, kLon)) << "a route no longer drawn takes no taps";
    EXPECT_EQ(route->waypoints.size(), 3u);

    manager.StartRouteDrawing({});
    EXPECT_EQ(m_boxes.Hints().size(), 1u) << "the hint shows once";
}

TEST_F(RouteDrawing, AWaypointInsertedBeforeTheEndEndsTheDrawing)
{
    CMarkManager& manager = MarkManager();
    COverlayRoute* route = manager.StartRouteDrawing({});
    Tap(*route, kLat, kLon);
    Tap(*route, kLat + 0.02, kLon);
    // The next tap goes in front of this waypoint instead of at the end of the route. Such an
    // insertion finishes the drawing by itself, without the Done button.
    manager.SetInsertionPoint(route->waypoints.back().get());
    Tap(*route, kLat + 0.01, kLon + 0.01);
    ASSERT_EQ(route->waypoints.size(), 3u);
    EXPECT_EQ((*std::next(route->waypoints.begin()))->longitude, kLon + 0.01) << "inserted before the last";
    EXPECT_EQ(manager.RouteBeingDrawn(), nullptr);
    EXPECT_FALSE(HasDoneButtonAction());
}

TEST_F(RouteDrawing, ARouteStartedAtAMarkNamesItsFirstWaypoint)
{
    struct Case {
        const char* markName;
        const char* waypointName;
    };
    // A name like "P3" counts as automatic and is replaced by the route's own numbering, while a
    // name somebody chose is kept. The order of rows matters: "P3" gives "R2P1" because the first
    // row has already made "R1".
    const Case cases[] = {
        { "", "R1P1" },
        { "P3", "R2P1" },
        { "Harbour", "Harbour" },
        // Only the pattern's text and digits make an automatic name.
        { "Portsmouth", "Portsmouth" },
        { "P.J. Quay", "P.J. Quay" },
        { "P\xC3\xA4rnu", "P\xC3\xA4rnu" },
        { "P", "P" },
    };
    CMarkManager& manager = MarkManager();
    for (const Case& c : cases) {
        // The previous route is still being drawn when the next one starts, and the new one takes
        // its place.
        COverlayRoute* route = manager.StartRouteAtMark(kLat, kLon, c.markName, *m_view);
        ASSERT_EQ(route->waypoints.size(), 1u);
        EXPECT_EQ(route->waypoints.front()->name, c.waypointName);
        EXPECT_EQ(route->waypoints.front()->latitude, kLat);
        EXPECT_EQ(route->waypoints.front()->colour, manager.DefaultWaypoint().colour);
        EXPECT_EQ(manager.RouteBeingDrawn(), route);
        EXPECT_TRUE(HasDoneButtonAction());
        Tap(*route, kLat + 0.01, kLon);
        EXPECT_EQ(route->waypoints.size(), 2u);
    }
    EXPECT_EQ(m_boxes.Hints().size(), 1u);
}

TEST_F(RouteDrawing, AddingAMarkFinishesTheDrawing)
{
    CMarkManager& manager = MarkManager();
    manager.StartRouteDrawing({});
    MarkAt(kLat, kLon);
    EXPECT_EQ(manager.RouteBeingDrawn(), nullptr);
    EXPECT_FALSE(HasDoneButtonAction());
}

} // namespace
