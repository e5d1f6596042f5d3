/*
 * Connects the one track manager with code that reaches it through installed handlers or plain
 * functions. The handlers fetch the manager when they are called, so installing them does not
 * touch it. Loading and saving pass on the manager's own result.
 */
#include "overlays/tracks/TrackServices.h"

#include "charts/view/ChartViewServices.h"
#include "core/text/StringUtils.h"
#include "instruments/connections/NMEASimulation.h"
#include "instruments/race/DistanceToStart.h"
#include "overlays/tracks/TrackManager.h"

#include <QDebug>

#include <chrono>

namespace {

// A new track named for the start, the recording before it stopped.
void StartRaceTrack(const std::string& name)
{
    CTrackManager& manager = TrackManager();
    // Stopping first closes and saves the earlier track, and deletes it if it is disposable,
    // before the new one is appended.
    if (manager.IsRecording())
        manager.StopRecording();
    COverlayTrack& track = manager.StartNewTrack();
    // StartNewTrack has already given a name from the default track, so the replacement has to be
    // announced.
    track.name = name;
    track.NotifyChanged(COverlayObject::kAttributesChanged);
}

} // namespace

void InstallTrackServices()
{
    SetStartTrackHandler(StartRaceTrack);
    SetSimulationTrackHandlers(
        { [] { TrackManager().StartSimulationTrack(); }, [] { TrackManager().DeleteSimulationTrack(); } });
    SetTrackAnnouncer([](std::uint32_t changeState, Listener<COverlayObject>& listener) {
        TrackManager().AnnounceAll(changeState, listener);
    });
}

bool LoadTracks()
{
    const auto start = std::chrono::steady_clock::now();
    CTrackManager& manager = TrackManager();
    const bool loaded = manager.Load();
    // Taken before the count below, so the logged time covers the load alone.
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::size_t tracks = 0;
    std::size_t points = 0;
    // Counted even after a failed load, since the tracks read until then stay in the list;
    // tombstones are left out.
    for (const auto& track : manager.Tracks()) {
        if (!track->deleted) {
            ++tracks;
            points += track->GetDistinctPointCount();
        }
    }
    qInfo("Tracks: %zu track%s with %zu point%s loaded in %.1f ms", tracks,
        PluralSuffix(static_cast<long long>(tracks)), points, PluralSuffix(static_cast<long long>(points)),
        took.count());
    return loaded;
}

bool SaveTracks()
{
    // Also true when there was nothing to write.
    return TrackManager().Save();
}
