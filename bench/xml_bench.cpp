// Reading a 60 MB GPX-shaped document (500,000 track points with elevation
// and time): throughput, and peak memory as a multiple of the file size.
// For comparison the same run times `xmllint --noout` on the file when
// xmllint is installed.

#include "core/xml/XmlNode.h"
#include "core/xml/XmlTime.h"

#include "bench/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Also the count that ParseGpx expects to find again after parsing.
constexpr int kTrackPoints = 500'000;

// The generated document, removed when the program ends.
struct GeneratedFile {
    std::string path;
    ~GeneratedFile() { std::remove(path.c_str()); }
};

const std::string& GpxFile()
{
    static const GeneratedFile generated = [] {
        // The process id keeps two runs at the same time from writing the same file.
        const std::string file = "/tmp/ostrel-bench-" + std::to_string(getpid()) + ".gpx";
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                   "<trk><name>Bench &amp; track</name><trkseg>\n",
            out);
        // Seven decimals keep the 1e-6 degree steps apart, so each point has its own position.
        // Elevations cycle from 10.00 to 259.75 every 1,000 points.
        for (int i = 0; i < kTrackPoints; ++i) {
            std::fprintf(out,
                "    <trkpt lat=\"%.7f\" lon=\"%.7f\">\n      <ele>%.2f</ele>\n      <time>%s</time>\n    </trkpt>\n",
                50.0 + i * 1e-6, -1.0 - i * 1e-6, 10.0 + (i % 1000) * 0.25, FormatXmlTime(1.7e9 + i).c_str());
        }
        std::fputs("</trkseg></trk>\n</gpx>\n", out);
        std::fclose(out);
        // Returned as a temporary that is built directly in the static. A named object copied out
        // could run the destructor, which would delete the file before it is read.
        return GeneratedFile { file };
    }();
    return generated.path;
}

// Only LoadFile is timed. The peak mark is reset just before it and the resident memory of that
// moment is subtracted: 20 MB before, a peak of 200 MB and a 60 MB file give a ratio of 3. The
// counter shows the last iteration.
void ParseGpx(benchmark::State& state)
{
    const std::string& path = GpxFile();
    const double bytes = FileBytes(path);
    double peakRatio = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = StatusBytes("VmRSS:");
        ResetPeakMemory();
        state.ResumeTiming();

        auto document = XmlNode::LoadFile(path);

        state.PauseTiming();
        peakRatio = (StatusBytes("VmHWM:") - before) / bytes;
        points = 0;
        // The count relies on each call moving on to the next match and returning false after the
        // last.
        while (document && document->FindDescendant("trkpt"))
            ++points;
        // Freed while the clock is stopped, so that releasing the tree is not counted and the next
        // iteration does not start with it in memory.
        document.reset();
        state.ResumeTiming();
    }
    if (points != kTrackPoints)
        state.SkipWithError("the document did not read back whole");
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["peak_memory_x_file"] = peakRatio;
}
BENCHMARK(ParseGpx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void XmllintNoout(benchmark::State& state)
{
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        state.SkipWithError("xmllint is not installed");
        return;
    }
    // Naming the file here also generates it, before the timing starts.
    const std::string command = "xmllint --noout " + GpxFile();
    const double bytes = FileBytes(GpxFile());
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("xmllint failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
// Real time, because the work is done in a child process whose CPU time this process's own clock
// would miss.
BENCHMARK(XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
