#pragma once

#include "core/serialization/Serializable.h"
#include "mapstore/sync/SyncBaseline.h"
#include "mapstore/sync/SyncState.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CMarkManager;
class CSyncable;
class CWebBinaryCGI_NB;
class CTrackManager;

// Cloud sync of the user's marks, routes and tracks with the sync service
// of the cloud account. Every sync first takes the cloud's changes since
// this account's last completed sync (everything, for a full sync or with
// no sync known) with a request that sends nothing, and merges them into
// the three lists three-way, the last completed sync the common ancestor:
// a record replaces a local copy the user left as it was; a local copy the
// user changed stays, to be sent, when the cloud's record is still the one
// agreed on; when both changed (or no last sync is known) the cloud copy
// wins and the report names the local copy it replaced, unless the two
// are the same but for their times. Only then, once the merged objects and
// the state are saved, does a second request send what the user changed
// on this device (deleted objects as tombstones), whatever the clocks of
// this device and the others: another device's change can slip in only in
// the one round trip between the two requests. An object that is not to
// sync is never overwritten; one the user changed while the sync ran, and
// one "Send to Cloud" names, stays as it is and goes over the cloud's
// copy, which the report names. One sync runs at a time, from the sign-in
// to its message box.
//
// What the user changed is told by the account's sync state (CSyncState):
// the baseline of the last completed sync lists each object as it was sent
// or received then, and the time of the cloud's record of it, so a record
// received is never sent back unchanged. A record that the service kept of
// a request whose reply never came back is this device's own: it neither
// overwrites what the user changed since nor counts as received. Nothing
// of the state changes before the merged objects are on disk, and it is
// marked in flight before a request that sends anything can reach the
// service. A state that cannot be saved is kept for the syncs of this
// program, whatever its file holds, until the sync data is deleted.
//
// Files, in the folder "syncdata" of the data folder (0700): the sync file
// "file.vtsync" (0600), the request and then the reply, which exists only
// while a sync runs; for each account its state, "state.", the identity as
// a safe file name, ".", the first 8 hexadecimal digits of the identity's
// SHA-256 (0600). The program of before kept a time stamp ("time.") and a
// baseline ("synced.") named the same way; they are read once and go when
// the account's state is first saved.
//
// Sync file: an object file without a type id, holding a header chunk and
// a chunk of three lists (marks, routes, tracks), each a u32 count and as
// many records of u64 sync id and the object's own serialized form.
// Request header: u32 0x2097BE28, u32 1, identity and credential as
// strings, f64 previous sync time, f64 sync time, u32 mode. Reply header:
// u32 0x2097BE29, u32 and i32 (read, not used).
//
// One program-wide object, reached through CloudSync(); user-interface
// thread only.
class CCloudSync {
public:
    static constexpr std::uint32_t kRequestCheck = 0x2097BE28;
    static constexpr std::uint32_t kReplyCheck = 0x2097BE29;
    static constexpr std::uint32_t kOrdinarySync = 0;
    static constexpr std::uint32_t kFullSyncFromCloud = 2;
    // More records in one list of a reply is a data error.
    static constexpr std::uint32_t kMaxRecords = 1'000'000;
    // A leftover stays this long after its last change: a tombstone that
    // changed while the sync ran, or an object not completed.
    static constexpr double kKeepLeftoverSeconds = 1'209'600.0;
    static constexpr const char* kServicePath = "/cgi-bin/sync.cgi";

    struct Counts {
        int sent = 0;
        // Objects the cloud's records changed here: new ones, and those
        // whose copy here differed in more than its times.
        int received = 0;
        int localDeletions = 0;
        int cloudDeletions = 0;
        // The objects the report names.
        SyncNames named;
    };

    // The requests of a sync: those that only take the cloud's changes,
    // and the one that sends this device's.
    enum class Phase { Fetch, Send };
    // Where a request of a sync has got to.
    enum class Step {
        RequestWritten, // about to be posted
        ReplyReceived, // the service answered; nothing merged yet
        UserDataSaved, // the merged objects are on disk
        StateSaved, // the sync state is on disk
    };
    // Told of every step, for tests that end the program there.
    using StepHook = std::function<void(Phase, Step)>;
    static void SetStepHook(StepHook hook);

    // Signs in to the cloud account (or uses the credential it holds) and
    // exchanges the changed objects. `done` is called once, only after a
    // successful sync; while a sync runs a second call only says so and
    // leaves the first one's `done` in place.
    void DoCloudSync(VT_HWND owner, std::function<void()> done);
    // The same, taking everything the cloud holds first: that request
    // announces a previous sync time of 0.
    void SyncAllFromCloud(VT_HWND owner, std::function<void()> done);
    // The same as DoCloudSync, the objects of these serials sent over the
    // cloud's copies whatever changed there.
    void SendOverCloud(VT_HWND owner, std::set<std::uint64_t> serials, std::function<void()> done);

    bool IsRunning() const { return m_running; }
    const Counts& LastCounts() const { return m_counts; }
    // Sets the sync time, zeroes the counts and takes the objects as they
    // are now for what the merge overwrites, as a request does, for a merge
    // of a reply read elsewhere.
    void BeginMerge(double syncTime);

    // Builds the request of the current phase for the objects chosen and
    // posts it.
    void on_signed_in(VT_HWND owner, const std::vector<CSyncable*>& marks, const std::vector<CSyncable*>& routes,
        const std::vector<CSyncable*>& tracks);
    // Merges the reply read so far past its header; saves, then takes or
    // sends what is left, or reports and ends the sync.
    void on_sync_transaction_complete(VT_HWND owner);

    // Merge one list of the reply's objects chunk, the stream at its count;
    // false on a data error, which leaves the object being read as it was
    // and skips the list's clean-up.
    bool MergeSyncedMarks(CSerializable::Chunk& objects, CMarkManager& manager);
    bool MergeSyncedRoutes(CSerializable::Chunk& objects, CMarkManager& manager);
    bool MergeSyncedTracks(CSerializable::Chunk& objects, CTrackManager& manager);

    // Writes the request for the objects into the sync file: the account's
    // identity and credential, the previous sync time, the sync time and
    // the mode of the current request. False when it could not be written
    // whole.
    bool WriteRequest(const std::vector<CSyncable*>& marks, const std::vector<CSyncable*>& routes,
        const std::vector<CSyncable*>& tracks);

    // Writes one list of the request: the count, then each object's sync id
    // (made when it has none) and its record, dated just before the sync
    // time so that a record of it that comes back is known for this
    // device's own.
    bool WriteSyncList(CSerializable::Chunk& objects, const std::vector<CSyncable*>& list);

    // The account's files.
    static CSyncState::Paths StatePaths(const std::string& identity);
    static std::string SyncFilePath();

private:
    // The requests of a sync, in their order: the cloud's changes since
    // the last completed sync, everything the cloud holds (a full sync),
    // this device's changes.
    enum class Request { Changes, Everything, Send };
    // A state that could not be saved, for the syncs of this program.
    struct KeptState {
        CSyncState state;
        // SyncDataDeletions() when it was kept.
        std::uint64_t deletions = 0;
    };

    static std::string AccountFilePath(const char* prefix, const std::string& identity);
    // The sync time of a new request.
    double NextSyncTime() const;
    // The previous sync time the request announces: 0 for everything, and
    // when it is later than the sync time.
    double PreviousSyncTime() const;
    void Start(VT_HWND owner, std::function<void()> done, std::uint32_t mode, std::set<std::uint64_t> sendOver);
    // After the sign-in: takes the account's state and the cloud's changes.
    void Begin(VT_HWND owner);
    // The state this program kept for the account, when it has one.
    bool TakeKeptState();
    void Fetch(VT_HWND owner, Request request);
    // Sends the objects changed since the last completed sync.
    void SendChanges(VT_HWND owner);
    bool AnyChanged() const;
    // The objects as they are now, each with its list.
    CSyncBaseline Snapshot() const;
    // The objects that exist as the last completed sync agreed on them.
    CSyncBaseline AgreedObjects() const;
    void OnPosted(VT_HWND owner, bool posted, const CWebBinaryCGI_NB& sent);
    // Notes the request in the state before it can reach the service;
    // false when the request must not go: the state on disk would still
    // claim that no request is in flight.
    bool MarkInFlight(CSyncBaseline sent);
    // The merged objects saved, the sync completed in the state; false
    // when the objects could not be saved.
    bool Complete();
    // Saves the state, or keeps it for the syncs of this program.
    bool SaveState();
    void Report(VT_HWND owner);
    // Ends the sync with a box; nothing stamped, `done` not called.
    void Fail(VT_HWND owner, const char* title, const std::string& text);
    // Ends the request: the sync file goes.
    void Finish();
    // The names merged and not yet told are in a box: the state no longer
    // keeps them.
    void Told();
    // Ends the sync, whatever its outcome.
    void End();
    void Tell(Step step) const;
    Phase CurrentPhase() const { return m_request == Request::Send ? Phase::Send : Phase::Fetch; }
    // During a fetch, the request that was in flight when it began.
    const CSyncState::InFlight* OwnRequest() const;
    // Whether a record of the cloud whose time the last completed sync
    // does not know is the one agreed on: in the fetch of everything that
    // follows a fetch of the changes since that sync, which brought every
    // other record.
    bool UnknownCloudIsAgreed() const { return m_request == Request::Everything && m_changesFetched; }
    std::string ReportText() const;
    // The lines of the report that name objects.
    std::string NamedText() const;

    bool m_running = false;
    double m_syncTime = 0.0;
    std::uint32_t m_mode = kOrdinarySync;
    Request m_request = Request::Send;
    // This sync fetched the cloud's changes since the last completed sync.
    bool m_changesFetched = false;
    Counts m_counts;
    CSyncState m_state;
    // The account's state could not be read; this sync's could not be
    // saved, the first time for the account in this program.
    bool m_stateUnreadable = false;
    bool m_stateUnsaved = false;
    // By identity.
    std::map<std::string, KeptState> m_keptStates;
    // The objects as the request left them: a record does not overwrite
    // one the user changed since.
    CSyncBaseline m_atRequest;
    // The objects as this sync agrees on them with the cloud: unchanged
    // since the last completed sync, sent, or received.
    CSyncBaseline m_synced;
    // The serials of the objects to send over the cloud's copies.
    std::set<std::uint64_t> m_sendOver;
    std::string m_identity;
    std::string m_syncFilePath;
    std::unique_ptr<CSerializable::IOStream> m_reply;
    std::function<void()> m_done;
};

CCloudSync& CloudSync();

// For the menus: CloudSync().DoCloudSync, CloudSync().SyncAllFromCloud and
// CloudSync().SendOverCloud.
void DoCloudSync(VT_HWND owner, std::function<void()> done);
void SyncAllFromCloud(VT_HWND owner, std::function<void()> done);
void SendOverCloud(VT_HWND owner, std::set<std::uint64_t> serials, std::function<void()> done);

// Deletes the sync file a crash left behind; called at start-up.
void DeleteLeftoverSyncFile();
