#pragma once

#include <string>
#include <string_view>

class QColor;

// "#AARRGGBB" in upper-case hexadecimal.
std::string FormatColourText(const QColor& colour);

// Reads "#RGB", "#ARGB" (each digit times 16), "#RRGGBB" or "#AARRGGBB"
// (alpha 255 when not given) into the colour; any other text leaves it
// unchanged. A character that is not a hexadecimal digit counts as 0.
void ParseColourText(std::string_view text, QColor& colour);
