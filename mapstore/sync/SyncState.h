#pragma once

#include "core/serialization/Serializable.h"
#include "mapstore/sync/SyncBaseline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The objects a sync names in its report: local copies the cloud's
// replaced, local deletions it undid (by the cloud's name), copies of the
// cloud this device's went over (by the cloud's name), deletions in the
// cloud this device's undid, and objects the clean-up removed though they
// were not deleted.
struct SyncNames {
    std::vector<std::string> replacedLocal;
    std::vector<std::string> broughtBack;
    std::vector<std::string> replacedInCloud;
    std::vector<std::string> sentBack;
    std::vector<std::string> removedIncomplete;

    bool IsEmpty() const;
    bool operator==(const SyncNames&) const = default;
    // Reads or writes a u32 count of each list and its names, as strings;
    // false when they cannot be read whole.
    bool Transfer(CSerializable::Chunk& chunk);
};

// What this device knows of its syncs with one account, kept in one file
// so that its parts never disagree: the sync time of the last completed
// sync with the baseline of that sync; from the moment a request may reach
// the service until its reply has been merged and saved here, that
// request's sync time and the objects as it sent them; and the names that
// a sync merged but has not told yet.
//
// A device proves what it changed since the last completed sync only with
// a state read whole from its own file and no request in flight. Any other
// state (none, unreadable, a request in flight, or the time stamp of the
// program of before) still answers which objects to treat as changed, but
// a merge has no common ancestor for the objects it does not list.
//
// File (an object file, type id 0x5B1CBA5F): one chunk holding the last
// sync time (f64), the baseline, a u8 flag for a request in flight, its
// sync time (f64) and the objects it sent, each baseline a u32 count and
// its entries (CSyncBaseline), then the cloud's times of the baseline
// (CSyncBaseline::TransferCloudTimes) and the names not told (SyncNames);
// the program of before ended the chunk earlier.
class CSyncState : public CSerializable {
public:
    static constexpr std::uint32_t kFileTypeId = 0x5B1CBA5F;

    enum class Outcome {
        Loaded,
        Missing, // no file of its own; the files of before were read if any
        Unreadable, // a file that cannot be read whole
    };

    // The files of one account.
    struct Paths {
        std::string state;
        // The program of before kept the time of the last sync in a file of
        // its own ("time.") and the baseline of a sync beside it.
        std::string oldTimeStamp;
        std::string oldBaseline;
    };

    // A request that may have reached the service without its reply
    // merged here.
    struct InFlight {
        double syncTime = 0;
        // The objects as the request sent them, by their own times.
        CSyncBaseline sent;
    };

    // Nothing synced yet: every object counts as changed.
    CSyncState() = default;

    // The account's state as its files keep it; `outcome` says how it was
    // read. A time stamp of before later than `now` counts as none: made
    // while the clock was ahead, it would leave out every change until the
    // clock passed it.
    static CSyncState Read(const Paths& paths, double now, Outcome& outcome);
    bool Save(const std::string& path);

    // A state read whole from its own file, with no request in flight.
    bool IsProven() const { return m_proven && !inFlight; }
    // Whether the object counts as changed on this device since the last
    // completed sync: by the baseline, or, with only a time stamp of
    // before, by its modification time.
    bool IsChanged(CSyncBaseline::List list, const CSyncable& object) const;
    // The cloud's record of the object, dated `cloudTime`, against the one
    // the last completed sync agreed on; unknown with only a time stamp of
    // before.
    CSyncBaseline::CloudRecord CloudRecordOf(CSyncBaseline::List list, std::uint64_t syncId, double cloudTime) const;
    // Whether the time of the cloud's record of every object the last
    // completed sync agreed on is known; never with only a time stamp of
    // before.
    bool KnowsEveryCloudTime() const { return m_synced && m_synced->KnowsEveryCloudTime(); }

    // The baseline of the last completed sync; null with only a time stamp
    // of before.
    const CSyncBaseline* Baseline() const { return m_synced ? &*m_synced : nullptr; }

    // The sync completed at `syncTime`, `baseline` what it agreed on.
    void Complete(double syncTime, CSyncBaseline baseline);

    bool Serialize(IOStream& stream) override;

    // 0 when no sync completed.
    double lastSyncTime = 0;
    std::optional<InFlight> inFlight;
    // Named by a sync that was cut short before it said them.
    SyncNames untold;

private:
    // The baseline of the last completed sync; none after a program of
    // before that kept only the time.
    std::optional<CSyncBaseline> m_synced = CSyncBaseline {};
    bool m_proven = false;
};
