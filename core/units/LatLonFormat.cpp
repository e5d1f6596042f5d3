#include "core/units/LatLonFormat.h"

#include "core/text/StringUtils.h"
#include "core/units/TextScanner.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr const char* kDegreeSign = "\xC2\xB0";
constexpr const char* kPrime = "\xE2\x80\xB2";
constexpr const char* kDoublePrime = "\xE2\x80\xB3";
constexpr char kWindowsRightQuote = '\x92';
// The marks that may follow the degrees (whose sign is made 'd' first), the
// minutes and the seconds, with the colons of "51:30:15".
constexpr const char* kMarksAfter[3] = { "d:", "'\x92:", "\"" };

// The text with "from" replaced by "to", every time or only the first.
// Built by appending: GCC 12 takes an in-place replace for an overlapping
// copy (-Wrestrict).
std::string Replaced(std::string_view text, std::string_view from, std::string_view to, bool everyTime = true)
{
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        result.append(text.substr(start, at - start));
        result.append(to);
        start = at + from.size();
        if (!everyTime)
            break;
    }
    result.append(text.substr(start));
    return result;
}

// Removes the first minute mark written before the decimals ("30'.5").
void RemoveMinuteMarkBeforeDecimals(std::string& text)
{
    for (const char mark : { kWindowsRightQuote, '\'' }) {
        const char pattern[] = { mark, '.', '\0' };
        const std::size_t at = text.find(pattern);
        if (at != std::string::npos) {
            text.erase(at, 1);
            return;
        }
    }
}

// Degrees, minutes and seconds: blanks, a sign (a minus makes ParseAngle
// fail), decimals, and an exponent ("5e1").
constexpr NumberGrammar kAngleNumber { kWhiteSpace, true, true, true };

// Blanks around at most one of the marks; false when there is neither.
bool SkipSeparator(TextScanner& scanner, const char* marks)
{
    const std::size_t start = scanner.Position();
    scanner.SkipBlanks();
    scanner.SkipOneOf(marks);
    scanner.SkipBlanks();
    return scanner.Position() > start;
}

std::size_t FindSeparator(const std::string& text)
{
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos)
        return comma;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ' ' && std::strchr("nNsS0123456789.", text[i - 1]))
            return i;
    }
    return std::string::npos;
}

} // namespace

bool ParseAngle(const std::string& part, double& degrees, char& letter)
{
    std::string text = Replaced(part, kDegreeSign, "d", false);
    text = Replaced(text, kPrime, "'");
    text = Replaced(text, kDoublePrime, "\"");
    text = Replaced(text, "''", "\"");
    RemoveMinuteMarkBeforeDecimals(text);

    bool negative = false;
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] == '-') {
        negative = true;
        text[first] = ' ';
    }

    TextScanner scanner(text);
    double fields[3] = { 0.0, 0.0, 0.0 };
    if (!scanner.ReadNumber(kAngleNumber, fields[0]) || std::signbit(fields[0]))
        return false;
    int count = 1;
    for (; count < 3; ++count) {
        TextScanner next = scanner;
        if (!SkipSeparator(next, kMarksAfter[count - 1]) || !next.ReadNumber(kAngleNumber, fields[count]))
            break;
        // Minutes and seconds lie in [0, 60); "-0" is a minus too.
        if (std::signbit(fields[count]) || !(fields[count] < 60.0))
            return false;
        scanner = next;
    }
    degrees = fields[0] + fields[1] * 0.016666666666666666 + fields[2] * 0.0002777777777777778;
    if (negative)
        degrees = -degrees;

    // After the numbers only a mark, the hemisphere letter and blanks.
    SkipSeparator(scanner, kMarksAfter[count - 1]);
    letter = 0;
    if (scanner.SkipOneOf("NSEWnsew", &letter)) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        scanner.SkipBlanks();
    }
    return scanner.AtEnd();
}

CUnits::PosFmtLatLon::PosFmtLatLon(const char* formatName, int formatStyle)
    : PositionFormatType(formatName)
    , m_style(formatStyle)
{ }

bool CUnits::PosFmtLatLon::Format(double latitude, double longitude, std::string& text)
{
    text.clear();
    if (!(std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 360.0)) {
        text = "---";
        return false;
    }
    AppendAngle(latitude, "NS", text);
    text += ", ";
    AppendAngle(longitude, "EW", text);
    return true;
}

void CUnits::PosFmtLatLon::AppendAngle(double value, const char* letters, std::string& text) const
{
    const char letter = value < 0 ? letters[1] : letters[0];
    // Also makes a negative zero positive, which printf would write with a minus.
    value = std::fabs(value);
    int d = static_cast<int>(std::floor(value));
    const double minutes = (value - d) * 60;
    int m = static_cast<int>(std::floor(minutes));
    const double seconds = (minutes - m) * 60;
    switch (m_style) {
    case kDegrees:
        AppendFormat(text, "%8.5f%s", value, kDegreeSign);
        break;
    case kDegreesMinutes:
        if (minutes > 59.9995)
            AppendFormat(text, "%d%s%06.3f'", d + 1, kDegreeSign, 0.0);
        else
            AppendFormat(text, "%d%s%06.3f'", d, kDegreeSign, minutes);
        break;
    default: {
        // 59.95 itself would print as 60.0.
        const bool carry = seconds >= 59.95;
        if (carry && ++m == 60) {
            m = 0;
            ++d;
        }
        AppendFormat(text, "%d%s%d'%04.1f\"", d, kDegreeSign, m, carry ? 0.0 : seconds);
        break;
    }
    }
    text += letter;
}

bool CUnits::PosFmtLatLon::Parse(const char* text, double& latitude, double& longitude)
{
    const std::string whole = text ? text : "";
    const std::size_t separator = FindSeparator(whole);
    if (separator == std::string::npos || whole.find(',', separator + 1) != std::string::npos)
        return false;

    double value;
    char letter;
    if (!ParseAngle(whole.substr(0, separator), value, letter) || !(value >= -89.0 && value <= 89.0) || letter == 'E'
        || letter == 'W')
        return false;
    const double parsedLatitude = letter == 'S' ? -value : value;

    if (!ParseAngle(whole.substr(separator + 1), value, letter) || !(value >= -360.0 && value <= 360.0) || letter == 'N'
        || letter == 'S')
        return false;
    latitude = parsedLatitude;
    longitude = letter == 'W' ? -value : value;
    return true;
}

CUnits::PosFmtDeg::PosFmtDeg()
    : PosFmtLatLon("Degrees", kDegrees)
{ }

CUnits::PosFmtDegMin::PosFmtDegMin()
    : PosFmtLatLon("Deg,Min", kDegreesMinutes)
{ }

CUnits::PosFmtDegMinSec::PosFmtDegMinSec()
    : PosFmtLatLon("Deg,Min,Sec", kDegreesMinutesSeconds)
{ }
