// Two devices of one cloud account sync through the stand-in sync service:
// this test program runs again as a child for each step of a device, on a
// home folder the device keeps from step to step, as the program started
// again on the same data. The parent serves the sync service and reads
// what each step reports. A step may be cut short: the device killed at a
// step of its sync, the service refusing the request or keeping it and
// losing its reply, or the device's sync state damaged after it.

#include "core/settings/PersistantData.h"
#include "core/web/Endpoints.h"
#include "mapstore/sync/CloudSync.h"
#include "overlays/gpx/GpxReader.h"
#include "overlays/gpx/GpxWriter.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/tracks/TrackServices.h"
#include "shell/CloudSignIn.h"
#include "shell/UserData.h"
#include "standin/LoopbackHttpServer.h"
#include "standin/StandinSyncService.h"
#include "tests/mapstore/CloudSyncFixtures.h"
#include "tests/support/KilledChild.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// What the parent hands a step.
constexpr char kPortVariable[] = "OSTREL_SYNC_PORT";
constexpr char kClockVariable[] = "OSTREL_STEP_CLOCK";
constexpr char kChangeVariable[] = "OSTREL_STEP_CHANGE";
// "full" for "Sync all from cloud".
constexpr char kSyncVariable[] = "OSTREL_STEP_SYNC";
// Where the step is killed: "<phase>:<step>" (KillPoint).
constexpr char kKillVariable[] = "OSTREL_STEP_KILL";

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

// A message box on one line, as a step reports it.
std::string OneLine(const std::string& title, const std::string& text)
{
    std::string line = title + ": ";
    for (const char c : text)
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
}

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
// and syncs once (or syncs all from the cloud), signing in with "remember"
// when the account asks, killed where the parent says. Reports "state" and
// the path of the account's sync state, "asked" when it asked, "box" and
// each message box, "done" when the sync called its completion, "mark" and
// each mark, "place" and where each live mark is, "file" and the marks
// file, then "end".
TEST(CloudSyncTwoDevices, DISABLED_ChildSyncsOnce)
{
    const char* port = std::getenv(kPortVariable);
    const char* clock = std::getenv(kClockVariable);
    const char* change = std::getenv(kChangeVariable);
    ASSERT_TRUE(port && clock && change) << "run by the parent only";
    const char* kill = std::getenv(kKillVariable);
    const char* sync = std::getenv(kSyncVariable);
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
    std::printf("state %s\n", CCloudSync::StatePaths(kIdentity).state.c_str());
    SetEndpoint(
        WebService::CloudSync, { false, LoopbackHttpServer::Host(), static_cast<std::uint16_t>(std::stoi(port)) });
    SetCloudSignInHandler([](VT_HWND, const std::string&, CloudSignedIn done) {
        std::printf("asked\n");
        done(true, { kIdentity, kPassword, true });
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
    }
    ASSERT_TRUE(SaveMarksAndRoutes());

    SetClock(g_clock + 1.0);
    bool done = false;
    if (sync && std::string(sync) == "full")
        SyncAllFromCloud({}, [&done] { done = true; });
    else
        DoCloudSync({}, [&done] { done = true; });
    ASSERT_TRUE(WaitUntil([] { return !CloudSync().IsRunning(); }));
    if (done)
        std::printf("done\n");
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

struct StepReport {
    std::string statePath;
    bool asked = false;
    std::vector<std::string> boxes;
    bool done = false;
    std::vector<std::string> marks;
    std::vector<std::string> places;
    std::string marksFile;
    bool ended = false;
    // Requests of the step that reached the service.
    std::size_t requests = 0;
    // Everything the step wrote, for a step that failed.
    std::string output;
};

// How a step syncs, and where it is killed ("" for nowhere).
struct StepOptions {
    bool full = false;
    std::string kill;
};

// The service's answer to the requests of a step.
enum class Answer {
    Serve,
    Refuse, // 503, the request not kept
    LoseReply, // the request kept, its reply lost on the way (504)
};

// The stand-in sync service and the homes of the devices A and B, each on
// its own clock: A's runs `aheadOfB` seconds ahead of B's, and both go on
// by 100 s a step. The homes and the service's folder are named by the case.
class TwoDevices {
public:
    TwoDevices(std::string name, double aheadOfB)
        : m_name(std::move(name))
        , m_aheadOfB(aheadOfB)
        , m_service(m_server, TestHome() + "/cloud-" + m_name, StandinSyncService::kQuickHashIterations)
    {
        m_server.AddPostHandler(StandinSyncService::kSyncPath, [this](const LoopbackHttpServer::Request& request) {
            ++m_requests;
            if (m_answer == Answer::Refuse)
                return LoopbackHttpServer::Response { 503, {} };
            LoopbackHttpServer::Response response = m_service.Answer(request.body);
            if (m_answer == Answer::LoseReply)
                response = { 504, {} };
            return response;
        });
    }

    // Runs one step of the device ("A" or "B") until it ends.
    StepReport Run(const char* device, const char* change, const StepOptions& options = {}, Answer answer = {})
    {
        m_clock += 100.0;
        m_answer = answer;
        m_requests = 0;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kKeptHomeVariable, QString::fromStdString(Home(device)));
        environment.insert(kPortVariable, QString::number(m_server.Port()));
        const double clock = m_clock + (device == std::string("A") ? m_aheadOfB : 0.0);
        environment.insert(kClockVariable, QString::number(clock, 'f', 3));
        environment.insert(kChangeVariable, change);
        environment.insert(kSyncVariable, options.full ? "full" : "ordinary");
        environment.insert(kKillVariable, QString::fromStdString(options.kill));
        StepReport report;
        KilledChild child(
            "CloudSyncTwoDevices.DISABLED_ChildSyncsOnce",
            [&report](const std::string& line) {
                report.output += line + '\n';
                report.asked = report.asked || line == "asked";
                report.done = report.done || line == "done";
                report.ended = report.ended || line == "end";
                if (const std::string box = AfterWord(line, "box"); !box.empty())
                    report.boxes.push_back(box);
                if (const std::string mark = AfterWord(line, "mark"); !mark.empty())
                    report.marks.push_back(mark);
                if (const std::string place = AfterWord(line, "place"); !place.empty())
                    report.places.push_back(place);
                if (const std::string file = AfterWord(line, "file"); !file.empty())
                    report.marksFile = file;
                if (const std::string state = AfterWord(line, "state"); !state.empty())
                    report.statePath = state;
            },
            environment);
        child.ReadUntil([&report] { return report.ended; });
        report.requests = m_requests;
        m_answer = Answer::Serve;
        return report;
    }

private:
    std::string Home(const char* device) const { return TestHome() + "/" + m_name + "-device-" + device; }

    std::string m_name;
    double m_aheadOfB;
    double m_clock = kStart;
    LoopbackHttpServer m_server;
    StandinSyncService m_service;
    Answer m_answer = Answer::Serve;
    std::size_t m_requests = 0;
};

struct Step {
    const char* device;
    const char* change;
    const char* box;
    std::vector<std::string> marks;
    bool asks;
    // Requests the step makes: two when the device takes the cloud's
    // changes before it sends its own.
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
            { "B", kDeletesTheMark, "Sync successful\n1 cloud object marked for deletion", { "(tombstone)" }, false },
            { "A", "", "Sync successful\n1 local object deleted", {}, false },
        },
        0.0, "same-clock");
}

// The same when the devices' clocks differ either way, B having synced
// before A's mark came: each device's change reaches the other.
TEST(CloudSyncTwoDevices, ChangesArriveWhenTheDevicesClocksDiffer)
{
    const std::vector<Step> steps {
        { "B", "", "Sync successful\nNo Changes", {}, true },
        { "A", kAddsTheMark, "Sync successful\n1 object sent", { kMarkName }, true, 2 },
        { "B", "", "Sync successful\n1 object received", { kMarkName }, false },
        { "B", kDeletesTheMark, "Sync successful\n1 cloud object marked for deletion", { "(tombstone)" }, false },
        { "A", "", "Sync successful\n1 local object deleted", {}, false },
    };
    for (const double aheadOfB : { 900.0, -900.0, 3.0, -3.0 }) {
        SCOPED_TRACE("A ahead of B by " + std::to_string(aheadOfB) + " s");
        RunSteps(steps, aheadOfB, "ahead" + std::to_string(static_cast<int>(aheadOfB)), true);
    }
}

// Devices whose clocks are a day apart, either way: what each device sends
// is what its user changed there, so a rename, a move, a deletion and an
// undeletion reach the other device and stay; a record received is never
// sent back, and a device that changed nothing says "No Changes".
TEST(CloudSyncTwoDevices, EditsSurviveDevicesADayApart)
{
    const std::string placed = std::string(kRenamed) + " 52.3700 4.8900";
    const std::string moved = std::string(kRenamed) + " 52.4100 4.9500";
    const std::vector<Step> steps {
        { "A", kAddsTheMark, "Sync successful\n1 object sent", { kMarkName }, true, 2 },
        { "B", "", "Sync successful\n1 object received", { kMarkName }, true },
        { "A", kRenamesTheMark, "Sync successful\n1 object sent", { kRenamed }, false, 1, { placed } },
        { "B", "", "Sync successful\n1 object received", { kRenamed }, false, 1, { placed } },
        { "B", "", "Sync successful\nNo Changes", { kRenamed }, false, 1, { placed } },
        { "A", "", "Sync successful\nNo Changes", { kRenamed }, false, 1, { placed } },
        { "B", kMovesTheMark, "Sync successful\n1 object sent", { kRenamed }, false, 1, { moved } },
        { "A", "", "Sync successful\n1 object received", { kRenamed }, false, 1, { moved } },
        { "B", "", "Sync successful\nNo Changes", { kRenamed }, false, 1, { moved } },
        { "A", kDeletesTheMark, "Sync successful\n1 cloud object marked for deletion", {}, false },
        { "B", "", "Sync successful\n1 local object deleted", {}, false },
        { "A", "", "Sync successful\nNo Changes", {}, false },
        { "A", kUndeletesTheMark, "Sync successful\n1 object sent", { kRenamed }, false, 1, { moved } },
        { "B", "", "Sync successful\n1 object received", { kRenamed }, false, 1, { moved } },
        { "B", "", "Sync successful\nNo Changes", { kRenamed }, false, 1, { moved } },
        { "A", "", "Sync successful\nNo Changes", { kRenamed }, false, 1, { moved } },
    };
    for (const double aheadOfB : { kDay, -kDay }) {
        SCOPED_TRACE("A ahead of B by " + std::to_string(aheadOfB) + " s");
        RunSteps(steps, aheadOfB, "a-day" + std::to_string(static_cast<int>(aheadOfB)), true);
    }
}

// ---- Syncs cut short ---------------------------------------------------------------

// What happens to the device's sync state after its cut step ends.
enum class Damage { None, Missing, Empty, CutBy5Bytes, Garbage, HugeCount, Folder };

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

// B deletes the mark; A, after its cut sync, and B then end without it.
void DeleteOnBThenSyncBoth(TwoDevices& devices)
{
    ExpectLiveMarks(devices.Run("B", kDeletesTheMark), {}, "B deleting");
    ExpectLiveMarks(devices.Run("A", ""), {}, "A after its cut");
    ExpectLiveMarks(devices.Run("B", ""), {}, "B at the end");
    ExpectLiveMarks(devices.Run("A", ""), {}, "A at the end");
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
        DeleteOnBThenSyncBoth(devices);
        return;
    }
    ExpectLiveMarks(devices.Run("A", kAddsTheMark), { kMarkName }, "A adding");
    if (c.shape == Shape::SendCut) {
        ExpectLiveMarks(devices.Run("B", ""), { kMarkName }, "B receiving");
        const StepReport cut = devices.Run("A", kRenamesTheMark, c.options, c.answer);
        ExpectCut(cut, c);
        DamageState(cut.statePath, c.damage);
        DeleteOnBThenSyncBoth(devices);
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
    Killed("ReceiveKilledBeforeTheRequest", Shape::ReceiveCut, "send:request-written"),
    Killed("ReceiveKilledAfterTheServiceKeptIt", Shape::ReceiveCut, "send:reply-received"),
    Killed("ReceiveKilledAfterTheMarks", Shape::ReceiveCut, "send:marks-saved"),
    Killed("ReceiveKilledAfterTheUserData", Shape::ReceiveCut, "send:user-data-saved"),
    Killed("ReceiveKilledAfterTheState", Shape::ReceiveCut, "send:state-saved"),
    { "ReceiveRefused", Shape::ReceiveCut, {}, Answer::Refuse },
    { "ReceiveReplyLost", Shape::ReceiveCut, {}, Answer::LoseReply },
    { "StateMissing", Shape::ReceiveCut, {}, Answer::Serve, Damage::Missing },
    { "StateEmpty", Shape::ReceiveCut, {}, Answer::Serve, Damage::Empty },
    { "StateCutBy5Bytes", Shape::ReceiveCut, {}, Answer::Serve, Damage::CutBy5Bytes },
    { "StateGarbage", Shape::ReceiveCut, {}, Answer::Serve, Damage::Garbage },
    { "StateHugeCount", Shape::ReceiveCut, {}, Answer::Serve, Damage::HugeCount },
    { "StateAFolder", Shape::ReceiveCut, {}, Answer::Serve, Damage::Folder },
    { "FullSyncRefused", Shape::AfterReceiveCut, { true, "" }, Answer::Refuse },
    { "FullSyncReplyLost", Shape::AfterReceiveCut, { true, "" }, Answer::LoseReply },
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
// with the later edit or deletion, once, nothing brought back.
TEST_P(CloudSyncCut, BothDevicesEndWithTheLaterEdit)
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

} // namespace
