#pragma once

#include "core/units/PositionFormat.h"

// The Military Grid Reference System at 1 m resolution: "30UXC9931610164".
// Conversions are GeographicLib's; positions it cannot convert are invalid.
class CUnitsMGRS : public CUnits::PositionFormatType {
public:
    CUnitsMGRS();

    bool Format(double latitude, double longitude, std::string& text) override;
    // Blanks and other separators are ignored; the position is the centre
    // of the square the reference names.
    bool Parse(const char* text, double& latitude, double& longitude) override;
};
