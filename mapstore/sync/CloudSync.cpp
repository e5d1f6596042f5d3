#include "mapstore/sync/CloudSync.h"

#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/serialization/SerializableChunk.h"
#include "core/serialization/SerializableStream.h"
#include "core/sync/SyncData.h"
#include "core/text/StringUtils.h"
#include "core/web/Endpoints.h"
#include "core/web/WebBinaryCGI.h"
#include "mapstore/account/CloudAccount.h"
#include "mapstore/account/SignInCheck.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "shell/Busy.h"
#include "shell/MessageBoxes.h"
#include "shell/UserData.h"

#include <QCryptographicHash>

#include <unistd.h>

#include <unordered_map>

namespace {

using IOStream = CSerializable::IOStream;
using Chunk = CSerializable::Chunk;

constexpr char kSyncFileName[] = "/file.vtsync";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr char kBusyText[] = "Cloud Sync";
constexpr char kReportTitle[] = "Cloud Sync";
constexpr char kSyncError[] = "Sync Error";
constexpr char kSyncFailed[] = "Sync Failed";
constexpr char kUnableToWrite[] = "Unable to write to local file";
constexpr char kStateUnreadableText[]
    = "\nThis device's record of the last sync could not be read: the cloud's copies were fetched first";
constexpr char kStateUnsavedText[]
    = "\nThis device's record of this sync could not be saved: it is kept until the program ends";
constexpr qsizetype kStampHashDigits = 8;
// A line of the report names this many objects.
constexpr std::size_t kMostNamed = 3;
// Objects are sent dated this much before the sync time, so that a record
// the service kept of a request comes back known for this device's own.
constexpr double kSentAge = 0.1;

// A sync in the clock tick of the last one is this much later.
constexpr double kSameTickSeconds = 1.0;
constexpr double kSyncTimeStep = 0.001;

void DeleteSyncFile(const std::string& path)
{
    unlink(path.c_str());
    unlink((path + kTemporarySuffix).c_str());
}

using Listed = CSyncBaseline::List;

// The objects of a list that `isChanged` picks, in list order.
template <typename List>
void AddChanged(const List& list, Listed listed, const std::function<bool(Listed, const CSyncable&)>& isChanged,
    std::vector<CSyncable*>& changed)
{
    for (const auto& object : list) {
        if (isChanged(listed, *object))
            changed.push_back(object.get());
    }
}

// Every mark, route and track, with its list.
void ForEachListed(const std::function<void(Listed, const CSyncable&)>& visit)
{
    for (const auto& mark : MarkManager().GetMarks())
        visit(Listed::Marks, *mark);
    for (const auto& route : MarkManager().GetRoutes())
        visit(Listed::Routes, *route);
    for (const auto& track : TrackManager().Tracks())
        visit(Listed::Tracks, *track);
}

// The objects of a request as it sends them, by their own times, the
// cloud's records dated as the request dates them.
CSyncBaseline SentBaseline(const std::vector<CSyncable*>& marks, const std::vector<CSyncable*>& routes,
    const std::vector<CSyncable*>& tracks, double sentTime)
{
    CSyncBaseline sent;
    const auto record = [&sent, sentTime](Listed listed, const std::vector<CSyncable*>& objects) {
        for (const CSyncable* object : objects)
            sent.Record(listed, *object, sentTime);
    };
    record(Listed::Marks, marks);
    record(Listed::Routes, routes);
    record(Listed::Tracks, tracks);
    return sent;
}

// What the merge of one list needs of its manager.
template <typename Object> struct SyncedList {
    Listed listed;
    std::vector<Object*> objects; // in list order
    std::function<std::unique_ptr<Object>()> make;
    std::function<Object&(std::unique_ptr<Object>)> append;
    // The flag that says this device navigates with the object; null when
    // the object has none.
    std::function<bool*(Object&)> navigationFlag;
    // A candidate of the clean-up: a tombstone, or an object not worth keeping.
    std::function<bool(const Object&)> isLeftover;
    std::function<std::size_t(const std::function<bool(const Object&)>&)> eraseIf;
    // A record was applied: the manager's file has to be written.
    std::function<void()> changed;
};

template <typename List> auto Pointers(const List& list)
{
    std::vector<typename List::value_type::element_type*> pointers;
    pointers.reserve(list.size());
    for (const auto& object : list)
        pointers.push_back(object.get());
    return pointers;
}

// Reads one record into the object; true when it was read whole and ends
// within the list's chunk.
bool ReadRecord(CSyncable& object, IOStream& stream, std::int64_t end)
{
    return object.SerializeForSync(stream) && stream.IsReading() && stream.Offset() <= end;
}

// Reads a record into a kept object, the sync id the list gives it. The
// navigation stays this device's own: a record neither starts nor ends it.
template <typename Object>
bool ApplyRecord(
    Object& object, std::uint64_t id, SyncedList<Object>& list, IOStream& stream, std::int64_t at, std::int64_t end)
{
    bool* navigating = list.navigationFlag(object);
    const bool wasNavigating = navigating && *navigating;
    if (!stream.SeekRead(at) || !ReadRecord(object, stream, end))
        return false;
    if (navigating)
        *navigating = wasNavigating;
    object.SetSyncId(id);
    return true;
}

// The object's sync form but its time stamps (creation and modification),
// as bytes; empty when it cannot be written.
std::string ContentOf(CSyncable& object)
{
    const double created = object.created;
    const double modified = object.modified;
    object.created = 0;
    object.modified = 0;
    IOStream stream;
    stream.OpenWriteInMemory();
    const bool written = object.SerializeForSync(stream) && stream.IsWriting();
    object.created = created;
    object.modified = modified;
    return written ? stream.WrittenInMemory() : std::string();
}

// What the merge compares each record with: the objects as the request
// left them, the baseline the sync builds, the request that was in flight
// when a fetch began, whose records that come back are this device's own,
// and the last completed sync, the common ancestor of the local copy and
// the cloud's.
struct MergeBaselines {
    const CSyncBaseline& atRequest;
    CSyncBaseline& synced;
    const CSyncState::InFlight* ownRequest;
    const CSyncState& last;
    // A cloud time the last sync does not know is of the record agreed on.
    bool unknownCloudIsAgreed;
    // The serials of the objects to send over the cloud's copies.
    const std::set<std::uint64_t>& sendOver;
};

// A record of the request in flight, as it sent it: what the user changed
// since stays, and the record counts nowhere.
bool IsOwnRecord(const MergeBaselines& baselines, Listed listed, std::uint64_t id, const CSyncable& record)
{
    const CSyncState::InFlight* own = baselines.ownRequest;
    return own && own->sent.Lists(listed, id) && record.modified == own->syncTime - kSentAge;
}

// Whether the user changed the object here since the copy that the cloud's
// record of it follows: the one the last completed sync agreed on, or, for
// an object that the request in flight sent first, the one it sent (the
// cloud holds a record of it only when the service kept that request).
bool ChangedHere(const MergeBaselines& baselines, Listed listed, const CSyncable& local)
{
    const CSyncState::InFlight* own = baselines.ownRequest;
    const CSyncBaseline* last = baselines.last.Baseline();
    if (own && last && own->sent.Lists(listed, local.syncId) && !last->Lists(listed, local.syncId))
        return own->sent.IsChanged(listed, local);
    return baselines.last.IsChanged(listed, local);
}

// Whether the cloud's record of the object, dated `cloudTime`, is the one
// the last completed sync agreed on.
bool IsAgreedRecord(const MergeBaselines& baselines, Listed listed, std::uint64_t id, double cloudTime)
{
    switch (baselines.last.CloudRecordOf(listed, id, cloudTime)) {
    case CSyncBaseline::CloudRecord::Agreed:
        return true;
    case CSyncBaseline::CloudRecord::Changed:
        return false;
    case CSyncBaseline::CloudRecord::Unknown:
        return baselines.unknownCloudIsAgreed;
    }
    return false;
}

// Whether the two copies differ only in their time stamps; the
// navigation is the device's own.
template <typename Object> bool SameContent(Object& local, Object& incoming, SyncedList<Object>& list)
{
    bool* navigating = list.navigationFlag(local);
    const bool wasNavigating = navigating && *navigating;
    if (navigating)
        *navigating = *list.navigationFlag(incoming);
    const std::string content = ContentOf(local);
    if (navigating)
        *navigating = wasNavigating;
    return !content.empty() && content == ContentOf(incoming);
}

// Names the cloud's copy that this device's goes over.
void NameReplacedInCloud(const CSyncable& local, const CSyncable& cloud, CCloudSync::Counts& counts)
{
    if (cloud.deleted)
        counts.named.sentBack.push_back(local.name);
    else
        counts.named.replacedInCloud.push_back(cloud.name);
}

// Merges one list of the reply (the stream at its count): every record is
// read whole into a temporary object first, so that a damaged record
// changes nothing; it then becomes a new object of the list, or is read
// again into the local object of its id, unless that object does not sync
// or the record is the device's own. A local copy the user changed while
// the sync ran, or that is to go over the cloud's, stays, and the cloud's
// copy it goes over is named. Against the last completed sync: a local
// copy the user changed since stays (to be sent) when the cloud's record
// is still the one agreed on, and when both changed the cloud's wins and
// the report names the local one, unless the two differ only in their
// times. What a record brings is listed in the baseline the sync builds;
// it counts as received only when it changed more than the times here.
// Afterwards the leftovers the cloud agrees on go, but a tombstone that
// changed while the sync ran and a route or track not completed, while
// recent.
template <typename Object>
bool MergeList(
    Chunk& chunk, SyncedList<Object>& list, double syncTime, CCloudSync::Counts& counts, MergeBaselines baselines)
{
    IOStream& stream = chunk.Stream();
    std::uint32_t count = 0;
    if (chunk.AtEnd() || !chunk.Transfer(count) || count > CCloudSync::kMaxRecords)
        return false;
    if (count == 0)
        return true;
    const std::int64_t end = stream.Offset() + chunk.BytesLeft();
    std::unordered_map<std::uint64_t, Object*> index;
    for (Object* object : list.objects) {
        if (object->syncId != 0)
            index[object->syncId] = object;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t id = 0;
        if (chunk.AtEnd() || !chunk.Transfer(id) || id == 0)
            return false;
        const std::int64_t at = stream.Offset();
        std::unique_ptr<Object> incoming = list.make();
        if (!ReadRecord(*incoming, stream, end))
            return false;
        const auto found = index.find(id);
        if (found == index.end()) {
            if (bool* navigating = list.navigationFlag(*incoming))
                *navigating = false;
            incoming->SetSyncId(id);
            Object& added = list.append(std::move(incoming));
            index[id] = &added;
            baselines.synced.Record(list.listed, added);
            added.NotifyChanged(COverlayObject::kGeometryChanged);
            list.changed();
            if (!added.deleted)
                ++counts.received;
            continue;
        }
        Object& local = *found->second;
        if (IsOwnRecord(baselines, list.listed, id, *incoming)) {
            baselines.synced.RecordSent(baselines.ownRequest->sent, list.listed, local, incoming->modified);
            continue;
        }
        if (local.doNotSync)
            continue;
        incoming->SetSyncId(id);
        const bool cloudChanged = !IsAgreedRecord(baselines, list.listed, id, incoming->modified);
        const bool differs = !SameContent(local, *incoming, list);
        if (baselines.atRequest.IsChanged(list.listed, local) || baselines.sendOver.count(local.Serial())) {
            if (cloudChanged && differs)
                NameReplacedInCloud(local, *incoming, counts);
            baselines.synced.SetCloudTime(list.listed, local, incoming->modified);
            continue;
        }
        if (ChangedHere(baselines, list.listed, local)) {
            if (!cloudChanged)
                continue;
            if (!differs) {
                baselines.synced.Record(list.listed, local, incoming->modified);
                continue;
            }
            if (!local.deleted)
                counts.named.replacedLocal.push_back(local.name);
            else if (!incoming->deleted)
                counts.named.broughtBack.push_back(incoming->name);
        }
        const bool wasLive = !local.deleted;
        if (!ApplyRecord(local, id, list, stream, at, end))
            return false;
        baselines.synced.Record(list.listed, local);
        list.changed();
        if (!differs)
            continue;
        local.NotifyChanged(COverlayObject::kGeometryChanged);
        if (!local.deleted)
            ++counts.received;
        else if (wasLive)
            ++counts.localDeletions;
    }
    // A leftover the cloud has not agreed on yet (a tombstone a fetch found
    // unsent) stays until it is sent. A route or track the user has not
    // completed stays while recent, as a save keeps it, so that the device
    // that made it and those that received it keep it alike.
    const double keepSince = AgeingClockNow() - CCloudSync::kKeepLeftoverSeconds;
    const CSyncBaseline& synced = baselines.synced;
    list.eraseIf([&list, &synced, &counts, syncTime, keepSince](const Object& object) {
        const double changedSince = object.deleted ? syncTime : 0.0;
        const bool erased = list.isLeftover(object) && !synced.IsChanged(list.listed, object)
            && !(object.IsModifiedSince(changedSince) && object.modified > keepSince);
        if (erased && !object.deleted && !object.doNotSync)
            counts.named.removedIncomplete.push_back(object.name);
        return erased;
    });
    return true;
}

// A line of the report naming the first few objects, or none.
std::string NamesLine(const char* heading, const std::vector<std::string>& names)
{
    if (names.empty())
        return {};
    std::string line = std::string("\n") + heading;
    for (std::size_t i = 0; i < names.size() && i < kMostNamed; ++i)
        line += (i > 0 ? ", " : "") + names[i];
    if (names.size() > kMostNamed)
        line += FormatString(" and %zu more", names.size() - kMostNamed);
    return line;
}

// The reply's header: its check and the two values it carries.
bool ReadReplyHeader(IOStream& stream)
{
    Chunk header(stream);
    std::uint32_t check = 0;
    std::uint32_t first = 0;
    std::int32_t second = 0;
    return stream.IsReading() && !header.AtEnd() && header.Transfer(check) && check == CCloudSync::kReplyCheck
        && header.Transfer(first) && header.Transfer(second);
}

CCloudSync::StepHook& StepHookSlot()
{
    static CCloudSync::StepHook hook;
    return hook;
}

} // namespace

CCloudSync& CloudSync()
{
    static CCloudSync sync;
    return sync;
}

void DoCloudSync(VT_HWND owner, std::function<void()> done)
{
    CloudSync().DoCloudSync(owner, std::move(done));
}

void SyncAllFromCloud(VT_HWND owner, std::function<void()> done)
{
    CloudSync().SyncAllFromCloud(owner, std::move(done));
}

void SendOverCloud(VT_HWND owner, std::set<std::uint64_t> serials, std::function<void()> done)
{
    CloudSync().SendOverCloud(owner, std::move(serials), std::move(done));
}

void DeleteLeftoverSyncFile()
{
    DeleteSyncFile(CCloudSync::SyncFilePath());
}

void CCloudSync::SetStepHook(StepHook hook)
{
    StepHookSlot() = std::move(hook);
}

void CCloudSync::Tell(Step step) const
{
    if (const StepHook& hook = StepHookSlot())
        hook(CurrentPhase(), step);
}

std::string CCloudSync::SyncFilePath()
{
    return SyncDataPath() + kSyncFileName;
}

std::string CCloudSync::AccountFilePath(const char* prefix, const std::string& identity)
{
    const QByteArray hash
        = QCryptographicHash::hash(QByteArray::fromStdString(identity), QCryptographicHash::Sha256).toHex();
    return SyncDataPath() + "/" + prefix + "." + SafeFileName(identity) + "."
        + hash.left(kStampHashDigits).toStdString();
}

CSyncState::Paths CCloudSync::StatePaths(const std::string& identity)
{
    return { AccountFilePath("state", identity), AccountFilePath("time", identity),
        AccountFilePath("synced", identity) };
}

void CCloudSync::DoCloudSync(VT_HWND owner, std::function<void()> done)
{
    Start(owner, std::move(done), kOrdinarySync, {});
}

void CCloudSync::SyncAllFromCloud(VT_HWND owner, std::function<void()> done)
{
    Start(owner, std::move(done), kFullSyncFromCloud, {});
}

void CCloudSync::SendOverCloud(VT_HWND owner, std::set<std::uint64_t> serials, std::function<void()> done)
{
    Start(owner, std::move(done), kOrdinarySync, std::move(serials));
}

void CCloudSync::Start(VT_HWND owner, std::function<void()> done, std::uint32_t mode, std::set<std::uint64_t> sendOver)
{
    if (m_running) {
        MessageBoxInfo(owner, kReportTitle, "Cloud sync is already running");
        return;
    }
    m_running = true;
    m_done = std::move(done);
    m_mode = mode;
    m_sendOver = std::move(sendOver);
    // The owner may go while the sign-in or the request waits.
    CloudAccount().SignIn(owner, [this, owner](bool signedIn) {
        if (signedIn)
            Begin(owner);
        else
            End();
    });
}

void CCloudSync::Begin(VT_HWND owner)
{
    m_counts = {};
    m_identity = CloudAccount().Identity();
    m_stateUnreadable = false;
    m_stateUnsaved = false;
    m_changesFetched = false;
    if (!TakeKeptState()) {
        CSyncState::Outcome outcome = CSyncState::Outcome::Missing;
        m_state = CSyncState::Read(StatePaths(m_identity), HeartbeatNow(), outcome);
        m_stateUnreadable = outcome == CSyncState::Outcome::Unreadable;
    }
    // What a sync cut short merged and could not tell is told now.
    m_counts.named = m_state.untold;
    // A full sync whose last sync cannot tell by their times which of the
    // cloud's records it agreed on takes the changes since that sync first.
    const bool changesFirst
        = m_mode != kFullSyncFromCloud || (m_state.lastSyncTime > 0 && !m_state.KnowsEveryCloudTime());
    Fetch(owner, changesFirst ? Request::Changes : Request::Everything);
}

bool CCloudSync::TakeKeptState()
{
    const auto kept = m_keptStates.find(m_identity);
    if (kept == m_keptStates.end())
        return false;
    // Gone with the sync data.
    if (kept->second.deletions != SyncDataDeletions()) {
        m_keptStates.erase(kept);
        return false;
    }
    m_state = kept->second.state;
    return true;
}

double CCloudSync::PreviousSyncTime() const
{
    if (m_request == Request::Everything)
        return 0.0;
    // A stamp of a sync made while the clock was ahead would leave out
    // every change until the clock passes it.
    return m_state.lastSyncTime > m_syncTime ? 0.0 : m_state.lastSyncTime;
}

double CCloudSync::NextSyncTime() const
{
    // The service tells requests apart by their sync times: a request in
    // the clock tick of the last one (one after a fetch) follows it.
    const double now = HeartbeatNow();
    const double last = m_state.lastSyncTime;
    return now <= last && last < now + kSameTickSeconds ? last + kSyncTimeStep : now;
}

void CCloudSync::Fetch(VT_HWND owner, Request request)
{
    m_request = request;
    on_signed_in(owner, {}, {}, {});
}

void CCloudSync::SendChanges(VT_HWND owner)
{
    m_request = Request::Send;
    const auto isChanged = [this](Listed listed, const CSyncable& object) { return m_state.IsChanged(listed, object); };
    std::vector<CSyncable*> marks;
    std::vector<CSyncable*> routes;
    std::vector<CSyncable*> tracks;
    AddChanged(MarkManager().GetMarks(), Listed::Marks, isChanged, marks);
    AddChanged(MarkManager().GetRoutes(), Listed::Routes, isChanged, routes);
    AddChanged(TrackManager().Tracks(), Listed::Tracks, isChanged, tracks);
    on_signed_in(owner, marks, routes, tracks);
}

bool CCloudSync::AnyChanged() const
{
    bool changed = false;
    ForEachListed([this, &changed](Listed listed, const CSyncable& object) {
        changed = changed || m_state.IsChanged(listed, object);
    });
    return changed;
}

CSyncBaseline CCloudSync::Snapshot() const
{
    CSyncBaseline snapshot;
    ForEachListed([&snapshot](Listed list, const CSyncable& object) { snapshot.Record(list, object); });
    return snapshot;
}

CSyncBaseline CCloudSync::AgreedObjects() const
{
    CSyncBaseline agreed;
    const CSyncBaseline* last = m_state.Baseline();
    ForEachListed([this, last, &agreed](Listed list, const CSyncable& object) {
        if (last)
            agreed.CopyEntry(*last, list, object);
        else if (!m_state.IsChanged(list, object))
            agreed.RecordUnknownCloud(list, object);
    });
    return agreed;
}

void CCloudSync::BeginMerge(double syncTime)
{
    m_counts = {};
    m_syncTime = syncTime;
    m_request = Request::Send;
    m_atRequest = Snapshot();
    m_synced = AgreedObjects();
}

void CCloudSync::on_signed_in(VT_HWND owner, const std::vector<CSyncable*>& marks,
    const std::vector<CSyncable*>& routes, const std::vector<CSyncable*>& tracks)
{
    m_running = true;
    m_syncTime = NextSyncTime();
    if (!WriteRequest(marks, routes, tracks)) {
        Fail(owner, kSyncError, kUnableToWrite);
        return;
    }
    // What the request sends, sync ids made for it included, reaches disk
    // before it goes: a program ended after the service kept it would
    // otherwise send an older copy over it, or send it again under new ids.
    const bool sends = !marks.empty() || !routes.empty() || !tracks.empty();
    if (!marks.empty())
        MarkManager().SetMarksDirty();
    if (!routes.empty())
        MarkManager().SetRoutesDirty();
    if (!tracks.empty())
        TrackManager().MarkChanged();
    if (sends && !SaveAllUserData()) {
        Fail(owner, kSyncError, kUnableToWrite);
        return;
    }
    // As the request leaves them, sync ids made: what the reply may
    // overwrite unless the user changes it meanwhile. The sync agrees with
    // the cloud on what the last one agreed on, and on what it sends.
    CSyncBaseline asSent = SentBaseline(marks, routes, tracks, m_syncTime - kSentAge);
    m_atRequest = Snapshot();
    m_synced = AgreedObjects();
    m_synced.Overlay(asSent);
    // Once the reply may be merged, a state that claims no request in
    // flight would take what arrives for this device's own changes.
    if (sends && !MarkInFlight(std::move(asSent))) {
        Fail(owner, kSyncError, kUnableToWrite);
        return;
    }
    Tell(Step::RequestWritten);

    BeginBusy(kBusyText);
    const WebEndpoint endpoint = GetEndpoint(WebService::CloudSync);
    auto* request = new CWebBinaryCGI_NB(endpoint.host, kServicePath, endpoint.https, endpoint.port);
    request->SendFile(
        m_syncFilePath, [this, owner](bool posted, const CWebBinaryCGI_NB& sent) { OnPosted(owner, posted, sent); });
}

bool CCloudSync::WriteRequest(
    const std::vector<CSyncable*>& marks, const std::vector<CSyncable*>& routes, const std::vector<CSyncable*>& tracks)
{
    m_identity = CloudAccount().Identity();
    m_syncFilePath = SyncFilePath();
    IOStream stream;
    if (!CreatePrivateFolder(SyncDataPath()) || !stream.OpenWrite(m_syncFilePath, kPrivateFileMode))
        return false;
    {
        Chunk header(stream);
        std::uint32_t check = kRequestCheck;
        std::uint32_t fixedValue = 1;
        std::string identity = m_identity;
        std::string credential = CloudAccount().Credential();
        double previous = PreviousSyncTime();
        double sync = m_syncTime;
        std::uint32_t mode = m_request == Request::Everything ? kFullSyncFromCloud : kOrdinarySync;
        if (!header.Transfer(check) || !header.Transfer(fixedValue) || !header.TransferString(identity)
            || !header.TransferString(credential) || !header.Transfer(previous) || !header.Transfer(sync)
            || !header.Transfer(mode))
            return false;
    }
    {
        Chunk objects(stream);
        if (!WriteSyncList(objects, marks) || !WriteSyncList(objects, routes) || !WriteSyncList(objects, tracks))
            return false;
    }
    return stream.Close();
}

bool CCloudSync::WriteSyncList(CSerializable::Chunk& objects, const std::vector<CSyncable*>& list)
{
    auto count = static_cast<std::uint32_t>(list.size());
    if (!objects.Transfer(count))
        return false;
    IOStream& stream = objects.Stream();
    for (CSyncable* object : list) {
        std::uint64_t id = object->GetSyncId();
        const double modified = object->modified;
        object->modified = m_syncTime - kSentAge;
        const bool written = objects.Transfer(id) && object->SerializeForSync(stream);
        object->modified = modified;
        if (!written)
            return false;
        ++(object->deleted ? m_counts.cloudDeletions : m_counts.sent);
    }
    return stream.IsWriting();
}

bool CCloudSync::SaveState()
{
    if (CreatePrivateFolder(SyncDataPath()) && m_state.Save(StatePaths(m_identity).state)) {
        m_keptStates.erase(m_identity);
        return true;
    }
    // Kept for the syncs of this program; said once.
    const bool first = m_keptStates.insert_or_assign(m_identity, KeptState { m_state, SyncDataDeletions() }).second;
    m_stateUnsaved = m_stateUnsaved || first;
    return false;
}

bool CCloudSync::MarkInFlight(CSyncBaseline sent)
{
    m_state.inFlight = CSyncState::InFlight { m_syncTime, std::move(sent) };
    if (SaveState())
        return true;
    const CSyncState::Paths paths = StatePaths(m_identity);
    unlink(paths.state.c_str());
    CSyncState::Outcome outcome = CSyncState::Outcome::Missing;
    return !CSyncState::Read(paths, m_syncTime, outcome).IsProven();
}

void CCloudSync::OnPosted(VT_HWND owner, bool posted, const CWebBinaryCGI_NB& sent)
{
    EndBusy();
    if (!posted) {
        if (RefusesCredential(sent.HttpStatus())) {
            CloudAccount().ForgetCredential();
            Fail(owner, kSyncError, CCloudAccount::kRefusedText);
        } else {
            Fail(owner, kSyncError, "Sync failed\n" + sent.ErrorText());
        }
        return;
    }
    Tell(Step::ReplyReceived);
    CloudAccount().CredentialAccepted();
    m_reply = std::make_unique<IOStream>(owner);
    if (!m_reply->OpenRead(m_syncFilePath) || !ReadReplyHeader(*m_reply)) {
        Fail(owner, kSyncFailed, "Invalid response from server");
        return;
    }
    on_sync_transaction_complete(owner);
}

void CCloudSync::on_sync_transaction_complete(VT_HWND owner)
{
    bool merged = false;
    if (m_reply) {
        Chunk objects(*m_reply);
        merged = m_reply->IsReading() && MergeSyncedMarks(objects, MarkManager())
            && MergeSyncedRoutes(objects, MarkManager()) && MergeSyncedTracks(objects, TrackManager());
    }
    if (!merged) {
        Fail(owner, kSyncFailed, "Data error: please try again");
        return;
    }
    Finish();
    if (!Complete()) {
        Fail(owner, kSyncError, kUnableToWrite);
        return;
    }
    if (m_request == Request::Changes && m_mode == kFullSyncFromCloud) {
        m_changesFetched = true;
        Fetch(owner, Request::Everything);
        return;
    }
    if (m_request != Request::Send && AnyChanged()) {
        SendChanges(owner);
        return;
    }
    Report(owner);
}

bool CCloudSync::Complete()
{
    // The names the merge made reach disk before the objects it merged, so
    // that a program ended before it reports still tells them next time.
    if (m_counts.named != m_state.untold) {
        m_state.untold = m_counts.named;
        SaveState();
    }
    // The merged objects reach disk before the state: a state that agreed
    // on objects not on disk would never ask for them again.
    if (!SaveAllUserData())
        return false;
    Tell(Step::UserDataSaved);
    CSyncBaseline agreed;
    ForEachListed([this, &agreed](Listed list, const CSyncable& object) { agreed.CopyEntry(m_synced, list, object); });
    m_state.Complete(m_syncTime, std::move(agreed));
    if (!SaveState())
        return true;
    const CSyncState::Paths paths = StatePaths(m_identity);
    unlink(paths.oldTimeStamp.c_str());
    unlink(paths.oldBaseline.c_str());
    Tell(Step::StateSaved);
    return true;
}

const CSyncState::InFlight* CCloudSync::OwnRequest() const
{
    return m_request != Request::Send && m_state.inFlight ? &*m_state.inFlight : nullptr;
}

void CCloudSync::Report(VT_HWND owner)
{
    const std::function<void()> done = m_done;
    End();
    MessageBoxInfoStr(owner, kReportTitle, ReportText());
    Told();
    if (done)
        done();
}

void CCloudSync::Told()
{
    if (m_state.untold.IsEmpty())
        return;
    m_state.untold = {};
    SaveState();
}

bool CCloudSync::MergeSyncedMarks(CSerializable::Chunk& objects, CMarkManager& manager)
{
    SyncedList<COverlayMark> list {
        Listed::Marks,
        Pointers(manager.GetMarks()),
        [] { return std::make_unique<COverlayMark>(); },
        [&manager](std::unique_ptr<COverlayMark> mark) -> COverlayMark& { return manager.AppendMark(std::move(mark)); },
        [](COverlayMark& mark) { return &mark.gotoActive; },
        [](const COverlayMark& mark) { return mark.deleted; },
        [&manager](const auto& erase) { return manager.EraseMarksIf(erase); },
        [&manager] { manager.SetMarksDirty(); },
    };
    return MergeList(objects, list, m_syncTime, m_counts,
        { m_atRequest, m_synced, OwnRequest(), m_state, UnknownCloudIsAgreed(), m_sendOver });
}

bool CCloudSync::MergeSyncedRoutes(CSerializable::Chunk& objects, CMarkManager& manager)
{
    SyncedList<COverlayRoute> list {
        Listed::Routes,
        Pointers(manager.GetRoutes()),
        [] { return std::make_unique<COverlayRoute>(); },
        [&manager](
            std::unique_ptr<COverlayRoute> route) -> COverlayRoute& { return manager.AppendRoute(std::move(route)); },
        [](COverlayRoute& route) { return &route.following; },
        [](const COverlayRoute& route) { return route.deleted || route.waypoints.size() < 2; },
        [&manager](const auto& erase) { return manager.EraseRoutesIf(erase); },
        [&manager] { manager.SetRoutesDirty(); },
    };
    return MergeList(objects, list, m_syncTime, m_counts,
        { m_atRequest, m_synced, OwnRequest(), m_state, UnknownCloudIsAgreed(), m_sendOver });
}

bool CCloudSync::MergeSyncedTracks(CSerializable::Chunk& objects, CTrackManager& manager)
{
    SyncedList<COverlayTrack> list {
        Listed::Tracks,
        Pointers(manager.Tracks()),
        [&manager] { return manager.NewTrack(); },
        [&manager](
            std::unique_ptr<COverlayTrack> track) -> COverlayTrack& { return manager.AddTrack(std::move(track)); },
        [](COverlayTrack&) -> bool* { return nullptr; },
        [](const COverlayTrack& track) { return track.deleted || track.IsDisposable(); },
        [&manager](const auto& erase) { return manager.EraseTracksIf(erase); },
        [&manager] { manager.MarkChanged(); },
    };
    return MergeList(objects, list, m_syncTime, m_counts,
        { m_atRequest, m_synced, OwnRequest(), m_state, UnknownCloudIsAgreed(), m_sendOver });
}

std::string CCloudSync::ReportText() const
{
    std::string text = "Sync successful";
    if (m_counts.sent >= 1)
        text += FormatString("\n%d object%s sent", m_counts.sent, PluralSuffix(m_counts.sent));
    if (m_counts.received > 0)
        text += FormatString("\n%d object%s received", m_counts.received, PluralSuffix(m_counts.received));
    if (m_counts.localDeletions > 0)
        text += FormatString(
            "\n%d local object%s deleted", m_counts.localDeletions, PluralSuffix(m_counts.localDeletions));
    if (m_counts.cloudDeletions >= 1)
        text += FormatString(
            "\n%d cloud object%s marked for deletion", m_counts.cloudDeletions, PluralSuffix(m_counts.cloudDeletions));
    if (m_counts.sent == 0 && m_counts.received == 0 && m_counts.localDeletions == 0 && m_counts.cloudDeletions == 0)
        text += "\nNo Changes";
    text += NamedText();
    if (m_stateUnreadable)
        text += kStateUnreadableText;
    if (m_stateUnsaved)
        text += kStateUnsavedText;
    return text;
}

std::string CCloudSync::NamedText() const
{
    std::string text = NamesLine("Replaced by the cloud's copy: ", m_counts.named.replacedLocal);
    text += NamesLine("Brought back from the cloud: ", m_counts.named.broughtBack);
    text += NamesLine("Replaced in the cloud: ", m_counts.named.replacedInCloud);
    text += NamesLine("Sent back to the cloud: ", m_counts.named.sentBack);
    text += NamesLine("Removed as incomplete: ", m_counts.named.removedIncomplete);
    return text;
}

void CCloudSync::Fail(VT_HWND owner, const char* title, const std::string& text)
{
    Finish();
    End();
    // What a request that went through before changed stays changed.
    MessageBoxInfoStr(owner, title, text + NamedText());
    Told();
}

void CCloudSync::Finish()
{
    m_reply.reset();
    if (!m_syncFilePath.empty())
        DeleteSyncFile(m_syncFilePath);
}

void CCloudSync::End()
{
    m_running = false;
    m_sendOver.clear();
}
