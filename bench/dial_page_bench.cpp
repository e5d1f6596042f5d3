// The sailing recording, the simulation sample, fed at ten times its pace
// into a shown page of the four dials (apparent and true wind dial, boat and
// GPS speedometer, 24 x 24 cells each of the landscape grid of 80 x 48,
// centred) and, as the floor of the same run, into the same page with the
// text items of the same values (apparent wind angle, true wind direction,
// boat speed, speed over ground), in a window of 1000 x 600 pixels. At ten
// times its pace a 60 Hz screen draws six frames per second of the
// recording, so the window renders a frame after each sixth of the lines of
// a second (a second begins with its RMC); one iteration is one frame with
// its lines. frame_median_ms and frame_p99_ms are the median and the 99th
// percentile of the frames, frame_max_ms the slowest (on a busy machine,
// the one the scheduler delayed most). Target: frames under 16.7 ms.
//
// The wall clock follows the recording: a sixth of a second per frame.
// Renders offscreen with the software renderer unless a display is given
// (QT_QPA_PLATFORM=xcb under xvfb-run renders with OpenGL); a frame counts
// when the window has swapped it.

#include "FrameTimes.h"
#include "QuickBenchmarks.h"
#include "ShownPage.h"

#include "core/clock/ProgramClock.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "displayviews/items/Dials.h"
#include "displayviews/items/GpsItems.h"
#include "displayviews/items/InstrumentItems.h"
#include "instruments/connections/DataConnection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr int kFramesPerSecond = 6;

double g_wallClock = 1'000'000.0;
double RecordingWallClock()
{
    return g_wallClock;
}

// The recording's sentences in seconds, each beginning with its RMC (the
// lines before the first RMC are the first second).
const std::vector<std::vector<std::string>>& RecordingSeconds()
{
    static const std::vector<std::vector<std::string>> seconds = [] {
        std::vector<std::vector<std::string>> split(1);
        for (const std::string& line : RecordingLines()) {
            if (line.compare(3, 3, "RMC") == 0 && !split.back().empty())
                split.emplace_back();
            split.back().push_back(line);
        }
        return split;
    }();
    return seconds;
}

// Feeds the recording a sixth of a second's lines at a time, over and over,
// with the wall clock following.
class Replay {
public:
    void FeedSixth()
    {
        const std::vector<std::string>& lines = RecordingSeconds()[m_second];
        const std::size_t end = lines.size() * (m_sixth + 1) / kFramesPerSecond;
        for (std::size_t i = lines.size() * m_sixth / kFramesPerSecond; i < end; ++i) {
            std::memcpy(m_buffer, lines[i].c_str(), lines[i].size() + 1);
            ProcessNMEASentence(m_buffer, &m_connection);
        }
        g_wallClock += 1.0 / kFramesPerSecond;
        if (++m_sixth == kFramesPerSecond) {
            m_sixth = 0;
            m_second = (m_second + 1) % RecordingSeconds().size();
        }
    }

private:
    std::size_t m_second = 0;
    int m_sixth = 0;
    char m_buffer[kMaxNMEALineLength + 3];
    CNoConnection m_connection;
};

// The four kinds, apparent wind, true wind, boat speed and GPS speed, top
// left, top right, bottom left, bottom right.
using PageKinds = std::array<std::uint32_t, 4>;
constexpr PageKinds kDials { NDisplayDials::ApparentWindDial::kTypeId, NDisplayDials::TrueWindDial::kTypeId,
    NDisplayDials::BoatSpeedometer::kTypeId, NDisplayDials::GPSSpeedometer::kTypeId };
constexpr PageKinds kTexts { NDisplayInstruments::ApparentWindAngle::kTypeId,
    NDisplayInstruments::TrueWindDirection::kTypeId, NDisplayInstruments::BoatSpeed::kTypeId,
    NDisplayGPS::SOG::kTypeId };

// A landscape page of the kinds, shown.
std::unique_ptr<ShownPage> ShowPageOf(const PageKinds& kinds)
{
    auto shown = std::make_unique<ShownPage>();
    CDisplayViewPageSet* pageSet = shown->layout.GetCurrentPageSet();
    pageSet->width = 1000;
    pageSet->height = 600;
    CDisplayView* page = pageSet->AddPage();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        PlaceKind(
            *page, kinds[i], static_cast<std::int32_t>(i / 2 * 24), static_cast<std::int32_t>(16 + i % 2 * 24), 24, 24);
    }
    shown->Show(*page, QSize(kWidth, kHeight));
    return shown;
}

void BM_TenTimesThePace(benchmark::State& state, const PageKinds* kinds)
{
    SetWallClockSource(RecordingWallClock);
    auto page = ShowPageOf(*kinds);
    Replay replay;
    std::vector<double> frames;
    for (auto _ : state) {
        replay.FeedSixth();
        frames.push_back(page->SecondsToFrame());
    }
    page.reset();
    SetWallClockSource(nullptr);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["frame_median_ms"] = 1e3 * benchframes::Median(frames);
    state.counters["frame_p99_ms"] = 1e3 * benchframes::Percentile(frames, 0.99);
    state.counters["frame_max_ms"] = 1e3 * *std::max_element(frames.begin(), frames.end());
}
BENCHMARK_CAPTURE(BM_TenTimesThePace, TextItems, &kTexts)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK_CAPTURE(BM_TenTimesThePace, Dials, &kDials)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

int main(int argc, char** argv)
{
    return RunPageBenchmarks(argc, argv);
}
