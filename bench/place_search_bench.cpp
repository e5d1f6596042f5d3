// Walks of a place-name file of 1,000,000 names (4 to 30 characters in 8
// categories), as the find place dialog walks it on every keystroke: the
// whole file for "LON" (many hits), "QXZ" (none) and a category with a
// text, once warm and once as the first walk after mapping the file. Beside
// them, `LC_ALL=C grep -c -i -F` over the same names as a text file. The
// target is a warm walk within one frame (16 ms); the counter "RssAnon kB"
// is the anonymous memory that opening and walking added (target under 1 MB).

#include "Gazetteer.h"

#include "core/geo/GeoNameDatabase.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using benchplaces::CountMatches;
using benchplaces::Data;

long RssAnonKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    }
    return -1;
}

void BM_WarmWalk(benchmark::State& state, int category, const char* text)
{
    CGeoNameDatabase database;
    if (!database.Open(Data().path)) {
        state.SkipWithError("cannot open the place file");
        return;
    }
    int hits = CountMatches(database, category, text);
    for (auto _ : state)
        benchmark::DoNotOptimize(hits = CountMatches(database, category, text));
    state.counters["hits"] = hits;
    state.counters["file MB"] = static_cast<double>(Data().bytes) / (1024.0 * 1024.0);
}

// Each iteration maps the file afresh and times only the walk that follows.
void BM_FirstWalkAfterOpen(benchmark::State& state)
{
    Data();
    const long before = RssAnonKilobytes();
    long after = before;
    for (auto _ : state) {
        CGeoNameDatabase database;
        if (!database.Open(Data().path)) {
            state.SkipWithError("cannot open the place file");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(CountMatches(database, -1, "LON"));
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        after = std::max(after, RssAnonKilobytes());
    }
    state.counters["RssAnon kB"] = static_cast<double>(after - before);
}

// grep reads the same names as a text file, process start included.
void BM_Grep(benchmark::State& state, const char* text)
{
    const std::string command = "LC_ALL=C grep -c -i -F '" + std::string(text) + "' '" + Data().textPath + "'";
    long hits = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::FILE* grep = popen(command.c_str(), "r");
        if (!grep || std::fscanf(grep, "%ld", &hits) != 1) {
            if (grep)
                pclose(grep);
            state.SkipWithError("grep did not run");
            return;
        }
        pclose(grep);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

} // namespace

BENCHMARK_CAPTURE(BM_WarmWalk, LON, -1, "LON")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarmWalk, QXZ, -1, "QXZ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarmWalk, category3_LON, 3, "LON")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstWalkAfterOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_Grep, LON, "LON")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Grep, QXZ, "QXZ")->Unit(benchmark::kMillisecond)->UseManualTime();
