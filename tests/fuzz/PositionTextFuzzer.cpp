// Arbitrary text typed as a position, given to every position format: parsing
// must neither crash nor read outside the text, and a position that parses
// must format without a crash; a latitude/longitude position must parse back
// from its own text.

#include "core/units/PositionFormat.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (auto* format = CUnits::PositionFormatType::First(); format; format = format->Next()) {
        double latitude = 0, longitude = 0;
        if (!format->Parse(text.c_str(), latitude, longitude))
            continue;
        std::string written;
        const bool formatted = format->Format(latitude, longitude, written);
        const std::string& name = format->Name();
        if (name == "Degrees" || name == "Deg,Min" || name == "Deg,Min,Sec") {
            double again1, again2;
            if (!formatted || !format->Parse(written.c_str(), again1, again2))
                std::abort();
        }
    }
    return 0;
}
