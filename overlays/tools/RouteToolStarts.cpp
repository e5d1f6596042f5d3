// Taps, presses and releases of the route being drawn: a waypoint at each
// tap, or a freehand stroke of them with a pen or with the mouse while
// Control is held.

#include "charts/view/QuickChartView.h"
#include "core/geo/GeoTables.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tools/ChartTools.h"
#include "overlays/tools/MarkTool.h"
#include "overlays/tools/RouteDrawingStarts.h"
#include "overlays/tools/RouteDrawingTool.h"
#include "shell/PointerInput.h"

#include <iterator>
#include <memory>

namespace {

// A stroke keeps the waypoints farther than this from the line through
// the ones it keeps.
constexpr double kStrokeTolerancePixels = 2.0;

bool DrawsFreehand()
{
    return IsPenInput() || (IsMouseInput() && IsControlKeyHeld());
}

// Null unless the active tool is a freehand stroke on this very route, so press and release can
// use it as their test for a stroke in progress.
CRouteDrawingTool* DrawingToolOf(const COverlayRoute& route)
{
    return COverlayTool::IsDrawingRoute(route) ? dynamic_cast<CRouteDrawingTool*>(COverlayTool::Active()) : nullptr;
}

} // namespace

COverlayMark* InsertTappedWaypoint(COverlayRoute& route, IOverlayView& view, const OverlayPointer& tap)
{
    COverlayMark* waypoint = route.AddWaypointAt(view, tap.screen, tap.latitude, tap.longitude);
    COverlayTool::EndActiveTool();
    CQuickChartView* chartView = ChartViewOf(view);
    if (IsTouchInput() && chartView)
        COverlayTool::Activate(std::make_unique<CMarkTool>(*chartView, *waypoint));
    UpdateVariationAt(waypoint->latitude, waypoint->longitude);
    return waypoint;
}

bool COverlayRoute::OnTap(IOverlayView& view, const OverlayPointer& tap)
{
    if (MarkManager().RouteBeingDrawn() != this)
        return false;
    // During a freehand stroke the press has already added a waypoint here, so the tap is only
    // reported as handled and no second one is made.
    if (!COverlayTool::IsDrawingRoute(*this))
        InsertTappedWaypoint(*this, view, tap);
    return true;
}

bool COverlayRoute::OnPress(IOverlayView& view, const OverlayPointer& press)
{
    CQuickChartView* chartView = ChartViewOf(view);
    if (MarkManager().RouteBeingDrawn() == this && DrawsFreehand() && chartView) {
        COverlayTool::EndActiveTool();
        COverlayTool::Activate(std::make_unique<CRouteDrawingTool>(*chartView, *this, press.screen));
    }
    // Asked again rather than taken from the branch above: without a freehand stroke there is no
    // such tool, and the press is left unhandled.
    CRouteDrawingTool* tool = DrawingToolOf(*this);
    if (!tool)
        return false;
    // OnRelease thins from this waypoint onwards, so it has to be recorded at the press.
    tool->SetPressWaypoint(AddWaypointAt(view, press.screen, press.latitude, press.longitude));
    return true;
}

void COverlayRoute::OnRelease(IOverlayView& view)
{
    CRouteDrawingTool* tool = DrawingToolOf(*this);
    if (!tool)
        return;
    CMarkManager& manager = MarkManager();
    // New waypoints go in before the insertion point, so the one just before it is the last of the
    // stroke.
    const auto insertion = Find(manager.InsertionPoint());
    if (insertion != waypoints.begin()) {
        COverlayMark* last = std::prev(insertion)->get();
        const CQuickChartView* chartView = ChartViewOf(view);
        // When the last waypoint is still the press's own, the stroke added no others and there is
        // nothing to thin.
        if (last != tool->PressWaypoint() && chartView) {
            // Metres per pixel at the view's centre. At 5 m per pixel the tolerance is 2 pixels or
            // 10 m, passed squared as 2 * 2 * 5 * 5 = 100.
            const double pixel = chartView->GetScaleAtCentre() * kMetresPerNauticalMile;
            SimplifyBetween(
                tool->PressWaypoint(), last, kStrokeTolerancePixels * kStrokeTolerancePixels * pixel * pixel);
        }
        // Looked up again because thinning may have erased waypoints. The distance from the start
        // is then the one-based place of the last waypoint: if 3 remain up to there, it is named
        // as number 3.
        const auto kept = Find(manager.InsertionPoint());
        NameWaypoint(**std::prev(kept), std::distance(waypoints.begin(), kept));
    }
    NotifyChanged(kGeometryChanged);
    ShowTotalDistance();
    tool->SetPressWaypoint(nullptr);
    // A stroke drawn at an insertion point finishes the drawing, while without one the route stays
    // open for further taps and strokes.
    if (manager.InsertionPoint())
        manager.EndRouteDrawing();
}

bool COverlayRoute::OnSelect(IOverlayView& view)
{
    return !waypoints.empty() && waypoints.back()->OnSelect(view);
}
