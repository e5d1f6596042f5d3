/*
 * Tests sine, cosine and bearing functions that look up whole degrees in a table. Expected values
 * come from the same sine table, with the cosine read as the sine of the complement: cos 30 is row
 * 60.
 */
#include "core/geo/TableTrig.h"
#include "core/geo/GeoTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

TEST(TableTrigTest, SineAndCosineTable)
{
    struct Case {
        float angle, sine, cosine;
    };
    // 29.6 rounds to 30. 900 is still accepted and reduces to 180, while 950 lies beyond the limit
    // and gives zero for both.
    const Case cases[] = {
        { 0, 0, 1 },
        { 30, 0.5f, kSineTable[60] },
        { -30, -0.5f, kSineTable[60] },
        { 90, 1, 0 },
        { 150, 0.5f, -kSineTable[60] },
        { 210, -0.5f, -kSineTable[60] },
        { 360, 0, 1 },
        { 390, 0.5f, kSineTable[60] },
        { -390, -0.5f, kSineTable[60] },
        { 29.6f, 0.5f, kSineTable[60] },
        { 900, 0, -1 },
        { 950, 0, 0 },
    };
    for (const Case& c : cases) {
        float sine, cosine;
        TableSinCosDeg(c.angle, sine, cosine);
        EXPECT_FLOAT_EQ(sine, c.sine) << c.angle;
        EXPECT_FLOAT_EQ(cosine, c.cosine) << c.angle;
        EXPECT_FLOAT_EQ(TableCosDeg(c.angle), c.cosine) << c.angle;
    }
}

TEST(TableTrigTest, HugeAnglesAreReducedAtOnce)
{
    // -10000030 degrees is -27777 turns and -310 degrees, that is 50 degrees.
    float sine, cosine;
    // The angle is below 2^24, so a float holds it exactly.
    TableSinCosDeg(-10000030.0f, sine, cosine);
    EXPECT_FLOAT_EQ(sine, kSineTable[50]);
    EXPECT_FLOAT_EQ(cosine, kSineTable[40]);
    EXPECT_FLOAT_EQ(TableCosDeg(-10000030.0f), kSineTable[40]);
    TableSinCosDeg(10000030.0f, sine, cosine);
    EXPECT_EQ(sine, 0.0f) << "above 900: no value";
}

TEST(TableTrigTest, NonNumbersHaveNoValue)
{
    for (const float angle : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
             -std::numeric_limits<float>::infinity() }) {
        // Starting at 5 shows that the zeros are written by the call.
        float sine = 5, cosine = 5;
        TableSinCosDeg(angle, sine, cosine);
        EXPECT_EQ(sine, 0.0f);
        EXPECT_EQ(cosine, 0.0f);
        EXPECT_EQ(TableCosDeg(angle), 0.0f);
    }
}

TEST(TableTrigTest, WholeDegreeBearingsOfUnitVectors)
{
    // The cosine, or north part, comes first and the sine, or east part, second.
    EXPECT_EQ(TableAtan2Deg(0, -1), 270.0f);
    EXPECT_EQ(TableAtan2Deg(1, 0), 0.0f);
    EXPECT_EQ(TableAtan2Deg(0, 1), 90.0f);
    EXPECT_EQ(TableAtan2Deg(-1, 0), 180.0f);
    EXPECT_EQ(TableAtan2Deg(2, 0), 0.0f) << "magnitudes of 1 or more use row 90";
    for (int bearing = 0; bearing < 360; ++bearing) {
        const double radians = bearing * std::numbers::pi / 180;
        const float angle = TableAtan2Deg(static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians)));
        // The remainder measures the short way round, so 359 against bearing 0 counts as 1 degree.
        const float difference = std::fabs(std::remainder(angle - bearing, 360.0f));
        EXPECT_LE(difference, 1.0f) << bearing;
    }
}

} // namespace
