#pragma once

#include "core/serialization/Serializable.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

class CSyncable;

// What this device and an account agreed on at one sync: for each object
// that synced, the modification time it had here when it was last sent or
// received, and the time of the cloud's record of it (the same for a
// record received; for one sent, the time the request dated it with). An
// object whose time here differs, or that is not listed, was changed on
// this device since; a record of the cloud whose time differs was changed
// elsewhere. Times are only ever compared for equality, so no clock is
// compared with another: a record received from a device whose clock runs
// ahead is not taken for a change of this one. A cloud time may be
// unknown (a state of an earlier program): such a record is neither agreed
// nor changed until a sync tells which.
//
// Stored as a u32 count and as many entries of u8 list (0 marks, 1 routes,
// 2 tracks), u64 sync id and f64 modification time here; the known cloud
// times that differ from those follow apart, in entries of the same form,
// and then the entries whose cloud time is unknown, of the same form too.
// A baseline stored without that last list knows only the cloud times
// listed as differing: the program of before could record a time here for
// the cloud's record of an object it had sent.
class CSyncBaseline {
public:
    enum class List : std::uint8_t { Marks, Routes, Tracks };
    // Whether a record of the cloud is the one agreed on.
    enum class CloudRecord { Agreed, Changed, Unknown };

    // Lists the object as it is now, the cloud's record alike; an object
    // that does not sync or has no sync id yet is left out.
    void Record(List list, const CSyncable& object);
    // The same, the cloud's record of it dated `cloudTime`.
    void Record(List list, const CSyncable& object, double cloudTime);
    // The same with the cloud's time unknown.
    void RecordUnknownCloud(List list, const CSyncable& object);
    // The object as `sent` lists it (its time here when it was sent), the
    // cloud's record of it dated `cloudTime`.
    void RecordSent(const CSyncBaseline& sent, List list, const CSyncable& object, double cloudTime);
    // The cloud's record of a listed object is now the one dated
    // `cloudTime`; its time here stays.
    void SetCloudTime(List list, const CSyncable& object, double cloudTime);
    // Lists the object as `other` lists it, when it does.
    void CopyEntry(const CSyncBaseline& other, List list, const CSyncable& object);
    // Every entry of `other`, over this one's of the same objects.
    void Overlay(const CSyncBaseline& other);
    // An object that syncs and whose time is not the one listed (or that is
    // not listed at all).
    bool IsChanged(List list, const CSyncable& object) const;
    // The cloud's record of the object of this id, dated `cloudTime`,
    // against the one listed; Changed when the object is not listed.
    CloudRecord CloudRecordOf(List list, std::uint64_t syncId, double cloudTime) const;
    // Whether an object of the list with this sync id is listed.
    bool Lists(List list, std::uint64_t syncId) const;
    bool KnowsEveryCloudTime() const;
    bool IsEmpty() const { return m_times.empty(); }

    // Reads or writes the entries inside a chunk; false when they cannot be
    // read whole. Read, their cloud times are unknown.
    bool Transfer(CSerializable::Chunk& chunk);
    // The same for the known cloud times that differ from the times here,
    // then for the entries whose cloud time is unknown; read after
    // Transfer, they belong to entries it read. A chunk that ends before
    // the list of unknown ones is of the program of before.
    bool TransferCloudTimes(CSerializable::Chunk& chunk);

private:
    using Key = std::pair<List, std::uint64_t>;
    struct Times {
        double here = 0;
        std::optional<double> cloud;
    };

    std::map<Key, Times> m_times;
};
