/*
 * Drives one call of DiscardAllOverlays against managers, files and background work that all hold
 * something, and checks each of them afterwards. The order of the setup matters: the lists are
 * saved before the call, and the web request is held open at a local server while it runs. The
 * checks go from memory to the late reply and end with a reload from disk.
 */
#include "overlays/list/DiscardAll.h"

#include "core/sync/SyncData.h"
#include "core/web/Endpoints.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/routing/RouteOptimisation.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/Busy.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/instruments/targets/TargetTestSupport.h"
#include "tests/overlays/list/OverlayListFixture.h"
#include "tests/overlays/tools/ToolTestSupport.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ostrel::test;

const char* const kDirectionsPath = "/cgi-bin/directions.cgi";

// Everything under way at once: a track recording, a mark tool in a chart
// view, a route being drawn and another route's optimisation waiting for
// its reply (run under AddressSanitizer too).
TEST(DiscardAll, EmptiesTheListsTheFilesAndTheSyncState)
{
    CleanManagers clean;
    tooltest::ToolWorld world;
    tooltest::ToolView map;
    const OverlayListObjects made = MakeOverlayListObjects();
    CMarkManager& marks = MarkManager();
    CTrackManager& tracks = TrackManager();
    // Saving now puts objects into the files, so that the reload at the end of the test can tell
    // emptied files from files that never held anything.
    ASSERT_TRUE(marks.Save());
    ASSERT_TRUE(tracks.Save());
    tracks.StartNewTrack();
    ASSERT_NE(tracks.RecordingTrack(), nullptr);
    MarkAt(tooltest::kMapLat, tooltest::kMapLon, "Edited");
    map.Paint();
    map.Click(map.ScreenOf(tooltest::kMapLat, tooltest::kMapLon));
    ASSERT_NE(COverlayTool::Active(), nullptr);
    marks.StartRouteDrawing({});
    ASSERT_TRUE(CreateDirectoryRecursive(SyncDataPath()));
    // A file inside makes the folder non-empty, so its removal has to cover the contents too.
    WriteFile(SyncDataPath() + "/file.vtsync", "sync");

    LoopbackHttpServer server;
    SetEndpoint(WebService::RouteDirections, { false, LoopbackHttpServer::Host(), server.Port() });
    server.AddPostHandler(kDirectionsPath, [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 200,
            "<DirectionsResponse><status>OK</status><route><summary>Answered</summary></route>"
            "</DirectionsResponse>" };
    });
    // Holding the reply keeps the optimisation running until ReleaseHeld. The wait for a HeldCount
    // of 1 below proves that the request has reached the server before the discard starts.
    server.SetFault(kDirectionsPath, LoopbackHttpServer::Fault::Hold);
    int busy = 0;
    // The counter goes up at each start and down at each end, so 0 after the discard means they
    // balance. The handlers refer to this local variable, which is why they are taken out again
    // before the test ends.
    SetBusyHandlers([&busy](const std::string&) { ++busy; }, [&busy] { --busy; });
    StartRouteOptimisation({}, kTravelWalking, *made.r1);
    ASSERT_TRUE(WaitUntil([&server] { return server.HeldCount() == 1; }));
    RecordedMessageBoxes boxes;
    ChangeLog log;

    EXPECT_TRUE(DiscardAllOverlays());

    EXPECT_EQ(COverlayTool::Active(), nullptr);
    EXPECT_FALSE(IsRouteOptimisationRunning());
    EXPECT_EQ(busy, 0);
    EXPECT_TRUE(marks.GetMarks().empty());
    EXPECT_TRUE(marks.GetRoutes().empty());
    EXPECT_TRUE(tracks.Tracks().empty());
    EXPECT_FALSE(tracks.IsRecording());
    PublishOwnFix(tooltest::kMapLat, tooltest::kMapLon, 90.0f, 5.0f);
    EXPECT_TRUE(tracks.Tracks().empty()) << "the next fix starts no track";
    EXPECT_FALSE(FileExists(SyncDataPath()));
    EXPECT_TRUE(std::any_of(log.entries.begin(), log.entries.end(), [](const ChangeLog::Entry& entry) {
        return entry.state == COverlayObject::kAllRemoved;
    })) << "chart views drop what they keep";

    // The reply comes after all: it lands in its file, and nothing reads it.
    server.SetFault(kDirectionsPath, LoopbackHttpServer::Fault::None);
    // Only once the file holds the answer do the checks below say anything about a late reply.
    server.ReleaseHeld();
    ASSERT_TRUE(
        WaitUntil([] { return ReadFile(GetTempDir() + "/directions.xml").find("Answered") != std::string::npos; }));
    map.Paint();
    EXPECT_TRUE(marks.GetRoutes().empty());
    EXPECT_EQ(busy, 0);
    EXPECT_TRUE(boxes.boxes.empty());
    SetBusyHandlers(nullptr, nullptr);

    // The managers are filled again without saving, so the empty lists after Load can only come
    // from the files.
    MakeOverlayListObjects();
    ASSERT_TRUE(marks.Load());
    ASSERT_TRUE(tracks.Load());
    EXPECT_TRUE(marks.GetMarks().empty());
    EXPECT_TRUE(marks.GetRoutes().empty());
    EXPECT_TRUE(tracks.Tracks().empty()) << "the files hold nothing any more";
}

} // namespace
