// A first start's chart in the program's main window while a window manager
// sizes the window: the sizes it passes through before it has its own
// leave no trace on where the boat is held, on the scale bar or in the
// chart's saved state.

#include "tests/app/ChartItemFixture.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/charts/view/ChartViewStateBytes.h"

#include "core/units/Units.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// The prepared scale: the harbour map one level coarser than its own.
const double kPreparedScale = kHarbour.key * 2;

std::string StatePath()
{
    return GetAppDataPath() + "/0.dvqc";
}

CDisplayViewQuickChart* Chart()
{
    return CVeltropeAppModel::FindChartView(false);
}

// Sizes the window and waits until its pages were laid out at the size, or
// left it when it leaves them no room; then a frame is drawn and the
// heartbeat ticks, as while the program runs.
bool PassThrough(MainWindowFixture& fixture, int width, int height)
{
    fixture.window->resize(width, height);
    const QQuickItem* pages = fixture.Item("pageScope");
    const bool laidOut = WaitUntil([&] {
        if (fixture.window->contentItem()->size() != QSizeF(width, height))
            return false;
        const CDisplayViewPage* current = fixture.model->CurrentPageItem();
        if (!(pages->width() > 0 && pages->height() > 0))
            return current && !current->Page();
        double chartWidth = 0.0;
        double chartHeight = 0.0;
        if (const CDisplayViewQuickChart* chart = Chart(); chart && chart->ChartWindow())
            chart->ChartWindow()->GetSize(chartWidth, chartHeight);
        return chartWidth == pages->width() && chartHeight == pages->height();
    });
    fixture.window->grabWindow();
    CHeartbeat::Tick();
    return laidOut;
}

TEST(ChartFirstScreen, TheBoatStaysInTheMiddleAtThePreparedScaleThroughTheWindowManagersSizes)
{
    InstallMaps({ kHarbour });
    struct Size {
        int width;
        int height;
    };
    struct Case {
        const char* what;
        std::vector<Size> sizes; // before the window's own
        bool fixFirst; // else the fix comes at the window's own size
    };
    const Case cases[] = {
        { "the window's own size at once", {}, false },
        { "mapped at 160 x 160", { { 160, 160 } }, false },
        { "mapped at 160 x 160, the fix first", { { 160, 160 } }, true },
        { "one side first, which leaves the pages no room", { { 800, 1 } }, false },
        { "a small size, then a larger one", { { 200, 160 }, { 1000, 700 } }, false },
        { "a small size, then a larger one, the fix first", { { 200, 160 }, { 1000, 700 } }, true },
    };
    const Size own { 800, 600 };
    CDataGPSPosition fix;
    fix.latitude = kLat + 0.002;
    fix.longitude = kLon - 0.003;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(StatePath(), viewtest::PreparedState(kLat, kLon, kPreparedScale).File());
        double chartWidth = 0.0;
        double chartHeight = 0.0;
        {
            MainWindowFixture fixture(kOneChart);
            if (c.fixFirst)
                Listener<CDataGPSPosition>::Publish(fix);
            for (const Size& size : c.sizes)
                ASSERT_TRUE(PassThrough(fixture, size.width, size.height));
            ASSERT_TRUE(fixture.Resize(own.width, own.height));
            ASSERT_TRUE(PassThrough(fixture, own.width, own.height));
            Listener<CDataGPSPosition>::Publish(fix);
            ASSERT_TRUE(PassThrough(fixture, own.width, own.height));

            CDisplayViewQuickChart* chart = Chart();
            ASSERT_NE(chart, nullptr);
            const CQuickChartView& view = *chart->View();
            chart->ChartWindow()->GetSize(chartWidth, chartHeight);
            EXPECT_EQ(view.ShipPoint().x, chartWidth / 2);
            EXPECT_EQ(view.ShipPoint().y, chartHeight / 2);
            double x = 0.0;
            double y = 0.0;
            ASSERT_TRUE(view.LatLongToScreen(fix.latitude, fix.longitude, x, y));
            EXPECT_NEAR(x, chartWidth / 2, 1.0);
            EXPECT_NEAR(y, chartHeight / 2, 1.0);
            EXPECT_EQ(view.Level(), 1);

            // The bar a window of this width has from the start.
            std::string label;
            const int longest = std::min(CDisplayViewQuickChart::kScaleBarMaxPixels,
                static_cast<int>(CDisplayViewQuickChart::kScaleBarMaxShare * chartWidth));
            const int pixels = g_units->ScaleBar(view.GetScaleAtCentre(), label, longest);
            const auto& window = static_cast<const CDVI_QuickChart_Window&>(*chart->ChartWindow());
            EXPECT_EQ(window.scaleBarWidth(), pixels);
            EXPECT_EQ(window.scaleBarText().toStdString(), label);
        }

        // Closed, the window saved the chart's state of its own size.
        viewtest::ViewItem item;
        CQuickChartView saved(item.Window());
        ASSERT_TRUE(saved.LoadPath(StatePath(), {}, 0));
        EXPECT_EQ(saved.ShipPoint().x, chartWidth / 2);
        EXPECT_EQ(saved.ShipPoint().y, chartHeight / 2);
        EXPECT_EQ(saved.ViewRect().right, chartWidth);
        EXPECT_NEAR(saved.CentreScale(), kPreparedScale, kPreparedScale * 1e-3);
        EXPECT_NEAR(saved.CentreLatitude(), fix.latitude, kPreparedScale / 60);
        EXPECT_NEAR(saved.CentreLongitude(), fix.longitude, kPreparedScale / 60);
    }
    EXPECT_TRUE(DeleteRecursive(StatePath()));
}

// Files handed to the program are opened once the first page shows, which
// may be at a size on the way to the window's own: what they hold is shown
// at the scale that fits the window's own.
TEST(ChartFirstScreen, WhatAFileHandedOverHoldsIsShownAtTheWindowsOwnSize)
{
    InstallMaps({ kHarbour });
    ASSERT_TRUE(DeleteRecursive(StatePath()));
    const CBounds box { kLon - 0.015, kLon + 0.015, kLat - 0.01, kLat + 0.01 };
    {
        MainWindowFixture fixture(kOneChart);
        ASSERT_TRUE(PassThrough(fixture, 200, 160));
        CVeltropeAppModel::GotoLocation(box);
        ASSERT_TRUE(PassThrough(fixture, 200, 160));
        ASSERT_TRUE(fixture.Resize(800, 600));
        ASSERT_TRUE(PassThrough(fixture, 800, 600));

        CQuickChartView& view = *Chart()->View();
        const double scale = view.CentreScale();
        const int level = view.Level();
        view.GotoLocation(box);
        EXPECT_NEAR(scale, view.CentreScale(), view.CentreScale() * 1e-9);
        EXPECT_EQ(level, view.Level());
    }
    EXPECT_TRUE(DeleteRecursive(StatePath()));
}

} // namespace
