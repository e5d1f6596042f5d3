#include "displayviews/items/GotoArrow.h"

#include "charts/drawing/DrawingHelpers.h"
#include "core/geo/NoValue.h"

#include <QPainter>
#include <QPen>
#include <QPointF>

#include <algorithm>
#include <array>
#include <iterator>

namespace NDisplayGoto {

namespace {

// The grey arrow is not repainted once this faint.
constexpr int kNoDataAlpha = 16;
// No arrow in an item smaller than this (half its shorter side, pixels).
constexpr double kMinimumRadius = 10.0;

// The arrow in its own frame, in units of half the item's shorter side: u
// along the pointing direction, v across it. Tip, head, shaft.
struct ArrowPoint {
    double u;
    double v;
};
constexpr std::array<ArrowPoint, 7> kOutline { {
    { 1.0, 0.0 },
    { 0.3, 0.7 },
    { 0.3, 0.35 },
    { -0.85, 0.35 },
    { -0.85, -0.35 },
    { 0.3, -0.35 },
    { 0.3, -0.7 },
} };

// Colours of the direction sources, indexed by source.
const QColor kSourceColours[] = {
    QColor(), QColor(153, 0, 0, 180), // compass
    QColor(0, 0, 153, 180), // averaged course
    QColor(0, 153, 0, 180), // GPS course
};

} // namespace

Arrow::Arrow(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemDraw(settings, pageWindow, false)
{ }

void Arrow::addMenus(CActionSheetMenu& menu, VT_HWND window)
{
    AddMenus(menu, window);
}

void Arrow::OnUpdate(CDataGotoMark& navigation)
{
    m_targetValid = IsValidAngle(navigation.bearing);
    if (m_targetValid) {
        m_targetEast = navigation.toTargetX;
        m_targetNorth = navigation.toTargetY;
    }
}

void Arrow::OnUpdate(CDataSpeedDirection& motion)
{
    if (m_targetValid && motion.source != CDataSpeedDirection::kNoSource) {
        const float s = motion.selectedDirection.east;
        const float c = motion.selectedDirection.north;
        m_arrowRight = m_targetEast * c - m_targetNorth * s;
        m_arrowAhead = m_targetNorth * c + m_targetEast * s;
        if (motion.source > 0 && motion.source < static_cast<std::int32_t>(std::size(kSourceColours)))
            m_colour = kSourceColours[motion.source];
    } else {
        if (m_colour.alpha() <= kNoDataAlpha)
            return;
        m_arrowRight = 0.0f;
        m_arrowAhead = 1.0f;
        m_colour = kNoDataColour;
    }
    if (Window())
        Window()->SetVisible(true);
    Invalidate();
}

void Arrow::Draw(QPainter& painter, double width, double height)
{
    const double radius = std::min(width, height) * 0.5;
    if (radius < kMinimumRadius || m_colour.alpha() == 0)
        return;
    const double centreX = width * 0.5;
    const double centreY = height * 0.5;
    const auto ahead = static_cast<float>(m_arrowAhead * radius);
    const auto right = static_cast<float>(m_arrowRight * radius);
    std::array<QPointF, kOutline.size()> points;
    for (std::size_t i = 0; i < kOutline.size(); ++i) {
        const ArrowPoint& p = kOutline[i];
        points[i] = QPointF(centreX + p.u * right + p.v * ahead, centreY - p.u * ahead + p.v * right);
    }
    SetPainterBrushColor(painter, m_colour);
    painter.setPen(QPen(QColor(255, 255, 255, 255), 2.0));
    DrawPolygon(painter, points.data(), static_cast<int>(points.size()));
}

} // namespace NDisplayGoto
