// Two devices of one cloud account sync through the stand-in sync service:
// this test program runs again as a child for each step of a device, on a
// home folder the device keeps from step to step, as the program started
// again on the same data. The parent serves the sync service and reads
// what each step reports.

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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// Starts as the program does on the device's data, makes the user's change
// and syncs once, signing in with "remember" when the account asks.
// Reports "asked" when it asked, "box" and each message box, "done" when the
// sync called its completion, "mark" and each mark, "place" and where each
// live mark is, "file" and the marks file, then "end".
TEST(CloudSyncTwoDevices, DISABLED_ChildSyncsOnce)
{
    const char* port = std::getenv(kPortVariable);
    const char* clock = std::getenv(kClockVariable);
    const char* change = std::getenv(kChangeVariable);
    ASSERT_TRUE(port && clock && change) << "run by the parent only";
    SetWallClockSource(TestClock);
    SetClock(std::stod(clock));

    PersistantData::LoadAll("veltrope");
    InstallMarkServices();
    InstallTrackServices();
    // Missing files are no failure on a device's first start.
    LoadMarksAndRoutes();
    LoadTracks();
    DeleteLeftoverSyncFile();
    SetSaveUserDataHandler([] { return SaveMarksAndRoutes() && SaveTracks() && PersistantData::SaveAll(); });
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

    SetCloudSignInHandler(nullptr);
    SetSaveUserDataHandler(nullptr);
    SetWallClockSource(nullptr);
}

// ---- The parent ------------------------------------------------------------------

struct StepReport {
    bool asked = false;
    std::vector<std::string> boxes;
    bool done = false;
    std::vector<std::string> marks;
    std::vector<std::string> places;
    std::string marksFile;
    bool ended = false;
    // Everything the step wrote, for a step that failed.
    std::string output;
};

// Runs one step of the device whose home is `home` until it ends.
StepReport RunStep(const std::string& home, quint16 port, double clock, const char* change)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kKeptHomeVariable, QString::fromStdString(home));
    environment.insert(kPortVariable, QString::number(port));
    environment.insert(kClockVariable, QString::number(clock, 'f', 3));
    environment.insert(kChangeVariable, change);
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
        },
        environment);
    child.ReadUntil([&report] { return report.ended; });
    return report;
}

struct Step {
    const char* device;
    const char* change;
    const char* box;
    std::vector<std::string> marks;
    bool asks;
    // Where the live marks are after the step; not compared when empty.
    std::vector<std::string> places = {};
};

// The marks but tombstones.
std::vector<std::string> LiveMarks(std::vector<std::string> marks)
{
    std::erase(marks, "(tombstone)");
    return marks;
}

// Runs the steps on the devices A and B, each on its own clock: A's runs
// `aheadOfB` seconds ahead of B's. The homes and the service's folder are
// named by the case. With `liveOnly`, a tombstone in a device's list is
// not compared: the clean-up keeps one dated after the sync for a while.
void RunSteps(const std::vector<Step>& steps, double aheadOfB, const std::string& name, bool liveOnly = false)
{
    LoopbackHttpServer server;
    const StandinSyncService service(server, TestHome() + "/cloud-" + name);
    double clock = kStart;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.device) + " " + step.box);
        clock += 100.0;
        const double deviceClock = clock + (step.device == std::string("A") ? aheadOfB : 0.0);
        const StepReport report
            = RunStep(TestHome() + "/" + name + "-device-" + step.device, server.Port(), deviceClock, step.change);
        ASSERT_TRUE(report.ended) << "the step did not end:\n" << report.output;
        EXPECT_EQ(report.boxes, std::vector<std::string> { OneLine("Cloud Sync", step.box) });
        EXPECT_TRUE(report.done);
        EXPECT_EQ(report.asked, step.asks);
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
    EXPECT_EQ(server.RequestsFor(StandinSyncService::kSyncPath).size(), steps.size());
}

// A adds "Buoy 7" and sends it; B receives it, deletes it and sends the
// tombstone; A's next sync deletes it, and A's marks file no longer holds
// it. Each device signs in once: its later steps use the credential it
// remembered.
TEST(CloudSyncTwoDevices, AMarkAddedOnOneDeviceAndDeletedOnTheOtherGoesFromBoth)
{
    RunSteps(
        {
            { "A", kAddsTheMark, "Sync successful\n1 object sent", { kMarkName }, true },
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
        { "A", kAddsTheMark, "Sync successful\n1 object sent", { kMarkName }, true },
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
        { "A", kAddsTheMark, "Sync successful\n1 object sent", { kMarkName }, true },
        { "B", "", "Sync successful\n1 object received", { kMarkName }, true },
        { "A", kRenamesTheMark, "Sync successful\n1 object sent", { kRenamed }, false, { placed } },
        { "B", "", "Sync successful\n1 object received", { kRenamed }, false, { placed } },
        { "B", "", "Sync successful\nNo Changes", { kRenamed }, false, { placed } },
        { "A", "", "Sync successful\nNo Changes", { kRenamed }, false, { placed } },
        { "B", kMovesTheMark, "Sync successful\n1 object sent", { kRenamed }, false, { moved } },
        { "A", "", "Sync successful\n1 object received", { kRenamed }, false, { moved } },
        { "B", "", "Sync successful\nNo Changes", { kRenamed }, false, { moved } },
        { "A", kDeletesTheMark, "Sync successful\n1 cloud object marked for deletion", {}, false },
        { "B", "", "Sync successful\n1 local object deleted", {}, false },
        { "A", "", "Sync successful\nNo Changes", {}, false },
        { "A", kUndeletesTheMark, "Sync successful\n1 object sent", { kRenamed }, false, { moved } },
        { "B", "", "Sync successful\n1 object received", { kRenamed }, false, { moved } },
        { "B", "", "Sync successful\nNo Changes", { kRenamed }, false, { moved } },
        { "A", "", "Sync successful\nNo Changes", { kRenamed }, false, { moved } },
    };
    for (const double aheadOfB : { kDay, -kDay }) {
        SCOPED_TRACE("A ahead of B by " + std::to_string(aheadOfB) + " s");
        RunSteps(steps, aheadOfB, "a-day" + std::to_string(static_cast<int>(aheadOfB)), true);
    }
}

} // namespace
