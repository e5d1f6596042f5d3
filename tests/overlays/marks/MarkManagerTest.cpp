/*
 * Tests the mark manager in memory: searching by distance and by text, announcing its objects to a
 * listener, deleting waypoints, and taking template values from the settings. The tests fill the
 * shared manager through small helpers and then compare names, pointers or the recorded changes.
 * Two rules run through them. A deleted object may stay in the lists as a tombstone but is neither
 * found nor announced, and new objects start from the current templates, so settings must be
 * loaded before the objects are made.
 */
#include "overlays/marks/MarkManager.h"
#include "core/settings/PersistantData.h"
#include "overlays/marks/IconCache.h"
#include "overlays/marks/MarkSettings.h"
#include "platform/Folders.h"
#include "tests/overlays/marks/MarkTestPlace.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace ostrel::test;

std::vector<std::string> Names(const std::vector<COverlayMark*>& marks)
{
    std::vector<std::string> names;
    for (const COverlayMark* mark : marks)
        names.push_back(mark->name);
    return names;
}

TEST(MarkManager, FindsTheNearestVisibleMarksAndRoutes)
{
    CMarkManager& manager = MarkManager();
    // The marks lie on one meridian, so their distance from the search point follows from the
    // latitude alone. They are added out of order, so the search has to sort them itself.
    MarkAt(kLat + 0.03, kLon, "far");
    MarkAt(kLat + 0.01, kLon, "near");
    MarkAt(kLat - 0.01, kLon, "near too");
    MarkAt(kLat + 0.001, kLon, "hidden")->SetVisible(false);
    MarkAt(kLat + 0.02, kLon, "middle");

    struct Case {
        std::size_t count;
        std::vector<std::string> names;
    };
    // A count of 0 still gives one mark, just as 1 does. A count of 10 gives the four visible
    // ones, so the result can be shorter than what was asked for.
    const Case cases[] = {
        { 0, { "near" } },
        { 1, { "near" } },
        { 3, { "near", "near too", "middle" } },
        { 10, { "near", "near too", "middle", "far" } },
    };
    std::vector<COverlayMark*> found;
    for (const Case& c : cases) {
        // The same vector is used for every case, so a search has to replace what it held. If
        // results were added on, the second case would hold "near" twice.
        manager.FindNearestMarks(kLat, kLon, c.count, found);
        EXPECT_EQ(Names(found), c.names) << c.count;
    }

    // Has no waypoint to measure to, yet it is still returned and comes after every route that has
    // one.
    COverlayRoute* empty = RouteThrough({}, "empty");
    COverlayRoute* distant = RouteThrough({ { kLat + 1.0, kLon }, { kLat + 0.5, kLon } }, "distant");
    // Its first waypoint is 0.2 degrees away and its second 0.01, and the nearer one counts.
    // Measuring to the first would still put it ahead of "distant", whose nearest is 0.5 away.
    COverlayRoute* close = RouteThrough({ { kLat + 0.2, kLon }, { kLat + 0.01, kLon } }, "close");
    COverlayRoute* hidden = RouteThrough({ { kLat, kLon }, { kLat, kLon + 0.001 } }, "hidden");
    hidden->SetVisible(false);
    std::vector<COverlayRoute*> routes;
    manager.FindNearestRoutes(kLat, kLon, 5, routes);
    EXPECT_EQ(routes, (std::vector<COverlayRoute*> { close, distant, empty })) << "by the nearest waypoint";
}

TEST(MarkManager, MatchesTextInNamesAndCommentsIgnoringCase)
{
    CMarkManager& manager = MarkManager();
    MarkAt(kLat, kLon, "North Buoy");
    // The name has no match in it, so this mark is found by its comment alone.
    MarkAt(kLat, kLon, "Pier")->comment = "fuel and water at the NORTH end";
    MarkAt(kLat, kLon, "South");
    // The name contains the search text, so only the deletion keeps this mark out of the results.
    COverlayMark* gone = MarkAt(kLat, kLon, "Northern light");
    manager.DeleteMark(gone);
    RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon } }, "north passage");

    std::vector<std::string> marks;
    manager.ForEachMarkMatching("north", [&](COverlayMark& mark) { marks.push_back(mark.name); });
    EXPECT_EQ(marks, (std::vector<std::string> { "North Buoy", "Pier" }));
    std::vector<std::string> routes;
    manager.ForEachRouteMatching("NoRtH", [&](COverlayRoute& route) { routes.push_back(route.name); });
    EXPECT_EQ(routes, std::vector<std::string> { "north passage" });
    EXPECT_EQ(manager.FindMarkByName("South")->name, "South");
    // Looking up a name is exact about case, unlike the text search above.
    EXPECT_EQ(manager.FindMarkByName("south"), nullptr);
    EXPECT_EQ(manager.FindMarkByName(""), nullptr) << "tombstones have no name to find";
}

TEST(MarkManager, AnnouncesEveryObjectNotDeletedToOneListener)
{
    CMarkManager& manager = MarkManager();
    COverlayMark* mark = MarkAt(kLat, kLon);
    COverlayMark* deleted = MarkAt(kLat, kLon);
    manager.DeleteMark(deleted);
    COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon } });
    COverlayRoute* gone = RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon } });
    manager.DeleteRoute(gone);

    // Listens like any other listener. It must record nothing while AnnounceAll reports to the
    // second log only.
    ChangeLog everyone;
    ChangeLog announced;
    const std::size_t before = everyone.entries.size();
    manager.AnnounceAll(COverlayObject::kAttributesChanged, announced);
    EXPECT_EQ(everyone.entries.size(), before) << "nobody else hears it";
    // Marks come first, then each route after its own waypoints, so a listener already knows the
    // points when it hears of the route.
    std::vector<const COverlayObject*> order { mark };
    for (const auto& waypoint : route->waypoints)
        order.push_back(waypoint.get());
    order.push_back(route);
    std::vector<const COverlayObject*> seen;
    for (const ChangeLog::Entry& entry : announced.entries) {
        seen.push_back(entry.object);
        EXPECT_EQ(entry.state, COverlayObject::kAttributesChanged);
    }
    EXPECT_EQ(seen, order);
}

TEST(MarkManager, DeletingWaypointsShortensOrDeletesTheRoute)
{
    CMarkManager& manager = MarkManager();
    COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon }, { kLat + 0.02, kLon } });
    ChangeLog log;
    COverlayMark* middle = std::next(route->waypoints.begin())->get();
    // Takes the route from three waypoints to two, which is still a route. The waypoint is
    // reported as deleted, the route only as changed in shape.
    manager.DeleteMark(middle);
    EXPECT_EQ(route->waypoints.size(), 2u);
    EXPECT_FALSE(route->deleted);
    EXPECT_EQ(log.StatesOf(middle), std::vector<std::uint32_t> { COverlayObject::kDeleted });
    EXPECT_EQ(log.StatesOf(route), std::vector<std::uint32_t> { COverlayObject::kGeometryChanged });
    EXPECT_TRUE(manager.RoutesDirty());

    // One waypoint would be left, which is too few for a route, so the route is deleted along with
    // it.
    manager.DeleteMark(route->waypoints.front().get());
    EXPECT_TRUE(route->deleted);
    EXPECT_TRUE(route->waypoints.empty());
    EXPECT_EQ(route->name, "");
    EXPECT_FALSE(route->visible);
    EXPECT_EQ(manager.GetRoutes().size(), 1u) << "kept as a tombstone";
}

TEST(MarkManager, TheSettingsGiveTheTemplatesTheirIconsAndColours)
{
    // In the colour values %23 stands for the number sign, and the digits are alpha, red, green
    // and blue. So %23FF00FF00 is opaque green.
    WriteFile(GetAppDataPath() + "/veltrope.ini",
        "CMarkManager:default_mark_icon=Anchor\nCMarkManager:default_wp_icon=Square\n"
        "CMarkManager:default_mark_color2=%23FF00FF00\nCMarkManager:default_wp_color2=%23FF102030\n"
        "CMarkManager:notifications=0\nCMarkManager:auto_reverse=1\n");
    // Read before the settings are loaded, since only a change in the number shows that the cache
    // was started again.
    const unsigned generation = IconCacheGeneration();
    PersistantData::LoadAll("veltrope");
    CMarkManager& manager = MarkManager();
    EXPECT_EQ(manager.DefaultMark().name, "P#");
    EXPECT_EQ(manager.DefaultMark().iconName, "Anchor");
    EXPECT_EQ(manager.DefaultMark().colour, QColor(0, 255, 0));
    EXPECT_EQ(manager.DefaultRoute().name, "R#");
    // The colour setting for waypoints goes to the route template, which in turn gives it to new
    // routes.
    EXPECT_EQ(manager.DefaultRoute().colour, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(manager.DefaultRoute().waypoints.size(), 1u);
    EXPECT_EQ(manager.DefaultWaypoint().name, "%RP#");
    EXPECT_EQ(manager.DefaultWaypoint().iconName, "Square");
    EXPECT_EQ(manager.DefaultWaypoint().FlagWord(), COverlayObject::kRouteWaypoint);
    EXPECT_FALSE(MarkSettings().notifications);
    EXPECT_TRUE(MarkSettings().autoReverse);
    EXPECT_NE(IconCacheGeneration(), generation) << "the icon cache starts again";

    EXPECT_EQ(MarkAt(kLat, kLon)->iconName, "Anchor");
    // Objects made from a type id have to start from the templates too, or they would lack the
    // user's icon and colours.
    const std::unique_ptr<CSerializable> typed(CSerializable::Type::Create(COverlayMark::kTypeId));
    ASSERT_NE(dynamic_cast<COverlayMark*>(typed.get()), nullptr) << "marks are made by their type id";
    EXPECT_EQ(static_cast<COverlayMark&>(*typed).iconName, "Anchor");
    const std::unique_ptr<CSerializable> typedRoute(CSerializable::Type::Create(COverlayRoute::kTypeId));
    ASSERT_NE(dynamic_cast<COverlayRoute*>(typedRoute.get()), nullptr);
    EXPECT_EQ(static_cast<COverlayRoute&>(*typedRoute).colour, QColor(0x10, 0x20, 0x30));
    COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon } });
    EXPECT_EQ(route->colour, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(route->waypoints.front()->iconName, "Square");
}

} // namespace
