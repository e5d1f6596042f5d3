/*
 * Wraps common QPainter calls and keeps two process-wide settings, the device pixel ratio and the
 * repaint handler. The drawing functions change the pen or brush of the painter passed in and do
 * not restore it, so a caller that needs the old state must save it. CreateImageBuffer stands
 * apart: it allocates pixel memory itself and hands it to a QImage that frees it.
 */
#include "charts/drawing/DrawingHelpers.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QRectF>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

namespace {

// Relaxed access is enough because the value stands alone: no other data is published along with
// it.
std::atomic<double> g_devicePixelRatio { 1.0 };
PaintedItemRepaintHandler g_repaintHandler = nullptr;

// The position in this table is the pattern index that callers pass, so the order must not change.
constexpr Qt::PenStyle kLinePatterns[] = {
    Qt::SolidLine,
    Qt::DashLine,
    Qt::DotLine,
    Qt::DashDotLine,
    Qt::DashDotDotLine,
};

Qt::PenStyle LinePattern(int pattern)
{
    constexpr int count = static_cast<int>(std::size(kLinePatterns));
    return pattern >= 0 && pattern < count ? kLinePatterns[pattern] : Qt::SolidLine;
}

// QImage counts the bits of a line in an int; a wider image is refused
// before a buffer is allocated for it.
constexpr int kMaxImageWidth = (std::numeric_limits<int>::max() - 31) / 32;

// Must match the calloc in CreateImageBuffer. Qt calls it when the last image that shares the
// buffer goes away.
void FreeImageBuffer(void* buffer)
{
    std::free(buffer);
}

} // namespace

double DevicePixelRatio()
{
    return g_devicePixelRatio.load(std::memory_order_relaxed);
}

void SetDevicePixelRatio(double ratio)
{
    // LoadColouredIcon divides by this ratio, so a zero or NaN must not get in.
    if (std::isfinite(ratio) && ratio > 0.0)
        g_devicePixelRatio.store(ratio, std::memory_order_relaxed);
}

QImage CreateImageBuffer(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxImageWidth)
        return {};
    // Counted in 64 bits, 4 bytes a pixel: a width of 5 rounds up to 8 pixels, or 32 bytes.
    const std::int64_t lineBytes = ((static_cast<std::int64_t>(width) + 3) / 4) * 4 * 4;
    // Dividing the limit by the height avoids the overflow that multiplying the two sizes could
    // cause.
    if (lineBytes > std::numeric_limits<qsizetype>::max() / height)
        return {};
    void* buffer = std::calloc(static_cast<std::size_t>(lineBytes) * static_cast<std::size_t>(height), 1);
    if (!buffer)
        return {};
    QImage image(static_cast<uchar*>(buffer), width, height, static_cast<qsizetype>(lineBytes), QImage::Format_ARGB32,
        FreeImageBuffer, buffer);
    // An image Qt refuses does not take the buffer over.
    if (image.isNull())
        std::free(buffer);
    return image;
}

void SetPainterBrushColor(QPainter& painter, const QColor& colour)
{
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
}

void SetPainterPenWidth(QPainter& painter, double width)
{
    QPen pen = painter.pen();
    pen.setWidthF(width);
    painter.setPen(pen);
}

void SetPainterPenStyleAndWidth(QPainter& painter, double width, int pattern)
{
    QPen pen = painter.pen();
    pen.setWidthF(width);
    pen.setStyle(LinePattern(pattern));
    painter.setPen(pen);
}

void SetPainterNoPen(QPainter& painter)
{
    // Replaces the whole pen, so its earlier colour and width are lost. A later SetPainterPenColor
    // keeps the NoPen style; lines show again only once a style is set.
    painter.setPen(Qt::NoPen);
}

void SetPainterPenColor(QPainter& painter, const QColor& colour)
{
    QPen pen = painter.pen();
    pen.setColor(colour);
    painter.setPen(pen);
}

void DrawPixmapAt(QPainter& painter, float x, float y, const QPixmap& pixmap)
{
    double width = 0.0;
    double height = 0.0;
    GetPixmapLogicalSize(pixmap, width, height);
    // The source rectangle is in pixels and the target in logical units: a 48-pixel pixmap with
    // ratio 2 covers 24 units.
    painter.drawPixmap(QRectF(x, y, width, height), pixmap, QRectF(0.0, 0.0, pixmap.width(), pixmap.height()));
}

void GetPixmapLogicalSize(const QPixmap& pixmap, double& width, double& height)
{
    const double ratio = pixmap.devicePixelRatio();
    width = pixmap.width() / ratio;
    height = pixmap.height() / ratio;
}

void DrawLines(QPainter& painter, float x1, float y1, float x2, float y2)
{
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void FillRectNoPen(QPainter& painter, float x, float y, float width, float height, const QColor& colour)
{
    SetPainterNoPen(painter);
    SetPainterBrushColor(painter, colour);
    painter.drawRect(QRectF(x, y, width, height));
}

void DrawEllipse(QPainter& painter, const QPointF& centre, float radius)
{
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

void DrawPolygon(QPainter& painter, const QPointF* points, int count)
{
    if (points && count > 0)
        painter.drawPolygon(points, count, Qt::OddEvenFill);
}

void DrawPolyline(QPainter& painter, const QPointF* points, int count)
{
    if (points && count > 0)
        painter.drawPolyline(points, count);
}

void DrawScreenPolyline(
    QPainter& painter, std::span<const PlanePoint> points, const QColor& colour, double width, int pattern)
{
    std::vector<QPointF> line;
    line.reserve(points.size());
    for (const PlanePoint& point : points)
        line.emplace_back(point.x, point.y);
    // Colour, width and style are all set, so the line shows even after FillRectNoPen left the
    // painter without a pen. With no points the pen still changes, but nothing is drawn.
    SetPainterPenColor(painter, colour);
    SetPainterPenStyleAndWidth(painter, width, pattern);
    DrawPolyline(painter, line.data(), static_cast<int>(line.size()));
}

void ApplyZoomAboutPoint(QPainter& painter, float factor, float x, float y)
{
    // Qt applies the last call to the coordinates first: move the point to the origin, scale, move
    // back. With factor 2 and x 10, 10 stays at 10 and 15 goes to 20. Repeated calls add up.
    painter.translate(x, y);
    painter.scale(factor, factor);
    painter.translate(-x, -y);
}

void SetPaintedItemRepaintHandler(PaintedItemRepaintHandler handler)
{
    g_repaintHandler = handler;
}

void UpdatePaintedItem(const VT_HWND& window)
{
    if (window.item && g_repaintHandler)
        g_repaintHandler(window.item);
}
