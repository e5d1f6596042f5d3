#pragma once

#include "ChartFixtures.h"

#include "charts/cache/CachedQuickChart.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace charttest {

using ostrel::test::WaitUntil;

inline constexpr int kViewWidth = 320;
inline constexpr int kViewHeight = 256;
inline constexpr QRgb kBackground = 0xFFFF00FF;

struct View {
    explicit View(int width = kViewWidth, int height = kViewHeight)
        : image(width, height, QImage::Format_RGB32)
    {
        image.fill(kBackground);
    }

    bool Paint(CCachedQuickChart& chart, double originX, double originY, int level)
    {
        QPainter painter(&image);
        const double rect[4] = { 0, 0, static_cast<double>(image.width()), static_cast<double>(image.height()) };
        const double origin[2] = { originX, originY };
        return chart.Paint(&painter, rect, origin, level);
    }

    // Pixels that differ from the expectation, for (origin, level).
    int Differences(const std::vector<std::uint32_t>& expected) const
    {
        int differences = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                differences += image.pixel(x, y) != expected[static_cast<std::size_t>(y * image.width() + x)];
        return differences;
    }

    QImage image;
};

// The chart pixel shown at the view's top-left corner for a level: whole
// display pixels, not on a tile boundary.
inline void OriginFor(int level, double& x, double& y)
{
    x = level > 0 ? 24 << level : 100;
    y = level > 0 ? 8 << level : 60;
}

inline std::vector<std::uint32_t> Expected(const chartwriter::QuantisedImage& image, double x, double y, int level)
{
    return chartwriter::ExpectedRender(
        image, AsymmetricMixingTable(), static_cast<int>(x), static_cast<int>(y), kViewWidth, kViewHeight, level);
}

// Paints until every tile of the view is rendered and nothing new arrives,
// as the heartbeat does; true when the view then shows `expected`.
inline bool PaintUntilSettled(
    CCachedQuickChart& chart, View& view, double x, double y, int level, const std::vector<std::uint32_t>& expected)
{
    return WaitUntil([&] {
        const bool fresh = chart.HasNewTiles();
        view.Paint(chart, x, y, level);
        return !fresh && !chart.IsRendering() && chart.WantedChunks() == 0 && view.Differences(expected) == 0;
    });
}

// Paints the view at a level from the level's origin until it settles; true
// when it then shows what the writer expects there.
inline bool PaintsExpectedImageAt(
    CCachedQuickChart& chart, View& view, const chartwriter::QuantisedImage& image, int level)
{
    double x = 0;
    double y = 0;
    OriginFor(level, x, y);
    return PaintUntilSettled(chart, view, x, y, level, Expected(image, x, y, level));
}

inline bool OpenChart(CCachedQuickChart& chart, const std::string& path)
{
    bool opened = false;
    return chart.Open({}, path.c_str(), [&opened](bool ok) { opened = ok; }) == 0 && opened;
}

} // namespace charttest
