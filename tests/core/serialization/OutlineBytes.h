#pragma once

// Outlines of open branches built byte by byte, for files that the
// program's writer would never produce.

#include "tests/support/ObjectFileBytes.h"

#include <cstdint>
#include <string>

namespace ostrel::test {

// The content of an outline chunk holding only a name and a child count;
// the children's chunks follow it.
inline Bytes Outline(const std::string& name, std::uint32_t count)
{
    return Bytes().Text(name).U32(count);
}

// An outline chunk nested `depth` levels deep, made without recursion:
// every level, unnamed, holds the next one.
inline Bytes NestedOutline(int depth)
{
    constexpr std::uint32_t kLevelBytes = 5 + 4 + 4; // chunk head, empty name, count
    Bytes outline;
    for (int level = 0; level < depth; ++level) {
        const auto below = static_cast<std::uint32_t>(depth - level);
        outline.U8(190).U32(kLevelBytes * below).U32(0).U32(below > 1 ? 1 : 0);
    }
    return outline;
}

} // namespace ostrel::test
