/*
 * Keeps one chart view alive on a display page and connects it to the window, the heartbeat and
 * the state file. The constructor makes the window before the view, because the view is created
 * with the item's handle; the destructor ends the window first and then saves and closes the view.
 * Each heartbeat advances the view and refreshes the scale bar, which is only sent to the window
 * when the scale or the available length changed. Dialogs are reached through handlers installed
 * from outside, and every use tests that one is there.
 */
#include "displayviews/DisplayViewQuickChart.h"

#include "charts/drawing/DrawingHelpers.h"
#include "charts/view/ChartViewSettings.h"
#include "charts/view/QuickChartView.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayWindowFactory.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "platform/Folders.h"
#include "shell/ActionSheetMenu.h"

#include <algorithm>

namespace {

// Scales count as changed when they differ by more than 0.1 %, or when one
// of them is 0 or less and the other is not.
bool ScalesDiffer(double a, double b)
{
    const double smaller = std::min(a, b);
    const double larger = std::max(a, b);
    // Comes before the division, which needs a positive divisor: 0 and 0.5 differ, while -1 and 0
    // do not.
    if (smaller <= 0.0)
        return larger > 0.0;
    return larger / smaller > 1.001;
}

// The static is built at the first call, so a handler can be installed before or after other
// start-up code. It is empty until then, which is why callers test it.
FindPlaceHandler& FindPlace()
{
    static FindPlaceHandler handler;
    return handler;
}

MapListDialogHandler& MapList()
{
    static MapListDialogHandler handler;
    return handler;
}

ChartMapSettingsHandler& MapSettings()
{
    static ChartMapSettingsHandler handler;
    return handler;
}

} // namespace

void ApplyMapSettingsToCurrentPage(CDisplayViewPageSet* pageSet)
{
    if (CDisplayView* page = pageSet ? pageSet->GetCurrentPage() : nullptr) {
        for (const auto& [layer, item] : page->Arrangement().LiveItemsByLayer()) {
            // The type id alone justifies the static_cast below, so no other item class may use
            // kTypeId.
            if (item->Settings().GetTypeId() == CDisplayViewQuickChart::kTypeId)
                static_cast<CDisplayViewQuickChart&>(*item).ApplyMapSettings();
        }
    }
    if (!SaveQuickChartViewSettings())
        qWarning("The map settings could not be saved");
}

void SetFindPlaceHandler(FindPlaceHandler handler)
{
    FindPlace() = std::move(handler);
}

void SetChartMapSettingsHandler(ChartMapSettingsHandler handler)
{
    MapSettings() = std::move(handler);
}

void SetMapListDialogHandler(MapListDialogHandler handler)
{
    MapList() = std::move(handler);
}

void CDisplayViewQuickChart::ShowMapListDialog(VT_HWND window, std::function<void()> closed)
{
    // Without a view or handler `closed` is dropped without running, so a caller must not depend
    // on it.
    if (m_view && MapList())
        MapList()(*this, window, std::move(closed));
}

CDisplayView::CItem* CDisplayViewQuickChart::CSettings::CreateItem(CDisplayView::IWindow* pageWindow)
{
    return new CDisplayViewQuickChart(*this, pageWindow);
}

void CDisplayViewQuickChart::CSettings::SetIndex(std::uint32_t index)
{
    number = static_cast<std::int32_t>(index);
}

CDisplayViewQuickChart::CDisplayViewQuickChart(CSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemDraw(settings, false)
    , CHeartbeat::Counter(1)
    , m_settings(settings)
{
    // With this flag the arrangement stretches the chart to the page border wherever it touches
    // the edge of the grid.
    edge = true;
    followsSafeArea = true;
    if (IDisplayWindowFactory* factory = DisplayWindowFactory(); factory && pageWindow) {
        m_chartWindow = factory->CreateChartWindow(*this, *pageWindow);
        SetWindow(m_chartWindow);
    }
    // Needs SetWindow to have run, as the view takes the item's handle. An item without a window
    // still gets its view.
    ReopenAndLoadState();
    Invalidate();
}

CDisplayViewQuickChart::~CDisplayViewQuickChart()
{
    if (CDisplayView::IWindow* window = Window()) {
        // The item forgets its window first, since the window must not be used after
        // DestroyWindow.
        SetWindow(nullptr);
        m_chartWindow = nullptr;
        window->DestroyWindow();
    }
    // This still reads m_settings, so the settings must outlive the live item.
    SaveStateAndClose();
}

std::string CDisplayViewQuickChart::StatePath() const
{
    // An item numbered -1 shares the path of number 0, so it may read that file but must not write
    // it.
    return GetAppDataPath() + FormatString("/%d.dvqc", std::max(m_settings.number, 0));
}

void CDisplayViewQuickChart::openMapFile(const std::string& path)
{
    // A view made here has not read the state file, unlike one from ReopenAndLoadState.
    if (!m_view)
        m_view = std::make_unique<CQuickChartView>(GetItemHwnd());
    m_view->SetGPSLock(GetItemHwnd(), false);
    m_view->onOpen(GetItemHwnd(), path, false, [](bool) {});
}

void CDisplayViewQuickChart::GetAssocAndFindPlace(VT_HWND window)
{
    if (!m_view)
        return;
    // The file may come from a download, after the window went: the handle
    // guards its item.
    m_view->GetAssocFileOfCurrentMap(window, "vtq", [window](const std::string& path) {
        // The handler is looked up when the answer arrives, and the lambda captures the handle but
        // not the item, which may be gone by then.
        if (FindPlace())
            FindPlace()(window, path);
    });
}

// An unnumbered item is not saved, because StatePath would send its state into chart 0's file. The
// view is closed either way, and a second call does nothing.
void CDisplayViewQuickChart::SaveStateAndClose()
{
    // The old file stays when the save fails.
    if (m_view && m_settings.number >= 0)
        m_view->SavePath(StatePath(), {}, 0);
    m_view.reset();
}

void CDisplayViewQuickChart::ReopenAndLoadState()
{
    if (m_view)
        return;
    m_view = std::make_unique<CQuickChartView>(GetItemHwnd());
    m_view->LoadPath(StatePath(), {}, 0);
    CDataGPSPosition lastFix = OwnShip();
    m_view->OnUpdate(lastFix);
}

void CDisplayViewQuickChart::addEditMenus(CActionSheetMenu& menu, VT_HWND window)
{
    const CDisplayViewPageSet* pageSet = page ? page->PageSet() : nullptr;
    // The menu entry keeps the arrangement set and asks for its current page set only on
    // acceptance, as another one may be current by then.
    CDisplayViewArrangementSet* arrangementSet = pageSet ? pageSet->ArrangementSet() : nullptr;
    if (!arrangementSet)
        return;
    // The arrangement set lives as long as the window the dialog opens in.
    menu.AddFunc("Map Settings", [arrangementSet, window] {
        if (MapSettings())
            MapSettings()(
                window, [arrangementSet] { ApplyMapSettingsToCurrentPage(arrangementSet->GetCurrentPageSet()); });
    });
}

void CDisplayViewQuickChart::ApplyMapSettings()
{
    if (!m_view || !m_chartWindow)
        return;
    m_view->FlushTiles();
    // A bar of the same scale is drawn again, as are its label's units.
    m_lastScale = 0.0;
    // With the last scale at 0, any positive scale counts as changed and gets past the early
    // return in UpdateScaleBar.
    if (QuickChartViewSettings().showScaleBar)
        UpdateScaleBar();
    else
        m_chartWindow->SetScaleBar(0.0, {});
}

void CDisplayViewQuickChart::OnHeartbeat()
{
    if (!m_view || !m_chartWindow)
        return;
    // The step may change the scale, so it runs before the bar is measured.
    m_view->AnimateStep();
    if (QuickChartViewSettings().showScaleBar)
        UpdateScaleBar();
    else
        HideScaleBar();
}

void CDisplayViewQuickChart::UpdateScaleBar()
{
    // Turns miles per device pixel into miles per window pixel: 0.01 at a pixel ratio of 2 becomes
    // 0.02.
    const double scale = m_view->GetScaleAtCentre() * DevicePixelRatio();
    double width = 0.0;
    double height = 0.0;
    m_chartWindow->GetSize(width, height);
    // A window 500 pixels wide allows a bar of 200; from 625 pixels on the limit is 250.
    const int maxPixels = static_cast<int>(std::min<double>(kScaleBarMaxPixels, kScaleBarMaxShare * width));
    // A window that grows or shrinks (as from the size it was mapped at to
    // its own) gives the bar another length, at the same scale.
    if (!ScalesDiffer(scale, m_lastScale) && maxPixels == m_lastMaxPixels)
        return;
    // Stored also for a scale of 0 or less, so that the bar is then hidden once and not again at
    // each tick.
    m_lastScale = scale;
    m_lastMaxPixels = maxPixels;
    if (scale <= 0.0) {
        m_chartWindow->SetScaleBar(0.0, {});
        return;
    }
    std::string label;
    const int pixels = g_units->ScaleBar(scale, label, maxPixels);
    m_chartWindow->SetScaleBar(pixels, label);
}

// Runs at every tick while the bar is switched off, so the window is only touched while a bar is
// still showing.
void CDisplayViewQuickChart::HideScaleBar()
{
    // The last scale stays, so that the bar comes back at the next change.
    if (m_chartWindow->ScaleBarWidth() > 0.0)
        m_chartWindow->SetScaleBar(0.0, {});
}

void CDisplayViewQuickChart::Draw(QPainter& painter, double width, double height)
{
    if (!m_view)
        return;
    // The view gets its rectangle before painting, so a resized item is painted at its new size.
    m_view->SetViewRect(0, 0, width, height);
    m_view->Paint(&painter, 0, 0, width, height);
}
