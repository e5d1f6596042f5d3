// Pushes a mixed NMEA corpus through the sentence dispatcher with five
// subscribers on every sentence channel and on the raw channel, as the
// instrument pages, feeds and connections would listen, besides the
// program's own feeds and target stores. Reports lines per
// second and heap allocations per line once the pools are warm.
//
// The corpus is about 20 minutes of a boat's instruments in a busy port:
// RMC, GGA and VTG at 10 Hz, a GSA and a three-line GSV burst every second,
// MWV and HDG at 10 Hz, DPT every second, and AIS from 2,000 vessels, each
// sending a position report every 30 s and a two-part static report every
// 6 minutes. Set OSTREL_NMEA_CORPUS to a path to have the corpus written
// there, for comparison with other decoders.

#include "bench/AllocationCounter.h"
#include "bench/NMEACorpus.h"
#include "core/units/Units.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/sentences/AISSentences.h"
#include "instruments/sentences/GPSSentences.h"
#include "instruments/sentences/InstrumentSentences.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ostrel::bench::NMEACorpusBuilder;

class Corpus {
public:
    Corpus()
    {
        const int seconds = 20 * 60;
        const int vessels = 2000;
        NMEACorpusBuilder builder;
        for (int second = 0; second < seconds; ++second) {
            for (int tenth = 0; tenth < 10; ++tenth)
                builder.AddInstruments(second, tenth);
            builder.AddSatellites(second);
            // Each vessel reports its position every 30 s and its static data
            // every 360 s, spread evenly over those periods.
            for (int vessel = second % 30; vessel < vessels; vessel += 30)
                builder.AddPositionReport(vessel, second);
            for (int vessel = second % 360; vessel < vessels; vessel += 360)
                builder.AddStaticReport(vessel, second);
        }
        builder.WriteWhereAsked();
        m_lines = builder.Lines();
    }

    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

// One of the five subscribers of a channel: it counts what it receives.
template <typename T> class Subscriber final : public Listener<T> {
public:
    void OnUpdate(T&) override { ++received; }
    std::uint64_t received = 0;
};

template <typename T> struct FiveSubscribers {
    Subscriber<T> subscribers[5];
};

struct AllSubscribers {
    FiveSubscribers<CNMEA_GPS::RMC> rmc;
    FiveSubscribers<CNMEA_GPS::GGA> gga;
    FiveSubscribers<CNMEA_GPS::VTG> vtg;
    FiveSubscribers<CNMEA_GPS::GSA> gsa;
    FiveSubscribers<CNMEA_GPS::GSV> gsv;
    FiveSubscribers<CNEMA_AIS::VDM> vdm;
    FiveSubscribers<CNMEA_Instruments::MWV> mwv;
    FiveSubscribers<CNMEA_Instruments::DPT> dpt;
    FiveSubscribers<CNMEA_Instruments::HDG> hdg;
    FiveSubscribers<CNMEA_Raw> raw;
};

const Corpus& TheCorpus()
{
    static const Corpus corpus;
    return corpus;
}

// Copies each line into a receive buffer, as a connection does, and
// dispatches it. Returns the number of lines published.
std::uint64_t DispatchAll(const std::vector<std::string>& lines, CDataConnection& source)
{
    char buffer[256];
    std::uint64_t published = 0;
    for (const std::string& line : lines) {
        std::memcpy(buffer, line.c_str(), line.size() + 1);
        published += ProcessNMEASentence(buffer, &source) ? 1 : 0;
    }
    return published;
}

void DispatchMixedCorpus(benchmark::State& state)
{
    const std::vector<std::string>& lines = TheCorpus().Lines();
    // The own ship's feeds listen as in the program. The magnetic variation
    // is known where the corpus sails, so that a fix only checks its
    // distance from where it was computed, as in the program after the
    // first fix.
    g_units->variationLatitude = 51.9;
    g_units->variationLongitude = 4.4;
    CNoConnection source;
    AllSubscribers subscribers;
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
