// A program killed while an optimisation waits for its reply keeps the route
// as it was: this test program runs again as a child that saves its routes
// during the request, until the parent kills it with SIGKILL.

#include "core/web/Endpoints.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/routing/RouteOptimisation.h"
#include "platform/FileSystem.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace ostrel::test;

// Run by the parent only: the route "R1" sent for optimisation, its reply
// held, and the files saved while it waits.
TEST(RouteOptimisationKill, DISABLED_ChildSavesWhileTheReplyIsHeld)
{
    const CleanManagers clean;
    LoopbackHttpServer server;
    server.SetFault("/cgi-bin/directions.cgi", LoopbackHttpServer::Fault::Hold);
    SetEndpoint(WebService::RouteDirections, { false, LoopbackHttpServer::Host(), server.Port() });
    auto made = std::make_unique<COverlayRoute>();
    made->name = "R1";
    for (const auto& [lat, lon] : { std::pair { 52.000, 5.000 }, std::pair { 52.004, 5.003 } }) {
        made->waypoints.push_back(MarkManager().NewWaypoint());
        made->waypoints.back()->latitude = lat;
        made->waypoints.back()->longitude = lon;
    }
    made->AdoptWaypoints();
    COverlayRoute& route = MarkManager().AppendRoute(std::move(made));

    StartRouteOptimisation({}, kTravelDriving, route);
    ASSERT_TRUE(WaitUntil([&server] { return server.HeldCount() == 1; }));
    MarkManager().SetMarksDirty();
    MarkManager().SetRoutesDirty();
    ASSERT_TRUE(MarkManager().SaveChanges());
    std::printf("home %s\nmarks %s\nroutes %s\nheld\n", TestHome().c_str(), CMarkManager::MarksFilePath().c_str(),
        CMarkManager::RoutesFilePath().c_str());
    std::fflush(stdout);
    WaitUntil([] { return false; }); // until the parent kills it
}

TEST(RouteOptimisationKill, KilledWhileTheReplyIsHeldTheOriginalRouteLoads)
{
    const CleanManagers clean;
    std::string home, marks, routes;
    bool held = false;
    {
        KilledChild child("RouteOptimisationKill.DISABLED_ChildSavesWhileTheReplyIsHeld", [&](const std::string& line) {
            for (auto [word, path] : { std::pair { "home", &home }, { "marks", &marks }, { "routes", &routes } }) {
                if (path->empty())
                    *path = AfterWord(line, word);
            }
            held = held || line == "held";
        });
        ASSERT_TRUE(child.ReadUntil([&held] { return held; }));
        ASSERT_TRUE(child.Kill()) << "the child ran to its end";
    }
    WriteFile(CMarkManager::MarksFilePath(), ReadFile(marks));
    WriteFile(CMarkManager::RoutesFilePath(), ReadFile(routes));
    DeleteRecursive(home);

    ASSERT_TRUE(MarkManager().Load());
    ASSERT_EQ(MarkManager().GetRoutes().size(), 1u);
    const COverlayRoute& loaded = *MarkManager().GetRoutes().front();
    EXPECT_EQ(loaded.name, "R1");
    EXPECT_TRUE(loaded.visible);
    ASSERT_EQ(loaded.waypoints.size(), 2u);
    EXPECT_DOUBLE_EQ(loaded.waypoints.front()->latitude, 52.000);
    EXPECT_DOUBLE_EQ(loaded.waypoints.back()->longitude, 5.003);
}

} // namespace
