#include "core/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ParseInt32, ReadsLikeScanfPercentI)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    const Case cases[] = {
        { "42", true, 42 },
        { "  -17", true, -17 },
        { "0x1f", true, 31 },
        { "0X1F", true, 31 },
        { "017", true, 15 },
        { "12abc", true, 12 },
        { "0xffffffff", true, -1 },
        { "0x80000000", true, INT32_MIN },
        { "4294967296", true, 0 },
        { "", false, 0 },
        { "abc", false, 0 },
        { "-", false, 0 },
    };
    for (const Case& c : cases) {
        std::int32_t value = 99;
        EXPECT_EQ(ParseInt32(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 99) << c.text;
    }
}

TEST(ParseDouble, ReadsLikeScanfPercentLf)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        { "0.5", true, 0.5 },
        { " -1.25e2", true, -125.0 },
        { "3", true, 3.0 },
        { "2.5,7", true, 2.5 },
        { "", false, 0 },
        { "x1", false, 0 },
        { ".", false, 0 },
    };
    for (const Case& c : cases) {
        double value = 99;
        EXPECT_EQ(ParseDouble(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 99) << c.text;
    }
}

} // namespace
