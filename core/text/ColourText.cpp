/*
 * Converts colours to and from '#' hexadecimal text; when reading, the length alone selects the
 * layout, and alpha, where present, comes first.
 */
#include "core/text/ColourText.h"

#include "core/text/StringUtils.h"

#include <QColor>

std::string FormatColourText(const QColor& colour)
{
    return FormatString("#%02X%02X%02X%02X", colour.alpha(), colour.red(), colour.green(), colour.blue());
}

void ParseColourText(std::string_view text, QColor& colour)
{
    if (text.empty() || text.front() != '#')
        return;
    const auto digit = [&](std::size_t i) { return HexDigitValue(text[i]); };
    const auto pair = [&](std::size_t i) { return digit(i) * 16 + digit(i + 1); };
    switch (text.size()) {
    case 4:
        // A single digit is multiplied by 16, not doubled: "#F80" gives red 240, green 128, blue
        // 0, so F stays below 255.
        colour.setRgb(digit(1) * 16, digit(2) * 16, digit(3) * 16, 255);
        break;
    case 5:
        colour.setRgb(digit(2) * 16, digit(3) * 16, digit(4) * 16, digit(1) * 16);
        break;
    case 7:
        colour.setRgb(pair(1), pair(3), pair(5), 255);
        break;
    case 9:
        colour.setRgb(pair(3), pair(5), pair(7), pair(1));
        break;
    default:
        break;
    }
}
