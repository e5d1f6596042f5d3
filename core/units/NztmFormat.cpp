/*
 * Writes and reads positions as New Zealand easting and northing in whole metres. WGS84 degrees go
 * straight into the projection and back, with no datum shift between.
 */
#include "core/units/NztmFormat.h"

#include "core/text/StringUtils.h"
#include "core/units/TextScanner.h"

#include <cmath>

CUnitsNZTM::CUnitsNZTM()
    : PositionFormatType("NZTM")
    , m_projection(kNztmProjection)
{ }

bool CUnitsNZTM::Format(double latitude, double longitude, std::string& text)
{
    double easting, northing;
    TransverseMercatorForward(m_projection, latitude, longitude, easting, northing);
    // Positions the projection cannot handle show up as results that are not finite, so they are
    // caught here before printing.
    if (!std::isfinite(easting) || !std::isfinite(northing)) {
        text = kOffGridText;
        return false;
    }
    text = FormatString("%06.0f %06.0f", easting, northing);
    return true;
}

bool CUnitsNZTM::Parse(const char* text, double& latitude, double& longitude)
{
    // Easting and northing in metres: blanks, a sign, decimals and an exponent.
    constexpr NumberGrammar kMetres { kWhiteSpace, true, true, true };
    TextScanner scanner(text ? text : "");
    double easting, northing;
    // Both numbers must be finite and only blanks may follow them. The outputs are written after
    // this test, so a refused text leaves them alone.
    if (!scanner.ReadNumber(kMetres, easting) || !scanner.ReadNumber(kMetres, northing) || !scanner.OnlyBlanksLeft()
        || !std::isfinite(easting) || !std::isfinite(northing))
        return false;
    TransverseMercatorInverse(m_projection, easting, northing, latitude, longitude);
    return true;
}
