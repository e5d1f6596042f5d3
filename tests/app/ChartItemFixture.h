#pragma once

// Chart items on a page of the real QML engine, over charts of the chart
// writer in the program's list of installed maps.

#include "app/PaintedItemRepaint.h"
#include "app/adaptors/QuickChartWindow.h"
#include "charts/view/QuickChartView.h"
#include "core/heartbeat/Heartbeat.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "tests/app/QmlPageFixture.h"
#include "tests/charts/view/ChartViewFixtures.h"

#include <QImage>

#include <array>
#include <cmath>
#include <string>

namespace ostrel::test {

using viewtest::InstallMaps;
using viewtest::kCoast;
using viewtest::kHarbour;
using viewtest::kLat;
using viewtest::kLon;
using viewtest::LatLon;
using viewtest::MapPath;

// One page with a chart over the whole of it.
inline constexpr const char* kOneChart = "screen 800 480\npage\nitem 111 0 0 38 64 2\n";

// A chart of four flat quadrants, so that a grab shows its colours whatever
// the level and the pixels' rounding: 512 x 512 pixels centred on the
// fixtures' place, with the latitude span of the key (nautical miles per
// pixel) and the same span of longitude.
struct QuadrantChart {
    static constexpr int kPixels = 512;
    // Top left, top right, bottom left, bottom right.
    static constexpr std::array<std::uint8_t, 4> kIndices { 10, 30, 50, 70 };
    static constexpr std::array<QRgb, 4> kColours { 0xFFC03020, 0xFF20A040, 0xFF2040C0, 0xFFE0C020 };

    static chartwriter::QuantisedImage Image()
    {
        std::vector<std::uint8_t> indices(kPixels * kPixels);
        for (int y = 0; y < kPixels; ++y) {
            for (int x = 0; x < kPixels; ++x)
                indices[static_cast<std::size_t>(y * kPixels + x)]
                    = kIndices[(y >= kPixels / 2) * 2 + (x >= kPixels / 2)];
        }
        chartwriter::QuantisedImage image = chartwriter::ImageFromIndices(kPixels, kPixels, indices);
        for (std::size_t i = 0; i < kIndices.size(); ++i)
            image.palette[kIndices[i]] = kColours[i];
        return image;
    }

    static chartwriter::ChartOptions Options(const std::string& name, double key)
    {
        const double half = key * kPixels / 60.0 / 2;
        chartwriter::ChartOptions options;
        options.polynomials = chartwriter::MakeChartPolynomials(
            { kLat - half, kLat + half, kLon - half, kLon + half }, kPixels, kPixels, chartwriter::Projection::Linear);
        options.name = name;
        options.mapType = "Topo";
        return options;
    }
};

// Chart settings at the cells, with a view-state number (-1: none yet).
inline std::unique_ptr<CDisplayViewQuickChart::CSettings> ChartAt(
    std::int32_t row, std::int32_t column, std::int32_t height, std::int32_t width, std::int32_t number = 0)
{
    auto settings = Placed<CDisplayViewQuickChart::CSettings>(row, column, height, width, 2);
    settings->number = number;
    return settings;
}

// A page of one full-page chart item in a window of the pixels: a page set
// of 640 x 320 units has 51 x 25 cells.
class ChartPageFixture : public QmlPageFixture {
public:
    explicit ChartPageFixture(int pixelsWide = 400, int pixelsHigh = 300)
        : QmlPageFixture(640, 320, pixelsWide, pixelsHigh)
        , settings(static_cast<CDisplayViewQuickChart::CSettings&>(Add(ChartAt(0, 0, 25, 51))))
    {
        // As start-up does: the chart's requests for a repaint reach its window.
        SetPaintedItemRepaintHandler(RepaintPaintedItem);
        Attach();
    }
    ~ChartPageFixture() { SetPaintedItemRepaintHandler(nullptr); }

    CDisplayViewQuickChart& Item() { return static_cast<CDisplayViewQuickChart&>(Live(settings)); }
    CDVI_QuickChart_Window& Window() { return *WindowOf<CDVI_QuickChart_Window>(settings); }
    CQuickChartView& View() { return *Item().View(); }

    // Opens the map as the user does and puts the place in the middle of
    // the view at level 0.
    void ShowAtPlace(const std::string& path)
    {
        Item().openMapFile(path);
        View().SetViewRect(0, 0, Window().width() * DevicePixelRatio(), Window().height() * DevicePixelRatio());
        View().GotoLocation({}, kLat, kLon, true);
    }

    // The position under a point of the window, in window pixels.
    viewtest::LatLon PositionAt(double x, double y)
    {
        const double ratio = DevicePixelRatio();
        return viewtest::PositionAt(View(), x * ratio, y * ratio);
    }

    // Ticks the heartbeat and grabs the window until the condition holds
    // of the grab; the last grab.
    QImage GrabWhen(const std::function<bool(const QImage&)>& condition)
    {
        QImage grab;
        EXPECT_TRUE(WaitUntil([&] {
            CHeartbeat::Tick();
            grab = window->grabWindow();
            return condition(grab);
        }));
        return grab;
    }

    CDisplayViewQuickChart::CSettings& settings;
};

// Two positions within the tolerance (degrees).
inline bool SamePosition(const viewtest::LatLon& a, const viewtest::LatLon& b, double tolerance = 1e-9)
{
    return std::abs(a.lat - b.lat) < tolerance && std::abs(a.lon - b.lon) < tolerance;
}

// The grab shows the quadrant chart's four colours around the point.
inline bool ShowsTheQuadrants(const QImage& grab, double x, double y, double offset = 20)
{
    const QPointF points[] = { { x - offset, y - offset }, { x + offset, y - offset }, { x - offset, y + offset },
        { x + offset, y + offset } };
    for (std::size_t i = 0; i < QuadrantChart::kColours.size(); ++i) {
        if (grab.pixel(points[i].toPoint()) != QuadrantChart::kColours[i])
            return false;
    }
    return true;
}

} // namespace ostrel::test
