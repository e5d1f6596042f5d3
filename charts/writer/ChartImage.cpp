/*
 * Reduces a picture to palette indices plus at most 128 colours, on a canvas grown to whole tiles.
 * Sized fills the canvas with the padding index and its callers overwrite the source area, so
 * right and bottom margins keep that index. Nearest matches a colour to the palette, both for
 * pictures with too many colours and for the mixing table.
 */
#include "charts/writer/ChartImage.h"

#include "charts/quickchart/ChartLayout.h"

#include <map>

namespace chartwriter {

namespace {

// Steps per channel: 5 x 5 x 5 needs 125 palette entries, while 6 steps would need 216 and
// overflow the 128.
constexpr int kCubeSteps = 5;

int Channel(std::uint32_t colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFF);
}

// Squared and without a root, as only the order of distances matters; the maximum, 3 x 255 x 255 =
// 195075, fits an int.
int Distance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (int shift : { 0, 8, 16 }) {
        const int d = Channel(a, shift) - Channel(b, shift);
        sum += d * d;
    }
    return sum;
}

std::uint8_t Nearest(const std::array<std::uint32_t, 128>& palette, int colours, std::uint32_t colour)
{
    int best = 0;
    int bestDistance = Distance(palette[0], colour);
    for (int i = 1; i < colours; ++i) {
        const int d = Distance(palette[static_cast<std::size_t>(i)], colour);
        // The strict comparison keeps the lower index on a tie.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<std::uint8_t>(best);
}

QuantisedImage Sized(int width, int height)
{
    QuantisedImage image;
    // Rounds up: 65 pixels take (65 + 63) / 64 = 2 tiles, hence 128 pixels.
    image.widthTiles = (width + kTileSize - 1) / kTileSize;
    image.heightTiles = (height + kTileSize - 1) / kTileSize;
    image.widthPixels = image.widthTiles * kTileSize;
    image.heightPixels = image.heightTiles * kTileSize;
    image.indices.assign(static_cast<std::size_t>(image.widthPixels) * image.heightPixels, kPaddingIndex);
    return image;
}

} // namespace

QuantisedImage QuantiseImage(const QImage& source)
{
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    QuantisedImage image = Sized(rgb.width(), rgb.height());

    std::map<std::uint32_t, std::uint8_t> own;
    for (int y = 0; y < rgb.height() && own.size() <= 128; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width() && own.size() <= 128; ++x) {
            const std::uint32_t colour = line[x] | 0xFF000000u;
            // A new colour gets the map's size before insertion as its index; a known one keeps
            // its index. The 129th colour has no palette slot, so it is not stored and only ends
            // the scan.
            if (own.emplace(colour, static_cast<std::uint8_t>(own.size())).second && own.size() <= 128)
                image.palette[own.size() - 1] = colour;
        }
    }
    const bool ownColours = own.size() <= 128;
    if (ownColours) {
        image.colours = static_cast<int>(own.size());
    } else {
        // The cube replaces entries 0 to 124. Later entries may still hold colours from the scan,
        // and this count keeps Nearest from choosing them.
        image.colours = kCubeSteps * kCubeSteps * kCubeSteps;
        int i = 0;
        for (int r = 0; r < kCubeSteps; ++r)
            for (int g = 0; g < kCubeSteps; ++g)
                for (int b = 0; b < kCubeSteps; ++b)
                    image.palette[static_cast<std::size_t>(i++)] = 0xFF000000u
                        | static_cast<std::uint32_t>(r * 255 / 4) << 16 | static_cast<std::uint32_t>(g * 255 / 4) << 8
                        | static_cast<std::uint32_t>(b * 255 / 4);
    }
    if (image.colours == 0)
        image.colours = 1;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const std::uint32_t colour = line[x] | 0xFF000000u;
            image.indices[static_cast<std::size_t>(y) * image.widthPixels + x]
                = ownColours ? own[colour] : Nearest(image.palette, image.colours, colour);
        }
    }
    return image;
}

QuantisedImage ImageFromIndices(int widthPixels, int heightPixels, const std::vector<std::uint8_t>& indices)
{
    QuantisedImage image = Sized(widthPixels, heightPixels);
    // Source rows are `widthPixels` apart but canvas rows use the padded width, so the two strides
    // must not be swapped.
    for (int y = 0; y < heightPixels; ++y)
        for (int x = 0; x < widthPixels; ++x)
            image.indices[static_cast<std::size_t>(y) * image.widthPixels + x]
                = indices[static_cast<std::size_t>(y) * widthPixels + x] & 127;
    image.colours = 128;
    for (std::uint32_t i = 0; i < 128; ++i)
        image.palette[i] = 0xFF000000u | (i * 2) << 16 | (i * 2) << 8 | (i * 2);
    return image;
}

std::vector<std::uint8_t> MakeMixingTable(const std::array<std::uint32_t, 128>& palette, int colours)
{
    std::vector<std::uint8_t> table(128 * 128, 0);
    for (int a = 0; a < 128; ++a) {
        for (int b = 0; b < 128; ++b) {
            const std::uint32_t ca = palette[static_cast<std::size_t>(a)];
            const std::uint32_t cb = palette[static_cast<std::size_t>(b)];
            std::uint32_t mean = 0xFF000000u;
            // Channels are averaged separately, rounding down: 255 and 0 give 127. Unused palette
            // entries take part as inputs, but the result is below `colours`.
            for (int shift : { 0, 8, 16 })
                mean |= static_cast<std::uint32_t>((Channel(ca, shift) + Channel(cb, shift)) / 2) << shift;
            table[static_cast<std::size_t>(a * 128 + b)] = Nearest(palette, colours, mean);
        }
    }
    return table;
}

} // namespace chartwriter
