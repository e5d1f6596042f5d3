// Marks, routes and tracks changed during a run reach the disk on the
// heartbeat, so that a kill or a power cut loses none of them; the
// recorder's points stay with the journal; nothing is erased from memory;
// a save that fails says so in the status line.

#include "overlays/autosave/UserObjectsAutosave.h"
#include "core/files/FileUtils.h"
#include "core/heartbeat/Heartbeat.h"
#include "instruments/targets/TargetMark.h"
#include "overlays/list/DiscardAll.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/FileSystem.h"
#include "shell/StatusText.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr double kLat = 52.0;
constexpr double kLon = 4.0;
constexpr double kStartTime = 1.75e9;

// The heartbeat of one period of the periodic save: every counter has run.
void TickOnePeriod()
{
    // The ticks are called in a row without waiting, so a test passes a whole period without
    // depending on the clock.
    for (int i = 0; i < CUserObjectsAutosave::kPeriodTicks; ++i)
        CHeartbeat::Tick();
}

// Names come in the manager's own order, so the comparisons below check the order of the marks as
// well.
std::vector<std::string> MarkNames()
{
    std::vector<std::string> names;
    for (const auto& mark : MarkManager().GetMarks())
        names.push_back(mark->name);
    return names;
}

// Three points, each 0.01 further in latitude and 60.0 later than the one before.
const std::vector<TrackPoint> kSundayPoints { MakePoint(kLat, kLon, kStartTime),
    MakePoint(kLat + 0.01, kLon, kStartTime + 60.0), MakePoint(kLat + 0.02, kLon, kStartTime + 120.0) };

// The child: marks, a route, a goto and a track changed as a user would,
// one period of the heartbeat, then nothing until the parent kills it.
TEST(UserObjectsAutosave, DISABLED_ChildEditsUntilKilled)
{
    // GoogleTest skips a test whose name starts with DISABLED_ unless told otherwise, so this body
    // runs when the parent test asks for it by name. The autosave object has to stay alive while
    // the heartbeat ticks.
    const CUserObjectsAutosave autosave;
    // The parent picks the paths out by the first word of each line, so these words must match the
    // ones it looks for.
    std::printf("marks %s\nroutes %s\ntracks %s\n", CMarkManager::MarksFilePath().c_str(),
        CMarkManager::RoutesFilePath().c_str(), CTrackManager::FilePath().c_str());
    MarkAt(kLat, kLon, "Harbour");
    MarkAt(kLat + 0.1, kLon, "Buoy");
    MarkManager().GotoMark(MarkAt(kLat + 0.2, kLon + 0.1, "Anchorage"));
    RouteThrough({ { kLat, kLon }, { kLat + 0.3, kLon + 0.3 }, { kLat + 0.4, kLon } }, "Out");
    AddPoints(TrackManager().AppendNewTrack("Sunday"), kSundayPoints);
    TickOnePeriod();
    // Printed after the ticks, so the parent cannot kill the child before the periodic save has
    // had its turn.
    std::printf("ticked\n");
    // Output that does not go to a terminal is normally buffered in blocks. Without the flush the
    // lines could stay inside the sleeping child while the parent waits for them.
    std::fflush(stdout);
    // Keeps the process alive without a normal exit, so that no exit save can stand in for the
    // periodic one. If the kill never comes, the failure below is recorded.
    std::this_thread::sleep_for(std::chrono::milliseconds(ostrel::test::WaitLimitMs()));
    ADD_FAILURE() << "not killed";
}

// Runs the disabled test above in a second process, kills it after one period and loads what it
// left on disk. What is found again must have been written by then, since a killed process gets no
// chance to save on its way out.
TEST(UserObjectsAutosave, EditsAreAllBackAfterAKillOnePeriodLater)
{
    const CleanManagers clean;
    std::string marksFile;
    std::string routesFile;
    std::string tracksFile;
    bool ticked = false;
    KilledChild child("UserObjectsAutosave.DISABLED_ChildEditsUntilKilled", [&](const std::string& line) {
        ticked = ticked || line == "ticked";
        // The pairs hold pointers to the three strings above, so writing through path fills those.
        // The first text found for a word is kept, and later lines do not overwrite it.
        for (auto [word, path] :
            { std::pair { "marks", &marksFile }, { "routes", &routesFile }, { "tracks", &tracksFile } }) {
            if (path->empty())
                *path = AfterWord(line, word);
        }
    });
    // The child prints the paths before "ticked", so they have been read by the time this returns.
    ASSERT_TRUE(child.ReadUntil([&] { return ticked; }));
    ASSERT_TRUE(child.Kill()) << "the child ran to its end";

    // The child's files become this program's, read as at the next start.
    ASSERT_TRUE(FileExists(marksFile));
    ASSERT_TRUE(FileExists(routesFile));
    ASSERT_TRUE(FileExists(tracksFile));
    // The files are copied because the managers here load from this process's own paths, which
    // need not be the child's.
    WriteFile(CMarkManager::MarksFilePath(), ReadFile(marksFile));
    WriteFile(CMarkManager::RoutesFilePath(), ReadFile(routesFile));
    WriteFile(CTrackManager::FilePath(), ReadFile(tracksFile));
    CMarkManager& manager = MarkManager();
    ASSERT_TRUE(manager.Load());
    EXPECT_EQ(MarkNames(), (std::vector<std::string> { "Harbour", "Buoy", "Anchorage" }));
    // The target of the goto has to come back from the files too, not just the mark it points to.
    ASSERT_NE(manager.Navigation().target, nullptr);
    EXPECT_EQ(manager.Navigation().target->name, "Anchorage") << "the goto goes on";
    ASSERT_EQ(manager.GetRoutes().size(), 1u);
    EXPECT_EQ(manager.GetRoutes().front()->name, "Out");
    EXPECT_EQ(manager.GetRoutes().front()->waypoints.size(), 3u);
    ASSERT_TRUE(TrackManager().Load());
    ASSERT_EQ(TrackManager().Tracks().size(), 1u);
    EXPECT_EQ(TrackManager().Tracks().front()->name, "Sunday");
    EXPECT_EQ(TrackManager().Tracks().front()->GetPointCount(), kSundayPoints.size());
}

// There is no autosave object and no tick here, so a marks file that exists right after
// PlaceTargetMark was written by that call itself.
TEST(UserObjectsAutosave, AManOverboardOrDscMarkIsOnDiskAtOnce)
{
    const CleanManagers clean;
    CTargetMark request;
    request.name = "AIS MOB: 972000001";
    request.latitude = kLat;
    request.longitude = kLon;
    request.icon = "MOB";
    MarkManager().PlaceTargetMark(request);
    ASSERT_TRUE(FileExists(CMarkManager::MarksFilePath()));
    // Memory is emptied before loading, so the mark found afterwards can only come from the file.
    MarkManager().DeleteAll();
    MarkManager().Load(); // no routes file: nothing else changed
    EXPECT_EQ(MarkNames(), (std::vector<std::string> { "AIS MOB: 972000001" }));
}

// Tells writes of the tracks file apart by its identity: a new track changes it, recorded points
// leave it alone and a rename changes it again.
TEST(UserObjectsAutosave, RecordedPointsAloneLeaveTheTracksFileToTheJournal)
{
    const CleanManagers clean;
    const CUserObjectsAutosave autosave;
    CTrackManager& manager = TrackManager();
    // Taken before the track is started, so the first period can be seen to write the file.
    const std::uint64_t before = GetFileIdentity(CTrackManager::FilePath());
    manager.StartNewTrack();
    TickOnePeriod();
    const std::uint64_t started = GetFileIdentity(CTrackManager::FilePath());
    ASSERT_NE(started, before) << "a track started is an edit";

    TrackPoint point = MakePoint(kLat, kLon, kStartTime);
    // Each pass publishes one fix and lets a whole period go by, giving the periodic save five
    // chances to write the file. The point worked out in the last pass is not published, so the
    // track holds five points.
    for (int i = 0; i < 5; ++i) {
        CDataGPSPosition fix = Fix(point, true);
        Listener<CDataGPSPosition>::Publish(fix);
        point = PointFrom(point, 90.0, 100.0, point.time + 30.0, 0.0f);
        TickOnePeriod();
    }
    ASSERT_EQ(manager.RecordingTrack()->GetPointCount(), 5u);
    EXPECT_EQ(GetFileIdentity(CTrackManager::FilePath()), started) << "the points are the journal's";
    EXPECT_FALSE(ReadFile(CTrackManager::JournalPath()).empty());

    // Setting the name is a plain assignment to a member; the NotifyChanged call after it is what
    // announces the edit.
    manager.RecordingTrack()->name = "Renamed";
    manager.RecordingTrack()->NotifyChanged(COverlayObject::kAttributesChanged);
    TickOnePeriod();
    EXPECT_NE(GetFileIdentity(CTrackManager::FilePath()), started) << "an edit writes the file, points and all";
    // The track is dropped from memory after the recording has stopped, so the five points counted
    // below have to come back from disk.
    manager.StopRecording();
    manager.DiscardAll();
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.Tracks().size(), 1u);
    EXPECT_EQ(manager.Tracks().front()->GetPointCount(), 5u);
}

// Holds two marks, two routes and two tracks, one of each kind being an object that the exit save
// drops. The periodic save must write the same bytes as the exit save and still leave both objects
// of each kind in memory.
TEST(UserObjectsAutosave, WritesWhatTheExitSaveWritesAndErasesNothing)
{
    const CleanManagers clean;
    CMarkManager& marks = MarkManager();
    CTrackManager& tracks = TrackManager();
    MarkAt(kLat, kLon, "Kept");
    // A deleted mark stays in the list for now, which is why two marks are counted after the
    // periodic save.
    marks.DeleteMark(MarkAt(kLat, kLon, "Deleted, never synced"));
    RouteThrough({ { kLat, kLon }, { kLat + 0.1, kLon } }, "Whole");
    RouteThrough({ { kLat, kLon } }, "One waypoint")->doNotSync = true;
    AddPoints(tracks.AppendNewTrack("Trip"), kSundayPoints);
    COverlayTrack& outline = tracks.AppendNewTrack("Chunk outline");
    AddPoints(outline, { MakePoint(1, 1, 1), MakePoint(1, 2, 2), MakePoint(2, 2, 3), MakePoint(2, 1, 4) });
    // The fifth point returns to the first, (1, 1), and closes the square.
    outline.AddPoint(MakePoint(1, 1, 5), false);
    outline.chunkOutline = true;
    outline.doNotSync = true;

    {
        // The inner block ends the autosave object before the counts are taken, so they also show
        // that its end erases nothing.
        const CUserObjectsAutosave autosave;
        TickOnePeriod();
    }
    EXPECT_EQ(marks.GetMarks().size(), 2u) << "nothing erased";
    EXPECT_EQ(marks.GetRoutes().size(), 2u);
    EXPECT_EQ(tracks.Tracks().size(), 2u);
    // Read before the exit save, which writes to the same paths.
    const std::string periodic[] = { ReadFile(CMarkManager::MarksFilePath()), ReadFile(CMarkManager::RoutesFilePath()),
        ReadFile(CTrackManager::FilePath()) };

    // A periodic save that succeeds clears the changed state, as the next test checks, so it is
    // set again to give the exit save something to write.
    marks.SetMarksDirty();
    marks.SetRoutesDirty();
    tracks.MarkChanged();
    ASSERT_TRUE(marks.Save());
    ASSERT_TRUE(tracks.Save());
    EXPECT_EQ(marks.GetMarks().size(), 1u) << "the exit save purges";
    EXPECT_EQ(marks.GetRoutes().size(), 1u);
    EXPECT_EQ(tracks.Tracks().size(), 1u);
    EXPECT_EQ(ReadFile(CMarkManager::MarksFilePath()), periodic[0]);
    EXPECT_EQ(ReadFile(CMarkManager::RoutesFilePath()), periodic[1]);
    EXPECT_EQ(ReadFile(CTrackManager::FilePath()), periodic[2]);
}

// Makes both saves fail in one period, then removes the obstacles and expects the next period to
// write what was left over, without any new edit.
TEST(UserObjectsAutosave, AFailedSaveShowsInTheStatusLineAndIsTriedAgain)
{
    const CleanManagers clean;
    std::vector<std::string> shown;
    // The handler refers to the local vector, so it is taken away again at the end of the test,
    // before the vector is gone.
    SetStatusTextHandler([&shown](const std::string& text) { shown.push_back(text); });
    const auto wasShown = [&shown](const char* text) { return std::ranges::find(shown, text) != shown.end(); };
    const CUserObjectsAutosave autosave;

    // A folder stands where the marks file belongs; the tracks cannot grow.
    ASSERT_TRUE(CreateDirectoryRecursive(CMarkManager::MarksFilePath()));
    MarkAt(kLat, kLon, "Harbour");
    AddPoints(TrackManager().AppendNewTrack("Trip"), kSundayPoints);
    {
        // The limit lasts for one period. It is too small for the tracks file with its three
        // points, and it is gone again when the save is retried.
        const FileSizeLimit limit(64);
        TickOnePeriod();
    }
    // Waits for the text instead of checking at once, so a message that arrives a little later
    // still counts.
    EXPECT_TRUE(WaitUntil([&] { return wasShown("The marks and routes could not be saved"); }));
    EXPECT_TRUE(WaitUntil([&] { return wasShown("The tracks could not be saved"); }));
    // A failed save must leave the marks dirty, as that is what makes the next period try again.
    EXPECT_TRUE(MarkManager().MarksDirty()) << "still to be written";

    ASSERT_TRUE(DeleteRecursive(CMarkManager::MarksFilePath()));
    TickOnePeriod();
    EXPECT_FALSE(MarkManager().MarksDirty());
    EXPECT_FALSE(TrackManager().IsChanged());
    SetStatusTextHandler(nullptr);
}

// The saves beside the periodic one say a failure in the status line too:
// stopping a recording, the save after an import or a cloud sync, a discard
// of everything, and a recorded point the journal could not take (said
// once until it takes one again).
TEST(UserObjectsSave, EveryOtherSaveThatFailsIsSaidInTheStatusLine)
{
    const std::string marks = CMarkManager::MarksFilePath();
    const std::string tracks = CTrackManager::FilePath();
    const char* const marksFailed = "The marks and routes could not be saved";
    const char* const tracksFailed = "The tracks could not be saved";
    const char* const pointsFailed = "The recorded points could not be saved";
    // One way of saving: the paths to block, the action that should fail and the texts expected
    // for it. The actions capture nothing and reach the managers through their global accessors.
    struct Case {
        const char* what;
        std::vector<std::string> blocked; // a folder stands where each belongs
        std::function<void()> act;
        std::vector<const char*> said;
    };
    const Case cases[] = {
        { "recording stopped", { tracks },
            [] {
                CTrackManager& manager = TrackManager();
                AddPoints(manager.StartNewTrack(), kSundayPoints);
                manager.StopRecording();
            },
            { tracksFailed } },
        { "the save after an import", { marks, tracks },
            [] {
                MarkAt(kLat, kLon, "Imported");
                AddPoints(TrackManager().AppendNewTrack("Imported"), kSundayPoints);
                MarkManager().Save();
                TrackManager().Save();
            },
            { marksFailed, tracksFailed } },
        { "everything discarded", { marks, tracks },
            [] {
                MarkAt(kLat, kLon, "Harbour");
                DiscardAllOverlays();
            },
            { marksFailed, tracksFailed } },
        { "points the journal could not take", {},
            [] {
                CTrackManager& manager = TrackManager();
                // The track is started before the limit applies, so the failures come from the
                // three points and not from the start.
                manager.StartNewTrack();
                // The journal may be open already: it cannot grow.
                const FileSizeLimit limit(0);
                for (const TrackPoint& point : kSundayPoints) {
                    CDataGPSPosition fix = Fix(point, true);
                    Listener<CDataGPSPosition>::Publish(fix);
                }
            },
            { pointsFailed } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh start for each case, so objects left by one action cannot reach the next. It is
        // declared before the vector and so destroyed after it, which is why the handler is
        // cleared before the end of the pass.
        const CleanManagers clean;
        std::vector<std::string> shown;
        SetStatusTextHandler([&shown](const std::string& text) { shown.push_back(text); });
        for (const std::string& path : c.blocked) {
            // Removes a file that may stand in the way of the folder. The result is ignored
            // because there may be no such file.
            std::remove(path.c_str());
            ASSERT_TRUE(CreateDirectoryRecursive(path));
        }

        c.act();
        for (const char* text : c.said)
            EXPECT_TRUE(WaitUntil([&] { return std::ranges::count(shown, text) > 0; })) << text;
        // Three points fail in the last case, yet the text may appear once. The other cases pass
        // with a count of zero.
        EXPECT_LE(std::ranges::count(shown, pointsFailed), 1) << "said once";

        SetStatusTextHandler(nullptr);
        // The folders must go before the next pass, or they would block files that the next case
        // expects to write.
        for (const std::string& path : c.blocked)
            ASSERT_TRUE(DeleteRecursive(path));
    }
}

} // namespace
