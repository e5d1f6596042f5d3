/*
 * Projects a moving target onto the chart and draws its speed vector and range rings. Project
 * fills a fixed set of points in chart pixels: the position, the vector's end and one point on the
 * first ring. The drawing methods work from the screen points of the same shape, under the same
 * indices, and do not check that these exist; HasPoint does.
 */
#include "instruments/ownship/MovingTarget.h"

#include "charts/drawing/DrawingHelpers.h"
#include "charts/quickchart/ChartGeoref.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "overlays/base/OverlayView.h"
#include "overlays/base/ScreenShape.h"

#include <QPainter>
#include <QPointF>

#include <cmath>

namespace {

constexpr double kVectorMinimumSpeed = 0.2; // knots
constexpr double kVectorWidth = 2.0;
constexpr double kBarbLength = 5.0;
constexpr double kRingWidth = 1.0;

// On failure the pixel is left untouched, which Project relies on for the vector's end.
bool ChartPixel(const CChartGeoref& georef, double latitude, double longitude, PlanePoint& pixel)
{
    double point[2];
    if (!georef.LatLongToPixel(latitude, longitude, point))
        return false;
    pixel = { point[0], point[1] };
    return true;
}

} // namespace

COverlayMovingTarget::COverlayMovingTarget(std::uint32_t kind, std::uint32_t flagWord)
    : COverlayObject(kind, flagWord)
{ }

void COverlayMovingTarget::Project(ScreenShape& shape, const CChartGeoref& georef)
{
    shape.Clear();
    PlanePoint position;
    if (!HasPosition() || !IsValidPosition(latitude, longitude) || !ChartPixel(georef, latitude, longitude, position))
        return;
    // Every point starts on the position, and one that stays there counts as absent in HasPoint. A
    // vector or ring that is switched off or cannot be computed therefore needs no flag.
    shape.worldPoints.assign(kShapePoints, position);

    const COwnShipSettings& settings = OwnShipSettings();
    const double speed = GetSpeed();
    if (source != kNoSource && speed > kVectorMinimumSpeed && settings.showVector) {
        // The scale acts as minutes of travel: 5 knots at a scale of 6 gives about 926 m.
        const double metres = settings.vectorScale * kMetresPerKnotMinute * speed;
        CLocalFrame here;
        here.Init(latitude, longitude);
        double endLatitude = 0.0;
        double endLongitude = 0.0;
        here.FromXY(selectedDirection.east * metres, selectedDirection.north * metres, endLatitude, endLongitude);
        ChartPixel(georef, endLatitude, endLongitude, shape.worldPoints[kVectorEndPoint]);
    }
    if (settings.numRangeRings >= 1) {
        const double degreesPerPixel = georef.LatitudeGradient(position.x, position.y) / 60.0;
        const double pixels = settings.rangeRingRadius / degreesPerPixel;
        // A zero or non-finite gradient or radius ends here, so no infinite coordinate enters the
        // bounds.
        if (std::isfinite(pixels) && pixels > 0.0)
            shape.worldPoints[kRingPoint] = { position.x + pixels, position.y };
    }
    shape.ComputeBounds();
}

// False for every point, the position included, while the shape has no full set of screen points.
// A vector so short that both ends coincide on screen also counts as absent.
bool COverlayMovingTarget::HasPoint(const ScreenShape& shape, ShapePoint point)
{
    if (shape.screenPoints.size() < kShapePoints)
        return false;
    if (point == kPositionPoint)
        return true;
    const PlanePoint& a = shape.screenPoints[kPositionPoint];
    const PlanePoint& b = shape.screenPoints[point];
    return a.x != b.x || a.y != b.y;
}

UnitVector COverlayMovingTarget::ScreenDirection(
    const IOverlayView& view, const PlanePoint& worldPoint, UnitVector direction)
{
    // Starts as no rotation. With c = 0 and s = 1, east (1, 0) becomes (0, -1), a quarter turn
    // clockwise.
    float c = 1.0f;
    float s = 0.0f;
    view.RotationAt(worldPoint.x, worldPoint.y, c, s);
    return { direction.east * c + direction.north * s, direction.north * c - direction.east * s };
}

void COverlayMovingTarget::DrawVector(QPainter& painter, const ScreenShape& shape, double ratio) const
{
    const PlanePoint& from = shape.screenPoints[kPositionPoint];
    const PlanePoint& to = shape.screenPoints[kVectorEndPoint];
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    // Written as a negation so that NaN returns too; the length is a divisor below.
    if (!(length > 0.0))
        return;
    SetPainterPenColor(painter, colour);
    SetPainterPenStyleAndWidth(painter, kVectorWidth * ratio, 0);
    DrawLines(painter, static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(to.x),
        static_cast<float>(to.y));
    // One step back along the vector, which turned by a right angle also gives the step sideways.
    // For a vector ending at (100, 0) and pointing right, at ratio 1, the barbs start at (95, 5)
    // and (95, -5) and meet at the tip.
    const double alongX = (to.x - from.x) / length * kBarbLength * ratio;
    const double alongY = (to.y - from.y) / length * kBarbLength * ratio;
    const QPointF barbs[3] = {
        { to.x - alongX - alongY, to.y - alongY + alongX },
        { to.x, to.y },
        { to.x - alongX + alongY, to.y - alongY - alongX },
    };
    DrawPolyline(painter, barbs, 3);
}

void COverlayMovingTarget::DrawRangeRings(QPainter& painter, const ScreenShape& shape, int count, double ratio) const
{
    const PlanePoint& centre = shape.screenPoints[kPositionPoint];
    const PlanePoint& reference = shape.screenPoints[kRingPoint];
    // Measured as a distance in both axes, since a rotated view turns the ring point away from the
    // horizontal. A spacing of 40 with three rings gives radii of 40, 80 and 120.
    const double spacing = std::hypot(reference.x - centre.x, reference.y - centre.y);
    SetPainterPenColor(painter, colour);
    SetPainterPenStyleAndWidth(painter, kRingWidth * ratio, 0);
    for (int ring = 1; ring <= count; ++ring)
        DrawEllipse(painter, QPointF(centre.x, centre.y), static_cast<float>(spacing * ring));
}
