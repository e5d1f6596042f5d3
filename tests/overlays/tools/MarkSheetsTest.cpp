/*
 * Opens the action sheets of marks, waypoints and routes and checks which entries they offer and
 * what those entries do. Each test builds its overlays through the fixture's helpers, calls
 * onMenuDown on one of them, and reads the sheet that was recorded, comparing entry paths such as
 * "Route Operations:Convert to Track" or activating an entry. The mark manager, the last worked
 * view, the request handlers and the Done button outlive a single press, so tests set them before
 * opening a sheet and put handlers back afterwards. A sheet reflects the state at the moment of
 * the press, so a changed state is read from a newly opened one.
 */
#include "core/geo/ElevationData.h"
#include "core/web/Endpoints.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkSettings.h"
#include "overlays/routing/RouteOptimisation.h"
#include "overlays/tools/MapDownloadRequests.h"
#include "overlays/tools/ProfileRequests.h"
#include "overlays/tools/SheetActions.h"
#include "shell/DoneButton.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/overlays/tools/SheetFixtures.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ostrel::test;

using MarkSheets = SheetTest;

// The complete entry list is compared in order, so an entry that is added, missing or moved fails
// the case. The marks of earlier cases stay at the same place, which does no harm because the
// press goes straight to the new mark and not through a search by position.
TEST_F(MarkSheets, AMarksSheetOffersWhatSuitsIt)
{
    struct Case {
        const char* what;
        std::function<void(COverlayMark&)> prepare;
        bool lastView;
        std::vector<std::string> entries;
    };
    // What a visible, unlocked mark without a usable link offers while there is a view to draw a
    // route in.
    const std::vector<std::string> plain { "Go-To", "Create Route", "Edit Mark", "Hide Mark", "Lock Mark",
        "Save Mark As", "Delete Mark" };
    // "Open Link" depends on the scheme: https and upper-case HTTP get it, while a file link and a
    // bare path leave the list as it is without a link.
    const Case cases[] = {
        { "a web link", [](COverlayMark& mark) { mark.link = "https://example.org"; }, true,
            { "Go-To", "Create Route", "Edit Mark", "Open Link", "Hide Mark", "Lock Mark", "Save Mark As",
                "Delete Mark" } },
        { "a plain web link", [](COverlayMark& mark) { mark.link = "HTTP://example.org/a"; }, true,
            { "Go-To", "Create Route", "Edit Mark", "Open Link", "Hide Mark", "Lock Mark", "Save Mark As",
                "Delete Mark" } },
        { "a file link", [](COverlayMark& mark) { mark.link = "file:///etc/passwd"; }, true, plain },
        { "a link without a scheme", [](COverlayMark& mark) { mark.link = "/etc/passwd"; }, true, plain },
        { "no view worked in", [](COverlayMark&) {}, false,
            { "Go-To", "Edit Mark", "Hide Mark", "Lock Mark", "Save Mark As", "Delete Mark" } },
        { "the target, hidden and locked",
            [](COverlayMark& mark) {
                // Each of the three states swaps one entry and leaves the order alone: "Go-To"
                // becomes "Cancel Navigation", "Hide Mark" becomes "Show Mark" and "Lock Mark"
                // becomes "Unlock Mark".
                MarkManager().GotoMark(&mark);
                mark.SetVisible(false);
                mark.SetLocked(true);
            },
            true,
            { "Cancel Navigation", "Create Route", "Edit Mark", "Show Mark", "Unlock Mark", "Save Mark As",
                "Delete Mark" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverlayMark* mark = MarkAt(kHere.lat, kHere.lon, "Buoy");
        c.prepare(*mark);
        std::unique_ptr<CQuickChartView> other;
        // Destroying the view that was last worked in leaves no such view, and "Create Route" then
        // drops out because it has nowhere to draw.
        if (!c.lastView) {
            other = std::make_unique<CQuickChartView>(m_item.Window());
            COverlayTool::SetLastWorkedView(*other);
            other.reset();
        }
        // The 12 must come back as the x of the sheet's window below, which shows that the press
        // position is passed on.
        const VT_HWND window { &m_item, 12, 34 };
        mark->onMenuDown(window);
        // Stops here when no sheet came, since the checks below read the last one.
        ASSERT_FALSE(menus.menus.empty());
        EXPECT_EQ(LastMenu().title, "Buoy");
        EXPECT_EQ(LastMenu().context, mark);
        EXPECT_EQ(Entries(LastMenu()), c.entries);
        EXPECT_EQ(menus.Entry("Delete Mark")->appearance, Appearance::kCaution);
        EXPECT_EQ(menus.Entry("Edit Mark")->appearance, Appearance::kPlain);
        EXPECT_EQ(SheetWindow().x, 12);
        // The last worked view is shared state. Without this the case after "no view worked in"
        // would lack "Create Route" as well.
        COverlayTool::SetLastWorkedView(*m_view);
    }
}

// A waypoint's sheet carries entries for the waypoint and for its whole route. Its place in the
// route decides between adding, inserting and splitting, and navigation or a lock changes single
// entries.
TEST_F(MarkSheets, AWaypointsSheetCarriesItsRoutesOperations)
{
    // Three waypoints are the fewest that give a first, a middle and a last one, and these three
    // get different waypoint operations.
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500), EastOf(kHere, 1000) }, "Passage");
    COverlayRoute* single = RouteThrough({ EastOf(kHere, 3000) }, "Single");
    // Another route starts at the single waypoint: a route of one waypoint
    // still finds its own end nearest.
    RouteThrough({ EastOf(kHere, 3000), EastOf(kHere, 4000) }, "Onward");
    COverlayRoute* followed = RouteThrough({ EastOf(kHere, -3000), EastOf(kHere, -4000) }, "Followed");
    // Navigation now runs along this route, so its sheet has "Cancel Navigation" in place of
    // "Follow Route" and no "Go-To" for the waypoint.
    MarkManager().FollowRoute(followed);
    COverlayRoute* locked = RouteThrough({ EastOf(kHere, 6000), EastOf(kHere, 7000) }, "Locked");
    // Only the waypoint is locked here, not the route, and yet its sheet must offer "Unlock
    // Route".
    locked->waypoints.front()->SetLocked(true);
    // The web link on the last waypoint brings "Open Link". The file link on the first one must
    // not.
    route->waypoints.back()->link = "https://example.org";
    route->waypoints.front()->link = "file:///etc/passwd";

    struct Case {
        const char* what;
        // Holds either a waypoint or a route, as both are pressed through the same base class.
        COverlayObject* pressed;
        std::vector<std::string> entries;
    };
    // The last waypoint gets "Add Waypoints" and the ones before it "Insert Waypoint". "Split
    // Route" needs a waypoint on both sides, so of these cases only the middle one has it.
    // Pressing the route gives the same list as pressing its last waypoint, including that
    // waypoint's link. In a route of one, the single waypoint counts as the last.
    const Case cases[] = {
        { "the last of three", route->waypoints.back().get(),
            { "Follow Route", "Edit Route", "Edit Waypoint", "Route Operations:Reverse route",
                "Route Operations:Optimize route:For Walking", "Route Operations:Optimize route:For Cycling",
                "Route Operations:Optimize route:For Driving", "Route Operations:Convert to Track",
                "Waypoint Operations:Go-To", "Waypoint Operations:Add Waypoints", "Waypoint Operations:Delete Waypoint",
                "Open Link", "Hide Route", "Lock Route", "Save Route As", "Delete Route" } },
        { "the middle one", (*std::next(route->waypoints.begin())).get(),
            { "Follow Route", "Edit Route", "Edit Waypoint", "Route Operations:Reverse route",
                "Route Operations:Optimize route:For Walking", "Route Operations:Optimize route:For Cycling",
                "Route Operations:Optimize route:For Driving", "Route Operations:Convert to Track",
                "Waypoint Operations:Go-To", "Waypoint Operations:Insert Waypoint", "Waypoint Operations:Split Route",
                "Waypoint Operations:Delete Waypoint", "Hide Route", "Lock Route", "Save Route As", "Delete Route" } },
        { "the first one, its file link not offered", route->waypoints.front().get(),
            { "Follow Route", "Edit Route", "Edit Waypoint", "Route Operations:Reverse route",
                "Route Operations:Optimize route:For Walking", "Route Operations:Optimize route:For Cycling",
                "Route Operations:Optimize route:For Driving", "Route Operations:Convert to Track",
                "Waypoint Operations:Go-To", "Waypoint Operations:Insert Waypoint",
                "Waypoint Operations:Delete Waypoint", "Hide Route", "Lock Route", "Save Route As", "Delete Route" } },
        { "the route itself: its last waypoint", route,
            { "Follow Route", "Edit Route", "Edit Waypoint", "Route Operations:Reverse route",
                "Route Operations:Optimize route:For Walking", "Route Operations:Optimize route:For Cycling",
                "Route Operations:Optimize route:For Driving", "Route Operations:Convert to Track",
                "Waypoint Operations:Go-To", "Waypoint Operations:Add Waypoints", "Waypoint Operations:Delete Waypoint",
                "Open Link", "Hide Route", "Lock Route", "Save Route As", "Delete Route" } },
        { "a route of one waypoint", single->waypoints.front().get(),
            { "Follow Route", "Edit Route", "Edit Waypoint", "Route Operations:Reverse route",
                "Route Operations:Optimize route:For Walking", "Route Operations:Optimize route:For Cycling",
                "Route Operations:Optimize route:For Driving", "Route Operations:Convert to Track",
                "Waypoint Operations:Go-To", "Waypoint Operations:Add Waypoints", "Waypoint Operations:Delete Waypoint",
                "Hide Route", "Lock Route", "Save Route As", "Delete Route" } },
        { "a followed route", followed->waypoints.front().get(),
            { "Cancel Navigation", "Edit Route", "Edit Waypoint", "Route Operations:Reverse route",
                "Route Operations:Optimize route:For Walking", "Route Operations:Optimize route:For Cycling",
                "Route Operations:Optimize route:For Driving", "Route Operations:Convert to Track",
                "Waypoint Operations:Insert Waypoint", "Waypoint Operations:Delete Waypoint", "Hide Route",
                "Lock Route", "Save Route As", "Delete Route" } },
        { "a locked waypoint", locked->waypoints.front().get(),
            { "Follow Route", "Edit Route", "Edit Waypoint", "Route Operations:Reverse route",
                "Route Operations:Optimize route:For Walking", "Route Operations:Optimize route:For Cycling",
                "Route Operations:Optimize route:For Driving", "Route Operations:Convert to Track",
                "Waypoint Operations:Go-To", "Waypoint Operations:Insert Waypoint",
                "Waypoint Operations:Delete Waypoint", "Hide Route", "Unlock Route", "Save Route As",
                "Delete Route" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorded sheets pile up over the cases. Counting them before the press proves that
        // this press opened exactly one, so that LastMenu() is not the sheet of the case before.
        const std::size_t shown = menus.menus.size();
        c.pressed->onMenuDown(VT_HWND { &m_item, 0, 0 });
        ASSERT_EQ(menus.menus.size(), shown + 1);
        EXPECT_EQ(Entries(LastMenu()), c.entries);
        EXPECT_EQ(menus.Entry("Waypoint Operations:Delete Waypoint")->appearance, Appearance::kCaution);
        EXPECT_EQ(menus.Entry("Delete Route")->appearance, Appearance::kCaution);
    }

    // A route with no waypoints has none to stand for it when it is pressed, so the count must not
    // move.
    const std::size_t shown = menus.menus.size();
    RouteThrough({}, "Empty")->onMenuDown(VT_HWND { &m_item, 0, 0 });
    EXPECT_EQ(menus.menus.size(), shown) << "a route without waypoints shows nothing";
}

// "Route Profile" follows "Edit Waypoint" with the terrain store, while its
// handler is installed, and shows the waypoint's route.
TEST_F(MarkSheets, RouteProfileNeedsTheTerrainStoreAndItsHandler)
{
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500) }, "Passage");
    // Collects the route handed over at each activation. The handler gets the route although a
    // waypoint was pressed.
    std::vector<const COverlayRoute*> asked;
    const ProfileRequestHandlers handlers {
        [&asked](COverlayRoute& shown) { asked.push_back(&shown); },
        {},
        {},
    };
    struct Case {
        bool handler;
        bool terrain;
    };
    // One round meets both conditions and the other two each drop one, so neither condition alone
    // is enough to bring the entry.
    for (const Case c : { Case { true, true }, Case { true, false }, Case { false, true } }) {
        SCOPED_TRACE(testing::Message() << c.handler << c.terrain);
        // An empty set of handlers takes the installed ones away again.
        SetProfileRequestHandlers(c.handler ? handlers : ProfileRequestHandlers {});
        if (c.terrain)
            MZElevationData::CreateShared();
        route->waypoints.front()->onMenuDown(VT_HWND { &m_item, 0, 0 });
        const std::vector<std::string> entries = Entries(LastMenu());
        const bool offered = c.handler && c.terrain;
        // Index 3 is the place after "Follow Route", "Edit Route" and "Edit Waypoint". The
        // comparison must be false when the entry is not offered.
        EXPECT_EQ(entries.at(3) == "Route Profile", offered);
        // The bool counts as 1 or 0, so this also catches an entry that turns up twice or at
        // another place.
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "Route Profile"), offered);
        if (offered)
            menus.Entry("Route Profile")->activate();
        // The store is shared, so it goes after every round. Otherwise the second round, which is
        // to run without terrain, would still find the one from the first.
        MZElevationData::DestroyShared();
    }
    // Exactly one activation arrived, from the round in which both conditions held.
    EXPECT_EQ(asked, std::vector<const COverlayRoute*> { route });
    // The handler refers to the local list, so it must not stay installed once the test returns.
    SetProfileRequestHandlers({});
}

// The map downloads follow "Convert to Track" only on a chunked chart and
// only while the map store's handler is installed; they hand it the
// chart's path and the waypoints, along a corridor of 3000 chart pixels or
// inside the route.
TEST_F(MarkSheets, DownloadEntriesNeedAChunkedChartAndTheirHandler)
{
    viewtest::WriteViewMap(viewtest::kCoast);
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500), EastOf(kHere, 900) }, "Passage");
    // Keeps copies of the arguments, because they are compared only after the loop, when the
    // references passed to the handler may no longer hold.
    struct Asked {
        std::string path;
        std::vector<PlanePoint> points;
        bool isPolygon;
        double width;
    };
    std::vector<Asked> asked;
    // Records the request and leaves the completion callback uncalled, so no download is carried
    // out or reported as finished.
    const DownloadMapForPolylineHandler handler
        = [&asked](VT_HWND, const std::string& path, const std::vector<PlanePoint>& points, bool isPolygon,
              double width, const std::function<void(bool)>&) {
              asked.push_back({ path, points, isPolygon, width });
          };
    const char* const along = "Route Operations:Download map along route";
    const char* const enclosed = "Route Operations:Download enclosed map";
    struct Case {
        const char* what;
        const viewtest::MapSpec& map;
        bool handler;
        bool offered;
    };
    // The second and third case each take away one condition: the chunked chart, then the handler.
    const Case cases[] = {
        { "a chunked chart", viewtest::kCoast, true, true },
        { "a classic chart", viewtest::kHarbour, true, false },
        { "no handler installed", viewtest::kCoast, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewtest::ShowMapAtPlace(*m_view, c.map);
        SetDownloadMapForPolylineHandler(c.handler ? handler : DownloadMapForPolylineHandler {});
        // The chart and the handler are in place before the press, as the entries are chosen for
        // the state found at that time.
        route->onMenuDown(VT_HWND { &m_item, 0, 0 });
        const std::vector<std::string> entries = Entries(LastMenu());
        // The place of "Convert to Track" anchors the order check. It is offered in every case,
        // also where the downloads are not.
        const auto converted = std::find(entries.begin(), entries.end(), "Route Operations:Convert to Track");
        ASSERT_NE(converted, entries.end());
        EXPECT_EQ(std::count(entries.begin(), entries.end(), along), c.offered);
        EXPECT_EQ(std::count(entries.begin(), entries.end(), enclosed), c.offered);
        if (!c.offered)
            continue;
        // At least three entries counted from "Convert to Track" itself are needed before
        // converted[1] and converted[2] may be read.
        ASSERT_GE(entries.end() - converted, 3);
        EXPECT_EQ(converted[1], along);
        EXPECT_EQ(converted[2], enclosed);
        // The corridor is asked for first and the enclosed area second, which fixes the meaning of
        // asked[0] and asked[1] below.
        menus.Entry(along)->activate();
        menus.Entry(enclosed)->activate();
    }
    // The handler writes to the local list, so it is removed before that list goes.
    SetDownloadMapForPolylineHandler({});

    // Only the first case activates entries, and it activates two.
    ASSERT_EQ(asked.size(), 2u);
    // The expected points have longitude as x and latitude as y, in waypoint order.
    std::vector<PlanePoint> positions;
    for (const auto& waypoint : route->waypoints)
        positions.push_back({ waypoint->longitude, waypoint->latitude });
    for (const Asked& a : asked) {
        EXPECT_EQ(a.path, viewtest::MapPath(viewtest::kCoast));
        ASSERT_EQ(a.points.size(), positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            EXPECT_DOUBLE_EQ(a.points[i].x, positions[i].x) << "longitude first";
            EXPECT_DOUBLE_EQ(a.points[i].y, positions[i].y);
        }
    }
    // The corridor is an open line with a width, which the check below allows to differ by one
    // percent. The enclosed area is a polygon and has a width of exactly zero.
    EXPECT_FALSE(asked[0].isPolygon);
    // 3000 pixels of the chart's scale key.
    EXPECT_NEAR(asked[0].width, viewtest::kCoast.key * 3000 * 1852, viewtest::kCoast.key * 3000 * 1852 * 0.01);
    EXPECT_TRUE(asked[1].isPolygon);
    EXPECT_EQ(asked[1].width, 0.0);
}

// The sheet offers the travel modes, none while a request runs, then only
// the revert; the hint comes before the first optimisation alone.
TEST_F(MarkSheets, OptimiseEntriesFollowTheOptimisation)
{
    // The directions service is pointed at this local server, so the test decides when the answer
    // arrives.
    LoopbackHttpServer server;
    // Bodies have to be kept from the start, as the travel mode is read from the first request's
    // body further down.
    server.KeepRequestBodies();
    SetEndpoint(WebService::RouteDirections, { false, LoopbackHttpServer::Host(), server.Port() });
    server.AddPostHandler("/cgi-bin/directions.cgi", [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 200,
            "<DirectionsResponse><status>OK</status><route><leg><step><polyline><points>_gk|H_qo]gESgER</points>"
            "</polyline></step></leg></route></DirectionsResponse>" };
    });
    // Holding the answer keeps the optimisation running for as long as the test needs to look at
    // the sheets in between.
    server.SetFault("/cgi-bin/directions.cgi", LoopbackHttpServer::Fault::Hold);
    RecordedMessageBoxes boxes;
    // False means that the hint has not been shown yet. The first optimisation shows it and sets
    // the flag.
    MarkSettings().optimizeRouteTip = false;
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500) }, "Passage");
    // Counts only hints that begin with this sentence, so other message boxes do not disturb the
    // result.
    const auto optimiseHints = [&boxes] {
        const std::vector<std::string> hints = boxes.Hints();
        return std::count_if(hints.begin(), hints.end(),
            [](const std::string& hint) { return hint.starts_with("Note: The routing algorithm"); });
    };
    // The prefix is 32 characters long: 17 for "Route Operations:" and 15 for "Optimize route:".
    // What remains of "Route Operations:Optimize route:For Walking" is "For Walking".
    const auto optimiseEntries = [this] {
        std::vector<std::string> found;
        for (const std::string& entry : Entries(LastMenu())) {
            if (entry.starts_with("Route Operations:Optimize route:"))
                found.push_back(entry.substr(32));
        }
        return found;
    };

    route->onMenuDown(VT_HWND { &m_item, 0, 0 });
    EXPECT_EQ(optimiseEntries(), (std::vector<std::string> { "For Walking", "For Cycling", "For Driving" }));
    menus.Entry("Route Operations:Optimize route:For Cycling")->activate();
    EXPECT_EQ(optimiseHints(), 1);
    EXPECT_TRUE(MarkSettings().optimizeRouteTip);
    // The request arrives some time after the activation. Waiting until it is held makes sure that
    // Requests().at(0) exists and that the optimisation is still running.
    ASSERT_TRUE(WaitUntil([&server] { return server.HeldCount() == 1; }));
    // Skips the first four characters of the body and compares the nine that spell the mode. "For
    // Cycling" is sent as "bicycling".
    EXPECT_EQ(server.Requests().at(0).body.mid(4, 9), "bicycling");

    // A running optimisation takes the entries from other routes too, not only from the route it
    // works on.
    COverlayRoute* other = RouteThrough({ EastOf(kHere, 2000), EastOf(kHere, 2500) }, "Other");
    other->onMenuDown(VT_HWND { &m_item, 0, 0 });
    EXPECT_TRUE(optimiseEntries().empty());

    // With the fault lifted and the held request released the answer goes out, and the wait below
    // lasts until the optimisation has ended.
    server.SetFault("/cgi-bin/directions.cgi", LoopbackHttpServer::Fault::None);
    server.ReleaseHeld();
    ASSERT_TRUE(WaitUntil([] { return !IsRouteOptimisationRunning(); }));
    ASSERT_EQ(route->waypoints.size(), 2u);
    route->onMenuDown(VT_HWND { &m_item, 0, 0 });
    // The optimised route can now only go back, while the other route offers all three modes
    // again. The revert belongs to the one route, the block during a request to all.
    EXPECT_EQ(optimiseEntries(), std::vector<std::string> { "Revert to original" });
    other->onMenuDown(VT_HWND { &m_item, 0, 0 });
    EXPECT_EQ(optimiseEntries().size(), 3u);

    // The last sheet belongs to the other route, so this one is opened again before its revert
    // entry is looked up.
    route->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Route Operations:Optimize route:Revert to original")->activate();
    // Still one hint in total: reverting shows none.
    EXPECT_EQ(optimiseHints(), 1);
    // The first waypoint is back at its original latitude, and the route no longer counts as
    // optimised.
    EXPECT_DOUBLE_EQ(route->waypoints.front()->latitude, kHere.lat);
    EXPECT_FALSE(IsRouteOptimised(route));
}

// The first waypoint of one route and the last of another within 20 pixels
// of the view join: the search takes the nearest end, the route's own end
// first of all, and leaves locked routes alone.
TEST_F(MarkSheets, JoinRouteIsOfferedWithinTwentyPixels)
{
    struct Case {
        const char* what;
        // The gap between the end of the first route and the start of the second. 16 and 24 lie on
        // either side of the limit of 20.
        double pixels;
        bool lockOther;
        bool closedLoop;
        bool offered;
        bool offeredBack; // from the other route's first waypoint
    };
    // A lock on the other route blocks the join from both sides. The closed loop blocks it from
    // one side only: its last waypoint finds its own first one a metre away, nearer than the other
    // route, while the other route's first waypoint still finds the loop's end.
    const Case cases[] = {
        { "16 pixels", 16, false, false, true, true },
        { "24 pixels", 24, false, false, false, false },
        { "the other route locked", 16, true, false, false, false },
        { "the route a closed loop", 16, false, true, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Routes left from the case before would lie at the same places and could be found as the
        // nearest end.
        MarkManager().DeleteAll();
        const Place end = EastOf(kHere, Metres(100));
        // The loop starts at the end point, runs to kHere and comes back to one metre east of its
        // start.
        COverlayRoute* route = c.closedLoop ? RouteThrough({ end, kHere, EastOf(end, 1.0) }, "Loop")
                                            : RouteThrough({ kHere, end }, "First");
        // The second route's far end lies 200 pixels from the end point, well beyond the limit, so
        // only its first waypoint can join.
        COverlayRoute* other = RouteThrough({ EastOf(end, Metres(c.pixels)), EastOf(end, Metres(200)) }, "Second");
        other->SetLocked(c.lockOther);

        route->waypoints.back()->onMenuDown(VT_HWND { &m_item, 0, 0 });
        // The result is null when the sheet has no such entry, and here that is a valid outcome.
        CActionSheetItem* join = menus.Entry("Join Route");
        EXPECT_EQ(join != nullptr, c.offered);
        // The other route's sheet is opened before the join is carried out, because the join
        // deletes that route.
        other->waypoints.front()->onMenuDown(VT_HWND { &m_item, 0, 0 });
        CActionSheetItem* joinToOther = menus.Entry("Join Route");
        EXPECT_EQ(joinToOther != nullptr, c.offeredBack) << "from the other route's first waypoint";
        // A failed EXPECT does not end the test, so the pointer is checked as well before it is
        // used.
        if (!c.offered || !join)
            continue;

        // This is the entry of the first sheet, activated although a second sheet has been opened
        // since.
        join->activate();
        // Two waypoints from each route. The pressed route keeps its identity, while the other one
        // is marked as deleted and can no longer be found by its serial.
        EXPECT_EQ(route->waypoints.size(), 4u);
        EXPECT_TRUE(other->deleted);
        EXPECT_EQ(MarkManager().FindRoute(other->Serial()), nullptr);
    }
}

// Joining from a first waypoint works the other way round from joining at a last one: the pressed
// route is added behind the route that ends near it, so the pressed route is the one that goes.
TEST_F(MarkSheets, TheFirstWaypointJoinsItsRouteAfterTheOther)
{
    const Place end = EastOf(kHere, Metres(100));
    COverlayRoute* earlier = RouteThrough({ kHere, end }, "Earlier");
    // Starts 16 pixels from the end of the earlier route, within the limit of 20.
    COverlayRoute* later = RouteThrough({ EastOf(end, Metres(16)), EastOf(end, Metres(200)) }, "Later");
    later->waypoints.front()->onMenuDown(VT_HWND { &m_item, 0, 0 });
    ASSERT_NE(menus.Entry("Join Route"), nullptr);
    menus.Entry("Join Route")->activate();
    // The earlier route takes over both waypoints and has four.
    EXPECT_EQ(earlier->waypoints.size(), 4u);
    EXPECT_TRUE(later->deleted);
}

// Activates entries one after the other and checks their effect. Every entry is taken from a newly
// opened sheet, since lock, visibility and navigation change what the next sheet offers.
TEST_F(MarkSheets, EntriesActOnTheMarkAndItsRoute)
{
    CMarkManager& manager = MarkManager();
    COverlayMark* mark = MarkAt(kHere.lat, kHere.lon, "Harbour");

    mark->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Lock Mark")->activate();
    EXPECT_TRUE(mark->locked);
    mark->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Hide Mark")->activate();
    EXPECT_FALSE(mark->visible);
    mark->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Go-To")->activate();
    EXPECT_EQ(manager.Navigation().target, mark);

    // A locked mark stays when a route starts at it, in the view last worked in.
    mark->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Create Route")->activate();
    ASSERT_NE(manager.RouteBeingDrawn(), nullptr);
    // The new route begins with a waypoint that has the mark's name, while the locked mark itself
    // can still be found by its serial.
    EXPECT_EQ(manager.RouteBeingDrawn()->waypoints.front()->name, "Harbour");
    EXPECT_EQ(manager.FindMark(mark->Serial()), mark);
    // Done ends this drawing, so that the next "Create Route" starts from a state without one.
    RunDoneButtonAction();

    mark->SetLocked(false);
    mark->onMenuDown(VT_HWND { &m_item, 0, 0 });
    // The serial is taken before the activation, because an unlocked mark is used up by the route
    // and the pointer should not be relied on after that.
    const std::uint64_t serial = mark->Serial();
    menus.Entry("Create Route")->activate();
    EXPECT_EQ(manager.FindMark(serial), nullptr) << "the mark became the route's first waypoint";
    // The pointer is fetched while the route is being drawn. It is still used after Done, which
    // ends the drawing but keeps the route.
    COverlayRoute* route = manager.RouteBeingDrawn();
    ASSERT_NE(route, nullptr);
    RunDoneButtonAction();

    // A locked waypoint unlocks with its route.
    route->waypoints.front()->SetLocked(true);
    // The lock on a single waypoint is enough for the sheet to offer "Unlock Route", which clears
    // the locks of both the route and the waypoint.
    route->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Unlock Route")->activate();
    EXPECT_FALSE(route->locked);
    EXPECT_FALSE(route->waypoints.front()->locked);
    route->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Lock Route")->activate();
    EXPECT_TRUE(route->locked);
    route->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Hide Route")->activate();
    EXPECT_FALSE(route->IsVisible());
}

// "Add Waypoints" and "Insert Waypoint" draw on after the waypoint until
// Done, which ends the drawing and the active tool.
TEST_F(MarkSheets, DrawingOnAfterAWaypointEndsWithDone)
{
    CMarkManager& manager = MarkManager();
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500), EastOf(kHere, 1000) }, "Passage");
    COverlayMark* middle = std::next(route->waypoints.begin())->get();
    struct Case {
        COverlayMark* waypoint;
        const char* entry;
        // The waypoint before which new ones go, or null when they are added at the end.
        COverlayMark* insertBefore;
    };
    // Drawing on from the middle waypoint inserts before the last one. After the last waypoint
    // there is nothing to insert before. No waypoint is placed in either case, so the route is the
    // same for both.
    const Case cases[] = {
        { middle, "Waypoint Operations:Insert Waypoint", route->waypoints.back().get() },
        { route->waypoints.back().get(), "Waypoint Operations:Add Waypoints", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        c.waypoint->onMenuDown(VT_HWND { &m_item, 0, 0 });
        ASSERT_NE(menus.Entry(c.entry), nullptr);
        menus.Entry(c.entry)->activate();
        EXPECT_EQ(manager.RouteBeingDrawn(), route);
        EXPECT_EQ(manager.InsertionPoint(), c.insertBefore);
        EXPECT_TRUE(HasDoneButtonAction());

        // The test tool counts here how often it was ended. It is made active after the drawing
        // has begun, so that Done finds both a drawing and a tool to end.
        int ended = 0;
        COverlayTool::Activate(std::make_unique<viewtest::TestTool>(*m_view, c.waypoint, &ended));
        RunDoneButtonAction();
        EXPECT_EQ(manager.RouteBeingDrawn(), nullptr);
        EXPECT_EQ(ended, 1) << "Done ends the active tool";
    }
}

// Splitting while another route is being drawn first ends that drawing, then splits the pressed
// route.
TEST_F(MarkSheets, SplitRouteFinishesADrawingFirst)
{
    CMarkManager& manager = MarkManager();
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500), EastOf(kHere, 1000) }, "Passage");
    // Begins a second route that is still being drawn when the split entry is activated.
    COverlayRoute* drawn = manager.StartRouteDrawing({});
    COverlayMark* middle = std::next(route->waypoints.begin())->get();
    middle->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Waypoint Operations:Split Route")->activate();
    EXPECT_EQ(manager.RouteBeingDrawn(), nullptr);
    // Confirms that a drawing had begun, so the null above means that it was ended.
    EXPECT_NE(drawn, nullptr);
    // The pressed route keeps two of its three waypoints. The new route is the last in the list
    // and takes the old name with "-split" added.
    EXPECT_EQ(route->waypoints.size(), 2u);
    EXPECT_EQ(manager.GetRoutes().back()->name, "Passage-split");
}

} // namespace
