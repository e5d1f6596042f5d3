#include "instruments/sentences/NMEAFields.h"

#include "core/geo/GlobePosition.h"
#include "core/text/NumberText.h"
#include "core/text/StringUtils.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

// Numeric fields: blanks and tabs, a sign, decimals; never an exponent.
constexpr NumberGrammar kFieldNumber { " \t", true, true };

// Degrees of `degreeDigits` digits followed by minutes with a decimal
// point right after their two whole digits, at most 60 (a writer's
// rounding may reach it); false otherwise.
bool ParseDegreesMinutes(const char* value, int degreeDigits, bool negative, double& result)
{
    const std::int32_t degrees = NMEADigits(value, degreeDigits);
    if (degrees < 0)
        return false;
    const char* minutes = value + degreeDigits;
    if (!IsNMEADigit(minutes[0]) || !IsNMEADigit(minutes[1]) || minutes[2] != '.')
        return false;
    const double minuteValue = NMEAFieldDouble(minutes);
    if (!(minuteValue <= 60.0))
        return false;
    const double magnitude = degrees + minuteValue * 0.016666666666666666;
    result = negative ? -magnitude : magnitude;
    return true;
}

std::string FormatDegreesMinutes(double degrees, int degreeDigits)
{
    const double magnitude = std::fabs(degrees);
    double whole = std::floor(magnitude);
    double minutes = std::round((magnitude - whole) * 60.0 * 10000.0) / 10000.0;
    if (minutes >= 60.0) {
        whole += 1.0;
        minutes -= 60.0;
    }
    return FormatString("%0*.0f%07.4f", degreeDigits, whole, minutes);
}

} // namespace

std::int32_t NMEADigits(const char* text, int count)
{
    std::int32_t value = 0;
    for (int i = 0; i < count; ++i) {
        if (!IsNMEADigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

void SplitNMEAFields(char* text, int count, char** fields)
{
    char* p = text;
    for (int i = 0; i < count; ++i) {
        fields[i] = p;
        while (*p && *p != ',' && *p != '*')
            ++p;
        if (*p == ',')
            *p++ = '\0';
        else if (*p == '*')
            *p = '\0';
    }
}

double NMEAFieldDouble(const char* field)
{
    double value = 0.0;
    ReadNumber(field, kFieldNumber, value);
    return value;
}

float NMEAFieldFloat(const char* field)
{
    return ClampToFloat(NMEAFieldDouble(field));
}

float ClampToFloat(double value)
{
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

std::int32_t NMEAFieldInt(const char* field)
{
    std::int64_t value = 0;
    ReadNumber(field, kFieldNumber, value);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

bool ParseNMEAPosition(
    const char* latitude, const char* north, const char* longitude, const char* east, double& lat, double& lon)
{
    double readLatitude = 0.0;
    double readLongitude = 0.0;
    lat = 0.0;
    lon = 0.0;
    if (!ParseDegreesMinutes(latitude, 2, north[0] == 'S', readLatitude)
        || !ParseDegreesMinutes(longitude, 3, east[0] == 'W', readLongitude) || !IsOnGlobe(readLatitude, readLongitude))
        return false;
    lat = readLatitude;
    lon = readLongitude;
    return true;
}

std::string FormatNMEALatitude(double degrees, char& hemisphere)
{
    hemisphere = degrees < 0.0 ? 'S' : 'N';
    return FormatDegreesMinutes(degrees, 2);
}

std::string FormatNMEALongitude(double degrees, char& hemisphere)
{
    hemisphere = degrees < 0.0 ? 'W' : 'E';
    return FormatDegreesMinutes(degrees, 3);
}
