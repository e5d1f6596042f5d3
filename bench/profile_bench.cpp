// The altitude and the speed profile of a track of 100,000 points for a
// profile item 1920 pixels wide (target: under 20 ms each): built again, as
// a resize or a new point does, and built first, with the step lengths the
// track's sections keep measured anew.

#include "bench/TemporaryHome.h"
#include "displayviews/items/ProfileItem.h"
#include "overlays/tracks/OverlayTrack.h"
#include "platform/Folders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kPoints = 100'000;
constexpr double kWidth = 1920.0;
constexpr double kBandHeight = 240.0;

// A winding track northwards, a point a second about 2 m apart, its
// altitude rolling between 5 and 45 m.
COverlayTrack& LongTrack()
{
    static const TemporaryHome home("ostrel-profile-bench");
    static const std::unique_ptr<COverlayTrack> track = [] {
        GetAppDataPath();
        auto made = std::make_unique<COverlayTrack>();
        for (int i = 0; i < kPoints; ++i) {
            TrackPoint point;
            point.latitude = 52.5 + 0.00002 * i;
            point.longitude = 5.0 + 0.001 * std::sin(i * 0.002);
            point.time = 1e9 + i;
            point.altitude = static_cast<float>(25.0 + 20.0 * std::sin(i * 0.0005));
            made->AddPoint(point, false);
        }
        return made;
    }();
    return *track;
}

template <class Profile> void TrackProfile(benchmark::State& state)
{
    COverlayTrack& track = LongTrack();
    CDisplayProfileItem::CSettings settings;
    CDisplayProfileItem item(settings, nullptr);
    Profile profile(item, track);
    const bool first = state.range(0) != 0;
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            for (const auto& section : track.Sections())
                section->ResetCache();
            state.ResumeTiming();
        }
        profile.Rebuild(kWidth, kBandHeight);
        benchmark::DoNotOptimize(profile.Polygon().data());
    }
    state.counters["curve_points"] = profile.CurvePointCount();
}
BENCHMARK_TEMPLATE(TrackProfile, CTrackAltitudeProfile)
    ->ArgName("first")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(TrackProfile, CTrackSpeedProfile)->ArgName("first")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
