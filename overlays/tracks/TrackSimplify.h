#pragma once

#include <cstdint>
#include <span>

// Thinning of a line of points in a plane (metres): a point goes when it
// lies within a squared tolerance of the segment between its neighbours.

struct SimplifyEntry {
    double x = 0.0; // metres east
    double y = 0.0; // metres north
    std::int32_t index = 0; // of the point it stands for
};

// One pass over n entries into `out` (room for n); returns how many it
// kept. With n <= 2 all are kept. Otherwise entry 2k stays and entry 2k+1
// stays unless it lies within the tolerance of the segment from 2k to
// 2k+2, for k from 0 to (n - 3) / 2; the entries after those stay. The
// first and last entries always stay.
int SimplifyPass(const SimplifyEntry* in, SimplifyEntry* out, int n, double squaredTolerance);

// Passes, swapping input and output, until one keeps all it was given;
// the entries left are at the start of `entries`, their count returned.
// `scratch` needs room for as many entries.
int SimplifyEntries(std::span<SimplifyEntry> entries, std::span<SimplifyEntry> scratch, double squaredTolerance);
