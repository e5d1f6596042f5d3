#include "core/text/NumberText.h"

#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

locale_t CNumericLocale()
{
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

bool ParseInt32(std::string_view text, std::int32_t& value)
{
    const std::string copy { text };
    char* end = nullptr;
    const long long parsed = std::strtoll(copy.c_str(), &end, 0);
    if (end == copy.c_str())
        return false;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(parsed));
    return true;
}

bool ParseDouble(std::string_view text, double& value)
{
    const std::string copy { text };
    char* end = nullptr;
    const double parsed = strtod_l(copy.c_str(), &end, CNumericLocale());
    if (end == copy.c_str())
        return false;
    value = parsed;
    return true;
}
