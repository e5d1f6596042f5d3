#pragma once

#include "core/serialization/Serializable.h"
#include "mapstore/sync/SyncBaseline.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMarkManager;
class CSyncable;
class CWebBinaryCGI_NB;
class CTrackManager;

// Cloud sync of the user's marks, routes and tracks: one request and one
// reply with the sync service of the cloud account. The request holds the
// objects the user changed on this device since this account's last sync
// (deleted ones as tombstones), whatever the clocks of this device and the
// others: the baseline of that sync (CSyncBaseline) lists each object as
// it was sent or received then, so a record received is never sent back
// unchanged. The reply holds the cloud's changes, merged into the three
// lists with the cloud copy winning, except over an object that is not to
// sync or that the user changed while the sync ran. One sync runs at a
// time, from the sign-in to its message box.
//
// Files, in the folder "syncdata" of the data folder (0700): the sync file
// "file.vtsync" (0600), the request and then the reply, which exists only
// while a sync runs; for each account a time stamp, "time.", the identity
// as a safe file name, ".", the first 8 hexadecimal digits of the
// identity's SHA-256, holding the sync time of its last successful sync as
// one little-endian f64, and beside it the baseline of that sync, named
// the same with "synced." first. Without a baseline of that time (the
// first sync, or the first after a program that kept none) the objects
// modified after the stamp are sent.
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
    // A leftover tombstone or incomplete object stays this long after its
    // last change, when it changed while the sync ran.
    static constexpr double kKeepLeftoverSeconds = 1'209'600.0;
    static constexpr const char* kServicePath = "/cgi-bin/sync.cgi";

    struct Counts {
        int sent = 0;
        int received = 0;
        int localDeletions = 0;
        int cloudDeletions = 0;
    };

    // Signs in to the cloud account (or uses the credential it holds) and
    // exchanges the changed objects. `done` is called once, only after a
    // successful sync; while a sync runs a second call only says so and
    // leaves the first one's `done` in place.
    void DoCloudSync(VT_HWND owner, std::function<void()> done);
    // The same, asking the cloud for everything: the time stamps go first,
    // so the request announces a previous sync time of 0.
    void SyncAllFromCloud(VT_HWND owner, std::function<void()> done);

    bool IsRunning() const { return m_running; }
    const Counts& LastCounts() const { return m_counts; }
    // Sets the sync time, zeroes the counts and takes the objects as they
    // are now for what the merge overwrites, as a request does, for a merge
    // of a reply read elsewhere.
    void BeginMerge(double syncTime);

    // Builds the request for the objects chosen and posts it.
    void on_signed_in(VT_HWND owner, const std::vector<CSyncable*>& marks, const std::vector<CSyncable*>& routes,
        const std::vector<CSyncable*>& tracks);
    // Merges the reply read so far past its header; reports and ends the sync.
    void on_sync_transaction_complete(VT_HWND owner);

    // Merge one list of the reply's objects chunk, the stream at its count;
    // false on a data error, which leaves the object being read as it was
    // and skips the list's clean-up.
    bool MergeSyncedMarks(CSerializable::Chunk& objects, CMarkManager& manager);
    bool MergeSyncedRoutes(CSerializable::Chunk& objects, CMarkManager& manager);
    bool MergeSyncedTracks(CSerializable::Chunk& objects, CTrackManager& manager);

    // Writes the request for the objects into the sync file: the account's
    // identity and credential, its time stamp, the sync time and the mode
    // set. False when it could not be written whole.
    bool WriteRequest(const std::vector<CSyncable*>& marks, const std::vector<CSyncable*>& routes,
        const std::vector<CSyncable*>& tracks);

    // Writes one list of the request: the count, then each object's sync id
    // (made when it has none; the objects are then saved before the request
    // goes) and its record, dated just before the sync time so that the next
    // sync does not send it back.
    bool WriteSyncList(CSerializable::Chunk& objects, const std::vector<CSyncable*>& list);

    // The account's time stamp; 0 when it is missing, unreadable or no
    // time (not finite, or negative).
    static double ReadLastSyncTime(const std::string& identity);
    static bool WriteLastSyncTime(double time, const std::string& identity);
    static std::string TimeStampPath(const std::string& identity);
    static std::string BaselinePath(const std::string& identity);
    static std::string SyncFilePath();

private:
    static std::string AccountFilePath(const char* prefix, const std::string& identity);
    // Sets the sync time and zeroes the counts.
    void BeginSync(double syncTime);
    // Lists every object as it is now as synced.
    void ListObjectsAsSynced();
    // The baseline of this sync: the objects still listed, as sent or
    // received (or, changed while the sync ran, as the request found them).
    bool SaveBaseline() const;
    // The account's time stamp, 0 when it is later than now.
    static double PreviousSyncTime(const std::string& identity, double now);
    void Start(VT_HWND owner, std::function<void()> done, std::uint32_t mode);
    // After the sign-in: chooses the objects changed since the stamp.
    void SendChanges(VT_HWND owner);
    void OnPosted(VT_HWND owner, bool posted, const CWebBinaryCGI_NB& sent);
    // Ends the sync with a box; nothing stamped, `done` not called.
    void Fail(VT_HWND owner, const char* title, const std::string& text);
    // Ends the sync: the sync file goes.
    void Finish();
    std::string ReportText() const;

    bool m_running = false;
    // WriteSyncList made a sync id for an object of the request.
    bool m_madeSyncIds = false;
    double m_syncTime = 0.0;
    std::uint32_t m_mode = kOrdinarySync;
    Counts m_counts;
    // The objects as the request left them, then as the reply's records
    // made them.
    CSyncBaseline m_synced;
    std::string m_identity;
    std::string m_syncFilePath;
    std::unique_ptr<CSerializable::IOStream> m_reply;
    std::function<void()> m_done;
};

CCloudSync& CloudSync();

// For the menus: CloudSync().DoCloudSync and CloudSync().SyncAllFromCloud.
void DoCloudSync(VT_HWND owner, std::function<void()> done);
void SyncAllFromCloud(VT_HWND owner, std::function<void()> done);

// Deletes the sync file a crash left behind; called at start-up.
void DeleteLeftoverSyncFile();
