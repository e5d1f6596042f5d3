/*
 * Keeps a map from list and sync id to a pair of times, and answers whether either side has moved
 * since that pair was stored. The recording methods fill or replace entries, and the queries only
 * look them up and compare. Storage takes two calls in a fixed order: Transfer rebuilds the map
 * with every cloud time unknown, then TransferCloudTimes fills those times in.
 */
#include "mapstore/sync/SyncBaseline.h"

#include "core/serialization/SerializableChunk.h"
#include "core/sync/Syncable.h"

namespace {

constexpr std::uint64_t kEntryBytes = 1 + 8 + 8;
constexpr std::uint8_t kListCount = 3;

using List = CSyncBaseline::List;
using Entries = std::map<std::pair<List, std::uint64_t>, double>;

// Reads or writes a u32 count and as many entries of u8 list, u64 sync id
// and f64 time.
bool TransferEntries(CSerializable::Chunk& chunk, Entries& entries)
{
    auto count = static_cast<std::uint32_t>(entries.size());
    if (!chunk.Transfer(count))
        return false;
    if (chunk.IsReading()) {
        entries.clear();
        // The count comes from the stored data, so it is checked at 17 bytes an entry before the
        // loop relies on it.
        if (!chunk.CanHold(count, kEntryBytes))
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t list = 0;
            std::uint64_t syncId = 0;
            double time = 0;
            // The list number is checked before the cast below, so no key can hold a value outside
            // the enumeration.
            if (!chunk.Transfer(list) || !chunk.Transfer(syncId) || !chunk.Transfer(time) || list >= kListCount)
                return false;
            entries[{ static_cast<List>(list), syncId }] = time;
        }
        return chunk.IsReading();
    }
    // Taken by copy: Transfer also reads into its argument, so it needs variables it may write to,
    // and the map's keys are const.
    for (auto [key, time] : entries) {
        auto list = static_cast<std::uint8_t>(key.first);
        std::uint64_t syncId = key.second;
        if (!chunk.Transfer(list) || !chunk.Transfer(syncId) || !chunk.Transfer(time))
            return false;
    }
    return chunk.IsWriting();
}

} // namespace

void CSyncBaseline::Record(List list, const CSyncable& object)
{
    Record(list, object, object.modified);
}

void CSyncBaseline::Record(List list, const CSyncable& object, double cloudTime)
{
    // Id 0 is left out because all objects without an id would share one key.
    if (!object.doNotSync && object.syncId != 0)
        m_times[{ list, object.syncId }] = { object.modified, cloudTime };
}

void CSyncBaseline::RecordUnknownCloud(List list, const CSyncable& object)
{
    if (!object.doNotSync && object.syncId != 0)
        m_times[{ list, object.syncId }] = { object.modified, std::nullopt };
}

void CSyncBaseline::RecordSent(const CSyncBaseline& sent, List list, const CSyncable& object, double cloudTime)
{
    // The time here comes from the snapshot, not from the object, so an edit made after sending
    // still counts. Sent at 100 and edited at 120, the entry keeps 100 and IsChanged stays true.
    const auto found = sent.m_times.find({ list, object.syncId });
    if (found != sent.m_times.end() && !object.doNotSync)
        m_times[found->first] = { found->second.here, cloudTime };
}

void CSyncBaseline::SetCloudTime(List list, const CSyncable& object, double cloudTime)
{
    if (const auto found = m_times.find({ list, object.syncId }); found != m_times.end())
        found->second.cloud = cloudTime;
}

void CSyncBaseline::CopyEntry(const CSyncBaseline& other, List list, const CSyncable& object)
{
    if (const auto found = other.m_times.find({ list, object.syncId }); found != other.m_times.end())
        m_times[found->first] = found->second;
}

void CSyncBaseline::Overlay(const CSyncBaseline& other)
{
    for (const auto& [key, times] : other.m_times)
        m_times[key] = times;
}

bool CSyncBaseline::IsChanged(List list, const CSyncable& object) const
{
    if (object.doNotSync)
        return false;
    const auto found = m_times.find({ list, object.syncId });
    return found == m_times.end() || found->second.here != object.modified;
}

CSyncBaseline::CloudRecord CSyncBaseline::CloudRecordOf(List list, std::uint64_t syncId, double cloudTime) const
{
    const auto found = m_times.find({ list, syncId });
    if (found == m_times.end())
        return CloudRecord::Changed;
    if (!found->second.cloud)
        return CloudRecord::Unknown;
    return *found->second.cloud == cloudTime ? CloudRecord::Agreed : CloudRecord::Changed;
}

bool CSyncBaseline::Lists(List list, std::uint64_t syncId) const
{
    return m_times.count({ list, syncId }) != 0;
}

bool CSyncBaseline::KnowsEveryCloudTime() const
{
    for (const auto& [key, times] : m_times) {
        if (!times.cloud)
            return false;
    }
    return true;
}

bool CSyncBaseline::Transfer(CSerializable::Chunk& chunk)
{
    Entries here;
    for (const auto& [key, times] : m_times)
        here[key] = times.here;
    // Reading goes into the local map first, so a failed read leaves the entries of this baseline
    // as they were.
    if (!TransferEntries(chunk, here))
        return false;
    if (chunk.IsReading()) {
        m_times.clear();
        for (const auto& [key, time] : here)
            m_times[key] = { time, std::nullopt };
    }
    return true;
}

bool CSyncBaseline::TransferCloudTimes(CSerializable::Chunk& chunk)
{
    Entries differing;
    Entries unknown;
    // When writing, an entry with 100 here and 100 in the cloud goes into neither list, and one
    // with 99 in the cloud goes into the first. When reading, both maps filled here are discarded,
    // as TransferEntries clears them.
    for (const auto& [key, times] : m_times) {
        if (!times.cloud)
            unknown[key] = times.here;
        else if (*times.cloud != times.here)
            differing[key] = *times.cloud;
    }
    if (!TransferEntries(chunk, differing))
        return false;
    if (chunk.IsWriting())
        return TransferEntries(chunk, unknown);
    for (const auto& [key, time] : differing) {
        // A time for an object that Transfer did not read is ignored.
        if (const auto found = m_times.find(key); found != m_times.end())
            found->second.cloud = time;
    }
    // The program of before listed no unknown times, and recorded the time
    // here for some records it had sent: only the times it listed as
    // differing are known.
    if (chunk.AtEnd())
        return true;
    if (!TransferEntries(chunk, unknown))
        return false;
    // Runs after the differing times are set, so an entry still without a cloud time and not
    // listed as unknown must have had equal times, and takes its time here.
    for (auto& [key, times] : m_times) {
        if (unknown.count(key))
            times.cloud.reset();
        else if (!times.cloud)
            times.cloud = times.here;
    }
    return true;
}
