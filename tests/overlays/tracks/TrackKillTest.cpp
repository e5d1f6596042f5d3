// A recording killed mid-stream loses no point it had reported: this test
// program runs again as a child that records fixes and reports each point
// it has recorded, until the parent kills it with SIGKILL.

#include "core/files/RecordJournal.h"
#include "instruments/ownship/OwnShipData.h"
#include "platform/FileSystem.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

namespace {

using namespace ostrel::test;

constexpr double kStartTime = 1.75e9;
constexpr int kSavedPoints = 40; // before the child saves the tracks file once
constexpr int kReportedPoints = 300; // before the parent kills it

// The child: records a fix every millisecond and reports each point once
// the recorder has it. Run by the parent only.
TEST(TrackKill, DISABLED_ChildRecordsUntilKilled)
{
    std::printf("home %s\nfile %s\njournal %s\n", TestHome().c_str(), CTrackManager::FilePath().c_str(),
        CTrackManager::JournalPath().c_str());
    CTrackManager& manager = TrackManager();
    manager.StartNewTrack();
    TrackPoint point = MakePoint(43.0, 5.0, kStartTime, 1.0f);
    for (int i = 0; i < 1'000'000; ++i) {
        CDataGPSPosition fix;
        fix.latitude = point.latitude;
        fix.longitude = point.longitude;
        fix.fixTime = point.time;
        fix.altitude = point.altitude;
        fix.fixType = CDataGPSPosition::kGPSFix;
        Listener<CDataGPSPosition>::Publish(fix);
        std::printf("point %.3f\n", point.time);
        if (i + 1 == kSavedPoints) {
            manager.Save();
            std::printf("saved\n");
        }
        std::fflush(stdout);
        point = PointFrom(point, 10.0, 25.0, point.time + 21.0, point.altitude + 0.5f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(TrackKill, LoadRecoversEveryPointReportedBeforeTheKill)
{
    const CleanTrackManager clean;
    std::string home;
    std::string file;
    std::string journal;
    std::set<double> reported;
    bool saved = false;
    KilledChild child("TrackKill.DISABLED_ChildRecordsUntilKilled", [&](const std::string& line) {
        if (const std::string time = AfterWord(line, "point"); !time.empty())
            reported.insert(std::stod(time));
        saved = saved || line == "saved";
        for (auto [word, path] : { std::pair { "home", &home }, { "file", &file }, { "journal", &journal } }) {
            if (path->empty())
                *path = AfterWord(line, word);
        }
    });
    const bool enough = child.ReadUntil([&] { return reported.size() >= kReportedPoints; });
    ASSERT_TRUE(child.Kill()) << "the child ran to its end";
    ASSERT_TRUE(enough);
    ASSERT_TRUE(saved);
    ASSERT_FALSE(home.empty());

    // The child's files become this program's; a record torn by the kill
    // ends the journal.
    WriteFile(CTrackManager::FilePath(), ReadFile(file));
    WriteFile(CTrackManager::JournalPath(), ReadFile(journal) + std::string("\x30\0\0\0\x02\0\0\0T1", 10));
    ASSERT_GT(RecordJournal::ReadRecords(CTrackManager::JournalPath(), {}), 0u);
    DeleteRecursive(home);

    ASSERT_TRUE(TrackManager().Load());
    ASSERT_EQ(TrackManager().Tracks().size(), 1u);
    std::set<double> loaded;
    for (const auto& section : TrackManager().Tracks()[0]->Sections()) {
        for (const TrackPoint& point : section->Points())
            loaded.insert(point.time);
    }
    for (const double time : reported)
        EXPECT_EQ(loaded.count(time), 1u) << "lost the point of " << time;
    // At most the point recorded while the kill came is there unreported.
    EXPECT_LE(loaded.size(), reported.size() + 1);
    EXPECT_GE(reported.size(), static_cast<std::size_t>(kReportedPoints));
}

} // namespace
