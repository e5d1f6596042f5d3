#pragma once

#include "core/geo/TransverseMercator.h"
#include "core/units/PositionFormat.h"

// UTM on WGS84: "<zone><N|S> <easting>E <northing>N".
class CUnitsPositionUTM84 : public CUnits::PositionFormatType {
public:
    CUnitsPositionUTM84();

    bool Format(double latitude, double longitude, std::string& text) override;
    bool Parse(const char* text, double& latitude, double& longitude) override;

protected:
    CUnitsPositionUTM84(const char* formatName);

    struct GridPosition {
        int zone;
        double easting;
        double northing; // 10,000,000 added when the projection gave a negative one
        bool south; // the projected northing was negative
    };
    struct GridText {
        int zone;
        char letter;
        int easting;
        int northing;
    };

    // False for a position that has no zone (not finite, or beyond the poles).
    bool Project(double latitude, double longitude, GridPosition& grid);
    void Unproject(int zone, double easting, double northing, double& latitude, double& longitude);
    static bool ReadGridText(const char* text, GridText& grid);

    TMProjection m_projection;
};

// UTM with the latitude band letter instead of N or S.
class CUnitsPositionUTM84bands : public CUnitsPositionUTM84 {
public:
    CUnitsPositionUTM84bands();

    bool Format(double latitude, double longitude, std::string& text) override;
    bool Parse(const char* text, double& latitude, double& longitude) override;
};
