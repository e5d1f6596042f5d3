/*
 * Builds icon pixmaps from a base picture and a colour part that takes on a requested colour.
 * GetColouredIconPixmap chooses which resolutions to try from the screen's ratio; LoadColouredIcon
 * reads both files of one resolution, tints the colour part and draws it over the base. For
 * tinting, the colour is converted once to hue and saturation, then each visible pixel adds its
 * own lightness and is turned back into red, green and blue. Nothing is cached here, so each call
 * reads and tints the files again.
 */
#include "charts/drawing/ColouredIcon.h"

#include "charts/drawing/DrawingHelpers.h"
#include "core/files/PathUtils.h"

#include <QColor>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace {

// Hue, lightness and saturation in integer units: 252 for a full turn of hue
// and for full lightness or saturation, 255 for a full colour channel.
constexpr int kHlsMax = 252;
constexpr int kRgbMax = 255;
// The hue given to greys. TintPixel returns before it uses a hue when the saturation is 0, so this
// value does not reach a pixel.
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

struct HueSaturation {
    int hue = kUndefinedHue;
    int saturation = 0;
};

// Corrects by one turn at most, so the input must lie within a turn of the range. 252 is not
// turned into 0; HueToRgb gives m1 for both.
int WrapHue(int hue)
{
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    return hue;
}

HueSaturation ToHueSaturation(int r, int g, int b)
{
    const int mx = std::max({ r, g, b });
    const int mn = std::min({ r, g, b });
    const int d = mx - mn;
    HueSaturation result;
    if (d == 0)
        return result;
    int sum = mx + mn;
    // True for a lightness above half, from sum 257 on; the divisor then becomes the distance from
    // white. It cannot be 0, because black and white have d == 0 and have already returned.
    if (sum * kHlsMax + kRgbMax >= 2 * kRgbMax * (kHlsMax / 2 + 1))
        sum = 2 * kRgbMax - mx - mn;
    result.saturation = (sum / 2 + d * kHlsMax) / sum;
    // Each value is the channel's distance from the maximum, scaled to 0..42, a sixth of a turn.
    // For (255, 0, 128) gc is 42 and bc is 21, so the hue is -21, which wraps to 231.
    const int rc = ((mx - r) * (kHlsMax / 6) + d / 2) / d;
    const int gc = ((mx - g) * (kHlsMax / 6) + d / 2) / d;
    const int bc = ((mx - b) * (kHlsMax / 6) + d / 2) / d;
    if (mx == r)
        result.hue = bc - gc;
    else if (mx == g)
        result.hue = rc - bc + kHlsMax / 3;
    else
        result.hue = gc - rc + kHlsMax * 2 / 3;
    result.hue = WrapHue(result.hue);
    return result;
}

int HueToRgb(int m1, int m2, int hue)
{
    hue = WrapHue(hue);
    if (hue < kHlsMax / 6)
        return m1 + ((m2 - m1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2)
        return m2;
    if (hue < kHlsMax * 2 / 3)
        return m1 + ((m2 - m1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return m1;
}

int HlsChannel(int m1, int m2, int hue)
{
    return (HueToRgb(m1, m2, hue) * kRgbMax + kHlsMax / 2) / kHlsMax;
}

QRgb TintPixel(QRgb pixel, const HueSaturation& tint)
{
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    const int lightness = ((std::max({ r, g, b }) + std::min({ r, g, b })) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    if (tint.saturation == 0) {
        const int grey = lightness * kRgbMax / kHlsMax;
        return qRgba(grey, grey, grey, qAlpha(pixel));
    }
    // m2 and m1 are the highest and lowest channel levels, with the lightness midway. With a pure
    // red tint (hue 0, saturation 252), a grey of 128 has lightness 126, m2 252 and m1 0, and
    // becomes (255, 0, 0).
    const int m2 = lightness <= kHlsMax / 2
        ? (lightness * (kHlsMax + tint.saturation) + kHlsMax / 2) / kHlsMax
        : lightness + tint.saturation - (lightness * tint.saturation + kHlsMax / 2) / kHlsMax;
    const int m1 = 2 * lightness - m2;
    return qRgba(HlsChannel(m1, m2, tint.hue + kHlsMax / 3), HlsChannel(m1, m2, tint.hue),
        HlsChannel(m1, m2, tint.hue - kHlsMax / 3), qAlpha(pixel));
}

// Draws the image pixel for pixel with its top-left corner at (0, 0),
// whatever device pixel ratio it was loaded with ("@2x" files have 2).
void DrawPixelForPixel(QPainter& painter, const QImage& image)
{
    const QRectF pixels(image.rect());
    painter.drawImage(pixels, image, pixels);
}

// A new zero-filled buffer of the size of `first` that receives `first` and
// then `over` (when given) on top.
QImage ComposeInBuffer(const QImage& first, const QImage* over = nullptr)
{
    // The buffer takes the size of `first`, so whatever `over` has beyond that is cut off.
    QImage buffer = CreateImageBuffer(first.width(), first.height());
    if (buffer.isNull())
        return buffer;
    QPainter painter(&buffer);
    DrawPixelForPixel(painter, first);
    if (over)
        DrawPixelForPixel(painter, *over);
    return buffer;
}

std::string IconFileName(const std::string& path, const char* suffix)
{
    const std::string extension = GetExtension(path);
    return GetFileTitle(path) + suffix + (extension.empty() ? std::string() : "." + extension);
}

const char* BaseSuffix(int resolution)
{
    return resolution == 3 ? "@3x" : resolution == 2 ? "@2x" : "";
}

const char* ColourPartSuffix(int resolution)
{
    return resolution == 3 ? "_c@3x" : resolution == 2 ? "_c@2x" : "_c";
}

} // namespace

QImage LoadImageFile(const std::string& path)
{
    // Only files that exist: the image reader would otherwise try the name
    // with every image extension added.
    const QString file = QString::fromStdString(path);
    const bool bareName = !file.isEmpty() && !file.contains(QLatin1Char('/'));
    const QString source = bareName ? QStringLiteral(":/") + file : file;
    if (QFileInfo(source).isFile())
        return QImage(source);
    return {};
}

QImage TintImage(const QImage& image, const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    const HueSaturation tint = ToHueSaturation(rgb.red(), rgb.green(), rgb.blue());
    QImage tinted = ComposeInBuffer(image);
    for (int y = 0; y < tinted.height(); ++y) {
        // The cast relies on the buffer being ARGB32, whatever format the source image had. If no
        // buffer could be made, the height is 0 and a null image is returned.
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x)
            if (qAlpha(line[x]) != 0)
                line[x] = TintPixel(line[x], tint);
    }
    return tinted;
}

QPixmap LoadColouredIcon(const std::string& path, const QColor& colour, bool& tinted, int resolution)
{
    resolution = std::clamp(resolution, 1, 3);
    const QImage base = LoadImageFile(IconFileName(path, BaseSuffix(resolution)));
    const QImage colourPart = LoadImageFile(IconFileName(path, ColourPartSuffix(resolution)));
    tinted = false;
    QImage icon;
    if (!colourPart.isNull()) {
        tinted = true;
        const QImage tintedPart = TintImage(colourPart, colour);
        icon = base.isNull() ? tintedPart : ComposeInBuffer(base, &tintedPart);
    } else {
        icon = base;
    }
    if (icon.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(icon);
    // A 48-pixel "@2x" icon at a screen ratio of 1.5 gets 2 / 1.5, so its logical size is 36, the
    // same as a 24-pixel plain icon gets with 1 / 1.5.
    pixmap.setDevicePixelRatio(resolution / DevicePixelRatio());
    return pixmap;
}

QPixmap GetColouredIconPixmap(const std::string& path, const QColor& colour, bool& tinted)
{
    const double screenRatio = DevicePixelRatio();
    // The thresholds lie just above 2 and 1, so a ratio of exactly 2 starts with "@2x". Each
    // attempt overwrites `tinted`, which therefore describes the pixmap returned.
    if (screenRatio > 2.1) {
        QPixmap pixmap = LoadColouredIcon(path, colour, tinted, 3);
        if (!pixmap.isNull())
            return pixmap;
    }
    if (screenRatio > 1.1) {
        QPixmap pixmap = LoadColouredIcon(path, colour, tinted, 2);
        if (!pixmap.isNull())
            return pixmap;
    }
    return LoadColouredIcon(path, colour, tinted, 1);
}
