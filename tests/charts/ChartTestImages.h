#pragma once

#include "charts/writer/ChartImage.h"
#include "core/files/FileUtils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace charttest {

// An index image with the content charts hold: flat areas, long runs,
// stripes of few colours, and noisy patches of many colours (so that some
// tiles need more than 127 colours).
inline chartwriter::QuantisedImage MakeTestImage(int width, int height, std::uint32_t seed = 1)
{
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
    std::uint32_t state = seed;
    const auto random = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t value = 0;
            const int band = (x / 64 + y / 64) % 5;
            if (band == 0)
                value = 3; // flat sea
            else if (band == 1)
                value = static_cast<std::uint8_t>(((x + y) / 7) % 4 + 10); // stripes of 4 colours
            else if (band == 2)
                value = static_cast<std::uint8_t>(random() % 128); // noise of every colour
            else if (band == 3)
                value = static_cast<std::uint8_t>((x * x + y * 3) / 97 % 23 + 40); // contours
            else
                value = static_cast<std::uint8_t>(x / 9 % 2 ? 1 : 120); // land and coast
            indices[static_cast<std::size_t>(y) * width + x] = value;
        }
    }
    return chartwriter::ImageFromIndices(width, height, indices);
}

// The file's bytes; none when it cannot be read.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

} // namespace charttest
