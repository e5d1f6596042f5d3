// Two devices of one cloud account sync through the stand-in sync service:
// this test program runs again as a child for each step of a device, on a
// home folder the device keeps from step to step, as the program started
// again on the same data. The parent serves the sync service and reads
// what each step reports. A step may be cut short: the device killed at a
// step of its sync, the service refusing the request or keeping it and
// losing its reply, or the device's sync state damaged after it.

#include "tests/mapstore/CloudSyncTwoDevices.h"
#include "core/settings/PersistantData.h"
#include "core/web/Endpoints.h"
#include "mapstore/account/CloudAccount.h"
#include "mapstore/sync/CloudSync.h"
#include "overlays/gpx/GpxReader.h"
#include "overlays/gpx/GpxWriter.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/tracks/TrackManager.h"
#include "overlays/tracks/TrackServices.h"
#include "shell/CloudSignIn.h"
#include "shell/UserData.h"
#include "standin/LoopbackHttpServer.h"
#include "standin/StandinSyncService.h"
#include "tests/mapstore/CloudSyncFixtures.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/KilledChild.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using ostrel::standin::LoopbackHttpServer;
using ostrel::standin::StandinSyncService;

constexpr char kMarkName[] = "Buoy 7";
constexpr char kRenamed[] = "Buoy 8";
constexpr double kDay = 86400.0;

// The user's change before the sync.
constexpr char kAddsTheMark[] = "add";
constexpr char kDeletesTheMark[] = "delete"; // keeping a copy as GPX first
constexpr char kRenamesTheMark[] = "rename";
constexpr char kMovesTheMark[] = "move";
constexpr char kUndeletesTheMark[] = "undelete"; // imports the copy kept

// Where the mark is placed, and where it is moved.
constexpr double kPlacedLatitude = 52.37;
constexpr double kPlacedLongitude = 4.89;
constexpr double kMovedLatitude = 52.41;
constexpr double kMovedLongitude = 4.95;

// How a step reports a mark: its name; a tombstone, which keeps no name,
// as "(tombstone)".
std::string MarkReport(const COverlayMark& mark)
{
    return mark.deleted ? "(tombstone)" : mark.name;
}

// Where a live mark is: "<name> <latitude> <longitude>".
std::string PlaceReport(const COverlayMark& mark)
{
    char place[64];
    std::snprintf(place, sizeof place, " %.4f %.4f", mark.latitude, mark.longitude);
    return mark.name + place;
}

// The first mark that is not a tombstone.
COverlayMark* LiveMark(const CMarkManager& manager)
{
    for (const auto& mark : manager.GetMarks()) {
        if (!mark->deleted)
            return mark.get();
    }
    return nullptr;
}

// ---- Changes of a mark, a route or a track by name --------------------------------

// The kinds of object a change names.
constexpr char kMarkKind[] = "mark";
constexpr char kRouteKind[] = "route";
constexpr char kTrackKind[] = "track";

// Calls `visit` with each live object of the three lists and its kind.
void ForEachLive(const std::function<void(const char* kind, CSyncable& object)>& visit)
{
    for (const auto& mark : MarkManager().GetMarks()) {
        if (!mark->deleted)
            visit(kMarkKind, *mark);
    }
    for (const auto& route : MarkManager().GetRoutes()) {
        if (!route->deleted)
            visit(kRouteKind, *route);
    }
    for (const auto& track : TrackManager().Tracks()) {
        if (!track->deleted)
            visit(kTrackKind, *track);
    }
}

CSyncable* FindLive(const std::string& kind, const std::string& name)
{
    CSyncable* found = nullptr;
    ForEachLive([&](const char* itsKind, CSyncable& object) {
        if (kind == itsKind && object.name == name)
            found = &object;
    });
    return found;
}

// Adds a mark, a route of two waypoints or a track of three points; with
// `started`, a route or a track of only one.
void AddObject(const std::string& kind, const std::string& name, bool started)
{
    if (kind == kMarkKind) {
        COverlayMark* mark = MarkManager().AddMark(nullptr, kPlacedLatitude, kPlacedLongitude);
        ASSERT_NE(mark, nullptr);
        mark->name = name;
        mark->Touch();
    } else if (kind == kRouteKind) {
        auto route = std::make_unique<COverlayRoute>();
        route->name = name;
        const std::vector<double> latitudes
            = started ? std::vector { kPlacedLatitude } : std::vector { kPlacedLatitude, kMovedLatitude };
        for (const double latitude : latitudes) {
            std::unique_ptr<COverlayMark> waypoint = MarkManager().NewWaypoint();
            waypoint->latitude = latitude;
            waypoint->longitude = kPlacedLongitude;
            route->waypoints.push_back(std::move(waypoint));
        }
        route->AdoptWaypoints();
        route->Touch();
        MarkManager().AppendRoute(std::move(route));
    } else {
        std::unique_ptr<COverlayTrack> track = TrackManager().NewTrack();
        track->name = name;
        const TrackPoint start = MakePoint(kPlacedLatitude, kPlacedLongitude);
        const std::vector<TrackPoint> points = started
            ? EastwardPoints(start, {}, { g_clock - 100 })
            : EastwardPoints(start, { 100.0, 100.0 }, { g_clock - 300, g_clock - 200, g_clock - 100 });
        for (const TrackPoint& point : points)
            track->AppendPoint(point, false);
        track->Touch();
        TrackManager().AddTrack(std::move(track));
    }
}

void DeleteObject(const std::string& kind, CSyncable& object)
{
    if (kind == kMarkKind)
        MarkManager().DeleteMark(static_cast<COverlayMark*>(&object));
    else if (kind == kRouteKind)
        MarkManager().DeleteRoute(static_cast<COverlayRoute*>(&object));
    else
        TrackManager().DeleteTrack(static_cast<COverlayTrack&>(object));
}

// Makes the user's changes "<verb>:<kind>:<name>[:<new name>]", separated
// by ",": "add", "rename" or "delete" a mark, a route or a track; "move" a
// mark; "start" a route of one waypoint or a track of one point.
void MakeChanges(const std::string& changes)
{
    for (const QString& change : QString::fromStdString(changes).split(',')) {
        const QStringList parts = change.split(':');
        ASSERT_GE(parts.size(), 3) << change.toStdString();
        const std::string verb = parts[0].toStdString();
        const std::string kind = parts[1].toStdString();
        const std::string name = parts[2].toStdString();
        if (verb == "add" || verb == "start") {
            AddObject(kind, name, verb == "start");
            continue;
        }
        CSyncable* object = FindLive(kind, name);
        ASSERT_NE(object, nullptr) << change.toStdString();
        if (verb == "rename") {
            ASSERT_EQ(parts.size(), 4) << change.toStdString();
            object->name = parts[3].toStdString();
            object->Touch();
        } else if (verb == "move") {
            ASSERT_EQ(kind, kMarkKind);
            auto& mark = static_cast<COverlayMark&>(*object);
            mark.latitude = kMovedLatitude;
            mark.longitude = kMovedLongitude;
            mark.Touch();
        } else {
            ASSERT_EQ(verb, "delete");
            DeleteObject(kind, *object);
        }
    }
    MarkManager().SetMarksDirty();
    MarkManager().SetRoutesDirty();
    TrackManager().MarkChanged();
}

// The GPX copy the user keeps in the device's home.
std::string KeptCopyPath()
{
    return TestHome() + "/kept-mark.gpx";
}

// ---- The child: one step of a device -----------------------------------------

const char* PhaseName(CCloudSync::Phase phase)
{
    return phase == CCloudSync::Phase::Fetch ? "fetch" : "send";
}

const char* StepName(CCloudSync::Step step)
{
    switch (step) {
    case CCloudSync::Step::RequestWritten:
        return "request-written";
    case CCloudSync::Step::ReplyReceived:
        return "reply-received";
    case CCloudSync::Step::UserDataSaved:
        return "user-data-saved";
    case CCloudSync::Step::StateSaved:
        return "state-saved";
    }
    return "";
}

// Where a step is killed: a step of the sync as CCloudSync tells it, or
// "<phase>:marks-saved", between the marks and the tracks of the save
// after that phase's reply.
class KillPoint {
public:
    explicit KillPoint(std::string point)
        : m_point(std::move(point))
    { }

    void Reached(CCloudSync::Phase phase, CCloudSync::Step step)
    {
        m_phase = phase;
        m_step = step;
        KillAt(std::string(PhaseName(phase)) + ":" + StepName(step));
    }

    void MarksSaved() const
    {
        // The save after a reply; not the one of sync ids made before a
        // request.
        if (m_step == CCloudSync::Step::ReplyReceived)
            KillAt(std::string(PhaseName(m_phase)) + ":marks-saved");
    }

private:
    void KillAt(const std::string& point) const
    {
        if (point == m_point) {
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    }

    std::string m_point;
    CCloudSync::Phase m_phase = CCloudSync::Phase::Send;
    CCloudSync::Step m_step = CCloudSync::Step::RequestWritten;
};

// Starts as the program does on the device's data, makes the user's change
// and syncs once (or syncs all from the cloud, or sends one object over the
// cloud's copy as "Send to Cloud" does), signing in to the account given
// with "remember" when the account asks, killed where the parent says;
// with a change to make then, makes it and syncs again. Reports "state" and the path of the
// account's sync state, "asked" when it asked, "box" and each message box,
// "done" when a sync called its completion, "mark" and each mark, "place"
// and where each live mark is, "live" and each live mark, route and track
// as "<kind>:<name>", "file" and the marks file, then "end".
TEST(CloudSyncTwoDevices, DISABLED_ChildSyncsOnce)
{
    const char* port = std::getenv(kPortVariable);
    const char* clock = std::getenv(kClockVariable);
    const char* change = std::getenv(kChangeVariable);
    ASSERT_TRUE(port && clock && change) << "run by the parent only";
    const char* kill = std::getenv(kKillVariable);
    const std::string sync = std::getenv(kSyncVariable) ? std::getenv(kSyncVariable) : "";
    static std::string identity = std::getenv(kAccountVariable) ? std::getenv(kAccountVariable) : "";
    if (identity.empty())
        identity = kIdentity;
    static KillPoint killPoint(kill ? kill : "");
    SetWallClockSource(TestClock);
    SetClock(std::stod(clock));

    PersistantData::LoadAll("veltrope");
    InstallMarkServices();
    InstallTrackServices();
    // Missing files are no failure on a device's first start.
    LoadMarksAndRoutes();
    LoadTracks();
    DeleteLeftoverSyncFile();
    SetSaveUserDataHandler([] {
        if (!SaveMarksAndRoutes())
            return false;
        killPoint.MarksSaved();
        return SaveTracks() && PersistantData::SaveAll();
    });
    CCloudSync::SetStepHook([](CCloudSync::Phase phase, CCloudSync::Step step) { killPoint.Reached(phase, step); });
    std::printf("state %s\n", CCloudSync::StatePaths(identity).state.c_str());
    SetEndpoint(
        WebService::CloudSync, { false, LoopbackHttpServer::Host(), static_cast<std::uint16_t>(std::stoi(port)) });
    // Another account than the one the device remembers: the user signs in
    // to it.
    if (CloudAccount().Identity() != identity)
        CloudAccount().ForgetCredential();
    SetCloudSignInHandler([](VT_HWND, const std::string&, CloudSignedIn done) {
        std::printf("asked\n");
        done(true, { identity, kPassword, true });
        return true;
    });
    const RecordedMessageBoxes boxes(
        1, [](const RecordedMessageBox& box) { std::printf("box %s\n", OneLine(box.title, box.text).c_str()); });

    CMarkManager& manager = MarkManager();
    const std::string made = change;
    if (made == kAddsTheMark) {
        // Placed, then renamed in its dialog.
        COverlayMark* mark = manager.AddMark(nullptr, kPlacedLatitude, kPlacedLongitude);
        ASSERT_NE(mark, nullptr);
        mark->name = kMarkName;
        mark->Touch();
    } else if (made == kRenamesTheMark || made == kMovesTheMark) {
        COverlayMark* mark = LiveMark(manager);
        ASSERT_NE(mark, nullptr);
        if (made == kRenamesTheMark) {
            mark->name = kRenamed;
        } else {
            mark->latitude = kMovedLatitude;
            mark->longitude = kMovedLongitude;
        }
        mark->Touch();
    } else if (made == kDeletesTheMark) {
        COverlayMark* mark = LiveMark(manager);
        ASSERT_NE(mark, nullptr);
        CGpxWriter copy(KeptCopyPath());
        ASSERT_TRUE(copy.Open() && copy.Write(*mark) && copy.Close());
        manager.DeleteMark(mark);
    } else if (made == kUndeletesTheMark) {
        ASSERT_TRUE(ReadGpxFile(KeptCopyPath()));
    } else if (!made.empty()) {
        MakeChanges(made);
    }
    ASSERT_TRUE(SaveMarksAndRoutes() && SaveTracks());

    const auto syncOnce = [](const std::string& how) {
        SetClock(g_clock + 1.0);
        bool done = false;
        const auto isDone = [&done] { done = true; };
        if (how == "full") {
            SyncAllFromCloud({}, isDone);
        } else if (how.starts_with("over:")) {
            // As "Send to Cloud" dates the object before it syncs.
            const QStringList object = QString::fromStdString(how).split(':');
            ASSERT_EQ(object.size(), 3);
            CSyncable* sent = FindLive(object[1].toStdString(), object[2].toStdString());
            ASSERT_NE(sent, nullptr) << how;
            sent->modified = HeartbeatNow() - 0.1;
            SendOverCloud({}, { sent->Serial() }, isDone);
        } else {
            DoCloudSync({}, isDone);
        }
        ASSERT_TRUE(WaitUntil([] { return !CloudSync().IsRunning(); }));
        if (done)
            std::printf("done\n");
    };
    syncOnce(sync);
    if (const char* then = std::getenv(kThenVariable); then && *then) {
        MakeChanges(then);
        ASSERT_TRUE(SaveMarksAndRoutes() && SaveTracks());
        syncOnce("ordinary");
    }
    ForEachLive([](const char* kind, CSyncable& object) { std::printf("live %s:%s\n", kind, object.name.c_str()); });
    for (const auto& mark : manager.GetMarks()) {
        std::printf("mark %s\n", MarkReport(*mark).c_str());
        if (!mark->deleted)
            std::printf("place %s\n", PlaceReport(*mark).c_str());
    }
    std::printf("file %s\nend\n", CMarkManager::MarksFilePath().c_str());
    std::fflush(stdout);

    CCloudSync::SetStepHook(nullptr);
    SetCloudSignInHandler(nullptr);
    SetSaveUserDataHandler(nullptr);
    SetWallClockSource(nullptr);
}

// ---- The parent ------------------------------------------------------------------

struct Step {
    const char* device;
    const char* change;
    const char* box;
    std::vector<std::string> marks;
    bool asks;
    // Requests the step makes: one that takes the cloud's changes, and one
    // more when the device sends its own.
    std::size_t requests = 1;
    // Where the live marks are after the step; not compared when empty.
    std::vector<std::string> places = {};
};

// The marks but tombstones.
std::vector<std::string> LiveMarks(std::vector<std::string> marks)
{
    std::erase(marks, "(tombstone)");
    return marks;
}

// Runs the steps on the devices A and B, A's clock `aheadOfB` seconds
// ahead of B's. With `liveOnly`, a tombstone in a device's list is not
// compared: the clean-up keeps one dated after the sync for a while.
void RunSteps(const std::vector<Step>& steps, double aheadOfB, const std::string& name, bool liveOnly = false)
{
    TwoDevices devices(name, aheadOfB);
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.device) + " " + step.box);
        const StepReport report = devices.Run(step.device, step.change);
        ASSERT_TRUE(report.ended) << "the step did not end:\n" << report.output;
        EXPECT_EQ(report.boxes, std::vector<std::string> { OneLine("Cloud Sync", step.box) });
        EXPECT_TRUE(report.done);
        EXPECT_EQ(report.asked, step.asks);
        EXPECT_EQ(report.requests, step.requests);
        if (liveOnly)
            EXPECT_EQ(LiveMarks(report.marks), LiveMarks(step.marks));
        else
            EXPECT_EQ(report.marks, step.marks);
        if (!step.places.empty()) {
            EXPECT_EQ(report.places, step.places);
        }
        // The marks file holds the mark's name as long as the list does.
        for (const char* markName : { kMarkName, kRenamed }) {
            const bool listed = std::find(step.marks.begin(), step.marks.end(), markName) != step.marks.end();
            EXPECT_EQ(ReadFile(report.marksFile).find(markName) != std::string::npos, listed) << report.marksFile;
        }
    }
}

// A adds "Buoy 7" and sends it; B receives it, deletes it and sends the
// tombstone; A's next sync deletes it, and A's marks file no longer holds
// it. Each device signs in once: its later steps use the credential it
// remembered.
TEST(CloudSyncTwoDevices, AMarkAddedOnOneDeviceAndDeletedOnTheOtherGoesFromBoth)
{
    RunSteps(
        {
            { "A", kAddsTheMark, "Sync successful\n1 object sent", { kMarkName }, true, 2 },
            { "B", "", "Sync successful\n1 object received", { kMarkName }, true },
            { "B", kDeletesTheMark, "Sync successful\n1 cloud object marked for deletion", { "(tombstone)" }, false,
                2 },
            { "A", "", "Sync successful\n1 local object deleted", {}, false },
        },
        0.0, "same-clock");
}

// How far A's clock runs ahead of B's, in a case's name.
std::string ClockName(const ::testing::TestParamInfo<double>& param)
{
    const double aheadOfB = param.param;
    const std::string seconds = aheadOfB == kDay || aheadOfB == -kDay
        ? "ADay"
        : std::to_string(static_cast<int>(std::abs(aheadOfB))) + "Seconds";
    return "A" + seconds + (aheadOfB > 0 ? "Ahead" : "Behind");
}

// A case for each difference of the clocks: each runs a program for every
// step, which on a busy machine takes seconds.
class CloudSyncClocksApart : public ::testing::TestWithParam<double> { };

// The same when the devices' clocks differ either way, B having synced
// before A's mark came: each device's change reaches the other.
TEST_P(CloudSyncClocksApart, ChangesArriveWhenTheDevicesClocksDiffer)
{
    const std::vector<Step> steps {
        { "B", "", "Sync successful\nNo Changes", {}, true },
        { "A", kAddsTheMark, "Sync successful\n1 object sent", { kMarkName }, true, 2 },
        { "B", "", "Sync successful\n1 object received", { kMarkName }, false },
        { "B", kDeletesTheMark, "Sync successful\n1 cloud object marked for deletion", { "(tombstone)" }, false, 2 },
        { "A", "", "Sync successful\n1 local object deleted", {}, false },
    };
    const double aheadOfB = GetParam();
    RunSteps(steps, aheadOfB, "ahead" + std::to_string(static_cast<int>(aheadOfB)), true);
}

INSTANTIATE_TEST_SUITE_P(
    CloudSyncTwoDevices, CloudSyncClocksApart, ::testing::Values(900.0, -900.0, 3.0, -3.0), ClockName);

class CloudSyncADayApart : public ::testing::TestWithParam<double> { };

// Devices whose clocks are a day apart, either way: what each device sends
// is what its user changed there, so a rename, a move, a deletion and an
// undeletion reach the other device and stay; a record received is never
// sent back, and a device that changed nothing says "No Changes".
TEST_P(CloudSyncADayApart, EditsSurviveDevicesADayApart)
{
    const std::string placed = std::string(kRenamed) + " 52.3700 4.8900";
    const std::string moved = std::string(kRenamed) + " 52.4100 4.9500";
    const std::vector<Step> steps {
        { "A", kAddsTheMark, "Sync successful\n1 object sent", { kMarkName }, true, 2 },
        { "B", "", "Sync successful\n1 object received", { kMarkName }, true },
        { "A", kRenamesTheMark, "Sync successful\n1 object sent", { kRenamed }, false, 2, { placed } },
        { "B", "", "Sync successful\n1 object received", { kRenamed }, false, 1, { placed } },
        { "B", "", "Sync successful\nNo Changes", { kRenamed }, false, 1, { placed } },
        { "A", "", "Sync successful\nNo Changes", { kRenamed }, false, 1, { placed } },
        { "B", kMovesTheMark, "Sync successful\n1 object sent", { kRenamed }, false, 2, { moved } },
        { "A", "", "Sync successful\n1 object received", { kRenamed }, false, 1, { moved } },
        { "B", "", "Sync successful\nNo Changes", { kRenamed }, false, 1, { moved } },
        { "A", kDeletesTheMark, "Sync successful\n1 cloud object marked for deletion", {}, false, 2 },
        { "B", "", "Sync successful\n1 local object deleted", {}, false },
        { "A", "", "Sync successful\nNo Changes", {}, false },
        { "A", kUndeletesTheMark, "Sync successful\n1 object sent", { kRenamed }, false, 2, { moved } },
        { "B", "", "Sync successful\n1 object received", { kRenamed }, false, 1, { moved } },
        { "B", "", "Sync successful\nNo Changes", { kRenamed }, false, 1, { moved } },
        { "A", "", "Sync successful\nNo Changes", { kRenamed }, false, 1, { moved } },
    };
    const double aheadOfB = GetParam();
    RunSteps(steps, aheadOfB, "a-day" + std::to_string(static_cast<int>(aheadOfB)), true);
}

INSTANTIATE_TEST_SUITE_P(CloudSyncTwoDevices, CloudSyncADayApart, ::testing::Values(kDay, -kDay), ClockName);

// ---- Syncs cut short ---------------------------------------------------------------

// What happens to the device's sync state after its cut step ends.
// WithoutCloudTimes: as the program of before wrote it, which kept no
// times of the cloud's records. TemporaryAFolder: a folder stands where the
// state is written before it replaces the old one, so that it cannot be
// saved.
enum class Damage {
    None,
    Missing,
    Empty,
    CutBy5Bytes,
    Garbage,
    HugeCount,
    Folder,
    WithoutCloudTimes,
    TemporaryAFolder
};

// Where a case cuts: the device's step, how it ends, then what the other
// device changes later, which both must end with.
enum class Shape {
    // B is cut while it receives "Buoy 7" on its first sync; A renames it.
    FirstReceiveCut,
    // The same, B having synced once before.
    ReceiveCut,
    // B is cut on a sync after it received "Buoy 7"; A renames it.
    AfterReceiveCut,
    // A, having synced once, is cut while it sends the mark it added, after
    // the service kept it; B receives the mark and deletes it.
    AddCut,
    // A is cut while it sends a rename; B deletes the mark.
    SendCut,
};

struct CutCase {
    const char* name;
    Shape shape;
    StepOptions options; // the cut step's
    Answer answer = Answer::Serve; // to the cut step's requests
    Damage damage = Damage::None; // to the cut device's state afterwards
};

// gtest names a case by its name.
void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

// The state's bytes up to the end of the objects sent by the request in
// flight, the end of a state the program of before wrote.
std::string WithoutCloudTimes(const std::string& bytes)
{
    // The magic, the type id chunk, then the state's chunk: its tag and
    // length, the time, the baseline, the flag, the time and the objects
    // of the request in flight, each baseline a count and its entries.
    constexpr std::size_t kChunkTag = 4 + 9;
    constexpr std::size_t kEntryBytes = 1 + 8 + 8;
    const auto u32At = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        if (at + sizeof value <= bytes.size())
            std::memcpy(&value, bytes.data() + at, sizeof value);
        else
            ADD_FAILURE() << "a state of " << bytes.size() << " bytes";
        return value;
    };
    std::size_t at = kChunkTag + 5 + 8;
    at += 4 + u32At(at) * kEntryBytes + 1 + 8;
    at += 4 + u32At(at) * kEntryBytes;
    std::string old = bytes.substr(0, at);
    const auto length = static_cast<std::uint32_t>(at - kChunkTag);
    std::memcpy(old.data() + kChunkTag + 1, &length, sizeof length);
    return old;
}

void DamageState(const std::string& path, Damage damage)
{
    namespace fs = std::filesystem;
    const std::string bytes = ReadFile(path);
    switch (damage) {
    case Damage::None:
        return;
    case Damage::Missing:
        fs::remove(path);
        return;
    case Damage::Empty:
        WriteFile(path, "");
        return;
    case Damage::CutBy5Bytes:
        WriteFile(path, bytes.substr(0, bytes.size() - 5));
        return;
    case Damage::Garbage: {
        std::string garbage(64, '\0');
        for (std::size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<char>(i * 37 + 11);
        WriteFile(path, garbage);
        return;
    }
    case Damage::HugeCount: {
        // After the magic, the type id chunk, the chunk head and the time.
        constexpr std::size_t kCountOffset = 4 + 9 + 5 + 8;
        std::string huge = bytes;
        ASSERT_GT(huge.size(), kCountOffset + 4);
        huge.replace(kCountOffset, 4, std::string("\xff\xff\xff\x7f", 4));
        WriteFile(path, huge);
        return;
    }
    case Damage::Folder:
        fs::remove(path);
        fs::create_directory(path);
        return;
    case Damage::WithoutCloudTimes:
        WriteFile(path, WithoutCloudTimes(bytes));
        return;
    case Damage::TemporaryAFolder:
        fs::create_directory(path + ".tmp");
        return;
    }
}

// The live marks of a step's report, as "Buoy 8" once and nothing else,
// or nothing at all.
void ExpectLiveMarks(const StepReport& report, const std::vector<std::string>& live, const char* device)
{
    ASSERT_TRUE(report.ended) << device << " did not end:\n" << report.output;
    EXPECT_EQ(LiveMarks(report.marks), live) << device << ":\n" << report.output;
    EXPECT_TRUE(report.done) << device << ":\n" << report.output;
}

// The cut step ended as its case says: killed, or failed with a box.
void ExpectCut(const StepReport& report, const CutCase& c)
{
    if (!c.options.kill.empty()) {
        EXPECT_FALSE(report.ended) << "not killed at " << c.options.kill << ":\n" << report.output;
    } else if (c.answer != Answer::Serve) {
        ASSERT_EQ(report.boxes.size(), 1u) << report.output;
        EXPECT_EQ(report.boxes[0].rfind("Sync Error: Sync failed", 0), 0u) << report.boxes[0];
        EXPECT_FALSE(report.done);
    } else {
        EXPECT_TRUE(report.done) << report.output;
    }
}

// The report of the first sync after a damaged state says so once.
void ExpectDamageSaid(const StepReport& report, Damage damage)
{
    if (damage == Damage::None || damage == Damage::Missing)
        return;
    ASSERT_EQ(report.boxes.size(), 1u);
    const std::string& box = report.boxes[0];
    const std::string unreadable = "could not be read";
    const std::size_t at = box.find(unreadable);
    EXPECT_NE(at, std::string::npos) << box;
    EXPECT_EQ(box.find(unreadable, at + 1), std::string::npos) << box;
    EXPECT_EQ(box.find("could not be saved") != std::string::npos, damage == Damage::Folder) << box;
}

// How a report names a copy replaced: a local one, a local deletion, a
// copy of the cloud, a deletion in the cloud.
constexpr const char* kReplacedHere = "Replaced by the cloud's copy: ";
constexpr const char* kBroughtBack = "Brought back from the cloud: ";
constexpr const char* kReplacedInTheCloud = "Replaced in the cloud: ";
constexpr const char* kSentBack = "Sent back to the cloud: ";

std::string Named(const char* heading, const std::string& name)
{
    return heading + name;
}

// The lines of the boxes that name copies replaced.
std::vector<std::string> NamingLines(const std::vector<std::string>& boxes)
{
    std::vector<std::string> named;
    for (const std::string& box : boxes) {
        for (const QString& line : QString::fromStdString(box).split("\\n")) {
            for (const char* heading : { kReplacedHere, kBroughtBack, kReplacedInTheCloud, kSentBack }) {
                if (line.startsWith(heading))
                    named.push_back(line.toStdString());
            }
        }
    }
    return named;
}

// B deletes the mark; A, after its cut sync, and B then end without it,
// A's rename named on A. When the service kept the rename, it was in the
// cloud before B's deletion: B brings it back, names it, and both end with
// it.
void DeleteOnBThenSyncBoth(TwoDevices& devices, bool renameKept)
{
    const std::vector<std::string> live
        = renameKept ? std::vector<std::string> { kRenamed } : std::vector<std::string> {};
    const StepReport deleting = devices.Run("B", kDeletesTheMark);
    ExpectLiveMarks(deleting, live, "B deleting");
    EXPECT_EQ(NamingLines(deleting.boxes),
        renameKept ? std::vector<std::string> { Named(kBroughtBack, kRenamed) } : std::vector<std::string> {});
    const StepReport after = devices.Run("A", "");
    ExpectLiveMarks(after, live, "A after its cut");
    EXPECT_EQ(NamingLines(after.boxes),
        renameKept ? std::vector<std::string> {} : std::vector<std::string> { Named(kReplacedHere, kRenamed) });
    ExpectLiveMarks(devices.Run("B", ""), live, "B at the end");
    ExpectLiveMarks(devices.Run("A", ""), live, "A at the end");
}

// Whether the service kept the request of a cut step.
bool ReachedTheService(const CutCase& c)
{
    return c.answer == Answer::LoseReply
        || (c.answer == Answer::Serve && c.options.kill.find("request-written") == std::string::npos);
}

void RunCutCase(const CutCase& c, double aheadOfB)
{
    TwoDevices devices(std::string(c.name) + std::to_string(static_cast<int>(aheadOfB / 3600)), aheadOfB);
    const std::vector<std::string> renamed { kRenamed };
    if (c.shape == Shape::ReceiveCut || c.shape == Shape::AfterReceiveCut)
        ExpectLiveMarks(devices.Run("B", ""), {}, "B before");
    if (c.shape == Shape::AddCut) {
        ExpectLiveMarks(devices.Run("A", ""), {}, "A before");
        ExpectCut(devices.Run("A", kAddsTheMark, c.options, c.answer), c);
        ExpectLiveMarks(devices.Run("B", ""), { kMarkName }, "B receiving");
        ExpectLiveMarks(devices.Run("B", kDeletesTheMark), {}, "B deleting");
        for (const char* device : { "A", "B", "A" }) {
            const StepReport after = devices.Run(device, "");
            ExpectLiveMarks(after, {}, device);
            EXPECT_EQ(NamingLines(after.boxes), std::vector<std::string> {}) << device;
        }
        return;
    }
    ExpectLiveMarks(devices.Run("A", kAddsTheMark), { kMarkName }, "A adding");
    if (c.shape == Shape::SendCut) {
        ExpectLiveMarks(devices.Run("B", ""), { kMarkName }, "B receiving");
        const StepReport cut = devices.Run("A", kRenamesTheMark, c.options, c.answer);
        ExpectCut(cut, c);
        DamageState(cut.statePath, c.damage);
        DeleteOnBThenSyncBoth(devices, ReachedTheService(c));
        return;
    }
    if (c.shape == Shape::AfterReceiveCut)
        ExpectLiveMarks(devices.Run("B", ""), { kMarkName }, "B receiving");
    const StepReport cut = devices.Run("B", "", c.options, c.answer);
    ExpectCut(cut, c);
    DamageState(cut.statePath, c.damage);
    ExpectLiveMarks(devices.Run("A", kRenamesTheMark), renamed, "A renaming");
    const StepReport after = devices.Run("B", "");
    ExpectLiveMarks(after, renamed, "B after its cut");
    ExpectDamageSaid(after, c.damage);
    ExpectLiveMarks(devices.Run("A", ""), renamed, "A at the end");
    ExpectLiveMarks(devices.Run("B", ""), renamed, "B at the end");
}

CutCase Killed(const char* name, Shape shape, const char* point)
{
    return { name, shape, { false, point } };
}

const CutCase kCutCases[] = {
    Killed("FirstReceiveKilledBeforeTheRequest", Shape::FirstReceiveCut, "fetch:request-written"),
    Killed("FirstReceiveKilledAfterTheServiceKeptIt", Shape::FirstReceiveCut, "fetch:reply-received"),
    Killed("FirstReceiveKilledAfterTheMarks", Shape::FirstReceiveCut, "fetch:marks-saved"),
    Killed("FirstReceiveKilledAfterTheUserData", Shape::FirstReceiveCut, "fetch:user-data-saved"),
    Killed("FirstReceiveKilledAfterTheState", Shape::FirstReceiveCut, "fetch:state-saved"),
    Killed("ReceiveKilledBeforeTheRequest", Shape::ReceiveCut, "fetch:request-written"),
    Killed("ReceiveKilledAfterTheServiceKeptIt", Shape::ReceiveCut, "fetch:reply-received"),
    Killed("ReceiveKilledAfterTheMarks", Shape::ReceiveCut, "fetch:marks-saved"),
    Killed("ReceiveKilledAfterTheUserData", Shape::ReceiveCut, "fetch:user-data-saved"),
    Killed("ReceiveKilledAfterTheState", Shape::ReceiveCut, "fetch:state-saved"),
    { "ReceiveRefused", Shape::ReceiveCut, {}, Answer::RefuseFetch },
    { "ReceiveReplyLost", Shape::ReceiveCut, {}, Answer::LoseFetchReply },
    { "StateMissing", Shape::ReceiveCut, {}, Answer::Serve, Damage::Missing },
    { "StateEmpty", Shape::ReceiveCut, {}, Answer::Serve, Damage::Empty },
    { "StateCutBy5Bytes", Shape::ReceiveCut, {}, Answer::Serve, Damage::CutBy5Bytes },
    { "StateGarbage", Shape::ReceiveCut, {}, Answer::Serve, Damage::Garbage },
    { "StateHugeCount", Shape::ReceiveCut, {}, Answer::Serve, Damage::HugeCount },
    { "StateAFolder", Shape::ReceiveCut, {}, Answer::Serve, Damage::Folder },
    { "FullSyncRefused", Shape::AfterReceiveCut, { true, "" }, Answer::RefuseFetch },
    { "FullSyncReplyLost", Shape::AfterReceiveCut, { true, "" }, Answer::LoseFetchReply },
    { "FullSyncKilledAfterTheServiceKeptIt", Shape::AfterReceiveCut, { true, "fetch:reply-received" } },
    { "FullSyncKilledAfterTheMarks", Shape::AfterReceiveCut, { true, "fetch:marks-saved" } },
    { "FullSyncKilledAfterTheUserData", Shape::AfterReceiveCut, { true, "fetch:user-data-saved" } },
    { "AddReplyLost", Shape::AddCut, {}, Answer::LoseReply },
    Killed("AddKilledAfterTheServiceKeptIt", Shape::AddCut, "send:reply-received"),
    Killed("AddKilledAfterTheMarks", Shape::AddCut, "send:marks-saved"),
    Killed("AddKilledAfterTheUserData", Shape::AddCut, "send:user-data-saved"),
    Killed("SendKilledBeforeTheRequest", Shape::SendCut, "send:request-written"),
    Killed("SendKilledAfterTheServiceKeptIt", Shape::SendCut, "send:reply-received"),
    Killed("SendKilledAfterTheMarks", Shape::SendCut, "send:marks-saved"),
    Killed("SendKilledAfterTheUserData", Shape::SendCut, "send:user-data-saved"),
    Killed("SendKilledAfterTheState", Shape::SendCut, "send:state-saved"),
    { "SendRefused", Shape::SendCut, {}, Answer::Refuse },
    { "SendReplyLost", Shape::SendCut, {}, Answer::LoseReply },
    { "SendThenStateAFolder", Shape::SendCut, {}, Answer::Serve, Damage::Folder },
};

class CloudSyncCut : public ::testing::TestWithParam<std::tuple<CutCase, double>> { };

// However a sync is cut short (killed at any save, refused, its reply lost
// after the service kept it, its state damaged, a full sync failed), with
// the clocks apart by a day either way or not at all, both devices end
// alike, once: with the later edit or deletion, or, when the other device
// changed the same mark before it learnt of the edit the service kept,
// with the edit the cloud had first, the other named where it was
// replaced.
TEST_P(CloudSyncCut, BothDevicesEndAlike)
{
    const auto& [cutCase, aheadOfB] = GetParam();
    RunCutCase(cutCase, aheadOfB);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CloudSyncCut,
    ::testing::Combine(::testing::ValuesIn(kCutCases), ::testing::Values(0.0, kDay, -kDay)),
    [](const ::testing::TestParamInfo<CloudSyncCut::ParamType>& param) {
        const double aheadOfB = std::get<1>(param.param);
        return std::string(std::get<0>(param.param).name)
            + (aheadOfB == 0       ? "SameClock"
                    : aheadOfB > 0 ? "AADayAhead"
                                   : "AADayBehind");
    });

// ---- Edits not yet sent --------------------------------------------------------------

// A mark, a route and a track on both devices, and a mark A renames.
constexpr char kSetUp[] = "add:mark:Buoy 7,add:mark:Quay 3,add:route:Route 1,add:track:Track 1";
constexpr char kRenameOnA[] = "rename:mark:Buoy 7:Buoy 8";
constexpr double kTwoHours = 7200.0;

// The live objects, "<kind>:<name>", with the changes of MakeChanges made.
std::vector<std::string> Changed(std::vector<std::string> objects, const std::string& changes)
{
    for (const QString& change : QString::fromStdString(changes).split(',')) {
        const QStringList parts = change.split(':');
        const std::string object = (parts[1] + ":" + parts[2]).toStdString();
        const auto found = std::find(objects.begin(), objects.end(), object);
        if (parts[0] == "add")
            objects.push_back(object);
        else if (parts[0] == "delete")
            objects.erase(found);
        else
            *found = (parts[1] + ":" + parts[3]).toStdString();
    }
    std::sort(objects.begin(), objects.end());
    return objects;
}

const std::vector<std::string> kSetUpObjects = Changed({}, kSetUp);
const std::vector<std::string> kRenamedOnA = Changed(kSetUpObjects, kRenameOnA);

// One step of a case: a device's change and sync, and what it ends with.
struct Turn {
    const char* device;
    std::string change;
    StepOptions options = {};
    Answer answer = Answer::Serve;
    // The live objects after the step, not compared for a step cut short.
    std::vector<std::string> live = {};
    // The lines of its boxes that name a copy replaced.
    std::vector<std::string> named = {};
    // Done to the device's sync state before the step.
    Damage damage = Damage::None;
    // Places of live marks the step ends with, among others.
    std::vector<std::string> places = {};
};

struct TurnsCase {
    std::string name;
    std::vector<Turn> turns;
};

void PrintTo(const TurnsCase& c, std::ostream* out)
{
    *out << c.name;
}

void RunTurns(const TurnsCase& c)
{
    TwoDevices devices(c.name, 0.0);
    std::map<std::string, std::string> statePaths;
    for (const Turn& turn : c.turns) {
        SCOPED_TRACE(std::string(turn.device) + " " + turn.change);
        if (turn.damage != Damage::None)
            DamageState(statePaths[turn.device], turn.damage);
        StepReport report = devices.Run(turn.device, turn.change.c_str(), turn.options, turn.answer);
        if (!turn.options.kill.empty()) {
            EXPECT_FALSE(report.ended) << "not killed at " << turn.options.kill << ":\n" << report.output;
            continue;
        }
        ASSERT_TRUE(report.ended) << report.output;
        statePaths[turn.device] = report.statePath;
        if (turn.answer != Answer::Serve) {
            EXPECT_FALSE(report.done) << report.output;
            continue;
        }
        EXPECT_TRUE(report.done) << report.output;
        std::sort(report.live.begin(), report.live.end());
        EXPECT_EQ(report.live, turn.live) << report.output;
        EXPECT_EQ(NamingLines(report.boxes), turn.named) << report.output;
        for (const std::string& place : turn.places)
            EXPECT_NE(std::find(report.places.begin(), report.places.end(), place), report.places.end()) << place;
    }
}

// The set-up: A makes the objects, B (and C) receive them.
std::vector<Turn> SetUpTurns(const std::vector<const char*>& receivers = { "B" })
{
    std::vector<Turn> turns { { "A", kSetUp, {}, Answer::Serve, kSetUpObjects } };
    for (const char* device : receivers)
        turns.push_back({ device, "", {}, Answer::Serve, kSetUpObjects });
    return turns;
}

TurnsCase WithSetUp(std::string name, std::vector<Turn> turns, const std::vector<const char*>& receivers = { "B" })
{
    std::vector<Turn> all = SetUpTurns(receivers);
    all.insert(all.end(), turns.begin(), turns.end());
    return { std::move(name), std::move(all) };
}

// A renames the mark; B makes a change it has not sent and syncs all from
// the cloud, killed where said and then syncing again; both end with
// either edit, nothing named.
TurnsCase FullSyncCase(std::string name, const std::string& change, const std::string& kill = "")
{
    const std::vector<std::string> both = Changed(kRenamedOnA, change);
    TurnsCase c { std::move(name),
        {
            { "A", kSetUp, {}, Answer::Serve, kSetUpObjects },
            { "B", "", {}, Answer::Serve, kSetUpObjects },
            { "A", kRenameOnA, {}, Answer::Serve, kRenamedOnA },
            { "B", change, { true, kill }, Answer::Serve, both },
        } };
    if (!kill.empty())
        c.turns.push_back({ "B", "", {}, Answer::Serve, both });
    c.turns.push_back({ "A", "", {}, Answer::Serve, both });
    c.turns.push_back({ "B", "", {}, Answer::Serve, both });
    return c;
}

// A's rename is cut short; A's clock goes back, A renames the other mark:
// both devices end with both renames, nothing named.
TurnsCase ClockBackCase(const std::string& name, const std::string& kill, Answer answer, double back)
{
    const std::string second = "rename:mark:Quay 3:A quay";
    const std::vector<std::string> both = Changed(kRenamedOnA, second);
    return { name + (back == kDay ? "ThenADayBack" : "ThenTwoHoursBack"),
        {
            { "A", kSetUp, {}, Answer::Serve, kSetUpObjects },
            { "B", "", {}, Answer::Serve, kSetUpObjects },
            { "A", kRenameOnA, { false, kill }, answer },
            { "A", second, { false, "", back }, Answer::Serve, both },
            { "B", "", {}, Answer::Serve, both },
            { "A", "", {}, Answer::Serve, both },
        } };
}

std::vector<TurnsCase> UnsentCases()
{
    std::vector<TurnsCase> cases;
    const std::pair<const char*, const char*> objects[] = {
        { "Mark", "mark:Quay 3" },
        { "Route", "route:Route 1" },
        { "Track", "track:Track 1" },
    };
    for (const auto& [kind, object] : objects) {
        const std::string lower = std::string(object).substr(0, std::string(object).find(':'));
        cases.push_back(FullSyncCase(
            std::string("FullSyncKeepsAnUnsentRenameOfA") + kind, "rename:" + std::string(object) + ":B unsent"));
        cases.push_back(
            FullSyncCase(std::string("FullSyncKeepsAnUnsentDeletionOfA") + kind, "delete:" + std::string(object)));
        cases.push_back(FullSyncCase(std::string("FullSyncKeepsAnUnsentNew") + kind, "add:" + lower + ":B new"));
    }
    const std::string unsent = "rename:mark:Quay 3:B unsent,add:mark:B new";
    cases.push_back(FullSyncCase("FullSyncKilledAfterTheUserDataKeepsUnsentEdits", unsent, "fetch:user-data-saved"));
    cases.push_back(FullSyncCase("FullSyncKilledAfterTheStateKeepsUnsentEdits", unsent, "fetch:state-saved"));

    const std::pair<const char*, const char*> kills[] = {
        { "KilledBeforeTheRequest", "send:request-written" },
        { "KilledAfterTheServiceKeptIt", "send:reply-received" },
        { "KilledAfterTheMarks", "send:marks-saved" },
        { "KilledAfterTheUserData", "send:user-data-saved" },
        { "KilledAfterTheState", "send:state-saved" },
    };
    for (const double back : { kTwoHours, kDay }) {
        for (const auto& [name, kill] : kills)
            cases.push_back(ClockBackCase(std::string("Send") + name, kill, Answer::Serve, back));
        cases.push_back(ClockBackCase("SendRefused", "", Answer::Refuse, back));
        cases.push_back(ClockBackCase("SendReplyLost", "", Answer::LoseReply, back));
    }

    // A state lost or damaged: the cloud's copy wins over B's deletion and
    // is named; nothing that only the request dated anew is named.
    for (const auto& [name, damage] : { std::pair { "Missing", Damage::Missing }, { "Garbage", Damage::Garbage } }) {
        cases.push_back({ std::string("State") + name + "WithAnUnsentDeletion",
            {
                { "A", kSetUp, {}, Answer::Serve, kSetUpObjects },
                { "B", "", {}, Answer::Serve, kSetUpObjects },
                { "B", "delete:mark:Quay 3", {}, Answer::Serve, kSetUpObjects, { Named(kBroughtBack, "Quay 3") },
                    damage },
                { "A", "", {}, Answer::Serve, kSetUpObjects },
                { "B", "", {}, Answer::Serve, kSetUpObjects },
            } });
    }
    cases.push_back({ "StateGarbageOnTheSenderNamesNothing",
        {
            { "A", kSetUp, {}, Answer::Serve, kSetUpObjects },
            { "A", "", {}, Answer::Serve, kSetUpObjects, {}, Damage::Garbage },
        } });

    // B's state cannot be written: the edit B makes later in the same
    // program goes out.
    const std::string later = "rename:mark:Quay 3:B quay";
    const std::vector<std::string> renamed = Changed(kSetUpObjects, later);
    cases.push_back(WithSetUp("StateAFolderThenAnEditInTheSameProgram",
        {
            { "B", "", { false, "", 0.0, later }, Answer::Serve, renamed, {}, Damage::Folder },
            { "A", "", {}, Answer::Serve, renamed },
            { "B", "", {}, Answer::Serve, renamed },
        }));
    return cases;
}

// ---- Conflicts -----------------------------------------------------------------------

// The devices that each change "Buoy 7" ("<verb>:mark:Buoy 7[:<name>]") and
// sync in turn, then sync again in the same order: all end with `wins`,
// the first device's change, the others' named as the later turns say.
TurnsCase BothChange(std::string name, const std::vector<std::pair<const char*, std::string>>& changes,
    const std::vector<std::string>& wins, const std::vector<std::vector<std::string>>& named,
    const std::vector<std::string>& places = {})
{
    std::vector<Turn> turns;
    std::vector<const char*> receivers;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        turns.push_back(
            { changes[i].first, changes[i].second, {}, Answer::Serve, wins, named[i], Damage::None, places });
        if (std::string(changes[i].first) != "A")
            receivers.push_back(changes[i].first);
    }
    std::sort(receivers.begin(), receivers.end(), [](const char* a, const char* b) { return std::string(a) < b; });
    for (const auto& [device, change] : changes)
        turns.push_back({ device, "", {}, Answer::Serve, wins, {}, Damage::None, places });
    return WithSetUp(std::move(name), std::move(turns), receivers);
}

std::vector<TurnsCase> ConflictCases()
{
    const std::string buoy = "mark:Buoy 7";
    const std::string byA = "rename:" + buoy + ":A edit";
    const std::string byB = "rename:" + buoy + ":B edit";
    const std::vector<std::string> aEdit = Changed(kSetUpObjects, byA);
    const std::vector<std::string> bEdit = Changed(kSetUpObjects, byB);
    const std::vector<std::string> gone = Changed(kSetUpObjects, "delete:" + buoy);
    const std::string movedPlace = "Buoy 7 52.4100 4.9500";
    std::vector<TurnsCase> cases {
        BothChange(
            "BothRenameAFirst", { { "A", byA }, { "B", byB } }, aEdit, { {}, { Named(kReplacedHere, "B edit") } }),
        BothChange(
            "BothRenameBFirst", { { "B", byB }, { "A", byA } }, bEdit, { {}, { Named(kReplacedHere, "A edit") } }),
        BothChange("EditThenDeletion", { { "A", byA }, { "B", "delete:" + buoy } }, aEdit,
            { {}, { Named(kBroughtBack, "A edit") } }),
        BothChange("DeletionThenEdit", { { "A", "delete:" + buoy }, { "B", byB } }, gone,
            { {}, { Named(kReplacedHere, "B edit") } }),
        BothChange("MoveThenRename", { { "A", "move:" + buoy }, { "B", byB } }, kSetUpObjects,
            { {}, { Named(kReplacedHere, "B edit") } }, { movedPlace }),
        BothChange("RenameThenMove", { { "B", byB }, { "A", "move:" + buoy } }, bEdit,
            { {}, { Named(kReplacedHere, "Buoy 7") } }),
        // B renames the mark and back before it syncs: no change of its
        // name, but a change all the same, and A's rename stays.
        BothChange("RenameUndoneBeforeTheSync",
            { { "A", byA }, { "B", "rename:" + buoy + ":B try,rename:mark:B try:Buoy 7" } }, aEdit,
            { {}, { Named(kReplacedHere, "Buoy 7") } }),
        BothChange("ThreeDevices", { { "A", byA }, { "B", byB }, { "C", "rename:" + buoy + ":C edit" } }, aEdit,
            { {}, { Named(kReplacedHere, "B edit") }, { Named(kReplacedHere, "C edit") } }),
    };

    // B is killed after its fetch replaced its rename: its next sync names
    // it.
    for (const auto& [name, kill] :
        { std::pair { "AfterTheMarks", "fetch:marks-saved" }, std::pair { "AfterTheUserData", "fetch:user-data-saved" },
            std::pair { "AfterTheState", "fetch:state-saved" } }) {
        cases.push_back(WithSetUp(std::string("BothRenameBKilled") + name,
            {
                { "A", byA, {}, Answer::Serve, aEdit },
                { "B", byB, { false, kill } },
                { "B", "", {}, Answer::Serve, aEdit, { Named(kReplacedHere, "B edit") } },
                { "A", "", {}, Answer::Serve, aEdit },
                { "B", "", {}, Answer::Serve, aEdit },
            }));
    }

    // "Send to Cloud": B's copy goes over A's change, which B's report
    // names.
    cases.push_back(WithSetUp("SendToCloudGoesOverAnEdit",
        {
            { "A", byA, {}, Answer::Serve, aEdit },
            { "B", byB, StepOptions::SendOver("mark:B edit"), Answer::Serve, bEdit,
                { Named(kReplacedInTheCloud, "A edit") } },
            { "A", "", {}, Answer::Serve, bEdit },
            { "B", "", {}, Answer::Serve, bEdit },
        }));
    cases.push_back(WithSetUp("SendToCloudGoesOverADeletion",
        {
            { "A", "delete:" + buoy, {}, Answer::Serve, gone },
            { "B", byB, StepOptions::SendOver("mark:B edit"), Answer::Serve, bEdit, { Named(kSentBack, "B edit") } },
            { "A", "", {}, Answer::Serve, bEdit },
            { "B", "", {}, Answer::Serve, bEdit },
        }));

    // B sent a mark of its own and synced again since; then it moves and
    // renames the mark without syncing, and syncs all from the cloud, with
    // its state as this program writes it or as the one before wrote it
    // (no times of the cloud's records), or syncs with the latter: B's
    // edit stays and reaches A, nothing named.
    const std::vector<std::string> own = Changed(kSetUpObjects, "add:mark:B own");
    const std::string moveOwn = "move:mark:B own,rename:mark:B own:B moved";
    const std::vector<std::string> moved = Changed(own, "rename:mark:B own:B moved");
    const std::pair<const char*, std::pair<Damage, bool>> ownEdits[] = {
        { "FullSyncAfterASyncKeepsAnUnsentEditOfAnOwnMark", { Damage::None, true } },
        { "FullSyncAfterAStateOfThePreviousReleaseKeepsAnUnsentEditOfAnOwnMark", { Damage::WithoutCloudTimes, true } },
        { "SyncAfterAStateOfThePreviousReleaseKeepsAnUnsentEditOfAnOwnMark", { Damage::WithoutCloudTimes, false } },
    };
    for (const auto& [name, how] : ownEdits) {
        const auto& [damage, full] = how;
        cases.push_back(WithSetUp(name,
            {
                { "B", "add:mark:B own", {}, Answer::Serve, own },
                { "B", "", {}, Answer::Serve, own },
                { "B", moveOwn, StepOptions(full), Answer::Serve, moved, {}, damage, { "B moved 52.4100 4.9500" } },
                { "A", "", {}, Answer::Serve, moved, {}, Damage::None, { "B moved 52.4100 4.9500" } },
                { "B", "", {}, Answer::Serve, moved },
            }));
    }

    // B's state cannot be replaced, and its file goes when the request that
    // sends is marked in flight: the state kept in memory serves the edit
    // B makes later in the same program, nothing named.
    const std::string first = "rename:mark:Quay 3:B first";
    const std::string later = "rename:mark:B first:B later";
    const std::vector<std::string> renamed = Changed(Changed(kSetUpObjects, first), later);
    cases.push_back(WithSetUp("AStateThatCannotBeSavedServesTheNextSyncOfTheProgram",
        {
            { "B", first, { false, "", 0.0, later }, Answer::Serve, renamed, {}, Damage::TemporaryAFolder },
            { "A", "", {}, Answer::Serve, renamed },
            { "B", "", {}, Answer::Serve, renamed },
        }));

    // A full sync of another account leaves this account's state: B's edit
    // not yet sent goes out at its next sync, nothing named.
    cases.push_back(WithSetUp("AFullSyncOfAnotherAccountKeepsThisAccountsState",
        {
            { "B", "", StepOptions::FullSyncOf("mate@example.org"), Answer::Serve, kSetUpObjects },
            { "B", byB, {}, Answer::Serve, bEdit },
            { "A", "", {}, Answer::Serve, bEdit },
            { "B", "", {}, Answer::Serve, bEdit },
        }));
    return cases;
}

class CloudSyncTurns : public ::testing::TestWithParam<TurnsCase> { };

// Unsent: an edit, deletion or new object not yet sent survives a full
// sync, a cut sync followed by the clock going back, and a state that
// cannot be written; a lost state gives the cloud's copy and names the
// local one. Conflicts: devices that change one object between their
// syncs, by plain syncs, in either order: every sync learns the cloud's
// copy before it sends, so all end with the change that reached the cloud
// first, and each device names its own copy where the cloud's replaced it;
// "Send to Cloud" goes over the cloud's copy and names it. A device's own
// record never counts as another's change, whatever state it has.
TEST_P(CloudSyncTurns, EveryDeviceEndsAsItsTurnsSay)
{
    RunTurns(GetParam());
}

const auto kTurnsCaseName = [](const ::testing::TestParamInfo<TurnsCase>& param) { return param.param.name; };
INSTANTIATE_TEST_SUITE_P(Unsent, CloudSyncTurns, ::testing::ValuesIn(UnsentCases()), kTurnsCaseName);
INSTANTIATE_TEST_SUITE_P(Conflicts, CloudSyncTurns, ::testing::ValuesIn(ConflictCases()), kTurnsCaseName);

} // namespace
