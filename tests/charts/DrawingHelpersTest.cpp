/*
 * Checks the drawing helpers by painting onto small images in memory and reading the pixels back.
 * Tests of pens, shapes and pixmaps draw on a white Canvas, end the painter, and then compare
 * single pixels, the run lengths of a row or the painted rows of a column. Painted means not
 * white, so white cannot serve as a drawing colour here. The device pixel ratio and the repaint
 * handler belong to the process, not to a test: what one test sets stays for the next unless it is
 * put back.
 */
#include "charts/drawing/DrawingHelpers.h"

#include <QObject>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

// A white canvas with a painter that draws without antialiasing, so that
// every pixel is either untouched or fully painted.
struct Canvas {
    explicit Canvas(int width = 100, int height = 100)
        : image(width, height, QImage::Format_ARGB32)
    {
        image.fill(kWhite);
    }
    QImage image;
};

std::string RunsOf(const QImage& image, int y)
{
    // Lengths of the painted runs along one row, separated by blanks.
    std::string runs;
    int run = 0;
    // The loop takes one step past the last column so that a run reaching the right edge is closed
    // too; the width test comes first and keeps pixel() inside the image.
    for (int x = 0; x <= image.width(); ++x) {
        if (x < image.width() && image.pixel(x, y) != kWhite) {
            ++run;
            continue;
        }
        // A row with 3 painted pixels, a gap and 2 more gives "3 2". Further white pixels in a gap
        // find run at 0 and add nothing, so an untouched row gives an empty string.
        if (run > 0)
            runs += (runs.empty() ? "" : " ") + std::to_string(run);
        run = 0;
    }
    return runs;
}

int PaintedRowsInColumn(const QImage& image, int x)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixel(x, y) != kWhite;
    return rows;
}

TEST(CreateImageBuffer, ZeroFilledWithLinesOfTheWidthRoundedUpToFourPixels)
{
    struct Case {
        int width, height;
        qsizetype lineBytes;
    };
    // A pixel takes 4 bytes and a line holds a multiple of 4 pixels: 5 pixels become 8 and take 32
    // bytes, 257 become 260 and take 1040.
    const Case cases[]
        = { { 5, 2, 32 }, { 4, 1, 16 }, { 1, 1, 16 }, { 8, 3, 32 }, { 256, 256, 1024 }, { 257, 1, 1040 } };
    for (const Case& c : cases) {
        const QImage image = CreateImageBuffer(c.width, c.height);
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_EQ(image.bytesPerLine(), c.lineBytes);
        EXPECT_EQ(image.sizeInBytes(), c.lineBytes * c.height);
        const uchar* bits = image.constBits();
        // The size in bytes includes the padding after the last column, so the padding must be
        // zero as well.
        EXPECT_TRUE(std::all_of(bits, bits + image.sizeInBytes(), [](uchar b) { return b == 0; }));
    }
}

TEST(CreateImageBuffer, PaintsLikeAnyImageAndDetachesOnCopy)
{
    QImage image = CreateImageBuffer(5, 2);
    {
        // The block ends the painter before the image is copied below. Qt copies an image deeply
        // while it is being painted, which would leave no shared data to detach.
        QPainter painter(&image);
        painter.fillRect(QRect(4, 1, 1, 1), kRed);
    }
    EXPECT_EQ(image.pixel(4, 1), kRed);
    EXPECT_EQ(image.pixel(3, 1), 0u);
    QImage copy = image;
    copy.setPixel(0, 0, kBlack);
    EXPECT_EQ(image.pixel(0, 0), 0u);
}

TEST(CreateImageBuffer, NothingForEmptyOrImpossibleSizes)
{
    const std::pair<int, int> sizes[]
        = { { 0, 1 }, { 1, 0 }, { -4, 4 }, { 4, -1 }, { INT_MAX, INT_MAX }, { INT_MAX, 1 }, { 1 << 26, 1 } };
    for (const auto& [width, height] : sizes)
        EXPECT_TRUE(CreateImageBuffer(width, height).isNull()) << width << " x " << height;
    // At 32 bits a pixel this line has 2^31 - 32 bits, which still fits a signed 32-bit int; one
    // pixel more makes 2^31, which does not. Rounded up to 2^26 pixels, the buffer takes 256 MiB.
    EXPECT_FALSE(CreateImageBuffer((1 << 26) - 1, 1).isNull()) << "the widest line an image can have";
}

TEST(DevicePixelRatio, OneUntilSetAndKeepsOnlyUsableRatios)
{
    // Holds only while nothing earlier in the process has set a ratio; the test itself leaves 2.5
    // behind.
    EXPECT_EQ(DevicePixelRatio(), 1.0);
    SetDevicePixelRatio(2.5);
    EXPECT_EQ(DevicePixelRatio(), 2.5);
    // NaN fails every ordered comparison and infinity is positive, so a check for ratio <= 0 alone
    // would let both through.
    for (double unusable : { 0.0, -1.0, std::nan(""), double(INFINITY) })
        SetDevicePixelRatio(unusable);
    EXPECT_EQ(DevicePixelRatio(), 2.5);
}

TEST(PainterPen, PatternsByIndexAnyOtherIndexSolid)
{
    // Flat caps, so that dashes are exactly their pattern length: 4 pen
    // widths for a dash, 1 for a dot, 2 for a gap.
    struct Case {
        int pattern;
        const char* runs;
    };
    // The line is 90 pixels long and the pen 3 wide, so a dash is 12, a dot 3 and a gap 6. Pattern
    // 3 repeats every 12 + 6 + 3 + 6 = 27 pixels: three periods fill 81, and the last 9 show a
    // dash cut short. Pattern 4 repeats every 36, which leaves 18 for one whole dash and its gap.
    const Case cases[] = {
        { 0, "90" },
        { 1, "12 12 12 12 12" },
        { 2, "3 3 3 3 3 3 3 3 3 3" },
        { 3, "12 3 12 3 12 3 9" },
        { 4, "12 3 3 12 3 3 12" },
        { 5, "90" },
        { 7, "90" },
        { -1, "90" },
    };
    for (const Case& c : cases) {
        Canvas canvas;
        QPainter painter(&canvas.image);
        painter.setPen(QPen(QBrush(kBlack), 1, Qt::SolidLine, Qt::FlatCap));
        SetPainterPenStyleAndWidth(painter, 3, c.pattern);
        DrawLines(painter, 5, 50, 95, 50);
        painter.end();
        EXPECT_EQ(RunsOf(canvas.image, 50), c.runs) << "pattern " << c.pattern;
        // Column 6 lies inside the first run of every pattern, even the 3-pixel dot that covers
        // columns 5 to 7.
        EXPECT_EQ(PaintedRowsInColumn(canvas.image, 6), 3) << "pattern " << c.pattern;
    }
}

TEST(PainterPen, EachSetterChangesOnlyItsOwnPart)
{
    Canvas canvas;
    QPainter painter(&canvas.image);
    painter.setPen(QPen(QBrush(kBlack), 1, Qt::SolidLine, Qt::FlatCap));
    SetPainterPenStyleAndWidth(painter, 1, 1);
    // Colour and width are set after the style, so a setter that built a new pen would lose the
    // dashes or the flat cap checked below.
    SetPainterPenColor(painter, kRed);
    SetPainterPenWidth(painter, 5);
    EXPECT_EQ(painter.pen().style(), Qt::DashLine);
    EXPECT_EQ(painter.pen().capStyle(), Qt::FlatCap);
    DrawLines(painter, 0, 50, 100, 50);
    painter.end();
    EXPECT_EQ(canvas.image.pixel(1, 50), kRed);
    EXPECT_EQ(PaintedRowsInColumn(canvas.image, 1), 5);
    // Dashes of 20 and gaps of 10 pixels at width 5.
    EXPECT_EQ(RunsOf(canvas.image, 50), "20 20 20 10");
}

TEST(PainterPen, NoPenDrawsNoOutline)
{
    Canvas canvas;
    QPainter painter(&canvas.image);
    // An outline left on by mistake would straddle the edge at 20 and blacken pixels 19 and 20,
    // both of which are checked.
    painter.setPen(QPen(QBrush(kBlack), 3));
    SetPainterNoPen(painter);
    SetPainterBrushColor(painter, kRed);
    painter.drawRect(QRectF(20, 20, 40, 40));
    painter.end();
    EXPECT_EQ(canvas.image.pixel(20, 20), kRed);
    EXPECT_EQ(canvas.image.pixel(40, 40), kRed);
    EXPECT_EQ(canvas.image.pixel(19, 40), kWhite);
    EXPECT_EQ(canvas.image.pixel(60, 40), kWhite);
}

TEST(FillRectNoPen, FillsExactlyTheRectangleAndLeavesThePainterSo)
{
    Canvas canvas;
    QPainter painter(&canvas.image);
    painter.setPen(QPen(QBrush(kBlack), 4));
    FillRectNoPen(painter, 10, 20, 30, 40, kRed);
    // The helper does not restore the pen or the brush: whoever draws an outline next has to set a
    // pen again.
    EXPECT_EQ(painter.pen().style(), Qt::NoPen);
    EXPECT_EQ(painter.brush().color(), QColor(kRed));
    EXPECT_EQ(painter.brush().style(), Qt::SolidPattern);
    painter.end();
    EXPECT_EQ(canvas.image.pixel(10, 20), kRed);
    EXPECT_EQ(canvas.image.pixel(39, 59), kRed);
    // One point just beyond each side. The rectangle covers columns 10 to 39 and rows 20 to 59, so
    // right and bottom are exclusive.
    for (const QPoint outside : { QPoint(9, 30), QPoint(40, 30), QPoint(20, 19), QPoint(20, 60) })
        EXPECT_EQ(canvas.image.pixel(outside), kWhite) << outside.x() << "," << outside.y();
}

TEST(DrawEllipse, OutlinesTheCircleAndFillsNothing)
{
    Canvas canvas;
    QPainter painter(&canvas.image);
    painter.setPen(QPen(QBrush(kBlack), 1));
    SetPainterBrushColor(painter, kRed);
    // The centre of pixel 50 is at 50.5, so a radius of 20 puts the outline at 30.5 and 70.5, the
    // middle of pixels 30 and 70. The red brush is set only to show that it is ignored.
    DrawEllipse(painter, QPointF(50.5, 50.5), 20);
    painter.end();
    EXPECT_EQ(canvas.image.pixel(50, 50), kWhite);
    EXPECT_EQ(canvas.image.pixel(60, 50), kWhite);
    EXPECT_EQ(RunsOf(canvas.image, 50), "1 1");
    EXPECT_EQ(canvas.image.pixel(70, 50), kBlack);
    EXPECT_EQ(canvas.image.pixel(30, 50), kBlack);
    EXPECT_EQ(canvas.image.pixel(50, 30), kBlack);
}

TEST(DrawPolygon, FillsWithTheOddEvenRule)
{
    // A five-pointed star drawn in one stroke: its inner pentagon is
    // enclosed twice and stays empty under the odd-even rule.
    std::vector<QPointF> star;
    for (int i = 0; i < 5; ++i) {
        // Each step turns by 144 degrees, two tips further round the circle, so consecutive edges
        // cross. The start at -90 degrees is the top point (50, 5), as y grows downwards.
        const double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        star.emplace_back(50 + 45 * std::cos(angle), 50 + 45 * std::sin(angle));
    }
    Canvas canvas;
    QPainter painter(&canvas.image);
    SetPainterNoPen(painter);
    SetPainterBrushColor(painter, kRed);
    DrawPolygon(painter, star.data(), static_cast<int>(star.size()));
    painter.end();
    EXPECT_EQ(canvas.image.pixel(50, 52), kWhite) << "the doubly enclosed centre";
    EXPECT_EQ(canvas.image.pixel(50, 15), kRed) << "the top point";
    EXPECT_EQ(canvas.image.pixel(15, 40), kRed) << "the left point";
    EXPECT_EQ(canvas.image.pixel(5, 95), kWhite) << "outside";
}

TEST(DrawPolyline, DrawsAnOpenUnfilledLine)
{
    // A closing segment would run back along the diagonal through pixel (50, 50), and a fill would
    // cover (80, 20), so those two pixels tell an open line from a closed or filled one.
    const QPointF corners[] = { { 10.5, 10.5 }, { 90.5, 10.5 }, { 90.5, 90.5 } };
    Canvas canvas;
    QPainter painter(&canvas.image);
    painter.setPen(QPen(QBrush(kBlack), 1));
    SetPainterBrushColor(painter, kRed);
    DrawPolyline(painter, corners, 3);
    painter.end();
    EXPECT_EQ(canvas.image.pixel(50, 10), kBlack);
    EXPECT_EQ(canvas.image.pixel(90, 50), kBlack);
    EXPECT_EQ(canvas.image.pixel(50, 50), kWhite) << "no closing segment";
    EXPECT_EQ(canvas.image.pixel(80, 20), kWhite) << "no fill";
}

TEST(DrawPolygon, NothingWithoutPoints)
{
    const QPointF point(10, 10);
    Canvas canvas;
    QPainter painter(&canvas.image);
    painter.setPen(QPen(QBrush(kBlack), 1));
    // A null pointer with a positive count and a valid pointer with a zero or negative count must
    // both draw nothing.
    DrawPolygon(painter, nullptr, 3);
    DrawPolyline(painter, nullptr, 3);
    DrawPolygon(painter, &point, 0);
    DrawPolyline(painter, &point, -2);
    painter.end();
    EXPECT_EQ(RunsOf(canvas.image, 10), "");
}

QPixmap SolidPixmap(int size, double ratio)
{
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(kRed));
    // The ratio leaves the stored pixels alone and only changes the size at which they are drawn:
    // 8 pixels at ratio 2 cover 4 units.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

TEST(DrawPixmapAt, DrawsAtTheLogicalSizeOfThePixmap)
{
    struct Case {
        double ratio;
        int drawnSize;
    };
    // 8 pixels at ratios 2, 1, 0.5 and an icon of resolution 2 on a screen of ratio 1.5.
    const Case cases[] = { { 2.0, 4 }, { 1.0, 8 }, { 0.5, 16 }, { 2.0 / 1.5, 6 } };
    for (const Case& c : cases) {
        const QPixmap pixmap = SolidPixmap(8, c.ratio);
        double width = 0;
        double height = 0;
        GetPixmapLogicalSize(pixmap, width, height);
        EXPECT_DOUBLE_EQ(width, 8 / c.ratio);
        EXPECT_DOUBLE_EQ(height, 8 / c.ratio);

        // The canvas has ratio 1, so a logical unit is one pixel, and the largest case still fits:
        // 12 + 16 = 28 of 40 rows.
        Canvas canvas(40, 40);
        QPainter painter(&canvas.image);
        DrawPixmapAt(painter, 10, 12, pixmap);
        painter.end();
        SCOPED_TRACE("ratio " + std::to_string(c.ratio));
        EXPECT_EQ(RunsOf(canvas.image, 12), std::to_string(c.drawnSize));
        EXPECT_EQ(canvas.image.pixel(10, 12), kRed);
        EXPECT_EQ(canvas.image.pixel(9, 12), kWhite);
        EXPECT_EQ(canvas.image.pixel(10, 11), kWhite);
        EXPECT_EQ(PaintedRowsInColumn(canvas.image, 10), c.drawnSize);
    }
}

TEST(ApplyZoomAboutPoint, ScalesAboutTheAnchorWhichStaysInPlace)
{
    Canvas canvas;
    QPainter painter(&canvas.image);
    ApplyZoomAboutPoint(painter, 2.0f, 50, 40);
    // A zoom of 2 about (50, 40) maps x to 2x - 50 and y to 2y - 40, which leaves the anchor where
    // it is.
    EXPECT_EQ(painter.transform().map(QPointF(50, 40)), QPointF(50, 40));
    FillRectNoPen(painter, 40, 35, 20, 10, kRed);
    painter.end();
    // The rectangle doubles about (50, 40): x 30..70, y 30..50.
    EXPECT_EQ(RunsOf(canvas.image, 40), "40");
    EXPECT_EQ(canvas.image.pixel(30, 40), kRed);
    EXPECT_EQ(PaintedRowsInColumn(canvas.image, 50), 20);
    EXPECT_EQ(canvas.image.pixel(50, 30), kRed);
    EXPECT_EQ(canvas.image.pixel(50, 29), kWhite);
}

// RecordRepaint is a plain function with no object to write to, so the items it receives are kept
// here.
std::vector<QObject*> g_repainted;

void RecordRepaint(QObject* item)
{
    g_repainted.push_back(item);
}

TEST(UpdatePaintedItem, HandsTheWindowsItemToTheInstalledHandler)
{
    QObject item;
    // No handler is installed yet, so this call must pass without effect.
    UpdatePaintedItem(VT_HWND { &item });
    SetPaintedItemRepaintHandler(RecordRepaint);
    // A window without an item must not reach the handler, which would otherwise record a null
    // pointer.
    UpdatePaintedItem(VT_HWND {});
    EXPECT_TRUE(g_repainted.empty());
    UpdatePaintedItem(VT_HWND { &item, 3, 4 });
    EXPECT_EQ(g_repainted, std::vector<QObject*> { &item });
    // The handler would otherwise stay installed for later tests.
    SetPaintedItemRepaintHandler(nullptr);
}

} // namespace
