// The recorder, fed through the real channel of own-ship fixes.

#include "charts/view/ChartViewServices.h"
#include "core/files/RecordJournal.h"
#include "core/geo/GeoTables.h"
#include "core/settings/PersistantData.h"
#include "core/units/Units.h"
#include "instruments/connections/NMEASimulation.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/race/DistanceToStart.h"
#include "instruments/race/StartData.h"
#include "overlays/gpx/GpxReader.h"
#include "overlays/tracks/TrackJournal.h"
#include "overlays/tracks/TrackServices.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr double kRecordingStartTime = 1.7e9;

// Counts the publications of a channel.
template <typename T> class Publications final : public Listener<T> {
public:
    void OnUpdate(T&) override { ++count; }
    int count = 0;
};

void Publish(CDataGPSPosition fix)
{
    Listener<CDataGPSPosition>::Publish(fix);
}

const TrackPoint kOrigin = MakePoint(54.0, 10.0, kRecordingStartTime, 12.0f);

TEST(TrackRecorder, RecordsAFixOnlyFarEnoughFromTheLastPoint)
{
    struct Case {
        const char* what;
        double seconds; // after the first fix
        double metres;
        bool turning;
        std::size_t tracks;
        std::size_t points; // in the last track
    };
    const Case cases[] = {
        { "1.8 s is too soon whatever the distance", 1.8, 1000, true, 1, 1 },
        { "2.8 m is too close whatever the time", 100, 2.8, true, 1, 1 },
        { "19 s and 100 m without a change of velocity are too little", 19, 100, false, 1, 1 },
        { "19 s and 100 m with a change of velocity are enough", 19, 100, true, 1, 2 },
        { "21 s and 21 m are enough without a change", 21, 21, false, 1, 2 },
        { "21,600 s later the track goes on", 21600, 5000, true, 1, 2 },
        { "59 s before the last point the fix is passed over", -59, 100, true, 1, 1 },
    };
    for (const Case& c : cases) {
        const CleanTrackManager clean;
        CTrackManager& manager = TrackManager();
        manager.StartNewTrack();
        Publications<COverlayTrack> published;
        Publish(Fix(kOrigin, true));
        Publish(Fix(PointFrom(kOrigin, 30.0, c.metres, kRecordingStartTime + c.seconds, 14.0f), c.turning));
        EXPECT_EQ(published.count, 2) << c.what;
        ASSERT_EQ(manager.Tracks().size(), c.tracks) << c.what;
        const COverlayTrack& track = *manager.Tracks().back();
        EXPECT_EQ(track.GetPointCount(), c.points) << c.what;
        EXPECT_EQ(track.GetLastPoint()->altitude, c.points == 2 || c.tracks == 2 ? 14.0f : 12.0f) << c.what;
    }
}

// Long after the last point, or well before it, a new track starts; but
// not when the monotonic clock tells that the fixes' clock was set in
// between, which it can for a point recorded in this run.
TEST(TrackRecorder, AClockStepDoesNotSplitTheTrack)
{
    constexpr double kUnknown = -1.0;
    struct Case {
        const char* what;
        double seconds; // of the fixes' clock after the first fix
        double realSeconds; // of the monotonic clock; kUnknown: the first point is of an earlier run
        std::size_t tracks;
        std::size_t points; // in the last track
    };
    const Case cases[] = {
        { "21,601 s later in as much real time a new track starts", 21601, 21601, 2, 1 },
        { "21,601 s later in 30 s of real time the track goes on", 21601, 30, 1, 2 },
        { "61 s before the last point in 30 s of real time the track goes on", -61, 30, 1, 2 },
        { "61 s before a point of an earlier run a new track starts", -61, kUnknown, 2, 1 },
        { "21,601 s after a point of an earlier run a new track starts", 21601, kUnknown, 2, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CleanTrackManager clean;
        const TestClocks clocks(kRecordingStartTime);
        CTrackManager& manager = TrackManager();
        COverlayTrack& track = manager.StartNewTrack();
        if (c.realSeconds == kUnknown)
            track.AddPoint(kOrigin, false);
        else
            Publish(Fix(kOrigin, true));
        PassTime(c.realSeconds == kUnknown ? 30.0 : c.realSeconds);
        Publish(Fix(PointFrom(kOrigin, 30.0, 5000.0, kRecordingStartTime + c.seconds, 14.0f), true));
        ASSERT_EQ(manager.Tracks().size(), c.tracks);
        EXPECT_EQ(manager.Tracks().back()->GetPointCount(), c.points);
    }
}

// How many points of the track lie before `from` or after `to`.
long PointsOutside(const COverlayTrack& track, double from, double to)
{
    long outside = 0;
    for (const auto& section : track.Sections())
        outside += std::count_if(section->Points().begin(), section->Points().end(),
            [&](const TrackPoint& point) { return point.time < from || point.time > to; });
    return outside;
}

// A computer that started in 1970 follows the GPS time, then has its clock
// set by a time service while it records: one track, every point at its
// GPS time.
TEST(TrackRecorder, TheComputersClockSetWhileRecordingLeavesOneTrack)
{
    const CleanTrackManager clean;
    const TestClocks clocks(1000.0);
    CHeartbeat::Tick();
    CTrackManager& manager = TrackManager();
    manager.StartNewTrack();
    const double noon = NoonFirstOfJune2026();
    constexpr int kSeconds = 90;
    for (int k = 0; k < kSeconds; ++k) {
        TickFor(10);
        if (k == kSeconds / 2)
            g_testWallClock = noon + k;
        // Six knots, turning a degree a second.
        double latitude = 0.0;
        double longitude = 0.0;
        GeographicLib::Geodesic::WGS84().Direct(54.0, 10.0, 90.0 + k, 3.0 * k, latitude, longitude);
        ASSERT_TRUE(Feed(RMCLine(noon + k, latitude, longitude, 6.0, 90.0 + k)));
    }
    ASSERT_EQ(manager.Tracks().size(), 1u);
    const COverlayTrack& track = *manager.Tracks().back();
    EXPECT_GE(track.GetPointCount(), 4u);
    EXPECT_EQ(PointsOutside(track, noon, noon + kSeconds - 1), 0);
}

// The second of the day of a GPS sentence with a time (RMC or GGA), or -1.
int SecondOfDay(const std::string& line)
{
    if (line.size() < 13 || (line.compare(3, 4, "RMC,") != 0 && line.compare(3, 4, "GGA,") != 0))
        return -1;
    const int hhmmss = std::stoi(line.substr(7, 6));
    return hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100;
}

// The sample sail from a TCP server on 127.0.0.1 to a computer whose clock
// is an hour slow: the server holds the lines back and sends those of 5 s
// of the sail every 5 s, as a buffering gateway does, or sends only one
// RMC every 10 s, as a sparse receiver does. Every point recorded lies
// within the times of the sentences sent.
TEST(TrackRecorder, ASailSentOverTCPRecordsItAtItsOwnTimes)
{
    struct Case {
        const char* what;
        int every; // seconds between the deliveries
        bool rmcOnly; // one RMC a delivery, else all the lines of the seconds since the last
        std::size_t points; // at least
    };
    const Case cases[] = {
        { "all lines in bursts every 5 s", 5, false, 5 },
        { "one RMC every 10 s", 10, true, 5 },
    };
    const std::vector<std::string> lines = RecordingLines();
    const double day = DateToSeconds(2018, 8, 20); // of the recording
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CleanTrackManager clean;
        const ConnectionSettingsKept settings;
        // Each line in the delivery of the last time before it, from the
        // first.
        std::vector<std::vector<std::string>> deliveries(1);
        int first = -1;
        int last = -1;
        for (const std::string& line : lines) {
            const int second = SecondOfDay(line);
            if (second >= 0) {
                first = first < 0 ? second : first;
                deliveries.resize(
                    std::max<std::size_t>(deliveries.size(), std::size_t((second - first) / c.every + 1)));
            }
            const bool sent = !c.rmcOnly
                || (line.compare(3, 4, "RMC,") == 0 && (second - first) % c.every == 0 && deliveries.back().empty());
            if (sent) {
                deliveries.back().push_back(line);
                last = std::max(last, second);
            }
        }
        const double sailFrom = day + first;
        const double sailTo = day + last;

        const TestClocks clocks(sailFrom - 3600.0);
        CHeartbeat::Tick();
        CTrackManager& manager = TrackManager();
        manager.StartNewTrack();
        TcpPeer peer;
        const std::unique_ptr<CDataConnection> connection = TcpConnectionTo(peer);
        RawLines raw;
        std::size_t sent = 0;
        for (const std::vector<std::string>& delivery : deliveries) {
            TickFor(10 * c.every);
            peer.Send(RecordingText(delivery), false);
            sent += delivery.size();
            ASSERT_TRUE(WaitUntil([&] { return raw.lines.size() >= sent; })) << raw.lines.size() << " of " << sent;
        }
        connection->Close();

        EXPECT_NEAR(ProgramClockNow(), sailTo, kGPSTimeTolerance) << "on the time of the last fix";
        ASSERT_EQ(manager.Tracks().size(), 1u);
        const COverlayTrack& track = *manager.Tracks().back();
        EXPECT_GE(track.GetPointCount(), c.points);
        EXPECT_EQ(PointsOutside(track, sailFrom, sailTo), 0);
        TickFor(60);
    }
}

TEST(TrackRecorder, KeepsStatisticsAsItGoes)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    COverlayTrack& track = manager.StartNewTrack();
    TrackPoint point = kOrigin;
    Publish(Fix(point, true));
    // 30 s steps of 60 m, then 5 s steps at the fix's speed of 5 knots.
    for (int i = 0; i < 4; ++i)
        Publish(Fix(point = PointFrom(point, 90.0, 60.0, point.time + 30.0, 0.0f), true));
    for (int i = 0; i < 4; ++i)
        Publish(Fix(point = PointFrom(point, 90.0, 10.0, point.time + 5.0, 0.0f), true));
    EXPECT_NEAR(track.cachedDistance, 280.0, 1e-6);
    EXPECT_NEAR(track.movingTime, 140.0, 1e-9);
    EXPECT_NEAR(track.maxSpeed, 5.0 * kMetresPerSecondPerKnot, 1e-6);
    bool called = false;
    manager.ForCurrentTrack([&](COverlayTrack& current) {
        called = true;
        EXPECT_EQ(&current, &track);
    });
    EXPECT_TRUE(called);
}

TEST(TrackRecorder, RecordsOnlyLiveFixesWhileRecording)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    Publish(Fix(kOrigin, true));
    EXPECT_TRUE(manager.Tracks().empty());
    // Recording on with no track: the first live fix starts one.
    manager.StartNewTrack();
    manager.DiscardAll();
    Publish(Fix(kOrigin, true, CDataGPSPosition::kNoFix));
    EXPECT_TRUE(manager.Tracks().empty());
    Publish(Fix(kOrigin, true));
    ASSERT_EQ(manager.Tracks().size(), 1u);
    EXPECT_EQ(manager.Tracks().back()->name, "T1");

    // A simulated fix starting a track names it "Simulation" and keeps it
    // from syncing.
    Publish(
        Fix(PointFrom(kOrigin, 0.0, 100.0, kRecordingStartTime + 30000.0, 0.0f), true, CDataGPSPosition::kSimulated));
    ASSERT_EQ(manager.Tracks().size(), 2u);
    EXPECT_EQ(manager.Tracks().back()->name, "Simulation");
    EXPECT_TRUE(manager.Tracks().back()->doNotSync);
    Publish(
        Fix(PointFrom(kOrigin, 0.0, 200.0, kRecordingStartTime + 30030.0, 0.0f), true, CDataGPSPosition::kSimulated));
    // A live fix never goes on with the simulation's track, which is
    // dropped once it no longer records.
    Publish(Fix(PointFrom(kOrigin, 0.0, 300.0, kRecordingStartTime + 30060.0, 0.0f), true));
    ASSERT_EQ(manager.Tracks().size(), 3u);
    EXPECT_EQ(manager.Tracks()[1]->GetPointCount(), 2u);
    EXPECT_TRUE(manager.Tracks()[1]->IsDisposable());
    EXPECT_EQ(manager.Tracks().back()->name, "T2");
    EXPECT_EQ(manager.Tracks().back()->GetPointCount(), 1u);
}

TEST(TrackManagerNames, NumberNewTracksPastTheLargestNumber)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    manager.AppendNewTrack("T3");
    manager.AppendNewTrack("T12");
    manager.AppendNewTrack("Trip");
    EXPECT_EQ(manager.StartNewTrack().name, "T13");
    manager.StopRecording();
    manager.DefaultTrack().name = "Sail #";
    EXPECT_EQ(manager.MakeUniqueName(manager.DefaultTrack().name), "Sail 1");
    manager.DefaultTrack().name = CTrackManager::kDefaultNameTemplate;
}

TEST(TrackManagerRecording, StopsResumesAndDeletes)
{
    const CleanTrackManager clean;
    PersistantData::LoadAll("veltrope");
    CTrackManager& manager = TrackManager();
    Publications<CTrackManager> changes;
    const auto settingsSay = [](const char* value) {
        return ReadFile(PersistantData::SettingsFilePath()).find(std::string("CTrackManager:doRecordTrack=") + value)
            != std::string::npos;
    };

    // Stopping a recording of one point deletes its track before the save.
    COverlayTrack& single = manager.StartNewTrack();
    EXPECT_TRUE(settingsSay("1"));
    Publish(Fix(kOrigin, true));
    EXPECT_EQ(single.GetPointCount(), 1u);
    manager.StopRecording();
    EXPECT_TRUE(settingsSay("0"));
    EXPECT_TRUE(manager.Tracks().empty());
    EXPECT_EQ(changes.count, 2);

    // Resuming with no track starts one, resuming a recording stops it,
    // resuming a stopped track appends the current fix to it.
    COverlayGPSPosition& ship = OwnShip();
    ship.latitude = kOrigin.latitude;
    ship.longitude = kOrigin.longitude;
    ship.fixTime = kRecordingStartTime + 100.0;
    ship.fixType = CDataGPSPosition::kGPSFix;
    manager.ResumeRecording();
    ASSERT_EQ(manager.Tracks().size(), 1u);
    EXPECT_TRUE(manager.IsRecording());
    COverlayTrack& older = *manager.Tracks().back();
    Publish(Fix(kOrigin, true));
    Publish(Fix(PointFrom(kOrigin, 0.0, 100.0, kRecordingStartTime + 30.0, 0.0f), true));
    manager.ResumeRecording();
    EXPECT_FALSE(manager.IsRecording());
    ASSERT_EQ(older.GetPointCount(), 2u);

    COverlayTrack& newer = manager.AppendNewTrack("Newer");
    AddPoints(newer, { MakePoint(1.0, 1.0, 5.0), MakePoint(1.1, 1.0, 6.0) });
    manager.ResumeRecording();
    EXPECT_TRUE(manager.IsRecording());
    EXPECT_EQ(newer.GetPointCount(), 3u);
    EXPECT_EQ(newer.GetLastPoint()->time, kRecordingStartTime + 100.0);

    // Resuming an older track stops the recording, moves the track to the
    // end and records into it from the current fix.
    manager.ResumeTrack(older);
    EXPECT_EQ(manager.RecordingTrack(), &older);
    EXPECT_EQ(older.GetPointCount(), 3u);
    EXPECT_EQ(manager.Tracks().front().get(), &newer);

    // Deleting the recording track stops recording, saved at once; the
    // next fix starts nothing.
    manager.DeleteTrack(older);
    EXPECT_FALSE(manager.IsRecording());
    EXPECT_TRUE(settingsSay("0"));
    EXPECT_TRUE(older.deleted);
    EXPECT_TRUE(older.Sections().empty());
    const std::size_t tracks = manager.Tracks().size();
    Publish(Fix(PointFrom(kOrigin, 0.0, 100.0, kRecordingStartTime + 60.0, 0.0f), true));
    EXPECT_EQ(manager.Tracks().size(), tracks);
    ship.fixType = CDataGPSPosition::kNoFix;
}

TEST(TrackManagerRecording, ASimulationStartingOverReplacesItsTrackAndKeepsRecording)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    manager.StartNewTrack();
    manager.StartSimulationTrack();
    ASSERT_EQ(manager.Tracks().size(), 2u);
    COverlayTrack* first = manager.Tracks().back().get();
    EXPECT_EQ(first->name, "Simulation");
    Publish(Fix(kOrigin, true, CDataGPSPosition::kSimulated));
    EXPECT_EQ(first->GetPointCount(), 1u);

    manager.StartSimulationTrack();
    EXPECT_TRUE(first->deleted);
    EXPECT_TRUE(manager.IsRecording());
    ASSERT_EQ(manager.Tracks().size(), 3u);
    EXPECT_EQ(manager.Tracks().back()->name, "Simulation");
    EXPECT_TRUE(manager.Tracks().back()->doNotSync);

    manager.DeleteSimulationTrack();
    EXPECT_TRUE(manager.Tracks().back()->deleted);
    manager.StopRecording();
    manager.StartSimulationTrack();
    EXPECT_EQ(manager.Tracks().size(), 1u);
}

// Records `count` simulated fixes a minute and 200 m apart into the
// recording track, from `seconds` after the start.
void RecordSimulatedFixes(int count, double seconds)
{
    TrackPoint point = PointFrom(kOrigin, 0.0, seconds * 2.0, kRecordingStartTime + seconds, 0.0f);
    for (int i = 0; i < count; ++i) {
        Publish(Fix(point, true, CDataGPSPosition::kSimulated));
        point = PointFrom(point, 0.0, 200.0, point.time + 60.0, 0.0f);
    }
}

// The live tracks named "Simulation".
std::size_t SimulationTracks()
{
    const auto& tracks = TrackManager().Tracks();
    return static_cast<std::size_t>(std::count_if(tracks.begin(), tracks.end(),
        [](const auto& track) { return !track->deleted && track->name == "Simulation"; }));
}

// A user's own track that bears the replay's name: renamed, imported from
// GPX, synced from another device, or read from a file of an older
// version. Starting the replay over and ending it remove only the replay's
// track: the user's keeps its points, and no tombstone of it is made to
// spread to the other devices.
TEST(TrackManagerRecording, TheReplayRemovesOnlyTheTracksItRecorded)
{
    const std::string gpx = TestHome() + "/simulation.gpx";
    WriteFile(gpx,
        "<gpx><trk><name>Simulation</name><trkseg><trkpt lat=\"54\" lon=\"10\"/>"
        "<trkpt lat=\"54.01\" lon=\"10\"/><trkpt lat=\"54.02\" lon=\"10\"/></trkseg></trk></gpx>");
    const auto makeOwn = [](const char* name) -> COverlayTrack& {
        COverlayTrack& track = TrackManager().AppendNewTrack(name);
        AddPoints(track, { MakePoint(54.0, 10.0, 100), MakePoint(54.01, 10.0, 200), MakePoint(54.02, 10.0, 300) });
        return track;
    };
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        { "renamed", [&] { makeOwn("T1").name = "Simulation"; } },
        { "imported from GPX", [&] { ASSERT_TRUE(ReadGpxFile(gpx)); } },
        { "synced", [&] { makeOwn("Simulation").SetSyncId(0x5151); } },
        { "read from an older file",
            [&] {
                makeOwn("Simulation");
                ASSERT_TRUE(TrackManager().Save());
                ASSERT_TRUE(TrackManager().Load());
            } },
    };
    struct Replay {
        const char* what;
        bool recording;
        void (CTrackManager::*step)();
    };
    const Replay replays[] = {
        { "starting over while recording", true, &CTrackManager::StartSimulationTrack },
        { "starting over", false, &CTrackManager::StartSimulationTrack },
        { "ending", true, &CTrackManager::DeleteSimulationTrack },
    };
    for (const Case& c : cases) {
        for (const Replay& replay : replays) {
            SCOPED_TRACE(std::string(c.what) + ", " + replay.what);
            const CleanTrackManager clean;
            CTrackManager& manager = TrackManager();
            c.make();
            ASSERT_EQ(manager.Tracks().size(), 1u);
            COverlayTrack* own = manager.Tracks().front().get();
            ASSERT_FALSE(own->simulation);
            if (replay.recording) {
                manager.StartNewTrack();
                manager.StartSimulationTrack();
                RecordSimulatedFixes(2, 0.0);
            }

            (manager.*replay.step)();
            EXPECT_FALSE(own->deleted);
            EXPECT_EQ(own->name, "Simulation");
            EXPECT_EQ(own->GetPointCount(), 3u);
            const auto& tracks = manager.Tracks();
            EXPECT_EQ(std::count_if(tracks.begin(), tracks.end(),
                          [](const auto& track) { return !track->deleted && track->simulation; }),
                replay.step == &CTrackManager::StartSimulationTrack && replay.recording ? 1 : 0)
                << "the replay's own track";
            if (manager.IsRecording())
                manager.StopRecording();
            manager.MarkChanged();
            ASSERT_TRUE(manager.Save());
            EXPECT_TRUE(std::none_of(tracks.begin(), tracks.end(), [](const auto& track) { return track->deleted; }))
                << "no tombstone";
        }
    }
}

TEST(TrackManagerRecording, StoppingAReplayKeepsItsTrailInViewUntilTheNextStart)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    manager.StartNewTrack();
    manager.StartSimulationTrack();
    RecordSimulatedFixes(3, 0.0);
    COverlayTrack* trail = manager.Tracks().back().get();
    ASSERT_EQ(trail->GetPointCount(), 3u);

    manager.StopRecording();
    EXPECT_FALSE(manager.IsRecording());
    ASSERT_EQ(manager.Tracks().back().get(), trail);
    EXPECT_FALSE(trail->deleted);
    EXPECT_EQ(trail->GetPointCount(), 3u) << "the trail stays";
    manager.MarkChanged();
    ASSERT_TRUE(manager.Save());
    ASSERT_EQ(manager.Tracks().back().get(), trail) << "a periodic save keeps it in view";
    EXPECT_EQ(trail->GetPointCount(), 3u);

    ASSERT_TRUE(manager.Load());
    EXPECT_EQ(SimulationTracks(), 0u) << "disposable: not in the file";
}

// The program killed while a replay records: right after a save (the
// file alone knows the trail is the replay's), with points journalled
// since, and after the replay started over. The next start shows one
// trail.
TEST(TrackManagerRecording, ARestartAfterACrashShowsOneSimulationTrack)
{
    struct Case {
        const char* what;
        int fixesAfterSave;
        bool startedOver;
    };
    const Case cases[] = {
        { "killed right after a save", 0, false },
        { "one replay", 2, false },
        { "the replay started over before the kill", 2, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CleanTrackManager clean;
        CTrackManager& manager = TrackManager();
        manager.StartNewTrack();
        manager.StartSimulationTrack();
        RecordSimulatedFixes(3, 0.0);
        ASSERT_TRUE(manager.Save());
        RecordSimulatedFixes(c.fixesAfterSave, 180.0);
        if (c.startedOver) {
            manager.StartSimulationTrack();
            RecordSimulatedFixes(3, 1000.0);
        }

        // Killed: what the file and the journal hold is read again, and the
        // replay starts from its beginning.
        ASSERT_TRUE(manager.Load());
        manager.StartSimulationTrack();
        RecordSimulatedFixes(2, 5000.0);
        EXPECT_EQ(SimulationTracks(), 1u);
        EXPECT_EQ(manager.Tracks().back()->GetPointCount(), 2u);
    }
}

TEST(TrackServices, ARaceStartBeginsATrackNamedForTheStart)
{
    const CleanTrackManager clean;
    InstallTrackServices();
    CTrackManager& manager = TrackManager();
    COverlayTrack& before = manager.StartNewTrack();
    CDataStartTimer& timer = CDataStartTimer::Current();
    timer.newTrackAtStart = true;
    timer.timeOfStart = kRecordingStartTime + 200.0;
    Listener<CDataStartTimer>::Publish(timer);
    TrackPoint point = kOrigin;
    for (const double seconds : { 0.0, 30.0, 70.0, 90.0 })
        Publish(Fix(point = PointFrom(point, 90.0, 100.0, kRecordingStartTime + seconds, 0.0f), true));

    std::string clock;
    CUnits::FormatClockTime(kRecordingStartTime + 200.0, clock);
    ASSERT_EQ(manager.Tracks().size(), 2u);
    EXPECT_EQ(manager.Tracks()[0].get(), &before);
    EXPECT_EQ(before.GetPointCount(), 4u);
    EXPECT_EQ(manager.RecordingTrack()->name, "Start at " + clock);
    // The fix that passed the mark went to the old track; the next goes to the new.
    Publish(Fix(PointFrom(point, 90.0, 100.0, kRecordingStartTime + 100.0, 0.0f), true));
    EXPECT_EQ(manager.RecordingTrack()->GetPointCount(), 1u);
    EXPECT_EQ(before.GetPointCount(), 4u);
    timer.newTrackAtStart = false;
    timer.timeOfStart = 0.0;
    Listener<CDataStartTimer>::Publish(timer);
    SetStartTrackHandler(nullptr);
}

TEST(TrackServices, ANewChartViewLearnsEveryTrackSection)
{
    const CleanTrackManager clean;
    InstallTrackServices();
    COverlayTrack& track = TrackManager().AppendNewTrack("Long");
    for (int i = 0; i < 100; ++i)
        track.AddPoint(MakePoint(10.0 + i * 1e-3, 10.0, i), false);
    COverlayTrack& other = TrackManager().AppendNewTrack("Short");
    AddPoints(other, { MakePoint(1, 1, 1), MakePoint(1.1, 1, 2) });

    // One listener alone hears them, as the chart view asks.
    class Learner final : public Listener<COverlayObject> {
    public:
        void OnUpdate(COverlayObject& object) override { learnt.emplace_back(&object, object.ChangeState()); }
        std::vector<std::pair<COverlayObject*, std::uint32_t>> learnt;
    } learner;
    Publications<COverlayObject> others;
    AnnounceAllTracks(COverlayObject::kGeometryChanged, learner);
    ASSERT_EQ(learner.learnt.size(), 3u);
    EXPECT_EQ(learner.learnt[0].first, track.Sections()[0].get());
    EXPECT_EQ(learner.learnt[2].first, other.Sections()[0].get());
    for (const auto& [section, state] : learner.learnt)
        EXPECT_EQ(state, COverlayObject::kGeometryChanged);
    EXPECT_EQ(others.count, 0);
}

// Recording on, the track services installed and the simulation set to
// replay the lines.
void PrepareReplay(const std::vector<std::string>& lines)
{
    InstallTrackServices();
    TrackManager().StartNewTrack();
    NMEASimulationSettings().filename = TestHome() + "/replay.txt";
    WriteFile(NMEASimulationSettings().filename, RecordingText(lines));
}

TEST(TrackServices, AReplayedRecordingRecordsTheSimulationTrack)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    // Three fixes a minute and 300 m apart, played one a second.
    const double t = NoonFirstOfJune2026();
    PrepareReplay({ RMCLine(t, 52.0, 4.0, 5.0, 90.0), RMCLine(t + 60, 52.0, 4.005, 5.0, 90.0),
        RMCLine(t + 120, 52.0, 4.01, 5.0, 90.0) });
    {
        CNMEASimulation simulation;
        ASSERT_TRUE(simulation.Open());
        ASSERT_EQ(manager.Tracks().size(), 2u);
        COverlayTrack* first = manager.Tracks().back().get();
        EXPECT_EQ(first->name, "Simulation");
        EXPECT_TRUE(first->doNotSync);
        for (int second = 0; second < 3; ++second)
            simulation.OnHeartbeat();
        EXPECT_EQ(first->GetPointCount(), 3u);

        // The replay starts over: a new track, the old one deleted; recording goes on.
        simulation.OnHeartbeat();
        EXPECT_TRUE(first->deleted);
        EXPECT_TRUE(manager.IsRecording());
        ASSERT_EQ(manager.Tracks().back()->name, "Simulation");
        EXPECT_NE(manager.Tracks().back().get(), first);
        EXPECT_EQ(manager.Tracks().back()->GetPointCount(), 1u);
        simulation.Close();
    }
    EXPECT_TRUE(manager.Tracks().back()->deleted);
    EXPECT_FALSE(manager.Tracks().front()->deleted);
    SetSimulationTrackHandlers({});
}

// A replay's first fix may come before any date (a GGA takes the clock's
// time), ahead of the recording's own times: the replay still shows one
// track, not a stub of one point beside it.
TEST(TrackServices, AReplayBeginningWithoutADateShowsOneTrack)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    const double t = NoonFirstOfJune2026();
    PrepareReplay({ GGALine(t, 52.0, 4.0, 1, 1.0, 0.0), RMCLine(t, 52.0, 4.0, 5.0, 90.0),
        RMCLine(t + 60, 52.0, 4.005, 5.0, 90.0), RMCLine(t + 120, 52.0, 4.01, 5.0, 90.0) });
    {
        CNMEASimulation simulation;
        ASSERT_TRUE(simulation.Open());
        for (int second = 0; second < 4; ++second)
            simulation.OnHeartbeat();
        const auto& tracks = manager.Tracks();
        EXPECT_EQ(std::count_if(tracks.begin(), tracks.end(),
                      [](const auto& track) { return track->simulation && !track->deleted; }),
            1);
        EXPECT_EQ(tracks.back()->GetPointCount(), 3u);
        simulation.Close();
    }
    SetSimulationTrackHandlers({});
}

// A journalled point that is no position is passed over, as a section read
// from the file leaves it out.
TEST(TrackJournal, APointOffTheGlobeIsNotReplayed)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    {
        RecordJournal journal(CTrackManager::JournalPath());
        for (const TrackPoint& point : { MakePoint(95.0, 1.0, 90), MakePoint(50.0, 1.0, 100), MakePoint(95.0, 1.0, 110),
                 MakePoint(nan, 1.0, 115), MakePoint(50.0, 400.0, 118), MakePoint(50.001, 1.0, 120) })
            journal.Append(TrackJournalEntry { "Lost", 90, point, std::nullopt }.Encode());
    }
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.Tracks().size(), 1u);
    const COverlayTrack& track = *manager.Tracks()[0];
    EXPECT_EQ(track.GetPointCount(), 2u);
    EXPECT_EQ(track.GetFirstPoint()->time, 100.0);
    EXPECT_EQ(track.GetLastPoint()->time, 120.0);
}

// The track's points in order, a section's first point repeating the one
// before counted once.
std::vector<std::pair<double, double>> TimesAndLongitudes(const COverlayTrack& track)
{
    std::vector<std::pair<double, double>> points;
    for (const auto& section : track.Sections()) {
        for (int i = section.get() == track.Sections().front().get() ? 0 : 1; i < section->Count(); ++i)
            points.emplace_back(section->Point(i).time, section->Point(i).longitude);
    }
    return points;
}

// GPS times that go back while a track records (a recording replayed again
// over the same connection, in a few seconds of real time): the recorder
// keeps the points where they came, and after a kill the journal gives
// every one of them back, in the order they were recorded.
TEST(TrackJournal, PointsRecordedAfterTheTimesWentBackAreReplayedAfterAKill)
{
    const CleanTrackManager clean;
    const TestClocks clocks(kRecordingStartTime);
    CTrackManager& manager = TrackManager();
    manager.StartNewTrack();
    TrackPoint point = kOrigin;
    Publish(Fix(point, true));
    const auto sail = [&point](int fixes) {
        for (int i = 0; i < fixes; ++i) {
            PassTime(3.0);
            Publish(Fix(point = PointFrom(point, 90.0, 30.0, point.time + 3.0, 0.0f), true));
        }
    };
    sail(12);
    point.time -= 600.0;
    sail(8);
    ASSERT_EQ(manager.Tracks().size(), 1u);
    const auto recorded = TimesAndLongitudes(*manager.Tracks().back());
    ASSERT_EQ(recorded.size(), 21u);

    // The kill: nothing saved but the journal.
    manager.DiscardAll();
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.Tracks().size(), 1u);
    EXPECT_EQ(TimesAndLongitudes(*manager.Tracks().back()), recorded);
    EXPECT_TRUE(manager.IsChanged());

    // Saved, and the journal (as a kill right after the save leaves it)
    // written again: nothing comes twice.
    const std::string journal = ReadFile(CTrackManager::JournalPath());
    ASSERT_TRUE(manager.Save());
    WriteFile(CTrackManager::JournalPath(), journal);
    manager.DiscardAll();
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.Tracks().size(), 1u);
    EXPECT_EQ(TimesAndLongitudes(*manager.Tracks().back()), recorded);
}

TEST(TrackJournal, EveryRecordedPointIsJournalledUntilTheNextSave)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    COverlayTrack& track = manager.StartNewTrack();
    TrackPoint point = kOrigin;
    Publish(Fix(point, true));
    for (int i = 0; i < 9; ++i)
        Publish(Fix(point = PointFrom(point, 90.0, 30.0, point.time + 3.0, 0.0f), true));
    std::vector<TrackJournalEntry> entries;
    RecordJournal::ReadRecords(CTrackManager::JournalPath(), [&](std::string_view record) {
        entries.emplace_back();
        EXPECT_TRUE(entries.back().Decode(record));
    });
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries.back().name, track.name);
    EXPECT_EQ(entries.back().firstTime, kRecordingStartTime);
    EXPECT_EQ(entries.back().point.time, point.time);
    EXPECT_EQ(entries.back().point.longitude, point.longitude);

    ASSERT_TRUE(manager.Save());
    EXPECT_EQ(RecordJournal::ReadRecords(CTrackManager::JournalPath(), {}), 0u);

    // A journal past 1 MB saves the tracks by itself, and is emptied.
    const auto journalSize = [] { return std::filesystem::file_size(CTrackManager::JournalPath()); };
    std::uintmax_t before = 0;
    for (int i = 0; i < 30'000 && journalSize() >= before; ++i) {
        before = journalSize();
        Publish(Fix(point = PointFrom(point, 90.0, 30.0, point.time + 3.0, 0.0f), true));
    }
    // The record that took it past the mark was the last before the save.
    EXPECT_NEAR(static_cast<double>(before), CTrackManager::kJournalSaveBytes, 100.0);
    EXPECT_LT(journalSize(), 1000u);
    EXPECT_FALSE(manager.IsChanged());
    const std::size_t points = track.GetPointCount();
    manager.DiscardAll();
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.Tracks().size(), 1u);
    EXPECT_EQ(manager.Tracks().back()->GetPointCount(), points);
}

} // namespace
