/*
 * Converts positions to metres east and north of a reference and back, and derives distances and
 * bearings from those offsets by plane geometry. Init sets the reference and the two scales that
 * the other methods share, so it must run first. In an unset frame both scales are 0, so finite
 * positions all come out at distance 0; only FromXY checks for this.
 */
#include "core/geo/LocalFrame.h"

#include "core/geo/GeoTables.h"
#include "core/geo/Longitude.h"
#include "core/geo/NoValue.h"

#include <cmath>
#include <numbers>

void CLocalFrame::Init(double latitude, double longitude)
{
    m_referenceLatitude = latitude;
    m_referenceLongitude = longitude;
    // Keeps the row index at 89 or less, so that row i + 1 exists in the 91-row tables; NaN fails
    // here too.
    if (!(latitude > -90.0 && latitude < 90.0)) {
        m_metresPerDegreeLatitude = 0.0;
        m_metresPerDegreeLongitude = 0.0;
        return;
    }
    // The tables serve both hemispheres. At -54.25 the scales are three quarters of row 54 plus a
    // quarter of row 55.
    const double a = std::fabs(latitude);
    const int i = static_cast<int>(std::floor(a));
    const double f = a - i;
    m_metresPerDegreeLatitude
        = ((1.0 - f) * kNmPerDegreeLatitude[i] + f * kNmPerDegreeLatitude[i + 1]) * kMetresPerNauticalMile;
    m_metresPerDegreeLongitude
        = ((1.0 - f) * kNmPerDegreeLongitude[i] + f * kNmPerDegreeLongitude[i + 1]) * kMetresPerNauticalMile;
}

void CLocalFrame::ToXY(double latitude, double longitude, double& east, double& north) const
{
    // With the reference at 179 and a position at -179, the difference of -358 becomes 2 degrees
    // east.
    east = NormalizedLongitude(longitude - m_referenceLongitude) * m_metresPerDegreeLongitude;
    north = (latitude - m_referenceLatitude) * m_metresPerDegreeLatitude;
}

void CLocalFrame::FromXY(double east, double north, double& latitude, double& longitude) const
{
    if (!IsSet()) {
        latitude = kNoCoordinate;
        longitude = kNoCoordinate;
        return;
    }
    latitude = north / m_metresPerDegreeLatitude + m_referenceLatitude;
    // The sum is not normalised, so a point east of a reference near 180 can get a longitude above
    // 180.
    longitude = east / m_metresPerDegreeLongitude + m_referenceLongitude;
}

double CLocalFrame::DistanceTo(double latitude, double longitude) const
{
    double east, north;
    ToXY(latitude, longitude, east, north);
    return std::hypot(east, north);
}

double CLocalFrame::DistanceSquared(double latitude, double longitude) const
{
    double east, north;
    ToXY(latitude, longitude, east, north);
    return east * east + north * north;
}

double CLocalFrame::DistanceBetween(double latitude1, double longitude1, double latitude2, double longitude2) const
{
    const double east = NormalizedLongitude(longitude2 - longitude1) * m_metresPerDegreeLongitude;
    const double north = (latitude2 - latitude1) * m_metresPerDegreeLatitude;
    return std::hypot(east, north);
}

void CLocalFrame::DistanceAndBearing(double latitude, double longitude, double& distance, double& bearing) const
{
    double east, north;
    ToXY(latitude, longitude, east, north);
    DistanceAndBearingOf(east, north, distance, bearing);
}

void CLocalFrame::DistanceAndBearingOf(double east, double north, double& distance, double& bearing)
{
    distance = std::hypot(east, north);
    // East goes first so that the angle runs clockwise from north; due west gives -90 and becomes
    // 270.
    bearing = std::atan2(east, north) * (180.0 / std::numbers::pi);
    if (bearing < 0.0)
        bearing += 360.0;
}

bool IsValidPosition(double latitude, double longitude)
{
    if (latitude == 0.0 && longitude == 0.0)
        return false;
    // A NaN latitude fails both comparisons, while a finite longitude passes whatever its size.
    return latitude <= 90.0 && latitude >= -90.0 && std::isfinite(longitude);
}
