#pragma once

#include "charts/chunks/CacheServerChunkOffset.h"
#include "charts/chunks/ChunkFormat.h"
#include "charts/chunks/SplitFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CWebServer_NB_sliced;
struct DownloadChunk_context;

// The companion file of a chunked chart, kept as a SplitFile beside the
// chart and filled chunk by chunk from the same file on a server. Tile
// workers read chunks while the user-interface thread writes downloads; the
// SplitFile's lock serialises their file accesses.
class CChunkFile {
public:
    // Opens (creating when missing) the chunk file for reading and writing,
    // else for reading only; reads its header. A file with a wrong magic is
    // closed; a new or empty one, or one whose header was never written,
    // stays open without a header. A writable file whose index was cut
    // short gets the missing entries as absent ones. When the chart's grid
    // is known, a header with another grid is never taken, from the disk
    // or from the server.
    CChunkFile(const std::string& localPath, std::uint32_t baseChunk, ChunkGrid chartGrid = {});
    // Opens an existing chunk file in `mode` only (nothing is created in kRead).
    CChunkFile(const std::string& localPath, std::uint32_t baseChunk, SplitFile::Mode mode);
    CChunkFile(const CChunkFile&) = delete;
    CChunkFile& operator=(const CChunkFile&) = delete;

    bool HasHeader() const { return m_hasHeader.load(std::memory_order_acquire); }
    // The header; all zero until read or written.
    const ChunkFileHeader& Header() const { return m_header; }
    std::uint32_t Columns() const { return HasHeader() ? m_header.Columns() : 0; }
    std::uint32_t Rows() const { return HasHeader() ? m_header.Rows() : 0; }
    std::uint32_t BaseChunk() const { return m_baseChunk; }
    const std::string& LocalPath() const { return m_localPath; }
    SplitFile& File() { return m_file; }

    // Byte position of the index entry of a chunk, and the end of the index.
    std::uint64_t IndexEntryPosition(int row, int column) const;
    std::uint64_t IndexEnd() const;
    // The u64 index entry; 0 when it cannot be read.
    std::uint64_t ReadIndexEntry(int row, int column);
    bool WriteIndexEntry(int row, int column, std::uint64_t entry);

    // Present: every level of the chunk is stored (or the chunk is empty).
    bool IsChunkPresent(int row, int column);

    // Reads and decodes chunk (row, column) at `level` (0..9) into `out`
    // (0x100000 >> level bytes of a 1 MB chunk image). `presentLevel` gets
    // the finest level that the stored data could give (10 for none); finer
    // rows are filled from coarser ones. `readBuffer` is the caller's
    // scratch space for the coded words. A record that cannot be read is
    // marked absent, so that it is fetched again, and reads as absent.
    // False for a chunk outside the grid or data that does not decode
    // (which marks the chunk absent as well).
    bool ReadChunk(int row, int column, int level, std::uint8_t* out, std::uint32_t& presentLevel,
        std::vector<std::uint32_t>& readBuffer);

    // Stores a downloaded header with an all-absent index; only when
    // writable. The index is written first, so a file cut short in between
    // has no header and gets both again.
    bool WriteHeader(const ChunkFileHeader& header);

    // Sampled test of whether the whole chart is downloaded.
    bool IsComplete();

    // Downloading (user-interface thread; every result arrives from the
    // event loop, never inside the call that started it).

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
    void ReadHeader();
    bool CompleteIndex(const ChunkFileHeader& header);
    // The chunk header of the record at `entry`; false when the record
    // cannot be read: its header is cut short or invalid, or the file ends
    // before the words it says are present.
    bool ReadRecordHeader(std::uint64_t entry, ChunkRecordHeader& header);
    // An unreadable record: its entry becomes absent (so that the chunk is
    // fetched again) and the chunk reads as absent.
    void ReadAsMissing(int row, int column, int level, std::uint8_t* out, std::uint32_t& presentLevel);
    void ContinueWithRemoteOffset(DownloadChunk_context& context, std::uint64_t remoteOffset);
    void ReceiveFirstRequest(DownloadChunk_context& context, int received);
    void DownloadChunk_Extension(DownloadChunk_context& context);
    void ReceiveChunkData(DownloadChunk_context& context, int received);
    void Report(DownloadChunk_context& context, bool ok, int level);
    bool InGrid(int row, int column) const;
    // The header could be this file's: usable, and of the chart's grid.
    bool Fits(const ChunkFileHeader& header) const;

    SplitFile m_file;
    std::string m_localPath;
    ChunkFileHeader m_header;
    std::atomic<bool> m_hasHeader { false };
    std::uint32_t m_baseChunk = 0;
    ChunkGrid m_chartGrid;
};

// Chart files and their companions.

// Path of a chart's chunk file: ".VC3" when such a file exists, else ".vc3".
std::string ChunkFilePathForChart(const std::string& chartPath);
// Whether the chunk file of a chunked chart is (sampled) complete; never creates it.
bool IsChunkFileComplete(const std::string& chartPath);
// Bytes used by a chart file and its chunk file (a file or a folder of parts).
std::uint64_t GetChartSizeOnDisk(const std::string& chartPath);
