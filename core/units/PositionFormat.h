#pragma once

#include "core/units/Units.h"

#include <string>

// A position format: turns a WGS84 latitude and longitude (degrees, north
// and east positive) into text and parses text back. Each format is one
// static object that registers itself, in front of the earlier ones, in the
// program-wide list walked by FindPositionFormat and the units menu.
class CUnits::PositionFormatType {
public:
    explicit PositionFormatType(const char* formatName);
    // Leaves the list, so that a format made for a while never dangles there.
    virtual ~PositionFormatType();

    PositionFormatType(const PositionFormatType&) = delete;
    PositionFormatType& operator=(const PositionFormatType&) = delete;

    // Writes the position text; false when the text is not a position (off
    // the grid, or a position the format cannot show).
    virtual bool Format(double latitude, double longitude, std::string& text) = 0;
    // True, with both outputs set, when the text was understood.
    virtual bool Parse(const char* text, double& latitude, double& longitude) = 0;

    const std::string& Name() const { return m_name; }

    // The registered formats, the last registered first.
    static PositionFormatType* First();
    PositionFormatType* Next() const { return m_next; }

private:
    PositionFormatType* m_next;
    std::string m_name;
};

// The format whose name equals the name exactly; "Deg,Min" when none does.
CUnits::PositionFormatType* FindPositionFormat(const std::string& name);

// Text shown for a position outside a grid.
inline constexpr const char* kOffGridText = "<off grid>";
