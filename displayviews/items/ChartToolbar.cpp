/*
 * Turns presses of toolbar buttons into calls on the chart item nearest to the pressed button. The
 * shared base gives a button its label and icon and finds the chart, and the derived kinds add one
 * call each in OnClick. The chart is looked up anew at each press and no pointer to it is kept, so
 * charts may come, go or move in between. The lock button instead calls a single handler shared by
 * the whole program.
 */
#include "displayviews/items/ChartToolbar.h"

#include "charts/view/QuickChartView.h"
#include "displayviews/DisplayView.h"
#include "displayviews/DisplayViewQuickChart.h"

#include <utility>

namespace {

constexpr int kIconWidth = 24;

// Returned by reference, so that setting and pressing reach the same object. As a local static it
// is built at the first call and can be set even during static initialisation.
ScreenLockHandler& ScreenLock()
{
    static ScreenLockHandler handler;
    return handler;
}

} // namespace

// Replaces the handler set before; an empty one leaves the lock button without effect again.
void SetScreenLockHandler(ScreenLockHandler handler)
{
    ScreenLock() = std::move(handler);
}

CChartToolbarButton::CChartToolbarButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
    const std::string& label, const std::string& icon)
    : CItemButton(settings, pageWindow)
{
    SetLabel(label);
    SetIcon(icon, kIconWidth);
}

CDisplayViewQuickChart* CChartToolbarButton::TargetChart() const
{
    if (!page)
        return nullptr;
    const CDisplayView::CItemSettings& settings = Settings();
    // A search that finds nothing gives null, which the cast passes on as null.
    return dynamic_cast<CDisplayViewQuickChart*>(
        page->FindNearestItemOfType(CDisplayViewQuickChart::kTypeId, settings.row, settings.column));
}

CQuickChartView* CChartToolbarButton::TargetView() const
{
    const CDisplayViewQuickChart* chart = TargetChart();
    return chart ? chart->View() : nullptr;
}

ZoomInButton::ZoomInButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CChartToolbarButton(settings, pageWindow, "Zoom In", "qrc:/zoom_in.svg")
{ }

void ZoomInButton::OnClick()
{
    // Negative steps zoom in and positive ones out; the two map scale buttons use the same signs.
    // Without a view the press does nothing.
    if (CQuickChartView* view = TargetView())
        view->ZoomAtCentre(-1);
}

ZoomOutButton::ZoomOutButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CChartToolbarButton(settings, pageWindow, "Zoom Out", "qrc:/zoom_out.svg")
{ }

void ZoomOutButton::OnClick()
{
    if (CQuickChartView* view = TargetView())
        view->ZoomAtCentre(1);
}

FindPlaceButton::FindPlaceButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CChartToolbarButton(settings, pageWindow, "Search", "qrc:/find_place.svg")
{ }

void FindPlaceButton::OnClick()
{
    // Goes through the chart item, not its view, and passes the button's own window along.
    if (CDisplayViewQuickChart* chart = TargetChart())
        chart->GetAssocAndFindPlace(GetItemHwnd());
}

AddMarkButton::AddMarkButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CChartToolbarButton(settings, pageWindow, "Add Mark", "qrc:/add_mark.svg")
{ }

void AddMarkButton::OnClick()
{
    if (CQuickChartView* view = TargetView())
        view->AddMarkAtCentre();
}

AddRouteButton::AddRouteButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CChartToolbarButton(settings, pageWindow, "Add Route", "qrc:/add_route.svg")
{ }

void AddRouteButton::OnClick()
{
    if (CQuickChartView* view = TargetView())
        view->StartRoute();
}

LockScreenButton::LockScreenButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CChartToolbarButton(settings, pageWindow, "Lock Screen", "qrc:/lock_brass.svg")
{ }

void LockScreenButton::OnClick()
{
    // Calling an empty std::function throws, hence the test.
    if (ScreenLock())
        ScreenLock()();
}

ScaleInButton::ScaleInButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CChartToolbarButton(settings, pageWindow, "Scale In", "qrc:/scale_in.svg")
{ }

void ScaleInButton::OnClick()
{
    if (CQuickChartView* view = TargetView())
        view->ChangeMapScale(-1);
}

ScaleOutButton::ScaleOutButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CChartToolbarButton(settings, pageWindow, "Scale Out", "qrc:/scale_out.svg")
{ }

void ScaleOutButton::OnClick()
{
    if (CQuickChartView* view = TargetView())
        view->ChangeMapScale(1);
}
