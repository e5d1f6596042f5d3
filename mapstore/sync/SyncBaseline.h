#pragma once

#include "core/serialization/Serializable.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class CSyncable;

// What this device and an account last agreed on: for each object that
// synced, the modification time it had when it was last sent or received.
// An object whose time differs, or that is not listed, was changed on this
// device since. Times are only ever compared for equality, so no clock is
// compared with another: a record received from a device whose clock runs
// ahead is not taken for a change of this one.
//
// File (an object file, type id 0x5B1CBA5E): one chunk holding the sync
// time it belongs to (f64), a u32 count and as many entries of u8 list
// (0 marks, 1 routes, 2 tracks), u64 sync id and f64 modification time.
class CSyncBaseline : public CSerializable {
public:
    static constexpr std::uint32_t kFileTypeId = 0x5B1CBA5E;

    enum class List : std::uint8_t { Marks, Routes, Tracks };

    // Lists the object as it is now; an object that does not sync or has
    // no sync id yet is left out.
    void Record(List list, const CSyncable& object);
    // Lists the object as `other` lists it, when it does.
    void CopyEntry(const CSyncBaseline& other, List list, const CSyncable& object);
    // An object that syncs and whose time is not the one listed (or that is
    // not listed at all).
    bool IsChanged(List list, const CSyncable& object) const;

    // False when the file is missing or unreadable, or belongs to another
    // sync time than `syncTime`: the baseline is then empty.
    bool Load(const std::string& path, double syncTime);
    bool Save(const std::string& path, double syncTime);

    bool Serialize(IOStream& stream) override;

private:
    using Key = std::pair<List, std::uint64_t>;

    std::map<Key, double> m_times;
    double m_syncTime = 0;
};
