/*
 * Converts between latitude and longitude and MGRS text by way of GeographicLib's UTM/UPS
 * coordinates. Format goes from degrees to zone, hemisphere, x and y, and from these to the
 * reference; Parse strips the blanks and takes the same two steps backwards. The library reports
 * bad input either by throwing or by an invalid zone, so both methods check for both and return
 * false.
 */
#include "core/units/MgrsFormat.h"

#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <cctype>
#include <cmath>
#include <exception>

namespace {

constexpr int kMetrePrecision = 5;
constexpr const char* kInvalidText = "INVALID";

} // namespace

CUnitsMGRS::CUnitsMGRS()
    : PositionFormatType("MGRS")
{ }

bool CUnitsMGRS::Format(double latitude, double longitude, std::string& text)
{
    try {
        int zone;
        bool northern;
        double x, y, convergence, scale;
        GeographicLib::UTMUPS::Forward(
            latitude, longitude, zone, northern, x, y, convergence, scale, GeographicLib::UTMUPS::STANDARD, false);
        // The zone stays below MINZONE for a position that is not a number; UTMUPS::Forward marks
        // it so instead of throwing.
        if (zone < GeographicLib::UTMUPS::MINZONE) {
            text = kInvalidText;
            return false;
        }
        GeographicLib::MGRS::Forward(zone, northern, x, y, latitude, kMetrePrecision, text);
        return true;
    } catch (const std::exception&) {
        text = kInvalidText;
        return false;
    }
}

bool CUnitsMGRS::Parse(const char* text, double& latitude, double& longitude)
{
    // Letters and digits, with blanks anywhere between them.
    std::string reference;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            reference += *c;
        else if (!std::isspace(static_cast<unsigned char>(*c)))
            return false;
    }
    try {
        int zone, precision;
        bool northern;
        double x, y;
        // The final true asks for the centre of the square rather than its south-west corner. A
        // reference starting with "INV" gives an invalid zone, not an exception.
        GeographicLib::MGRS::Reverse(reference, zone, northern, x, y, precision, true);
        if (zone < GeographicLib::UTMUPS::MINZONE)
            return false;
        double convergence, scale;
        GeographicLib::UTMUPS::Reverse(zone, northern, x, y, latitude, longitude, convergence, scale, false);
        return std::isfinite(latitude) && std::isfinite(longitude);
    } catch (const std::exception&) {
        return false;
    }
}
