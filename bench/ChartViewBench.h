#pragma once

// The chart view of the frame benchmarks: a full-screen view (1920 x 1080)
// over the 8192 x 6144 chart of chart_paint_bench, written by the chart
// writer into a temporary folder in both chart formats, painting into an
// image.

#include "ChartLikeImage.h"

#include "charts/view/QuickChartView.h"
#include "charts/writer/ChartWriter.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <thread>

namespace benchview {

inline constexpr int kWidth = 1920;
inline constexpr int kHeight = 1080;
inline constexpr QImage::Format kTargetFormat = QImage::Format_ARGB32_Premultiplied;
// The chart's middle, where the views start.
inline constexpr double kCentreLat = 51.5;
inline constexpr double kCentreLon = 4.0;

struct Charts {
    QTemporaryDir folder;
    std::string classic;
    std::string chunked;

    Charts()
    {
        const chartwriter::QuantisedImage image = benchchart::ChartLikeImage();
        const chartwriter::ChartOptions options = benchchart::ChartLikeOptions();
        const std::string base = folder.path().toStdString();
        classic = base + "/view1.vqc";
        chunked = base + "/view3.vqc";
        chartwriter::WriteFileBytes(classic, chartwriter::ClassicChartBytes(image, options));
        chartwriter::WriteFileBytes(chunked, chartwriter::ChunkedChartBytes(image, options));
        chartwriter::WriteLocalChunkFile(base + "/view3.vc3", image, {});
    }
};

// Written once, removed at exit.
inline const Charts& BenchCharts()
{
    static const Charts charts;
    return charts;
}

// The view over a chart, at the chart's middle once its tiles are there.
class PaintedView {
public:
    explicit PaintedView(const std::string& chartPath, VT_HWND window = {})
        : view(window)
        , m_target(kWidth, kHeight, kTargetFormat)
    {
        view.SetViewRect(0, 0, kWidth, kHeight);
        view.onOpen({}, chartPath, false, {});
        view.GotoLocation({}, kCentreLat, kCentreLon, true);
        Settle();
    }

    void Paint()
    {
        QPainter painter(&m_target);
        view.Paint(&painter, 0, 0, kWidth, kHeight);
    }

    // The chart's workers have finished what the paints queued.
    void WaitForWorkers()
    {
        while (view.Cache().IsRendering())
            std::this_thread::yield();
    }

    // Paints until the tiles of the place are in.
    void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            Paint();
            WaitForWorkers();
        }
    }

    CQuickChartView view;

private:
    QImage m_target;
};

// The time the action takes, milliseconds.
template <typename Action> double MillisecondsOf(Action&& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace benchview
