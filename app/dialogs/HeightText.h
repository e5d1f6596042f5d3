#pragma once

#include "core/units/Units.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

// The user's height unit; metres when the setting names none.
inline const CUnits::Unit& UserHeightUnit()
{
    const std::int32_t unit = CUnits::IsHeightUnit(g_units->heightUnit) ? g_units->heightUnit : CUnits::kHeightMetres;
    return CUnits::kHeightUnits[std::size_t(unit)];
}

// A height in the user's height unit, with the unit: "120m", "394ft".
inline QString HeightText(double metres)
{
    std::string text;
    g_units->FormatHeightWithUnit(static_cast<float>(metres), text);
    return QString::fromStdString(text);
}
