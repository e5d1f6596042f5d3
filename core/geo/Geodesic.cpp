/*
 * Solves the inverse geodesic problem with GeographicLib, keeping only the azimuth at the first
 * position.
 */
#include "core/geo/Geodesic.h"

#include <GeographicLib/Geodesic.hpp>

void GeodesicDistanceAndBearing(
    double latitude1, double longitude1, double latitude2, double longitude2, double& metres, double& bearing)
{
    double azimuth1 = 0.0;
    double azimuth2 = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(latitude1, longitude1, latitude2, longitude2, metres, azimuth1, azimuth2);
    // Azimuths west of north come back negative: -90 becomes 270.
    bearing = azimuth1 < 0.0 ? azimuth1 + 360.0 : azimuth1;
}
