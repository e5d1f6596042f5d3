// The own ship at the pace of a 10 Hz receiver and its symbol on a
// full-screen chart.
//
// ReceiverCycle: one cycle of a 10 Hz GPS (RMC, GGA, GSA and three GSV)
// through the sentence dispatcher into the own ship, with five listeners on
// its position channel; one iteration is one cycle, an hour of them in
// order (the fix of each whole second is averaged, the others published
// only, as from a real receiver). Target: under 10 us per cycle.
//
// ProjectAndDraw: the own ship projected over a 4096-pixel chart and drawn
// with its course vector, its icon and 0 to 3 range rings a nautical mile
// apart into a 1920 x 1080 image: on a coastal chart (0.8 degrees across,
// rings 85 px apart) and on a harbour plan (0.2 degrees, 341 px). Target:
// under 50 us; rings cost what QPainter takes for a circle of their size.

#include "core/clock/ProgramClock.h"
#include "core/units/Units.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "tests/instruments/ownship/ChartViewFixture.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr int kCyclesPerSecond = 10;
constexpr int kCycles = 3600 * kCyclesPerSecond;
constexpr double kStartLatitude = 52.0;
constexpr double kStartLongitude = 4.0;

// A listener that reads what display items read of a fix.
class PositionReader final : public Listener<CDataGPSPosition> {
public:
    void OnUpdate(CDataGPSPosition& fix) override
    {
        sum += fix.latitude + fix.longitude + fix.GetSpeed() + fix.GetDirection() + fix.altitude;
    }
    double sum = 0.0;
};

// The lines of every cycle, each ending in NUL, back to back.
struct Corpus {
    std::vector<char> text;
    std::vector<std::size_t> cycleStarts;
    std::vector<std::size_t> lineStarts;
};

const Corpus& ReceiverCorpus()
{
    static const Corpus corpus = [] {
        Corpus made;
        const double start = NoonFirstOfJune2026();
        const double knotsInDegreesPerSecond = 6.0 / 60.0 / 3600.0 / 0.6157; // east at 52 N
        const auto add = [&made](const std::string& line) {
            made.lineStarts.push_back(made.text.size());
            made.text.insert(made.text.end(), line.begin(), line.end());
            made.text.push_back('\0');
        };
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            made.cycleStarts.push_back(made.lineStarts.size());
            const double time = start + cycle / static_cast<double>(kCyclesPerSecond);
            const double longitude = kStartLongitude + (time - start) * knotsInDegreesPerSecond;
            add(RMCLine(time, kStartLatitude, longitude, 6.0, 90.0, "GN"));
            add(GGALine(time, kStartLatitude, longitude, 1, 0.8, 12.5, "GN"));
            add(WithChecksum("$GNGSA,A,3,02,05,12,15,18,21,24,29,,,,,1.5,0.8,1.2"));
            add(WithChecksum("$GPGSV,3,1,10,02,45,090,40,05,30,180,35,12,60,270,42,15,10,045,20"));
            add(WithChecksum("$GPGSV,3,2,10,18,25,135,38,21,70,300,45,24,15,200,30,29,40,020,41"));
            add(WithChecksum("$GPGSV,3,3,10,31,05,330,,33,20,210,25"));
        }
        made.cycleStarts.push_back(made.lineStarts.size());
        return made;
    }();
    return corpus;
}

void ReceiverCycle(benchmark::State& state)
{
    const Corpus& corpus = ReceiverCorpus();
    PositionReader readers[5];
    CNoConnection connection;
    g_testWallClock = NoonFirstOfJune2026();
    SetWallClockSource(TestWallClock);
    // The variation was computed here already: a fix only checks the distance.
    g_units->variationLatitude = kStartLatitude;
    g_units->variationLongitude = kStartLongitude;
    char line[kMaxNMEALineLength + 3];
    int cycle = 0;
    for (auto _ : state) {
        for (std::size_t i = corpus.cycleStarts[cycle]; i < corpus.cycleStarts[cycle + 1]; ++i) {
            std::strcpy(line, corpus.text.data() + corpus.lineStarts[i]);
            ProcessNMEASentence(line, &connection);
        }
        g_testWallClock += 1.0 / kCyclesPerSecond;
        ++cycle;
    }
    SetWallClockSource(nullptr);
    state.counters["odometer_m"] = OwnShip().Odometer();
    state.counters["averaged_kn"] = OwnShip().averagedSpeed;
    benchmark::DoNotOptimize(readers[0].sum);
}

void ProjectAndDraw(benchmark::State& state)
{
    const double half = static_cast<double>(state.range(1)) / 2000.0; // degrees
    ChartViewFixture view({ 52.0 - half, 52.0 + half, 4.0 - half, 4.0 + half }, 4096, 4096);
    view.ShowAt(2048.0, 2048.0, 960.0, 540.0, 1920.0, 1080.0);
    COwnShipSettings& settings = OwnShipSettings();
    settings.numRangeRings = static_cast<int>(state.range(0));
    settings.rangeRingRadius = 1.0f / 60.0f;
    COverlayGPSPosition& ship = OwnShip();
    ship.SetPosition(kStartLatitude, kStartLongitude);
    ship.fixType = CDataGPSPosition::kGPSFix;
    ship.SetCourseSpeed(90.0f, 6.0f);
    ship.SelectSource(false);

    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    ScreenShape shape;
    for (auto _ : state) {
        ship.Project(shape, view.Georef());
        if (shape.Project(view.Transform()))
            ship.Draw(painter, view, shape);
    }
    benchmark::DoNotOptimize(image.constBits());
}

BENCHMARK(ReceiverCycle)->Iterations(kCycles)->Unit(benchmark::kMicrosecond);
// Rings, and the chart's width in thousandths of a degree.
BENCHMARK(ProjectAndDraw)
    ->ArgNames({ "rings", "chart_millidegrees" })
    ->Args({ 0, 800 })
    ->Args({ 3, 800 })
    ->Args({ 1, 200 })
    ->Args({ 3, 200 })
    ->Unit(benchmark::kMicrosecond);

} // namespace
