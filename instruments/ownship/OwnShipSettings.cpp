/*
 * Holds the own-ship settings record and converts and applies its compass deviation table. Parsing
 * and interpolation share one rule: entry 12 repeats entry 0, so headings from 330 to 360 need no
 * special case.
 */
#include "instruments/ownship/OwnShipSettings.h"

#include "core/geo/Angles.h"
#include "core/text/StringUtils.h"

#include <cctype>
#include <charconv>
#include <cmath>

COwnShipSettings& OwnShipSettings()
{
    static COwnShipSettings settings;
    return settings;
}

std::string FormatDeviationTable(const COwnShipSettings::DeviationTable& table)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        AppendFormat(text, "%f,", static_cast<double>(table[static_cast<std::size_t>(i)]));
    return text;
}

void ParseDeviationTable(const std::string& text, COwnShipSettings::DeviationTable& table)
{
    const char* position = text.data();
    const char* const end = text.data() + text.size();
    for (std::size_t i = 0; i < 12; ++i) {
        // std::from_chars does not skip leading white space itself.
        while (position < end && std::isspace(static_cast<unsigned char>(*position)))
            ++position;
        double value = 0.0;
        const auto [next, error] = std::from_chars(position, end, value);
        // from_chars also accepts "inf" and "nan", which would spoil every heading interpolated
        // from them. Entries from here on keep their previous values.
        if (error != std::errc() || !std::isfinite(value))
            break;
        table[i] = static_cast<float>(value);
        if (next == end || *next != ',')
            break;
        position = next + 1;
    }
    table[12] = table[0];
}

float ApplyCompassDeviation(const COwnShipSettings::DeviationTable& table, float heading)
{
    if (!std::isfinite(heading))
        return heading;
    const float wrapped = WrapDegrees(heading);
    const int i = static_cast<int>(wrapped / 30.0f);
    // For heading 45, i is 1 and f is 15, so entries 1 and 2 weigh half each. The sum is not
    // wrapped again: 359 with deviation 3 gives 362.
    const float f = wrapped - 30.0f * static_cast<float>(i);
    const auto entry = [&table](int index) { return table[static_cast<std::size_t>(index)]; };
    return wrapped + ((30.0f - f) * entry(i) + f * entry(i + 1)) / 30.0f;
}
