// Taps, presses and choices of marks: they start the mark's tool, or add
// the mark's place to the route being drawn.

#include "overlays/base/OverlayTool.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tools/ChartTools.h"
#include "overlays/tools/MarkTool.h"
#include "overlays/tools/RouteDrawingStarts.h"

#include <memory>

namespace {

// Makes the mark's tool the active one; false outside a chart view.
bool StartMarkTool(COverlayMark& mark, IOverlayView& view)
{
    CQuickChartView* chartView = ChartViewOf(view);
    if (!chartView)
        return false;
    COverlayTool::Activate(std::make_unique<CMarkTool>(*chartView, mark));
    UpdateVariationAt(mark.latitude, mark.longitude);
    mark.NotifyChanged(COverlayObject::kGeometryChanged);
    return true;
}

// The mark's place becomes a waypoint of the route being drawn, named as
// the mark unless the mark's name is an automatic one; the mark itself
// goes unless it is locked or a waypoint.
void AddToDrawnRoute(COverlayMark& mark, COverlayRoute& route, IOverlayView& view, const OverlayPointer& tap)
{
    CMarkManager& manager = MarkManager();
    OverlayPointer at = tap;
    at.latitude = mark.latitude;
    at.longitude = mark.longitude;
    COverlayMark* waypoint = InsertTappedWaypoint(route, view, at);
    if (!manager.IsAutomaticMarkName(mark.name)) {
        waypoint->name = mark.name;
        waypoint->Touch();
        waypoint->COverlayObject::NotifyChanged(COverlayObject::kAttributesChanged);
        if (COverlayTool* tool = COverlayTool::Active())
            tool->UpdateInfo();
    }
    route.NameRouteFromEnds();
    route.COverlayObject::NotifyChanged(COverlayObject::kAttributesChanged);
    if (!mark.locked && !mark.IsWaypoint())
        manager.DeleteMark(&mark);
}

} // namespace

bool COverlayMark::OnTap(IOverlayView& view, const OverlayPointer& tap)
{
    COverlayTool::SetLastWorkedView(view);
    if (COverlayTool::IsEditingMark(*this))
        return true;
    COverlayTool::EndActiveTool();
    COverlayRoute* drawn = MarkManager().RouteBeingDrawn();
    if (drawn && route != drawn) {
        AddToDrawnRoute(*this, *drawn, view, tap);
        return true;
    }
    StartMarkTool(*this, view);
    return true;
}

bool COverlayMark::OnPress(IOverlayView& view, const OverlayPointer&)
{
    const COverlayRoute* drawn = MarkManager().RouteBeingDrawn();
    if (drawn && route != drawn)
        return false; // the chart pans
    if (COverlayTool::IsEditingMark(*this))
        return true;
    COverlayTool::EndActiveTool();
    if (!StartMarkTool(*this, view))
        return false;
    COverlayTool::Active()->SetPressed(true);
    return true;
}

bool COverlayMark::OnSelect(IOverlayView& view)
{
    COverlayTool::SetLastWorkedView(view);
    return true;
}
