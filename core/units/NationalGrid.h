#pragma once

#include "core/geo/TransverseMercator.h"
#include "core/units/PositionFormat.h"

#include <string>

// A national grid on its own datum: WGS84 positions are shifted with a
// Helmert transform and projected with the grid's transverse Mercator.
// References are written as 100 km square letters and the easting and
// northing within the square.
class CUnitsNationalGrid : public CUnits::PositionFormatType {
protected:
    CUnitsNationalGrid(const char* formatName, const TMProjection& projection, const HelmertParams& toGrid,
        const HelmertParams& fromGrid);

    // Grid easting and northing (unrounded) of a WGS84 position.
    void ProjectToGrid(double latitude, double longitude, double& easting, double& northing);
    // WGS84 position of a grid easting and northing.
    void UnprojectFromGrid(double easting, double northing, double& latitude, double& longitude);

    // Splits a reference after its square letters into the easting and
    // northing within the square: 6, 8 or 10 digits, in one run or in two
    // runs of equal length, with only blanks, '-', '/' or ',' around them;
    // false for anything else.
    static bool ReadSquareDigits(const char* text, int& easting, int& northing);
    // The letter's index in the 5 x 5 square table (A to Z without I, where
    // I reads as J), or -1 for a character that is not a letter.
    static int SquareIndex(char letter);

    Ellipsoid m_wgs84;
    TMProjection m_projection;
    HelmertParams m_toGrid;
    HelmertParams m_fromGrid;
};
