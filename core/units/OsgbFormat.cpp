/*
 * Turns British grid coordinates into two square letters with five-digit offsets, and back. The
 * base class does the datum shift and projection; the code here maps 100 km columns and rows to
 * letters. The first letter names a 500 km square, two to a row, and the second a 100 km square
 * inside it, lettered from the north-west corner.
 */
#include "core/units/OsgbFormat.h"

#include "core/text/StringUtils.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// 500 km squares, west to east and south to north.
constexpr const char* kMajorSquares = "STNOHJ";

} // namespace

CUnitsOSGB::CUnitsOSGB()
    : CUnitsNationalGrid("British National Grid", kBritishNationalGridProjection, kWgs84ToOsgb36, kOsgb36ToWgs84)
{ }

bool CUnitsOSGB::ToGrid(double latitude, double longitude, std::string& letters, int& easting, int& northing)
{
    double e, n;
    ProjectToGrid(latitude, longitude, e, n);
    // Written as a negated test so that a result that is not a number is refused as well. The
    // limits also keep the index into kMajorSquares at 5 or below.
    if (!(e >= 0 && e <= 700000 && n >= 0 && n <= 1300000))
        return false;
    // Rounding to whole metres comes before the split, so that 99999.7 carries into the next
    // square instead of giving an offset of 100000.
    const int roundedE = static_cast<int>(std::floor(e + 0.5));
    const int roundedN = static_cast<int>(std::floor(n + 0.5));
    const int column = roundedE / 100000;
    const int row = roundedN / 100000;
    char second = static_cast<char>('A' + 5 * (4 - row % 5) + column % 5);
    if (second >= 'I')
        ++second;
    letters = { kMajorSquares[column / 5 + 2 * (row / 5)], second };
    easting = roundedE % 100000;
    northing = roundedN % 100000;
    return true;
}

bool CUnitsOSGB::FromGrid(const char letters[2], int easting, int northing, double& latitude, double& longitude)
{
    const int first = std::toupper(static_cast<unsigned char>(letters[0]));
    // strchr would match a zero character with the end of the string, so zero is ruled out first.
    const char* major = first ? std::strchr(kMajorSquares, first) : nullptr;
    const int minor = SquareIndex(letters[1]);
    if (!major || minor < 0 || minor > 24)
        return false;
    const int majorIndex = static_cast<int>(major - kMajorSquares);
    // Undoes ToGrid: T has index 1 and Q has 15, which gives 500000 + 0 east and 0 + 100000 north
    // before the offsets are added.
    const double e = (majorIndex % 2) * 500000.0 + (minor % 5) * 100000.0 + easting;
    const double n = (majorIndex / 2) * 500000.0 + (4 - minor / 5) * 100000.0 + northing;
    UnprojectFromGrid(e, n, latitude, longitude);
    return true;
}

bool CUnitsOSGB::Format(double latitude, double longitude, std::string& text)
{
    std::string letters;
    int easting, northing;
    if (!ToGrid(latitude, longitude, letters, easting, northing)) {
        text = kOffGridText;
        return false;
    }
    text = FormatString("%s %05d %05d", letters.c_str(), easting, northing);
    return true;
}

bool CUnitsOSGB::Parse(const char* text, double& latitude, double& longitude)
{
    const std::string reference = TrimmedCopy(text ? text : "");
    // The digits are read from the third character on, so two characters must be there.
    if (reference.size() < 2)
        return false;
    int easting, northing;
    return ReadSquareDigits(reference.c_str() + 2, easting, northing)
        && FromGrid(reference.c_str(), easting, northing, latitude, longitude);
}
