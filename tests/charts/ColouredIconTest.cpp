/*
 * Checks how icons are read, tinted and chosen for the screen, from single pixels up to drawing.
 * TintImage is tested alone first; LoadImageFile then shows which source a name refers to, and
 * LoadColouredIcon joins a base with a tinted colour part at one given resolution.
 * GetColouredIconPixmap takes no resolution and chooses one by the screen's device pixel ratio.
 * That ratio and the working folder belong to the whole process, so the tests that change them set
 * them back at the end.
 */
#include "charts/drawing/ColouredIcon.h"

#include "charts/drawing/DrawingHelpers.h"
#include "tests/charts/TestFolder.h"
#include "tests/support/TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

// The icons in the test resources (tests/charts/icons, made by
// make_icons.py): "Pennant" 4 x 4 with a blue base in columns 0-2 and a grey
// colour part in columns 2-3, and at @2x 8 x 8 (base 0-5, colour part 4-7);
// "Buoy" a grey base alone; "Dot" a 2 x 2 colour part alone; "Star" green,
// 3 x 3 and 9 x 9 at @3x, without @2x.

namespace {

const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kGreen = qRgb(0, 255, 0);
const QColor kAzure(0, 128, 255);

// Sets the screen's device pixel ratio for one test.
class ScreenRatio {
public:
    explicit ScreenRatio(double ratio) { SetDevicePixelRatio(ratio); }
    // Goes back to 1.0, not to the ratio found before, so two of these must not be nested. It also
    // runs when a failed ASSERT leaves the test early.
    ~ScreenRatio() { SetDevicePixelRatio(1.0); }
    ScreenRatio(const ScreenRatio&) = delete;
    ScreenRatio& operator=(const ScreenRatio&) = delete;
};

QImage OnePixel(QRgb pixel)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, pixel);
    return image;
}

TEST(TintImage, KeepsLightnessAndTakesHueAndSaturationOfTheColour)
{
    struct Case {
        QColor colour;
        QRgb pixel;
        QRgb tinted;
    };
    // Kept lightness with full saturation puts azure over grey 64 at 0 and 128 for the outer
    // channels, whose mean is 64 again. Results are whole numbers and compared exactly: (10, 200,
    // 30) has the lightness (200 + 10) / 2 = 105, and blue (0 + 255) / 2 = 127 with the half cut
    // off.
    const Case cases[] = {
        // Pure red: hue 0 and full saturation.
        { QColor(255, 0, 0), qRgb(128, 128, 128), qRgb(255, 0, 0) },
        { QColor(255, 0, 0), qRgb(192, 192, 192), qRgb(255, 130, 130) },
        { kAzure, qRgb(128, 128, 128), qRgb(0, 128, 255) },
        { kAzure, qRgb(64, 64, 64), qRgb(0, 64, 128) },
        { kAzure, qRgb(192, 192, 192), qRgb(130, 192, 255) },
        // Lightness is the mean of the largest and smallest channel.
        { kAzure, qRgb(255, 0, 0), qRgb(0, 128, 255) },
        { kAzure, qRgb(255, 255, 255), qRgb(255, 255, 255) },
        { kAzure, qRgb(0, 0, 0), qRgb(0, 0, 0) },
        { QColor(30, 200, 90), qRgb(200, 100, 50), qRgb(32, 219, 99) },
        // A light colour, and a hue that wraps below zero.
        { QColor(200, 255, 220), qRgb(200, 100, 50), qRgb(0, 251, 90) },
        { QColor(255, 0, 128), qRgb(100, 100, 100), qRgb(200, 0, 100) },
        { QColor(255, 0, 128), qRgb(220, 220, 220), qRgb(255, 184, 220) },
        // A grey colour turns every pixel into its own lightness as grey.
        { QColor(100, 100, 100), qRgb(10, 200, 30), qRgb(105, 105, 105) },
        { QColor(255, 255, 255), qRgb(0, 0, 255), qRgb(127, 127, 127) },
    };
    for (const Case& c : cases) {
        const QImage tinted = TintImage(OnePixel(c.pixel), c.colour);
        ASSERT_EQ(tinted.size(), QSize(1, 1));
        EXPECT_EQ(tinted.pixel(0, 0), c.tinted)
            << c.colour.name().toStdString() << " over " << QColor(c.pixel).name().toStdString() << " gave "
            << QColor(tinted.pixel(0, 0)).name().toStdString();
    }
}

TEST(TintImage, KeepsAlphaAndLeavesInvisiblePixelsAlone)
{
    // White stays white under the tint, so the second pixel tests its alpha of 51 alone. The third
    // must come back as plain 0, with no colour hidden under zero alpha.
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(128, 128, 128, 255));
    image.setPixel(1, 0, qRgba(255, 255, 255, 51));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    const QImage tinted = TintImage(image, kAzure);
    EXPECT_EQ(tinted.format(), QImage::Format_ARGB32);
    EXPECT_EQ(tinted.pixel(0, 0), qRgba(0, 128, 255, 255));
    EXPECT_EQ(tinted.pixel(1, 0), qRgba(255, 255, 255, 51));
    EXPECT_EQ(tinted.pixel(2, 0), 0u);
    EXPECT_EQ(image.pixel(0, 0), qRgba(128, 128, 128, 255)) << "the source is not changed";
}

TEST(TintImage, NullImageGivesNullImage)
{
    EXPECT_TRUE(TintImage(QImage(), kAzure).isNull());
}

TEST(LoadImageFile, ReadsBareNamesFromTheResourcesAndPathsFromDisk)
{
    // A same-named file in the working folder must not replace an icon.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(charttest::TestFolder())));
    // 2 x 1 and green, against 4 x 4 for the Buoy in the resources, so the size alone tells which
    // one was read.
    QImage disk(2, 1, QImage::Format_ARGB32);
    disk.fill(kGreen);
    ASSERT_TRUE(disk.save(QStringLiteral("Buoy.png")));
    ASSERT_TRUE(disk.save(QStringLiteral("OnlyOnDisk.png")));

    EXPECT_EQ(LoadImageFile("Buoy.png").size(), QSize(4, 4)) << "from the resources";
    EXPECT_TRUE(LoadImageFile("OnlyOnDisk.png").isNull()) << "a bare name is never read from disk";
    EXPECT_EQ(LoadImageFile("./Buoy.png").size(), QSize(2, 1)) << "a path with a folder is";
    const std::string absolute = charttest::TestFolder() + "/Buoy.png";
    EXPECT_EQ(LoadImageFile(absolute).pixel(1, 0), kGreen);
    EXPECT_TRUE(LoadImageFile(charttest::TestFolder() + "/Pennant.png").isNull())
        << "a path with a folder is never read from the resources";

    // The names are relative to the working folder, so the files go before it is set back.
    QFile::remove(QStringLiteral("Buoy.png"));
    QFile::remove(QStringLiteral("OnlyOnDisk.png"));
    QDir::setCurrent(previous);
}

TEST(LoadImageFile, NullForMissingOrDamagedFiles)
{
    const std::string damaged = charttest::TestFolder() + "/damaged.png";
    // The length is given because the text contains zero bytes, at which a plain conversion would
    // stop. The 18 bytes are the PNG signature, a chunk length, the IHDR name and 2 of the 4 width
    // bytes: recognisable as a PNG, but not decodable.
    ostrel::test::WriteFile(damaged, std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18));
    EXPECT_TRUE(LoadImageFile(damaged).isNull());
    EXPECT_TRUE(LoadImageFile("Missing.png").isNull());
    EXPECT_TRUE(LoadImageFile("Buoy").isNull()) << "no extension is guessed";
    EXPECT_TRUE(LoadImageFile("").isNull());
}

TEST(LoadColouredIcon, DrawsTheTintedColourPartOverTheBase)
{
    bool tinted = false;
    const QPixmap pixmap = LoadColouredIcon("Pennant.png", QColor(255, 0, 0), tinted, 1);
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_TRUE(tinted);
    const QImage image = pixmap.toImage();
    ASSERT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixel(0, 3), kBlue);
    EXPECT_EQ(image.pixel(1, 0), kBlue);
    // Column 2 belongs to both parts, so red here shows the drawing order; column 1 above has the
    // base only.
    EXPECT_EQ(image.pixel(2, 1), qRgb(255, 0, 0)) << "the colour part lies over the base";
    EXPECT_EQ(image.pixel(3, 2), qRgb(255, 0, 0));
}

TEST(LoadColouredIcon, PartsByResolutionAndWhatExists)
{
    struct Case {
        const char* path;
        int resolution;
        QSize size;
        bool tinted;
        QPoint probe;
        QRgb pixel;
    };
    // At @2x Pennant's parts overlap in columns 4 and 5, so the probe at column 5 tests the
    // drawing order and column 3 the bare base. Dot's first pixel is what TintImage gives for a
    // grey of 192; its other two carry partial and zero alpha through the pixmap.
    const Case cases[] = {
        { "Pennant.png", 2, { 8, 8 }, true, { 5, 0 }, qRgb(0, 128, 255) },
        { "Pennant.png", 2, { 8, 8 }, true, { 3, 7 }, kBlue },
        // Icons are found by file title and extension alone.
        { "icons/any/Pennant.png", 1, { 4, 4 }, true, { 3, 0 }, qRgb(0, 128, 255) },
        // The colour part is missing: the base, untinted.
        { "Buoy.png", 1, { 4, 4 }, false, { 0, 0 }, kGrey },
        // The base is missing: the tinted colour part alone.
        { "Dot.png", 1, { 2, 2 }, true, { 1, 0 }, qRgb(130, 192, 255) },
        { "Dot.png", 1, { 2, 2 }, true, { 0, 1 }, qRgba(255, 255, 255, 51) },
        { "Dot.png", 1, { 2, 2 }, true, { 1, 1 }, qRgba(0, 0, 0, 0) },
        { "Star.png", 3, { 9, 9 }, false, { 8, 8 }, kGreen },
        { "Star.png", 1, { 3, 3 }, false, { 2, 2 }, kGreen },
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that never sets it fails.
        bool tinted = !c.tinted;
        const QPixmap pixmap = LoadColouredIcon(c.path, kAzure, tinted, c.resolution);
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.resolution));
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(tinted, c.tinted);
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixel(c.probe), c.pixel);
    }
}

TEST(LoadColouredIcon, NothingWhenNeitherPartExists)
{
    struct Case {
        const char* path;
        int resolution;
    };
    // Star has no @2x and Buoy no @3x: LoadColouredIcon does not turn to another resolution,
    // unlike GetColouredIconPixmap.
    const Case cases[] = { { "Missing.png", 1 }, { "Star.png", 2 }, { "Buoy.png", 3 }, { "Pennant", 1 } };
    for (const Case& c : cases) {
        bool tinted = true;
        EXPECT_TRUE(LoadColouredIcon(c.path, kAzure, tinted, c.resolution).isNull()) << c.path;
        EXPECT_FALSE(tinted) << c.path;
    }
}

TEST(GetColouredIconPixmap, HighestResolutionThatSuitsTheScreenAndExists)
{
    struct Case {
        double screenRatio;
        const char* path;
        QSize size;
    };
    // 1.1 stays with the plain icon, 1.5 already takes @2x and 2.1 does not reach for @3x. Where
    // the suitable file is missing, a lower one is used: Pennant at 3.0 falls back to @2x, Star at
    // 2.0 to the plain icon.
    const Case cases[] = {
        { 1.0, "Pennant.png", { 4, 4 } },
        { 1.1, "Pennant.png", { 4, 4 } },
        { 1.5, "Pennant.png", { 8, 8 } },
        { 2.1, "Pennant.png", { 8, 8 } },
        { 3.0, "Pennant.png", { 8, 8 } },
        { 3.0, "Star.png", { 9, 9 } },
        { 2.1, "Star.png", { 3, 3 } },
        { 2.0, "Star.png", { 3, 3 } },
        { 3.0, "Buoy.png", { 4, 4 } },
    };
    for (const Case& c : cases) {
        const ScreenRatio screen(c.screenRatio);
        bool tinted = false;
        const QPixmap pixmap = GetColouredIconPixmap(c.path, kAzure, tinted);
        SCOPED_TRACE(std::string(c.path) + " on a screen of ratio " + std::to_string(c.screenRatio));
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), c.size);
        // Every resolution covers the plain icon's size times the screen's
        // ratio in device pixels.
        const int plainSize = std::string(c.path) == "Star.png" ? 3 : 4;
        double width = 0;
        double height = 0;
        // The pixel count does not matter here: Pennant is 8 pixels wide at both 1.5 and 3.0, yet
        // measures 4 * 1.5 = 6 and 4 * 3 = 12.
        GetPixmapLogicalSize(pixmap, width, height);
        EXPECT_DOUBLE_EQ(width, plainSize * c.screenRatio);
        EXPECT_DOUBLE_EQ(height, plainSize * c.screenRatio);
    }
    bool tinted = true;
    EXPECT_TRUE(GetColouredIconPixmap("Missing.png", kAzure, tinted).isNull());
    EXPECT_FALSE(tinted);
}

TEST(GetColouredIconPixmap, PlainIconDrawsTwiceItsSizeOnAScreenOfRatioTwo)
{
    const ScreenRatio screen(2.0);
    bool tinted = false;
    const QPixmap pixmap = GetColouredIconPixmap("Buoy.png", kAzure, tinted);
    QImage canvas(20, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    DrawPixmapAt(painter, 5, 6, pixmap);
    painter.end();
    // Buoy has no @2x, so its 4 x 4 pixels cover 8 x 8 on the canvas: columns 5 to 12 and rows 6
    // to 13. The checks take two opposite corners and the first white pixel to the right and
    // below.
    EXPECT_EQ(canvas.pixel(5, 6), kGrey);
    EXPECT_EQ(canvas.pixel(12, 13), kGrey);
    EXPECT_EQ(canvas.pixel(13, 13), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(12, 14), qRgb(255, 255, 255));
}

} // namespace
