/*
 * Runs the chart writer tool as a separate process and reads its files back with the chart reading
 * classes. A painted harbour picture is saved as PNG, converted, and then compared with the same
 * picture quantised inside the test. Exit codes tell success, bad arguments and an unreadable
 * image apart. The last test calls the quantiser directly, without the tool.
 */
#include "charts/chunks/ChunkFile.h"
#include "charts/quickchart/ChartGeoref.h"
#include "charts/quickchart/ChartHeader.h"
#include "charts/quickchart/QuickChart1.h"

#include "charts/writer/ChartImage.h"
#include "charts/writer/ChartWriter.h"
#include "tests/charts/ChartTestImages.h"
#include "tests/charts/TestFolder.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

using namespace chartwriter;
using charttest::TestFolder;
using ostrel::test::FileExists;

namespace {

// A small harbour plan: water, land, a coast line and a gradient, 300 x 200.
QImage HarbourImage()
{
    // The picture must stay under 128 colours to keep its own palette: water, land, black and 30
    // shades make 33. QPainter does not smooth edges by default, so the slanted line adds only
    // black.
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(170, 210, 240));
    QPainter painter(&image);
    painter.fillRect(0, 120, 300, 80, QColor(250, 230, 180));
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(0, 120, 300, 100);
    for (int x = 0; x < 300; ++x) {
        painter.setPen(QColor(x / 10 * 8, 255 - x / 10 * 8, 128)); // 30 shades
        painter.drawLine(x, 0, x, 10);
    }
    return image;
}

// Returns -1 for a tool that does not start, crashes or outlasts the wait limit, so that these
// never pass for one of its own exit codes.
int RunTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(OSTREL_CHARTWRITER_TOOL), arguments);
    if (!tool.waitForFinished(ostrel::test::WaitLimitMs()))
        return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// The box is given as south, north, west, east, which makes 52.0, 4.0 the top-left corner.
TEST(ChartWriterTool, MakesAClassicChartFromAPng)
{
    const QString png = QString::fromStdString(TestFolder() + "/harbour.png");
    ASSERT_TRUE(HarbourImage().save(png));
    const std::string chart = TestFolder() + "/harbour.vtc";
    ASSERT_EQ(RunTool({ "--box", "51.9", "52.0", "4.0", "4.3", "--name", "Harbour", "--scale", "1:5000", png,
                  QString::fromStdString(chart) }),
        0);
    const std::vector<std::uint8_t> bytes = charttest::ReadBytes(chart);
    const CChartHeader header(bytes.data(), bytes.size());
    ASSERT_EQ(header.Check(), ChartProblem::None);
    EXPECT_EQ(header.WordString(kWordName), "Harbour");
    EXPECT_EQ(header.WordString(kWordScale), "1:5000");
    // Part tiles count as whole ones: 300 / 64 gives 5 and 200 / 64 gives 4.
    EXPECT_EQ(header.WidthTiles(), 5u);
    EXPECT_EQ(header.HeightTiles(), 4u);

    // The image's top-left and bottom-right corners are the box corners.
    CChartGeoref georef;
    georef.Init(header);
    double x = 0, y = 0;
    georef.LatLongToPixelXY(52.0, 4.0, x, y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    georef.LatLongToPixelXY(51.9, 4.3, x, y);
    EXPECT_NEAR(x, 300, 1e-6);
    EXPECT_NEAR(y, 200, 1e-6);

    // Decoded pixels are the image's colours (it has fewer than 128).
    const QImage source = HarbourImage();
    // PNG loses nothing, so quantising the source again should give the same indices as the tool
    // found.
    const QuantisedImage quantised = QuantiseImage(source);
    for (int ty = 0; ty < 4; ++ty) {
        for (int tx = 0; tx < 5; ++tx) {
            std::uint8_t pixels[4096];
            std::uint8_t notDecoded = 0;
            // Tile records are found by offset; the reader also gets the count of bytes left in
            // the file from there.
            const std::uint32_t offset = header.TileRecordOffset(tx, ty);
            CQuickChart1::ReadClassicTile(bytes.data() + offset, bytes.size() - offset, pixels, 64, notDecoded);
            EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 4096), ExpectedClassicTile(quantised, tx, ty, 0));
        }
    }
    // Row 150 is on the land, and the palette must turn its index back into the painted colour.
    const std::uint32_t colour = header.PaletteColour(quantised.At(150, 150));
    EXPECT_EQ(QColor::fromRgb(colour), source.pixelColor(150, 150));
}

// The server copy goes to the path given, while the local chunk file takes the chart's name with
// .vc3. At 300 x 200 the picture fits in chunk (0, 0).
TEST(ChartWriterTool, MakesAChunkedChartWithItsChunkFile)
{
    const QString png = QString::fromStdString(TestFolder() + "/harbour.png");
    ASSERT_TRUE(HarbourImage().save(png));
    const std::string chart = TestFolder() + "/chunked.vtc";
    const std::string server = TestFolder() + "/server.vc3";
    ASSERT_EQ(RunTool({ "--box", "51.9", "52.0", "4.0", "4.3", "--mercator", "--chunked", "--server",
                  QString::fromStdString(server), png, QString::fromStdString(chart) }),
        0);
    const std::vector<std::uint8_t> bytes = charttest::ReadBytes(chart);
    const CChartHeader header(bytes.data(), bytes.size());
    ASSERT_EQ(header.Check(), ChartProblem::None);
    EXPECT_TRUE(header.IsChunked());
    EXPECT_TRUE(FileExists(server));
    CChunkFile chunks(TestFolder() + "/chunked.vc3", 0);
    ASSERT_TRUE(chunks.HasHeader());
    EXPECT_TRUE(chunks.IsChunkPresent(0, 0));
    EXPECT_TRUE(IsChunkFileComplete(chart));
}

// Code 2 means the command line is refused, as for a box whose south, 52, lies above its north,
// 51. Code 1 means the arguments were fine but the image could not be read.
TEST(ChartWriterTool, RefusesBadArguments)
{
    EXPECT_EQ(RunTool({}), 2);
    EXPECT_EQ(RunTool({ "--box", "52", "51", "4", "5", "a.png", "b.vtc" }), 2);
    EXPECT_EQ(RunTool({ "--kind", "zip" }), 2);
    EXPECT_EQ(
        RunTool({ "--box", "51", "52", "4", "5", "/nonexistent.png", QString::fromStdString(TestFolder() + "/x.vtc") }),
        1);
}

TEST(ChartImage, QuantisesToOwnColoursOrAColourCube)
{
    QImage few(70, 10, QImage::Format_RGB32);
    few.fill(Qt::white);
    few.setPixelColor(3, 3, Qt::red);
    const QuantisedImage small = QuantiseImage(few);
    EXPECT_EQ(small.colours, 2);
    EXPECT_EQ(small.widthTiles, 2);
    EXPECT_EQ(small.heightTiles, 1);
    EXPECT_EQ(small.palette[small.At(3, 3)], 0xFFFF0000u);
    // The 70 x 10 image fills 2 x 1 tiles, or 128 x 64 pixels; this point lies in the tiles but
    // outside the image.
    EXPECT_EQ(small.At(100, 50), kPaddingIndex);

    QImage many(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            many.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
    const QuantisedImage cube = QuantiseImage(many);
    // The 4096 pixels all differ in colour, too many for a palette of their own. The cube has 5
    // levels a channel, 5 x 5 x 5 = 125, counted whether used or not.
    EXPECT_EQ(cube.colours, 125);
    EXPECT_EQ(cube.palette[cube.At(0, 0)], 0xFF000000u);
    EXPECT_EQ(cube.palette[cube.At(63, 63)], 0xFFFFFFFFu); // (252, 252, 252)
    // Levels are 255 x i / 4 rounded down: 128 is nearest to level 2, 127 or 7F, and 64 to level
    // 1, 63 or 3F.
    EXPECT_EQ(cube.palette[cube.At(32, 0)], 0xFF7F003Fu); // (128, 0, 64)
}

} // namespace
