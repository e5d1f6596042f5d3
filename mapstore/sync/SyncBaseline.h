#pragma once

#include "core/serialization/Serializable.h"

#include <cstdint>
#include <map>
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
// ahead is not taken for a change of this one.
//
// Stored as a u32 count and as many entries of u8 list (0 marks, 1 routes,
// 2 tracks), u64 sync id and f64 modification time here; the cloud's times
// that differ from those follow apart, in entries of the same form.
class CSyncBaseline {
public:
    enum class List : std::uint8_t { Marks, Routes, Tracks };

    // Lists the object as it is now, the cloud's record alike; an object
    // that does not sync or has no sync id yet is left out.
    void Record(List list, const CSyncable& object);
    // The same, the cloud's record of it dated `cloudTime`.
    void Record(List list, const CSyncable& object, double cloudTime);
    // Lists the object as `other` lists it, when it does.
    void CopyEntry(const CSyncBaseline& other, List list, const CSyncable& object);
    // Every entry of `other`, over this one's of the same objects.
    void Overlay(const CSyncBaseline& other);
    // An object that syncs and whose time is not the one listed (or that is
    // not listed at all).
    bool IsChanged(List list, const CSyncable& object) const;
    // Whether the cloud's record of the object of this id, dated
    // `cloudTime`, is the one listed.
    bool HoldsCloudRecord(List list, std::uint64_t syncId, double cloudTime) const;
    // Whether an object of the list with this sync id is listed.
    bool Lists(List list, std::uint64_t syncId) const;
    bool IsEmpty() const { return m_times.empty(); }

    // Reads or writes the entries inside a chunk; false when they cannot be
    // read whole.
    bool Transfer(CSerializable::Chunk& chunk);
    // The same for the cloud's times that differ from the times here; read
    // after Transfer, they belong to entries it read.
    bool TransferCloudTimes(CSerializable::Chunk& chunk);

private:
    using Key = std::pair<List, std::uint64_t>;
    struct Times {
        double here = 0;
        double cloud = 0;
    };

    std::map<Key, Times> m_times;
};
