#include "charts/chunks/ChunkDownload.h"

#include "charts/chunks/ChunkFile.h"
#include "core/web/WebServerSliced.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr std::uint64_t kLargestRemoteOffset = 0xFFFFFFFFFFULL;
constexpr std::int64_t kWidenBelowWords = 1000;

} // namespace

void CChunkFile::DownloadHeader(const std::string& remote, CWebServer_NB_sliced& client, std::function<void(bool)> done)
{
    remotePath = remote;
    auto header = std::make_shared<ChunkFileHeader>();
    client.ReadSlices(remote, 0, static_cast<std::int32_t>(kChunkFileHeaderSize),
        reinterpret_cast<char*>(header->bytes.data()), [this, header, done](int received) {
            if (received != static_cast<int>(kChunkFileHeaderSize) || !Fits(*header)) {
                done(false);
                return;
            }
            if (!HasHeader())
                WriteHeader(*header);
            done(true);
        });
}

void CChunkFile::EnsureHeader(CWebServer_NB_sliced& client, std::function<void(bool)> done)
{
    if (HasHeader()) {
        QTimer::singleShot(0, &client, [done] { done(true); });
        return;
    }
    DownloadHeader(remotePath, client, std::move(done));
}

bool CChunkFile::IsOffsetFetchIdle(int row, int column) const
{
    return HasHeader() && !serverOffsets.IsBlockPending(IndexEntryPosition(row, column));
}

void CChunkFile::Report(DownloadChunk_context& context, bool ok, int level)
{
    // From the event loop; dropped when the client goes away first.
    DownloadChunk_context* target = &context;
    QTimer::singleShot(0, context.client, [target, ok, level] {
        if (target->done)
            target->done(ok, level);
    });
}

void CChunkFile::DownloadChunk(DownloadChunk_context& context)
{
    context.header.words.fill(0);
    context.header.words[0] = 0xFFFFFFFF;
    context.localRecord = 0;
    if (m_file.LastWriteError() != 0 || !m_file.IsWritable() || !InGrid(context.row, context.column) || !context.client
        || context.level < 0 || context.level >= kChunkLevels) {
        Report(context, false, -1);
        return;
    }
    const std::uint64_t entry = ReadIndexEntry(context.row, context.column);
    if (entry == kEmptyChunk) {
        Report(context, true, 0);
        return;
    }
    // A record that cannot be read is downloaded again from scratch.
    ChunkRecordHeader local;
    if (entry != kAbsentChunk && ReadRecordHeader(entry, local)) {
        context.header = local;
        context.localRecord = entry;
        if (local.WordsPresent() >= local.WordsForLevel(context.level)) {
            Report(context, true, local.FinestCompleteLevel());
            return;
        }
    }
    context.indexPosition = IndexEntryPosition(context.row, context.column);
    std::uint64_t remoteEntry = 0;
    if (serverOffsets.CachedEntry(context.indexPosition, remoteEntry) && remoteEntry != 0) {
        ContinueWithRemoteOffset(context, remoteEntry);
        return;
    }
    CWebServer_NB_sliced* client = context.client;
    const std::string remote = remotePath;
    serverOffsets.fetch(
        context.indexPosition, &context,
        [client, remote](
            std::uint64_t offset, std::size_t length, std::uint8_t* into, CCacheServerChunkOffset::RangeDone done) {
            client->ReadSlices(remote, static_cast<std::int64_t>(offset), static_cast<std::int32_t>(length),
                reinterpret_cast<char*>(into), [done](int received) { done(received); });
        },
        [this, &context](std::int64_t remoteOffset) {
            ContinueWithRemoteOffset(context, static_cast<std::uint64_t>(remoteOffset));
        });
}

void CChunkFile::ContinueWithRemoteOffset(DownloadChunk_context& context, std::uint64_t remoteOffset)
{
    if (remoteOffset == kEmptyChunk) {
        WriteIndexEntry(context.row, context.column, kEmptyChunk);
        Report(context, true, 0);
        return;
    }
    if (remoteOffset == kAbsentChunk || remoteOffset > kLargestRemoteOffset) {
        Report(context, false, -1);
        return;
    }
    context.remoteOffset = remoteOffset;
    if (context.localRecord != 0) {
        DownloadChunk_Extension(context);
        return;
    }
    context.client->ReadSlices(remotePath, static_cast<std::int64_t>(remoteOffset),
        static_cast<std::int32_t>(context.first.size()), reinterpret_cast<char*>(context.first.data()),
        [this, &context](int received) { ReceiveFirstRequest(context, received); });
}

void CChunkFile::ReceiveFirstRequest(DownloadChunk_context& context, int received)
{
    if (received < static_cast<int>(kChunkRecordHeaderSize)) {
        Report(context, false, -1);
        return;
    }
    ChunkRecordHeader header;
    std::memcpy(header.words.data(), context.first.data(), kChunkRecordHeaderSize);
    if (!header.IsValid()) {
        Report(context, false, -1);
        return;
    }
    const std::uint32_t words = header.WordsForLevel(0);
    const std::uint32_t present
        = std::min<std::uint32_t>(static_cast<std::uint32_t>(received - kChunkRecordHeaderSize) / 4, words);
    header.SetWordsPresent(present);
    const std::int64_t record = m_file.Allocate(std::int64_t { words } * 4 + kChunkRecordHeaderSize, 4);
    // A file cut inside its index since it was opened ends before the index does.
    if (record < 0 || static_cast<std::uint64_t>(record) < IndexEnd()
        || !m_file.Write(static_cast<std::uint64_t>(record), header.words.data(), kChunkRecordHeaderSize)
        || !m_file.Write(static_cast<std::uint64_t>(record) + kChunkRecordHeaderSize,
            context.first.data() + kChunkRecordHeaderSize, std::size_t { present } * 4)
        || !WriteIndexEntry(context.row, context.column, static_cast<std::uint64_t>(record))) {
        Report(context, false, -1);
        return;
    }
    context.header = header;
    context.localRecord = static_cast<std::uint64_t>(record);
    DownloadChunk_Extension(context);
}

void CChunkFile::DownloadChunk_Extension(DownloadChunk_context& context)
{
    const ChunkRecordHeader& header = context.header;
    const std::int64_t present = header.WordsPresent();
    std::int64_t needed = std::int64_t { header.WordsForLevel(context.level) } - present;
    if (needed <= 0) {
        Report(context, true, header.FinestCompleteLevel());
        return;
    }
    for (int level = context.level; level > 0 && needed < kWidenBelowWords;) {
        --level;
        needed = std::int64_t { header.WordsForLevel(level) } - present;
    }
    context.data.resize(static_cast<std::size_t>(needed));
    context.client->ReadSlices(remotePath,
        static_cast<std::int64_t>(context.remoteOffset + kChunkRecordHeaderSize) + present * 4,
        static_cast<std::int32_t>(needed * 4), reinterpret_cast<char*>(context.data.data()),
        [this, &context](int received) { ReceiveChunkData(context, received); });
}

void CChunkFile::ReceiveChunkData(DownloadChunk_context& context, int received)
{
    if (received <= 0) {
        Report(context, false, -1);
        return;
    }
    ChunkRecordHeader& header = context.header;
    const std::uint64_t dataStart = context.localRecord + kChunkRecordHeaderSize;
    const std::uint32_t added = static_cast<std::uint32_t>(received) / 4;
    if (!m_file.Write(
            dataStart + std::uint64_t { header.WordsPresent() } * 4, context.data.data(), std::size_t { added } * 4)) {
        Report(context, false, -1);
        return;
    }
    header.SetWordsPresent(std::min(header.WordsPresent() + added, header.WordsForLevel(0)));
    if (!m_file.Write(context.localRecord, header.words.data(), kChunkRecordHeaderSize)) {
        Report(context, false, -1);
        return;
    }
    const std::uint32_t target = header.WordsForLevel(context.level);
    if (header.WordsPresent() < target) {
        Report(context, false, -1); // what arrived stays; the next download goes on after it
        return;
    }
    context.data.resize(std::max<std::size_t>(context.data.size(), target));
    if (m_file.Read(dataStart, context.data.data(), std::size_t { target } * 4) != std::int64_t { target } * 4
        || ChunkCheckByte(context.data.data(), target) != header.CheckByte(context.level)) {
        WriteIndexEntry(context.row, context.column, kAbsentChunk); // fetched again from scratch
        Report(context, false, -1);
        return;
    }
    Report(context, true, header.FinestCompleteLevel());
}
