// Position formatting and parsing per format, local-frame distance and
// bearing, and one magnetic variation (read from the coefficient file, as
// every call does).

#include "core/geo/LocalFrame.h"
#include "core/geo/MagneticModel.h"
#include "core/units/PositionFormat.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr double kLatitude = 51.5007;
constexpr double kLongitude = -0.1246;

struct Position {
    double latitude;
    double longitude;
};

// A position inside the format's grid: Dublin, Wellington or London.
Position SampleFor(const std::string& formatName)
{
    // The names are matched exactly. A format with another name gets the London position, so a
    // format whose grid does not cover London needs a case of its own here.
    if (formatName == "Irish Grid")
        return { 53.3498, -6.2603 };
    if (formatName == "NZTM")
        return { -41.2865, 174.7762 };
    return { kLatitude, kLongitude };
}

// Walks the linked list of format types from First() to the null after the last, and registers two
// benchmarks for each, so a format added to that list is measured without a change here.
void RegisterFormatBenchmarks()
{
    for (auto* format = CUnits::PositionFormatType::First(); format; format = format->Next()) {
        const Position sample = SampleFor(format->Name());
        // The lambda runs long after this loop has ended, so it holds the pointer and the sample
        // by value; a reference to sample would dangle.
        benchmark::RegisterBenchmark(("Format/" + format->Name()).c_str(), [format, sample](benchmark::State& state) {
            std::string text;
            for (auto _ : state) {
                format->Format(sample.latitude, sample.longitude, text);
                benchmark::DoNotOptimize(text.data());
            }
            state.SetItemsProcessed(state.iterations());
        });
        // The text to parse is the format's own output for the sample, made once here, so the
        // timed loop of Parse contains no formatting.
        std::string text;
        format->Format(sample.latitude, sample.longitude, text);
        benchmark::RegisterBenchmark(("Parse/" + format->Name()).c_str(), [format, text](benchmark::State& state) {
            double latitude = 0, longitude = 0;
            for (auto _ : state) {
                benchmark::DoNotOptimize(format->Parse(text.c_str(), latitude, longitude));
                benchmark::DoNotOptimize(latitude);
            }
            state.SetItemsProcessed(state.iterations());
        });
    }
}

void LocalFrameDistanceAndBearing(benchmark::State& state)
{
    CLocalFrame frame;
    frame.Init(kLatitude, kLongitude);
    double latitude = kLatitude + 0.05;
    for (auto _ : state) {
        double distance, bearing;
        frame.DistanceAndBearing(latitude, kLongitude + 0.03, distance, bearing);
        benchmark::DoNotOptimize(distance);
        benchmark::DoNotOptimize(bearing);
        // Makes the compiler assume that latitude may have changed, so it cannot work out the
        // result once and reuse it for each iteration.
        benchmark::DoNotOptimize(latitude);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LocalFrameDistanceAndBearing);

void LocalFrameInit(benchmark::State& state)
{
    CLocalFrame frame;
    double latitude = kLatitude;
    for (auto _ : state) {
        frame.Init(latitude, kLongitude);
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(latitude);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LocalFrameInit);

void MagneticVariation(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcMagneticVariation(kLatitude, kLongitude, 100, 1780272000.0, OSTREL_WMM_FILE));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MagneticVariation)->Unit(benchmark::kMicrosecond);

// The comma operator turns the void call into a value, so that registration happens as this
// constant is initialised and needs no call from a main function.
const bool g_registered = (RegisterFormatBenchmarks(), true);

} // namespace
