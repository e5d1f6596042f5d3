/*
 * Writes chunk files from one generated image, opens them through ChunkFile and compares every
 * decoded pixel with what the image gives for that level. TestImage supplies the source pixels,
 * Read wraps a single chunk read with a check for writes past the requested size, and
 * AbsentPattern gives the placeholder drawn when a chunk has no data. Later tests damage, truncate
 * or limit the files to pin down which chunks read as absent and when their index entries are
 * cleared. The last groups feed the decoder hand-built words and check the size and completeness
 * helpers of a chart.
 */
#include "charts/chunks/ChunkFile.h"
#include "charts/chunks/ChunkDecoder.h"

#include "charts/writer/ChartWriter.h"
#include "platform/FileSystem.h"
#include "tests/charts/ChartTestImages.h"
#include "tests/charts/TestFolder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

using namespace chartwriter;
using charttest::TestFolder;
using ostrel::test::FileExists;
using ChunkFile = CChunkFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

// 18 x 17 tiles: 2 x 2 chunks, the last column and row partly outside.
const QuantisedImage& TestImage()
{
    // Built on the first call and shared afterwards by the tests and by the reader threads;
    // initialisation of a function-local static is thread-safe. 1100 x 1030 pixels need two
    // 1024-pixel chunks each way.
    static const QuantisedImage image = charttest::MakeTestImage(1100, 1030, 11);
    return image;
}

// present starts at 99, outside the levels 0 to 9, so a read that leaves it unset cannot pass for
// one that reached a level.
struct ReadResult {
    bool ok = false;
    std::uint32_t present = 99;
    Bytes pixels;
};

// Hands ReadChunk a buffer of a full chunk whatever the level, then cuts the result to the level's
// size. A level keeps rows of 1024 bytes and halves their number: level 0 gives 1024 rows, level 9
// gives 2 rows or 2048 bytes.
ReadResult Read(ChunkFile& file, int row, int column, int level)
{
    ReadResult result;
    Bytes out(0x100000, 0xEE);
    std::vector<std::uint32_t> buffer;
    result.ok = file.ReadChunk(row, column, level, out.data(), result.present, buffer);
    // Samples the bytes after the requested size, which must still hold the 0xEE filler. A step of
    // 4099 is 4 rows and 3 columns, so the samples do not all fall in one column. At level 0 the
    // buffer is used whole and the loop does not run.
    for (std::size_t i = 0x100000 >> level; i < out.size(); i += 4099)
        EXPECT_EQ(out[i], 0xEE) << "wrote past level " << level;
    out.resize(0x100000 >> level);
    result.pixels = std::move(out);
    return result;
}

// Every pixel is 1 except the first row and the first byte of each row, which are 0. At level 5
// that is 32 rows, so 32768 bytes, with 1024 + 31 zeroes.
Bytes AbsentPattern(int level)
{
    Bytes pixels(0x100000 >> level, 1);
    std::fill(pixels.begin(), pixels.begin() + 1024, 0);
    for (std::size_t row = 0; row < (1024u >> level); ++row)
        pixels[row * 1024] = 0;
    return pixels;
}

// Expects a file that holds all four chunks whole, whatever its layout on disk, so the single-file
// and the parts test can share it. The header and grid are asserted first because the loops rely
// on a 2 x 2 grid.
void ExpectRoundTrip(ChunkFile& file)
{
    ASSERT_TRUE(file.HasHeader());
    ASSERT_EQ(file.Columns(), 2u);
    ASSERT_EQ(file.Rows(), 2u);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            EXPECT_TRUE(file.IsChunkPresent(row, column));
            for (int level = 0; level < 10; ++level) {
                const ReadResult result = Read(file, row, column, level);
                // A fatal assertion in a helper returns from the helper alone; the calling test
                // goes on with its own checks.
                ASSERT_TRUE(result.ok);
                EXPECT_EQ(result.present, static_cast<std::uint32_t>(level));
                ASSERT_TRUE(result.pixels == ExpectedChunk(TestImage(), row, column, level, level))
                    << "chunk " << row << "," << column << " level " << level;
            }
        }
    }
}

// Default options write one plain file, and opening it without a mode gives read and write access.
TEST(ChunkFile, ChunksRoundTripAtEveryLevelFromOneFile)
{
    const std::string path = TestFolder() + "/chart.vc3";
    ASSERT_TRUE(WriteLocalChunkFile(path, TestImage(), {}));
    ChunkFile file(path, 0);
    EXPECT_EQ(file.File().GetMode(), SplitFile::kReadWrite);
    EXPECT_TRUE(file.File().IsSingleFile());
    ExpectRoundTrip(file);
    EXPECT_TRUE(file.IsComplete());
}

TEST(ChunkFile, ChunksRoundTripFromPartsWithRecordsInALaterPart)
{
    const std::string path = TestFolder() + "/parts.vc3";
    ChunkFileOptions options;
    options.parts = true;
    // Puts the records in part 2 while the index stays at the start of the file, so a read has to
    // follow the part number in the entry.
    options.recordsPart = 2;
    ASSERT_TRUE(WriteLocalChunkFile(path, TestImage(), options));
    ChunkFile file(path, 0);
    EXPECT_FALSE(file.File().IsSingleFile());
    // The upper 32 bits of an index entry name the part, the lower ones the offset within it:
    // offset 16 of part 2 would be 0x200000010.
    EXPECT_EQ(file.ReadIndexEntry(0, 0) >> 32, 2u);
    ExpectRoundTrip(file);
}

// The server's chunk file has the same layout with whole records at plain
// offsets; read in place it gives the same pixels.
TEST(ChunkFile, ServerFormHoldsWholeRecords)
{
    ChunkFileOptions options;
    // Row 0 is asked for as partial, chunk (1, 0) as empty and chunk (1, 1) as absent. The server
    // form has no partial records, so row 0 must come out whole.
    options.stateOf = [](int row, int column) {
        return row == 1 && column == 1 ? ChunkState::Absent : (row == 1 ? ChunkState::Empty : ChunkState::Partial);
    };
    const Bytes server = ServerChunkFileBytes(TestImage(), options);
    const std::string path = TestFolder() + "/server.vc3";
    ostrel::test::WriteFile(path, std::string(server.begin(), server.end()));
    ChunkFile file(path, 0, SplitFile::kRead);
    ASSERT_TRUE(file.HasHeader());
    EXPECT_TRUE(file.IsChunkPresent(0, 0)); // partial chunks are whole on the server
    EXPECT_TRUE(file.IsChunkPresent(1, 0));
    EXPECT_FALSE(file.IsChunkPresent(1, 1));
    // An entry below the file's size is a plain byte offset: a part number in the upper half would
    // make it at least 2^32.
    EXPECT_LT(file.ReadIndexEntry(0, 1), server.size());
    for (int level : { 0, 3, 9 }) {
        const ReadResult result = Read(file, 0, 1, level);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.present, static_cast<std::uint32_t>(level));
        EXPECT_TRUE(result.pixels == ExpectedChunk(TestImage(), 0, 1, level, level)) << level;
    }
}

TEST(ChunkFile, ChunkStates)
{
    const std::string path = TestFolder() + "/states.vc3";
    ChunkFileOptions options;
    options.partialLevel = 3;
    options.stateOf = [](int row, int column) {
        // Indexed as [row][column]: row 0 holds the empty and the absent chunk, row 1 the partial
        // and the corrupt one.
        const ChunkState states[2][2]
            = { { ChunkState::Empty, ChunkState::Absent }, { ChunkState::Partial, ChunkState::Corrupt } };
        return states[row][column];
    };
    ASSERT_TRUE(WriteLocalChunkFile(path, TestImage(), options));
    ChunkFile file(path, 0);

    // Empty: index 1 at every level, present.
    EXPECT_TRUE(file.IsChunkPresent(0, 0));
    EXPECT_EQ(file.ReadIndexEntry(0, 0), kEmptyChunk);
    for (int level : { 0, 4, 9 }) {
        const ReadResult empty = Read(file, 0, 0, level);
        EXPECT_TRUE(empty.ok);
        EXPECT_EQ(empty.present, static_cast<std::uint32_t>(level));
        EXPECT_EQ(empty.pixels, Bytes(0x100000 >> level, 1));
    }

    // Absent at level 2: 256 rows of index 1 with a top row and left column of 0.
    EXPECT_FALSE(file.IsChunkPresent(0, 1));
    // An absent chunk is a successful read. The caller learns that nothing was there from
    // kNoChunkLevel, not from the return value.
    const ReadResult absent = Read(file, 0, 1, 2);
    EXPECT_TRUE(absent.ok);
    EXPECT_EQ(absent.present, kNoChunkLevel);
    EXPECT_EQ(absent.pixels, AbsentPattern(2));

    // Partial: complete to level 3; finer requests repeat rows.
    EXPECT_FALSE(file.IsChunkPresent(1, 0));
    for (int level = 0; level < 10; ++level) {
        const ReadResult partial = Read(file, 1, 0, level);
        // Levels 3 to 9 are served as asked, levels 0 to 2 from level 3. A level-0 request thus
        // gets 1024 rows made from the 128 that level 3 holds.
        const int present = std::max(level, 3);
        EXPECT_TRUE(partial.ok);
        EXPECT_EQ(partial.present, static_cast<std::uint32_t>(present));
        EXPECT_TRUE(partial.pixels == ExpectedChunk(TestImage(), 1, 0, level, present)) << "level " << level;
    }

    // Corrupt: the read fails and the chunk becomes absent, to be fetched again.
    EXPECT_FALSE(Read(file, 1, 1, 5).ok);
    // The failed read is what clears the entry, so this check has to follow it. The next read then
    // finds an absent chunk and gives the placeholder.
    EXPECT_EQ(file.ReadIndexEntry(1, 1), kAbsentChunk);
    EXPECT_EQ(Read(file, 1, 1, 5).pixels, AbsentPattern(5));

    EXPECT_FALSE(file.IsComplete());
    // A row, column or level outside the file's range fails outright, unlike an absent chunk
    // inside the grid. The valid values here are rows and columns 0 to 1 and levels 0 to 9.
    EXPECT_FALSE(Read(file, 2, 0, 0).ok);
    EXPECT_FALSE(Read(file, 0, -1, 0).ok);
    EXPECT_FALSE(Read(file, 0, 0, 10).ok);
}

TEST(ChunkFile, RecordHoldingLevelOneServesLevelZeroWithRepeatedRows)
{
    // Words present between the counts of levels 1 and 0: a level-0 request
    // is decoded at level 1 and every odd image row repeats the row above.
    const std::string path = TestFolder() + "/level1.vc3";
    ChunkFileOptions options;
    options.partialLevel = 1;
    options.stateOf = [](int, int) { return ChunkState::Partial; };
    ASSERT_TRUE(WriteLocalChunkFile(path, TestImage(), options));
    ChunkFile file(path, 0);
    const ReadResult result = Read(file, 0, 0, 0);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.present, 1u);
    const Bytes full = ExpectedChunk(TestImage(), 0, 0, 0, 0);
    // Buffer rows 0..511 hold the even image rows; row 512 + k holds image
    // row (image row of k) + 1, which must repeat buffer row k.
    EXPECT_EQ(0, std::memcmp(result.pixels.data(), full.data(), 512 * 1024));
    // Compares 14 of the 512 repeated rows; for example row 549 must equal row 37.
    for (std::size_t row = 512; row < 1024; row += 37)
        EXPECT_EQ(0, std::memcmp(&result.pixels[row * 1024], &result.pixels[(row - 512) * 1024], 1024)) << row;
}

TEST(ChunkFile, EncipheredLevelsAreServedFromTheNextPlainLevel)
{
    // enciphered is the coarsest enciphered level, with -1 for none; all finer levels are
    // enciphered as well. present is the level the read must report, and zeroes says that no plain
    // level exists to decode from.
    struct Case {
        std::int32_t enciphered;
        int level;
        std::uint32_t present;
        bool zeroes;
    };
    // With levels 0 and 1 enciphered, requests for either are served from level 2, while level 4
    // is plain and served as asked. With level 9 enciphered nothing can be decoded: the read still
    // succeeds, with pixels of 0 and a present level of 0.
    const Case cases[]
        = { { -1, 0, 0, false }, { 1, 0, 2, false }, { 1, 1, 2, false }, { 1, 4, 4, false }, { 9, 3, 0, true } };
    for (const Case& c : cases) {
        // The three cases with the value 1 share this path, so the file is written again for each;
        // the ChunkFile of the previous round has been destroyed by then.
        const std::string path = TestFolder() + "/enciphered" + std::to_string(c.enciphered) + ".vc3";
        ChunkFileOptions options;
        options.encipheredLevel = c.enciphered;
        ASSERT_TRUE(WriteLocalChunkFile(path, TestImage(), options));
        ChunkFile file(path, 0);
        EXPECT_EQ(file.Header().CoarsestEncipheredLevel(), c.enciphered);
        const ReadResult result = Read(file, 1, 1, c.level);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.present, c.present) << c.enciphered << " " << c.level;
        if (c.zeroes) {
            EXPECT_EQ(result.pixels, Bytes(0x100000 >> c.level, 0));
        } else {
            EXPECT_TRUE(result.pixels == ExpectedChunk(TestImage(), 1, 1, c.level, static_cast<int>(c.present)));
        }
    }
}

TEST(ChunkFile, CheckByteIsTheLowByteOfTheSumOfTheWordSumsBytes)
{
    const std::uint32_t words[] = { 0x01020304, 0x10000000 }; // sum 0x11020304
    // The four bytes add up to 0x1A. Adding them all makes the result independent of the machine's
    // byte order.
    EXPECT_EQ(ChunkCheckByte(words, 2), 0x04 + 0x03 + 0x02 + 0x11);
    EXPECT_EQ(ChunkCheckByte(words, 0), 0);
    const std::uint32_t wrap[] = { 0xFFFFFFFF, 2 }; // sum wraps to 1
    EXPECT_EQ(ChunkCheckByte(wrap, 2), 1);

    const ChunkRecord record = EncodeChunk(StoredChunkPixels(TestImage(), 0, 0, 0));
    ChunkRecordHeader header;
    std::memcpy(header.words.data(), record.header.data(), sizeof header.words);
    EXPECT_TRUE(header.IsValid());
    // A level's check covers the words from the start of the data up to that level's count, so the
    // words of the coarser levels are summed again for each finer one.
    for (int level = 0; level < 10; ++level) {
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < header.WordsForLevel(level); ++i)
            sum += record.data[i];
        const std::uint8_t* b = reinterpret_cast<const std::uint8_t*>(&sum);
        EXPECT_EQ(header.CheckByte(level), static_cast<std::uint8_t>(b[0] + b[1] + b[2] + b[3])) << level;
    }
}

// Words arriving as pieces of bytes cut anywhere, after words already in
// memory, sum as the words do, up to the limit.
TEST(ChunkFile, ASummerOfArrivingBytesGivesTheCheckByteOfTheWords)
{
    // Splits one record into 3 words handed over whole and a byte stream for the rest, then
    // expects the same check byte as summing the first 40 words directly.
    const ChunkRecord record = EncodeChunk(StoredChunkPixels(TestImage(), 0, 0, 0));
    const std::uint32_t inMemory = 3;
    const std::uint32_t limit = 40;
    // The stream below is (40 + 4 - 3) * 4 + 3 = 167 bytes. After the first 3 words it reaches
    // into the 45th, so the record needs at least 45 words.
    ASSERT_GT(record.data.size(), limit + 4);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record.data.data() + inMemory);
    const std::size_t arriving = (limit + 4 - inMemory) * 4 + 3; // past the limit, ending inside a word
    // Pieces of 1 to 3 bytes are shorter than a word, 5 and 7 straddle word borders, 64 holds
    // whole words, and 1000 delivers all 167 bytes in one call.
    for (const std::size_t piece : { 1, 2, 3, 5, 7, 64, 1000 }) {
        SCOPED_TRACE(piece);
        ChunkWordSummer summer;
        summer.Reset(limit);
        summer.AddWords(record.data.data(), inMemory);
        for (std::size_t at = 0; at < arriving; at += piece)
            summer.AddBytes(bytes + at, std::min(piece, arriving - at));
        // The limit counts the words given by AddWords too: 3 from memory and 37 from the stream.
        // The stream's bytes after the first 148 must change neither the count nor the sum.
        EXPECT_EQ(summer.Words(), limit);
        EXPECT_EQ(summer.CheckByte(), ChunkCheckByte(record.data.data(), limit));
    }
}

TEST(ChunkFile, RecordHeaderValidity)
{
    struct Case {
        std::uint32_t words[10];
        bool valid;
    };
    // The counts run from level 0 to level 9 and may stay equal but not rise, since a coarser
    // level's words are a prefix of the finer level's: 121 after 120 is refused. The level-0 count
    // must also stay below 0x100000.
    const Case cases[] = {
        { { 400, 120, 40, 30, 20, 10, 9, 8, 7, 6 }, true },
        { { 400, 120, 40, 40, 40, 40, 40, 40, 40, 40 }, true },
        { { 400, 120, 121, 30, 20, 10, 9, 8, 7, 6 }, false },
        { { 0x100000, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, false },
        { { 0xFFFFF, 1, 1, 1, 1, 1, 1, 1, 1, 1 }, true },
    };
    for (const Case& c : cases) {
        ChunkRecordHeader header;
        std::copy(std::begin(c.words), std::end(c.words), header.words.begin());
        EXPECT_EQ(header.IsValid(), c.valid) << c.words[0] << " " << c.words[2];
    }
}

TEST(ChunkFile, OpeningNewEmptyAndForeignFiles)
{
    // A new chunk file is created as a folder with part 0 and has no header.
    const std::string created = TestFolder() + "/new.vc3";
    // Opening for read and write creates the folder and its part at once, before any header is
    // known.
    ChunkFile fresh(created, 0);
    EXPECT_TRUE(FileExists(created + "/0"));
    EXPECT_EQ(fresh.File().GetMode(), SplitFile::kReadWrite);
    EXPECT_FALSE(fresh.HasHeader());
    EXPECT_FALSE(fresh.IsComplete());
    EXPECT_FALSE(fresh.IsChunkPresent(0, 0));
    // Without a header there is no grid to check against, so the read succeeds and reports the
    // chunk absent instead of failing.
    const ReadResult noHeader = Read(fresh, 0, 0, 3);
    EXPECT_TRUE(noHeader.ok);
    EXPECT_EQ(noHeader.present, kNoChunkLevel);
    EXPECT_EQ(noHeader.pixels, AbsentPattern(3));

    // A file with a wrong magic is closed.
    const std::string foreign = TestFolder() + "/foreign.vc3";
    // 64 bytes are more than the 40 of a header, so it is the content and not the length that gets
    // the file refused.
    ostrel::test::WriteFile(foreign, std::string(64, 'x'));
    ChunkFile closed(foreign, 0);
    EXPECT_EQ(closed.File().GetMode(), SplitFile::kClosed);
    EXPECT_FALSE(closed.HasHeader());

    // A header whose grid chunk keys cannot address is refused too.
    ChunkFileHeader huge;
    // The fourth and fifth words are the columns and rows. The magic is right here, so the grid of
    // 0x10001 x 1 is what decides.
    const std::uint32_t words[5] = { kChunkFileMagic, 0, 0xFFFFFFFF, 0x10001, 1 };
    std::memcpy(huge.bytes.data(), words, sizeof words);
    ostrel::test::WriteFile(foreign, std::string(reinterpret_cast<const char*>(huge.bytes.data()), 40));
    EXPECT_EQ(ChunkFile(foreign, 0).File().GetMode(), SplitFile::kClosed);
    // fresh is writable and still without a header, so nothing but the grid stands in the way of
    // this write.
    EXPECT_FALSE(fresh.WriteHeader(huge));
}

TEST(ChunkFile, WriteHeaderStoresItWithAnAbsentIndex)
{
    const std::string path = TestFolder() + "/download.vc3";
    ChunkFile file(path, 0);
    ChunkFileHeader header;
    const std::uint32_t words[5] = { kChunkFileMagic, 7, 0xFFFFFFFF, 3, 2 };
    std::memcpy(header.bytes.data(), words, sizeof words);
    ASSERT_TRUE(file.WriteHeader(header));
    EXPECT_TRUE(file.HasHeader());
    EXPECT_EQ(file.Columns(), 3u);
    EXPECT_EQ(file.Rows(), 2u);
    // The index is written at its full size together with the header: 40 + 48 = 88 bytes for six
    // entries, each of them absent.
    EXPECT_EQ(ostrel::test::ReadFile(path + "/0").size(), 40u + 3 * 2 * 8);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(file.ReadIndexEntry(row, column), kAbsentChunk);

    // Read-only chunk files take no header.
    ChunkFile reader(path, 0, SplitFile::kRead);
    EXPECT_TRUE(reader.HasHeader());
    // The same header was accepted above, so the refusal comes from the open mode.
    EXPECT_FALSE(reader.WriteHeader(header));
    // A read-only reader of a missing file creates nothing.
    ChunkFile missing(TestFolder() + "/absent.vc3", 0, SplitFile::kRead);
    // Without write access there is nothing to create the file with, so it stays closed.
    EXPECT_EQ(missing.File().GetMode(), SplitFile::kClosed);
    EXPECT_FALSE(FileExists(TestFolder() + "/absent.vc3"));
}

// The index goes to the file before the header: a write that fails part
// way (here at the file size limit) leaves a file without a header, whose
// header and index are written whole later, never a header over a short index.
TEST(ChunkFile, AHeaderIsWrittenOnlyAfterItsWholeIndex)
{
    const std::string path = TestFolder() + "/limited.vc3";
    ChunkFileHeader header;
    const std::uint32_t words[5] = { kChunkFileMagic, 0, 0xFFFFFFFF, 100, 100 };
    std::memcpy(header.bytes.data(), words, sizeof words);
    // 40 + 80000 = 80040 bytes, far over the limit of 4096 set below, which leaves room for only
    // 507 of the 10000 entries.
    const std::uint64_t indexEnd = kChunkIndexOffset + 100 * 100 * 8;

    // By default this signal ends the process when a write passes the size limit. Once it is
    // ignored, the write fails with an error that WriteHeader can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // Lowers the soft limit alone; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    {
        ChunkFile file(path, 0);
        // These checks are not fatal: returning from here would skip the restoring call and leave
        // the whole process limited to files of 4096 bytes.
        EXPECT_FALSE(file.WriteHeader(header));
        EXPECT_FALSE(file.HasHeader());
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &previous), 0);

    // Opens what the failed attempt left behind. It must count as a file without a header that is
    // still open for writing, not as a foreign file that gets closed.
    ChunkFile reopened(path, 0);
    EXPECT_FALSE(reopened.HasHeader());
    ASSERT_EQ(reopened.File().GetMode(), SplitFile::kReadWrite);
    ASSERT_TRUE(reopened.WriteHeader(header));
    EXPECT_EQ(ostrel::test::ReadFile(path + "/0").size(), indexEnd);
    // A second ChunkFile reads the header back from the disk, not from the state that reopened
    // keeps in memory.
    EXPECT_EQ(ChunkFile(path, 0).Rows(), 100u);
}

// A chunk file cut anywhere: the chunks whose records it holds whole read
// right at every level; the others read as absent, with their entries
// cleared so that they are fetched again.
TEST(ChunkFile, TruncatedFilesReadWhatTheyHoldAndClearTheRest)
{
    const std::string whole = TestFolder() + "/whole.vc3";
    // Default options give a single file, so the entries can be used directly as positions in
    // bytes.
    ASSERT_TRUE(WriteLocalChunkFile(whole, TestImage(), {}));
    const Bytes bytes = charttest::ReadBytes(whole);
    ChunkFile reference(whole, 0);
    std::uint64_t entries[2][2] = {};
    std::uint64_t recordEnds[2][2] = {};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const std::uint64_t entry = reference.ReadIndexEntry(row, column);
            // The first word of a record is its level-0 word count. The record ends after its
            // 76-byte header and that many words: with 1000 words, 4076 bytes after its start.
            std::uint32_t words = 0;
            std::memcpy(&words, bytes.data() + entry, 4);
            entries[row][column] = entry;
            recordEnds[row][column] = entry + 76 + std::uint64_t { words } * 4;
        }
    }
    const std::size_t firstRecord = static_cast<std::size_t>(entries[0][0]);
    const std::size_t lastRecord = static_cast<std::size_t>(entries[1][1]);
    // The cuts fall before the end of the header (0, 20, 39), right after it (40), inside the
    // index, which ends at 72 (41, 60), inside or just after a record's header, within its words,
    // and one byte before the end. The full size is the control case.
    const std::size_t cuts[] = { 0, 20, 39, 40, 41, 60, firstRecord + 10, firstRecord + 76, firstRecord + 500,
        lastRecord + 30, lastRecord + 2000, bytes.size() - 1, bytes.size() };
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("cut " + std::to_string(cut));
        const std::string path = TestFolder() + "/cut" + std::to_string(cut) + ".vc3";
        ostrel::test::WriteFile(path, std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        ChunkFile file(path, 0);
        EXPECT_EQ(file.HasHeader(), cut >= kChunkIndexOffset);
        bool complete = true;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                SCOPED_TRACE("chunk " + std::to_string(row) + "," + std::to_string(column));
                // A chunk counts as held only if its whole record lies before the cut, even when
                // the words of a coarse level would have survived.
                const bool held = cut >= kChunkIndexOffset && recordEnds[row][column] <= cut;
                complete = complete && held;
                // Asked before any read of this chunk, so presence has to be judged from the
                // file's length; the entry may still name the cut record.
                EXPECT_EQ(file.IsChunkPresent(row, column), held);
                for (int level : { 0, 5, 9 }) {
                    const ReadResult result = Read(file, row, column, level);
                    // A record cut short reads as absent and succeeds, whereas the corrupt record
                    // in ChunkStates makes its first read fail.
                    ASSERT_TRUE(result.ok) << level;
                    if (held) {
                        EXPECT_EQ(result.present, static_cast<std::uint32_t>(level));
                        EXPECT_TRUE(result.pixels == ExpectedChunk(TestImage(), row, column, level, level)) << level;
                    } else {
                        EXPECT_EQ(result.present, kNoChunkLevel);
                        EXPECT_EQ(result.pixels, AbsentPattern(level)) << level;
                    }
                }
                // Comes after the reads, since they clear the entry of a record that is cut. Held
                // chunks must keep the entry they had in the whole file.
                if (file.HasHeader()) {
                    EXPECT_EQ(file.ReadIndexEntry(row, column), held ? entries[row][column] : kAbsentChunk);
                }
            }
        }
        EXPECT_EQ(file.IsComplete(), complete);
    }
}

// Four threads read through one ChunkFile. Each has its own output and word buffer, so the file
// object is the only thing the reads share.
TEST(ChunkFile, WorkersReadChunksConcurrently)
{
    const std::string path = TestFolder() + "/shared.vc3";
    ASSERT_TRUE(WriteLocalChunkFile(path, TestImage(), {}));
    ChunkFile file(path, 0);
    std::vector<std::thread> workers;
    std::atomic<int> failures { 0 };
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            Bytes out(0x100000);
            std::vector<std::uint32_t> buffer;
            for (int i = 0; i < 8; ++i) {
                std::uint32_t present = 0;
                // The indexes spread the threads over the four chunks and levels 2 to 5, so that
                // they overlap: thread 1 in round 2 reads chunk (1, 0) at level 5.
                const int row = (t + i) % 2;
                const int column = i % 2;
                const int level = (t + i) % 4 + 2;
                if (!file.ReadChunk(row, column, level, out.data(), present, buffer)
                    || std::memcmp(
                           out.data(), ExpectedChunk(TestImage(), row, column, level, level).data(), 0x100000 >> level)
                        != 0)
                    ++failures;
            }
        });
    }
    // The threads use file and failures by reference, so they have to end before the count is read
    // and before those variables go out of scope.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures, 0);
}

TEST(DecodeChunkTiles, RefusesBadInput)
{
    const ChunkRecord record = EncodeChunk(StoredChunkPixels(TestImage(), 0, 0, 0));
    std::vector<std::uint32_t> data = record.data;
    Bytes out(0x100000);
    ASSERT_NE(DecodeChunkTiles(data.data(), data.size(), out.data(), 0x100000), nullptr);
    // The decoder returns the position after the last word it used, so a well-formed record ends
    // exactly at its length.
    EXPECT_EQ(DecodeChunkTiles(data.data(), data.size(), out.data(), 0x100000), data.data() + data.size());
    // The words of level 4 are a prefix of the record and suffice for its 65536 pixels, which is
    // what lets a partly stored record be decoded.
    EXPECT_EQ(DecodeChunkTiles(data.data(), record.WordsForLevel(4), out.data(), 0x100000 >> 4),
        data.data() + record.WordsForLevel(4));

    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
        std::size_t length;
        std::size_t count;
    };
    std::vector<std::uint32_t> treeTooLong = data;
    // The first word is the tree's length in words, counting itself. Set to the full length it
    // leaves no stream to read, and set to 1 it leaves no nodes.
    treeTooLong[0] = static_cast<std::uint32_t>(data.size());
    std::vector<std::uint32_t> noTree = data;
    noTree[0] = 1;
    // A branch whose bit-1 child lies beyond the tree.
    std::vector<std::uint32_t> leaving = { 2, 0x0000FFF0u, 0xFFFFFFFF, 0xFFFFFFFF };
    // length and count are passed apart from the vectors and may exceed them, so the oversized
    // values must be refused before anything is read or written. The last case is one word short
    // of what level 2 needs.
    const Case cases[] = {
        { "length 0", data, 0, 100 },
        { "length above 10,000,000", data, 10000001, 100 },
        { "no pixels", data, data.size(), 0 },
        { "more than 10,000,000 pixels", data, data.size(), 10000001 },
        { "tree as long as the data", treeTooLong, treeTooLong.size(), 100 },
        { "empty tree", noTree, noTree.size(), 100 },
        { "walk leaves the tree", leaving, leaving.size(), 10 },
        { "stream runs past the length", data, record.WordsForLevel(2) - 1, 0x100000 >> 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeChunkTiles(c.words.data(), c.length, out.data(), c.count), nullptr) << c.what;
    EXPECT_EQ(DecodeChunkTiles(nullptr, 10, out.data(), 10), nullptr);
}

TEST(DecodeChunkTiles, RunClassesReadTheirLengthMostSignificantBitFirst)
{
    // Tree: branch(-1) -> leaf 7 run class 2 (bit 0), leaf 9 single (bit 1).
    // Word 1 holds the nodes 0xFFFF, 0x0207; word 2 node 0x0009.
    // Stream: bit 0 (leaf 7), then 4 bits 0b0011 MSB first = 3 -> 9 pixels of 7,
    // then bit 1 -> one pixel of 9.
    std::uint32_t stream = 0;
    // Bits fill the word from the lowest upwards, in the order the decoder takes them. Only the
    // value of a run length is put in highest bit first. The six bits give 0b111000, or 0x38.
    int bit = 0;
    const auto put = [&](int value) { stream |= static_cast<std::uint32_t>(value) << bit++; };
    put(0);
    for (int b : { 0, 0, 1, 1 })
        put(b);
    put(1);
    // The leading 3 counts itself and the two node words, so the stream starts at the fourth word.
    // Nodes are 16 bits wide, the low half of a word first; in 0x0207 the high byte is the run
    // class and the low byte the pixel.
    const std::vector<std::uint32_t> words = { 3, 0x0207FFFFu, 0x00000009u, stream };
    Bytes out(10, 0xEE);
    ASSERT_EQ(DecodeChunkTiles(words.data(), words.size(), out.data(), 10), words.data() + 4);
    EXPECT_EQ(out, Bytes({ 7, 7, 7, 7, 7, 7, 7, 7, 7, 9 }));
    // A run is cut to the pixels that remain.
    Bytes four(4, 0xEE);
    // The run of 9 is longer than the 4 pixels asked for. It ends at the buffer's end and the call
    // still succeeds, with the bit for pixel 9 left unread.
    ASSERT_NE(DecodeChunkTiles(words.data(), words.size(), four.data(), 4), nullptr);
    EXPECT_EQ(four, Bytes(4, 7));
}

TEST(ChartFiles, SizeOnDiskAndCompleteness)
{
    const std::string chart = TestFolder() + "/maps/area.vtc";
    ASSERT_TRUE(CreateDirectoryRecursive(TestFolder() + "/maps"));
    ostrel::test::WriteFile(chart, std::string(1000, 'c'));
    // With no chunk file beside the chart, the size is that of the chart alone.
    EXPECT_EQ(GetChartSizeOnDisk(chart), 1000u);
    EXPECT_FALSE(IsChunkFileComplete(chart));
    EXPECT_FALSE(FileExists(TestFolder() + "/maps/area.vc3")); // the check created nothing

    ChunkFileOptions options;
    options.parts = true;
    ASSERT_TRUE(WriteLocalChunkFile(TestFolder() + "/maps/area.vc3", TestImage(), options));
    // With parts the chunk file is a folder, and its size is the sum of the part files inside,
    // here 0 and 1.
    const std::uint64_t parts = charttest::ReadBytes(TestFolder() + "/maps/area.vc3/0").size()
        + charttest::ReadBytes(TestFolder() + "/maps/area.vc3/1").size();
    EXPECT_EQ(GetChartSizeOnDisk(chart), 1000u + parts);
    EXPECT_TRUE(IsChunkFileComplete(chart));
    EXPECT_EQ(ChunkFilePathForChart(chart), TestFolder() + "/maps/area.vc3");

    // The second companion is a single file that lacks chunk (1, 0). It lies beside the complete
    // .vc3 folder, which needs a file system that tells the two spellings apart.
    options.parts = false;
    options.stateOf
        = [](int row, int column) { return row == 1 && column == 0 ? ChunkState::Absent : ChunkState::Complete; };
    ASSERT_TRUE(WriteLocalChunkFile(TestFolder() + "/maps/area.VC3", TestImage(), options));
    EXPECT_EQ(ChunkFilePathForChart(chart), TestFolder() + "/maps/area.VC3");
    // The upper-case companion counts for the size; the lower-case one is checked first.
    EXPECT_EQ(GetChartSizeOnDisk(chart), 1000u + charttest::ReadBytes(TestFolder() + "/maps/area.VC3").size());
    // The .VC3 file is incomplete, so this result can come only from the .vc3 folder.
    EXPECT_TRUE(IsChunkFileComplete(chart));
}

} // namespace
