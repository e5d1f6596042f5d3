/*
 * Writes positions as text in one of three styles and reads typed positions back. Format checks
 * the ranges and has AppendAngle write each half with a trailing hemisphere letter. Parse splits
 * its text in two and passes each half to ParseAngle, which sums up to three numbers and reports a
 * letter that Parse then applies as the sign. Parsing does not look at the style, so each format
 * reads the text of the other two.
 */
#include "core/geo/LatLonFormat.h"

#include "core/geo/TextScanner.h"
#include "core/text/StringUtils.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kDegreeSign = "\xC2\xB0";
constexpr char kWindowsRightQuote = '\x92';

// Marks the characters a number was read from, so that the exponent of
// "5e1" is not taken for a hemisphere letter.
struct NumberSpans {
    std::vector<bool> inNumber;

    explicit NumberSpans(std::size_t length)
        : inNumber(length, false)
    { }
    void Mark(std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to && i < inNumber.size(); ++i)
            inNumber[i] = true;
    }
};

// Removes the first minute mark written before the decimals ("30'.5").
void RemoveMinuteMarkBeforeDecimals(std::string& text)
{
    // At most one mark goes. Left in place, it would separate two numbers, and the decimals of
    // "30'.5" would be read as the next field.
    for (const char mark : { kWindowsRightQuote, '\'' }) {
        const char pattern[] = { mark, '.', '\0' };
        const std::size_t at = text.find(pattern);
        if (at != std::string::npos) {
            text.erase(at, 1);
            return;
        }
    }
}

// A comma wins wherever it stands. Without one, the first blank after a digit, a point or N/S
// splits, so "54.5N 10.2E" works but halves with blanks inside need the comma.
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

// Reads degrees, minutes and seconds with one separating character between them: "12d30'36" gives
// 12 + 0.5 + 0.01 = 12.51. Fails only when no number comes first; the letter is 0 when none is
// found.
bool ParseAngle(const std::string& part, double& degrees, char& letter)
{
    std::string text = part;
    const std::size_t degreeSign = text.find(kDegreeSign);
    // The sign is two bytes in UTF-8, but the loop below skips a single character between numbers.
    if (degreeSign != std::string::npos)
        text.replace(degreeSign, 2, "d");
    RemoveMinuteMarkBeforeDecimals(text);

    // The minus is taken out before scanning and applied to the sum, so that "-12 30" gives -12.5
    // rather than -11.5 and "-0 30" stays negative.
    bool negative = false;
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] == '-') {
        negative = true;
        text[first] = ' ';
    }

    // Created after the edits above, so that its indices match the text being scanned.
    NumberSpans spans(text.size());
    TextScanner scanner(text);
    double fields[3] = { 0.0, 0.0, 0.0 };
    for (int i = 0; i < 3; ++i) {
        char skipped;
        if (i > 0 && !scanner.ReadChar(skipped))
            break;
        scanner.SkipBlanks();
        const std::size_t start = scanner.Position();
        if (!scanner.ReadDouble(fields[i])) {
            if (i == 0)
                return false;
            break;
        }
        spans.Mark(start, scanner.Position());
    }
    degrees = fields[0] + fields[1] * 0.016666666666666666 + fields[2] * 0.0002777777777777778;
    if (negative)
        degrees = -degrees;

    letter = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        // A zero byte has to be ruled out first, because strchr also finds the terminator of its
        // string.
        if (c && !spans.inNumber[i] && std::strchr("NSEW", c)) {
            letter = c;
            break;
        }
    }
    return true;
}

CUnits::PosFmtLatLon::PosFmtLatLon(const char* formatName, int formatStyle)
    : PositionFormatType(formatName)
    , m_style(formatStyle)
{ }

bool CUnits::PosFmtLatLon::Format(double latitude, double longitude, std::string& text)
{
    text.clear();
    // The negated form also turns away NaN, which fails both comparisons.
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
    char letter = letters[0];
    if (value < 0) {
        letter = letters[1];
        value = -value;
    }
    // Whole degrees and minutes are cut off, not rounded, so each style below has to carry when
    // its last part would print as 60.
    int d = static_cast<int>(std::floor(value));
    const double minutes = (value - d) * 60;
    int m = static_cast<int>(std::floor(minutes));
    const double seconds = (minutes - m) * 60;
    switch (m_style) {
    case kDegrees:
        AppendFormat(text, "%8.5f%s", value, kDegreeSign);
        break;
    case kDegreesMinutes:
        // Above this the three decimals would round to 60.000: 12.999995 degrees has 59.9997
        // minutes and prints as 13 degrees 00.000.
        if (minutes > 59.9995)
            AppendFormat(text, "%d%s%06.3f'", d + 1, kDegreeSign, 0.0);
        else
            AppendFormat(text, "%d%s%06.3f'", d, kDegreeSign, minutes);
        break;
    default: {
        // 59.95 itself would print as 60.0.
        const bool carry = seconds >= 59.95;
        // The carry can run through both parts: 12.99999 degrees is 12, 59 and 59.964 seconds, and
        // prints as 13 degrees 0 minutes 00.0.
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
    // A null text counts as empty, finds no separator and fails.
    const std::string whole = text ? text : "";
    const std::size_t separator = FindSeparator(whole);
    if (separator == std::string::npos)
        return false;

    double value;
    char letter;
    // A letter of the other axis fails the half, so a position typed longitude first with its
    // letters is refused. The range is tested before the letter sets the sign.
    if (!ParseAngle(whole.substr(0, separator), value, letter) || !(value >= -89.0 && value <= 89.0) || letter == 'E'
        || letter == 'W')
        return false;
    const double parsedLatitude = letter == 'S' ? -value : value;

    if (!ParseAngle(whole.substr(separator + 1), value, letter) || !(value >= -360.0 && value <= 360.0) || letter == 'N'
        || letter == 'S')
        return false;
    // The results are written only here, so a failed parse leaves the caller's values as they
    // were.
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
