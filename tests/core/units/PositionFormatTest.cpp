/*
 * Checks how positions are turned into text and back. The first tests walk the linked registry of
 * formats, look formats up by name and feed the parsers good texts with something left over. The
 * latitude and longitude tests then run tables through Format() and Parse(), and one of them sends
 * the written text back through the parser. The last test reads single angles with ParseAngle(),
 * which reports the hemisphere letter apart from the number. The tests change no shared state, so
 * they can run in any order.
 */
#include "core/units/PositionFormat.h"
#include "core/units/LatLonFormat.h"
#include "tests/core/units/UnitsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ostrel::test::Format;
using ostrel::test::kDeg;

// Three bytes long in the string, so a parser that takes one byte per mark would leave two unread
// and refuse the text.
const std::string kPrime = "\xE2\x80\xB2";
const std::string kDoublePrime = "\xE2\x80\xB3";

TEST(PositionFormatRegistryTest, ListsTheFormatsInMenuOrder)
{
    std::vector<std::string> names;
    // The registry is a linked list that ends with null. The comparison covers names, count and
    // order, so adding or moving a format means changing the expected list here and in the
    // settings menu test.
    for (auto* format = CUnits::PositionFormatType::First(); format; format = format->Next())
        names.push_back(format->Name());
    EXPECT_EQ(names,
        (std::vector<std::string> { "UTM/WGS84 bands", "UTM on WGS84", "British National Grid", "NZTM", "MGRS",
            "Irish Grid", "Degrees", "Deg,Min,Sec", "Deg,Min" }));
}

TEST(PositionFormatRegistryTest, UnknownNamesFindDegMin)
{
    // The lookup is exact: a different case or a trailing blank is enough to miss. A miss yields
    // Deg,Min and not null, so the result can be used at once.
    for (const char* name : { "Deg,min", "", "deg,min", "Deg,Min " })
        EXPECT_EQ(FindPositionFormat(name)->Name(), "Deg,Min") << '"' << name << '"';
    EXPECT_EQ(FindPositionFormat("Deg,Min"), CUnits::DefaultPositionFormat());
    // Shows that a known name is really found; a lookup that returned the default for everything
    // would pass the checks above.
    EXPECT_EQ(FindPositionFormat("NZTM")->Name(), "NZTM");
}

// Each format reads its whole text: a position followed by anything the
// format does not read is not a position.
TEST(PositionFormatRegistryTest, TextLeftUnreadIsNoPosition)
{
    struct Case {
        const char* format;
        std::string valid;
        std::vector<std::string> rejected;
    };
    // Among the rejected texts are good positions with one extra character, decimals where the
    // format takes whole digits, and digit groups of unequal length: "TQ 30 1803" has two digits
    // against four. "8O3" holds a letter O in place of the zero.
    const Case cases[] = {
        { "Deg,Min", "51" + kDeg + "30.000'N, 0" + kDeg + "07.650'W",
            { "51" + kDeg + "30.000'N, 0" + kDeg + "07.650'W.", "51" + kDeg + "30.000'N, 0" + kDeg + "07.650'W 5",
                "51" + kDeg + "30.000'N, 0" + kDeg + "07.650'W" + kDeg } },
        { "UTM on WGS84", "31N 500000E 1000000N",
            { "31N 500000E 1000000N x", "31N 500000E 1000000.5N", "31N 500000E 1000000NN", "31N 500000E 1000000 5",
                "31N 500000E 1000000E" } },
        { "UTM/WGS84 bands", "31U 500000E 5700000",
            { "31U 500000E 5700000.5", "31U 500000E 5700000N 1", "31U 500000E 5700000 S" } },
        { "NZTM", " 1748735.5 5427916 ", { "1748735 5427916 9", "1748735 5427916x", "1748735 5427916,5" } },
        { "British National Grid", "TQ-301/803",
            { "TQ 301 803 12", "TQ 301 803x", "TQ 301 803 N", "TQ 3.01 803", "TQ 30 1803", "TQ 301 8O3 1" } },
        { "Irish Grid", "O 15904 34671", { "O 15904 34671 x", "O 15904 34671.", "O 159 04 34671", "O 1590 4.3467" } },
        { "MGRS", "33U XP 04 52", { "33UXP0452!", "33UXP04.52", "33U XP 04 52 :" } },
    };
    for (const Case& c : cases) {
        // Left unset because only the return value is checked in this test.
        double lat, lon;
        EXPECT_TRUE(Format(c.format).Parse(c.valid.c_str(), lat, lon)) << c.format << ": " << c.valid;
        for (const std::string& text : c.rejected)
            EXPECT_FALSE(Format(c.format).Parse(text.c_str(), lat, lon)) << c.format << ": " << text;
    }
}

TEST(LatLonFormatTest, FormatsInEachStyle)
{
    struct Case {
        const char* format;
        double lat, lon;
        std::string text;
    };
    // Rounding has to carry upwards. For 10.99999999 the minutes are 59.9999994, which print as
    // 60.000, so the text must become 11 degrees 00.000. For 179.99999 the seconds are 59.964,
    // which round to 60.0 and carry through the minutes into 180 degrees. The plain case splits
    // 0.1275 degrees into 7.65 minutes, or 7 minutes 39 seconds.
    const Case cases[] = {
        { "Deg,Min", 51.5, -0.1275, "51" + kDeg + "30.000'N, 0" + kDeg + "07.650'W" },
        { "Deg,Min,Sec", 51.5, -0.1275, "51" + kDeg + "30'00.0\"N, 0" + kDeg + "7'39.0\"W" },
        { "Degrees", 51.5, -0.1275, "51.50000" + kDeg + "N,  0.12750" + kDeg + "W" },
        { "Deg,Min", 10.99999999, 0.0, "11" + kDeg + "00.000'N, 0" + kDeg + "00.000'E" },
        { "Deg,Min,Sec", 10.999999, 179.99999, "11" + kDeg + "0'00.0\"N, 180" + kDeg + "0'00.0\"E" },
        { "Deg,Min,Sec", -33.5125, 151.25, "33" + kDeg + "30'45.0\"S, 151" + kDeg + "15'00.0\"E" },
        { "Degrees", -90.0, -180.0, "90.00000" + kDeg + "S, 180.00000" + kDeg + "W" },
        { "Deg,Min", 0.0, 0.0, "0" + kDeg + "00.000'N, 0" + kDeg + "00.000'E" },
        // A negative zero is written without a minus.
        { "Degrees", -0.0, -0.0, " 0.00000" + kDeg + "N,  0.00000" + kDeg + "E" },
        { "Deg,Min", -0.0, -0.0, "0" + kDeg + "00.000'N, 0" + kDeg + "00.000'E" },
        { "Deg,Min,Sec", -0.0, -0.0, "0" + kDeg + "0'00.0\"N, 0" + kDeg + "0'00.0\"E" },
        // Seconds of exactly 59.95 print as 60.0 unless carried.
        { "Deg,Min,Sec", 0.01665277777777778, 0.0, "0" + kDeg + "1'00.0\"N, 0" + kDeg + "0'00.0\"E" },
    };
    for (const Case& c : cases) {
        // Starts with other content, so a formatter that appends instead of replacing is caught.
        std::string text = "old";
        EXPECT_TRUE(Format(c.format).Format(c.lat, c.lon, text));
        EXPECT_EQ(text, c.text) << c.format << " " << c.lat << "," << c.lon;
    }
}

TEST(LatLonFormatTest, PositionsThatAreNotNumbersAreNotFormatted)
{
    std::string text;
    EXPECT_FALSE(Format("Deg,Min").Format(std::nan(""), 0.0, text));
    // Finite numbers are refused too when they lie far outside the range of an angle. A value like
    // 1e300 would not even fit an integer count of degrees.
    EXPECT_FALSE(Format("Degrees").Format(999.0, 999.0, text));
    EXPECT_FALSE(Format("Deg,Min,Sec").Format(1e300, 1e300, text));
}

TEST(LatLonFormatTest, ParsesTextsOfEveryStyle)
{
    struct Case {
        std::string text;
        double lat, lon;
    };
    // All three formats read each of these texts, so the style chosen for output does not limit
    // what can be typed. The sign has to come from the text: in -0 degrees 30 minutes the test -0
    // < 0 is false, yet the result must be -0.5. With seconds, 51 30 36 is 51 + 0.5 + 0.01 =
    // 51.51.
    const Case cases[] = {
        { "51" + kDeg + "30.000'N, 0" + kDeg + "07.650'W", 51.5, -0.1275 },
        { "51" + kDeg + "30'00.0\"N, 0" + kDeg + "7'39.0\"W", 51.5, -0.1275 },
        { "51.50000" + kDeg + "N,  0.12750" + kDeg + "W", 51.5, -0.1275 },
        { "51.5 -0.1275", 51.5, -0.1275 },
        { "51 30.5N, 1 2W", 51 + 30.5 / 60, -(1 + 2.0 / 60) }, // the comma separates
        { "-51" + kDeg + "30.0',0" + kDeg + "0.0'", -51.5, 0.0 }, // the minus negates the whole angle
        { "-0" + kDeg + "30', -0" + kDeg + "30'", -0.5, -0.5 },
        { "33 30 45 S, 151 15 E", -(33 + 30.0 / 60 + 45.0 / 3600), 151.25 },
        { "51 30'.5 N, 0 7'.65 W", 51 + 30.5 / 60, -(7.65 / 60) }, // minute mark before the decimals
        { "51 30\x92.5 N, 0 7\x92.65 W", 51 + 30.5 / 60, -(7.65 / 60) },
        { "  12.25n  , 170.5e", 12.25, 170.5 },
        { "-89, 360", -89.0, 360.0 },
        { "+10.5, +20.25", 10.5, 20.25 },
        // Primes as pasted from web pages, and seconds marked by two apostrophes.
        { "51" + kDeg + "30" + kPrime + "36" + kDoublePrime + "N, 0" + kDeg + "07" + kPrime + "39" + kDoublePrime + "W",
            51.51, -0.1275 },
        { "51" + kDeg + " 30" + kPrime + " 36" + kDoublePrime + " N 0" + kDeg + " 7" + kPrime + " 39" + kDoublePrime
                + " W",
            51.51, -0.1275 },
        { "51 30" + kPrime + ".5 N, 0 7" + kPrime + ".65 W", 51 + 30.5 / 60, -(7.65 / 60) },
        { "51" + kDeg + "30'36''N, 0" + kDeg + "07'39''W", 51.51, -0.1275 },
        { "51:30:36 N, 0:07:39 W", 51.51, -0.1275 },
        { "51 59.999, 0 0 59.9", 51 + 59.999 / 60, 59.9 / 3600 },
    };
    for (const char* name : { "Deg,Min", "Deg,Min,Sec", "Degrees" }) {
        for (const Case& c : cases) {
            double lat = 0, lon = 0;
            // Stops the test on a failed parse, since the comparisons below would then look at
            // values that mean nothing.
            ASSERT_TRUE(Format(name).Parse(c.text.c_str(), lat, lon)) << name << ": " << c.text;
            EXPECT_NEAR(lat, c.lat, 1e-12) << name << ": " << c.text;
            EXPECT_NEAR(lon, c.lon, 1e-12) << name << ": " << c.text;
        }
    }
}

TEST(LatLonFormatTest, RejectsWhatIsNotAPosition)
{
    // The C number functions accept nan and inf, and 1e999 overflows to infinity, so a parser has
    // to check for finite values as well as for digits. The limits themselves are allowed: "-89,
    // 360" is among the accepted texts.
    const std::string rejected[] = {
        "",
        "51.5", // no separator
        "51.5x-0.1", // no comma, no blank after a digit
        "89.5, 0", // latitude beyond 89
        "-89.01, 0",
        "45, 361", // longitude beyond 360
        "51.5E, 0.1W", // a longitude letter on the latitude
        "51.5N, 0.1S", // a latitude letter on the longitude
        "51 30.5N 1 2W", // no comma: splits after "51", leaving N on the longitude
        "N, W", // no numbers
        "abc, def",
        "nan, 0",
        "inf, 0",
        "10, 1e999",
        // Comma decimals: the second comma, the minus on the minutes and
        // 1275 seconds each make this no position.
        "51,5 -0,1275",
        "51.5, 0.1275, 3",
        "51 60, 0", // minutes and seconds lie below 60
        "51 30 60, 0",
        "51 -30, 0", // and are never negative
        "51 30 -0, 0",
        "0, 1 -0.5",
        // Characters left unread.
        "51" + kDeg + "30.000'N x, 0" + kDeg + "07.650'W",
        "51" + kDeg + "30.000'N, 0" + kDeg + "07.650'W 3",
        "51" + kDeg + "30.000'NN, 0" + kDeg + "07.650'W",
        "51" + kDeg + "30" + kDeg + ", 0",
        "51.5, 0.1 2 3 4",
        "51.5 N S, 0",
        "51.5x, 0",
        "51.5, 0.1275W W",
        "51.5, 0.1275Q",
        "51 30'' 15, 0", // each mark after its own number
        "51" + kDeg + "30\"N, 0",
    };
    for (const std::string& text : rejected) {
        double lat = 0, lon = 0;
        EXPECT_FALSE(FindPositionFormat("Deg,Min")->Parse(text.c_str(), lat, lon)) << text;
    }
    double lat, lon;
    // A null text is reported as no position and is not dereferenced.
    EXPECT_FALSE(FindPositionFormat("Deg,Min")->Parse(nullptr, lat, lon));
}

TEST(LatLonFormatTest, RoundTripsThroughEachStyle)
{
    // The tiny pair rounds to zero in each style, an error of 1e-6 degrees that stays within the
    // smallest tolerance, 5e-6. Latitudes stay inside 89 degrees because Parse() refuses more,
    // although Format() also writes -90.
    const double positions[][2]
        = { { 51.5, -0.1275 }, { -33.8688, 151.2093 }, { 0.000001, -0.000001 }, { 88.9999, 179.5 }, { -0.0, -0.0 } };
    const struct {
        const char* name;
        // Half a unit of the last printed digit, in degrees: five decimals of a degree, three
        // decimals of a minute, one decimal of a second. A style that gains or loses a decimal
        // needs a new value here.
        double tolerance;
    } styles[] = { { "Degrees", 0.5e-5 }, { "Deg,Min", 0.0005 / 60 }, { "Deg,Min,Sec", 0.05 / 3600 } };
    for (const auto& style : styles) {
        for (const auto& position : positions) {
            std::string text;
            ASSERT_TRUE(Format(style.name).Format(position[0], position[1], text));
            double lat, lon;
            ASSERT_TRUE(Format(style.name).Parse(text.c_str(), lat, lon)) << text;
            EXPECT_NEAR(lat, position[0], style.tolerance + 1e-12) << text;
            EXPECT_NEAR(lon, position[1], style.tolerance + 1e-12) << text;
        }
    }
}

TEST(ParseAngleTest, ReadsDegreesMinutesSecondsAndTheLetter)
{
    struct Case {
        std::string text;
        double degrees;
        char letter;
    };
    // The letter is reported but not applied: 12 degrees 30 minutes S gives +12.5 and 'S', so
    // turning the angle south is left to the caller. A minus in the text is applied, and a text
    // without a letter reports 0.
    const Case cases[] = {
        { "12", 12, 0 },
        { "12" + kDeg + "30'S", 12.5, 'S' },
        { "12d30'15\"W", 12 + 30.0 / 60 + 15.0 / 3600, 'W' },
        { " 5e1 N", 50, 'N' }, // the exponent is part of the number, not a letter
        { "-12 30", -12.5, 0 },
    };
    for (const Case& c : cases) {
        double degrees;
        char letter;
        ASSERT_TRUE(ParseAngle(c.text, degrees, letter)) << c.text;
        EXPECT_NEAR(degrees, c.degrees, 1e-12) << c.text;
        EXPECT_EQ(letter, c.letter) << c.text;
    }
    double degrees;
    char letter;
    EXPECT_FALSE(ParseAngle("N", degrees, letter));
    EXPECT_FALSE(ParseAngle("", degrees, letter));
}

} // namespace
