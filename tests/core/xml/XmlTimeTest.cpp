/*
 * Checks the conversion between seconds since 1970 and XML date-time text in both directions.
 * Formatting is compared with fixed strings, parsing with tables of text and seconds, and a round
 * trip feeds formatted times back to the parser. Text that gives no time parses to 0, the same
 * value as the start of 1970, so the result alone cannot tell the two apart.
 */
#include "core/xml/XmlTime.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlTime, FormatsToTheMillisecond)
{
    EXPECT_EQ(FormatXmlTime(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(FormatXmlTime(1582977600.9), "2020-02-29T12:00:00.900Z");
    EXPECT_EQ(FormatXmlTime(1582977600.0004), "2020-02-29T12:00:00Z");
    // Rounding has to carry into the whole seconds: .9996 becomes 1.000, which turns 11:59:59 into
    // 12:00:00 with no fraction left to print.
    EXPECT_EQ(FormatXmlTime(1582977599.9996), "2020-02-29T12:00:00Z");
    EXPECT_EQ(FormatXmlTime(1700000000.025), "2023-11-14T22:13:20.025Z");
    EXPECT_EQ(FormatXmlTime(-0.5), "1969-12-31T23:59:59.500Z");
    EXPECT_EQ(FormatXmlTime(4102444800), "2100-01-01T00:00:00Z");
}

TEST(XmlTime, Parses)
{
    // The offset is subtracted to reach UTC, so 14:30 at +0230 is 12:00, and text without a zone
    // counts as UTC. The one-digit hour of +2:00 is not applied as an offset: the result is 12:00
    // UTC, not 10:00.
    const std::pair<const char*, double> cases[] = {
        { "2020-02-29T12:00:00.5Z", 1582977600.5 },
        { "2020-02-29T12:00:00.125", 1582977600.125 },
        { "2020-02-29T14:00:00+02:00", 1582977600 },
        { "2020-02-29T14:30:00+0230", 1582977600 },
        { "2020-02-29T09:00:00-03", 1582977600 },
        { "2020-02-29T07:00:00.75-05:00", 1582977600.75 },
        { "2020-03-01T01:00:00+13:00", 1582977600 },
        { "2020-02-29T12:00:00+2:00", 1582977600 },
        { "1970-01-01T00:00:00Z", 0 },
        { "2021-02-29T12:00:00Z", 0 },
        { "2020-13-01T00:00:00Z", 0 },
        { "2020-01-257T00:00:00Z", 0 },
        { "2020-02-29", 0 },
        { "", 0 },
        { "2020-02-28T23:59:59Z", 1582934399 },
        { "2023-06-01 12:00:00Z", 1685620800 },
        { "2020-02-29 14:00:00+02:00", 1582977600 },
        { "2020-02-29X12:00:00Z", 0 },
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_DOUBLE_EQ(ParseXmlTime(text), seconds) << text;
    // Near 1.7e9 neighbouring doubles lie about 2.4e-7 apart, so the tolerance allows a few such
    // steps but not a lost millisecond.
    for (const double seconds : { 1700000000.0, 1700000000.5, 1700000000.001, 1e9 + 0.999 })
        EXPECT_NEAR(ParseXmlTime(FormatXmlTime(seconds)), seconds, 1e-6) << seconds;
}

TEST(XmlTime, FieldsOutOfRangeGiveNoTime)
{
    // Offsets reach 14:00 either way, and a larger one voids the whole time. Second 60 is accepted
    // and runs on into the next minute, here 2017-01-01T00:00:00.
    const std::pair<const char*, double> cases[] = {
        { "2020-02-29T99:99:99Z", 0 },
        { "2020-02-29T24:00:00Z", 0 },
        { "2020-02-29T-1:00:00Z", 0 },
        { "2020-02-29T12:60:00Z", 0 },
        { "2020-02-29T12:00:61Z", 0 },
        { "2020-02-29T12:00:-1Z", 0 },
        { "2016-12-31T23:59:60Z", 1483228800 }, // a leap second
        { "2020-00-10T12:00:00Z", 0 },
        { "2021-04-31T12:00:00Z", 0 },
        { "2000-02-29T00:00:00Z", 951782400 },
        { "1900-02-29T00:00:00Z", 0 },
        { "2020-02-29T12:00:00+15:00", 0 },
        { "2020-02-29T12:00:00-14:30", 0 },
        { "2020-02-29T12:00:00+1500", 0 },
        { "2020-02-29T12:00:00+02:60", 0 },
        { "2020-03-01T02:00:00+14:00", 1582977600 },
        { "2020-02-29T00:00:00-14:00", 1582984800 },
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_DOUBLE_EQ(ParseXmlTime(text), seconds) << text;
}

} // namespace
