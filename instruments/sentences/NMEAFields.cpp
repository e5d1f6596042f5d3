/*
 * Turns the comma-separated fields of a sentence into numbers, directions and positions, and
 * writes positions back as field text. SplitNMEAFields comes first, since the readers rely on each
 * field ending in a NUL. The numeric readers share one grammar and one whole-field test, and the
 * direction and position readers build on them. Values are read into locals and handed over after
 * the last check, so a refused field cannot leave half a result behind.
 */
#include "instruments/sentences/NMEAFields.h"

#include "core/geo/Angles.h"
#include "core/text/NumberText.h"
#include "core/text/StringUtils.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Numeric fields: blanks and tabs, a sign, decimals; never an exponent.
constexpr NumberGrammar kFieldNumber { " \t", true, true };

// Whether the read number is all the field holds, blanks after it aside.
bool IsWholeField(const char* field, const NumberRead& read)
{
    // The number must reach the end of the field: "7.5 " passes, while "7.5M" leaves "M" over and
    // fails.
    if (!read || !read.inRange)
        return false;
    const char* rest = field + read.length;
    return rest[std::strspn(rest, " \t")] == '\0';
}

// Degrees of `degreeDigits` digits followed by minutes with a decimal
// point right after their two whole digits, at most `maximum` degrees.
bool ParseDegreesMinutes(const char* value, int degreeDigits, double maximum, bool negative, double& result)
{
    const std::int32_t degrees = NMEADigits(value, degreeDigits);
    if (degrees < 0)
        return false;
    // In bounds because NMEADigits stops with -1 at a NUL, so a field shorter than its degrees
    // never gets here.
    const char* minutesText = value + degreeDigits;
    // Tested left to right, so a NUL ends the test early. ReadNMEANumber alone would also take a
    // sign, a blank or a single digit here.
    if (!IsNMEADigit(minutesText[0]) || !IsNMEADigit(minutesText[1]) || minutesText[2] != '.')
        return false;
    double minutes = 0.0;
    if (!ReadNMEANumber(minutesText, minutes) || minutes >= 60.0)
        return false;
    // "4807.038" gives 48 + 7.038 / 60 = 48.1173. The limit applies to the sum, so "9000.001" is
    // refused although its degrees are 90.
    const double magnitude = degrees + minutes * 0.016666666666666666;
    if (magnitude > maximum)
        return false;
    result = negative ? -magnitude : magnitude;
    return true;
}

// A hemisphere field of exactly one of two letters.
bool ReadHemisphere(const char* field, char positive, char negative, bool& isNegative)
{
    if ((field[0] != positive && field[0] != negative) || field[1] != '\0')
        return false;
    isNegative = field[0] == negative;
    return true;
}

std::string FormatDegreesMinutes(double degrees, int degreeDigits)
{
    const double magnitude = std::fabs(degrees);
    double whole = std::floor(magnitude);
    double minutes = std::round((magnitude - whole) * 60.0 * 10000.0) / 10000.0;
    // Rounding comes before this test: 48.9999999 degrees leave 59.999994 minutes, which round to
    // 60.0000 and are written as "4900.0000".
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
        // Only a comma is stepped over. At a '*' or the end, p stays on the NUL, so all remaining
        // fields point at the same empty string.
        if (*p == ',')
            *p++ = '\0';
        else if (*p == '*')
            *p = '\0';
    }
}

bool ReadNMEANumber(const char* field, double& value)
{
    double read = 0.0;
    if (!IsWholeField(field, ReadNumber(field, kFieldNumber, read)) || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool ReadNMEANumber(const char* field, float& value)
{
    double read = 0.0;
    // Checked before the cast, since converting a double beyond the float range is undefined.
    if (!ReadNMEANumber(field, read) || std::fabs(read) > FLT_MAX)
        return false;
    value = static_cast<float>(read);
    return true;
}

bool ReadNMEANumber(const char* field, std::int32_t& value)
{
    // Read in 64 bits so that 2147483648 is seen as too large and refused.
    std::int64_t read = 0;
    if (!IsWholeField(field, ReadNumber(field, kFieldNumber, read)) || read < INT32_MIN || read > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(read);
    return true;
}

std::uint32_t NMEACountField(const char* field, std::uint32_t maximum)
{
    const std::int32_t count = NMEANumberOr<std::int32_t>(field, 0);
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    return count >= 0 && static_cast<std::uint32_t>(count) <= maximum ? static_cast<std::uint32_t>(count) : 0;
}

bool IsNMEADirection(double degrees)
{
    return degrees >= 0.0 && degrees <= 360.0;
}

bool ReadNMEADirection(const char* field, double& degrees)
{
    double read = 0.0;
    if (!ReadNMEANumber(field, read) || !IsNMEADirection(read))
        return false;
    degrees = read < 360.0 ? read : 0.0;
    return true;
}

bool ReadNMEADirection(const char* field, float& degrees)
{
    double read = 0.0;
    if (!ReadNMEADirection(field, read))
        return false;
    // A direction just below 360 may round up to it as a float.
    degrees = WrapDegrees(static_cast<float>(read));
    return true;
}

bool ParseNMEALatitude(const char* value, const char* hemisphere, double& degrees)
{
    bool south = false;
    return ReadHemisphere(hemisphere, 'N', 'S', south) && ParseDegreesMinutes(value, 2, 90.0, south, degrees);
}

bool ParseNMEALongitude(const char* value, const char* hemisphere, double& degrees)
{
    bool west = false;
    return ReadHemisphere(hemisphere, 'E', 'W', west) && ParseDegreesMinutes(value, 3, 180.0, west, degrees);
}

bool ReadNMEAPosition(char* const* fields, double& latitude, double& longitude, bool& has)
{
    latitude = 0.0;
    longitude = 0.0;
    has = false;
    // A partly filled group falls through and fails below, with the outputs already cleared.
    if (fields[0][0] == '\0' && fields[1][0] == '\0' && fields[2][0] == '\0' && fields[3][0] == '\0')
        return true;
    double north = 0.0;
    double east = 0.0;
    if (!ParseNMEALatitude(fields[0], fields[1], north) || !ParseNMEALongitude(fields[2], fields[3], east))
        return false;
    latitude = north;
    longitude = east;
    has = true;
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
