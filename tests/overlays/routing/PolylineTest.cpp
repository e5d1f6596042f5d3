#include "overlays/routing/Polyline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DecodePolyline, ReadsPointsExactlyAsLongitudeLatitude)
{
    struct Case {
        const char* text;
        std::vector<PlanePoint> expected;
    };
    const Case cases[] = {
        { "_p~iF~ps|U_ulLnnqC_mqNvxq`@", { { -120.2, 38.5 }, { -120.95, 40.7 }, { -126.453, 43.252 } } },
        { "?|fsia@", { { -179.99999, 0.0 } } },
        { "  ?|fsia@\n", { { -179.99999, 0.0 } } },
        { "_gk|H_qo]gESgER", { { 5.0, 52.0 }, { 5.0001, 52.001 }, { 5.0, 52.002 } } },
        // The edges of the globe.
        { "?~fsia@", { { -180.0, 0.0 } } },
        { "~bidP_gsia@", { { 180.0, -90.0 } } },
    };
    for (const Case& c : cases) {
        std::vector<PlanePoint> points;
        ASSERT_TRUE(DecodePolyline(c.text, points)) << c.text;
        ASSERT_EQ(points.size(), c.expected.size()) << c.text;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, c.expected[i].x) << c.text << " point " << i;
            EXPECT_EQ(points[i].y, c.expected[i].y) << c.text << " point " << i;
        }
    }
}

TEST(DecodePolyline, RefusesMalformedText)
{
    const std::string tooManyGroups = std::string(20, '~').append("?");
    const char* const texts[] = {
        "", // nothing
        "   ", // only blanks
        "_p~iF~ps|U_", // ends inside a value
        "_p~iF", // a lone latitude
        "_mljP_qo]", // 91 degrees north
        "?aogtcA", // longitude beyond 360 degrees
        "?agsia@", // 180.00001 degrees east
        "?_w`fx@", // 300 degrees east
        "?~ddncA", // 359 degrees west
        "? ?", // a blank inside
        "_p~iF~ps|U\x7f?", // a character above '~'
        "?>", // a character below '?'
        tooManyGroups.c_str(), // more groups than a value can hold
        "~~~~~~~??", // eight groups
    };
    for (const char* text : texts) {
        std::vector<PlanePoint> points;
        EXPECT_FALSE(DecodePolyline(text, points)) << '"' << text << '"';
    }
}

} // namespace
