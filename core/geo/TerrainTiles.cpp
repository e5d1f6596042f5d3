/*
 * Finds, names and decodes map tiles of terrain heights. A position becomes a world pixel, whose
 * tile is packed with its zoom into one 32-bit key, and the key gives the path. A loaded image is
 * brought to 32-bit pixels first, because the decoder reads its scan lines as QRgb.
 */
#include "core/geo/TerrainTiles.h"

#include "core/text/StringUtils.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943278;
constexpr double kFourPi = 12.56637061435916;

} // namespace

// At zoom 1 the world is 512 pixels wide, so latitude 0, longitude 0 gives (256, 256). The
// logarithm has no finite value at the poles, so latitudes must stay short of them.
void TerrainWorldPixel(int zoom, double latitude, double longitude, double& x, double& y)
{
    const double world = static_cast<double>(kTerrainTileSize) * static_cast<double>(1u << zoom);
    const double sine = std::sin(latitude * kDegreesToRadians);
    x = (longitude + 180.0) / 360.0 * world;
    y = (0.5 - std::log((1.0 + sine) / (1.0 - sine)) / kFourPi) * world;
}

// The masks keep a column or row from spilling into its neighbour's bits, so values wrap at 16384.
// Zoom 1, column 1, row 0 gives 0x10000001.
std::uint32_t TerrainTileKey(int zoom, int column, int row)
{
    return static_cast<std::uint32_t>(zoom) << 28 | (static_cast<std::uint32_t>(row) & 0x3FFF) << 14
        | (static_cast<std::uint32_t>(column) & 0x3FFF);
}

int TerrainKeyZoom(std::uint32_t key)
{
    return static_cast<int>(key >> 28);
}

int TerrainKeyColumn(std::uint32_t key)
{
    return static_cast<int>(key & 0x3FFF);
}

int TerrainKeyRow(std::uint32_t key)
{
    return static_cast<int>(key >> 14 & 0x3FFF);
}

std::string TerrainTilePath(std::uint32_t key)
{
    return FormatString("/terrarium/%d/%d/%d.png", TerrainKeyZoom(key), TerrainKeyColumn(key), TerrainKeyRow(key));
}

// Red 131, green 232, blue 128 gives 3 * 256 + 232 + 0.5 = 1000.5 m. The lowest height that passes
// the red test is -1792 m.
float TerrariumHeight(int red, int green, int blue)
{
    if (red <= 120)
        return 0.0f;
    return static_cast<float>((red - 128) * 256 + green) + static_cast<float>(blue) * 0.00390625f;
}

QImage LoadTerrariumImage(const std::string& path)
{
    QImage image(QString::fromStdString(path));
    // An unreadable file gives a null image of width 0, which fails here too. The height is left
    // to the decoder.
    if (image.width() != kTerrainTileSize)
        return {};
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32);
    return image;
}

void DecodeTerrariumImage(const QImage& image, float* heights)
{
    // A null image has no rows, so the whole tile is filled with 0.
    const int rows = std::min(image.height(), kTerrainTileSize);
    for (int y = 0; y < rows; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        float* out = heights + y * kTerrainTileSize;
        for (int x = 0; x < kTerrainTileSize; ++x)
            out[x] = TerrariumHeight(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
    }
    std::fill(heights + rows * kTerrainTileSize, heights + kTerrainTilePixels, 0.0f);
}
