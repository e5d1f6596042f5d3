#pragma once

#include "overlays/base/OverlayTool.h"

class CQuickChartView;

// Freehand drawing of the route being drawn, with a pen or with the mouse
// while Control is held: every move of the pointer beyond the view's mouse
// drag threshold adds a waypoint there. It has no item; the press that
// started it holds it.
class CRouteDrawingTool final : public COverlayTool {
public:
    // The press at the screen point (view pixels) starts the stroke.
    CRouteDrawingTool(CQuickChartView& view, COverlayRoute& route, const PlanePoint& press);

    void Place(QPainter& painter, const ScreenShape& shape) override;
    void Drag(double x, double y) override;
    COverlayRoute* DrawnRoute() const override { return &m_route; }
    COverlayObject* EditedObject() const override { return nullptr; }
    bool IsRouteDrawing() const override { return true; }

    // The waypoint the stroke's press added; null before and after it.
    COverlayMark* PressWaypoint() const { return m_pressWaypoint; }
    void SetPressWaypoint(COverlayMark* waypoint) { m_pressWaypoint = waypoint; }

protected:
    bool EndsWith(const COverlayObject& object) const override;

private:
    CQuickChartView& m_chartView;
    COverlayRoute& m_route;
    COverlayMark* m_pressWaypoint = nullptr;
};
