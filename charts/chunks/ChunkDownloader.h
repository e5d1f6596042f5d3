#pragma once

#include "charts/chunks/CacheServerChunkOffset.h"
#include "charts/chunks/ChunkFormat.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class CChunkFile;
class CWebServer_NB_sliced;

// One chunk download into the local chunk file, owned by its starter; it
// must outlive the download, or go after its client (which cancels the
// download) and after the downloader's server offsets dropped its index
// waiter (DropPending with the context's address).
struct DownloadChunk_context {
    static constexpr std::size_t kFirstRequestBytes = kChunkRecordHeaderSize + 800;

    // ok, and the finest complete level of the chunk (0..9) or -1.
    std::function<void(bool ok, int level)> done;
    CWebServer_NB_sliced* client = nullptr;
    int row = 0;
    int column = 0;
    int level = 0; // target level, 0..9
    std::uint64_t localRecord = 0; // 0: the chunk has no local record
    std::uint64_t indexPosition = 0;
    std::uint64_t remoteOffset = 0;
    ChunkRecordHeader header;
    std::array<std::uint8_t, kFirstRequestBytes> first {};
    bool newRecord = false; // the record's stored words are those of `first`
    ChunkWordSummer checkSum; // the words of `level`, for its check byte
    std::uint64_t bytesStored = 0; // of the running request's answer
};

// Fills a local chunk file from the same file on a server: its header
// first, then chunk records coarse levels first. Keeps the file's remote
// path and the cache of the server's chunk index, shared by every
// download of the chart. User-interface thread; every result arrives from
// the event loop, never inside the call that started it.
class CChunkDownloader {
public:
    explicit CChunkDownloader(CChunkFile& file);
    CChunkDownloader(const CChunkDownloader&) = delete;
    CChunkDownloader& operator=(const CChunkDownloader&) = delete;

    // Fetches the 40-byte header of the remote chunk file and stores it;
    // false when none arrives or it is not this file's (magic or grid).
    void DownloadHeader(const std::string& remote, CWebServer_NB_sliced& client, std::function<void(bool)> done);
    // True at once when the header is present, else downloads it.
    void EnsureHeader(CWebServer_NB_sliced& client, std::function<void(bool)> done);
    // Brings the chunk's local record up to the context's level, coarse
    // levels first; reports (ok, finest complete level or -1).
    void DownloadChunk(DownloadChunk_context& context);
    // Whether a download of chunk (row, column) could start now: the header
    // is present and its server index block is not being fetched.
    bool IsOffsetFetchIdle(int row, int column) const;

    // Path of the chunk file on the server, set by the fetching side.
    std::string remotePath;
    CCacheServerChunkOffset serverOffsets;

private:
    void ContinueWithRemoteOffset(DownloadChunk_context& context, std::uint64_t remoteOffset);
    void ReceiveFirstRequest(DownloadChunk_context& context, int received);
    void DownloadChunk_Extension(DownloadChunk_context& context);
    // Stores the next bytes of the record's missing words as they arrive.
    bool StoreArrivedWords(DownloadChunk_context& context, const char* bytes, std::int32_t count);
    void ReceiveChunkData(DownloadChunk_context& context, int received);
    void Discard(DownloadChunk_context& context);
    void Report(DownloadChunk_context& context, bool ok, int level);

    CChunkFile& m_file;
};
