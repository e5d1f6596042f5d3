// Escaping, parsing and writing a settings store the size of a full profile.

#include "core/settings/KeyValueFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// The 2,000 keys are distinct, because the number in each one does not repeat, so nothing is
// overwritten: entry 21 becomes "CSection1:key21". Twenty sections get 100 keys each.
KeyValueFile FullStore()
{
    KeyValueFile store;
    for (int i = 0; i < 2000; ++i)
        store.SetString("CSection" + std::to_string(i % 20) + ":key" + std::to_string(i),
            "value with spaces & marks " + std::to_string(i));
    return store;
}

void EscapeValue(benchmark::State& state)
{
    const std::string value = "Route to the harbour & back: 12.5 NM, 100% of the way";
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyValueFile::EscapeValue(value));
}
BENCHMARK(EscapeValue);

void SaveAndLoad(benchmark::State& state)
{
    const KeyValueFile store = FullStore();
    const std::string path = "/tmp/ostrel-settings-bench.ini";
    // Both directions are timed together. A new store is loaded on each pass, so no pass starts
    // from entries that an earlier one read.
    for (auto _ : state) {
        store.Save(path);
        KeyValueFile loaded;
        loaded.Load(path);
        benchmark::DoNotOptimize(loaded.Entries().size());
    }
    std::remove(path.c_str());
}
BENCHMARK(SaveAndLoad)->Unit(benchmark::kMillisecond);

} // namespace
