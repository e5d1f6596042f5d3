#pragma once

#include "core/geo/GeoTables.h"
#include "instruments/ownship/OwnShipData.h"
#include "overlays/base/OverlayObject.h"

#include <QColor>

class QPainter;

// A vessel drawn over charts from its own motion record: the own ship and
// AIS targets. Project gives the shape three world points, in this order:
// the position, the end of the course vector and the reference point of
// the range rings. A point that is not drawn equals the position, so the
// shape's bounds hold only what is drawn. Course vector and rings follow
// the own-ship settings (OwnShipSettings).
class COverlayMovingTarget : public CDataGPSPosition, public COverlayObject {
public:
    enum ShapePoint : std::size_t {
        kPositionPoint = 0,
        kVectorEndPoint = 1,
        kRingPoint = 2,
        kShapePoints = 3,
    };

    // Metres travelled in one minute at one knot.
    static constexpr double kMetresPerKnotMinute = kMetresPerNauticalMile / 60.0;

    COverlayMovingTarget(std::uint32_t kind, std::uint32_t flagWord);

    // Nothing for a position of (0, 0), none at all, or one that does not
    // map to a chart pixel. The vector end lies "vector_scale" minutes of
    // travel ahead along the selected direction, when there is a source,
    // the speed exceeds 0.2 kn and "show_vector" is on. The ring point lies
    // one ring spacing to the right of the position, with range rings on.
    void Project(ScreenShape& shape, const CChartGeoref& georef) override;

    // Whether a projected shape draws the point.
    static bool HasPoint(const ScreenShape& shape, ShapePoint point);

    QColor colour { 255, 0, 0 }; // symbol

protected:
    // The direction as the view shows it at a world point: east is to the
    // right, north up the screen.
    static UnitVector ScreenDirection(const IOverlayView& view, const PlanePoint& worldPoint, UnitVector direction);
    // The course vector from the screen points: a 2 px line in the symbol
    // colour to the vector end with two 5 px barbs, sizes times `ratio`.
    void DrawVector(QPainter& painter, const ScreenShape& shape, double ratio) const;
    // `count` rings at multiples of the ring spacing around the position,
    // 1 px times `ratio`, in the symbol colour.
    void DrawRangeRings(QPainter& painter, const ScreenShape& shape, int count, double ratio) const;
};
