/*
 * Tests how the mark manager keeps marks, routes and their templates in two files. Some tests
 * save, clear the manager and load again; others write files byte by byte, so that the reader is
 * checked apart from the writer. Between them they cover absent fields, damaged records,
 * impossible positions, the age at which deleted objects are dropped, failed writes and saves
 * killed halfway. Saving depends on the dirty flags: a list that has not changed is not written,
 * so tests that need a write either change something or set the flag. Time comes from a test clock
 * that stands still until a test moves it.
 */
#include "core/clock/ProgramClock.h"
#include "core/files/FileUtils.h"
#include "core/heartbeat/Heartbeat.h"
#include "overlays/marks/MarkManager.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/overlays/marks/MarkTestPlace.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/KilledSave.h"
#include "tests/support/ObjectFileBytes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr double kDay = 86400.0;

// ---- Comparable pictures of what the manager holds --------------------------

std::string Picture(const COverlayMark& mark, bool withSync)
{
    std::ostringstream out;
    // Seventeen significant digits are enough to tell any two different doubles apart, so equal
    // text means equal values and not just nearly equal ones.
    out.precision(17);
    out << mark.name << '|' << mark.latitude << '|' << mark.longitude << '|' << mark.created << '|' << mark.link << '|'
        << mark.comment << '|' << mark.gotoActive << '|' << mark.locked << '|' << mark.iconName << '|'
        << mark.colour.name(QColor::HexArgb).toStdString() << '|' << mark.anchorRadius << '|' << mark.proximityRadius
        << '|' << mark.category << '|' << mark.FlagWord();
    // Waypoints are pictured without these fields, so comparing two pictures says nothing about a
    // waypoint's sync id, visibility or modification time.
    if (withSync)
        out << '|' << mark.syncId << '|' << mark.doNotSync << '|' << mark.modified << '|' << mark.deleted << '|'
            << mark.visible;
    return out.str();
}

std::string Picture(const COverlayRoute& route)
{
    std::ostringstream out;
    out.precision(17);
    out << route.name << '|' << route.colour.name(QColor::HexArgb).toStdString() << '|' << route.lineWidth << '|'
        << route.linePattern << '|' << route.comment << '|' << route.following << '|' << route.category << '|'
        << route.syncId << '|' << route.doNotSync << '|' << route.modified << '|' << route.created << '|'
        << route.deleted << '|' << route.visible << '|' << route.locked;
    for (const auto& waypoint : route.waypoints)
        out << "\n  " << Picture(*waypoint, false) << '|' << (waypoint->route == &route);
    return out.str();
}

// The lists are written in their own order, so objects that come back in another order make the
// pictures differ too. The templates are part of the picture because the files hold them as well.
std::string Picture(CMarkManager& manager)
{
    std::string text;
    for (const auto& mark : manager.GetMarks())
        text += Picture(*mark, true) + "\n";
    for (const auto& route : manager.GetRoutes())
        text += Picture(*route) + "\n";
    return text + "default " + Picture(manager.DefaultMark(), true) + "\ndefault " + Picture(manager.DefaultRoute());
}

// ---- Files written by hand, apart from the program's writer -----------------

// A mark record up to the radii (fields 1 to 12).
Bytes MarkFields(const std::string& name, double created, bool locked, const std::string& icon)
{
    Bytes b;
    // After the name come the position, creation time, link, comment, goto flag, locked flag and
    // icon name. The category is left to the caller, because a sync part may have to go in before
    // it.
    b.Text(name).F64(kLat).F64(kLon).F64(created).Text("").Text("a comment").U8(0).U8(locked ? 1 : 0).Text(icon);
    // The first four floats are red, green, blue and alpha, and the last is the proximity radius
    // of 25 that the loading test looks for.
    b.F32(0.0f).F32(0.5f).F32(1.0f).F32(1.0f).F32(0.0f).F32(25.0f);
    return b;
}

// The sync part's fields: id, do-not-sync, modified, deleted, created,
// visible, locked.
Bytes SyncPart(double modified, double created)
{
    Bytes b;
    // The id is stored with its lowest byte first, so these eight bytes are read as
    // 0x0877665544332211.
    b.Raw("\x11\x22\x33\x44\x55\x66\x77\x08", 8).U8(0).F64(modified).U8(0).F64(created).U8(1).U8(0);
    return b;
}

void WriteObjectFile(const std::string& path, std::uint32_t typeId, const Bytes& object)
{
    WriteFile(path, ObjectFileBytes(typeId, object));
}

// ---- Tests -------------------------------------------------------------------

class MarkFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed start makes creation times repeatable, which the comparison of whole files by
        // their bytes in the killed-save test relies on.
        g_testWallClock = NoonFirstOfJune2026();
        SetWallClockSource(TestWallClock);
        CHeartbeat::Tick();
    }
    void TearDown() override { SetWallClockSource(nullptr); }

    // After SetUp the tests move time through here, so that a new clock value is followed at once
    // by a heartbeat tick.
    static void SetClock(double seconds)
    {
        g_testWallClock = seconds;
        CHeartbeat::Tick();
    }
};

TEST_F(MarkFiles, EveryFieldComesBackAsItWasWritten)
{
    CMarkManager& manager = MarkManager();
    // The name holds an ampersand and quotes, and the comment below a line break, to show that
    // text is stored as it is.
    COverlayMark* mark = MarkAt(kLat, kLon, "Harbour & Quay \"1\"");
    mark->created = g_testWallClock - 3 * kDay;
    mark->link = "https://example.org/quay";
    mark->comment = "line one\nline two";
    mark->locked = true;
    mark->iconName = "Anchor";
    mark->colour = QColor(12, 34, 56, 200);
    mark->anchorRadius = 30.0f;
    mark->proximityRadius = 250.0f;
    mark->category = "Harbours:North";
    // Uses all eight bytes, so an id cut to 32 bits on the way would show.
    mark->syncId = 0x1234567890ABCDEFull;
    mark->doNotSync = true;
    manager.GotoMark(mark);
    COverlayMark* hidden = MarkAt(kLat - 0.5, kLon + 0.5, "Hidden");
    hidden->SetVisible(false);
    COverlayMark* tombstone = MarkAt(kLat, kLon, "Gone");
    // Asking for the id makes this a mark that may have been synced. Without it the save would
    // drop the tombstone at once, and the count of three marks below would fail.
    tombstone->GetSyncId();
    manager.DeleteMark(tombstone);

    COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.1, kLon }, { kLat + 0.1, kLon + 0.1 } }, "Out");
    route->colour = QColor(1, 2, 3);
    route->lineWidth = 3.5f;
    route->linePattern = 4;
    route->comment = "Sunday";
    route->category = "Trips";
    route->locked = true;
    route->created = g_testWallClock - 2 * kDay;
    route->GetSyncId();
    COverlayMark& first = *route->waypoints.front();
    first.link = "https://example.org/start";
    first.proximityRadius = 20.0f;
    first.created = g_testWallClock - kDay;
    first.iconName = "Buoy_can";
    first.category = "ignored:but kept";
    // The templates are changed after the objects were made, so template and object values differ
    // and a mix-up between them would show in the picture.
    manager.DefaultMark().iconName = "Pin";
    manager.DefaultMark().colour = QColor(9, 8, 7);
    manager.DefaultMark().proximityRadius = 90.0f;
    manager.DefaultWaypoint().name = "WP-%R-#";
    manager.DefaultWaypoint().iconName = "Square";
    manager.DefaultRoute().lineWidth = 6.0f;
    ASSERT_TRUE(manager.Save());
    // Taken after the save and not before it, since a save can itself drop old objects from the
    // lists.
    const std::string written = Picture(manager);

    manager.DeleteAll();
    // Memory is made to differ from the file before loading: the lists are empty, two template
    // values are changed and the clock is a minute later. Nothing left over, and no time taken at
    // loading, can then pass for a loaded value.
    manager.DefaultMark().iconName = "Flag";
    manager.DefaultWaypoint().name = "%RP#";
    SetClock(g_testWallClock + 60.0);
    // Created only now, so it holds just what the load announces.
    ChangeLog log;
    ASSERT_TRUE(manager.Load());
    EXPECT_EQ(Picture(manager), written);
    EXPECT_FALSE(manager.MarksDirty()) << "loading changes nothing";
    EXPECT_FALSE(manager.RoutesDirty());
    ASSERT_EQ(manager.GetMarks().size(), 3u);
    COverlayMark* loaded = manager.GetMarks().front().get();
    EXPECT_EQ(manager.Navigation().target, loaded) << "the goto goes on";
    EXPECT_EQ(log.StatesOf(loaded).back(), COverlayObject::kGeometryChanged) << "every object is published";
    EXPECT_TRUE(log.StatesOf(manager.GetMarks().back().get()).empty()) << "tombstones are not";

    // The second round saves a state with a route being followed. Navigation has to be found again
    // from the stored flags, because DeleteAll removes the objects it pointed to.
    manager.FollowRoute(manager.GetRoutes().front().get());
    ASSERT_TRUE(manager.Save());
    manager.DeleteAll();
    ASSERT_TRUE(manager.Load());
    EXPECT_EQ(manager.Navigation().route, manager.GetRoutes().front().get()) << "following goes on";
    EXPECT_EQ(manager.Navigation().target, nullptr) << "and the goto ended when it began";
}

TEST_F(MarkFiles, FilesWithoutSyncPartsLoad)
{
    const double now = g_testWallClock;
    const double synced = now - 10 * kDay;
    Bytes marks;
    // The count covers the four marks only. A fifth record follows, which is the default mark and
    // does not join the list.
    marks.U32(4);
    // The category comes straight after the radii here, while in the next two records a sync part
    // stands between them. The reader has to accept both.
    marks.Chunk(MarkFields("Old", 0.0, true, "red flag").Text("Old:Marks"));
    // The mark's own creation time is 0, meaning none, so the sync part's time counts: one day
    // before the sync, or 11 days before now.
    marks.Chunk(MarkFields("Synced", 0.0, false, "Dot").Chunk(SyncPart(synced, synced - kDay)).Text(""));
    // Both creation times are given, 30 and 11 days before now, and the older one has to win.
    marks.Chunk(MarkFields("Earlier", now - 30 * kDay, false, "Dot").Chunk(SyncPart(synced, synced - kDay)).Text(""));
    // The record ends after the longitude. The end of the chunk, not a fixed list of fields,
    // decides where reading stops.
    marks.Chunk(Bytes().Text("Short").F64(kLat + 1.0).F64(kLon));
    marks.Chunk(MarkFields("P#", 0.0, false, "Pin"));
    WriteObjectFile(CMarkManager::MarksFilePath(), CMarkManager::kMarksFileTypeId, marks);

    Bytes route;
    // The chunk holds the line style: four colour floats, a width of 3 and pattern 1. The 2 after
    // it is the number of waypoint records.
    route.Text("Old route").Chunk(Bytes().F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(3.0f).U32(1)).U32(2);
    route.Chunk(MarkFields("A", now - kDay, false, "Dot").Text(""));
    route.Chunk(MarkFields("B", now - kDay, false, "Dot").Text(""));
    route.Text("comment").U8(0).Text("Routes");
    Bytes routes;
    // One route and nothing after it, so this file has no record for the default route.
    routes.U32(1).Chunk(route);
    WriteObjectFile(CMarkManager::RoutesFilePath(), CMarkManager::kRoutesFileTypeId, routes);

    CMarkManager& manager = MarkManager();
    // Differs from the default mark in the file, whose icon is Pin. The short record must get
    // Flag, since the file's default is read after the marks and replaces the template only then.
    manager.DefaultMark().iconName = "Flag";
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.GetMarks().size(), 4u);
    auto mark = manager.GetMarks().begin();
    const COverlayMark& old = **mark++;
    EXPECT_EQ(old.name, "Old");
    EXPECT_TRUE(old.visible);
    EXPECT_TRUE(old.locked);
    EXPECT_FALSE(old.deleted);
    EXPECT_EQ(old.iconName, "Red_flag") << "icon names take the table's spelling";
    EXPECT_EQ(old.category, "Old:Marks");
    EXPECT_EQ(old.proximityRadius, 25.0f);
    EXPECT_EQ(old.colour, QColor::fromRgbF(0.0f, 0.5f, 1.0f, 1.0f));
    // The load may take its time from a moving source, so a second of difference is allowed.
    EXPECT_NEAR(old.created, now, 1.0) << "no creation time: the time of loading";
    EXPECT_EQ(old.syncId, 0u);
    const COverlayMark& withSync = **mark++;
    EXPECT_EQ(withSync.syncId, 0x0877665544332211ull);
    EXPECT_EQ(withSync.created, synced - kDay) << "a creation time of 0 keeps the sync part's";
    EXPECT_EQ(withSync.modified, synced);
    const COverlayMark& earlier = **mark++;
    EXPECT_EQ(earlier.created, now - 30 * kDay) << "the earlier of the two";
    const COverlayMark& shortRecord = **mark;
    EXPECT_EQ(shortRecord.latitude, kLat + 1.0);
    EXPECT_EQ(shortRecord.iconName, "Flag") << "missing fields keep what the template gave";
    EXPECT_EQ(manager.DefaultMark().iconName, "Pin") << "the default mark comes from the file";

    ASSERT_EQ(manager.GetRoutes().size(), 1u);
    const COverlayRoute& loadedRoute = *manager.GetRoutes().front();
    EXPECT_EQ(loadedRoute.name, "Old route");
    EXPECT_TRUE(loadedRoute.visible);
    EXPECT_FALSE(loadedRoute.locked);
    EXPECT_EQ(loadedRoute.lineWidth, 3.0f);
    EXPECT_EQ(loadedRoute.linePattern, 1u);
    EXPECT_EQ(loadedRoute.category, "Routes");
    // The route record holds no creation time. Without the waypoints' times, which are a day old,
    // the route would seem newer than its own points.
    EXPECT_EQ(loadedRoute.created, now - kDay) << "no later than its first waypoint";
    ASSERT_EQ(loadedRoute.waypoints.size(), 2u);
    for (const auto& waypoint : loadedRoute.waypoints) {
        EXPECT_EQ(waypoint->route, &loadedRoute);
        // Compares the whole flag word, so a waypoint that came back with some further flag set
        // would fail too.
        EXPECT_EQ(waypoint->FlagWord(), COverlayObject::kRouteWaypoint);
    }
    EXPECT_EQ(MarkManager().DefaultRoute().waypoints.size(), 1u) << "a default waypoint even without one in the file";
}

TEST_F(MarkFiles, ACountBeyondTheLimitEmptiesTheListAndTheFileIsKeptAside)
{
    CMarkManager& manager = MarkManager();
    MarkAt(kLat, kLon, "Before");
    // Makes the save write the routes file as well. Only the marks file then differs from case to
    // case.
    manager.SetRoutesDirty();
    ASSERT_TRUE(manager.Save());
    struct Case {
        std::uint32_t count;
        bool loads;
    };
    // Both large counts have to leave the list empty although a readable record follows, so such a
    // count is refused as a whole. With a count of 0 that same record is the default mark, and the
    // file loads.
    const Case cases[] = { { 10'000'001, false }, { 10'000'000, false }, { 0, true } };
    for (const Case& c : cases) {
        Bytes marks;
        marks.U32(c.count).Chunk(MarkFields("P#", 0.0, false, "Flag"));
        WriteObjectFile(CMarkManager::MarksFilePath(), CMarkManager::kMarksFileTypeId, marks);
        // Gives each load something to clear. The list must be empty afterwards even when the load
        // fails, so marks from before are not mixed with those of the file.
        MarkAt(kLat, kLon, "Stale");
        EXPECT_EQ(manager.Load(), c.loads) << c.count;
        EXPECT_TRUE(manager.GetMarks().empty()) << c.count;
    }

    const std::string damaged = "not an object file at all";
    WriteFile(CMarkManager::MarksFilePath(), damaged);
    EXPECT_FALSE(manager.Load());
    // A failed load must leave the marks not dirty. Otherwise this save would put the manager's
    // list in place of a file the user might still recover.
    ASSERT_TRUE(manager.Save());
    EXPECT_EQ(ReadFile(CMarkManager::MarksFilePath()), damaged) << "nothing changed: nothing written";
    // A real change makes the marks dirty, so the next save has to replace the unreadable file and
    // first keeps a copy beside it.
    MarkAt(kLat, kLon, "New");
    ASSERT_TRUE(manager.Save());
    EXPECT_EQ(ReadFile(CMarkManager::MarksFilePath() + ".unreadable"), damaged) << "kept before it was replaced";
    manager.DeleteAll();
    ASSERT_TRUE(manager.Load());
    ASSERT_EQ(manager.GetMarks().size(), 1u);
    EXPECT_EQ(manager.GetMarks().front()->name, "New");
}

// A file of `count` records made by `record`, the one at `damaged` (from 0)
// with its chunk tag zeroed.
Bytes ListWithADamagedRecord(int count, int damaged, const std::function<Bytes(int)>& record)
{
    Bytes list;
    list.U32(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each record is wrapped on its own before it joins the list, so that data[0] is the first
        // byte of its tag. The count and the lengths stay right, and the tag is the only thing
        // wrong.
        Bytes chunk = Bytes().Chunk(record(i));
        if (i == damaged)
            chunk.data[0] = 0;
        list.Raw(chunk);
    }
    return list;
}

TEST_F(MarkFiles, ADamagedRecordKeepsTheRecordsBeforeItAndTheFileIsKeptAside)
{
    const auto markRecord = [](int i) { return MarkFields("M" + std::to_string(i), 0.0, false, "Dot").Text(""); };
    // Each route gets two waypoints, because a save can drop routes that have fewer.
    const auto routeRecord = [](int i) {
        Bytes route;
        route.Text("R" + std::to_string(i)).Chunk(Bytes().F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(3.0f).U32(0));
        route.U32(2).Chunk(MarkFields("A", 0.0, false, "Dot").Text("")).Chunk(MarkFields("B", 0.0, false, "Dot"));
        return route.Text("").U8(0);
    };
    struct Case {
        const char* file;
        const char* namePrefix;
        std::string path;
        std::uint32_t typeId;
        std::function<Bytes(int)> record;
        std::function<std::vector<std::string>()> names;
        // Adds an object of the case's kind, which makes that list dirty so that the save replaces
        // the damaged file.
        std::function<void()> change;
    };
    CMarkManager& manager = MarkManager();
    const auto namesOf = [](const auto& list) {
        std::vector<std::string> names;
        for (const auto& object : list)
            names.push_back(object->name);
        return names;
    };
    const Case cases[] = {
        { "marks", "M", CMarkManager::MarksFilePath(), CMarkManager::kMarksFileTypeId, markRecord,
            [&] { return namesOf(manager.GetMarks()); }, [] { MarkAt(kLat, kLon, "After"); } },
        { "routes", "R", CMarkManager::RoutesFilePath(), CMarkManager::kRoutesFileTypeId, routeRecord,
            [&] { return namesOf(manager.GetRoutes()); },
            [] {
                RouteThrough({ { kLat, kLon }, { kLat + 0.1, kLon } }, "After");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Both files start out whole and empty in every case, so the failed load can come only
        // from the one file damaged below.
        manager.DeleteAll();
        manager.SetMarksDirty();
        manager.SetRoutesDirty();
        ASSERT_TRUE(manager.Save());
        // Of 100 records the one at index 60 is damaged, so records 0 to 59 are expected. The 39
        // after it are intact but are not read.
        const std::string damaged = ObjectFileBytes(c.typeId, ListWithADamagedRecord(100, 60, c.record));
        WriteFile(c.path, damaged);

        EXPECT_FALSE(manager.Load());
        std::vector<std::string> expected;
        for (int i = 0; i < 60; ++i)
            expected.push_back(c.namePrefix + std::to_string(i));
        EXPECT_EQ(c.names(), expected) << "the records before the damage";

        // The new object joins the 60 that were saved from the damage, so the file written next
        // holds 61 and loads without error.
        c.change();
        ASSERT_TRUE(manager.Save());
        EXPECT_EQ(ReadFile(c.path + ".unreadable"), damaged) << "kept before it was replaced";
        ASSERT_TRUE(manager.Load());
        expected.push_back("After");
        EXPECT_EQ(c.names(), expected);
    }
    manager.DeleteAll();
}

// A mark or waypoint whose stored position is no place (not a number, or
// off the globe) is left out as it is read, and so is such a point of a
// track; the rest of the files loads. Longitudes up to a turn either way,
// which taps on charts across the antimeridian give, stay.
TEST_F(MarkFiles, PositionsThatAreNoPlaceAreLeftOut)
{
    const CleanManagers clean;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        double lat;
        double lon;
        bool kept;
    };
    // The limits themselves count as places: latitudes of 90 and -90 and a longitude of -360 stay,
    // while 91, -90.5 and 360.5 go. Cases 0, 8 and 9 are kept, which gives the names M0, M8 and
    // M9.
    const Case cases[] = {
        { kLat, kLon, true },
        { kNaN, kLon, false },
        { kLat, kNaN, false },
        { kInfinity, kLon, false },
        { 91.0, kLon, false },
        { -90.5, kLon, false },
        { kLat, 360.5, false },
        { kLat, -1e300, false },
        { 90.0, 181.0, true },
        { -90.0, -360.0, true },
    };
    std::vector<Place> places;
    COverlayTrack& track = TrackManager().AppendNewTrack("Through them");
    std::vector<std::string> kept;
    std::vector<std::pair<double, double>> keptPlaces;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Marks can be made at any position, since the check comes when a file is read. The bad
        // values therefore reach the files through an ordinary save.
        MarkAt(c.lat, c.lon, "M" + std::to_string(i));
        places.push_back({ c.lat, c.lon });
        track.AddPoint(MakePoint(c.lat, c.lon, 1000.0 + static_cast<double>(i)), false);
        if (c.kept) {
            kept.push_back("M" + std::to_string(i));
            keptPlaces.emplace_back(c.lat, c.lon);
        }
    }
    // The route is given all ten places and must come back with three waypoints. A bad waypoint
    // costs only itself, not the route or the ones after it.
    RouteThrough(places, "Through them");
    ASSERT_TRUE(MarkManager().Save());
    ASSERT_TRUE(TrackManager().Save());

    ASSERT_TRUE(MarkManager().Load());
    ASSERT_TRUE(TrackManager().Load());
    std::vector<std::string> names;
    for (const auto& mark : MarkManager().GetMarks())
        names.push_back(mark->name);
    EXPECT_EQ(names, kept);
    ASSERT_EQ(MarkManager().GetRoutes().size(), 1u);
    std::vector<std::pair<double, double>> waypoints;
    for (const auto& waypoint : MarkManager().GetRoutes().front()->waypoints)
        waypoints.emplace_back(waypoint->latitude, waypoint->longitude);
    // The positions are compared exactly. A longitude such as 181 must not be turned into -179 on
    // the way.
    EXPECT_EQ(waypoints, keptPlaces);
    ASSERT_EQ(TrackManager().Tracks().size(), 1u);
    std::vector<std::pair<double, double>> points;
    // The points are gathered across all sections, so the check holds however the track is
    // divided.
    for (const auto& section : TrackManager().Tracks().front()->Sections()) {
        for (const TrackPoint& point : section->Points())
            points.emplace_back(point.latitude, point.longitude);
    }
    EXPECT_EQ(points, keptPlaces);
}

TEST_F(MarkFiles, TombstonesStayFourteenDaysWhileTheyMaySync)
{
    CMarkManager& manager = MarkManager();
    const double start = g_testWallClock;
    struct Case {
        const char* name;
        bool synced;
    };
    const Case marks[] = { { "synced", true }, { "local", false } };
    for (const Case& c : marks) {
        COverlayMark* mark = MarkAt(kLat, kLon, c.name);
        // Only a mark that has been given a sync id may be known elsewhere, so only its tombstone
        // has to wait. The other one is gone after the first save.
        if (c.synced)
            mark->GetSyncId();
        manager.DeleteMark(mark);
    }
    MarkAt(kLat, kLon, "alive");
    RouteThrough({ { kLat, kLon } }, "one waypoint");
    RouteThrough({ { kLat, kLon }, { kLat + 0.1, kLon } }, "two waypoints");
    // This route has one waypoint, and the drawn one below has none. Both are short enough to be
    // dropped, but being in use protects them.
    manager.FollowRoute(RouteThrough({ { kLat, kLon } }, "followed"));
    COverlayRoute* drawn = manager.StartRouteDrawing({});

    struct Step {
        double days; // since the deletions
        std::vector<std::string> marks;
        std::vector<std::string> routes;
    };
    // The steps lie either side of the fourteen days, at 13 and 15. At 15 both the synced
    // tombstone and the unused route with one waypoint have gone.
    const Step steps[] = {
        { 0.0, { "", "alive" }, { "one waypoint", "two waypoints", "followed", "R1" } },
        { 13.0, { "", "alive" }, { "one waypoint", "two waypoints", "followed", "R1" } },
        { 15.0, { "alive" }, { "two waypoints", "followed", "R1" } },
    };
    for (const Step& step : steps) {
        SetClock(start + step.days * kDay);
        // Old objects are cleared out as part of writing a list, and a list that is not dirty is
        // not written. Without the flags, moving the clock alone would change nothing.
        manager.SetMarksDirty();
        manager.SetRoutesDirty();
        ASSERT_TRUE(manager.Save());
        std::vector<std::string> markNames;
        for (const auto& mark : manager.GetMarks())
            markNames.push_back(mark->name);
        std::vector<std::string> routeNames;
        for (const auto& route : manager.GetRoutes())
            routeNames.push_back(route->name);
        EXPECT_EQ(markNames, step.marks) << step.days << " days; the do-not-sync tombstone goes at once";
        EXPECT_EQ(routeNames, step.routes) << step.days << " days; the routes followed and drawn stay";
    }
    EXPECT_EQ(manager.GetRoutes().back().get(), drawn);
    // Once the drawing and the navigation have ended, nothing protects the short routes any more,
    // and the save on day 20 leaves just the one with two waypoints.
    manager.FinishRouteDrawing();
    manager.CancelNavigation();
    manager.SetRoutesDirty();
    SetClock(start + 20 * kDay);
    ASSERT_TRUE(manager.Save());
    ASSERT_EQ(manager.GetRoutes().size(), 1u) << "a route of fewer than two waypoints, unchanged for 20 days, goes";
    // Loading again shows that the file agrees with the lists and that what was dropped does not
    // come back.
    ASSERT_TRUE(manager.Load());
    EXPECT_EQ(manager.GetMarks().size(), 1u);
    EXPECT_EQ(manager.GetRoutes().size(), 1u);
}

TEST_F(MarkFiles, OnlyChangedFilesAreWrittenAndAFailedWriteIsTriedAgain)
{
    CMarkManager& manager = MarkManager();
    MarkAt(kLat, kLon, "One");
    RouteThrough({ { kLat, kLon }, { kLat + 0.1, kLon } });
    ASSERT_TRUE(manager.Save());
    // A save puts a new file in the old one's place, so a changed identity shows that a write
    // happened even if the contents are equal.
    const std::uint64_t marksFile = GetFileIdentity(CMarkManager::MarksFilePath());
    const std::uint64_t routesFile = GetFileIdentity(CMarkManager::RoutesFilePath());
    ASSERT_TRUE(manager.Load());
    ASSERT_TRUE(manager.Save());
    EXPECT_EQ(GetFileIdentity(CMarkManager::MarksFilePath()), marksFile) << "loaded and unchanged: not written";
    EXPECT_EQ(GetFileIdentity(CMarkManager::RoutesFilePath()), routesFile);

    manager.GetMarks().front()->SetIcon("Pin", Qt::blue);
    {
        // Files may not grow beyond 64 bytes while this object lives, which makes the write fail.
        // The inner block ends the limit before the save that has to succeed.
        const FileSizeLimit limit(64);
        EXPECT_FALSE(manager.Save());
    }
    EXPECT_TRUE(manager.MarksDirty()) << "still to be written";
    EXPECT_EQ(GetFileIdentity(CMarkManager::MarksFilePath()), marksFile) << "the old file stands";
    // Nothing is changed in between. The retry works only because the failed save left the dirty
    // flag set.
    ASSERT_TRUE(manager.Save());
    EXPECT_NE(GetFileIdentity(CMarkManager::MarksFilePath()), marksFile);
    EXPECT_EQ(GetFileIdentity(CMarkManager::RoutesFilePath()), routesFile) << "the routes did not change";
}

// Writes the file with one mark, "Old", and leaves the manager with a
// second one, "New", to be written.
void OldFileNewMarks()
{
    CMarkManager& manager = MarkManager();
    // Every call starts from nothing, so the file and the pending change are the same each time
    // and can be compared with the bytes of the first full save.
    manager.DeleteAll();
    MarkAt(kLat, kLon, "Old");
    // Gets the routes written in this save too. The save under test then has only the marks to
    // write, and its steps all belong to one file.
    manager.SetRoutesDirty();
    ASSERT_TRUE(manager.Save());
    MarkAt(kLat, kLon, "New");
}

TEST_F(MarkFiles, ASaveKilledAtAnyStepLeavesTheOldFileOrTheNewOne)
{
    CMarkManager& manager = MarkManager();
    OldFileNewMarks();
    bool saved = false;
    // A full save is run first to learn how many steps it takes, and it also leaves the file that
    // the killed saves are compared with.
    const int steps = CountSaveSteps([&] { saved = manager.Save(); });
    ASSERT_TRUE(saved);
    // Guards the loop below: if hardly any steps were counted, it would pass without having tested
    // much.
    ASSERT_GE(steps, 6);
    const std::string newBytes = ReadFile(CMarkManager::MarksFilePath());

    for (int kill = 1; kill <= steps; ++kill) {
        SCOPED_TRACE("killed at step " + std::to_string(kill));
        OldFileNewMarks();
        ASSERT_NO_FATAL_FAILURE(RunSaveKilledAt(kill, [&] { manager.Save(); }));
        // The new file takes its place at the last step. With six steps, kills 1 to 5 leave the
        // old bytes and kill 6 leaves the new ones, but never a mixture.
        EXPECT_EQ(ReadFile(CMarkManager::MarksFilePath()) == newBytes, kill == steps)
            << "the old file until the rename";
        ASSERT_TRUE(manager.Load()) << "whole either way";
        // The old file holds just "Old", and the new one holds "Old" and "New".
        EXPECT_EQ(manager.GetMarks().size(), kill == steps ? 2u : 1u);
    }
}

} // namespace
