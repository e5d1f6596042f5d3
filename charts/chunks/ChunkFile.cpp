#include "charts/chunks/ChunkFile.h"

#include "charts/chunks/ChunkDecoder.h"

#include "core/text/StringUtils.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kBlankIndex = 1; // absent or empty chunks
constexpr std::uint8_t kEdgeIndex = 0; // edge lines of an absent chunk
constexpr std::size_t kReadBufferStep = 1024; // words

std::size_t LevelBytes(int level)
{
    return kChunkPixels >> level;
}

// An absent chunk: index 1 with a line along its top and left edges.
void FillAbsent(std::uint8_t* out, int level)
{
    std::memset(out, kBlankIndex, LevelBytes(level));
    std::memset(out, kEdgeIndex, kChunkSize);
    for (int row = 0; row < (kChunkSize >> level); ++row)
        out[static_cast<std::size_t>(row) * kChunkSize] = kEdgeIndex;
}

} // namespace

CChunkFile::CChunkFile(const std::string& localPath, std::uint32_t baseChunk, ChunkGrid chartGrid)
    : m_localPath(localPath)
    , m_baseChunk(baseChunk)
    , m_chartGrid(chartGrid)
{
    if (!m_file.Open(localPath, SplitFile::kReadWrite))
        m_file.Open(localPath, SplitFile::kRead);
    ReadHeader();
}

CChunkFile::CChunkFile(const std::string& localPath, std::uint32_t baseChunk, SplitFile::Mode mode)
    : m_localPath(localPath)
    , m_baseChunk(baseChunk)
{
    m_file.Open(localPath, mode);
    ReadHeader();
}

void CChunkFile::ReadHeader()
{
    if (m_file.GetMode() == SplitFile::kClosed)
        return;
    ChunkFileHeader header;
    const std::int64_t got = m_file.Read(0, header.bytes.data(), header.bytes.size());
    // New or empty, or cut short before its header was written: the header
    // is downloaded later.
    if (got != static_cast<std::int64_t>(kChunkFileHeaderSize) || header.Magic() == 0)
        return;
    if (!header.IsUsable()) {
        m_file.Close();
        return;
    }
    // Made for another chart: the header is downloaded again.
    if (!Fits(header) || (m_file.IsWritable() && !CompleteIndex(header)))
        return;
    m_header = header;
    m_hasHeader.store(true, std::memory_order_release);
}

// Entries that the file does not hold whole become absent ones, so that no
// record is ever allocated inside the index.
bool CChunkFile::CompleteIndex(const ChunkFileHeader& header)
{
    const std::size_t rowBytes = std::size_t { header.Columns() } * 8;
    const std::uint64_t end = kChunkIndexOffset + std::uint64_t { header.Rows() } * rowBytes;
    std::uint64_t last = 0;
    if (end == kChunkIndexOffset || m_file.Read(end - 8, &last, 8) == 8)
        return true;
    // Find the first row that the file does not hold whole.
    std::vector<std::uint8_t> row(rowBytes);
    std::uint64_t position = kChunkIndexOffset;
    std::int64_t got = 0;
    while (position < end && (got = m_file.Read(position, row.data(), rowBytes)) == static_cast<std::int64_t>(rowBytes))
        position += rowBytes;
    if (position >= end)
        return true;
    // Zero it from its first entry that is not whole, then every row after it.
    const std::size_t whole = got > 0 ? static_cast<std::size_t>(got) / 8 * 8 : 0;
    std::fill(row.begin(), row.end(), 0);
    if (!m_file.Write(position + whole, row.data(), rowBytes - whole))
        return false;
    for (position += rowBytes; position < end; position += rowBytes) {
        if (!m_file.Write(position, row.data(), rowBytes))
            return false;
    }
    return true;
}

bool CChunkFile::Fits(const ChunkFileHeader& header) const
{
    return header.IsUsable() && (!m_chartGrid.IsKnown() || header.Grid() == m_chartGrid);
}

bool CChunkFile::InGrid(int row, int column) const
{
    return HasHeader() && row >= 0 && column >= 0 && static_cast<std::uint32_t>(row) < m_header.Rows()
        && static_cast<std::uint32_t>(column) < m_header.Columns();
}

std::uint64_t CChunkFile::IndexEntryPosition(int row, int column) const
{
    return kChunkIndexOffset
        + (std::uint64_t { static_cast<std::uint32_t>(row) } * m_header.Columns() + static_cast<std::uint32_t>(column))
        * 8;
}

std::uint64_t CChunkFile::IndexEnd() const
{
    return kChunkIndexOffset + std::uint64_t { m_header.Columns() } * m_header.Rows() * 8;
}

std::uint64_t CChunkFile::ReadIndexEntry(int row, int column)
{
    if (!InGrid(row, column))
        return kAbsentChunk;
    std::uint64_t entry = 0;
    if (m_file.Read(IndexEntryPosition(row, column), &entry, sizeof entry) != static_cast<std::int64_t>(sizeof entry))
        return kAbsentChunk;
    return entry;
}

bool CChunkFile::WriteIndexEntry(int row, int column, std::uint64_t entry)
{
    return InGrid(row, column) && m_file.Write(IndexEntryPosition(row, column), &entry, sizeof entry);
}

bool CChunkFile::ReadRecordHeader(std::uint64_t entry, ChunkRecordHeader& header)
{
    if (m_file.Read(entry, header.words.data(), kChunkRecordHeaderSize)
            != static_cast<std::int64_t>(kChunkRecordHeaderSize)
        || !header.IsValid())
        return false;
    const std::uint32_t present = header.WordsPresent();
    std::uint32_t last = 0;
    return present == 0
        || m_file.Read(entry + kChunkRecordHeaderSize + (std::uint64_t { present } - 1) * 4, &last, 4) == 4;
}

std::uint64_t CChunkFile::AddRecord(int row, int column, const ChunkRecordHeader& header, const void* words)
{
    const std::int64_t record
        = m_file.Allocate(std::int64_t { header.WordsForLevel(0) } * 4 + kChunkRecordHeaderSize, 4);
    // A file cut inside its index since it was opened ends before the index does.
    if (record < 0 || static_cast<std::uint64_t>(record) < IndexEnd()
        || !m_file.Write(static_cast<std::uint64_t>(record), header.words.data(), kChunkRecordHeaderSize)
        || !m_file.Write(static_cast<std::uint64_t>(record) + kChunkRecordHeaderSize, words,
            std::size_t { header.WordsPresent() } * 4)
        || !WriteIndexEntry(row, column, static_cast<std::uint64_t>(record)))
        return 0;
    return static_cast<std::uint64_t>(record);
}

bool CChunkFile::WriteRecordData(
    std::uint64_t record, const ChunkRecordHeader& header, std::uint64_t offset, const void* bytes, std::size_t count)
{
    const std::uint64_t room = std::uint64_t { header.WordsForLevel(0) } * 4;
    return offset <= room && count <= room - offset
        && m_file.Write(record + kChunkRecordHeaderSize + offset, bytes, count);
}

bool CChunkFile::SetWordsPresent(std::uint64_t record, ChunkRecordHeader& header, std::uint32_t count)
{
    header.SetWordsPresent(std::min(count, header.WordsForLevel(0)));
    return m_file.Write(record, header.words.data(), kChunkRecordHeaderSize);
}

bool CChunkFile::ReadRecordWords(std::uint64_t record, std::uint32_t count, std::uint32_t* words)
{
    const std::int64_t bytes = std::int64_t { count } * 4;
    return m_file.Read(record + kChunkRecordHeaderSize, words, static_cast<std::size_t>(bytes)) == bytes;
}

void CChunkFile::ReadAsMissing(int row, int column, int level, std::uint8_t* out, std::uint32_t& presentLevel)
{
    if (m_file.IsWritable())
        WriteIndexEntry(row, column, kAbsentChunk);
    FillAbsent(out, level);
    presentLevel = kNoChunkLevel;
}

bool CChunkFile::IsChunkPresent(int row, int column)
{
    const std::uint64_t entry = ReadIndexEntry(row, column);
    if (entry == kAbsentChunk)
        return false;
    if (entry == kEmptyChunk)
        return true;
    ChunkRecordHeader header;
    return ReadRecordHeader(entry, header) && header.WordsPresent() >= header.WordsForLevel(0);
}

bool CChunkFile::ReadChunk(int row, int column, int level, std::uint8_t* out, std::uint32_t& presentLevel,
    std::vector<std::uint32_t>& readBuffer)
{
    if (level < 0 || level >= kChunkLevels)
        return false;
    if (!HasHeader()) {
        FillAbsent(out, level);
        presentLevel = kNoChunkLevel;
        return true;
    }
    if (!InGrid(row, column))
        return false;
    const std::uint64_t entry = ReadIndexEntry(row, column);
    if (entry == kAbsentChunk) {
        FillAbsent(out, level);
        presentLevel = kNoChunkLevel;
        return true;
    }
    if (entry == kEmptyChunk) {
        std::memset(out, kBlankIndex, LevelBytes(level));
        presentLevel = static_cast<std::uint32_t>(level);
        return true;
    }
    ChunkRecordHeader header;
    if (!ReadRecordHeader(entry, header)) {
        ReadAsMissing(row, column, level, out, presentLevel);
        return true;
    }

    // Enciphered levels stay unread: serve the next coarser plain level.
    int first = level;
    const std::int32_t enciphered = m_header.CoarsestEncipheredLevel();
    if (enciphered >= 0 && level <= enciphered) {
        if (enciphered + 1 >= kChunkLevels) {
            std::memset(out, 0, LevelBytes(level));
            presentLevel = 0;
            return true;
        }
        first = enciphered + 1;
    }
    int present = -1;
    for (int candidate = first; candidate < kChunkLevels; ++candidate) {
        if (header.WordsForLevel(candidate) <= header.WordsPresent()) {
            present = candidate;
            break;
        }
    }
    if (present < 0) {
        FillAbsent(out, level);
        presentLevel = kNoChunkLevel;
        return true;
    }
    const std::uint32_t words = header.WordsForLevel(present);
    if (readBuffer.size() < words)
        readBuffer.resize((words + kReadBufferStep - 1) / kReadBufferStep * kReadBufferStep);
    const std::int64_t bytes = std::int64_t { words } * 4;
    if (m_file.Read(entry + kChunkRecordHeaderSize, readBuffer.data(), static_cast<std::size_t>(bytes)) != bytes) {
        ReadAsMissing(row, column, level, out, presentLevel);
        return true;
    }
    if (!DecodeChunkTiles(readBuffer.data(), words, out, LevelBytes(present))) {
        WriteIndexEntry(row, column, kAbsentChunk); // fetched again from scratch
        return false;
    }
    // Each missing image row repeats the image row above it.
    for (int coarse = present; coarse > level; --coarse) {
        const std::size_t rows = static_cast<std::size_t>(kChunkSize >> coarse);
        std::memcpy(out + rows * kChunkSize, out, rows * kChunkSize);
    }
    presentLevel = static_cast<std::uint32_t>(present);
    return true;
}

bool CChunkFile::WriteHeader(const ChunkFileHeader& header)
{
    if (!m_file.IsWritable() || !Fits(header))
        return false;
    const std::vector<std::uint8_t> zeroRow(std::size_t { header.Columns() } * 8, 0);
    for (std::uint32_t row = 0; row < header.Rows() && !zeroRow.empty(); ++row) {
        if (!m_file.Write(kChunkIndexOffset + std::uint64_t { row } * zeroRow.size(), zeroRow.data(), zeroRow.size()))
            return false;
    }
    if (!m_file.Write(0, header.bytes.data(), header.bytes.size())) {
        m_file.Close();
        return false;
    }
    m_header = header;
    m_hasHeader.store(true, std::memory_order_release);
    return true;
}

bool CChunkFile::IsComplete()
{
    if (!HasHeader())
        return false;
    const std::uint32_t rows = m_header.Rows();
    const std::uint32_t columns = m_header.Columns();
    const std::uint32_t margin = (rows + columns) / 32;
    if (columns < 2 * margin)
        return true;
    std::vector<std::uint64_t> entries(columns - 2 * margin);
    for (std::uint32_t row = margin; row < rows; row += rows / 16 + 1) {
        const std::int64_t bytes = static_cast<std::int64_t>(entries.size() * 8);
        if (m_file.Read(IndexEntryPosition(static_cast<int>(row), static_cast<int>(margin)), entries.data(),
                static_cast<std::size_t>(bytes))
            != bytes)
            return false;
        if (std::find(entries.begin(), entries.end(), kAbsentChunk) != entries.end())
            return false;
    }
    return true;
}

std::string ChunkFilePathForChart(const std::string& chartPath)
{
    const std::string upper = ChangeExtension(chartPath, "VC3");
    return PathExists(upper) ? upper : ChangeExtension(chartPath, "vc3");
}

bool IsChunkFileComplete(const std::string& chartPath)
{
    for (const char* extension : { "vc3", "VC3" }) {
        const std::string path = ChangeExtension(chartPath, extension);
        if (PathExists(path))
            return CChunkFile(path, 0, SplitFile::kRead).IsComplete();
    }
    return false;
}

std::uint64_t GetChartSizeOnDisk(const std::string& chartPath)
{
    std::uint64_t companion = GetDirectorySize(ChangeExtension(chartPath, "VC3"));
    if (companion == 0)
        companion = GetDirectorySize(ChangeExtension(chartPath, "vc3"));
    return GetDirectorySize(chartPath) + companion;
}
