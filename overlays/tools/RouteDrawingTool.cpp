/*
 * Turns the pointer moves of a freehand stroke into route waypoints without a name or icon. The
 * constructor sets the press point as the starting position, and Drag goes on from there through
 * StepTo.
 */
#include "overlays/tools/RouteDrawingTool.h"

#include "charts/view/QuickChartView.h"
#include "overlays/marks/OverlayRoute.h"

CRouteDrawingTool::CRouteDrawingTool(CQuickChartView& view, COverlayRoute& route, const PlanePoint& press)
    : COverlayTool(view)
    , m_chartView(view)
    , m_route(route)
{
    SetScreenPosition(press);
    SetPressed(true);
}

void CRouteDrawingTool::Place(QPainter&, const ScreenShape&)
{ }

bool CRouteDrawingTool::EndsWith(const COverlayObject& object) const
{
    return &object == &m_route || &object == m_pressWaypoint;
}

void CRouteDrawingTool::Drag(double x, double y)
{
    // The threshold is compared with the squared length of the move: (3, 4) counts as 25, so it
    // adds no waypoint at a threshold of 25.
    if (x * x + y * y <= CQuickChartView::MouseDragThreshold())
        return;
    double latitude = 0.0;
    double longitude = 0.0;
    if (!StepTo(x, y, latitude, longitude))
        return;
    COverlayMark* waypoint = m_route.AddWaypointAt(m_chartView, ScreenPosition(), latitude, longitude);
    // The release names what the stroke keeps.
    waypoint->name.clear();
    waypoint->iconName = "None";
    waypoint->DropIconPixmap();
    waypoint->COverlayObject::NotifyChanged(COverlayObject::kAttributesChanged);
}
