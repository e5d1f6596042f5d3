// Painting the chart view and animating flings and zoom easing.

#include "charts/view/QuickChartView.h"

#include "charts/drawing/DrawingHelpers.h"
#include "overlays/base/OverlayTool.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Each heartbeat step keeps this share of the fling velocity.
constexpr double kFlingDecay = 0.9;
// And moves the zoom factor this much toward 1.
constexpr double kZoomEasingStep = 0.25;

} // namespace

void CQuickChartView::Paint(QPainter* painter, double x, double y, double w, double h)
{
    if (!IsChartUsable() || m_opening)
        return;
    painter->save();
    const QPainter::RenderHints hints = painter->renderHints();
    if (m_zoomFactor != 1.0) {
        ApplyZoomAboutPoint(
            *painter, static_cast<float>(m_zoomFactor), static_cast<float>(m_anchor.x), static_cast<float>(m_anchor.y));
        // Smoothly scaled tiles cost several frames' time; the easing lasts
        // a few frames only.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    const double rect[4] = { x, y, x + w, y + h };
    const double origin[2] = { m_transform.originX, m_transform.originY };
    m_cache.Paint(painter, rect, origin, m_transform.level);
    painter->setRenderHints(hints);
    PaintOverlays(*painter);
    painter->restore();
}

void CQuickChartView::PaintOverlays(QPainter& painter)
{
    int drawn = 0;
    for (auto& [key, shape] : m_objects) {
        if (!shape.Project(m_transform))
            continue;
        if (++drawn > kMaximumDrawnObjects)
            break;
        shape.object->Draw(painter, *this, shape);
    }
    if (!COverlayTool::IsActiveInView(*this))
        return;
    if (!COverlayTool::GetActiveObject())
        return;
    const auto entry = EditedEntry();
    if (entry == m_objects.end())
        COverlayTool::EndActiveTool(); // its object is gone or hidden
    else
        COverlayTool::Active()->Place(painter, entry->second);
}

void CQuickChartView::AnimateStep()
{
    if (!m_pressed && m_animating) {
        m_velocity.x *= kFlingDecay;
        m_velocity.y *= kFlingDecay;
        if (m_zoomFactor < 1.0)
            m_zoomFactor = std::min(m_zoomFactor + kZoomEasingStep, 1.0);
        else if (m_zoomFactor > 1.0)
            m_zoomFactor = std::max(m_zoomFactor - kZoomEasingStep, 1.0);
        const bool flingEnds = std::fabs(m_velocity.x) < 1.0 && std::fabs(m_velocity.y) < 1.0;
        if (flingEnds && m_zoomFactor == 1.0)
            m_animating = false;
        double dx = m_velocity.x;
        double dy = m_velocity.y;
        Pan(dx, dy);
        // What is left of an ended fling would drift the chart through the
        // easing of a later zoom.
        if (flingEnds)
            m_velocity = { 0.0, 0.0 };
        UpdatePaintedItem(m_window);
    }
    if (m_cache.HasNewTiles())
        UpdatePaintedItem(m_window);
}
