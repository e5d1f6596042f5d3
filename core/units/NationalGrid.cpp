#include "core/units/NationalGrid.h"

#include <cctype>

CUnitsNationalGrid::CUnitsNationalGrid(
    const char* formatName, const TMProjection& projection, const HelmertParams& toGrid, const HelmertParams& fromGrid)
    : PositionFormatType(formatName)
    , m_wgs84(kWgs84Ellipsoid)
    , m_projection(projection)
    , m_toGrid(toGrid)
    , m_fromGrid(fromGrid)
{ }

void CUnitsNationalGrid::ProjectToGrid(double latitude, double longitude, double& easting, double& northing)
{
    double x, y, z;
    SetEllipsoidLatitude(m_wgs84, latitude);
    GeodeticToCartesian(m_wgs84, latitude, longitude, x, y, z);
    HelmertTransform(m_toGrid, x, y, z);
    SetEllipsoidLatitude(m_projection, latitude);
    double gridLatitude, gridLongitude;
    CartesianToGeodetic(m_projection, x, y, z, gridLatitude, gridLongitude);
    TransverseMercatorForward(m_projection, gridLatitude, gridLongitude, easting, northing);
}

void CUnitsNationalGrid::UnprojectFromGrid(double easting, double northing, double& latitude, double& longitude)
{
    double gridLatitude, gridLongitude;
    TransverseMercatorInverse(m_projection, easting, northing, gridLatitude, gridLongitude);
    double x, y, z;
    SetEllipsoidLatitude(m_projection, gridLatitude);
    GeodeticToCartesian(m_projection, gridLatitude, gridLongitude, x, y, z);
    HelmertTransform(m_fromGrid, x, y, z);
    SetEllipsoidLatitude(m_wgs84, gridLatitude);
    CartesianToGeodetic(m_wgs84, x, y, z, latitude, longitude);
}

bool CUnitsNationalGrid::ReadSquareDigits(const char* text, int& easting, int& northing)
{
    int digits[10];
    int count = 0;
    for (; *text; ++text) {
        if (!std::isdigit(static_cast<unsigned char>(*text)))
            continue;
        if (count == 10)
            return false;
        digits[count++] = *text - '0';
    }
    if (count < 6 || count % 2)
        return false;
    const int half = count / 2;
    easting = 0;
    northing = 0;
    for (int i = 0; i < half; ++i) {
        easting = easting * 10 + digits[i];
        northing = northing * 10 + digits[half + i];
    }
    for (int i = half; i < 5; ++i) {
        easting *= 10;
        northing *= 10;
    }
    return true;
}

int CUnitsNationalGrid::SquareIndex(char letter)
{
    const int c = std::toupper(static_cast<unsigned char>(letter));
    if (c < 'A' || c > 'Z')
        return -1;
    return c > 'I' ? c - 'A' - 1 : c - 'A';
}
