#pragma once

#include "core/units/Units.h"

#include <QString>

#include <string>

// A height in the user's height unit, with the unit: "120m", "394ft".
inline QString HeightText(double metres)
{
    std::string text;
    g_units->FormatHeightWithUnit(static_cast<float>(metres), text);
    return QString::fromStdString(text);
}
