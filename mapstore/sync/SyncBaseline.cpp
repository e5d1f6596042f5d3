#include "mapstore/sync/SyncBaseline.h"

#include "core/serialization/SerializableChunk.h"
#include "core/sync/Syncable.h"

namespace {

constexpr std::uint64_t kEntryBytes = 1 + 8 + 8;
constexpr std::uint8_t kListCount = 3;

} // namespace

void CSyncBaseline::Record(List list, const CSyncable& object)
{
    if (!object.doNotSync && object.syncId != 0)
        m_times[{ list, object.syncId }] = object.modified;
}

void CSyncBaseline::CopyEntry(const CSyncBaseline& other, List list, const CSyncable& object)
{
    if (const auto found = other.m_times.find({ list, object.syncId }); found != other.m_times.end())
        m_times[found->first] = found->second;
}

bool CSyncBaseline::IsChanged(List list, const CSyncable& object) const
{
    if (object.doNotSync)
        return false;
    const auto found = m_times.find({ list, object.syncId });
    return found == m_times.end() || found->second != object.modified;
}

bool CSyncBaseline::Lists(List list, std::uint64_t syncId) const
{
    return m_times.count({ list, syncId }) != 0;
}

bool CSyncBaseline::Transfer(CSerializable::Chunk& chunk)
{
    auto count = static_cast<std::uint32_t>(m_times.size());
    if (!chunk.Transfer(count))
        return false;
    if (chunk.IsReading()) {
        m_times.clear();
        if (!chunk.CanHold(count, kEntryBytes))
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t list = 0;
            std::uint64_t syncId = 0;
            double modified = 0;
            if (!chunk.Transfer(list) || !chunk.Transfer(syncId) || !chunk.Transfer(modified) || list >= kListCount)
                return false;
            m_times[{ static_cast<List>(list), syncId }] = modified;
        }
        return chunk.IsReading();
    }
    for (auto [key, modified] : m_times) {
        auto list = static_cast<std::uint8_t>(key.first);
        std::uint64_t syncId = key.second;
        if (!chunk.Transfer(list) || !chunk.Transfer(syncId) || !chunk.Transfer(modified))
            return false;
    }
    return chunk.IsWriting();
}
