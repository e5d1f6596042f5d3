#pragma once

#include "core/units/PositionFormat.h"

// Latitude and longitude in degrees (style 0), degrees and decimal minutes
// (style 1) or degrees, minutes and decimal seconds (style 2). All three
// parse the texts of each other.
class CUnits::PosFmtLatLon : public CUnits::PositionFormatType {
public:
    enum Style { kDegrees, kDegreesMinutes, kDegreesMinutesSeconds };

    PosFmtLatLon(const char* formatName, int formatStyle);

    bool Format(double latitude, double longitude, std::string& text) override;
    bool Parse(const char* text, double& latitude, double& longitude) override;

    int Style() const { return m_style; }

private:
    void AppendAngle(double value, const char* letters, std::string& text) const;

    int m_style;
};

class CUnits::PosFmtDeg : public CUnits::PosFmtLatLon {
public:
    PosFmtDeg();
};

class CUnits::PosFmtDegMin : public CUnits::PosFmtLatLon {
public:
    PosFmtDegMin();
};

class CUnits::PosFmtDegMinSec : public CUnits::PosFmtLatLon {
public:
    PosFmtDegMinSec();
};

// Reads one angle of a position text: degrees, optionally followed by
// minutes and seconds ("51°30.5'", "51 30 15", "51°30′15″N", "-0.1275"),
// each number followed by blanks or its own mark, then the hemisphere
// letter. A leading minus negates the whole angle. The letter (N, S, E or
// W, upper-cased) goes into letter, 0 when there is none. False when no
// number was read, when minutes or seconds are negative or 60 and above,
// and when anything else is left.
bool ParseAngle(const std::string& text, double& degrees, char& letter);
