#pragma once

#include "core/geo/TransverseMercator.h"
#include "core/units/PositionFormat.h"

// New Zealand Transverse Mercator on GRS80, taken as WGS84: "1748735 5428206".
class CUnitsNZTM : public CUnits::PositionFormatType {
public:
    CUnitsNZTM();

    bool Format(double latitude, double longitude, std::string& text) override;
    bool Parse(const char* text, double& latitude, double& longitude) override;

private:
    TMProjection m_projection;
};
