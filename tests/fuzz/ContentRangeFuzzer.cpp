// Arbitrary text as the Content-Range header of a 206 answer: a range that
// parses lies inside its file, its length fits, and it answers a request for
// exactly itself but not one that starts elsewhere.

#include "core/web/ContentRange.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view header(reinterpret_cast<const char*>(data), size);
    const std::optional<ContentRange> range = ParseContentRange(header);
    if (!range)
        return 0;
    if (range->first < 0 || range->last < range->first
        || (range->size != ContentRange::kUnknownSize && range->last >= range->size))
        std::abort();
    if (!range->Answers(range->first, range->Length()) || range->Answers(range->first + 1, range->Length()))
        std::abort();
    return 0;
}
