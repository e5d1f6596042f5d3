/*
 * Moves positions between WGS84 and a national grid's own datum and projection, and reads the
 * digits and letters of grid references. Both directions pass through Cartesian x, y, z, because
 * the Helmert transform works there; the derived grid supplies the projection and one set of
 * parameters for each direction. Letters and digits are decoded apart, and the derived class joins
 * them into a full easting and northing.
 */
#include "core/units/NationalGrid.h"

#include <cctype>
#include <string>
#include <string_view>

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
    // SetEllipsoidLatitude goes before each conversion that uses the ellipsoid, as it prepares it
    // for that latitude.
    SetEllipsoidLatitude(m_wgs84, latitude);
    GeodeticToCartesian(m_wgs84, latitude, longitude, x, y, z);
    HelmertTransform(m_toGrid, x, y, z);
    // The latitude on the grid's datum is not known yet, so the WGS84 latitude stands in for it;
    // UnprojectFromGrid does the reverse with the grid latitude.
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
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    const auto isSeparator
        = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ','; };
    std::string_view runs[2];
    int runCount = 0;
    for (const char* p = text;;) {
        while (isSeparator(*p))
            ++p;
        // The terminating zero is neither separator nor digit, so both inner loops stop at it and
        // the text ends here.
        if (!*p)
            break;
        if (!isDigit(*p) || runCount == 2)
            return false;
        const char* start = p;
        while (isDigit(*p))
            ++p;
        runs[runCount++] = std::string_view(start, static_cast<std::size_t>(p - start));
    }
    // Unequal runs are refused because joining them would move digits from one coordinate to the
    // other: "1234 56" would otherwise read as 123 and 456.
    if (runCount == 2 && runs[0].size() != runs[1].size())
        return false;
    const std::string digits = std::string(runs[0]) + std::string(runs[1]);
    if (digits.size() < 6 || digits.size() > 10 || digits.size() % 2)
        return false;
    const std::size_t half = digits.size() / 2;
    easting = 0;
    northing = 0;
    for (std::size_t i = 0; i < half; ++i) {
        easting = easting * 10 + (digits[i] - '0');
        northing = northing * 10 + (digits[half + i] - '0');
    }
    // Shorter references are scaled up to metres: "159 346" gives 159 and 346, then 15900 and
    // 34600, the south-west corner of a 100 m square.
    for (std::size_t i = half; i < 5; ++i) {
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
