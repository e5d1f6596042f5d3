// Saving and loading an object file of 1,000,000 track-point-sized records
// (32 bytes) transferred with TransferVector. Saving includes syncing the
// file to disk and the rename.

#include "core/serialization/SerializableChunk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct TrackPoint {
    double lat;
    double lon;
    float elevation;
    float speed;
    double time;
};
// The fields add up to 8 + 8 + 4 + 4 + 8 bytes, so the record has no padding.
static_assert(sizeof(TrackPoint) == 32);

constexpr std::uint32_t kTracksFileId = 0x0A2089E8;
constexpr std::uint32_t kRecords = 1'000'000;

class Track : public CSerializable {
public:
    // The one transfer serves both directions: SaveTrack writes the points through it and
    // LoadTrack fills them.
    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        return chunk.TransferVector(points);
    }

    std::vector<TrackPoint> points;
};

// The process id keeps benchmarks running at the same time from sharing a file.
std::string FilePath()
{
    return "/tmp/ostrel-bench-" + std::to_string(getpid()) + ".vttf";
}

Track FullTrack()
{
    Track track;
    track.points.resize(kRecords);
    // The last record, i = 999,999, has latitude 50.999999, longitude -1.999999 and elevation 99.
    for (std::uint32_t i = 0; i < kRecords; ++i)
        track.points[i] = { 50 + i * 1e-6, -1 - i * 1e-6, static_cast<float>(i % 100), 5.5f, 1.7e9 + i };
    return track;
}

void SaveTrack(benchmark::State& state)
{
    Track track = FullTrack();
    const std::string path = FilePath();
    for (auto _ : state) {
        if (!track.SavePath(path, {}, kTracksFileId))
            state.SkipWithError("save failed");
    }
    // Counts the records alone, 32,000,000 bytes an iteration, without whatever the file adds
    // around them.
    state.SetBytesProcessed(static_cast<std::int64_t>(kRecords * sizeof(TrackPoint)) * state.iterations());
    std::remove(path.c_str());
}
// Waiting for the disk takes hardly any CPU time, so the rate must come from real time.
BENCHMARK(SaveTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadTrack(benchmark::State& state)
{
    const std::string path = FilePath();
    FullTrack().SavePath(path, {}, kTracksFileId);
    for (auto _ : state) {
        // A new track each time makes every load allocate its points; freeing them is timed too.
        Track track;
        if (!track.LoadPath(path, {}, kTracksFileId) || track.points.size() != kRecords)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(kRecords * sizeof(TrackPoint)) * state.iterations());
    std::remove(path.c_str());
}
BENCHMARK(LoadTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
