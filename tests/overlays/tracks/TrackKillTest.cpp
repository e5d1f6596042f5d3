// A recording killed mid-stream loses no point it had reported: this test
// program runs again as a child that records fixes and reports each point
// it has recorded, until the parent kills it with SIGKILL.

#include "core/files/RecordJournal.h"
#include "instruments/ownship/OwnShipData.h"
#include "platform/FileSystem.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

namespace {

using namespace ostrel::test;

constexpr double kStartTime = 1.75e9;
constexpr int kSavedPoints = 40; // before the child saves the tracks file once
constexpr int kReportedPoints = 300; // before the parent kills it

// The child: records a fix of the kind every millisecond and reports each
// point once the recorder has it, saving the tracks once after
// `savedPoints` (never when 0), and splitting the track at its last point
// after `splitPoints` (never when 0), which saves them too. After
// `backPoints` (never when 0) the fixes' times go back an hour, as a
// recording replayed again does; the clocks then run on as far as the
// fixes say each time, so that the recorder learns that little real time
// passed.
void RecordUntilKilled(std::int32_t fixType, int savedPoints, int splitPoints = 0, int backPoints = 0)
{
    std::optional<TestClocks> clocks;
    if (backPoints > 0)
        clocks.emplace(kStartTime);
    std::printf("home %s\nfile %s\njournal %s\n", TestHome().c_str(), CTrackManager::FilePath().c_str(),
        CTrackManager::JournalPath().c_str());
    CTrackManager& manager = TrackManager();
    // Recording on with no track: the first fix starts one of its kind.
    manager.StartNewTrack();
    manager.DiscardAll();
    TrackPoint point = MakePoint(43.0, 5.0, kStartTime, 1.0f);
    for (int i = 0; i < 1'000'000; ++i) {
        CDataGPSPosition fix = Fix(point, false, fixType);
        Listener<CDataGPSPosition>::Publish(fix);
        std::printf("point %.3f\n", point.time);
        if (i + 1 == savedPoints) {
            manager.Save();
            std::printf("saved\n");
        }
        if (i + 1 == splitPoints) {
            COverlayTrack& track = *manager.RecordingTrack();
            const CTrackSection& last = *track.Sections().back();
            manager.SplitTrack(track, &last, last.Count() - 1);
            std::printf("split\n");
        }
        std::fflush(stdout);
        point
            = PointFrom(point, 10.0, 25.0, point.time + (i + 1 == backPoints ? -3600.0 : 21.0), point.altitude + 0.5f);
        if (clocks)
            PassTime(21.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Run by the parents only.
TEST(TrackKill, DISABLED_ChildRecordsUntilKilled)
{
    RecordUntilKilled(CDataGPSPosition::kGPSFix, kSavedPoints);
}

TEST(TrackKill, DISABLED_ChildRecordsASimulationUntilKilled)
{
    RecordUntilKilled(CDataGPSPosition::kSimulated, 0);
}

TEST(TrackKill, DISABLED_ChildSplitsItsTrackAndRecordsUntilKilled)
{
    RecordUntilKilled(CDataGPSPosition::kGPSFix, 0, kSavedPoints);
}

TEST(TrackKill, DISABLED_ChildRecordsWhileTheTimesGoBackUntilKilled)
{
    RecordUntilKilled(CDataGPSPosition::kGPSFix, kSavedPoints, 0, 2 * kSavedPoints);
}

// What a child reported before it was killed.
struct ChildReport {
    std::string home;
    std::string file;
    std::string journal;
    std::set<double> reported;
    bool saved = false;
    // The time of the last point reported before the split; 0 without one.
    double splitAfter = 0.0;
};

// Runs the child test until it has reported kReportedPoints, then kills it
// with SIGKILL.
void RunChildUntilKilled(const char* test, ChildReport& report)
{
    KilledChild child((std::string("TrackKill.") + test).c_str(), [&](const std::string& line) {
        if (const std::string time = AfterWord(line, "point"); !time.empty())
            report.reported.insert(std::stod(time));
        report.saved = report.saved || line == "saved" || line == "split";
        if (line == "split")
            report.splitAfter = *report.reported.rbegin();
        for (auto [word, path] :
            { std::pair { "home", &report.home }, { "file", &report.file }, { "journal", &report.journal } }) {
            if (path->empty())
                *path = AfterWord(line, word);
        }
    });
    const bool enough = child.ReadUntil([&] { return report.reported.size() >= kReportedPoints; });
    ASSERT_TRUE(child.Kill()) << "the child ran to its end";
    ASSERT_TRUE(enough);
    ASSERT_FALSE(report.home.empty());
}

// The child's files become this program's, a record torn by the kill
// ending the journal; the child's home goes.
void TakeFilesOf(const ChildReport& child)
{
    if (child.saved)
        WriteFile(CTrackManager::FilePath(), ReadFile(child.file));
    WriteFile(CTrackManager::JournalPath(), ReadFile(child.journal) + std::string("\x30\0\0\0\x02\0\0\0T1", 10));
    ASSERT_GT(RecordJournal::ReadRecords(CTrackManager::JournalPath(), {}), 0u);
    DeleteRecursive(child.home);
}

// The times of the track's points.
std::set<double> PointTimes(const COverlayTrack& track)
{
    std::set<double> times;
    for (const auto& section : track.Sections()) {
        for (const TrackPoint& point : section->Points())
            times.insert(point.time);
    }
    return times;
}

// Every point of the times is in the track loaded, and at most the point
// recorded while the kill came besides.
void ExpectEveryReportedPoint(const std::set<double>& reported, const COverlayTrack& track)
{
    const std::set<double> loaded = PointTimes(track);
    for (const double time : reported)
        EXPECT_EQ(loaded.count(time), 1u) << "lost the point of " << time << " in " << track.name;
    EXPECT_LE(loaded.size(), reported.size() + 1) << track.name;
}

// Every point the child reported is in the one track loaded.
void ExpectEveryReportedPoint(const ChildReport& child)
{
    ASSERT_EQ(TrackManager().Tracks().size(), 1u);
    ExpectEveryReportedPoint(child.reported, *TrackManager().Tracks()[0]);
}

TEST(TrackKill, LoadRecoversEveryPointReportedBeforeTheKill)
{
    const CleanTrackManager clean;
    ChildReport child;
    ASSERT_NO_FATAL_FAILURE(RunChildUntilKilled("DISABLED_ChildRecordsUntilKilled", child));
    ASSERT_TRUE(child.saved);
    ASSERT_NO_FATAL_FAILURE(TakeFilesOf(child));

    ASSERT_TRUE(TrackManager().Load());
    ExpectEveryReportedPoint(child);
}

// The fixes' times went back after points the file holds: the recorder
// went on with the track, and every point comes back, those recorded
// after the times went back among them.
TEST(TrackKill, PointsRecordedAfterTheTimesWentBackComeBack)
{
    const CleanTrackManager clean;
    ChildReport child;
    ASSERT_NO_FATAL_FAILURE(RunChildUntilKilled("DISABLED_ChildRecordsWhileTheTimesGoBackUntilKilled", child));
    ASSERT_TRUE(child.saved);
    ASSERT_LT(*child.reported.begin(), kStartTime) << "times before the first one were recorded";
    ASSERT_NO_FATAL_FAILURE(TakeFilesOf(child));

    ASSERT_TRUE(TrackManager().Load());
    ExpectEveryReportedPoint(child);
}

TEST(TrackKill, ASimulationTrackComesBackAsTheRecorderMadeIt)
{
    const CleanTrackManager clean;
    ChildReport child;
    ASSERT_NO_FATAL_FAILURE(RunChildUntilKilled("DISABLED_ChildRecordsASimulationUntilKilled", child));
    ASSERT_NO_FATAL_FAILURE(TakeFilesOf(child));

    CTrackManager& manager = TrackManager();
    ASSERT_TRUE(manager.Load());
    ExpectEveryReportedPoint(child);
    const COverlayTrack& track = *manager.Tracks()[0];
    EXPECT_EQ(track.name, "Simulation");
    EXPECT_TRUE(track.doNotSync);
    EXPECT_TRUE(track.IsDisposable()) << "its replay is over";

    // The exit's save drops it, as it drops the recorder's.
    ASSERT_TRUE(manager.Save());
    EXPECT_TRUE(manager.Tracks().empty());
    ASSERT_TRUE(manager.Load());
    EXPECT_TRUE(manager.Tracks().empty());
}

TEST(TrackKill, PointsRecordedAfterASplitComeBackInTheSplitPart)
{
    const CleanTrackManager clean;
    ChildReport child;
    ASSERT_NO_FATAL_FAILURE(RunChildUntilKilled("DISABLED_ChildSplitsItsTrackAndRecordsUntilKilled", child));
    ASSERT_GT(child.splitAfter, 0.0);
    ASSERT_NO_FATAL_FAILURE(TakeFilesOf(child));

    CTrackManager& manager = TrackManager();
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.Tracks().size(), 2u);
    const COverlayTrack& track = *manager.Tracks().front();
    const COverlayTrack& split = *manager.Tracks().back();
    EXPECT_EQ(track.name, "T1");
    EXPECT_EQ(split.name, "T1-split");
    // The split came at the last point, which the split part does not
    // repeat: it began empty.
    const auto after = child.reported.upper_bound(child.splitAfter);
    EXPECT_EQ(PointTimes(track), std::set<double>(child.reported.begin(), after));
    ExpectEveryReportedPoint(std::set<double>(after, child.reported.end()), split);
}

} // namespace
