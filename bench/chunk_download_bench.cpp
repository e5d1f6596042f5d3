// The whole of a 16 x 16-chunk chart (256 chunk records of a noisy picture)
// downloaded by DownloadActivatedChunks from the tests' HTTP server on
// 127.0.0.1 (on a thread of its own), against `curl --parallel
// --parallel-max 6` fetching the same byte ranges from the same server.
// Counters: curl_ms, x_curl (the download's time over curl's; target within
// 1.5) and largest_gap_ms (the longest the event loop went without a turn
// of its 1 ms timer while the download ran, less the time the thread waited
// for a CPU held by other programs; target 16 ms at most; raw_gap_ms
// without that deduction). Real times, in a home folder of its own.

#include "bench/EventLoopGaps.h"
#include "bench/LoopbackServerThread.h"
#include "bench/TemporaryHome.h"
#include "bench/ToolRun.h"

#include "charts/chunks/ChunkFile.h"
#include "charts/chunks/ChunkFormat.h"
#include "charts/quickchart/QuickChart.h"
#include "charts/writer/ChartWriter.h"
#include "mapstore/chunks/ChunkBulkDownload.h"
#include "platform/FileSystem.h"
#include "shell/ProgressDialogData.h"
#include "tests/charts/ChartTestImages.h"
#include "tests/charts/ChunkServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ostrel::test::LoopbackHttpServer;

constexpr int kSide = 16; // chunks each way
constexpr const char* kTitle = "bulk";

TemporaryHome& Home()
{
    static TemporaryHome home("chunk-download-bench");
    return home;
}

// The server's chunk file: one chunk's record of a noisy picture, stored
// once for every chunk of the grid.
QByteArray ServerFile()
{
    const std::vector<std::uint8_t> one = chartwriter::ServerChunkFileBytes(charttest::MakeTestImage(1024, 1024), {});
    std::uint64_t record = 0;
    std::memcpy(&record, one.data() + kChunkIndexOffset, 8);
    const std::vector<std::uint8_t> recordBytes(one.begin() + static_cast<std::ptrdiff_t>(record), one.end());
    std::vector<std::uint8_t> file(kChunkIndexOffset + kSide * kSide * 8);
    std::memcpy(file.data(), one.data(), kChunkFileHeaderSize);
    const std::uint32_t side = kSide;
    std::memcpy(file.data() + 12, &side, 4); // columns
    std::memcpy(file.data() + 16, &side, 4); // rows
    for (int chunk = 0; chunk < kSide * kSide; ++chunk) {
        file.resize((file.size() + 3) / 4 * 4);
        const std::uint64_t offset = file.size();
        std::memcpy(file.data() + kChunkIndexOffset + chunk * 8, &offset, 8);
        file.insert(file.end(), recordBytes.begin(), recordBytes.end());
    }
    return charttest::AsBytes(file);
}

double g_serverFileBytes = 0;

LoopbackServerThread& Server()
{
    static LoopbackServerThread server([](LoopbackHttpServer& loopback) {
        const QByteArray file = ServerFile();
        g_serverFileBytes = static_cast<double>(file.size());
        charttest::ServeChunkFile(loopback, kTitle, file);
    });
    return server;
}

// A chunked chart of the grid's size, without its chunk file.
std::string WriteChart()
{
    chartwriter::QuantisedImage image = charttest::MakeTestImage(64, 64);
    image.widthTiles = image.heightTiles = kSide * kChunkTiles;
    image.widthPixels = image.heightPixels = kSide * kChunkSize;
    const std::string path = Home().Path() + "/" + kTitle + ".vqc";
    DeleteRecursive(ChunkFilePathForChart(path));
    chartwriter::WriteFileBytes(path, chartwriter::ChunkedChartBytes(image, {}));
    return path;
}

// The byte ranges the download asked for, as a curl configuration.
std::string CurlConfig(std::size_t firstRequest)
{
    const std::string path = Home().Path() + "/ranges.curl";
    std::ofstream config(path);
    const std::string url = Server().Url(std::string("/mapchunks/") + kTitle + ".vc3");
    Server().With([&](LoopbackHttpServer& loopback) {
        const auto& requests = loopback.Requests();
        for (std::size_t i = firstRequest; i < requests.size(); ++i) {
            config << (i > firstRequest ? "next\n" : "") << "url = \"" << url
                   << "\"\noutput = \"/dev/null\"\nheader = \"Range: " << requests[i].range << "\"\n";
        }
    });
    return path;
}

void BM_WholeChartDownload(benchmark::State& state)
{
    Server();
    double largestGap = 0;
    double largestRawGap = 0;
    double downloadSeconds = 0;
    double curlSeconds = 0;
    for (auto _ : state) {
        CQuickChart* chart = CQuickChart::Acquire({}, WriteChart(), {});
        if (!chart || !chart->IsOpen()) {
            state.SkipWithError("the chart did not open");
            return;
        }
        bool located = false;
        chart->GetRedirectedDownloadPath([&located](const ChartDownloadLocation&) { located = true; });
        RunUntil([&located] { return located; });
        std::size_t firstRequest = 0;
        Server().With([&firstRequest](LoopbackHttpServer& loopback) { firstRequest = loopback.Requests().size(); });

        CProgressDialogData progress;
        QElapsedTimer timer;
        timer.start();
        DownloadActivatedChunks(*chart, progress);
        const LoopGaps gaps = RunUntil([&progress] { return progress.finished.load(); });
        largestGap = std::max(largestGap, gaps.largest);
        largestRawGap = std::max(largestRawGap, gaps.largestRaw);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        downloadSeconds += seconds;
        const bool whole = progress.errorText.empty() && chart->ChunkFile()->IsComplete();
        CQuickChart::Release(chart);
        if (!whole) {
            state.SkipWithError("the download did not complete");
            return;
        }

        const ToolRun curl = RunTool(
            { "curl", "--silent", "--parallel", "--parallel-max", "6", "--config", CurlConfig(firstRequest) });
        if (!curl.ran) {
            state.SkipWithError("curl did not run");
            return;
        }
        curlSeconds += curl.seconds;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["file_MB"] = g_serverFileBytes / 1e6;
    state.counters["curl_ms"] = curlSeconds / iterations * 1e3;
    state.counters["x_curl"] = curlSeconds > 0 ? downloadSeconds / curlSeconds : 0;
    state.counters["largest_gap_ms"] = largestGap;
    state.counters["raw_gap_ms"] = largestRawGap;
}
BENCHMARK(BM_WholeChartDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
