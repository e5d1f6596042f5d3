/*
 * Converts between latitude and longitude and UTM text, in a plain N/S form and a latitude-band
 * form. Formatting goes through Project, which picks the zone and shifts southern northings;
 * parsing goes through ReadGridText, undoes the shift according to the letter and calls Unproject.
 * Both directions rewrite the central meridian in m_projection before each transform, so one
 * object cannot serve two threads at once.
 */
#include "core/units/UtmFormat.h"

#include "core/geo/Longitude.h"
#include "core/text/StringUtils.h"
#include "core/units/TextScanner.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Metres added to a negative northing so that southern positions print without a minus sign; both
// parsers subtract it again.
constexpr double kFalseNorthingSouth = 10000000.0;

void SetCentralMeridian(TMProjection& projection, int zone)
{
    // Zones are 6 degrees wide and zone 1 is centred on 177 west: zone 32 gives 32 * 6 - 183 = 9
    // degrees east.
    projection.lambda0 = (zone * 6.0 - 183) * kRadiansPerDegree;
}

} // namespace

CUnitsPositionUTM84::CUnitsPositionUTM84()
    : CUnitsPositionUTM84("UTM on WGS84")
{ }

CUnitsPositionUTM84::CUnitsPositionUTM84(const char* formatName)
    : PositionFormatType(formatName)
    , m_projection(kUtmProjection)
{ }

bool CUnitsPositionUTM84::Project(double latitude, double longitude, GridPosition& grid)
{
    // Written as a negated comparison so that a NaN latitude is refused too.
    if (!(std::fabs(latitude) <= 90.0) || !std::isfinite(longitude))
        return false;
    longitude = NormalizedLongitude(longitude);
    // Longitude 10 gives floor(196 / 6) = 32, the zone from 6 to 12 degrees east.
    grid.zone = static_cast<int>(std::floor((longitude + 186) / 6));
    SetCentralMeridian(m_projection, grid.zone);
    TransverseMercatorForward(m_projection, latitude, longitude, grid.easting, grid.northing);
    grid.south = grid.northing < 0;
    if (grid.south)
        grid.northing += kFalseNorthingSouth;
    return true;
}

void CUnitsPositionUTM84::Unproject(int zone, double easting, double northing, double& latitude, double& longitude)
{
    SetCentralMeridian(m_projection, zone);
    TransverseMercatorInverse(m_projection, easting, northing, latitude, longitude);
}

// " %d%c %d E %d": zone, letter, easting, northing, then nothing but the
// northing's own 'N' and blanks.
bool CUnitsPositionUTM84::ReadGridText(const char* text, GridText& grid)
{
    // Whole numbers: blanks, a sign and decimal digits, within an int.
    constexpr NumberGrammar kWhole { kWhiteSpace, true };
    TextScanner scanner(text ? text : "");
    if (!scanner.ReadNumber(kWhole, grid.zone) || !scanner.ReadChar(grid.letter)
        || !scanner.ReadNumber(kWhole, grid.easting) || !scanner.Expect('E')
        || !scanner.ReadNumber(kWhole, grid.northing))
        return false;
    scanner.SkipBlanks();
    scanner.SkipOneOf("Nn");
    return scanner.OnlyBlanksLeft();
}

bool CUnitsPositionUTM84::Format(double latitude, double longitude, std::string& text)
{
    GridPosition grid;
    if (!Project(latitude, longitude, grid)) {
        text = kOffGridText;
        return false;
    }
    const char letter = grid.south ? 'S' : 'N';
    text = FormatString("%d%c %06.0fE %06.0fN", grid.zone, letter, grid.easting, grid.northing);
    return true;
}

bool CUnitsPositionUTM84::Parse(const char* text, double& latitude, double& longitude)
{
    GridText grid;
    if (!ReadGridText(text, grid) || grid.zone < 1 || grid.zone > 60)
        return false;
    double northing = grid.northing;
    // Any other letter counts as north. S means south here, while the band format reads the same
    // letter as a northern band.
    if (grid.letter == 'S' || grid.letter == 's')
        northing -= kFalseNorthingSouth;
    Unproject(grid.zone, grid.easting, northing, latitude, longitude);
    return true;
}

CUnitsPositionUTM84bands::CUnitsPositionUTM84bands()
    : CUnitsPositionUTM84("UTM/WGS84 bands")
{ }

bool CUnitsPositionUTM84bands::Format(double latitude, double longitude, std::string& text)
{
    GridPosition grid;
    if (!Project(latitude, longitude, grid)) {
        text = kOffGridText;
        return false;
    }
    // Bands are 8 degrees high: latitude 48.2 gives 128 / 8 - 10 = 6, letter U. Flooring first
    // puts -0.5 in M, not N; the clamp extends C and X to the poles.
    const int band = std::clamp((static_cast<int>(std::floor(latitude)) + 80) / 8 - 10, -10, 9);
    const char letter = "CDEFGHJKLMNPQRSTUVWX"[band + 10];
    text = FormatString("%d%c %06.0fE %06.0fN", grid.zone, letter, grid.easting, grid.northing);
    return true;
}

bool CUnitsPositionUTM84bands::Parse(const char* text, double& latitude, double& longitude)
{
    GridText grid;
    if (!ReadGridText(text, grid))
        return false;
    double northing = grid.northing;
    // M is the last band south of the equator, N the first north of it.
    if (std::toupper(static_cast<unsigned char>(grid.letter)) < 'N')
        northing -= kFalseNorthingSouth;
    Unproject(grid.zone, grid.easting, northing, latitude, longitude);
    return true;
}
