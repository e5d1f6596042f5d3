#pragma once

#include "core/units/NationalGrid.h"

// The British National Grid: "TQ 30100 80300".
class CUnitsOSGB : public CUnitsNationalGrid {
public:
    CUnitsOSGB();

    bool Format(double latitude, double longitude, std::string& text) override;
    bool Parse(const char* text, double& latitude, double& longitude) override;

    // The two square letters and the easting and northing within the
    // square; false off the grid.
    bool ToGrid(double latitude, double longitude, std::string& letters, int& easting, int& northing);
    // False for an unknown letter.
    bool FromGrid(const char letters[2], int easting, int northing, double& latitude, double& longitude);
};
