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
    if (!std::isfinite(easting) || !std::isfinite(northing)) {
        text = kOffGridText;
        return false;
    }
    text = FormatString("%06.0f %06.0f", easting, northing);
    return true;
}

bool CUnitsNZTM::Parse(const char* text, double& latitude, double& longitude)
{
    TextScanner scanner(text ? text : "");
    double easting, northing;
    if (!scanner.ReadDouble(easting) || !scanner.ReadDouble(northing) || !scanner.OnlyBlanksLeft()
        || !std::isfinite(easting) || !std::isfinite(northing))
        return false;
    TransverseMercatorInverse(m_projection, easting, northing, latitude, longitude);
    return true;
}
