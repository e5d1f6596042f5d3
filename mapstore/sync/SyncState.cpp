/*
 * Loads, saves and answers from the record of one account's syncs. Read takes the state file
 * whenever it exists and turns to the two older files only when it does not. Save writes a type id
 * chunk, then the chunk that Serialize handles in both directions, so that one function fixes the
 * field order. IsChanged and CloudRecordOf go by m_synced when it is set; without it they fall
 * back to the time alone or to Unknown. Complete changes memory only, so a Save must follow it.
 */
#include "mapstore/sync/SyncState.h"

#include "core/files/FileUtils.h"
#include "core/serialization/SerializableChunk.h"
#include "core/sync/Syncable.h"
#include "platform/FileSystem.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A sync time as stored: finite and not negative, else none.
double ValidTime(double time)
{
    // NaN, infinity and -5 all become 0, the value that stands for no completed sync.
    return std::isfinite(time) && time >= 0 ? time : 0.0;
}

// The time stamp of before: 8 bytes, one f64; 0 when missing or unreadable.
double ReadOldTimeStamp(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    double time = 0.0;
    // Any length other than 8 bytes counts as unreadable, so the copy below fills the whole double
    // and reads nothing past the buffer.
    if (!ReadFileBytes(path, bytes) || bytes.size() != sizeof time)
        return 0.0;
    std::memcpy(&time, bytes.data(), sizeof time);
    return ValidTime(time);
}

// The baseline file of before: one chunk holding its sync time and the
// baseline.
class COldBaselineFile : public CSerializable {
public:
    static constexpr std::uint32_t kFileTypeId = 0x5B1CBA5E;

    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        // False unless the stream is reading, so this class serves for loading only.
        return chunk.Transfer(syncTime) && baseline.Transfer(chunk) && stream.IsReading();
    }

    double syncTime = 0;
    CSyncBaseline baseline;
};

} // namespace

bool SyncNames::IsEmpty() const
{
    return replacedLocal.empty() && broughtBack.empty() && replacedInCloud.empty() && sentBack.empty()
        && removedIncomplete.empty();
}

bool SyncNames::Transfer(CSerializable::Chunk& chunk)
{
    // The order of this array is the order in the file; changing it would put names read from
    // existing files into the wrong lists.
    for (std::vector<std::string>* names :
        { &replacedLocal, &broughtBack, &replacedInCloud, &sentBack, &removedIncomplete }) {
        auto count = static_cast<std::uint32_t>(names->size());
        if (!chunk.Transfer(count))
            return false;
        // The count comes from the file, so it is checked before assign allocates: 1000 names need
        // at least 4000 bytes. The empty strings made here are then filled in place by the loop
        // that writing shares.
        if (chunk.IsReading()) {
            // A name takes its length at least.
            if (!chunk.CanHold(count, sizeof(std::uint32_t)))
                return false;
            names->assign(count, std::string());
        }
        for (std::string& name : *names) {
            if (!chunk.TransferString(name))
                return false;
        }
    }
    return true;
}

CSyncState CSyncState::Read(const Paths& paths, double now, Outcome& outcome)
{
    CSyncState state;
    if (PathExists(paths.state)) {
        if (state.LoadPath(paths.state, {}, kFileTypeId)) {
            state.m_proven = true;
            outcome = Outcome::Loaded;
            return state;
        }
        // Returns a fresh state, not the one a failed load may have partly filled. The older files
        // are not tried here.
        outcome = Outcome::Unreadable;
        return {};
    }
    outcome = Outcome::Missing;
    const double stamp = ReadOldTimeStamp(paths.oldTimeStamp);
    if (stamp == 0 || stamp > now)
        return state;
    state.lastSyncTime = stamp;
    COldBaselineFile old;
    // The older baseline counts only if its sync time equals the stamp exactly; otherwise it
    // belongs to another sync, and m_synced is emptied so that IsChanged compares modification
    // times with the stamp. Either way the state stays unproven.
    if (old.LoadPath(paths.oldBaseline, {}, COldBaselineFile::kFileTypeId) && old.syncTime == state.lastSyncTime)
        state.m_synced = std::move(old.baseline);
    else
        state.m_synced.reset();
    return state;
}

bool CSyncState::Save(const std::string& path)
{
    IOStream stream;
    if (!stream.OpenWrite(path, kPrivateFileMode))
        return false;
    {
        // The braces end this chunk before Serialize opens its own on the same stream.
        Chunk idChunk(stream);
        std::uint32_t typeId = kFileTypeId;
        idChunk.Transfer(typeId);
    }
    if (!Serialize(stream)) {
        stream.Discard();
        return false;
    }
    return stream.Close();
}

bool CSyncState::IsChanged(CSyncBaseline::List list, const CSyncable& object) const
{
    return m_synced ? m_synced->IsChanged(list, object) : object.IsModifiedSince(lastSyncTime);
}

CSyncBaseline::CloudRecord CSyncState::CloudRecordOf(
    CSyncBaseline::List list, std::uint64_t syncId, double cloudTime) const
{
    return m_synced ? m_synced->CloudRecordOf(list, syncId, cloudTime) : CSyncBaseline::CloudRecord::Unknown;
}

void CSyncState::Complete(double syncTime, CSyncBaseline baseline)
{
    lastSyncTime = syncTime;
    m_synced = std::move(baseline);
    inFlight.reset();
    m_proven = true;
}

bool CSyncState::Serialize(IOStream& stream)
{
    Chunk chunk(stream);
    // The file has no form for a missing baseline, so an empty one is written in its place or
    // filled by the read.
    if (!m_synced)
        m_synced.emplace();
    bool requestInFlight = inFlight.has_value();
    // Works on a copy, so reading leaves inFlight alone until the rest has been read. With no
    // request, a zero time and an empty baseline are still written after the flag.
    InFlight request = inFlight.value_or(InFlight {});
    if (!chunk.Transfer(lastSyncTime) || !m_synced->Transfer(chunk) || (stream.IsReading() && chunk.AtEnd())
        || !chunk.TransferFlag(requestInFlight) || !chunk.Transfer(request.syncTime) || !request.sent.Transfer(chunk))
        return false;
    // A state of before keeps no cloud times (they are unknown), nor names.
    if (!(stream.IsReading() && chunk.AtEnd()) && !m_synced->TransferCloudTimes(chunk))
        return false;
    // Cleared first because a chunk that ends here skips the transfer below, which would leave
    // names from before the read.
    if (stream.IsReading())
        untold = {};
    if (!(stream.IsReading() && chunk.AtEnd()) && !untold.Transfer(chunk))
        return false;
    if (stream.IsWriting())
        return true;
    lastSyncTime = ValidTime(lastSyncTime);
    inFlight.reset();
    if (requestInFlight)
        inFlight = std::move(request);
    return stream.IsReading();
}
