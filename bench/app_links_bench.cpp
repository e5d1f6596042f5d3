// Files handed to the program, in the same run as what they are compared
// with:
// - a web link to the 49 MB GPX of the import benchmarks (500,000 track
//   points in five tracks, 6,000 waypoints), served on 127.0.0.1 by the
//   tests' HTTP server on a thread of its own: from the link handed to the
//   main window to the chart moved to what was imported (the download, the
//   import and the save of the user data that follows it), against
//   `curl -s -o` of the same link plus the bare ReadGpxFile of the file
//   (target within 10 %);
// - a second start of the program handing over a local GPX file (the 6,000
//   waypoints, 1.7 MB): from the start of the second program to the first
//   program's log of the import, against the bare ReadGpxFile of the file
//   (target under 150 ms over it).
//
// The main window renders offscreen, in a home folder of its own; the two
// programs of the second start have one of their own, short enough for
// local socket paths. Times are real times.

#include "QuickBenchmarks.h"

#include "bench/LargeGpx.h"
#include "bench/LoopbackServerThread.h"
#include "bench/ProcessMemory.h"
#include "bench/ToolRun.h"

#include "app/dialogs/ProgressDialog.h"
#include "core/web/ActiveDownloads.h"
#include "overlays/gpx/GpxReader.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/ProgressDialogData.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/charts/view/ChartViewFixtures.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using ostrel::test::LoopbackHttpServer;

std::string g_home;
// The time of the reference run of the link benchmark, for its ratio.
double g_curlAndReadSeconds = 0.0;

// One page with a chart over the whole of it, and a chart under the large
// file's tracks.
constexpr const char* kOneChart = "screen 800 480\npage\nitem 111 0 0 38 64 2\n";
const viewtest::MapSpec kChannel { "channel.vtc", 0.6, "Topo" };

std::string ServedFolder()
{
    return g_home + "/served";
}

const std::string& LargeGpx()
{
    static const std::string path = [] {
        const std::string file = ServedFolder() + "/trip.gpx";
        CreateDirectoryRecursive(ServedFolder());
        benchgpx::WriteLargeGpx(file);
        return file;
    }();
    return path;
}

// The tests' HTTP server serving the folder, on a thread of its own.
LoopbackServerThread& Server()
{
    static LoopbackServerThread server([](LoopbackHttpServer& loopback) { loopback.ServeFolder(ServedFolder()); });
    return server;
}

void ReportFile(benchmark::State& state, const std::string& file)
{
    const double bytes = FileBytes(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["file_MB"] = bytes / 1e6;
}

// The seconds of the bare import of the file into empty managers.
double SecondsToRead(const std::string& file)
{
    benchgpx::EmptyManagers();
    const auto start = std::chrono::steady_clock::now();
    ReadGpxFile(file, nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchgpx::EmptyManagers();
    return seconds;
}

void CurlAndReadLargeGpx(benchmark::State& state)
{
    const std::string url = Server().Url("/trip.gpx");
    const std::string copy = g_home + "/curl-trip.gpx";
    double total = 0.0;
    for (auto _ : state) {
        const ToolRun curl = RunTool({ "curl", "-s", "-o", copy, url });
        if (!curl.ran || FileBytes(copy) != FileBytes(LargeGpx())) {
            state.SkipWithError("curl did not fetch the file");
            return;
        }
        const double seconds = curl.seconds + SecondsToRead(copy);
        state.SetIterationTime(seconds);
        total += seconds;
        state.counters["curl_ms"] = curl.seconds * 1e3;
    }
    g_curlAndReadSeconds = total / static_cast<double>(state.iterations());
    ReportFile(state, LargeGpx());
}

void LinkToLargeGpx(benchmark::State& state)
{
    const std::string url = Server().Url("/trip.gpx");
    viewtest::WriteViewMap(kChannel, 50.2, 1.1);
    CChartList::CreateInstance();
    InstallProgressDialog();
    ostrel::test::MainWindowFixture window(kOneChart);
    window.Resize(800, 480);
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
    if (!chart) {
        state.SkipWithError("no chart on the page");
        return;
    }
    const auto imported = [] { return TrackManager().Tracks().size() == benchgpx::kTracks; };
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        benchgpx::EmptyManagers();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        window.model->OpenUrlOrFile({ "/usr/bin/ostrel", url });
        RunEventsUntil(imported, 60000);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    CBounds shown;
    CVeltropeAppModel::GetViewBounds(shown, false);
    if (!(shown.minLat < 50.3 && shown.maxLat > 50.1))
        state.SkipWithError("the chart did not move to the tracks");
    benchgpx::EmptyManagers();
    RunEventsUntil([] { return ActiveDownloadNames().empty(); });
    SetShowProgressDialogHandler(nullptr);
    ReportFile(state, LargeGpx());
    if (g_curlAndReadSeconds > 0.0)
        state.counters["x_curl_and_read"] = total / static_cast<double>(state.iterations()) / g_curlAndReadSeconds;
}

// The program started from the benchmark, with its output kept.
class Program {
public:
    Program(const std::string& home, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "HOME", "TMPDIR", "XDG_RUNTIME_DIR" })
            environment.insert(QLatin1String(name), QString::fromStdString(home));
        for (const char* name : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(OSTREL_PROGRAM), arguments);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Reads the log until it holds the text `count` times; false when it
    // does not within the time.
    bool WaitForLog(const char* text, int count, int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_log.count(QLatin1String(text)) < count) {
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(50);
            m_log += QString::fromUtf8(m_process.readAll());
        }
        return true;
    }
    bool WaitForExit() { return m_process.waitForFinished(30000); }

private:
    QProcess m_process;
    QString m_log;
};

void SecondStartWithGpx(benchmark::State& state)
{
    char pattern[] = "/tmp/ostrel-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no home for the programs");
        return;
    }
    const std::string home = pattern;
    const std::string file = home + "/waypoints.gpx";
    benchgpx::WriteWaypointsGpx(file);
    double total = 0.0;
    // Until the second program has ended, having handed its command line over.
    double handOver = 0.0;
    {
        Program first(home, {});
        if (!first.WaitForLog("devicePixelRatio", 1)) {
            state.SkipWithError("the first program did not start");
            return;
        }
        int imports = 0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            Program second(home, { QString::fromStdString(file) });
            if (!first.WaitForLog("GPX import of", ++imports)) {
                state.SkipWithError("the second start was not imported");
                break;
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
            total += seconds;
            second.WaitForExit();
            handOver += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The first program saves its user data after the import.
            QThread::msleep(1000);
        }
    }
    double bare = 0.0;
    for (int i = 0; i < 5; ++i)
        bare += SecondsToRead(file) / 5;
    ReportFile(state, file);
    DeleteRecursive(home);
    state.counters["bare_read_ms"] = bare * 1e3;
    state.counters["second_ended_ms"] = handOver / static_cast<double>(state.iterations()) * 1e3;
    state.counters["over_bare_ms"] = (total / static_cast<double>(state.iterations()) - bare) * 1e3;
}

} // namespace

BENCHMARK(CurlAndReadLargeGpx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(LinkToLargeGpx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SecondStartWithGpx)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return RunQuickBenchmarksInOwnHome(argc, argv, g_home, [] { LargeGpx(); });
}
