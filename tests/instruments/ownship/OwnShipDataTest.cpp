/*
 * Checks the calculations behind the own ship's position, motion, compass deviation and altitude
 * by setting fields and calling the update methods directly, with no sentences fed in. The motion
 * tests first store a GPS course and speed, a damped heading or an averaged velocity. They then
 * let SelectSource pick one, which the getters, the selected direction and VelocityChanged depend
 * on. Damping and the altitude filter carry state from call to call, so there the order of calls
 * and the times passed in are part of each case. Times are plain seconds given as arguments, so no
 * clock is needed.
 */
#include "instruments/ownship/OwnShipData.h"
#include "instruments/ownship/OwnShipSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(GPSPosition, IsKnownWithBothCoordinatesFiniteAndTheLatitudeWithinNinety)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        double latitude;
        double longitude;
        bool known;
    };
    // Both poles count as known, and so does 0, 0. Latitude fails just past 90, while longitude is
    // tested here for being missing or not finite, not for a range.
    const Case cases[] = {
        { 52.85, 5.31, true },
        { 90.0, 0.0, true },
        { -90.0, 179.9, true },
        { 0.0, 0.0, true },
        { 90.000001, 5.0, false },
        { -91.0, 5.0, false },
        { kNoCoordinate, kNoCoordinate, false },
        { 52.0, kNoCoordinate, false },
        { kNaN, 5.0, false },
        { 52.0, kNaN, false },
        { kInfinity, 5.0, false },
        { -kInfinity, 5.0, false },
        { 52.0, kInfinity, false },
        { 52.0, -kInfinity, false },
    };
    for (const Case& c : cases) {
        CDataGPSPosition fix;
        fix.latitude = c.latitude;
        fix.longitude = c.longitude;
        EXPECT_EQ(fix.HasPosition(), c.known) << c.latitude << ", " << c.longitude;
    }
}

// The order of preference is GPS course, then compass heading, then averaged course. GPS must be
// faster than 0.3 kn: 0.31 wins even with a heading present, 0.3 does not. The averaged course
// also needs the caller's permission and enough speed: 0.2 kn will do, 0.1 will not. With a
// heading as source the speed comes from the averaging, as GPS is too slow to use.
TEST(SpeedDirection, SourceChoice)
{
    struct Case {
        const char* what;
        float gpsSpeed;
        float heading; // damped heading, kNoAngle for none
        float averagedSpeed;
        bool useAveraged;
        std::int32_t source;
        float speed;
        float direction;
    };
    const Case cases[] = {
        { "GPS moving", 0.31f, 45.0f, 2.0f, true, CDataSpeedDirection::kGPSCourse, 0.31f, 200.0f },
        { "GPS at 0.3 kn with a heading", 0.3f, 45.0f, 2.0f, true, CDataSpeedDirection::kCompassHeading, 2.0f, 45.0f },
        { "no heading, averaged allowed", 0.3f, kNoAngle, 0.2f, true, CDataSpeedDirection::kAveragedCourse, 0.2f,
            120.0f },
        { "no heading, averaged not allowed", 0.3f, kNoAngle, 0.2f, false, CDataSpeedDirection::kNoSource, 0.0f,
            kNoAngle },
        { "averaged too slow", 0.0f, kNoAngle, 0.1f, true, CDataSpeedDirection::kNoSource, 0.0f, kNoAngle },
        { "heading of 900 is none", 0.0f, 900.5f, 0.0f, true, CDataSpeedDirection::kNoSource, 0.0f, kNoAngle },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataSpeedDirection motion;
        // The courses 200, 45 and 120 all differ, so the direction returned shows which source was
        // taken.
        motion.SetCourseSpeed(200.0f, c.gpsSpeed);
        motion.dampedHeading = c.heading;
        // The vectors are filled in for every row, even those without a heading, so an empty
        // selected direction must come from the selection and not from missing input.
        motion.headingDirection = { 0.7f, 0.7f };
        motion.averagedSpeed = c.averagedSpeed;
        motion.averagedCourse = 120.0f;
        motion.averagedDirection = { 0.866f, -0.5f };
        motion.SelectSource(c.useAveraged);
        EXPECT_EQ(motion.source, c.source);
        EXPECT_FLOAT_EQ(motion.GetSpeed(), c.speed);
        EXPECT_FLOAT_EQ(motion.GetDirection(), c.direction);
        const UnitVector expected = c.source == CDataSpeedDirection::kGPSCourse ? motion.gpsDirection
            : c.source == CDataSpeedDirection::kCompassHeading                  ? motion.headingDirection
            : c.source == CDataSpeedDirection::kAveragedCourse                  ? motion.averagedDirection
                                                                                : UnitVector {};
        // Exact comparison works because the chosen vector is expected to be carried over
        // unchanged. Recomputing it from the angle would fail: 45 degrees gives 0.7071, not 0.7.
        EXPECT_EQ(motion.selectedDirection.east, expected.east);
        EXPECT_EQ(motion.selectedDirection.north, expected.north);
    }
}

// At 0.1 kn the speed is stored as 0 and the direction stays empty, yet the course is kept. This
// limit is lower than the 0.3 kn SelectSource asks for, so at 0.11 kn there is a direction that
// may still not be selected.
TEST(SpeedDirection, SlowGPSSpeedHasNoDirection)
{
    CDataSpeedDirection motion;
    motion.SetCourseSpeed(90.0f, 0.1f);
    EXPECT_EQ(motion.gpsSpeed, 0.0f);
    EXPECT_EQ(motion.gpsCourse, 90.0f);
    EXPECT_EQ(motion.gpsDirection.east, 0.0f);
    motion.SetCourseSpeed(90.0f, 0.11f);
    EXPECT_FLOAT_EQ(motion.gpsDirection.east, 1.0f);
    EXPECT_NEAR(motion.gpsDirection.north, 0.0f, 1e-6f);
}

TEST(SpeedDirection, VelocityChangedForTheGPSSourceOnly)
{
    struct Case {
        const char* what;
        float gpsSpeed, gpsCourse, averagedSpeed, averagedCourse;
        bool changed;
    };
    // The margin grows with the speeds: from 6 kn, a drop of 1.5 is tolerated and a drop of 2 is
    // not. In the last row the courses are opposite, but at 1 and 0.5 kn that still counts as no
    // change.
    const Case cases[] = {
        { "steady", 6.0f, 90.0f, 6.0f, 90.0f, false },
        { "turned 90 degrees", 6.0f, 0.0f, 6.0f, 90.0f, true },
        // |6 - 4.5| = 1.5 = (6 + 4.5 + 2) / 8 - 0.0625: not more.
        { "slowing within the margin", 6.0f, 90.0f, 4.5f, 90.0f, false },
        { "slowing beyond the margin", 6.0f, 90.0f, 4.0f, 90.0f, true },
        { "both nearly still", 1.0f, 0.0f, 0.5f, 180.0f, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataSpeedDirection motion;
        motion.SetCourseSpeed(c.gpsCourse, c.gpsSpeed);
        motion.averagedSpeed = c.averagedSpeed;
        motion.averagedCourse = c.averagedCourse;
        // Course and vector must describe the same motion. Courses run clockwise from north, so
        // east is the sine and north the cosine.
        motion.averagedDirection
            = { std::sin(c.averagedCourse * 3.14159265f / 180.0f), std::cos(c.averagedCourse * 3.14159265f / 180.0f) };
        // Every row has a GPS speed above 0.3 kn, so this makes GPS the source; without it
        // VelocityChanged would have nothing to judge.
        motion.SelectSource(false);
        EXPECT_EQ(motion.VelocityChanged(), c.changed);
    }
    CDataSpeedDirection compass;
    compass.dampedHeading = 10.0f;
    compass.averagedSpeed = 5.0f;
    compass.SelectSource(false);
    EXPECT_FALSE(compass.VelocityChanged());
}

// Each step of 0.5 s with a constant of 1 s closes half the remaining gap, the short way round.
// From 359 towards 1 the gap is 2 degrees, giving 0, then 0.5, 0.75 and 0.875. Averaging the plain
// numbers would swing the boat through south.
TEST(SpeedDirection, DampingTurnsThroughNorth)
{
    CDataSpeedDirection motion;
    motion.DampHeading(359.0f, 100.0, 1.0f);
    EXPECT_EQ(motion.dampedHeading, 359.0f) << "the first heading is taken as it is";
    EXPECT_EQ(motion.dampingTimeConstant, 1.0f);
    std::vector<float> headings;
    for (int i = 1; i <= 4; ++i) {
        motion.DampHeading(1.0f, 100.0 + 0.5 * i, 1.0f);
        headings.push_back(motion.dampedHeading);
    }
    // The result has to be wrapped to 0; 360 would fail here.
    EXPECT_FLOAT_EQ(headings[0], 0.0f);
    EXPECT_FLOAT_EQ(headings[1], 0.5f);
    EXPECT_FLOAT_EQ(headings[2], 0.75f);
    EXPECT_FLOAT_EQ(headings[3], 0.875f);
    EXPECT_GT(motion.headingDirection.north, 0.99f);
}

TEST(SpeedDirection, DampingTakesTheHeadingAfterAPauseOrAClockStep)
{
    struct Case {
        const char* what;
        double dt;
        float constant;
        float damped;
    };
    // Blending needs a time step above zero and within the constant: 0.5 of 1 s moves 10 halfway
    // to 20, giving 15. In the other rows the new heading is taken whole, which also avoids
    // dividing by a zero constant.
    const Case cases[] = {
        { "within the constant", 0.5, 1.0f, 15.0f },
        { "after the constant", 1.5, 1.0f, 20.0f },
        { "same time", 0.0, 1.0f, 20.0f },
        { "clock went back", -1.0, 1.0f, 20.0f },
        { "no damping", 0.5, 0.0f, 20.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataSpeedDirection motion;
        motion.DampHeading(10.0f, 50.0, c.constant);
        motion.DampHeading(20.0f, 50.0 + c.dt, c.constant);
        EXPECT_FLOAT_EQ(motion.dampedHeading, c.damped);
        // The stored time follows even a clock that went back, so the next step is measured from
        // the new time.
        EXPECT_EQ(motion.headingTime, 50.0 + c.dt);
    }
}

TEST(SpeedDirection, SmoothingTreats900AndAboveAsNoHeading)
{
    CDataSpeedDirection motion;
    motion.SmoothHeading(-10.0f, 1.0, 1.0f);
    EXPECT_FLOAT_EQ(motion.dampedHeading, 350.0f);
    // Wrapped like the -10 above, 900.5 would become a believable 180.5. It clears the heading and
    // its vector instead.
    motion.SmoothHeading(900.5f, 1.5, 1.0f);
    EXPECT_EQ(motion.dampedHeading, kNoAngle);
    EXPECT_EQ(motion.headingDirection.east, 0.0f);
    EXPECT_EQ(motion.headingDirection.north, 0.0f);
    motion.SmoothHeading(30.0f, 2.0, 1.0f);
    EXPECT_FLOAT_EQ(motion.dampedHeading, 30.0f) << "a heading after none is taken as it is";
}

TEST(CompassDeviation, InterpolatesTheTableAndWrapsAt360)
{
    COwnShipSettings::DeviationTable table {};
    for (std::size_t i = 0; i < 12; ++i)
        table[i] = static_cast<float>(i) - 3.0f; // -3 at 0 degrees ... 8 at 330
    // Entries stand 30 degrees apart, and the thirteenth repeats the first so that headings
    // between 330 and 360 have an upper neighbour.
    table[12] = table[0];
    struct Case {
        float heading;
        float corrected;
    };
    // The heading is wrapped before the lookup, but the corrected result is not: 360 becomes 0 and
    // gives -3, not 357. Likewise -15 is read as 345, and 375 as 15.
    const Case cases[] = {
        { 0.0f, -3.0f },
        { 15.0f, 12.5f }, // halfway between -3 and -2
        { 30.0f, 28.0f },
        { 345.0f, 345.0f + 2.5f }, // halfway between 8 and -3
        { 360.0f, -3.0f }, // read past the table before
        { 375.0f, 12.5f },
        { -15.0f, 345.0f + 2.5f },
        { 720.0f, -3.0f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ApplyCompassDeviation(table, c.heading), c.corrected) << c.heading;
}

TEST(CompassDeviation, SettingTextRoundTrips)
{
    COwnShipSettings::DeviationTable table {};
    table[0] = 1.5f;
    table[11] = -2.25f;
    // Twelve values are written, each followed by a comma. The closing thirteenth is left out, and
    // reading restores it from the first.
    const std::string text = FormatDeviationTable(table);
    EXPECT_EQ(text,
        "1.500000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
        "-2.250000,");
    COwnShipSettings::DeviationTable read {};
    ParseDeviationTable(text, read);
    EXPECT_EQ(read, (COwnShipSettings::DeviationTable { 1.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -2.25f, 1.5f }));

    // Reading stops at the first value that is not a number.
    COwnShipSettings::DeviationTable partial {};
    // The filler 7 shows which entries parsing leaves alone. The 4 after the bad value is not
    // picked up, but the closing entry still follows the new first one.
    partial.fill(7.0f);
    ParseDeviationTable("1, 2,x,4", partial);
    EXPECT_EQ(partial[0], 1.0f);
    EXPECT_EQ(partial[1], 2.0f);
    EXPECT_EQ(partial[2], 7.0f);
    EXPECT_EQ(partial[3], 7.0f);
    EXPECT_EQ(partial[12], 1.0f);
}

TEST(Altitude, ModesOfTheFilter)
{
    // Each case: mode, then two updates at t = 100 and t = 102 with a time
    // constant of 4 s: GPS altitudes 10 and 20, pressures as given.
    struct Case {
        const char* what;
        std::uint32_t mode;
        double pressure;
        double first, second;
    };
    const double p0 = 101.325;
    // Inverts the barometric height formula h = 44330 * (1 - (p / p0)^0.19027) for h = 5.
    const double p2 = 101.325 * std::pow(1.0 - 5.0 / 44330.0, 1.0 / 0.1902663538687809); // 5 m higher
    // Smoothing moves 2 of 4 s, so halfway from 10 to 20, and the offset of 1 is added on top: 16.
    // Terrain mode leaves the preset 123 without adding the offset, while off replaces it with no
    // height.
    const Case cases[] = {
        { "off", CDataAltitude::kOff, 0.0, kNoHeight, kNoHeight },
        { "GPS smoothed", CDataAltitude::kGPSSmoothed, 0.0, 10.0 + 1.0, 15.0 + 1.0 },
        { "blend without a barometer follows the GPS", CDataAltitude::kBlend, 0.0, 10.0 + 1.0, 15.0 + 1.0 },
        { "terrain keeps the output", CDataAltitude::kTerrain, 0.0, 123.0, 123.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataAltitude altitude;
        altitude.mode = c.mode;
        altitude.timeConstant = 4.0;
        // A separate field that has to be set together with the time constant, as 1 / 4.
        altitude.inverseTimeConstant = 0.25;
        altitude.offset = 1.0;
        altitude.altitude = 123.0;
        altitude.Update(10.0, c.pressure, 100.0);
        EXPECT_NEAR(altitude.altitude, c.first, 1e-9);
        altitude.Update(20.0, c.pressure, 102.0);
        EXPECT_NEAR(altitude.altitude, c.second, 1e-9);
        // The last GPS altitude is recorded in all these modes, even when the filter is off.
        EXPECT_EQ(altitude.lastGPSAltitude, 20.0);
    }

    // Barometric: the first reading sets the reference and the altitude.
    CDataAltitude barometric;
    barometric.mode = CDataAltitude::kBarometric;
    barometric.Update(10.0, p0, 100.0);
    EXPECT_NEAR(barometric.altitude, 10.0, 1e-9);
    barometric.Update(30.0, p2, 100.0 + 20.0);
    EXPECT_NEAR(barometric.altitude, 15.0, 1e-6) << "5 m up by the pressure, the GPS ignored";

    // Blend: the GPS minus barometric difference is smoothed.
    CDataAltitude blend;
    blend.mode = CDataAltitude::kBlend;
    blend.timeConstant = 4.0;
    blend.inverseTimeConstant = 0.25;
    blend.Update(10.0, p0, 100.0);
    EXPECT_NEAR(blend.altitude, 10.0, 1e-9);
    blend.Update(19.0, p2, 102.0);
    // Barometric 5 m (a smoothed 0 takes the reading); the difference moves
    // from 10 halfway to 19 - 5 = 14 in 2 of 4 s: 12.
    EXPECT_NEAR(blend.altitude, 12.0 + 5.0, 1e-6);
    // In this mode the filter state is the difference, not an altitude; the barometric 5 m is
    // added back for the output.
    EXPECT_NEAR(blend.filtered, 12.0, 1e-6);
}

} // namespace
