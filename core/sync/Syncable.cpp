/*
 * Maintains the state that synchronised objects share: flags, times, category path and sync id.
 * Category, lock and do-not-sync edits and deletion stamp the modification time, which
 * IsModifiedSince compares with a given time; visibility changes do not. A deleted object remains
 * as a hidden tombstone, and SerializeSync restores that pairing both before the transfer and
 * after it. A sync id of 0 means that none has been given yet, so generation and deletion treat 0
 * specially.
 */
#include "core/sync/Syncable.h"

#include "core/heartbeat/Heartbeat.h"
#include "core/serialization/SerializableChunk.h"
#include "core/text/StringUtils.h"
#include "core/text/TextMatch.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QHash>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cmath>

namespace {

constexpr char kSyncIdTag[] = "vtid:";
constexpr char kCategorySeparator = ':';

// A number for this installation; lowers the chance that two devices make
// the same id in the same millisecond.
std::uint32_t DeviceNumber()
{
    static const std::uint32_t number = [] {
        // Hashing the machine id and host name gives the same number at each start; the random
        // fallback holds for this run only.
        const QByteArray id = QSysInfo::machineUniqueId() + QSysInfo::machineHostName().toUtf8();
        return id.isEmpty() ? QRandomGenerator::global()->generate() : static_cast<std::uint32_t>(qHash(id));
    }();
    return number;
}

} // namespace

std::string FitCategoryPath(std::string path)
{
    if (path.size() <= CSerializable::Chunk::kMaxStringLength)
        return path;
    CutUtf8(path, CSerializable::Chunk::kMaxStringLength);
    // The cut can fall just behind a separator, which would leave an empty last level.
    while (!path.empty() && path.back() == kCategorySeparator)
        path.pop_back();
    return path;
}

std::optional<std::string> RenamedCategoryPath(
    const std::string& category, const std::string& newPath, const std::string& oldPath)
{
    // An empty old path is a prefix of every category and would match them all.
    if (oldPath.empty() || !category.starts_with(oldPath))
        return std::nullopt;
    if (category.size() > oldPath.size() && category[oldPath.size()] != kCategorySeparator)
        return std::nullopt;
    // The levels below the renamed one, with their leading separator.
    std::string below = category.substr(oldPath.size());
    // Removing "Sea" from "Sea:North" leaves ":North"; dropping the separator makes "North" a top
    // level.
    if (newPath.empty() && !below.empty())
        below.erase(0, 1);
    return FitCategoryPath(newPath + below);
}

// Members initialise in declaration order, modified before created, so both times come from a
// single clock reading.
CSyncable::CSyncable()
    : modified(HeartbeatNow())
    , created(modified)
{ }

bool CSyncable::GrowBounds(CBounds&) const
{
    return false;
}

std::string CSyncable::GetDescription(const CLocalFrame&) const
{
    return {};
}

bool CSyncable::WriteGpxElement(std::FILE* file) const
{
    return std::fputs("<!-- Don't know how to write object -->\n", file) >= 0;
}

void CSyncable::Touch()
{
    modified = HeartbeatNow();
}

void CSyncable::MarkDeleted()
{
    deleted = true;
    // Set directly, because SetVisible ignores an object already marked deleted.
    visible = false;
    Touch();
    if (syncId == 0)
        doNotSync = true;
}

void CSyncable::Undelete()
{
    deleted = false;
    visible = true;
    Touch();
}

bool CSyncable::IsModifiedSince(double time) const
{
    return !doNotSync && modified > time;
}

std::uint64_t CSyncable::NewSyncId()
{
    const auto milliseconds = static_cast<std::uint64_t>(std::llround(NowSeconds() * 1000.0));
    const std::uint64_t random = QRandomGenerator::global()->generate64() & 0xFFFFFFFFu;
    const std::uint64_t device = DeviceNumber();
    // The device number lands in bits 32 to 63 and the random number in bits 16 to 47, overlapping
    // it by 16 bits; the lowest 16 bits come from the milliseconds alone.
    return milliseconds ^ (((device << 16) ^ random) << 16);
}

std::uint64_t CSyncable::GetSyncId()
{
    // The mixed bits can come out as 0, which means "no id", so it draws again.
    while (syncId == 0)
        syncId = NewSyncId();
    return syncId;
}

std::string CSyncable::SyncIdText()
{
    return FormatString("%s%llX", kSyncIdTag, static_cast<unsigned long long>(GetSyncId()));
}

std::uint64_t CSyncable::ParseSyncId(const std::string& text)
{
    const auto tag = text.find(kSyncIdTag);
    if (tag == std::string::npos)
        return 0;
    std::uint64_t id = 0;
    for (std::size_t i = tag + sizeof kSyncIdTag - 1; i < text.size(); ++i) {
        const char c = text[i];
        if (!IsHexDigit(c))
            break;
        // With the top four bits in use another digit would push them out, so a 17th significant
        // digit gives the largest value. Leading zeros do not count towards this.
        if (id >> 60)
            return UINT64_MAX;
        id = (id << 4) | static_cast<std::uint64_t>(HexDigitValue(c));
    }
    return id;
}

void CSyncable::SetCategory(const std::string& path)
{
    category = FitCategoryPath(path);
    Touch();
}

bool CSyncable::RenameCategoryPrefix(const std::string& newPath, const std::string& oldPath)
{
    std::optional<std::string> renamed = RenamedCategoryPath(category, newPath, oldPath);
    if (!renamed)
        return false;
    category = std::move(*renamed);
    Touch();
    return true;
}

void CSyncable::SetVisible(bool flag)
{
    // Keeps a tombstone hidden; Undelete is the way to show it again.
    if (!deleted)
        visible = flag;
}

void CSyncable::SetLocked(bool flag)
{
    if (flag != locked && !deleted) {
        locked = flag;
        Touch();
    }
}

void CSyncable::SetDoNotSync(bool flag)
{
    if (flag != doNotSync && !deleted) {
        doNotSync = flag;
        Touch();
    }
}

bool CSyncable::MatchesText(const std::string& upperText) const
{
    return ContainsNoCase(name, upperText) || ContainsNoCase(comment, upperText);
}

bool CSyncable::SerializeSync(IOStream& stream)
{
    const bool reading = stream.IsReading();
    if (deleted)
        visible = false;
    Chunk chunk(stream);
    // The order of the calls is the stored layout, and the chain stops at the first field that
    // fails.
    const bool transferred = chunk.Transfer(syncId) && chunk.TransferFlag(doNotSync) && chunk.Transfer(modified)
        && chunk.TransferFlag(deleted) && chunk.Transfer(created) && chunk.TransferFlag(visible)
        && chunk.TransferFlag(locked);
    // Keeps an object read from a file from being created later than it was modified.
    if (reading && created > modified)
        created = modified;
    // Repeated because reading may have just set both deleted and visible.
    if (deleted)
        visible = false;
    return transferred;
}

bool CSyncable::SerializeSyncIn(Chunk& record)
{
    IOStream& stream = record.Stream();
    if (stream.IsReading()) {
        // A record ending here, or going on with something other than a chunk, has no sync fields:
        // that counts as success and the current values stay.
        if (record.AtEnd())
            return true;
        std::uint8_t tag = 0;
        if (!stream.PeekByte(tag))
            return false;
        if (tag != Chunk::kTag)
            return true;
    }
    return SerializeSync(stream);
}
