#pragma once

#include "core/units/NationalGrid.h"

// The Irish Grid: "O 15904 34671".
class CUnitsIrishGrid : public CUnitsNationalGrid {
public:
    CUnitsIrishGrid();

    bool Format(double latitude, double longitude, std::string& text) override;
    bool Parse(const char* text, double& latitude, double& longitude) override;

    // The square letter and the easting and northing within the square;
    // false off the grid (the 5 x 5 squares of 100 km from the false origin).
    bool ToGrid(double latitude, double longitude, char& letter, int& easting, int& northing);
};
