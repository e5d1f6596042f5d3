#include "core/text/NumberText.h"

#include "core/text/CNumericLocale.h"

#include <cstdlib>
#include <string>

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
