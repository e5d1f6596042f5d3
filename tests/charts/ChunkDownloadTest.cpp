#include "ChartFixtures.h"

#include "charts/chunks/ChunkDownloader.h"
#include "charts/chunks/ChunkFile.h"
#include "core/web/NetworkManager.h"
#include "core/web/WebServerSliced.h"
#include "standin/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

using namespace charttest;
using ChunkFile = CChunkFile;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::WaitUntil;

namespace {

constexpr const char* kRemote = "/mapchunks/dl.vc3";

// A local chunk file with the downloader that fills it.
struct LocalChunkFile : ChunkFile {
    template <typename... Arguments>
    explicit LocalChunkFile(Arguments&&... arguments)
        : ChunkFile(std::forward<Arguments>(arguments)...)
    { }

    CChunkDownloader downloader { *this };
};

struct Outcome {
    bool ok = false;
    int level = -2;
};

class ChunkDownload : public ::testing::Test {
protected:
    ChunkDownload()
        : image(MakeTestImage(2048, 1024, 11))
    {
        chartwriter::ChunkFileOptions options;
        const std::vector<std::uint8_t> bytes = chartwriter::ServerChunkFileBytes(image, options);
        serverBytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        server.AddFile(kRemote, serverBytes);
        ostrel::test::WriteFile(HomePath("server.vc3"), serverBytes.toStdString());
        client.SetServer(LoopbackHttpServer::Host(), false, server.Port());
    }

    bool DownloadHeader(LocalChunkFile& file)
    {
        std::optional<bool> result;
        file.downloader.remotePath = kRemote;
        file.downloader.EnsureHeader(client, [&result](bool ok) { result = ok; });
        ostrel::test::WaitUntil([&result] { return result.has_value(); });
        return result.value_or(false);
    }

    Outcome Download(LocalChunkFile& file, int row, int column, int level)
    {
        std::optional<Outcome> result;
        DownloadChunk_context context;
        context.client = &client;
        context.row = row;
        context.column = column;
        context.level = level;
        context.done = [&result](bool ok, int reached) { result = Outcome { ok, reached }; };
        file.downloader.DownloadChunk(context);
        EXPECT_FALSE(result.has_value()); // never inside the call
        ostrel::test::WaitUntil([&result] { return result.has_value(); });
        return result.value_or(Outcome {});
    }

    // The local chunk reads as the server's at every level.
    void ExpectSameAsServer(ChunkFile& local, int row, int column)
    {
        ChunkFile remote(HomePath("server.vc3"), 0, SplitFile::kRead);
        std::vector<std::uint8_t> mine(kChunkPixels);
        std::vector<std::uint8_t> theirs(kChunkPixels);
        std::vector<std::uint32_t> buffer;
        for (int level = 0; level < kChunkLevels; ++level) {
            std::uint32_t minePresent = 0;
            std::uint32_t theirPresent = 0;
            ASSERT_TRUE(local.ReadChunk(row, column, level, mine.data(), minePresent, buffer));
            ASSERT_TRUE(remote.ReadChunk(row, column, level, theirs.data(), theirPresent, buffer));
            EXPECT_EQ(minePresent, theirPresent);
            EXPECT_TRUE(std::equal(mine.begin(), mine.begin() + (kChunkPixels >> level), theirs.begin()))
                << "level " << level;
        }
        EXPECT_TRUE(local.IsChunkPresent(row, column));
    }

    chartwriter::QuantisedImage image;
    QByteArray serverBytes;
    LoopbackHttpServer server;
    CWebServer_NB_sliced client;
};

} // namespace

TEST_F(ChunkDownload, LevelByLevelFromTheServerIntoALocalFileThatReadsTheSame)
{
    LocalChunkFile local(HomePath("local.vc3"), 0);
    ASSERT_FALSE(local.HasHeader());
    ASSERT_TRUE(DownloadHeader(local));
    ASSERT_TRUE(local.HasHeader());
    EXPECT_EQ(local.Columns(), 2u);

    for (int column = 0; column < 2; ++column) {
        int held = 10;
        while (held > 0) {
            const Outcome outcome = Download(local, 0, column, held - 1);
            ASSERT_TRUE(outcome.ok);
            ASSERT_LE(outcome.level, held - 1); // small steps are widened to finer levels
            ASSERT_GE(outcome.level, 0);
            held = outcome.level;
            std::vector<std::uint8_t> pixels(kChunkPixels);
            std::vector<std::uint32_t> buffer;
            std::uint32_t present = 0;
            ASSERT_TRUE(local.ReadChunk(0, column, held, pixels.data(), present, buffer));
            EXPECT_EQ(present, static_cast<std::uint32_t>(held));
        }
        ExpectSameAsServer(local, 0, column);
    }
    // A complete chunk is reported without another request.
    const std::size_t requests = server.Requests().size();
    const Outcome again = Download(local, 0, 1, 0);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.level, 0);
    EXPECT_EQ(server.Requests().size(), requests);
}

TEST_F(ChunkDownload, ChunksOutsideTheGridOrWithoutAHeaderFail)
{
    LocalChunkFile local(HomePath("nohead.vc3"), 0);
    const Outcome noHeader = Download(local, 0, 0, 0);
    EXPECT_FALSE(noHeader.ok);
    EXPECT_EQ(noHeader.level, -1);
    ASSERT_TRUE(DownloadHeader(local));
    EXPECT_FALSE(Download(local, 0, 2, 0).ok);
    EXPECT_FALSE(Download(local, -1, 0, 0).ok);
}

// Every fault of the server ends the download with a failure that keeps
// the local file consistent; a later download completes the chunk.
TEST_F(ChunkDownload, EveryServerFaultFailsCleanlyAndALaterDownloadCompletes)
{
    const struct {
        LoopbackHttpServer::Fault fault;
        bool ok;
        bool clientFailed;
    } cases[] = {
        { LoopbackHttpServer::Fault::NotFound, false, true },
        { LoopbackHttpServer::Fault::ServerError, false, true },
        { LoopbackHttpServer::Fault::IgnoreRange, false, true },
        { LoopbackHttpServer::Fault::CutShort, false, true },
        { LoopbackHttpServer::Fault::Stall, false, true },
        { LoopbackHttpServer::Fault::Reset, false, true },
        { LoopbackHttpServer::Fault::NoContentLength, true, false },
    };
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(index);
        LocalChunkFile local(HomePath("fault" + std::to_string(index++) + ".vc3"), 0);
        ASSERT_TRUE(DownloadHeader(local));
        server.SetFault(kRemote, test.fault);
        // A stalled answer ends by the transfer time-out: a short one, for
        // it alone.
        SetNetworkTransferTimeout(test.fault == LoopbackHttpServer::Fault::Stall ? 500 : kDefaultTransferTimeoutMs);
        const Outcome outcome = Download(local, 0, 1, 0);
        SetNetworkTransferTimeout(kDefaultTransferTimeoutMs);
        EXPECT_EQ(outcome.ok, test.ok);
        EXPECT_EQ(client.Failed(), test.clientFailed);
        server.SetFault(kRemote, LoopbackHttpServer::Fault::None);
        if (!outcome.ok) {
            EXPECT_FALSE(local.IsChunkPresent(0, 1));
            EXPECT_TRUE(Download(local, 0, 1, 0).ok);
        }
        ExpectSameAsServer(local, 0, 1);
    }
}

// The first part file ("0") of a downloaded chunk file cut inside its
// index, as a crash or a full disk may leave it: the entry it no longer
// holds whole reads as absent, and records go after the index, not into it.
TEST_F(ChunkDownload, AnIndexCutShortIsCompletedBeforeRecordsAreAdded)
{
    const std::uint64_t indexEnd = kChunkIndexOffset + 2 * 8;
    {
        LocalChunkFile local(HomePath("cut.vc3"), 0);
        ASSERT_TRUE(DownloadHeader(local));
        ASSERT_TRUE(local.WriteIndexEntry(0, 1, kEmptyChunk));
    }
    const std::string part = HomePath("cut.vc3") + "/0";
    ASSERT_EQ(ostrel::test::ReadFile(part).size(), indexEnd);
    ASSERT_EQ(::truncate(part.c_str(), 52), 0); // entry (0, 1) keeps 4 of its 8 bytes
    LocalChunkFile local(HomePath("cut.vc3"), 0);
    local.downloader.remotePath = kRemote;
    ASSERT_TRUE(local.HasHeader());
    EXPECT_EQ(local.ReadIndexEntry(0, 1), kAbsentChunk);
    EXPECT_FALSE(local.IsChunkPresent(0, 1));
    for (int column = 0; column < 2; ++column) {
        const Outcome outcome = Download(local, 0, column, 0);
        EXPECT_TRUE(outcome.ok) << column;
        EXPECT_EQ(outcome.level, 0);
        EXPECT_GE(local.ReadIndexEntry(0, column), indexEnd);
        ExpectSameAsServer(local, 0, column);
    }
}

// A local record that cannot be read counts as missing: reading it shows
// the chunk absent (so that tiles ask for it) and clears its entry, and a
// download fetches it again. The read error stays the chunk's own: other
// chunks still download.
TEST_F(ChunkDownload, AnUnreadableLocalRecordIsFetchedAgain)
{
    const struct {
        const char* what;
        std::uint64_t cut; // bytes of the record kept; 0: the entry names part 100 instead
    } damages[] = { { "header cut", 30 }, { "data cut", 176 }, { "entry naming part 100", 0 } };
    int index = 0;
    for (const auto& damage : damages) {
        for (const bool readFirst : { true, false }) {
            SCOPED_TRACE(std::string(damage.what) + (readFirst ? ", read first" : ", downloaded first"));
            const std::string path = HomePath("damaged" + std::to_string(index++) + ".vc3");
            {
                LocalChunkFile local(path, 0);
                ASSERT_TRUE(DownloadHeader(local));
                ASSERT_TRUE(Download(local, 0, 1, 0).ok);
                const std::uint64_t record = local.ReadIndexEntry(0, 1);
                if (damage.cut == 0) {
                    ASSERT_TRUE(local.WriteIndexEntry(0, 1, std::uint64_t { 100 } << 32));
                } else {
                    ASSERT_EQ(::truncate((path + "/0").c_str(), static_cast<off_t>(record + damage.cut)), 0);
                }
            }
            LocalChunkFile local(path, 0);
            local.downloader.remotePath = kRemote;
            if (readFirst) {
                std::vector<std::uint8_t> pixels(kChunkPixels);
                std::vector<std::uint32_t> buffer;
                std::uint32_t present = 0;
                EXPECT_TRUE(local.ReadChunk(0, 1, 0, pixels.data(), present, buffer));
                EXPECT_EQ(present, kNoChunkLevel);
                EXPECT_EQ(local.ReadIndexEntry(0, 1), kAbsentChunk);
            }
            const Outcome outcome = Download(local, 0, 1, 0);
            EXPECT_TRUE(outcome.ok);
            EXPECT_EQ(outcome.level, 0);
            ExpectSameAsServer(local, 0, 1);
            EXPECT_TRUE(Download(local, 0, 0, 0).ok);
            ExpectSameAsServer(local, 0, 0);
        }
    }
}

// A chunk file takes only a header with its chart's own chunk grid, from
// the server or from the disk: a smaller grid would leave chunks that are
// never fetched, a huge one an index of gigabytes.
TEST_F(ChunkDownload, OnlyAHeaderWithTheChartsGridIsTaken)
{
    const struct {
        std::uint32_t columns, rows; // the server's header
        ChunkGrid chart;
        bool taken;
    } cases[] = {
        { 2, 1, { 2, 1 }, true },
        { 2, 1, { 3, 1 }, false },
        { 2, 1, { 2, 2 }, false },
        { 2, 1, { 1, 1 }, false },
        { 0x10000, 0x10000, { 2, 1 }, false },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index);
        QByteArray header = serverBytes.left(static_cast<qsizetype>(kChunkFileHeaderSize));
        std::memcpy(header.data() + 12, &c.columns, 4);
        std::memcpy(header.data() + 16, &c.rows, 4);
        const std::string remote = "/mapchunks/grid" + std::to_string(index) + ".vc3";
        server.AddFile(remote, header);
        const std::string path = HomePath("grid" + std::to_string(index++) + ".vc3");
        {
            LocalChunkFile local(path, 0, c.chart);
            std::optional<bool> result;
            local.downloader.DownloadHeader(remote, client, [&result](bool ok) { result = ok; });
            ASSERT_TRUE(WaitUntil([&result] { return result.has_value(); }));
            EXPECT_EQ(*result, c.taken);
            EXPECT_EQ(local.HasHeader(), c.taken);
            const std::uint64_t size = ostrel::test::ReadFile(path + "/0").size();
            EXPECT_EQ(size, c.taken ? kChunkIndexOffset + 2 * 8 : 0u);
        }
        // A file written with that header is not taken for a chart of another grid either.
        ostrel::test::WriteFile(path + "/0", header.toStdString());
        ChunkFile reopened(path, 0, c.chart);
        EXPECT_EQ(reopened.HasHeader(), c.taken);
        EXPECT_EQ(reopened.File().GetMode(), SplitFile::kReadWrite);
    }
}

// What the server's index entry and record decide about the local file:
// a wrong check byte discards the record, an empty chunk is stored as
// one, a small request takes finer levels along, and an offset beyond 40
// bits is refused without a request.
TEST_F(ChunkDownload, TheServersEntryAndRecordDecideWhatIsStored)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(serverBytes.constData());
    const std::size_t entryPosition = kChunkIndexOffset + 8; // chunk (0, 1)
    std::uint64_t record = 0;
    std::memcpy(&record, bytes + entryPosition, 8);
    ChunkRecordHeader header;
    std::memcpy(header.words.data(), bytes + record, kChunkRecordHeaderSize);
    // The coarsest level that the first request (its header and 200 words)
    // leaves incomplete, and the level a request for it is widened to.
    constexpr std::int64_t kFirstWords = 200;
    int small = kChunkLevels - 1;
    while (small > 0 && header.WordsForLevel(small) <= kFirstWords)
        --small;
    int widened = small;
    while (widened > 0 && header.WordsForLevel(widened) - kFirstWords < 1000)
        --widened;
    ASSERT_GT(small, 0);
    ASSERT_LT(widened, small);

    const auto setEntry = [entryPosition](std::uint64_t entry) {
        return [entryPosition, entry](QByteArray& file) { std::memcpy(file.data() + entryPosition, &entry, 8); };
    };
    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
        int level;
        bool ok;
        int reached;
        std::optional<std::uint64_t> stored; // none: a record of its own
        std::size_t requests;
        std::int64_t lastRequestBytes; // -1: any
    } cases[] = {
        { "a wrong check byte discards the record",
            [record](QByteArray& file) { file[static_cast<qsizetype>(record + 44)] ^= 1; }, 0, false, -1, kAbsentChunk,
            3, -1 },
        { "an empty chunk is stored as one", setEntry(kEmptyChunk), 0, true, 0, kEmptyChunk, 1, -1 },
        { "a small request takes finer levels along", [](QByteArray&) {}, small, true, widened, std::nullopt, 3,
            (header.WordsForLevel(widened) - kFirstWords) * 4 },
        { "an offset beyond 40 bits is refused", setEntry(std::uint64_t { 1 } << 40), 0, false, -1, kAbsentChunk, 1,
            -1 },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = serverBytes;
        c.damage(file);
        const std::string remote = "/mapchunks/case" + std::to_string(index) + ".vc3";
        server.AddFile(remote, file);
        LocalChunkFile local(HomePath("case" + std::to_string(index++) + ".vc3"), 0);
        std::optional<bool> headerOk;
        local.downloader.DownloadHeader(remote, client, [&headerOk](bool ok) { headerOk = ok; });
        ASSERT_TRUE(WaitUntil([&headerOk] { return headerOk.has_value(); }));
        const std::size_t before = server.Requests().size();
        const Outcome outcome = Download(local, 0, 1, c.level);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.level, c.reached);
        const std::uint64_t stored = local.ReadIndexEntry(0, 1);
        if (c.stored) {
            EXPECT_EQ(stored, *c.stored);
        } else {
            EXPECT_NE(stored, kAbsentChunk);
            EXPECT_NE(stored, kEmptyChunk);
        }
        EXPECT_EQ(server.Requests().size() - before, c.requests);
        if (c.lastRequestBytes >= 0) {
            const std::string& range = server.Requests().back().range; // "bytes=first-last"
            const std::size_t dash = range.find('-');
            EXPECT_EQ(
                std::stoll(range.substr(dash + 1)) - std::stoll(range.substr(6, dash - 6)) + 1, c.lastRequestBytes);
        }
    }
}

// A server file larger than 2 GiB is kept as slices: records beyond 2^31
// are read from the slice named with ".1".
TEST_F(ChunkDownload, RecordsBeyondTwoGibibytesComeFromTheNextSlice)
{
    constexpr std::int64_t kSlice = std::int64_t { 1 } << 31;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(serverBytes.constData());
    const std::size_t entries = 2; // 2 x 1 chunks
    std::uint64_t recordsStart = serverBytes.size();
    for (std::size_t i = 0; i < entries; ++i) {
        std::uint64_t entry = 0;
        std::memcpy(&entry, bytes + kChunkIndexOffset + i * 8, 8);
        if (entry != kAbsentChunk && entry != kEmptyChunk)
            recordsStart = std::min<std::uint64_t>(recordsStart, entry);
    }
    QByteArray head = serverBytes.left(static_cast<qsizetype>(kChunkIndexOffset + entries * 8));
    for (std::size_t i = 0; i < entries; ++i) {
        std::uint64_t entry = 0;
        std::memcpy(&entry, head.constData() + kChunkIndexOffset + i * 8, 8);
        entry = entry - recordsStart + static_cast<std::uint64_t>(kSlice);
        std::memcpy(head.data() + kChunkIndexOffset + i * 8, &entry, 8);
    }
    const QByteArray records = serverBytes.mid(static_cast<qsizetype>(recordsStart));
    server.AddVirtualFile("/mapchunks/big.vc3", kSlice,
        [head](std::int64_t offset) { return offset < head.size() ? head[static_cast<qsizetype>(offset)] : '\0'; });
    server.AddVirtualFile("/mapchunks/big.vc3.1", records.size(),
        [records](std::int64_t offset) { return records[static_cast<qsizetype>(offset)]; });

    LocalChunkFile local(HomePath("big.vc3"), 0);
    local.downloader.remotePath = "/mapchunks/big.vc3";
    std::optional<bool> header;
    local.downloader.EnsureHeader(client, [&header](bool ok) { header = ok; });
    ASSERT_TRUE(WaitUntil([&header] { return header.has_value(); }));
    ASSERT_TRUE(*header);
    for (int column = 0; column < 2; ++column) {
        const Outcome outcome = Download(local, 0, column, 0);
        ASSERT_TRUE(outcome.ok) << column;
        EXPECT_EQ(outcome.level, 0);
        ExpectSameAsServer(local, 0, column);
    }
    EXPECT_FALSE(server.RequestsFor("/mapchunks/big.vc3.1").empty());
}

// A record's words are stored as they arrive: an answer cut short keeps
// those that came, and the next download asks only for the rest. The check
// of a level still covers the words an earlier download stored, so one
// damaged on the disk since discards the record.
TEST_F(ChunkDownload, ADownloadGoesOnAfterTheWordsAlreadyStored)
{
    LocalChunkFile local(HomePath("resume.vc3"), 0);
    ASSERT_TRUE(DownloadHeader(local));
    const auto storedHeader = [&local](int column) {
        ChunkRecordHeader header;
        EXPECT_TRUE(local.ReadRecordHeader(local.ReadIndexEntry(0, column), header));
        return header;
    };
    for (int column = 0; column < 2; ++column)
        ASSERT_TRUE(Download(local, 0, column, kChunkLevels - 1).ok);

    // Cut short, from a copy of the file: after an answer cut short, Qt
    // may send the request once more by itself, answered to no one.
    const ChunkRecordHeader first = storedHeader(1);
    const std::uint32_t missing = first.WordsForLevel(0) - first.WordsPresent();
    ASSERT_GT(missing, 2u);
    const std::string cutCopy = "/mapchunks/cut.vc3";
    server.AddFile(cutCopy, serverBytes);
    server.SetFault(cutCopy, LoopbackHttpServer::Fault::CutShort);
    local.downloader.remotePath = cutCopy;
    EXPECT_FALSE(Download(local, 0, 1, 0).ok);
    local.downloader.remotePath = kRemote;
    const std::uint32_t kept = storedHeader(1).WordsPresent();
    EXPECT_GT(kept, first.WordsPresent());
    EXPECT_LE(kept, first.WordsPresent() + missing / 2);
    std::uint64_t remoteRecord = 0;
    std::memcpy(&remoteRecord, serverBytes.constData() + kChunkIndexOffset + 8, 8);
    const std::size_t requests = server.RequestsFor(kRemote).size();
    EXPECT_TRUE(Download(local, 0, 1, 0).ok);
    ASSERT_EQ(server.RequestsFor(kRemote).size(), requests + 1);
    EXPECT_EQ(server.RequestsFor(kRemote).back().range,
        "bytes=" + std::to_string(remoteRecord + kChunkRecordHeaderSize + std::uint64_t { kept } * 4) + "-"
            + std::to_string(remoteRecord + kChunkRecordHeaderSize + std::uint64_t { first.WordsForLevel(0) } * 4 - 1));
    ExpectSameAsServer(local, 0, 1);

    // Damaged on the disk.
    const std::uint64_t record = local.ReadIndexEntry(0, 0);
    std::uint32_t word = 0;
    ASSERT_EQ(local.File().Read(record + kChunkRecordHeaderSize, &word, 4), 4);
    word ^= 0x100;
    ASSERT_TRUE(local.File().Write(record + kChunkRecordHeaderSize, &word, 4));
    EXPECT_FALSE(Download(local, 0, 0, 0).ok);
    EXPECT_EQ(local.ReadIndexEntry(0, 0), kAbsentChunk);
    EXPECT_TRUE(Download(local, 0, 0, 0).ok);
    ExpectSameAsServer(local, 0, 0);
}
