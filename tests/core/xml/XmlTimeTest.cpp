#include "core/xml/XmlTime.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlTime, Formats)
{
    EXPECT_EQ(FormatXmlTime(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(FormatXmlTime(1582977600.9), "2020-02-29T12:00:00Z");
    EXPECT_EQ(FormatXmlTime(-0.5), "1969-12-31T23:59:59Z");
    EXPECT_EQ(FormatXmlTime(4102444800), "2100-01-01T00:00:00Z");
}

TEST(XmlTime, Parses)
{
    const std::pair<const char*, double> cases[] = {
        { "2020-02-29T12:00:00.5Z", 1582977600 },
        { "2020-02-29T12:00:00+02:00", 1582977600 },
        { "1970-01-01T00:00:00Z", 0 },
        { "2021-02-29T12:00:00Z", 0 },
        { "2020-13-01T00:00:00Z", 0 },
        { "2020-01-257T00:00:00Z", 0 },
        { "2020-02-29", 0 },
        { "", 0 },
        { "2020-02-28T23:59:59Z", 1582934399 },
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ParseXmlTime(text), seconds) << text;
    EXPECT_EQ(ParseXmlTime(FormatXmlTime(1700000000)), 1700000000);
}

} // namespace
