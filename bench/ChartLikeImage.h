/*
 * Computes the picture from formulas and a fixed random sequence, so each run paints the same
 * pixels and timings stay comparable. Zones, land and contours are decided pixel by pixel;
 * soundings are stamped over them last.
 */
#pragma once

// The chart of the painting benchmarks: 8192 x 6144 pixels of depth zones
// with contours, land with roads and relief, and scattered soundings.

#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartImage.h"
#include "charts/writer/ChartWriter.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace benchchart {

inline constexpr int kChartWidth = 8192;
inline constexpr int kChartHeight = 6144;

inline chartwriter::QuantisedImage ChartLikeImage()
{
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(kChartWidth) * kChartHeight);
    // The fixed seed makes the sequence repeat. Unsigned arithmetic wraps by definition, and the
    // shift keeps the upper 16 bits, because the low bits of such a generator repeat quickly.
    std::uint32_t state = 12345;
    const auto random = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int y = 0; y < kChartHeight; ++y) {
        for (int x = 0; x < kChartWidth; ++x) {
            const double depth = std::sin(x / 197.0) * 40 + std::cos(y / 231.0) * 35 + (x + y) / 60.0;
            // The same formula one pixel down and to the right; a contour is drawn where the two
            // values fall into different zones.
            const double next = std::sin((x + 1) / 197.0) * 40 + std::cos((y + 1) / 231.0) * 35 + (x + y + 2) / 60.0;
            std::uint8_t value = 0;
            if ((x / 1500 + y / 1300) % 3 == 0) {
                value = (x % 128 < 3 || y % 200 < 2) ? 60 : 40;
                if ((x / 300 + y / 300) % 4 == 0)
                    value = static_cast<std::uint8_t>(70 + static_cast<int>(depth + next) % 20);
            } else {
                const int zone = static_cast<int>(depth / 25);
                // The remainder of a negative zone is negative in C++, hence the second step:
                // depth -60 gives zone -2, then -2 + 5 = 3 and value 13. Results stay within 10 to
                // 14.
                value = static_cast<std::uint8_t>(10 + ((zone % 5) + 5) % 5);
                if (static_cast<int>(depth / 25) != static_cast<int>(next / 25))
                    value = 2;
            }
            indices[static_cast<std::size_t>(y) * kChartWidth + x] = value;
        }
    }
    for (int i = 0; i < 100000; ++i) {
        // The margins keep each 3 x 5 mark inside the image: x0 is at most 8187 and y0 at most
        // 6137.
        const int x0 = static_cast<int>(random() % (kChartWidth - 4));
        const int y0 = static_cast<int>(random() % (kChartHeight - 6));
        for (int dy = 0; dy < 5; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                if (random() % 3)
                    indices[static_cast<std::size_t>(y0 + dy) * kChartWidth + x0 + dx] = 1;
    }
    return chartwriter::ImageFromIndices(kChartWidth, kChartHeight, indices);
}

// Where the benchmarks that need positions place the chart: a linear
// georeference over this box.
inline const chartwriter::LatLonBox kChartBox { 51.0, 52.0, 3.0, 5.0 };

inline chartwriter::ChartOptions ChartLikeOptions()
{
    chartwriter::ChartOptions options;
    options.polynomials
        = chartwriter::MakeChartPolynomials(kChartBox, kChartWidth, kChartHeight, chartwriter::Projection::Linear);
    return options;
}

} // namespace benchchart
