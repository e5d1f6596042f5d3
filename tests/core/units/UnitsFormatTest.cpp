/*
 * Checks the text that CUnits produces for bearings, distances, heights, speeds, temperatures,
 * durations, clock times and the map's scale bar. The tests set the unit fields directly on a
 * CUnits object, pass a value in a fixed base unit (metres, knots or degrees Celsius) and compare
 * the exact string. Durations and clock times come from static functions and do not depend on the
 * chosen units, but clock times depend on the time zone of the process, which their fixture sets
 * first. The tables also pin down rounding, carries and the text given for values that cannot be
 * shown.
 */
#include "core/units/Units.h"
#include "tests/core/units/UnitsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using ostrel::test::kDeg;

class UnitsFormatTest : public ::testing::Test {
protected:
    void SetUp() override { units = CUnits {}; }

    // Magnetic bearings with a known variation.
    void UseMagnetic(float variation)
    {
        // The reference alone is not enough for magnetic bearings. A latitude and longitude of 999
        // mean that no variation has been computed, so a real place has to be set as well. The
        // time may stay at 999.
        units.bearingReference = CUnits::kMagnetic;
        units.magneticVariation = variation;
        units.variationLatitude = 50;
        units.variationLongitude = 0;
    }

    CUnits units;
};

TEST_F(UnitsFormatTest, DefaultsAreStatute)
{
    EXPECT_EQ(units.positionFormat, CUnits::DefaultPositionFormat());
    EXPECT_EQ(units.distanceUnit, CUnits::kMiles);
    EXPECT_EQ(units.smallDistanceUnit, CUnits::kFeet);
    EXPECT_EQ(units.speedUnit, CUnits::kMph);
    EXPECT_EQ(units.heightUnit, CUnits::kHeightFeet);
    EXPECT_EQ(units.bearingReference, CUnits::kTrueNorth);
    EXPECT_EQ(units.temperatureUnit, CUnits::kFahrenheit);
    EXPECT_EQ(units.magneticVariation, 0.0f);
    // 999 lies outside the range of both coordinates and marks a variation that has not been
    // computed yet.
    EXPECT_EQ(units.variationLatitude, 999.0);
    EXPECT_EQ(units.variationLongitude, 999.0);
    EXPECT_EQ(units.variationTime, 999.0);
}

TEST_F(UnitsFormatTest, Bearings)
{
    struct Case {
        float variation; // NaN: true bearings
        float bearing;
        std::string number;
        std::string suffixed;
    };
    const float kTrue = std::nanf("");
    // The number is made by adding 0.4999 and truncating: 359.6 becomes 360.0999, so 360, which is
    // written as 000. An easterly variation is positive and is subtracted: 2 - 5 = -3, shown as
    // 357, while 358 + 5 = 363 is shown as 003. Inputs are brought into one turn, so 900 - 720 =
    // 180. A value that is no bearing gives an empty number but keeps its suffix.
    const Case cases[] = {
        { kTrue, 359.6f, "000", "000" + kDeg + "T" },
        { kTrue, 359.4f, "359", "359" + kDeg + "T" },
        { kTrue, 0.0f, "000", "000" + kDeg + "T" },
        { kTrue, 45.6f, "046", "046" + kDeg + "T" },
        { kTrue, 45.5f, "045", "045" + kDeg + "T" }, // 0.4999 is added before truncation
        { kTrue, 950.0f, "", kDeg + "T" },
        { kTrue, std::nanf(""), "", kDeg + "T" },
        { kTrue, -90.0f, "270", "270" + kDeg + "T" },
        // Beyond 900 either way, or not finite, is no bearing.
        { kTrue, 900.0f, "180", "180" + kDeg + "T" },
        { kTrue, -900.0f, "180", "180" + kDeg + "T" },
        { kTrue, 900.5f, "", kDeg + "T" },
        { kTrue, -900.5f, "", kDeg + "T" },
        { kTrue, -1e30f, "", kDeg + "T" },
        { kTrue, INFINITY, "", kDeg + "T" },
        { kTrue, -INFINITY, "", kDeg + "T" },
        { 5.0f, 2.0f, "357", "357" + kDeg + "M" },
        { -5.0f, 358.0f, "003", "003" + kDeg + "M" },
        { 5.0f, 950.0f, "", kDeg + "M" },
    };
    for (const Case& c : cases) {
        // Starts afresh for each case, because UseMagnetic() would otherwise leave the next true
        // bearing magnetic.
        units = CUnits {};
        if (!std::isnan(c.variation))
            UseMagnetic(c.variation);
        std::string text = "old";
        units.FormatBearing(c.bearing, text);
        EXPECT_EQ(text, c.number) << c.bearing;
        // The string still holds the bare number, so this also shows that the second call replaces
        // the old text.
        units.FormatBearingWithSuffix(c.bearing, text);
        EXPECT_EQ(text, c.suffixed) << c.bearing;
    }
}

TEST_F(UnitsFormatTest, MagneticWithoutAKnownVariationStaysTrue)
{
    // The place is still 999, so the variation of 5 must be neither applied nor labelled: 2
    // degrees stays 002 with a T, where a known variation would give 357 with an M.
    units.bearingReference = CUnits::kMagnetic;
    units.magneticVariation = 5.0f;
    std::string text;
    units.FormatBearingWithSuffix(2.0f, text);
    EXPECT_EQ(text, "002" + kDeg + "T");
    EXPECT_EQ(std::string(units.GetBearingSuffix()), kDeg + "T");
    UseMagnetic(5.0f);
    EXPECT_EQ(std::string(units.GetBearingSuffix()), kDeg + "M");
}

TEST_F(UnitsFormatTest, DistancesInEveryUnit)
{
    struct Case {
        int unit;
        float metres;
        const char* number;
        const char* unitName;
    };
    // Short distances change to the small unit. 150 m is 0.081 NM and is shown as 164 yds, while
    // 200 m is 0.108 NM and stays in miles. About three digits are kept: two decimals below 10,
    // one below 100 and none from there on, as in 1.00, 10.0 and 100.
    const Case cases[] = {
        { CUnits::kNauticalMiles, 0.0f, "0.00", "yds" },
        { CUnits::kNauticalMiles, 200.0f, "0.11", "NM" },
        { CUnits::kNauticalMiles, 150.0f, "164", "yds" },
        { CUnits::kNauticalMiles, 1852.0f, "1.00", "NM" },
        { CUnits::kNauticalMiles, 18520.0f, "10.0", "NM" },
        { CUnits::kNauticalMiles, 185200.0f, "100", "NM" },
        { CUnits::kMiles, 1609.344f, "1.00", "Mi" },
        { CUnits::kMiles, 100.0f, "328", "ft" },
        { CUnits::kMiles, 3.0f, "9.84", "ft" },
        { CUnits::kKilometres, 99.0f, "99.0", "m" },
        { CUnits::kKilometres, 2500.0f, "2.50", "km" },
        { CUnits::kKilometres, 123456.0f, "123", "km" },
        { CUnits::kMetres, 0.05f, "0.05", "m" },
        { CUnits::kMetres, 12.34f, "12.3", "m" },
        { CUnits::kFeet, 10.0f, "32.8", "ft" },
        { CUnits::kYards, 1000.0f, "1094", "yds" },
    };
    for (const Case& c : cases) {
        units.distanceUnit = c.unit;
        // FormatDistance() takes the small unit from its own field, so it has to follow the
        // distance unit; otherwise a metric case would show its short distances in feet.
        units.smallDistanceUnit = CUnits::SmallDistanceUnitFor(c.unit);
        std::string number, unitName;
        units.FormatDistance(c.metres, number, unitName);
        EXPECT_EQ(number, c.number) << c.metres << " m in unit " << c.unit;
        EXPECT_EQ(unitName, c.unitName) << c.metres << " m in unit " << c.unit;
        std::string withUnit;
        units.FormatDistanceWithUnit(c.metres, withUnit);
        // Distances put a blank before the unit. Heights and speeds do not, as "41ft" and
        // "12.3kts" show below.
        EXPECT_EQ(withUnit, std::string(c.number) + " " + c.unitName);
    }
}

TEST_F(UnitsFormatTest, DistancesInTheLargeUnit)
{
    struct Case {
        int unit;
        float metres;
        const char* text;
    };
    // This form stays in the chosen unit however short the distance is, and drops trailing zeros:
    // 1852 m is "1", not "1.00". 1234.5 m is 0.6666 NM and gives "0.667". Large values are written
    // out in whole units, so 1234.567 km gives "1235" and not an exponent. A negative distance
    // gives "0".
    const Case cases[] = {
        { CUnits::kNauticalMiles, 0.5f, "0" },
        { CUnits::kNauticalMiles, 1852.0f, "1" },
        { CUnits::kNauticalMiles, 1234.5f, "0.667" },
        { CUnits::kKilometres, 12345.0f, "12.3" },
        { CUnits::kKilometres, 1234567.0f, "1235" },
        { CUnits::kMetres, 999.0f, "999" },
        { CUnits::kMiles, -5.0f, "0" },
    };
    for (const Case& c : cases) {
        units.distanceUnit = c.unit;
        std::string text;
        units.FormatDistanceLargeUnit(c.metres, text);
        EXPECT_EQ(text, c.text) << c.metres << " m in unit " << c.unit;
    }
}

TEST_F(UnitsFormatTest, HeightsAndDepths)
{
    struct Case {
        int unit;
        float metres;
        const char* number;
        const char* withUnit;
    };
    // Heights at or below -9999 and NaN count as unknown and give dashes without a unit. Sizes
    // below 10 get one decimal and larger ones none, judged after conversion and without the sign:
    // 12.4 m is 40.7 ft and prints as 41, and -9.5 keeps its decimal while -12 has none.
    const Case cases[] = {
        { CUnits::kHeightFeet, -9999.0f, "---", "---" },
        { CUnits::kHeightFeet, -10000.0f, "---", "---" },
        { CUnits::kHeightMetres, std::nanf(""), "---", "---" },
        { CUnits::kHeightMetres, 0.004f, "0.0", "0.0m" },
        { CUnits::kHeightMetres, -0.004f, "0.0", "-0.0m" },
        { CUnits::kHeightFeet, 12.4f, "41", "41ft" },
        { CUnits::kHeightMetres, 9.94f, "9.9", "9.9m" },
        { CUnits::kHeightMetres, -12.0f, "-12", "-12m" },
        { CUnits::kHeightMetres, -9.5f, "-9.5", "-9.5m" },
        { CUnits::kFathoms, 18.288f, "10", "10fathom" },
        { CUnits::kFathoms, 5.0f, "2.7", "2.7fathom" },
    };
    for (const Case& c : cases) {
        units.heightUnit = c.unit;
        std::string text;
        units.FormatHeight(c.metres, text);
        EXPECT_EQ(text, c.number) << c.metres << " m in unit " << c.unit;
        units.FormatHeightWithUnit(c.metres, text);
        EXPECT_EQ(text, c.withUnit) << c.metres << " m in unit " << c.unit;
    }
}

TEST_F(UnitsFormatTest, Speeds)
{
    struct Case {
        int unit;
        float knots;
        const char* number;
        const char* withUnit;
    };
    // The input is in knots whatever the unit. The number of decimals follows the converted value:
    // 1 knot is 0.514 m/s and gets two decimals, 10 knots is 5.14 m/s and gets one. For negative
    // speeds the size decides, or -6 would count as less than 1 and print as -6.00.
    const Case cases[] = {
        { CUnits::kKnots, 0.9f, "0.90", "0.90kts" },
        { CUnits::kKnots, 12.34f, "12.3", "12.3kts" },
        { CUnits::kMph, 10.0f, "11.5", "11.5mph" },
        { CUnits::kKmh, 10.0f, "18.5", "18.5km/h" },
        { CUnits::kMetresPerSecond, 1.0f, "0.51", "0.51m/s" },
        { CUnits::kMetresPerSecond, 10.0f, "5.1", "5.1m/s" },
        { CUnits::kKnots, 0.0f, "0.00", "0.00kts" },
        // Negative speeds (a speed made good away from the mark) by size.
        { CUnits::kKnots, -6.0f, "-6.0", "-6.0kts" },
        { CUnits::kKnots, -0.5f, "-0.50", "-0.50kts" },
    };
    for (const Case& c : cases) {
        units.speedUnit = c.unit;
        std::string text;
        units.FormatSpeed(c.knots, text);
        EXPECT_EQ(text, c.number) << c.knots << " kn in unit " << c.unit;
        units.FormatSpeedWithUnit(c.knots, text);
        EXPECT_EQ(text, c.withUnit) << c.knots << " kn in unit " << c.unit;
    }
}

TEST_F(UnitsFormatTest, Temperatures)
{
    std::string text;
    units.FormatTemperature(20.0f, text);
    EXPECT_EQ(text, "68.0");
    EXPECT_EQ(std::string(units.GetTemperatureUnit()), kDeg + "F");
    units.temperatureUnit = CUnits::kCelsius;
    // The value lies exactly halfway between two printed values and is exact in binary, so the
    // usual rounding to the even digit gives -3.2 and not -3.3.
    units.FormatTemperature(-3.25f, text);
    EXPECT_EQ(text, "-3.2");
    EXPECT_EQ(std::string(units.GetTemperatureUnit()), kDeg + "C");
}

TEST(UnitsDurationTest, WithSeconds)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // The value is rounded to whole seconds before a layout is chosen, so 59.6 already prints as
    // 1:00. From ten hours on the seconds are dropped and the minutes rounded: 36030 is 30 seconds
    // past and stays at 10h:00, 36031 moves to 10h:01. Carries may run all the way up: 86399 is
    // 23:59:59 and becomes 1D 0h:00.
    const Case cases[] = {
        { 0, "0s" },
        { 59.4, "59s" },
        { 59.6, "1:00" },
        { 61, "1:01" },
        { 3599.4, "59:59" },
        { 3599.6, "1:00:00" },
        { 3725, "1:02:05" },
        { 35999, "9:59:59" },
        { 36000, "10h:00" },
        { 36030, "10h:00" },
        { 36031, "10h:01" },
        { 39585, "11h:00" }, // 10 h 59 min 45 s: the rounded minute carries
        { 86399, "1D 0h:00" },
        { 90061, "1D 1h:01" },
        { 86400 + 23 * 3600 + 59 * 60 + 45, "2D 0h:00" },
        { -5, "Negative 5s" },
        { -39585, "Negative 11h:00" },
        { std::nan(""), "---" },
        { INFINITY, "---" },
    };
    for (const Case& c : cases) {
        std::string text;
        CUnits::FormatDuration(c.seconds, text);
        EXPECT_EQ(text, c.text) << c.seconds;
    }
}

TEST(UnitsDurationTest, WithoutSeconds)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Minutes are rounded to the nearest: 89 seconds is 1.48 minutes and gives 0h:01, and two days
    // less ten seconds carries into 2D 0h:00. A negative duration still shows its seconds here.
    const Case cases[] = {
        { 0, "0h:00" },
        { 59, "0h:01" },
        { 89, "0h:01" },
        { 3725, "1h:02" },
        { 3599.6, "1h:00" },
        { 3599, "1h:00" }, // 59.98 minutes carry into the hour
        { 39585, "11h:00" },
        { 90061, "1D 1h:01" },
        { 86400 * 2 - 10, "2D 0h:00" },
        { -5, "Negative 5s" },
    };
    for (const Case& c : cases) {
        std::string text;
        CUnits::FormatDurationNoSeconds(c.seconds, text);
        EXPECT_EQ(text, c.text) << c.seconds;
    }
}

class UnitsClockTest : public ::testing::Test {
protected:
    // Five hours behind UTC, all year.
    void SetUp() override
    {
        // In this notation a positive number lies west of Greenwich, and without a second zone
        // name there is no summer time. The C library takes up the new value with tzset().
        setenv("TZ", "EST5", 1);
        tzset();
    }

    static double Utc(int hour, int minute, int second)
    {
        // The seconds are an int, so a fraction has to be added to the result, as in Utc(22, 59,
        // 59) + 0.9.
        return 1767225600.0 + hour * 3600 + minute * 60 + second; // 2026-01-01 00:00 UTC
    }
};

TEST_F(UnitsClockTest, TwelveHourClock)
{
    struct Case {
        double time;
        const char* text;
    };
    // Local time is five hours less: 05:05 UTC is 00:05, which a twelve-hour clock writes as
    // 12:05am, and 17:30 UTC is 12:30pm. 04:59 UTC falls on the evening before.
    const Case cases[] = {
        { Utc(5, 5, 0), "12:05am" },
        { Utc(17, 30, 0), "12:30pm" },
        { Utc(18, 7, 59.9), "1:07pm" },
        { Utc(6, 0, 0), "1:00am" },
        { Utc(16, 59, 0), "11:59am" },
        { Utc(4, 59, 0), "11:59pm" },
        { Utc(18, 7, 0) + 0.999, "1:07pm" },
    };
    for (const Case& c : cases) {
        std::string text;
        CUnits::FormatClockTime(c.time, text);
        EXPECT_EQ(text, c.text) << c.time;
    }
    std::string text;
    // Far beyond what the C time functions can turn into a date, so it must give dashes.
    CUnits::FormatClockTime(1e300, text);
    EXPECT_EQ(text, "---");
}

TEST_F(UnitsClockTest, TwentyFourHourClockWithSeconds)
{
    std::string text;
    CUnits::FormatClockTimeSeconds(Utc(5, 5, 9), text);
    EXPECT_EQ(text, "00:05:09");
    // The fraction is cut off, not rounded; rounding would show 18:00:00 before that second has
    // begun.
    CUnits::FormatClockTimeSeconds(Utc(22, 59, 59) + 0.9, text);
    EXPECT_EQ(text, "17:59:59");
    CUnits::FormatClockTimeSeconds(std::nan(""), text);
    EXPECT_EQ(text, "---");
}

TEST_F(UnitsFormatTest, ScaleBar)
{
    struct Case {
        int unit;
        double nmPerPixel;
        int maxPixels;
        const char* label;
        int length;
    };
    // The labels are 1, 2 or 5 times a power of ten, and the bar stays shorter than the limit. At
    // 0.013 NM per pixel, 100 pixels cover 1.3 NM, so the label is 1 NM and the length 1 / 0.013 =
    // 76.9, cut to 76. At 1.0 the limit is exactly 100 NM, and the next smaller step, 50, is
    // taken.
    const Case cases[] = {
        { CUnits::kNauticalMiles, 1.0, 100, "50 NM", 50 },
        { CUnits::kNauticalMiles, 0.01, 100, "0.5 NM", 50 },
        { CUnits::kNauticalMiles, 0.013, 100, "1 NM", 76 },
        { CUnits::kNauticalMiles, 0.0001, 100, "20 yds", 98 },
        { CUnits::kKilometres, 0.001, 200, "0.2 km", 107 },
        { CUnits::kKilometres, 0.0001, 200, "20 m", 107 },
        { CUnits::kKilometres, 100.0, 100, "10000 km", 53 },
        { CUnits::kMiles, 0.5, 150, "50 Mi", 86 },
        { CUnits::kMetres, 1e-5, 100, "1 m", 53 },
    };
    for (const Case& c : cases) {
        units.distanceUnit = c.unit;
        units.smallDistanceUnit = CUnits::SmallDistanceUnitFor(c.unit);
        std::string label;
        EXPECT_EQ(units.ScaleBar(c.nmPerPixel, label, c.maxPixels), c.length) << c.nmPerPixel;
        EXPECT_EQ(label, c.label) << c.nmPerPixel;
    }

    std::string label = "kept";
    // A scale that is zero, negative, NaN or extreme returns 0 and leaves the label alone. Having
    // no room differs: with 0 pixels the length is also 0, but the label is overwritten with "0".
    for (const double scale : { 0.0, 1e-21, 1e21, std::nan(""), -1.0 }) {
        EXPECT_EQ(units.ScaleBar(scale, label, 100), 0);
        EXPECT_EQ(label, "kept");
    }
    EXPECT_EQ(units.ScaleBar(1.0, label, 0), 0);
    EXPECT_EQ(label, "0");
}

} // namespace
