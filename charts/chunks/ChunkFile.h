#pragma once

#include "charts/chunks/ChunkFormat.h"
#include "charts/chunks/SplitFile.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The companion file of a chunked chart, kept as a SplitFile beside the
// chart: its header, its index and its chunk records (CChunkDownloader
// fills it from the same file on a server). Tile workers read chunks while
// the user-interface thread stores downloads; the SplitFile's lock
// serialises their file accesses.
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

    // Whether (row, column) lies in the grid of the header; false without one.
    bool InGrid(int row, int column) const;
    // The header could be this file's: usable, and of the chart's grid.
    bool Fits(const ChunkFileHeader& header) const;

    // The chunk header of the record at `entry`; false when the record
    // cannot be read: its header is cut short or invalid, or the file ends
    // before the words it says are present.
    bool ReadRecordHeader(std::uint64_t entry, ChunkRecordHeader& header);
    // A new record for chunk (row, column) with room for every word of the
    // header, holding the header and its first WordsPresent() `words`; the
    // chunk's index entry then names it. Its position, or 0 on failure.
    std::uint64_t AddRecord(int row, int column, const ChunkRecordHeader& header, const void* words);
    // Writes `count` bytes of the data words of the record at `record`,
    // from byte `offset` of its data; false beyond the record's room. The
    // words count as present only once SetWordsPresent says so.
    bool WriteRecordData(std::uint64_t record, const ChunkRecordHeader& header, std::uint64_t offset, const void* bytes,
        std::size_t count);
    // Stores the header of the record at `record` with `count` words present
    // (at most the record's room).
    bool SetWordsPresent(std::uint64_t record, ChunkRecordHeader& header, std::uint32_t count);
    // The first `count` data words of the record at `record`.
    bool ReadRecordWords(std::uint64_t record, std::uint32_t count, std::uint32_t* words);

private:
    void ReadHeader();
    bool CompleteIndex(const ChunkFileHeader& header);
    // An unreadable record: its entry becomes absent (so that the chunk is
    // fetched again) and the chunk reads as absent.
    void ReadAsMissing(int row, int column, int level, std::uint8_t* out, std::uint32_t& presentLevel);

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
