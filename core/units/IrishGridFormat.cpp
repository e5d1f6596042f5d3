/*
 * Converts between latitude and longitude and Irish Grid references, a square letter with an
 * easting and northing inside that square. The base class supplies the projection and reads the
 * digits; the code here maps between the 5 by 5 squares of 100000 units and their letters.
 */
#include "core/units/IrishGridFormat.h"

#include "core/text/StringUtils.h"

#include <cmath>

namespace {

// Row by row from the north, west to east; I is not used.
constexpr const char* kSquareLetters = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
constexpr int kGridSize = 500000;

} // namespace

CUnitsIrishGrid::CUnitsIrishGrid()
    : CUnitsNationalGrid("Irish Grid", kIrishGridProjection, kWgs84ToIrish, kIrishToWgs84)
{ }

bool CUnitsIrishGrid::ToGrid(double latitude, double longitude, char& letter, int& easting, int& northing)
{
    double e, n;
    ProjectToGrid(latitude, longitude, e, n);
    // Written as a negated test so that NaN is refused too. Adding 0.5 keeps the rounded values at
    // 499999 or less, and so the letter index within 0 to 24.
    if (!(e >= 0 && n >= 0 && e + 0.5 < kGridSize && n + 0.5 < kGridSize))
        return false;
    const int roundedE = static_cast<int>(std::floor(e + 0.5));
    const int roundedN = static_cast<int>(std::floor(n + 0.5));
    // Rows count down from the north: 315904, 234671 gives 3 + 5 * (4 - 2) = 13, the letter O,
    // with 15904 and 34671 left over.
    letter = kSquareLetters[roundedE / 100000 + 5 * (4 - roundedN / 100000)];
    easting = roundedE % 100000;
    northing = roundedN % 100000;
    return true;
}

bool CUnitsIrishGrid::Format(double latitude, double longitude, std::string& text)
{
    char letter;
    int easting, northing;
    if (!ToGrid(latitude, longitude, letter, easting, northing)) {
        text = kOffGridText;
        return false;
    }
    text = FormatString("%c %05d %05d", letter, easting, northing);
    return true;
}

bool CUnitsIrishGrid::Parse(const char* text, double& latitude, double& longitude)
{
    const std::string reference = TrimmedCopy(text ? text : "");
    if (reference.empty())
        return false;
    const int square = SquareIndex(reference[0]);
    int easting, northing;
    if (square < 0 || square > 24 || !ReadSquareDigits(reference.c_str() + 1, easting, northing))
        return false;
    // Reverses the index: square 13 is column 3 and row 2 from the south, so its corner is 300000,
    // 200000.
    UnprojectFromGrid((square % 5) * 100000.0 + easting, (4 - square / 5) * 100000.0 + northing, latitude, longitude);
    return true;
}
