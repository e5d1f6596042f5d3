#include "overlays/tracks/TrackJournal.h"

#include <cstring>

namespace {

template <typename T> void Put(std::string& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T> bool Take(std::string_view& bytes, T& value)
{
    if (bytes.size() < sizeof value)
        return false;
    std::memcpy(&value, bytes.data(), sizeof value);
    bytes.remove_prefix(sizeof value);
    return true;
}

} // namespace

std::string TrackJournalEntry::Encode() const
{
    std::string bytes;
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), kMaxNameBytes));
    bytes.reserve(sizeof length + length + sizeof firstTime + sizeof point);
    Put(bytes, length);
    bytes.append(name, 0, length);
    Put(bytes, firstTime);
    Put(bytes, point);
    return bytes;
}

bool TrackJournalEntry::Decode(std::string_view record)
{
    std::uint32_t length = 0;
    if (!Take(record, length) || length > kMaxNameBytes || record.size() != length + sizeof firstTime + sizeof point)
        return false;
    name.assign(record.substr(0, length));
    record.remove_prefix(length);
    return Take(record, firstTime) && Take(record, point);
}
