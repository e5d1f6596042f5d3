#pragma once

#include "core/files/RecordJournal.h"
#include "overlays/tracks/TrackPoint.h"

#include <optional>
#include <string>
#include <string_view>

// The recorder's journal of points, "tracks.journal" beside the tracks
// file: every point recorded since the last successful save, so that a
// crash loses at most the points the system had not yet written. A record
// names its track by name and first-point time (ids are made only when a
// track first syncs, which must not change because of the journal):
// u32 name length, the name, f64 first-point time, the 32-byte point, then
// one byte of how the recorder made the track (bit 0 do-not-sync, bit 1 the
// simulation's), which records of older journals lack.
struct TrackJournalEntry {
    struct Kind {
        bool doNotSync = false;
        bool simulation = false;
    };

    std::string name;
    double firstTime = 0.0;
    TrackPoint point;
    std::optional<Kind> kind;

    static constexpr std::uint32_t kMaxNameBytes = 65536;

    std::string Encode() const;
    // False when the record is not an entry.
    bool Decode(std::string_view record);
};
