#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::standin {

// The cloud sync exchange as the sync service reads requests and writes
// replies. Both are object files (u32 magic 0x73ACF249) of two chunks (u8
// tag 190, u32 length counted from the tag): a header chunk, then an
// objects chunk of three lists (marks, routes, tracks), each a u32 count of
// records. A record is the object's u64 sync id followed by the object's
// own serialized form, which is one chunk; the service keeps that chunk's
// bytes as they came and never looks inside.
inline constexpr std::uint32_t kSyncRequestCheck = 0x2097BE28;
inline constexpr std::uint32_t kSyncReplyCheck = 0x2097BE29;
inline constexpr std::uint32_t kSyncFixedValue = 1;
inline constexpr std::uint32_t kOrdinarySync = 0;
inline constexpr std::uint32_t kFullSyncFromCloud = 2;

enum class SyncList : std::uint32_t { Marks, Routes, Tracks };
inline constexpr std::size_t kSyncListCount = 3;

struct SyncRecord {
    std::uint64_t syncId = 0;
    QByteArray form; // the object's chunk, from its tag to its end
};

using SyncLists = std::array<std::vector<SyncRecord>, kSyncListCount>;

struct SyncRequest {
    std::string identity;
    std::string credential;
    double previousSyncTime = 0; // P: the client's last successful sync
    double syncTime = 0; // S: the client's clock when it built the request
    std::uint32_t mode = kOrdinarySync;
    SyncLists lists;
};

// A time a request may announce: finite and not negative.
bool IsSyncTime(double seconds);

// False for anything but a whole request: another magic or check, a fixed
// value other than 1, a mode other than 0 or 2, a sync time or previous
// sync time that is no time (IsSyncTime), a string longer than the
// chunk string coder stores, a sync id of 0, a record whose form is no
// chunk, a chunk or count that runs past the bytes, or bytes after the
// objects chunk. Bytes at the end of a chunk after its fields are passed
// over, as the chunk reader does.
bool ReadSyncRequest(const QByteArray& bytes, SyncRequest& request);

// A successful reply carrying the lists.
QByteArray WriteSyncReply(const SyncLists& lists);

// The sign-in check ("/cgi-bin/signin.cgi"): i32 0x2097BE2C, then the
// identity and the credential as strings of a u32 byte length and the
// bytes, nothing after; accepted, it is answered with i32 0x2097BE2D.
inline constexpr std::int32_t kSignInCheckRequest = 0x2097BE2C;
inline constexpr std::int32_t kSignInCheckAccepted = 0x2097BE2D;

// False for anything but a whole check.
bool ReadSignInCheck(const QByteArray& bytes, std::string& identity, std::string& credential);
QByteArray WriteSignInAccepted();

} // namespace ostrel::standin
