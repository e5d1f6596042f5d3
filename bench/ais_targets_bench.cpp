// The AIS target store at the scale of a busy strait, fed through the
// sentence dispatcher as a connection feeds it, with one overlay listener
// standing in for a chart view.
//
// Traffic: 5,000 vessels (MMSIs), 2,000 position reports a second (each
// vessel every 2.5 s), 14 two-part static reports a second (each vessel
// every 6 minutes), the own fix (RMC) once a second; 60 s of it. Reports
// the time per message and per 100 ms of reports (200; target under 1 ms),
// heap allocations per position report of a known target (target none),
// and, for comparison, gpsdecode decoding the same lines as a process when
// it is installed (it says so when it is not). OSTREL_NMEA_CORPUS names a
// file to keep the lines in.
//
// Store: heap bytes per target with its static data; CheckAlarms over all
// 5,000; the 120 s ageing sweep over 5,000 of which 1,000 expire and 1,000
// go lost (target under 1 ms).
//
// Harlingen: the real capture harlingen-ais.log replayed into the stores:
// targets held, their classes and the lines that raised an alert, which
// are also written to the error output once.

#include "bench/AllocationCounter.h"
#include "bench/NMEACorpus.h"
#include "core/clock/ProgramClock.h"
#include "core/units/Units.h"
#include "instruments/alerts/UserNotificationManager.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/targets/AISTargetManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using ostrel::bench::NMEACorpusBuilder;

constexpr int kVessels = 5000;
constexpr int kReportsPerSecond = 2000;
constexpr int kStaticReportsPerSecond = 14;
constexpr int kSeconds = 60;
constexpr int kBatch = 200; // reports of 100 ms

struct Traffic {
    std::vector<std::string> lines; // everything, in order
    std::vector<std::string> positionReports; // the position reports alone
};

const Traffic& TheTraffic()
{
    static const Traffic traffic = [] {
        NMEACorpusBuilder all;
        NMEACorpusBuilder reports;
        int staticReports = 0;
        for (int second = 0; second < kSeconds; ++second) {
            all.AddOwnFix(second);
            for (int i = 0; i < kReportsPerSecond; ++i) {
                const int vessel = (second * kReportsPerSecond + i) % kVessels;
                all.AddPositionReport(vessel, second);
                reports.AddPositionReport(vessel, second);
                // Static reports spread evenly among the position reports.
                if (i * kStaticReportsPerSecond / kReportsPerSecond
                    != (i + 1) * kStaticReportsPerSecond / kReportsPerSecond)
                    all.AddStaticReport(staticReports++ % kVessels, second);
            }
        }
        all.WriteWhereAsked();
        return Traffic { all.Lines(), reports.Lines() };
    }();
    return traffic;
}

// A chart view's overlay subscription: it looks at what changed.
class ChartViewListener final : public Listener<COverlayObject> {
public:
    void OnUpdate(COverlayObject& object) override
    {
        ++changes;
        kinds += object.Kind();
    }
    std::uint64_t changes = 0;
    std::uint64_t kinds = 0;
};

// Counts the alerts raised.
class AlertCounter final : public UserNotificationManager::UserInterface {
public:
    void add(std::int32_t id, const std::string&, const std::string&) override
    {
        ++raised;
        ids[id] += 1;
    }
    void remove(std::int32_t) override { ++cleared; }
    std::uint64_t raised = 0;
    std::uint64_t cleared = 0;
    std::map<std::int32_t, int> ids;
};

// What listens in the program: the stores, one chart view, an alert display.
struct Program {
    Program()
    {
        // Where the traffic sails the magnetic variation is known, as after
        // the first fix.
        g_units->variationLatitude = 51.9;
        g_units->variationLongitude = 4.4;
        UserNotifications().AddUserInterface(&alerts);
    }
    CNoConnection source;
    ChartViewListener chartView;
    AlertCounter alerts;
};

Program& TheProgram()
{
    static Program program;
    return program;
}

std::uint64_t Dispatch(const std::string* lines, std::size_t count, CDataConnection& source)
{
    char buffer[256];
    std::uint64_t published = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(buffer, lines[i].c_str(), lines[i].size() + 1);
        published += ProcessNMEASentence(buffer, &source) ? 1 : 0;
    }
    return published;
}

// Every vessel known, with its static data where the minute brought it.
void WarmUp()
{
    static const bool done = [] {
        const Traffic& traffic = TheTraffic();
        Dispatch(traffic.lines.data(), traffic.lines.size(), TheProgram().source);
        return true;
    }();
    (void)done;
}

double Microseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

// Heap bytes per target: 5,000 new targets, each with a position and
// static data, as decoded records; they are old, so the next ageing run
// removes them.
void BytesPerTarget(benchmark::State& state)
{
    const double old = MonotonicNow() - 3600.0;
    const std::int64_t before = LiveHeapBytes();
    for (auto _ : state) {
        for (int k = 0; k < kVessels; ++k) {
            CNEMA_AIS::AISMessage m;
            m.messageType = 5;
            m.mmsi = 300000000u + static_cast<std::uint32_t>(k);
            std::snprintf(m.name, sizeof m.name, "VESSEL NAME %08d", k);
            std::snprintf(m.callSign, sizeof m.callSign, "PX%05d", k);
            std::snprintf(m.destination, sizeof m.destination, "NLRTM>DEHAM");
            std::snprintf(m.shipTypeText, sizeof m.shipTypeText, "Cargo ship");
            m.toBow = 100;
            m.toStern = 20;
            AISTargets().Update(m, old);
            m.messageType = 1;
            m.latitude = 51.8 + k * 1e-5;
            m.longitude = 4.0;
            m.courseOverGround = 90.0f;
            m.speedOverGround = 10.0f;
            m.heading = 91.0f;
            AISTargets().Update(m, old);
        }
    }
    const std::int64_t bytes = LiveHeapBytes() - before;
    state.counters["bytes_per_target"] = static_cast<double>(bytes) / kVessels;
    state.counters["object_bytes"] = sizeof(CAISTarget);
    AISTargets().countdown = 1;
    CHeartbeat::Tick();
}
BENCHMARK(BytesPerTarget)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole minute of traffic, again and again.
void TrafficMinute(benchmark::State& state)
{
    WarmUp();
    const Traffic& traffic = TheTraffic();
    Program& program = TheProgram();
    const std::uint64_t raisedBefore = program.alerts.raised;
    const std::uint64_t allocationsBefore = AllocationCount();
    double microseconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Dispatch(traffic.lines.data(), traffic.lines.size(), program.source));
        microseconds += Microseconds(std::chrono::steady_clock::now() - start);
    }
    const double messages = static_cast<double>(traffic.lines.size()) * static_cast<double>(state.iterations());
    state.counters["messages"] = static_cast<double>(traffic.lines.size());
    state.counters["us_per_message"] = microseconds / messages;
    state.counters["us_per_200"] = microseconds / messages * kBatch;
    state.counters["allocations_per_message"] = static_cast<double>(AllocationCount() - allocationsBefore) / messages;
    state.counters["targets"] = static_cast<double>(AISTargets().Targets().size());
    state.counters["alerts_per_minute"]
        = static_cast<double>(program.alerts.raised - raisedBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(TrafficMinute)->Unit(benchmark::kMillisecond)->UseRealTime();

// One iteration is the next 100 ms of position reports: 200.
void Batch200(benchmark::State& state)
{
    WarmUp();
    const std::vector<std::string>& reports = TheTraffic().positionReports;
    CDataConnection& source = TheProgram().source;
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Dispatch(&reports[next], kBatch, source));
        next = (next + kBatch) % reports.size();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(Batch200)->Unit(benchmark::kMicrosecond);

// Position reports of known targets only: allocations per report.
void KnownTargetReports(benchmark::State& state)
{
    WarmUp();
    const std::vector<std::string>& reports = TheTraffic().positionReports;
    CDataConnection& source = TheProgram().source;
    const std::uint64_t before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(Dispatch(reports.data(), reports.size(), source));
    const double count = static_cast<double>(reports.size()) * static_cast<double>(state.iterations());
    state.counters["allocations_per_report"] = static_cast<double>(AllocationCount() - before) / count;
    state.SetItemsProcessed(static_cast<std::int64_t>(count));
}
BENCHMARK(KnownTargetReports)->Unit(benchmark::kMillisecond);

void CheckAlarmsOverAll(benchmark::State& state)
{
    WarmUp();
    CAISTargetManager& store = AISTargets();
    for (auto _ : state) {
        for (const auto& [mmsi, target] : store.Targets())
            store.CheckAlarms(*target);
    }
    state.counters["targets"] = static_cast<double>(store.Targets().size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(store.Targets().size()));
}
BENCHMARK(CheckAlarmsOverAll)->Unit(benchmark::kMicrosecond);

// The ageing run over 5,000 targets: 3,000 heard now, 1,000 silent for
// 400 s (lost), 1,000 for 700 s (removed).
void AgeingSweep(benchmark::State& state)
{
    WarmUp();
    CAISTargetManager& store = AISTargets();
    std::size_t removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double now = MonotonicNow();
        for (int vessel = 0; vessel < kVessels; ++vessel) {
            CNEMA_AIS::AISMessage m;
            m.messageType = 18;
            m.mmsi = NMEACorpusBuilder::MMSI(vessel);
            m.latitude = 51.8 + (vessel % 100) * 0.004;
            m.longitude = 3.9 + (vessel / 100) * 0.05;
            m.courseOverGround = 120.0f;
            m.speedOverGround = 5.5f;
            const double silence = vessel < 1000 ? 700.0 : vessel < 2000 ? 400.0 : 0.0;
            store.Update(m, now - silence);
        }
        const std::size_t before = store.Targets().size();
        store.countdown = 1;
        state.ResumeTiming();
        CHeartbeat::Tick();
        removed = before - store.Targets().size();
    }
    state.counters["removed"] = static_cast<double>(removed);
    state.counters["lost"] = static_cast<double>(std::count_if(store.Targets().begin(), store.Targets().end(),
        [](const auto& entry) { return entry.second->state == CAISTarget::kLostContact; }));
}
BENCHMARK(AgeingSweep)->Unit(benchmark::kMicrosecond)->Iterations(50);

// The same lines decoded by gpsdecode, as a process.
void GpsdecodeTraffic(benchmark::State& state)
{
    if (std::system("command -v gpsdecode >/dev/null 2>&1") != 0) {
        state.SkipWithError("gpsdecode is not installed");
        return;
    }
    const Traffic& traffic = TheTraffic();
    const std::string file = "/tmp/ostrel-ais-bench-" + std::to_string(getpid()) + ".nmea";
    std::FILE* out = std::fopen(file.c_str(), "w");
    for (const std::string& line : traffic.lines)
        std::fprintf(out, "%s\r\n", line.c_str());
    std::fclose(out);
    const std::string command = "gpsdecode -u -j < " + file + " > /dev/null";
    double microseconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("gpsdecode failed");
        microseconds += Microseconds(std::chrono::steady_clock::now() - start);
    }
    std::remove(file.c_str());
    const double messages = static_cast<double>(traffic.lines.size()) * static_cast<double>(state.iterations());
    state.counters["us_per_message"] = microseconds / messages;
}
BENCHMARK(GpsdecodeTraffic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The MMSIs of the complete messages heard.
class HeardMMSIs final : public Listener<CNEMA_AIS::VDM> {
public:
    void OnUpdate(CNEMA_AIS::VDM& report) override
    {
        if (report.messageType != 0)
            mmsis.insert(report.mmsi);
    }
    std::set<std::uint32_t> mmsis;
};

// The real capture, once: what the stores make of it.
void HarlingenReplay(benchmark::State& state)
{
    std::vector<std::string> lines;
    std::ifstream log(OSTREL_HARLINGEN_LOG);
    for (std::string line; std::getline(log, line);)
        lines.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));
    AlertCounter& alerts = TheProgram().alerts;
    HeardMMSIs heard;
    CNoConnection source;
    std::vector<std::string> alerting;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            const std::uint64_t raised = alerts.raised;
            char buffer[256];
            if (line.size() >= sizeof buffer)
                continue;
            std::memcpy(buffer, line.c_str(), line.size() + 1);
            ProcessNMEASentence(buffer, &source);
            if (alerts.raised != raised)
                alerting.push_back(line);
        }
    }
    std::map<std::string, int> classes;
    std::size_t held = 0;
    for (const std::uint32_t mmsi : heard.mmsis) {
        const CAISTarget* target = AISTargets().Find(mmsi);
        if (!target)
            continue;
        ++held;
        classes[target->targetClass ? target->targetClass : "no class (static data only)"] += 1;
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["targets"] = static_cast<double>(held);
    state.counters["alerting_lines"] = static_cast<double>(alerting.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    std::fprintf(stderr, "harlingen-ais.log: %zu targets:", held);
    for (const auto& [name, count] : classes)
        std::fprintf(stderr, " %s %d;", name.c_str(), count);
    std::fprintf(stderr, " %zu lines raised an alert\n", alerting.size());
    for (const std::string& line : alerting)
        std::fprintf(stderr, "  alert after %s\n", line.c_str());
}
BENCHMARK(HarlingenReplay)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
