/*
 * Packs one recorded point with its track's key into a byte string and unpacks it again. Both
 * directions copy the values' memory as it stands, in the same order, so a change to a field's
 * type or to TrackPoint's layout changes the record format.
 */
#include "overlays/tracks/TrackJournal.h"

#include <cstring>

namespace {

template <typename T> void Put(std::string& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// With too few bytes left it changes neither argument, which lets Decode try for the optional last
// byte.
template <typename T> bool Take(std::string_view& bytes, T& value)
{
    if (bytes.size() < sizeof value)
        return false;
    std::memcpy(&value, bytes.data(), sizeof value);
    bytes.remove_prefix(sizeof value);
    return true;
}

constexpr std::uint8_t kDoNotSync = 1;
constexpr std::uint8_t kSimulation = 2;

} // namespace

std::string TrackJournalEntry::Encode() const
{
    std::string bytes;
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), kMaxNameBytes));
    bytes.reserve(sizeof length + length + sizeof firstTime + sizeof point + 1);
    Put(bytes, length);
    bytes.append(name, 0, length);
    Put(bytes, firstTime);
    Put(bytes, point);
    if (kind) {
        const auto flags
            = static_cast<std::uint8_t>((kind->doNotSync ? kDoNotSync : 0) | (kind->simulation ? kSimulation : 0));
        Put(bytes, flags);
    }
    return bytes;
}

bool TrackJournalEntry::Decode(std::string_view record)
{
    std::uint32_t length = 0;
    if (!Take(record, length) || length > kMaxNameBytes)
        return false;
    // The size must match exactly: with a 5-byte name, 5 + 8 + 32 = 45 bytes follow the length, or
    // 46 with the flags.
    const std::size_t olderSize = length + sizeof firstTime + sizeof point;
    if (record.size() != olderSize && record.size() != olderSize + 1)
        return false;
    name.assign(record.substr(0, length));
    record.remove_prefix(length);
    if (!Take(record, firstTime) || !Take(record, point))
        return false;
    std::uint8_t flags = 0;
    if (Take(record, flags))
        kind = Kind { (flags & kDoNotSync) != 0, (flags & kSimulation) != 0 };
    else
        kind.reset();
    return true;
}
