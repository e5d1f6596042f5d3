// Pushes a mixed NMEA corpus through the sentence dispatcher with five
// subscribers on every sentence channel and on the raw channel, as the
// instrument pages, feeds and connections would listen, besides the
// program's own feeds and target stores. Reports lines per
// second and heap allocations per line once the pools are warm.
//
// The corpus is the busy port of bench/NMEACorpus.h. Set OSTREL_NMEA_CORPUS
// to a path to have it written there, for comparison with other decoders.

#include "bench/AllocationCounter.h"
#include "bench/NMEACorpus.h"
#include "core/units/Units.h"
#include "instruments/connections/DataConnection.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ostrel::bench::BusyPortCorpus;
using ostrel::bench::CorpusSubscribers;
using ostrel::bench::DispatchAll;

void DispatchMixedCorpus(benchmark::State& state)
{
    const std::vector<std::string>& lines = BusyPortCorpus();
    // The own ship's feeds listen as in the program. The magnetic variation
    // is known where the corpus sails, so that a fix only checks its
    // distance from where it was computed, as in the program after the
    // first fix.
    g_units->variationLatitude = 51.9;
    g_units->variationLongitude = 4.4;
    // A connection without output filters relays nothing, as in the program.
    CNoConnection source;
    source.StopRelaying();
    CorpusSubscribers subscribers;
    DispatchAll(lines, source); // warm-up: fills the pools

    const std::uint64_t allocationsBefore = AllocationCount();
    std::uint64_t published = 0;
    for (auto _ : state)
        published += DispatchAll(lines, source);
    const std::uint64_t allocations = AllocationCount() - allocationsBefore;

    const auto total = static_cast<double>(lines.size()) * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["lines_per_second"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    state.counters["allocations_per_line"] = static_cast<double>(allocations) / total;
    state.counters["published_share"] = static_cast<double>(published) / total;
    state.counters["vdm_share"]
        = static_cast<double>(subscribers.vdm.subscribers[0].received) / (total + static_cast<double>(lines.size()));
}
BENCHMARK(DispatchMixedCorpus)->Unit(benchmark::kMillisecond);

} // namespace
