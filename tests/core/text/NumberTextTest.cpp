/*
 * Checks one number reader for integers and reals under different grammars. A read reports how
 * many characters it took and whether the value fitted the type, and counts as true when a number
 * was found. The tables cover where reading stops, what happens without a number and how values
 * beyond the range saturate.
 */
#include "core/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The settings file's integers: scanf's "%i", wrapped to 32 bits.
TEST(ReadNumber, ReadsIntegersLikeScanfPercentI)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // The prefix selects the base, so 017 is octal and gives 8 + 7 = 15. Reading stops at the
    // first character that does not fit, as in 12abc.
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
        // A value of 99 that is still there after the call shows that a failed read leaves the
        // variable alone.
        std::int64_t value = 99;
        EXPECT_EQ(static_cast<bool>(ReadNumber(c.text, kScanfNumber, value)), c.ok) << c.text;
        // The read itself is 64 bits wide; the cast keeps the low 32. So 4294967296, which is 2 to
        // the power 32, becomes 0, and 0xffffffff becomes -1.
        EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)), c.ok ? c.value : 99) << c.text;
    }
}

TEST(ReadNumber, ReadsRealsLikeScanfPercentLf)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // The comma ends the number, so "2.5,7" gives 2.5, and a lone point without digits is no
    // number.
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
        EXPECT_EQ(static_cast<bool>(ReadNumber(c.text, kScanfNumber, value)), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 99) << c.text;
    }
}

// Each part of a grammar takes only what it allows; the length says where
// the number ended.
TEST(ReadNumber, TakesWhatTheGrammarAllowsAndNoMore)
{
    // kDecimals skips spaces and tabs and takes a plus sign, but stops before exponents and the x
    // of a hex prefix and rejects names such as inf. kNoPlus below also skips a carriage return
    // and refuses the plus.
    constexpr NumberGrammar kDecimals { " \t", true, true };
    constexpr NumberGrammar kNoPlus { " \t\r", false, true, true, true };
    // The length counts skipped blanks and the sign, so " +3.5x" gives 5. An exponent without
    // digits is handed back: "1e+" has length 1. In the same way "0x" without hex digits is just
    // the 0, while 0x1.8p1 is 1.5 times 2, or 3.
    const struct {
        const char* text;
        NumberGrammar grammar;
        std::size_t length; // 0: no number
        double value;
    } cases[] = {
        { " +3.5x", kDecimals, 5, 3.5 },
        { "1e3", kDecimals, 1, 1.0 },
        { "1e3", kScanfNumber, 3, 1000.0 },
        { "2.5E-1,", kScanfNumber, 6, 0.25 },
        { "1e", kScanfNumber, 1, 1.0 },
        { "1e+", kScanfNumber, 1, 1.0 },
        { ".5", kDecimals, 2, 0.5 },
        { "5.", kDecimals, 2, 5.0 },
        { "+5", kNoPlus, 0, 0 },
        { "\r-5 6", kNoPlus, 3, -5.0 },
        { "+-5", kScanfNumber, 0, 0 },
        { "\n1", kDecimals, 0, 0 },
        { "inf", kDecimals, 0, 0 },
        { "-Infinity", kScanfNumber, 9, -HUGE_VAL },
        { "0x1.8p1", kScanfNumber, 7, 3.0 },
        { "0x", kScanfNumber, 1, 0.0 },
        { "0x1.8p1", kDecimals, 1, 0.0 },
    };
    for (const auto& c : cases) {
        double value = 0;
        const NumberRead read = ReadNumber(c.text, c.grammar, value);
        EXPECT_EQ(read.length, c.length) << c.text;
        // True for every row, including those without a number and the spelled-out infinity, which
        // is no overflow.
        EXPECT_TRUE(read.inRange) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // Kept out of the table because NaN is not equal even to itself, so the value comparison would
    // fail.
    double nan = 0;
    EXPECT_EQ(ReadNumber("nan(1)", kNoPlus, nan).length, 6u);
    EXPECT_TRUE(std::isnan(nan));
}

// Beyond the type the value saturates and the read says so.
TEST(ReadNumber, NumbersBeyondTheTypeSaturate)
{
    const std::string manyNines(400, '9');
    // The written exponent alone does not decide the range: 0.001e309 is 1e306 and fits, and
    // 1000e-326 is 1e-323, which a double can still hold as a subnormal. Numbers too small become
    // 0 and keep their sign.
    const struct {
        std::string text;
        double value;
    } reals[] = {
        { manyNines, HUGE_VAL },
        { "-" + manyNines + ".5", -HUGE_VAL },
        { "0." + std::string(400, '0') + "1", 0.0 },
        { "-0." + std::string(400, '0') + "1", -0.0 },
        { "1e400", HUGE_VAL },
        { "-1e-400", -0.0 },
        { "0.001e309", 1e306 },
        { "1000e-326", 1e-323 },
        { "0x1p5000", HUGE_VAL },
        { "0x1p-5000", 0.0 },
    };
    for (const auto& c : reals) {
        double value = 0;
        const NumberRead read = ReadNumber(c.text, kScanfNumber, value);
        EXPECT_EQ(read.length, c.text.size()) << c.text;
        // No row writes a true zero or infinity, so an expected 0 or infinity here always means
        // that the number left the range.
        EXPECT_EQ(read.inRange, !(c.value == 0.0 || std::isinf(c.value))) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        // Needed besides the comparison above, because -0.0 and 0.0 compare equal.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    }

    // Integers stop at the nearest 64-bit limit instead of wrapping: one above INT64_MAX stays
    // INT64_MAX, while INT64_MIN itself is still in range.
    const struct {
        const char* text;
        bool inRange;
        std::int64_t value;
    } integers[] = {
        { "9223372036854775807", true, INT64_MAX },
        { "9223372036854775808", false, INT64_MAX },
        { "-9223372036854775808", true, INT64_MIN },
        { "-99999999999999999999", false, INT64_MIN },
        { "0xFFFFFFFFFFFFFFFFF", false, INT64_MAX },
    };
    for (const auto& c : integers) {
        std::int64_t value = 0;
        const NumberRead read = ReadNumber(c.text, kScanfNumber, value);
        // Out of range is not a failed read, so callers that care have to look at inRange as well.
        EXPECT_TRUE(read) << c.text;
        EXPECT_EQ(read.inRange, c.inRange) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

} // namespace
