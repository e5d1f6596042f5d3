/*
 * Works out the geometry of the leg to the target, and bearings and times from it. UpdateLegVector
 * stores the start, length and normal that the other methods read, and needs the frame to be
 * centred on the target beforehand. The times combine these with the own ship's averaged speed and
 * direction.
 */
#include "overlays/marks/GotoMark.h"

#include "core/geo/GeoTables.h"
#include "core/geo/TableTrig.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/marks/OverlayRoute.h"

#include <cmath>

namespace {

constexpr float kMinimumSpeed = 0.1f; // knots

} // namespace

void CDataGotoMark::UpdateLegVector(double latitude, double longitude)
{
    // The target is the frame's origin, so the start's coordinates also give the leg's length.
    frame.ToXY(latitude, longitude, legStartX, legStartY);
    const double length = std::hypot(legStartX, legStartY);
    legLength = static_cast<float>(length);
    if (length > kMinimumLegLength) {
        // From the start to the target, turned clockwise: (x, y) -> (y, -x).
        const double towardsX = -legStartX / length;
        const double towardsY = -legStartY / length;
        // A start 1000 m south of the target, (0, -1000), gives the direction (0, 1) and the
        // normal (1, 0), pointing east.
        legNormalX = static_cast<float>(towardsY);
        legNormalY = static_cast<float>(-towardsX);
    } else {
        // A zero normal makes HasLeg false and the speed along the leg 0, so GetTimeToGoVMG
        // returns 0 as well.
        legNormalX = 0.0f;
        legNormalY = 0.0f;
    }
}

bool CDataGotoMark::GetLegBearing(float& legBearing) const
{
    // A route with no legs falls through to the stored normal.
    if (route && !route->waypoints.empty() && target == route->waypoints.front().get()) {
        const std::vector<COverlayRoute::Leg>& legs = route->Legs();
        if (!legs.empty()) {
            const PlanePoint& direction = legs.front().direction;
            legBearing = TableAtan2Deg(static_cast<float>(direction.y), static_cast<float>(direction.x));
            return true;
        }
    }
    if (HasLeg()) {
        // The normal turned back: (x, y) -> (-y, x).
        legBearing = TableAtan2Deg(legNormalX, -legNormalY);
        return true;
    }
    legBearing = kNoAngle;
    return false;
}

float CDataGotoMark::GetSpeedAlongLeg(float east, float north) const
{
    // The dot product with the leg's direction, (-legNormalY, legNormalX). On a leg due north, 3
    // east and 4 north give 4; moving away gives a negative value.
    return north * legNormalX - east * legNormalY;
}

double CDataGotoMark::GetTimeToGoVMG() const
{
    const COverlayGPSPosition& ship = OwnShip();
    if (ship.fixType == CDataGPSPosition::kNoFix || !measured)
        return 0.0;
    const float madeGood
        = ship.averagedSpeed * GetSpeedAlongLeg(ship.averagedDirection.east, ship.averagedDirection.north);
    // Also catches negative values, so sailing away from the target never yields a negative time.
    if (madeGood < kMinimumSpeed)
        return 0.0;
    // The division turns knots into metres per second: 1852 m at 10 kn made good takes about 360
    // s.
    return distance / (madeGood / kKnotsPerMetrePerSecond);
}

double CDataGotoMark::GetTimeToGo() const
{
    const COverlayGPSPosition& ship = OwnShip();
    if (ship.fixType == CDataGPSPosition::kNoFix || ship.averagedSpeed <= kMinimumSpeed)
        return 0.0;
    return distanceAfterTarget / (ship.averagedSpeed / kKnotsPerMetrePerSecond);
}
