/*
 * Checks the thinning of a route between two of its waypoints, and which objects a change notice
 * reaches. Both tests make their objects first and only then start a change log, so it holds just
 * what the tested call publishes. Thinning is judged by its return value, by the names left and by
 * the number of deletions published, which have to agree.
 */
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tools/ChartTools.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using ostrel::test::ChangeLog;
using ostrel::test::MakePoint;
using ostrel::test::Place;
using ostrel::test::RouteAtOffsets;
using ostrel::test::RouteThrough;
using ostrel::test::WaypointNames;

constexpr double kLat = 52.0;
constexpr double kLon = 5.0;

// The two ends given stay, as do all waypoints outside them. A call that removes nothing returns
// false and leaves the route as it was.
TEST(RouteThinning, OnlyTheWaypointsBetweenTheTwoGoWithinTheTolerance)
{
    struct Case {
        const char* what;
        std::vector<Place> offsets; // east, north in metres
        int from; // waypoint indices; -1: a mark of no route
        int to;
        bool thinned;
        std::vector<std::string> kept;
    };
    // The first five lie within half a metre of a line to the east and the sixth is far off it.
    // From the fourth to the sixth, the fifth is about 83 m from the straight line between them,
    // well over the 4 m allowed, so it stays.
    const std::vector<Place> straight { { 0, 0 }, { 100, 0.5 }, { 200, -0.5 }, { 300, 0.5 }, { 400, 0 }, { 500, 300 } };
    const Case cases[] = {
        { "a straight run", straight, 0, 4, true, { "R1P1", "R1P5", "R1P6" } },
        { "a run ending before the corner", straight, 1, 3, true, { "R1P1", "R1P2", "R1P4", "R1P5", "R1P6" } },
        { "over the corner", straight, 3, 5, false, { "R1P1", "R1P2", "R1P3", "R1P4", "R1P5", "R1P6" } },
        { "ends the wrong way round", straight, 4, 0, false, { "R1P1", "R1P2", "R1P3", "R1P4", "R1P5", "R1P6" } },
        { "a foreign start", straight, -1, 4, false, { "R1P1", "R1P2", "R1P3", "R1P4", "R1P5", "R1P6" } },
        { "neighbours", straight, 1, 2, false, { "R1P1", "R1P2", "R1P3", "R1P4", "R1P5", "R1P6" } },
    };
    for (const Case& c : cases) {
        MarkManager().DeleteAll();
        COverlayRoute* route = RouteAtOffsets(kLat, kLon, c.offsets);
        route->name = "R1";
        const COverlayMark foreign;
        // A negative index stands for a mark outside the route, which has to be refused as an end.
        const auto at
            = [&](int index) { return index < 0 ? &foreign : std::next(route->waypoints.begin(), index)->get(); };
        // Started after the route is built, so that making the waypoints is not in the log.
        ChangeLog log;
        EXPECT_EQ(route->SimplifyBetween(at(c.from), at(c.to), 4.0), c.thinned) << c.what;
        EXPECT_EQ(WaypointNames(*route), c.kept) << c.what;
        // The first case keeps 3 of 6 waypoints and so needs 3 deletions in the log; a refused
        // call needs none.
        std::size_t deleted = 0;
        for (const ChangeLog::Entry& entry : log.entries)
            deleted += entry.state == COverlayObject::kDeleted;
        EXPECT_EQ(deleted, c.offsets.size() - c.kept.size()) << c.what << ": the waypoints that went said so";
    }
}

// A route is published itself, followed by its waypoints. A track is published through its
// sections instead, and the track object is not in the list.
TEST(ChartTools, AChangeOfAUserObjectIsPublishedForItAndItsParts)
{
    COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.001, kLon } });
    COverlayMark* mark = ostrel::test::MarkAt(kLat, kLon);
    COverlayTrack& track = TrackManager().AppendNewTrack("T1");
    // Enough points to spread the track over two sections, so the test shows that more than the
    // first is published.
    for (int i = 0; i < 100; ++i)
        track.AddPoint(MakePoint(kLat, kLon + i * 1e-4), false);

    ChangeLog log;
    NotifySyncableChanged(*mark, COverlayObject::kAttributesChanged);
    NotifySyncableChanged(*route, COverlayObject::kAttributesChanged);
    NotifySyncableChanged(track, COverlayObject::kAttributesChanged);
    std::vector<const COverlayObject*> published;
    for (const ChangeLog::Entry& entry : log.entries) {
        EXPECT_EQ(entry.state, COverlayObject::kAttributesChanged);
        published.push_back(entry.object);
    }
    // The order counts, since the vectors are compared element by element, and the pointers have
    // to be the very same objects.
    const std::vector<const COverlayObject*> expected { mark, route, route->waypoints.front().get(),
        route->waypoints.back().get(), track.Sections()[0].get(), track.Sections()[1].get() };
    EXPECT_EQ(published, expected);
}

} // namespace
