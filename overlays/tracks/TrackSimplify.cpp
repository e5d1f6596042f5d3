/*
 * Thins a line by repeated passes that drop points lying close to the segment between their two
 * neighbours. The passes swap two buffers, so the scratch span must be at least as long as the
 * entries, and the result ends up at the front of the entries.
 */
#include "overlays/tracks/TrackSimplify.h"

#include "core/geo/PlaneGeometry.h"

#include <algorithm>

int SimplifyPass(const SimplifyEntry* in, SimplifyEntry* out, int n, double squaredTolerance)
{
    if (n <= 2) {
        std::copy(in, in + std::max(n, 0), out);
        return std::max(n, 0);
    }
    int kept = 0;
    // Only odd positions are tested: 7 entries give the triples 0-1-2, 2-3-4 and 4-5-6.
    const int pairs = (n - 3) / 2;
    for (int k = 0; k <= pairs; ++k) {
        const SimplifyEntry& a = in[2 * k];
        const SimplifyEntry& middle = in[2 * k + 1];
        const SimplifyEntry& b = in[2 * k + 2];
        out[kept++] = a;
        if (!PointNearSegment({ middle.x, middle.y }, { a.x, a.y }, { b.x, b.y }, squaredTolerance))
            out[kept++] = middle;
    }
    // Copies the one or two entries left over: entry 6 of 7, or entries 4 and 5 of 6.
    for (int i = 2 * (pairs + 1); i < n; ++i)
        out[kept++] = in[i];
    return kept;
}

int SimplifyEntries(std::span<SimplifyEntry> entries, std::span<SimplifyEntry> scratch, double squaredTolerance)
{
    SimplifyEntry* in = entries.data();
    SimplifyEntry* out = scratch.data();
    int count = static_cast<int>(entries.size());
    for (;;) {
        const int kept = SimplifyPass(in, out, count, squaredTolerance);
        std::swap(in, out);
        // Each further pass has fewer entries, so the loop ends.
        if (kept == count)
            break;
        count = kept;
    }
    if (in != entries.data())
        std::copy(in, in + count, entries.data());
    return count;
}
