#pragma once

#include "core/geo/PlaneGeometry.h"
#include "shell/VtHwnd.h"

#include <QImage>

#include <span>

class QColor;
class QObject;
class QPainter;
class QPixmap;
class QPointF;

// Small drawing functions shared by the chart view, the cached chart and the
// symbols drawn over charts. Everything here belongs to the user-interface
// thread, except CreateImageBuffer, which tile workers call too.

// The device pixel ratio of the main window's screen; 1.0 until the user
// interface sets it. Chart views work in device pixels, and icons are chosen
// and scaled by it. Values that are not finite and positive are ignored.
double DevicePixelRatio();
void SetDevicePixelRatio(double ratio);

// A new ARGB32 image over a zero-filled buffer whose lines hold the width
// rounded up to a multiple of 4 pixels. A null image when a side is not
// positive or the buffer cannot be had. Safe on any thread.
QImage CreateImageBuffer(int width, int height);

// Pen and brush of the painter; the pen setters change a copy of the
// current pen, keeping what they do not set.
void SetPainterBrushColor(QPainter& painter, const QColor& colour);
void SetPainterPenWidth(QPainter& painter, double width);
// Line patterns: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot; any
// other index draws solid.
void SetPainterPenStyleAndWidth(QPainter& painter, double width, int pattern);
void SetPainterNoPen(QPainter& painter);
void SetPainterPenColor(QPainter& painter, const QColor& colour);

// Draws the whole pixmap at its logical size (pixels over its device pixel
// ratio) with its top-left corner at (x, y).
void DrawPixmapAt(QPainter& painter, float x, float y, const QPixmap& pixmap);

// The pixmap's size in pixels divided by its device pixel ratio.
void GetPixmapLogicalSize(const QPixmap& pixmap, double& width, double& height);

void DrawLines(QPainter& painter, float x1, float y1, float x2, float y2);

// Fills the rectangle with the colour and no outline; the painter keeps that
// pen and brush.
void FillRectNoPen(QPainter& painter, float x, float y, float width, float height, const QColor& colour);

// The outline of a circle with the current pen; nothing is filled.
void DrawEllipse(QPainter& painter, const QPointF& centre, float radius);

// A polygon filled with the odd-even rule, and an open line through the
// points. Nothing is drawn without points.
void DrawPolygon(QPainter& painter, const QPointF* points, int count);
void DrawPolyline(QPainter& painter, const QPointF* points, int count);
// An open line through the screen points with a pen of the colour, width
// (device pixels) and line pattern (as SetPainterPenStyleAndWidth).
void DrawScreenPolyline(
    QPainter& painter, std::span<const PlanePoint> points, const QColor& colour, double width, int pattern);

// Scales the painter by `factor` about the point (x, y).
void ApplyZoomAboutPoint(QPainter& painter, float factor, float x, float y);

// Schedules a repaint of the whole item of the window when it is a painted
// item. The user interface installs the handler that does it; until then,
// and for windows without an item, nothing happens.
using PaintedItemRepaintHandler = void (*)(QObject* item);
void SetPaintedItemRepaintHandler(PaintedItemRepaintHandler handler);
void UpdatePaintedItem(const VT_HWND& window);
