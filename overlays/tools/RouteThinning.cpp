// Thinning a run of route waypoints, as a freehand stroke ends.

#include "core/geo/LocalFrame.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tracks/TrackSimplify.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

bool COverlayRoute::SimplifyBetween(const COverlayMark* from, const COverlayMark* to, double squaredTolerance)
{
    const auto first = Find(from);
    if (first == waypoints.end())
        return false;
    // The search starts after `from`, so a `to` that is the same waypoint or lies earlier in the
    // route gives false and changes nothing.
    const auto last = std::find_if(
        std::next(first), waypoints.end(), [to](const std::unique_ptr<COverlayMark>& w) { return w.get() == to; });
    if (last == waypoints.end())
        return false;
    CLocalFrame frame;
    frame.Init(from->latitude, from->longitude);
    std::vector<SimplifyEntry> entries;
    for (auto it = first; it != std::next(last); ++it) {
        SimplifyEntry entry;
        frame.ToXY((*it)->latitude, (*it)->longitude, entry.x, entry.y);
        entry.index = static_cast<std::int32_t>(entries.size());
        entries.push_back(entry);
    }
    std::vector<SimplifyEntry> scratch(entries.size());
    const int kept = SimplifyEntries(entries, scratch, squaredTolerance);
    if (kept == static_cast<int>(entries.size()))
        return false;
    // Walk the run with the kept indices, erasing the waypoints between.
    auto it = first;
    std::int32_t index = 0;
    // Entry numbers are positions in the original run, so `index` counts erased and kept waypoints
    // alike. With five waypoints and 0, 3 and 4 kept, the walk steps over 0, erases 1 and 2, then
    // steps over 3 and 4. Erasing destroys the waypoint, as the container owns it, so pointers to
    // the dropped ones must not be used afterwards.
    for (int k = 0; k < kept; ++k) {
        while (index < entries[static_cast<std::size_t>(k)].index) {
            it = waypoints.erase(it);
            ++index;
        }
        ++it;
        ++index;
    }
    DropLegs();
    Touch();
    return true;
}
