/*
 * Checks the decoding of classic tile records, against records built by hand and against whole
 * charts made by the chart writer. Most tests go through Decode, which runs one record through
 * CQuickChart1::ReadClassicTile into an oversized buffer, checks the bytes behind the tile and
 * returns the tile's pixels alone. Repeat, Concat and Words build records and expected tiles in
 * memory. The chart tests find records through CChartHeader and compare with the writer's own
 * account of the image and its layout.
 */
#include "charts/quickchart/ChartHeader.h"
#include "charts/quickchart/ClassicTileDecoder.h"
#include "charts/quickchart/QuickChart1.h"

#include "charts/writer/ChartWriter.h"
#include "tests/charts/ChartTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace chartwriter;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes a record into a buffer with a guard band; checks the guard.
Bytes Decode(const Bytes& record, int level, std::uint8_t* notDecoded = nullptr)
{
    // The width stays 64 at every level and only the row count halves: level 3 gives 8 rows and
    // 512 pixels, level 6 one row of 64.
    const int pixels = (64 >> level) * 64;
    // 0xEE fills the tile as well as the 64 guard bytes behind it. It lies above 127, the largest
    // palette index, so a pixel the decoder leaves unwritten cannot pass for a decoded one.
    Bytes out(static_cast<std::size_t>(pixels) + 64, 0xEE);
    std::uint8_t flag = 0;
    CQuickChart1::ReadClassicTile(record.data(), record.size(), out.data(), 64 >> level, flag);
    for (std::size_t i = static_cast<std::size_t>(pixels); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "wrote past the tile at " << i;
    out.resize(static_cast<std::size_t>(pixels));
    if (notDecoded)
        *notDecoded = flag;
    return out;
}

Bytes Repeat(std::size_t count, std::uint8_t value)
{
    return Bytes(count, value);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Writes each word lowest byte first, whatever the host's byte order: 0x11223344 becomes 44 33 22
// 11.
Bytes Words(std::size_t count, std::uint32_t word)
{
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
    return bytes;
}

TEST(ClassicTile, RecordKindsFromTheirFirstByte)
{
    struct Case {
        const char* what;
        Bytes record;
        int level;
        Bytes expected;
    };
    // n = 7, b = 3: 10 pixels per word, 410 words; pixel values 0..6 repeat.
    Bytes packed7 { 0xF9, 10, 11, 12, 13, 14, 15, 16 };
    // Pixels are packed from bit 0 upward, so ten of 3 bits fill bits 0 to 29 and the top two stay
    // zero. Pixels 7 to 9 start the indices again at 0, 1 and 2.
    std::uint32_t word7 = 0;
    for (int j = 0; j < 10; ++j)
        word7 |= static_cast<std::uint32_t>(j % 7) << (3 * j);
    Bytes expected7;
    for (int i = 0; i < 4096; ++i)
        expected7.push_back(static_cast<std::uint8_t>(10 + (i % 10) % 7));
    // In the bit-packed cases the first byte is 256 minus the number of colours: 0xFE means two,
    // 0xF9 seven. With one colour a run byte is all length, so 64 runs of 0x40 make 4096 pixels.
    // With two, bit 0 is the colour index and the rest the length: 0x00 and 0x01 are both empty,
    // 0xFF is 127 pixels of colour 6. Masking 0xC5 with 0x7F gives 0x45.
    const Case cases[] = {
        { "run-length, one colour, runs of 64", Concat({ { 0x01, 7 }, Repeat(64, 0x40) }), 0, Repeat(4096, 7) },
        { "run-length cut at the end of a level-3 tile", Concat({ { 0x01, 9 }, Repeat(3, 0xFF) }), 3, Repeat(512, 9) },
        { "run-length zero-length runs are skipped", Concat({ { 0x02, 5, 6 }, { 0x00, 0x01, 0x00 }, Repeat(40, 0xFF) }),
            1, Concat({ Repeat(2048, 6) }) },
        { "bit-packed, one colour, whatever follows", { 0xFF, 33, 1, 2, 3 }, 0, Repeat(4096, 33) },
        { "bit-packed, two colours, bit 0 first", Concat({ { 0xFE, 20, 21 }, Words(128, 0xAAAAAAAA) }), 0,
            [] {
                Bytes b;
                for (int i = 0; i < 4096; ++i)
                    b.push_back(i % 2 ? 21 : 20);
                return b;
            }() },
        { "bit-packed, seven colours, last 4 pixels of word 410 dropped", Concat({ packed7, Words(410, word7) }), 0,
            expected7 },
        { "Huffman tree of one leaf consumes no bits", { 0x00, 42 }, 0, Repeat(4096, 42) },
        { "sub-palette indices are masked to the palette", { 0xFF, 0xC5 }, 2, Repeat(1024, 0x45) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.record, c.level), c.expected) << c.what;
    }
}

// The tree is passed without the 0x00 that starts a whole Huffman record. At one bit per pixel 64
// pixels use two words; the third keeps the expected position apart from the end of the data.
TEST(ClassicTile, HuffmanReturnsThePositionAfterTheLastWordRead)
{
    // Tree: branch(-1) -> leaf 5 (bit 0), leaf 9 (bit 1). Stream starts after the tree.
    const Bytes data = Concat({ { 0xFF, 5, 9 }, Words(2, 0xF0F0F0F0), Words(1, 0) });
    std::uint8_t out[64] {};
    const std::uint8_t* end = DecodeClassicTile(data.data(), data.data() + data.size(), out, 64);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end, data.data() + 3 + 8);
    // The low nibble of 0xF0 comes first: four 0 bits give leaf 5, then four 1 bits give leaf 9.
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[4], 9);
    // 33 pixels read into the second word.
    EXPECT_EQ(DecodeClassicTile(data.data(), data.data() + data.size(), out, 33), data.data() + 3 + 8);
    // 32 pixels exhaust the first word exactly, and the decoder must not step on to the second
    // before it needs a bit from it.
    EXPECT_EQ(DecodeClassicTile(data.data(), data.data() + data.size(), out, 32), data.data() + 3 + 4);
}

// The offset is stored lowest byte first, so 0xFD 0xFF is -3. Counting 3 on from the byte after it
// skips the short branch and its leaves 1 and 2 and lands on leaf 3.
TEST(ClassicTile, HuffmanLongBranchNodes)
{
    // Root: long branch whose bit-1 child lies 3 bytes after it (w = -3):
    // bit 0 -> short branch (-1) -> leaves 1 / 2; bit 1 -> leaf 3.
    const Bytes record = Concat({ { 0x00, 0x80, 0xFD, 0xFF, 0xFF, 1, 2, 3 }, Words(256, 0x00000000) });
    EXPECT_EQ(Decode(record, 0), Repeat(4096, 1)); // every code is "00"
    const Bytes ones = Concat({ { 0x00, 0x80, 0xFD, 0xFF, 0xFF, 1, 2, 3 }, Words(128, 0xFFFFFFFF) });
    EXPECT_EQ(Decode(ones, 0), Repeat(4096, 3));
}

TEST(ClassicTile, MalformedRecordsDecodeAsIndexZero)
{
    struct Case {
        const char* what;
        Bytes record;
    };
    // A failure must clear the whole tile, not only the part without data: 63 runs of 64 give 4032
    // good pixels, yet all 4096 are expected to be 0. 0x90 announces 112 colours and brings one.
    // The branch offsets are 5, which points backward, and -32768, far past the record.
    const Case cases[] = {
        { "empty record", {} },
        { "run-length without its sub-palette", { 0x05, 1, 2 } },
        { "run-length whose runs end early", Concat({ { 0x01, 7 }, Repeat(63, 0x40) }) },
        { "bit-packed with too few words", Concat({ { 0xFE, 20, 21 }, Words(127, 0) }) },
        { "bit-packed without its sub-palette", { 0x90, 1 } },
        { "Huffman branch pointing backward", Concat({ { 0x00, 0x80, 0x05, 0x00, 1, 2 }, Words(200, 0) }) },
        { "Huffman branch pointing past the record", Concat({ { 0x00, 0x80, 0x00, 0x80, 1 }, Words(200, 0) }) },
        { "Huffman long branch cut by the record end", { 0x00, 0x80, 0xFF } },
        { "Huffman stream too short", Concat({ { 0x00, 0xFF, 5, 9 }, Words(127, 0) }) },
        { "Huffman tree without a leaf on its bit-1 path", { 0x00, 0xFF, 5, 0xFF } },
        { "enciphered record without its fill byte", { 0x80, 1, 2 } },
    };
    for (const Case& c : cases) {
        std::uint8_t notDecoded = 0;
        EXPECT_EQ(Decode(c.record, 0, &notDecoded), Repeat(4096, 0)) << c.what;
        EXPECT_EQ(notDecoded, 0) << c.what;
    }
}

TEST(ClassicTile, EncipheredTileShowsItsFourthByteAndIsFlagged)
{
    std::uint8_t notDecoded = 0;
    EXPECT_EQ(Decode({ 0x80, 0x11, 0x22, 0x93, 0x44 }, 2, &notDecoded), Repeat(1024, 0x13));
    EXPECT_EQ(notDecoded, 1);
}

TEST(ClassicTile, LevelSixIsImageRowZero)
{
    // Each stored row holds its own number, so a level 6 tile built from another row than the
    // first, or from a blend of rows, would not be all 0.
    Bytes pixels(4096);
    for (int i = 0; i < 4096; ++i)
        pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i / 64) % 100); // stored row k holds k
    for (TileKind kind : { TileKind::RunLength, TileKind::BitPacked, TileKind::Huffman })
        EXPECT_EQ(Decode(EncodeClassicTile(pixels, kind), 6), Repeat(64, 0)) << static_cast<int>(kind);
}

// Every tile of a written chart, at every level, equals the writer's
// expected pixels taken straight from the image.
TEST(ClassicTile, WrittenChartsRoundTripEveryKindAndLevel)
{
    const QuantisedImage image = charttest::MakeTestImage(200, 330, 7); // 4 x 6 tiles, padded
    for (TileKind kind : { TileKind::RunLength, TileKind::BitPacked, TileKind::Huffman, TileKind::Smallest }) {
        ChartOptions options;
        options.kind = kind;
        ClassicChartLayout layout;
        const Bytes file = ClassicChartBytes(image, options, &layout);
        const CChartHeader header(file.data(), file.size());
        ASSERT_EQ(header.Check(), ChartProblem::None);
        for (int y = 0; y < image.heightTiles; ++y) {
            for (int x = 0; x < image.widthTiles; ++x) {
                const std::uint32_t offset = header.TileRecordOffset(x, y);
                ASSERT_LT(offset, file.size());
                // The record is bounded only by the end of the file.
                const Bytes record(file.begin() + offset, file.end());
                for (int level = 0; level <= 6; ++level) {
                    ASSERT_EQ(Decode(record, level), ExpectedClassicTile(image, x, y, level))
                        << "kind " << static_cast<int>(kind) << " tile " << x << "," << y << " level " << level;
                }
            }
        }
        // The kinds list holds what the writer used for each tile. Without this check a chart
        // whose tiles had all fallen back to Huffman would pass without testing the requested
        // kind.
        if (kind != TileKind::Smallest) {
            // Tiles of more than 127 colours fall back to Huffman.
            EXPECT_NE(std::count(layout.kinds.begin(), layout.kinds.end(), kind), 0);
        }
    }
}

TEST(ClassicTile, RecordsDecodeWhenTheyEndExactlyAtTheFileEnd)
{
    const QuantisedImage image = charttest::MakeTestImage(128, 64, 3); // tile (1, 0) has stripes of 4 colours
    for (TileKind kind : { TileKind::RunLength, TileKind::BitPacked, TileKind::Huffman }) {
        const Bytes record = EncodeClassicTile(StoredTilePixels(image, 1, 0), kind);
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(Decode(record, 0), ExpectedClassicTile(image, 1, 0, 0)) << static_cast<int>(kind);
        // One byte short is malformed for every kind but a lucky Huffman tail.
        const Bytes cut(record.begin(), record.end() - 1);
        // A shortened Huffman stream may still hold enough bits, so its pixels are left open, but
        // Decode checks the guard band for it too.
        const Bytes decoded = Decode(cut, 0);
        if (kind != TileKind::Huffman) {
            EXPECT_EQ(decoded, Repeat(4096, 0)) << static_cast<int>(kind);
        }
    }
}

// A chart cut inside its tile records: tiles wholly before the cut decode
// as written; the others read as index 0 or, when their data happen to
// suffice, as written; tiles whose record starts past the end have none.
TEST(ClassicTile, TruncatedChartsDecodeWhatTheyHold)
{
    const QuantisedImage image = charttest::MakeTestImage(256, 128, 9);
    ClassicChartLayout layout;
    const Bytes whole = ClassicChartBytes(image, {}, &layout);
    const std::size_t firstRecord = layout.recordOffsets.front();
    for (std::size_t cut : { firstRecord, firstRecord + 1, (firstRecord + whole.size()) / 2, whole.size() - 3 }) {
        const Bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        const CChartHeader header(file.data(), file.size());
        ASSERT_EQ(header.Check(), ChartProblem::None) << cut;
        for (int y = 0; y < image.heightTiles; ++y) {
            for (int x = 0; x < image.widthTiles; ++x) {
                const std::size_t tile = static_cast<std::size_t>(y * image.widthTiles + x);
                const std::uint32_t offset = header.TileRecordOffset(x, y);
                // Offsets come from the header and can lie past the cut; such a tile gets an empty
                // record, which decodes to index 0.
                const Bytes record = offset < file.size() ? Bytes(file.begin() + offset, file.end()) : Bytes();
                const Bytes decoded = Decode(record, 0);
                if (layout.recordOffsets[tile] + layout.recordSizes[tile] <= cut) {
                    EXPECT_EQ(decoded, ExpectedClassicTile(image, x, y, 0)) << cut << " " << tile;
                } else if (decoded != ExpectedClassicTile(image, x, y, 0)) {
                    EXPECT_EQ(decoded, Repeat(4096, 0)) << cut << " " << tile;
                }
            }
        }
    }
}

TEST(ClassicTile, EncipheredTilesOfAWrittenChart)
{
    const QuantisedImage image = charttest::MakeTestImage(128, 64, 5);
    ChartOptions options;
    options.kindOfTile = [](int x, int) { return x == 1 ? TileKind::Enciphered : TileKind::Huffman; };
    ClassicChartLayout layout;
    const Bytes file = ClassicChartBytes(image, options, &layout);
    const CChartHeader header(file.data(), file.size());
    const Bytes record(file.begin() + header.TileRecordOffset(1, 0), file.end());
    std::uint8_t notDecoded = 0;
    EXPECT_EQ(Decode(record, 1, &notDecoded), Repeat(2048, layout.encipheredFill[1]));
    EXPECT_EQ(notDecoded, 1);
    EXPECT_EQ(layout.kinds[1], TileKind::Enciphered);
}

TEST(ClassicTile, RandomBytesNeverReadOrWriteOutsideTheRecord)
{
    // A fixed seed gives the same bytes on every run. The generator's top byte is used because the
    // low bits of such a sequence repeat after short periods.
    std::uint32_t state = 99;
    for (int round = 0; round < 3000; ++round) {
        Bytes record(static_cast<std::size_t>(round % 700));
        for (std::uint8_t& byte : record) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(state >> 24);
        }
        // Random bytes would start with 0 about once in 256 records; forcing it on every fourth
        // round sends many more through the Huffman tree reader.
        if (!record.empty())
            record[0] = static_cast<std::uint8_t>(round % 4 == 0 ? 0 : record[0]);
        const Bytes decoded = Decode(record, round % 7);
        for (std::uint8_t value : decoded)
            ASSERT_LT(value, 128);
    }
}

} // namespace
