#pragma once

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

namespace chartwriter {

// An image reduced to at most 128 palette colours and padded to whole
// 64-pixel tiles: the pixels that a chart made from it holds.
struct QuantisedImage {
    int widthTiles = 0;
    int heightTiles = 0;
    int widthPixels = 0; // widthTiles x 64
    int heightPixels = 0; // heightTiles x 64
    std::vector<std::uint8_t> indices; // row-major, palette indices 0..127
    std::array<std::uint32_t, 128> palette {}; // 0xFFRRGGBB
    int colours = 0; // palette entries in use

    std::uint8_t At(int x, int y) const { return indices[static_cast<std::size_t>(y) * widthPixels + x]; }
    // Index of a pixel, or `outside` beyond the image.
    std::uint8_t AtOrOutside(int x, int y, std::uint8_t outside) const
    {
        return x >= 0 && y >= 0 && x < widthPixels && y < heightPixels ? At(x, y) : outside;
    }
};

// Palette index of the pixels added to fill the last tiles.
inline constexpr std::uint8_t kPaddingIndex = 0;

// Uses the image's own colours when there are at most 128 (in order of
// first appearance), else a 5 x 5 x 5 colour cube with nearest colours.
QuantisedImage QuantiseImage(const QImage& image);

// A quantised image made directly from indices (for tests); the palette is
// a grey ramp.
QuantisedImage ImageFromIndices(int widthPixels, int heightPixels, const std::vector<std::uint8_t>& indices);

// The 128 x 128 mixing table: entry a x 128 + b is the palette colour
// nearest to the mean of colours a and b.
std::vector<std::uint8_t> MakeMixingTable(const std::array<std::uint32_t, 128>& palette, int colours);

} // namespace chartwriter
