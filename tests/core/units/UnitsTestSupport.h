#pragma once

#include "core/units/PositionFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::test {

// The degree sign as the formats write it.
inline const std::string kDeg = "\xC2\xB0";

// The registered position format of the name; the test fails when there is
// none of that name.
inline CUnits::PositionFormatType& Format(const char* name)
{
    CUnits::PositionFormatType* format = FindPositionFormat(name);
    EXPECT_EQ(format->Name(), name);
    return *format;
}

} // namespace ostrel::test
