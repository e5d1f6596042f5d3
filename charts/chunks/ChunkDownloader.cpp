/*
 * Brings one chunk of the local file up to a wanted level with as few web requests as its state
 * allows. DownloadChunk settles what the local index and record already answer, and otherwise
 * finds the chunk's place on the server through serverOffsets. A chunk without a local record
 * starts with a small request that creates one; DownloadChunk_Extension then streams the missing
 * words behind those stored. The context carries the state from callback to callback, and each
 * path ends in one Report. Words are written as they arrive but count as present only once
 * ReceiveChunkData has recorded them.
 */
#include "charts/chunks/ChunkDownloader.h"

#include "charts/chunks/ChunkFile.h"
#include "core/web/WebServerSliced.h"

#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr std::uint64_t kLargestRemoteOffset = 0xFFFFFFFFFFULL;
constexpr std::int64_t kWidenBelowWords = 1000;

} // namespace

CChunkDownloader::CChunkDownloader(CChunkFile& file)
    : m_file(file)
{ }

void CChunkDownloader::DownloadHeader(
    const std::string& remote, CWebServer_NB_sliced& client, std::function<void(bool)> done)
{
    remotePath = remote;
    // Shared with the callback, so the buffer lives until the answer has been written into it.
    auto header = std::make_shared<ChunkFileHeader>();
    client.ReadSlices(remote, 0, static_cast<std::int32_t>(kChunkFileHeaderSize),
        reinterpret_cast<char*>(header->bytes.data()), [this, header, done](int received) {
            if (received != static_cast<int>(kChunkFileHeaderSize) || !m_file.Fits(*header)) {
                done(false);
                return;
            }
            // Another request may have stored the header while this one was running; the file then
            // keeps the one it has.
            if (!m_file.HasHeader())
                m_file.WriteHeader(*header);
            done(true);
        });
}

void CChunkDownloader::EnsureHeader(CWebServer_NB_sliced& client, std::function<void(bool)> done)
{
    if (m_file.HasHeader()) {
        // A zero timer keeps the promise that `done` is not called from inside this function.
        QTimer::singleShot(0, &client, [done] { done(true); });
        return;
    }
    DownloadHeader(remotePath, client, std::move(done));
}

bool CChunkDownloader::IsOffsetFetchIdle(int row, int column) const
{
    return m_file.HasHeader() && !serverOffsets.IsBlockPending(m_file.IndexEntryPosition(row, column));
}

void CChunkDownloader::Report(DownloadChunk_context& context, bool ok, int level)
{
    // From the event loop; dropped when the client goes away first.
    DownloadChunk_context* target = &context;
    // The callback is looked up when the timer fires, so the context must still exist then unless
    // the client is gone.
    QTimer::singleShot(0, context.client, [target, ok, level] {
        if (target->done)
            target->done(ok, level);
    });
}

void CChunkDownloader::DownloadChunk(DownloadChunk_context& context)
{
    // A context may be used again. A localRecord left from an earlier download would send this one
    // to the extension step with the wrong record.
    context.header.words.fill(0);
    context.header.words[0] = 0xFFFFFFFF;
    context.localRecord = 0;
    context.newRecord = false;
    SplitFile& file = m_file.File();
    // Without a writable file or a valid chunk and level nothing could be stored, so no request is
    // made.
    if (file.LastWriteError() != 0 || !file.IsWritable() || !m_file.InGrid(context.row, context.column)
        || !context.client || context.level < 0 || context.level >= kChunkLevels) {
        Report(context, false, -1);
        return;
    }
    const std::uint64_t entry = m_file.ReadIndexEntry(context.row, context.column);
    // An empty chunk has no words to fetch and so counts as complete at level 0, the finest.
    if (entry == kEmptyChunk) {
        Report(context, true, 0);
        return;
    }
    // A record that cannot be read is downloaded again from scratch.
    ChunkRecordHeader local;
    if (entry != kAbsentChunk && m_file.ReadRecordHeader(entry, local)) {
        context.header = local;
        context.localRecord = entry;
        // The stored words may reach further than asked, so the level reported can be finer than
        // the context's.
        if (local.WordsPresent() >= local.WordsForLevel(context.level)) {
            Report(context, true, local.FinestCompleteLevel());
            return;
        }
    }
    context.indexPosition = m_file.IndexEntryPosition(context.row, context.column);
    std::uint64_t remoteEntry = 0;
    // A cached 0 is not taken as the answer: the call goes on to fetch, which loads the block anew
    // or joins a fetch already running.
    if (serverOffsets.CachedEntry(context.indexPosition, remoteEntry) && remoteEntry != 0) {
        ContinueWithRemoteOffset(context, remoteEntry);
        return;
    }
    CWebServer_NB_sliced* client = context.client;
    // The waiter keeps the fetch function and may call it later, when another owner's fetch of the
    // block is dropped, so it holds its own copies of path and client.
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

void CChunkDownloader::ContinueWithRemoteOffset(DownloadChunk_context& context, std::uint64_t remoteOffset)
{
    if (remoteOffset == kEmptyChunk) {
        // Noted in the local index, so that the next download of this chunk ends without asking
        // the server.
        m_file.WriteIndexEntry(context.row, context.column, kEmptyChunk);
        Report(context, true, 0);
        return;
    }
    if (remoteOffset == kAbsentChunk || remoteOffset > kLargestRemoteOffset) {
        Report(context, false, -1);
        return;
    }
    context.remoteOffset = remoteOffset;
    // With a local record the header and the first words are already here, and only the missing
    // rest is requested.
    if (context.localRecord != 0) {
        DownloadChunk_Extension(context);
        return;
    }
    context.client->ReadSlices(remotePath, static_cast<std::int64_t>(remoteOffset),
        static_cast<std::int32_t>(context.first.size()), reinterpret_cast<char*>(context.first.data()),
        [this, &context](int received) { ReceiveFirstRequest(context, received); });
}

void CChunkDownloader::ReceiveFirstRequest(DownloadChunk_context& context, int received)
{
    // A short answer is enough as long as it holds the whole record header; the extension fetches
    // the words that did not come.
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
    // Bytes that follow a small chunk are not its words: if level 0 needs 150 words and 200
    // arrive, 150 count. A broken last word is left out as well.
    header.SetWordsPresent(
        std::min<std::uint32_t>(static_cast<std::uint32_t>(received - kChunkRecordHeaderSize) / 4, words));
    const std::uint64_t record
        = m_file.AddRecord(context.row, context.column, header, context.first.data() + kChunkRecordHeaderSize);
    if (record == 0) {
        Report(context, false, -1);
        return;
    }
    context.header = header;
    context.localRecord = record;
    // Tells the extension that the stored words are still in `first` and need not be read back.
    context.newRecord = true;
    DownloadChunk_Extension(context);
}

void CChunkDownloader::DownloadChunk_Extension(DownloadChunk_context& context)
{
    const ChunkRecordHeader& header = context.header;
    const std::uint32_t present = header.WordsPresent();
    const std::uint32_t target = header.WordsForLevel(context.level);
    // Signed 64-bit, so that a record with more words than the level needs gives a negative number
    // and not a huge one.
    std::int64_t needed = std::int64_t { target } - present;
    if (needed <= 0) {
        Report(context, true, header.FinestCompleteLevel());
        return;
    }
    // Small requests are widened by finer levels. With 200 words present and levels 5, 4 and 3
    // needing 500, 900 and 1600, a request for level 5 grows from 300 to 700 to 1400 words and
    // stops there. The target stays that of level 5, so the extra words do not decide success.
    for (int level = context.level; level > 0 && needed < kWidenBelowWords;) {
        --level;
        needed = std::int64_t { header.WordsForLevel(level) } - present;
    }
    // The check of the level covers the words stored before this request:
    // those that came with the first request are still in memory, those of
    // an earlier download are read back.
    context.checkSum.Reset(target);
    if (context.newRecord) {
        context.checkSum.AddBytes(context.first.data() + kChunkRecordHeaderSize, std::size_t { present } * 4);
    } else {
        std::vector<std::uint32_t> stored(present);
        if (!m_file.ReadRecordWords(context.localRecord, present, stored.data())) {
            // Words that cannot be read back cannot be checked, so the record is given up.
            Discard(context);
            return;
        }
        context.checkSum.AddWords(stored.data(), present);
    }
    context.bytesStored = 0;
    // The range begins behind the record header and the words present: with 200 words stored, 800
    // bytes after the header.
    context.client->StreamSlices(
        remotePath,
        static_cast<std::int64_t>(context.remoteOffset + kChunkRecordHeaderSize) + std::int64_t { present } * 4,
        static_cast<std::int32_t>(needed * 4),
        [this, &context](const char* bytes, std::int32_t count) { return StoreArrivedWords(context, bytes, count); },
        [this, &context](int received) { ReceiveChunkData(context, received); });
}

bool CChunkDownloader::StoreArrivedWords(DownloadChunk_context& context, const char* bytes, std::int32_t count)
{
    // WordsPresent stays unchanged while the answer streams in, so bytesStored alone moves the
    // write position on.
    const std::uint64_t offset = std::uint64_t { context.header.WordsPresent() } * 4 + context.bytesStored;
    if (count < 0
        || !m_file.WriteRecordData(context.localRecord, context.header, offset, bytes, static_cast<std::size_t>(count)))
        return false;
    // Summed only after the write succeeded, so that the sum and bytesStored describe the same
    // bytes.
    context.checkSum.AddBytes(reinterpret_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(count));
    context.bytesStored += static_cast<std::uint64_t>(count);
    return true;
}

void CChunkDownloader::ReceiveChunkData(DownloadChunk_context& context, int received)
{
    // The whole words stored count as present once they are written, also
    // those of an answer that failed part way: the next download goes on
    // after them.
    ChunkRecordHeader& header = context.header;
    // Ten stored bytes count as 2 words; the 2 bytes left over are fetched again by the next
    // download.
    const auto arrived = static_cast<std::uint32_t>(context.bytesStored / 4);
    // The new count is written before `received` is tested, which is what lets a failed answer
    // keep its words.
    if ((arrived > 0 && !m_file.SetWordsPresent(context.localRecord, header, header.WordsPresent() + arrived))
        || received <= 0) {
        Report(context, false, -1);
        return;
    }
    const std::uint32_t target = header.WordsForLevel(context.level);
    // Too few words is a failure of this download but no damage: the record stays and can be
    // extended.
    if (header.WordsPresent() < target) {
        Report(context, false, -1);
        return;
    }
    // A wrong check byte does not tell which words are bad, so the whole record is dropped and not
    // just the last answer.
    if (context.checkSum.Words() < target || context.checkSum.CheckByte() != header.CheckByte(context.level)) {
        Discard(context);
        return;
    }
    Report(context, true, header.FinestCompleteLevel());
}

void CChunkDownloader::Discard(DownloadChunk_context& context)
{
    // With the entry absent, the next DownloadChunk finds no local record and begins again with
    // the first request.
    m_file.WriteIndexEntry(context.row, context.column, kAbsentChunk); // fetched again from scratch
    Report(context, false, -1);
}
