/*
 * Drives a chart view with touches, zooms and heartbeat steps while workers may still be rendering
 * its tiles, then compares the last picture with one computed directly from the chart's source
 * image. Pictures painted on the way are not compared, since their content depends on timing.
 */
#include "ChartViewFixtures.h"

#include "charts/writer/ChartWriter.h"

using namespace viewtest;

namespace {

TEST(ChartViewThreads, PaintingWhileTilesRenderEndsOnTheWholeChart)
{
    InstallMaps({ kCoast });
    ViewItem item;
    CQuickChartView view(item.Window());
    ShowMapAtPlace(view, kCoast);

    // Pans, flings and zooms across every level, a paint after each input
    // and each heartbeat step, never waiting for the chart's four workers.
    TestClock clock;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 12; ++i) {
            view.onSingleTouchDown(200, 150);
            clock.Advance(0.125);
            // The offsets are -40, 0 or 40 across and -30, -10, 10 or 30 down, so the twelve turns
            // give twelve different drags.
            view.onSingleTouchMove(200 + (i % 3 - 1) * 40, 150 + (i % 4 - 1.5) * 20);
            PaintView(view, 400, 300);
            view.onSingleTouchUp();
            view.AnimateStep();
            PaintView(view, 400, 300);
        }
        for (const int steps : { 1, 1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1 }) {
            view.SmoothZoomAtPoint(steps, 150 + round * 30, 120);
            PaintView(view, 400, 300);
            view.AnimateStep();
            PaintView(view, 400, 300);
        }
    }
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kCoast));

    view.GotoLocation({}, kLat, kLon, true);
    const QImage settled = PaintSettled(view, 400, 300);
    const auto image = charttest::MakeTestImage(kChartPixels, kChartPixels, kCoast.seed);
    // The origin is read after the last paint, so the expected pixels come from the place where
    // the view settled.
    const std::vector<std::uint32_t> expected = chartwriter::ExpectedRender(image, charttest::AsymmetricMixingTable(),
        static_cast<int>(view.Transform().originX), static_cast<int>(view.Transform().originY), 400, 300, 0);
    // Counting gives one failure message instead of up to 120,000.
    int differences = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            differences += settled.pixel(x, y) != expected[static_cast<std::size_t>(y * 400 + x)];
    EXPECT_EQ(differences, 0);
}

} // namespace
