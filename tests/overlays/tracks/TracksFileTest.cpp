// The tracks file: round trips, files of older versions written by hand,
// the purge of tombstones, saves that fail, and the journal replayed.

#include "core/clock/ProgramClock.h"
#include "core/files/AtomicFileWriter.h"
#include "core/files/RecordJournal.h"
#include "core/heartbeat/Heartbeat.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/tracks/TrackJournal.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/ObjectFileBytes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

using namespace ostrel::test;

constexpr double kDay = 86400.0;
// The fixed present of the purge tests, in seconds. Ages are subtracted from it: 15 days back is
// 1.8e9 - 15 * 86400 = 1798704000.
constexpr double kNow = 1.8e9;

double FixedClock()
{
    return kNow;
}

// The count written in front comes from the vector itself, so it agrees with the points that
// follow, also when a test passes more of them than a section may hold.
Bytes SectionChunk(const std::vector<TrackPoint>& points)
{
    Bytes section;
    section.Put(static_cast<std::uint32_t>(points.size())).Put(std::uint32_t { 32 });
    for (const TrackPoint& point : points)
        section.Put(point);
    return Bytes().Chunk(section);
}

// Points that climb 1e-4 degrees of latitude and one second at a time. SectionChunk(3, 1.5e9) has
// the times 1.5e9, 1.5e9 + 1 and 1.5e9 + 2, so a test can tell sections apart by their first time.
Bytes SectionChunk(std::uint32_t count, double firstTime)
{
    std::vector<TrackPoint> points;
    for (std::uint32_t i = 0; i < count; ++i)
        points.push_back(MakePoint(50.0 + i * 1e-4, 1.0, firstTime + i, 5.0f));
    return SectionChunk(points);
}

// A track record as the oldest files have it: no sync part, no category.
Bytes OldTrackChunk(const std::string& name, const std::vector<Bytes>& sections)
{
    Bytes track;
    // The order is the format: the name, four colour parts from 0 to 1, then the width. A field
    // moved here would be read as its neighbour.
    track.Text(name).Put(0.0f).Put(0.5f).Put(1.0f).Put(1.0f).Put(3.0f);
    track.Put(static_cast<std::uint32_t>(sections.size()));
    for (const Bytes& section : sections)
        track.Raw(section);
    // The comment and the pattern stand after the sections. A reader that lost its place in a bad
    // section would get these two wrong, which is why the test of old records checks both.
    track.Text("old comment").Put(std::uint32_t { 2 });
    return Bytes().Chunk(track);
}

// The count is passed apart from the tracks, so that a file can claim more than it holds, such as
// 10,000,001 tracks with none behind the number.
std::string TracksFile(std::uint32_t count, const std::vector<Bytes>& tracks)
{
    Bytes manager;
    manager.Put(count);
    for (const Bytes& track : tracks)
        manager.Raw(track);
    return ObjectFileBytes(CTrackManager::kFileTypeId, manager);
}

TEST(TracksFile, KeepsEveryFieldOfEveryTrack)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    COverlayTrack& sailing = manager.AppendNewTrack("Sailing & more");
    // A section holds 64 points at most, and a new one starts with a copy of the last point of the
    // one before. Points 0 to 63 fill the first section; the second holds 63 again and then 64 to
    // 69, which makes 7. That is why 71 points are expected of 70 added, and why Point(6) of the
    // second section has the time 1.6e9 + 69.
    for (int i = 0; i < 70; ++i)
        sailing.AddPoint(
            MakePoint(53.0 + i * 1e-3, -4.0, 1.6e9 + i, i == 3 ? TrackPoint::kNoAltitude : 2.5f * i), false);
    sailing.colour = QColor(10, 20, 30, 128);
    sailing.width = 4.5f;
    sailing.pattern = 3;
    sailing.comment = "Round the island\nin a breeze";
    sailing.category = "Trips:2024";
    sailing.locked = true;
    sailing.SetSyncId(0x1234'5678'9ABC'DEF0ull);
    COverlayTrack& hidden = manager.AppendNewTrack("Hidden");
    AddPoints(hidden, { MakePoint(1, 2, 0, 0), MakePoint(1.5, 2.5, 0, 0) });
    hidden.visible = false;
    hidden.doNotSync = true;
    manager.DefaultTrack().colour = QColor(0, 0, 255, 255);
    manager.DefaultTrack().name = "Trip #";
    ASSERT_TRUE(manager.Save());

    // Memory is emptied and the default track renamed before the load, so the tracks and the name
    // "Trip #" checked below can come only from the file.
    manager.DiscardAll();
    manager.DefaultTrack().name = "T#";
    ASSERT_TRUE(manager.Load());
    EXPECT_FALSE(manager.IsChanged());
    ASSERT_EQ(manager.Tracks().size(), 2u);
    const COverlayTrack& read = *manager.Tracks()[0];
    EXPECT_EQ(read.name, "Sailing & more");
    EXPECT_EQ(read.GetPointCount(), 71u);
    ASSERT_EQ(read.Sections().size(), 2u);
    EXPECT_EQ(read.Sections()[1]->Point(6).time, 1.6e9 + 69);
    EXPECT_EQ(read.Sections()[0]->Point(3).altitude, TrackPoint::kNoAltitude);
    EXPECT_EQ(read.Sections()[1]->Last().altitude, 2.5f * 69);
    EXPECT_EQ(read.colour.rgba(), QColor(10, 20, 30, 128).rgba());
    EXPECT_EQ(read.width, 4.5f);
    EXPECT_EQ(read.pattern, 3u);
    EXPECT_EQ(read.comment, "Round the island\nin a breeze");
    EXPECT_EQ(read.category, "Trips:2024");
    EXPECT_TRUE(read.locked);
    EXPECT_TRUE(read.visible);
    EXPECT_EQ(read.syncId, 0x1234'5678'9ABC'DEF0ull);
    // The test sets no creation time; the one expected is the time of the first point.
    EXPECT_EQ(read.created, 1.6e9);
    // Sections point back at their track. After a load that must be the track now in the manager,
    // since the one they were saved from is gone.
    for (const auto& section : read.Sections())
        EXPECT_EQ(section->Owner(), &read);
    EXPECT_FALSE(manager.Tracks()[1]->visible);
    EXPECT_TRUE(manager.Tracks()[1]->doNotSync);
    EXPECT_EQ(manager.DefaultTrack().name, "Trip #");
    EXPECT_EQ(manager.DefaultTrack().colour.rgba(), QColor(0, 0, 255).rgba());

    // The head of the file: magic, the type chunk, the manager chunk.
    const std::string file = ReadFile(CTrackManager::FilePath());
    // 18 bytes are the magic (4), the type chunk (9) and the header of the manager chunk (5). The
    // assertion stops the test before file[13] could be read from a shorter file.
    ASSERT_GT(file.size(), 18u);
    const std::uint32_t head[] = { 0x73ACF249 };
    EXPECT_EQ(std::memcmp(file.data(), head, 4), 0);
    EXPECT_EQ(file.substr(4, 9), Bytes().Chunk(Bytes().Put(CTrackManager::kFileTypeId)).data);
    // Byte 13 is the first after the magic and the type chunk, 4 + 9, and so the mark that opens
    // the manager chunk. 190 is 0xBE, the same byte that the test of old records writes by hand.
    EXPECT_EQ(static_cast<std::uint8_t>(file[13]), 190);
}

TEST(TracksFile, ReadsOldRecordsAndPassesOverBadSections)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    // Values that differ from the plain defaults, so that the checks below show where a record
    // without these fields gets them: from the default track at the time of the load.
    manager.DefaultTrack().category = "Imported";
    manager.DefaultTrack().doNotSync = true;
    const std::string path = CTrackManager::FilePath();
    // The second section claims 65 points: it is left out, not the track.
    WriteFile(path,
        TracksFile(2,
            { OldTrackChunk(
                  "Old", { SectionChunk(3, 1.5e9), SectionChunk(65, 1.5e9 + 10), SectionChunk(2, 1.5e9 + 20) }),
                OldTrackChunk("Next", { SectionChunk(2, 1.4e9) }) }));
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.Tracks().size(), 2u);
    const COverlayTrack& old = *manager.Tracks()[0];
    EXPECT_EQ(old.Sections().size(), 2u);
    // 3 points of the first section and 2 of the last; the 65 between them are not counted.
    EXPECT_EQ(old.GetPointCount(), 5u);
    EXPECT_EQ(old.comment, "old comment");
    EXPECT_EQ(old.pattern, 2u);
    EXPECT_EQ(old.width, 3.0f);
    EXPECT_EQ(old.colour.rgba(), QColor::fromRgbF(0.0f, 0.5f, 1.0f, 1.0f).rgba());
    // No sync part: the defaults of a new track.
    EXPECT_EQ(old.syncId, 0u);
    EXPECT_TRUE(old.visible);
    EXPECT_FALSE(old.deleted);
    EXPECT_TRUE(old.doNotSync);
    EXPECT_EQ(old.category, "Imported");
    // The old record holds no creation time, so it is taken from the first point of the first
    // section, 1.5e9.
    EXPECT_EQ(old.created, 1.5e9);
    EXPECT_EQ(manager.Tracks()[1]->name, "Next");
    // No default track in the file: the one of the settings stays.
    EXPECT_EQ(manager.DefaultTrack().name, "T#");

    // A manager chunk that ends before its count holds no tracks; one of
    // length 0 is no chunk.
    const std::string head = TracksFile(0, {}).substr(0, 13);
    WriteFile(path, head + Bytes().Chunk(Bytes()).data);
    EXPECT_TRUE(manager.Load());
    EXPECT_TRUE(manager.Tracks().empty());
    // The length 5 is given because the literal contains zero bytes, and a string made from the
    // bare literal would end at the first of them.
    WriteFile(path, head + std::string("\xBE\0\0\0\0", 5));
    EXPECT_FALSE(manager.Load());

    // Over 10,000,000 tracks is no file: it fails, empty, and is kept aside
    // by the next save.
    WriteFile(path, TracksFile(10'000'001, {}));
    EXPECT_FALSE(manager.Load());
    EXPECT_TRUE(manager.Tracks().empty());
    manager.AppendNewTrack("New");
    ASSERT_TRUE(manager.Save());
    // The save must not write over a file it could not read: its bytes are found unchanged under
    // the added ending, though the manager now holds another track.
    EXPECT_EQ(ReadFile(path + ".unreadable"), TracksFile(10'000'001, {}));
    manager.DefaultTrack().category.clear();
    manager.DefaultTrack().doNotSync = false;
}

// A section whose points all lie off the globe is left out whole: the
// track starts with the next one's first point, and records on from there.
TEST(TracksFile, ASectionLeftWithoutPointsIsLeftOut)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    // Latitude ends at 90 degrees, so 95 is no place on the globe. The times are good and earlier
    // than those of the next section: had the points been kept, the track would start at 1.5e9 and
    // not at 1.5e9 + 10.
    const std::vector<TrackPoint> offTheGlobe { MakePoint(95.0, 1.0, 1.5e9), MakePoint(95.0, 1.001, 1.5e9 + 5) };
    const std::vector<TrackPoint> good { MakePoint(50.0, 1.0, 1.5e9 + 10), MakePoint(50.001, 1.0, 1.5e9 + 20) };
    WriteFile(CTrackManager::FilePath(),
        TracksFile(1, { OldTrackChunk("Half", { SectionChunk(offTheGlobe), SectionChunk(good) }) }));
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.Tracks().size(), 1u);
    COverlayTrack& track = *manager.Tracks()[0];

    // Resumed with a live fix, it records that fix and the next.
    COverlayGPSPosition& ship = OwnShip();
    // ResumeTrack takes its first point from the ship as it stands, so position, time and kind of
    // fix must be set before the call. The second point arrives as a published fix ten seconds
    // later.
    ship.latitude = 50.002;
    ship.longitude = 1.0;
    ship.fixTime = 1.5e9 + 30;
    ship.fixType = CDataGPSPosition::kGPSFix;
    manager.ResumeTrack(track);
    CDataGPSPosition next = Fix(MakePoint(50.003, 1.0, 1.5e9 + 40), true);
    Listener<CDataGPSPosition>::Publish(next);
    // The ship is shared by the whole program, so the live fix is taken back before the checks,
    // where a failed assertion would leave the test early.
    ship.fixType = CDataGPSPosition::kNoFix;

    ASSERT_EQ(track.Sections().size(), 1u);
    ASSERT_NE(track.GetFirstPoint(), nullptr);
    EXPECT_EQ(track.GetFirstPoint()->time, good.front().time);
    EXPECT_EQ(track.created, good.front().time);
    // Two points from the file at 50.000 and 50.001 degrees, and two recorded at 50.002 and
    // 50.003.
    EXPECT_EQ(track.GetDistinctPointCount(), 4u);
    EXPECT_EQ(track.GetLastPoint()->time, 1.5e9 + 40);
    double distance = 0.0;
    EXPECT_NE(track.GetPointInfoText(track.Sections()[0].get(), 3, distance).find("from start"), std::string::npos);
    // From 50.000 to 50.003 degrees along a meridian is 0.003 * 111.2 km, or about 333.6 m. A
    // start at the points left out would give a far greater distance.
    EXPECT_NEAR(distance, 333.6, 1.0);
}

TEST(TracksFile, PurgesTombstonesUnlessRecentAndSyncable)
{
    const CleanTrackManager clean;
    // Fixes elsewhere shift the program clock to their time.
    SetProgramClockOffset(0.0);
    SetWallClockSource(FixedClock);
    CHeartbeat::Tick(); // the heartbeat's clock reads the new one
    CTrackManager& manager = TrackManager();
    const auto deletedTrack = [&](const char* name, double ageDays, bool doNotSync, std::uint64_t syncId) {
        COverlayTrack& track = manager.AppendNewTrack(name);
        AddPoints(track, { MakePoint(1, 1, 1), MakePoint(2, 2, 2) });
        track.SetSyncId(syncId);
        manager.DeleteTrack(track);
        // These fields are written after DeleteTrack, so that the purge sees the values given here
        // whatever the deletion itself put in them.
        track.doNotSync = doNotSync;
        track.modified = kNow - ageDays * kDay;
        track.name = name;
    };
    deletedTrack("synced, 13 days", 13, false, 7);
    deletedTrack("synced, 15 days", 15, false, 8);
    deletedTrack("never synced", 0, true, 0);
    COverlayTrack& empty = manager.AppendNewTrack("empty, recent");
    empty.modified = kNow - kDay;
    manager.AppendNewTrack("empty, not syncing").doNotSync = true;
    COverlayTrack& kept = manager.AppendNewTrack("kept");
    AddPoints(kept, { MakePoint(1, 1, 1), MakePoint(2, 2, 2) });
    ASSERT_TRUE(manager.Save());

    std::vector<std::string> names;
    for (const auto& track : manager.Tracks())
        names.push_back(track->name);
    // Save purges the manager's own list, not just what it writes. The limit lies between 13 and
    // 15 days for a deleted track that syncs; one that does not sync goes at age 0. An empty track
    // is treated likewise: a day old it stays, and with doNotSync set it goes.
    EXPECT_EQ(names, (std::vector<std::string> { "synced, 13 days", "empty, recent", "kept" }));
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.Tracks().size(), 3u);
    EXPECT_TRUE(manager.Tracks()[0]->deleted);
    EXPECT_FALSE(manager.Tracks()[0]->visible);
    // The clock source outlives the test, so it is put back. The tick follows because the
    // heartbeat would otherwise go on giving the time it read last, kNow.
    SetWallClockSource(nullptr);
    CHeartbeat::Tick();
}

// A clock that a GPS time contradicts may run far ahead: no tombstone goes
// by its age until the clock can be vouched for again.
TEST(TracksFile, NoTombstoneGoesWhileTheClockCannotBeVouchedFor)
{
    const CleanTrackManager clean;
    const TestClocks clocks(kNow);
    CHeartbeat::Tick();
    CTrackManager& manager = TrackManager();
    COverlayTrack& track = manager.AppendNewTrack("synced, 15 days");
    AddPoints(track, { MakePoint(1, 1, 1), MakePoint(2, 2, 2) });
    track.SetSyncId(9);
    manager.DeleteTrack(track);
    track.modified = kNow - 15 * kDay;
    // The GPS time lies 30 days before the clock's. By that time the tombstone, changed 15 days
    // before kNow, would even lie in the future, so its age means nothing.
    ASSERT_TRUE(Feed(RMCLine(kNow - 30 * kDay, 52.0, 4.0, 1.0, 0.0)));
    ASSERT_FALSE(ProgramClockVouched());
    manager.Purge();
    EXPECT_EQ(manager.Tracks().size(), 1u);
    // With the offset set to 0 the clock counts as vouched for again. The second purge removes the
    // same track, which shows that its age was enough and only the doubt about the clock had held
    // it.
    SetProgramClockOffset(0.0);
    CHeartbeat::Tick();
    manager.Purge();
    EXPECT_TRUE(manager.Tracks().empty());
}

// Removes the temporary file of the tracks file at one step of its save.
AtomicFileWriter::Step g_removeAt = AtomicFileWriter::Step::Opened;

// The observer is a plain function that is told the step and nothing else, so the step to act on
// is passed through g_removeAt, set before the save. A file can be unlinked while it is open and
// writes to it still go through; the save must notice all the same.
void RemoveTemporaryFile(AtomicFileWriter::Step step)
{
    if (step == g_removeAt)
        unlink((CTrackManager::FilePath() + ".tmp").c_str());
}

TEST(TracksFile, ASaveThatFailsKeepsTheOldFileAndTheChanges)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    AddPoints(manager.AppendNewTrack("First"), { MakePoint(1, 1, 1), MakePoint(2, 2, 2) });
    ASSERT_TRUE(manager.Save());
    const std::string saved = ReadFile(CTrackManager::FilePath());
    AddPoints(manager.AppendNewTrack("Second"), { MakePoint(3, 3, 3), MakePoint(4, 4, 4) });
    // The recorder's journal stays until a save succeeds.
    RecordJournal(CTrackManager::JournalPath())
        .Append(TrackJournalEntry { "First", 1, MakePoint(9, 9, 9), TrackJournalEntry::Kind {} }.Encode());

    for (const auto step : { AtomicFileWriter::Step::Opened, AtomicFileWriter::Step::Written,
             AtomicFileWriter::Step::Flushed, AtomicFileWriter::Step::Synced, AtomicFileWriter::Step::Closed }) {
        g_removeAt = step;
        AtomicFileWriter::SetStepObserver(RemoveTemporaryFile);
        EXPECT_FALSE(manager.Save()) << static_cast<int>(step);
        // Taken off before the checks, so that no later save loses its temporary file, above all
        // the one that must succeed at the end.
        AtomicFileWriter::SetStepObserver(nullptr);
        EXPECT_EQ(ReadFile(CTrackManager::FilePath()), saved);
        EXPECT_TRUE(manager.IsChanged());
        // Read with an empty handler, the journal gives just its number of records. One means that
        // the point recorded since the last good save can still be recovered.
        EXPECT_EQ(RecordJournal::ReadRecords(CTrackManager::JournalPath(), {}), 1u);
    }
    {
        // The block ends the limit before the save below, which has to succeed.
        const FileSizeLimit limit(100);
        EXPECT_FALSE(manager.Save());
    }
    EXPECT_EQ(ReadFile(CTrackManager::FilePath()), saved);
    EXPECT_TRUE(manager.IsChanged());

    ASSERT_TRUE(manager.Save());
    EXPECT_FALSE(manager.IsChanged());
    EXPECT_EQ(RecordJournal::ReadRecords(CTrackManager::JournalPath(), {}), 0u);
    // A save with nothing changed counts as a success too.
    EXPECT_TRUE(manager.Save());
}

TEST(TrackJournal, LoadAddsThePointsLaterThanTheirTrack)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    COverlayTrack& saved = manager.AppendNewTrack("T1");
    AddPoints(saved, { MakePoint(50, 1, 100), MakePoint(50.001, 1, 110) });
    // The twin has the same name on purpose. Journal entries find their track by name and time of
    // the first point together, 100 or 500, so a match by name alone would put the point of 510 in
    // the wrong track.
    COverlayTrack& twin = manager.AppendNewTrack("T1");
    AddPoints(twin, { MakePoint(51, 1, 500) });
    ASSERT_TRUE(manager.Save());
    manager.DiscardAll();
    {
        // The block closes the journal before the torn record is added to the same file by another
        // stream.
        RecordJournal journal(CTrackManager::JournalPath());
        const auto append = [&journal](const char* name, double first, const TrackPoint& point) {
            journal.Append(TrackJournalEntry { name, first, point, TrackJournalEntry::Kind {} }.Encode());
        };
        append("T1", 100, MakePoint(50.001, 1, 110)); // saved already
        append("T1", 100, MakePoint(50.002, 1, 120));
        append("T1", 500, MakePoint(51.001, 1, 510));
        append("T2", 900, MakePoint(52, 1, 900)); // a track the file never saw
        append("T2", 900, MakePoint(52.001, 1, 910));
        append("T1", 100, MakePoint(50.003, 1, 130));
    }
    // A record torn by the kill comes last.
    std::ofstream(CTrackManager::JournalPath(), std::ios::binary | std::ios::app) << std::string("\x30\0\0\0T1", 6);

    ASSERT_TRUE(manager.Load());
    // The replayed points are not yet in the tracks file, so the manager must count as changed or
    // they might not be saved.
    EXPECT_TRUE(manager.IsChanged());
    ASSERT_EQ(manager.Tracks().size(), 3u);
    // The 2 saved points and those of 120 and 130. The entry of 110 is not later than the track's
    // last point and is passed over.
    EXPECT_EQ(manager.Tracks()[0]->GetPointCount(), 4u);
    EXPECT_EQ(manager.Tracks()[0]->GetLastPoint()->time, 130.0);
    EXPECT_EQ(manager.Tracks()[1]->GetPointCount(), 2u);
    EXPECT_EQ(manager.Tracks()[2]->name, "T2");
    EXPECT_EQ(manager.Tracks()[2]->GetPointCount(), 2u);

    // Loading again after a save adds nothing twice.
    ASSERT_TRUE(manager.Save());
    manager.DiscardAll();
    ASSERT_TRUE(manager.Load());
    EXPECT_FALSE(manager.IsChanged());
    EXPECT_EQ(manager.Tracks()[0]->GetPointCount(), 4u);
}

TEST(TrackJournal, ReplayedTracksAreAsTheRecorderMadeThemAndOldRecordsStillRead)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    manager.DefaultTrack().doNotSync = false;
    {
        RecordJournal journal(CTrackManager::JournalPath());
        // The first value is doNotSync, the second whether the track is disposable, as the table
        // of expected results below shows.
        const TrackJournalEntry::Kind simulation { true, true };
        const TrackJournalEntry::Kind private_ { true, false };
        // Records of an older journal say nothing of the track.
        journal.Append(TrackJournalEntry { "Old", 100, MakePoint(50, 1, 100), std::nullopt }.Encode());
        journal.Append(TrackJournalEntry { "Old", 100, MakePoint(50.001, 1, 110), std::nullopt }.Encode());
        journal.Append(TrackJournalEntry { "Simulation", 200, MakePoint(51, 1, 200), simulation }.Encode());
        journal.Append(TrackJournalEntry { "Simulation", 200, MakePoint(51.001, 1, 210), simulation }.Encode());
        journal.Append(TrackJournalEntry { "Private", 300, MakePoint(52, 1, 300), private_ }.Encode());
        journal.Append(TrackJournalEntry { "Private", 300, MakePoint(52.001, 1, 310), private_ }.Encode());
    }
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.Tracks().size(), 3u);
    struct Expected {
        const char* name;
        bool doNotSync;
        bool disposable;
    };
    const Expected expected[] = { { "Old", false, false }, { "Simulation", true, true }, { "Private", true, false } };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const COverlayTrack& track = *manager.Tracks()[i];
        EXPECT_EQ(track.name, expected[i].name);
        EXPECT_EQ(track.GetPointCount(), 2u) << expected[i].name;
        EXPECT_EQ(track.doNotSync, expected[i].doNotSync) << expected[i].name;
        EXPECT_EQ(track.IsDisposable(), expected[i].disposable) << expected[i].name;
    }
    ASSERT_TRUE(manager.Save());
    // A disposable track is there after the replay but does not survive a save, so of three tracks
    // "Old" and "Private" remain.
    ASSERT_EQ(manager.Tracks().size(), 2u) << "the simulation's track goes with the save";
    EXPECT_EQ(manager.Tracks()[1]->name, "Private");
}

} // namespace
