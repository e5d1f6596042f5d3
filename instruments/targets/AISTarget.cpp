/*
 * Draws an AIS target on the chart and handles its selection. Project keeps the base class's
 * points for the position, vector end and range ring, and Draw works from whichever of them are
 * present, so a target without a position draws nothing. A tap stores the target in one pointer
 * shared by all targets; Draw reads it for the outline and the destructor resets it. The manager
 * fills in the fields used here before it announces a change.
 */
#include "instruments/targets/AISTarget.h"

#include "charts/drawing/DrawingHelpers.h"
#include "core/geo/NoValue.h"
#include "core/text/StringUtils.h"
#include "instruments/alerts/UserNotificationManager.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "instruments/sentences/AISSentences.h"
#include "instruments/targets/AISTargetManager.h"
#include "overlays/base/ScreenShape.h"
#include "shell/StatusText.h"

#include <QPainter>
#include <QPointF>

namespace {

// The triangle in screen pixels, before the size factor.
constexpr double kBaseBehind = 8.4; // base centre behind the position
constexpr double kHalfBase = 8.0;
constexpr double kApexAhead = 19.6;
constexpr double kUprightBaseBelow = 4.0; // without a heading
constexpr double kUprightApexAbove = 8.0 * 1.232;
constexpr double kClassBSize = 0.8;
constexpr double kOutlineWidth = 1.0;
constexpr double kSelectedOutlineWidth = 3.0;

// Does not own the target: the destructor resets it, so it never outlives the object it points to.
CAISTarget* g_selected = nullptr;

} // namespace

CAISTarget* SelectedAISTarget()
{
    return g_selected;
}

CAISTarget::CAISTarget(std::uint32_t targetMMSI)
    : COverlayMovingTarget(kAISTarget, kAISTargetFlag)
    , mmsi(targetMMSI)
    , mmsiText(FormatString("%u", targetMMSI))
{ }

CAISTarget::~CAISTarget()
{
    // Deselect before publishing the deletion, so that a listener asking for the selected target
    // does not get the one being destroyed.
    if (g_selected == this)
        g_selected = nullptr;
    // The alert id is the MMSI, cast as it was when the alert was raised; without this the alert
    // would stay with no target left to clear it.
    if (alarmRaised)
        UserNotifications().ClearNotification(static_cast<std::int32_t>(mmsi));
    NotifyChanged(kDeleted);
}

bool CAISTarget::HasHeading() const
{
    return CNEMA_AIS::IsAISHeadingAvailable(dampedHeading);
}

bool CAISTarget::HasCourse() const
{
    return CNEMA_AIS::IsAISCourseAvailable(gpsCourse);
}

void CAISTarget::Project(ScreenShape& shape, const CChartGeoref& georef)
{
    COverlayMovingTarget::Project(shape, georef);
    if (!shape.worldPoints.empty()) {
        shape.kind = ScreenShape::kPoints;
        shape.pointLimit = 1;
    }
}

void CAISTarget::Draw(QPainter& painter, IOverlayView& view, ScreenShape& shape)
{
    if (!HasPoint(shape, kPositionPoint))
        return;
    const double ratio = DevicePixelRatio();
    if (HasPoint(shape, kVectorEndPoint))
        DrawVector(painter, shape, ratio);
    const std::int32_t rings = OwnShipSettings().numRangeRings;
    if (AISTargets().settings.showRangeRing && rings > 0 && HasPoint(shape, kRingPoint))
        DrawRangeRings(painter, shape, rings, ratio);

    // Scales the whole triangle but not its outline: a class B target at pixel ratio 2 has k =
    // 1.6, so its apex lies 19.6 * 1.6 = 31.4 pixels ahead.
    const double k = ratio * (IsClassB() ? kClassBSize : 1.0);
    const PlanePoint& at = shape.screenPoints[kPositionPoint];
    QPointF triangle[3];
    if (HasHeading()) {
        const UnitVector heading = ScreenDirection(view, shape.worldPoints[kPositionPoint], headingDirection);
        // Along the heading and to its right, on the screen (y down).
        const double ax = heading.east;
        // Screen y grows downwards, hence the minus. Heading north gives (0, -1): the base centre
        // falls below the position, the apex above it, and corners 0 and 2 to the left and right.
        const double ay = -heading.north;
        const double baseX = at.x - ax * kBaseBehind * k;
        const double baseY = at.y - ay * kBaseBehind * k;
        triangle[0] = { baseX + ay * kHalfBase * k, baseY - ax * kHalfBase * k };
        triangle[1] = { at.x + ax * kApexAhead * k, at.y + ay * kApexAhead * k };
        triangle[2] = { baseX - ay * kHalfBase * k, baseY + ax * kHalfBase * k };
    } else {
        triangle[0] = { at.x - kHalfBase * k, at.y + kUprightBaseBelow * k };
        triangle[1] = { at.x, at.y - kUprightApexAbove * k };
        triangle[2] = { at.x + kHalfBase * k, at.y + kUprightBaseBelow * k };
    }
    SetPainterBrushColor(painter, colour);
    SetPainterPenColor(painter, Qt::black);
    SetPainterPenStyleAndWidth(painter, (g_selected == this ? kSelectedOutlineWidth : kOutlineWidth) * ratio, 0);
    DrawPolygon(painter, triangle, 3);
}

bool CAISTarget::OnTap(IOverlayView&, const OverlayPointer&)
{
    g_selected = this;
    // The description stays empty until static data or a target list fills it; until then the text
    // is built from the motion, and the class may still be null.
    if (description.empty()) {
        SetStatusText(FormatString("MMSI:%u, %s\nSpeed:%.1f kts, %s", mmsi, targetClass ? targetClass : "",
            static_cast<double>(gpsSpeed), statusText));
    } else {
        SetStatusText(description);
    }
    // Has the target drawn again with the thicker outline.
    NotifyChanged(kGeometryChanged);
    return true;
}
