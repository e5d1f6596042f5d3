// Runs with QT_SCALE_FACTOR=2: the screen has two device pixels to the item
// pixel, and the view gets every position doubled, as the chart display
// item hands them on.

#include "ChartViewFixtures.h"

#include "shell/ActionSheetMenu.h"

#include <QGuiApplication>
#include <QScreen>

using namespace viewtest;

namespace {

// What the chart display item does with the window's input: thresholds by
// the pixel ratio, item positions times the ratio.
struct DisplayItemInput {
    explicit DisplayItemInput(CQuickChartView& chartView)
        : view(chartView)
        , ratio(QGuiApplication::primaryScreen()->devicePixelRatio())
    {
        SetDevicePixelRatio(ratio); // as start-up does from the main window
        CQuickChartView::SetDragThresholds((9 * ratio) * (9 * ratio), (15 * ratio) * (15 * ratio));
    }
    ~DisplayItemInput()
    {
        SetDevicePixelRatio(1);
        CQuickChartView::SetDragThresholds(16, 400);
    }

    void Touch(double x, double y, double toX, double toY)
    {
        view.onSingleTouchDown(x * ratio, y * ratio);
        view.onSingleTouchMove(toX * ratio, toY * ratio);
        view.onSingleTouchUp();
    }
    void RightClick(double x, double y) { view.rightMouseDown(x * ratio, y * ratio); }

    CQuickChartView& view;
    double ratio;
};

TEST(ChartViewScaleFactor, PositionsArriveInDevicePixels)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    InstallMaps({ kHarbour, kCoast });
    ViewItem item(200, 150); // 400 x 300 device pixels
    CQuickChartView view(item.Window());
    ShowMapAtPlace(view, kHarbour);
    DisplayItemInput input(view);

    PointObject mark(kLat, kLon);
    mark.NotifyChanged(COverlayObject::kGeometryChanged);
    input.Touch(100, 75, 115, 75); // 15 item pixels: a tap
    EXPECT_EQ(mark.taps, 1);
    input.Touch(115, 75, 131, 75); // 16: a drag
    EXPECT_EQ(mark.taps, 1);
    EXPECT_EQ(view.Transform().WorldToScreen(0, 0).x, -256 + 200 + 62) << "the chart moved 31 item pixels";

    // Pop-ups open at the item position of the click.
    std::unique_ptr<CActionSheetMenu> shown;
    VT_HWND shownAt;
    SetMenuPopupHandler([&](std::unique_ptr<CActionSheetMenu> menu, VT_HWND window) {
        shown = std::move(menu);
        shownAt = window;
    });
    input.RightClick(60, 40);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shownAt.x, 60);
    EXPECT_EQ(shownAt.y, 40);
    EXPECT_EQ(view.CentrePoint().x, 120);
    SetMenuPopupHandler(nullptr);

    // A box fills the item's size in device pixels.
    view.GotoLocation(CBounds { kLon - 0.01, kLon + 0.01, kLat - 0.01, kLat + 0.01 });
    EXPECT_EQ(view.ViewRect().right, 400);
    EXPECT_EQ(view.ViewRect().bottom, 300);
}

} // namespace
