#pragma once

#include <QString>

// A number as the settings dialogs show it, with one decimal: "12.5".
inline QString OneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}
