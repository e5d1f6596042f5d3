// The marks and routes files with 6,000 marks and 500 routes of 100
// waypoints each: loading both (targets: under 50 ms) and saving both,
// synced to disk (under 100 ms); and one own-ship fix while following a
// route of 1,000 waypoints with 6,000 marks whose proximity alarms are
// armed (under 0.5 ms).

#include "core/channels/Listener.h"
#include "instruments/alerts/UserNotificationManager.h"
#include "overlays/marks/MarkManager.h"
#include "platform/Folders.h"

#include "bench/TemporaryHome.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kMarks = 6000;
constexpr int kRoutes = 500;
constexpr int kWaypointsPerRoute = 100;
constexpr int kFollowedWaypoints = 1000;
constexpr double kLat = 52.0;
constexpr double kLon = 4.0;

// The program's data folder in a home of its own, before anything asks for
// it; the home goes at exit.
void UseOwnDataFolder()
{
    // Only the first call makes the home. Later calls find the same one, so files saved for one
    // benchmark are still there for the next.
    static const TemporaryHome home("ostrel-overlays-bench");
    GetAppDataPath();
}

// Lays the marks out in columns of 100 going north, each column 0.002 degrees east of the last.
// Mark 5999 has i % 100 = 99 and i / 100 = 59, so it lies at 52.198, 4.118.
void AddMarks(CMarkManager& manager, int count, float proximity)
{
    for (int i = 0; i < count; ++i) {
        COverlayMark* mark = manager.AddMark(nullptr, kLat + (i % 100) * 0.002, kLon + (i / 100) * 0.002);
        mark->comment = "A mark with a comment of some length, as users write them";
        mark->category = "Harbours:North Sea";
        mark->proximityRadius = proximity;
        mark->GetSyncId();
    }
}

// Starts and at once finishes a drawing to get a route from the manager, then fills its waypoints
// directly. They run north 0.001 degrees apart, and their longitude alternates between 4.000 and
// 4.001, so every leg changes course.
COverlayRoute* AddRoute(CMarkManager& manager, int waypoints, double startLat)
{
    COverlayRoute* route = manager.StartRouteDrawing({});
    manager.FinishRouteDrawing();
    for (int i = 0; i < waypoints; ++i) {
        std::unique_ptr<COverlayMark> waypoint = manager.NewWaypoint();
        waypoint->latitude = startLat + i * 0.001;
        waypoint->longitude = kLon + (i % 2) * 0.001;
        route->waypoints.push_back(std::move(waypoint));
    }
    route->AdoptWaypoints();
    // Raised before use, so the first waypoint is named with 1.
    std::int64_t number = 0;
    for (const auto& waypoint : route->waypoints)
        route->NameWaypoint(*waypoint, ++number);
    return route;
}

// The manager full, both files written.
CMarkManager& FullManager()
{
    UseOwnDataFolder();
    CMarkManager& manager = MarkManager();
    // An empty manager means it was never filled or the alarm benchmark cleared it; both are
    // filled afresh. Otherwise the marks and files at hand are reused.
    if (manager.GetMarks().empty()) {
        AddMarks(manager, kMarks, 0.0f);
        for (int r = 0; r < kRoutes; ++r)
            AddRoute(manager, kWaypointsPerRoute, kLat + r * 0.0001);
        manager.SetMarksDirty();
        manager.SetRoutesDirty();
        if (!manager.Save())
            std::abort();
    }
    return manager;
}

void LoadMarksAndRoutes(benchmark::State& state)
{
    CMarkManager& manager = FullManager();
    for (auto _ : state) {
        // At start-up there is nothing to destroy first.
        state.PauseTiming();
        manager.DeleteAll();
        state.ResumeTiming();
        // Checking the count also catches a load that succeeds but brings too few marks, or adds
        // to marks left over.
        if (!manager.Load() || manager.GetMarks().size() != kMarks)
            state.SkipWithError("load failed");
    }
    // A route counts as one object plus its waypoints: 6000 + 500 * 101 = 56,500.
    state.counters["objects"] = kMarks + kRoutes * (1 + kWaypointsPerRoute);
}
BENCHMARK(LoadMarksAndRoutes)->Unit(benchmark::kMillisecond)->UseRealTime();

void SaveMarksAndRoutes(benchmark::State& state)
{
    CMarkManager& manager = FullManager();
    for (auto _ : state) {
        // Set anew in each iteration, because the save before it has already written both files.
        manager.SetMarksDirty();
        manager.SetRoutesDirty();
        if (!manager.Save())
            state.SkipWithError("save failed");
    }
}
// Real time, since waiting for the disk hardly shows in CPU time.
BENCHMARK(SaveMarksAndRoutes)->Unit(benchmark::kMillisecond)->UseRealTime();

class Steering final : public Listener<CDataGotoMark> {
public:
    void OnUpdate(CDataGotoMark& navigation) override { benchmark::DoNotOptimize(navigation.distance); }
};

// An alert display that only counts.
class CountingDisplay final : public UserNotificationManager::UserInterface {
public:
    void add(std::int32_t, const std::string&, const std::string&) override { ++raised; }
    void remove(std::int32_t) override { }
    int raised = 0;
};

void FixWhileFollowingWithAlarms(benchmark::State& state)
{
    UseOwnDataFolder();
    CMarkManager& manager = MarkManager();
    // Clears marks left by the other benchmarks, whose proximity radius is 0.
    manager.DeleteAll();
    AddMarks(manager, kMarks, 150.0f);
    COverlayRoute* route = AddRoute(manager, kFollowedWaypoints, kLat);
    const Steering steering;
    CountingDisplay alerts;
    UserNotifications().AddUserInterface(&alerts);
    manager.FollowRoute(route);

    CDataGPSPosition fix;
    fix.fixType = CDataGPSPosition::kGPSFix;
    fix.SetCourseSpeed(0.0f, 5.0f);
    fix.SelectSource(false);
    int step = 0;
    for (auto _ : state) {
        // Each fix lies just north of the next waypoint's latitude and starts over after 1,000:
        // step 1500 gives 52.5002. From step 198 on, the ship is north of all marks.
        fix.latitude = kLat + (step % kFollowedWaypoints) * 0.001 + 0.0002;
        fix.longitude = kLon + 0.0003;
        fix.frame.Init(fix.latitude, fix.longitude);
        Listener<CDataGPSPosition>::Publish(fix);
        ++step;
    }
    // The display is a local object, so it must be unregistered before it goes out of scope.
    UserNotifications().RemoveUserInterface(&alerts);
    // Divided by the iterations: 500 alerts in 1,000 fixes show as 0.5.
    state.counters["alerts per fix"] = benchmark::Counter(alerts.raised, benchmark::Counter::kAvgIterations);
    manager.DeleteAll();
}
BENCHMARK(FixWhileFollowingWithAlarms)->Unit(benchmark::kMicrosecond);

} // namespace
