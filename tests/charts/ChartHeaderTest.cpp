/*
 * Checks how the chart header accepts, refuses and reads chart files. The tests let the writer
 * make a small valid chart in memory, overwrite single header words where damage is wanted, and
 * parse the bytes with CChartHeader. Constructing it reports nothing: Check gives the verdict, and
 * ProblemText words a given problem for the user. Optional fields follow a milder rule than the
 * basic layout, reading as empty when they point outside the file while Check still finds no
 * problem.
 */
#include "charts/quickchart/ChartHeader.h"

#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartWriter.h"
#include "tests/charts/ChartTestImages.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace chartwriter;

namespace {

std::vector<std::uint8_t> SmallClassicChart(const ChartOptions& options = {})
{
    return ClassicChartBytes(charttest::MakeTestImage(128, 64), options);
}

// The offset counts bytes, so header word n is at n * 4. The value is copied in the machine's own
// byte order, and the caller must keep the four bytes within the buffer.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

TEST(ChartHeader, ValidityRulesInOrder)
{
    struct Case {
        const char* what;
        std::uint32_t magic;
        std::uint32_t word1;
        std::uint32_t flags;
        std::size_t cutTo; // 0: whole file
        ChartProblem expected;
    };
    // The tile table starts at 0x45A0 with 4 bytes per tile, so it ends at 17824 + 8 = 17832.
    // Another 8 bytes must follow: 17840 bytes are accepted, 17839 are incomplete.
    const std::size_t tableEnd = 0x45A0 + 2 * 4; // a 2 x 1 tile classic chart
    // The top byte of word1 is the chart type and the rest the version, so 0x01000004 is type 0x01
    // at version 4. Flag 0x20 marks a catalog header at version 3 but not at version 4.
    const Case cases[] = {
        { "magic ending in F", 0x1423D5FF, 4, 0, 0, ChartProblem::None },
        { "magic ending in E", 0x1423D5FE, 4, 0, 0, ChartProblem::None },
        { "other magic", 0x1423D5FD, 4, 0, 0, ChartProblem::NotAChart },
        { "version 5", 0x1423D5FF, 5, 0, 0, ChartProblem::None },
        { "version 6", 0x1423D5FF, 6, 0, 0, ChartProblem::NewerVersion },
        { "chunked type 0x01", 0x1423D5FF, 0x01000004, 0, 0, ChartProblem::None },
        { "chunked type 0x20", 0x1423D5FF, 0x20000004, 0, 0, ChartProblem::None },
        { "unknown type 0x10", 0x1423D5FF, 0x10000004, 0, 0, ChartProblem::NotAChart },
        { "catalog header at version 3", 0x1423D5FF, 3, 0x20, 0, ChartProblem::CatalogHeader },
        { "catalog flag at version 4", 0x1423D5FF, 4, 0x20, 0, ChartProblem::None },
        { "four bytes", 0x1423D5FF, 4, 0, 4, ChartProblem::NotAChart },
        { "tables cut", 0x1423D5FF, 4, 0, 0x45A0 - 1, ChartProblem::Incomplete },
        { "tile table and tail just fit", 0x1423D5FF, 4, 0, tableEnd + 8, ChartProblem::None },
        { "tile table tail cut", 0x1423D5FF, 4, 0, tableEnd + 7, ChartProblem::Incomplete },
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = SmallClassicChart();
        PutWord(bytes, 0, c.magic);
        PutWord(bytes, 4, c.word1);
        PutWord(bytes, 0x40, c.flags);
        if (c.cutTo)
            bytes.resize(c.cutTo);
        EXPECT_EQ(CChartHeader(bytes.data(), bytes.size()).Check(), c.expected) << c.what;
    }
}

TEST(ChartHeader, ProblemTextsNameTheFileAndTheWholeVersionWord)
{
    std::vector<std::uint8_t> bytes = SmallClassicChart();
    // Type 0x01 with version 6. The message prints the whole word in hexadecimal without its
    // leading zero, hence 1000006 and not 6.
    PutWord(bytes, 4, 0x01000006);
    const CChartHeader header(bytes.data(), bytes.size());
    EXPECT_EQ(header.Check(), ChartProblem::NewerVersion);
    EXPECT_EQ(header.ProblemText(ChartProblem::NewerVersion, "a.vtc"),
        "To open this map you need a newer version of your software.\n\na.vtc is version 1000006.");
    // The text follows the problem passed in, not the header's own state, which is still
    // NewerVersion.
    EXPECT_EQ(header.ProblemText(ChartProblem::NotAChart, "b.vtc"), "Not a QuickChart: \"b.vtc\"");
    EXPECT_EQ(header.ProblemText(ChartProblem::CatalogHeader, "c.vtc"),
        "This map is a catalog header and has not been completely converted.");
}

TEST(ChartHeader, SizeThatOverflowsPixelsIsRefused)
{
    std::vector<std::uint8_t> bytes = SmallClassicChart();
    PutWord(bytes, 4, 0x01000004); // chunked: no tile table
    PutWord(bytes, 8, 0x02000000); // 2^25 tiles: 2^31 pixels
    EXPECT_EQ(CChartHeader(bytes.data(), bytes.size()).Check(), ChartProblem::Incomplete);
    PutWord(bytes, 4, 4);
    // In 32 bits 0xFFFFFFFF * 0xFFFFFFFF wraps to 1, so a product of that width would ask for a
    // one-tile table and accept the file.
    PutWord(bytes, 8, 0xFFFFFFFF);
    PutWord(bytes, 12, 0xFFFFFFFF);
    EXPECT_EQ(CChartHeader(bytes.data(), bytes.size()).Check(), ChartProblem::Incomplete);
}

TEST(ChartHeader, ReadsEveryFieldTheWriterStores)
{
    ChartOptions options;
    options.name = "Harbour approaches";
    options.id = "NL-1801";
    options.edition = "3";
    options.revision = "12";
    options.copyright = "(c) Test";
    options.scale = "1:25000";
    options.depths = "Metres";
    options.heights = "Metres above MHWS";
    options.kindName = "Raster";
    options.mapType = "Marine";
    options.extensionString = "ext:42";
    options.serverUrl = "https://chunks.example.test/maps/a.vc3";
    options.datumShift = true;
    options.shiftLatitude = 0.001;
    options.shiftLongitude = -0.002;
    options.outline = { { 52.0, 4.0 }, { 52.5, 4.0 }, { 52.5, 4.6 } };
    options.polynomials = MakeChartPolynomials({ 52, 53, 4, 5 }, 128, 64, Projection::Linear);
    options.flags = 0x5;
    const std::vector<std::uint8_t> bytes = SmallClassicChart(options);
    const CChartHeader header(bytes.data(), bytes.size());
    ASSERT_EQ(header.Check(), ChartProblem::None);

    EXPECT_EQ(header.WidthTiles(), 2u);
    EXPECT_EQ(header.HeightTiles(), 1u);
    EXPECT_EQ(header.WidthPixels(), 128);
    EXPECT_EQ(header.HeightPixels(), 64);
    EXPECT_TRUE(header.IsClassic());
    EXPECT_EQ(header.Word(kWordFlags), 0x5u);
    EXPECT_EQ(header.WordString(kWordName), options.name);
    EXPECT_EQ(header.WordString(kWordId), options.id);
    EXPECT_EQ(header.WordString(kWordEdition), options.edition);
    EXPECT_EQ(header.WordString(kWordRevision), options.revision);
    EXPECT_EQ(header.WordString(kWordCopyright), options.copyright);
    EXPECT_EQ(header.WordString(kWordScale), options.scale);
    EXPECT_EQ(header.WordString(kWordDepths), options.depths);
    EXPECT_EQ(header.WordString(kWordHeights), options.heights);
    EXPECT_EQ(header.WordString(kWordKindName), options.kindName);
    EXPECT_EQ(header.MapType(), options.mapType);
    EXPECT_EQ(header.ExtensionString(), options.extensionString);
    EXPECT_EQ(header.ServerUrl(), options.serverUrl);
    const ChartDatumShift shift = header.DatumShift();
    EXPECT_TRUE(shift.present);
    EXPECT_DOUBLE_EQ(shift.latitude, 0.001);
    EXPECT_DOUBLE_EQ(shift.longitude, -0.002);
    const std::vector<ChartLatLon> outline = header.OutlinePoints();
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_DOUBLE_EQ(outline[1].latitude, 52.5);
    EXPECT_DOUBLE_EQ(outline[2].longitude, 4.6);
    const auto polynomials = header.Polynomials();
    EXPECT_EQ(polynomials, options.polynomials);
    // Palette colours are stored without alpha and read back opaque.
    EXPECT_EQ(header.PaletteColour(5), 0xFF0A0A0Au);
    ASSERT_NE(header.MixingTable(), nullptr);
    // Rows hold 128 entries, so this is row 5, column 5: a colour mixed with itself stays the
    // same.
    EXPECT_EQ(header.MixingTable()[5 * 128 + 5], 5);
    // The grid has columns 0 and 1 and the single row 0. File offset 0 holds the magic word and
    // can't be a tile record, so it can stand for a position outside the grid.
    EXPECT_NE(header.TileRecordOffset(1, 0), 0u);
    EXPECT_EQ(header.TileRecordOffset(2, 0), 0u);
    EXPECT_EQ(header.TileRecordOffset(0, 1), 0u);
    EXPECT_EQ(header.TileRecordOffset(-1, 0), 0u);
}

TEST(ChartHeader, FieldsPointingPastTheFileReadAsAbsent)
{
    ChartOptions options;
    options.name = "Name";
    options.datumShift = true;
    options.shiftLatitude = 1;
    options.serverUrl = "http://h/p";
    options.outline = { { 1, 2 }, { 3, 4 }, { 5, 6 } };
    std::vector<std::uint8_t> bytes = SmallClassicChart(options);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    struct Case {
        const char* what;
        std::size_t wordOffset;
        std::uint32_t value;
    };
    // A point is two doubles, 16 bytes, so three points need 48 and the 40 bytes left are too few;
    // the outline is then dropped whole, not cut to two points. The count 0x10000000 times 16 is
    // 2^32, which would wrap to 0 in 32 bits. A name offset equal to the size lies just past the
    // last byte.
    const Case cases[] = {
        { "name at the end of the file", 5 * 4, size },
        { "outline points past the end", 23 * 4, size - 40 },
        { "outline count too large", 22 * 4, 0x10000000 },
        { "extension block past the end", 21 * 4, size - 31 },
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> broken = bytes;
        PutWord(broken, c.wordOffset, c.value);
        const CChartHeader header(broken.data(), broken.size());
        EXPECT_EQ(header.Check(), ChartProblem::None) << c.what;
        if (c.wordOffset == 5 * 4) {
            EXPECT_EQ(header.WordString(kWordName), "") << c.what;
        }
        if (c.wordOffset == 22 * 4 || c.wordOffset == 23 * 4) {
            EXPECT_TRUE(header.OutlinePoints().empty()) << c.what;
        }
        if (c.wordOffset == 21 * 4) {
            // The datum shift and the server address are both reached through the extension block,
            // so losing it removes both.
            EXPECT_FALSE(header.DatumShift().present) << c.what;
            EXPECT_EQ(header.ServerUrl(), "") << c.what;
        }
    }
    // A string without its terminating NUL ends with the file.
    std::vector<std::uint8_t> unterminated = bytes;
    unterminated.push_back('x');
    unterminated.push_back('y');
    // The name now starts at the appended x. No zero byte follows, so the read has to stop at the
    // file size.
    PutWord(unterminated, 5 * 4, static_cast<std::uint32_t>(unterminated.size() - 2));
    EXPECT_EQ(CChartHeader(unterminated.data(), unterminated.size()).WordString(kWordName), "xy");
}

TEST(ChartHeader, ChartWithoutExtensionBlockHasNoShiftOrStrings)
{
    ChartOptions options;
    options.extensionBlock = false;
    const std::vector<std::uint8_t> bytes = SmallClassicChart(options);
    const CChartHeader header(bytes.data(), bytes.size());
    // A zero word means there is no block. Taken as an offset it would point at the start of the
    // file and read the magic as extension data.
    EXPECT_EQ(header.Word(kWordExtension), 0u);
    EXPECT_FALSE(header.DatumShift().present);
    EXPECT_EQ(header.MapType(), "");
    EXPECT_EQ(header.ServerBlockHead().length, 0u);
}

} // namespace
