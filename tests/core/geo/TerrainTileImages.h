#pragma once

// Terrarium tiles made by the tests: heights given per world pixel of a
// zoom, encoded as the terrain store reads them, and the tiles around a
// position.

#include "core/geo/TerrainTiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <set>

namespace ostrel::test {

inline double WorldSize(int zoom)
{
    return 256.0 * static_cast<double>(1 << zoom);
}

// The usual web-Mercator formula, written apart from the store's.
inline void SlippyPixel(int zoom, double latitude, double longitude, double& x, double& y)
{
    const double phi = latitude * std::numbers::pi / 180.0;
    x = (longitude + 180.0) / 360.0 * WorldSize(zoom);
    y = (1.0 - std::asinh(std::tan(phi)) / std::numbers::pi) / 2.0 * WorldSize(zoom);
}

// The latitude of a world pixel row of the zoom.
inline double PixelLatitude(int zoom, double y)
{
    const double n = std::numbers::pi * (1.0 - 2.0 * y / WorldSize(zoom));
    return std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

// Metres at the world pixel (x, y) of the tile's zoom.
using PixelHeight = std::function<double(int zoom, double x, double y)>;

// The tile as a PNG, in steps of 1/256 m as the encoding holds them.
inline QByteArray TilePng(std::uint32_t key, const PixelHeight& height)
{
    QImage image(256, 256, QImage::Format_RGB32);
    const int zoom = TerrainKeyZoom(key);
    const int x0 = TerrainKeyColumn(key) * 256;
    const int y0 = TerrainKeyRow(key) * 256;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const auto v = static_cast<std::uint32_t>((height(zoom, x0 + x, y0 + y) + 32768.0) * 256.0);
            image.setPixel(
                x, y, qRgb(static_cast<int>(v >> 16), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The tiles of the four pixels around a position, at each zoom from `from` to `to`.
inline std::set<std::uint32_t> KeysAround(double latitude, double longitude, int from, int to)
{
    std::set<std::uint32_t> keys;
    for (int zoom = from; zoom <= to; ++zoom) {
        double x = 0;
        double y = 0;
        SlippyPixel(zoom, latitude, longitude, x, y);
        const int columns = 1 << zoom;
        for (const int column : { static_cast<int>(x) / 256, (static_cast<int>(x) + 1) / 256 % columns }) {
            for (const int row : { static_cast<int>(y) / 256, (static_cast<int>(y) + 1) / 256 })
                keys.insert(TerrainTileKey(zoom, column, row));
        }
    }
    return keys;
}

// The tiles around the points of the meridian from `south` to `north`, one
// point every 0.002 degrees, at each zoom from `from` to `to`: each tile once.
inline std::set<std::uint32_t> KeysAlongMeridian(double south, double north, double longitude, int from, int to)
{
    std::set<std::uint32_t> keys;
    for (double latitude = south; latitude <= north; latitude += 0.002)
        keys.merge(KeysAround(latitude, longitude, from, to));
    return keys;
}

} // namespace ostrel::test
