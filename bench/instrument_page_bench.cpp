// The sailing recording, the simulation sample, fed line by line through the
// sentence dispatcher into the shown "Instruments" and, separately, "GPS"
// page of the default layout, in a window of 1000 x 600 pixels; beside
// them, the floor: the same replay with no page shown. One iteration is one
// line, so the time is the time of a line. After the lines of each second of
// the recording (a second begins with its RMC) the window renders a frame,
// not counted in the time of the lines; frame_mean_ms, frame_p99_ms and
// frame_max_ms are the mean, the 99th percentile and the slowest of those
// frames (the slowest is one of thousands: on a busy machine, the one the
// scheduler delayed most). Targets: under 10 us a line
// above the floor, frames under 16.7 ms (60 Hz).
//
// The wall clock is the recording's: it moves one second with each second
// of lines, so that what the items keep over time sees the boat's pace.
// Renders offscreen with the software renderer unless a display is given
// (QT_QPA_PLATFORM=xcb under xvfb-run renders with OpenGL); a frame counts
// when the window has swapped it.

#include "FrameTimes.h"
#include "QuickBenchmarks.h"
#include "ShownPage.h"

#include "core/clock/ProgramClock.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/PageSet.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/sentences/NMEASentence.h"
#include "platform/Folders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;

double g_wallClock = 1'000'000.0;
double RecordingWallClock()
{
    return g_wallClock;
}

// Feeds the recording line by line from a connection's receive buffer, over
// and over, with the wall clock following its seconds.
class Replay {
public:
    Replay()
        : m_lines(RecordingLines())
    { }

    // Dispatches the next line; true when the line after it starts a second.
    bool FeedNext()
    {
        const std::string& line = m_lines[m_next];
        std::memcpy(m_buffer, line.c_str(), line.size() + 1);
        ProcessNMEASentence(m_buffer, &m_connection);
        m_next = (m_next + 1) % m_lines.size();
        if (m_lines[m_next].compare(3, 3, "RMC") != 0)
            return false;
        g_wallClock += 1.0;
        return true;
    }

private:
    const std::vector<std::string>& m_lines;
    std::size_t m_next = 0;
    char m_buffer[kMaxNMEALineLength + 3];
    CNoConnection m_connection;
};

// A page of the default layout, as its landscape page set, shown.
std::unique_ptr<ShownPage> ShowDefaultLayoutPage(const char* pageName)
{
    auto shown = std::make_unique<ShownPage>();
    CDisplayViewArrangementSet& layout = shown->layout;
    if (!layout.ReadFromFile(GetBuiltinPath("default_page_layout", "pstf")))
        qFatal("no default layout");
    layout.SelectArrangement(layout.ToScaledUnits(kWidth), layout.ToScaledUnits(kHeight));
    CDisplayViewPageSet* pageSet = layout.GetCurrentPageSet();
    const auto& pages = pageSet->Pages();
    const auto named
        = std::find_if(pages.begin(), pages.end(), [pageName](const auto& page) { return page->name == pageName; });
    if (named == pages.end())
        qFatal("no page \"%s\"", pageName);
    pageSet->SetCurrentPage(named->get());
    shown->Show(**named, QSize(kWidth, kHeight));
    return shown;
}

// The recording into the named page, or with none shown (null): after each
// second of lines the page renders a frame; without one the events are run.
void BM_Recording(benchmark::State& state, const char* pageName)
{
    SetWallClockSource(RecordingWallClock);
    std::unique_ptr<ShownPage> page;
    if (pageName)
        page = ShowDefaultLayoutPage(pageName);
    Replay replay;
    std::vector<double> frames;
    for (auto _ : state) {
        if (!replay.FeedNext())
            continue;
        state.PauseTiming();
        if (page)
            frames.push_back(page->SecondsToFrame());
        else
            QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    page.reset();
    SetWallClockSource(nullptr);
    if (frames.empty())
        return;
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["frame_mean_ms"]
        = 1e3 * std::accumulate(frames.begin(), frames.end(), 0.0) / static_cast<double>(frames.size());
    state.counters["frame_p99_ms"] = 1e3 * benchframes::Percentile(frames, 0.99);
    state.counters["frame_max_ms"] = 1e3 * *std::max_element(frames.begin(), frames.end());
}
BENCHMARK_CAPTURE(BM_Recording, NoPage, nullptr)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Recording, Instruments, "Instruments")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Recording, GPS, "GPS")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunPageBenchmarks(argc, argv);
}
