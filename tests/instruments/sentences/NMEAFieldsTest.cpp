#include "instruments/sentences/NMEAFields.h"
#include "instruments/sentences/NMEAFilter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(std::string text, int count)
{
    std::vector<char*> fields(static_cast<std::size_t>(count));
    SplitNMEAFields(text.data(), count, fields.data());
    return { fields.begin(), fields.end() };
}

TEST(NMEAFieldsTest, SplitCutsAtCommasAndStopsAtTheChecksum)
{
    EXPECT_EQ(Split("$GPDPT,4.1,-0.5*6A", 5), (std::vector<std::string> { "$GPDPT", "4.1", "-0.5", "", "" }));
    EXPECT_EQ(Split("$GPDPT,4.1,,", 5), (std::vector<std::string> { "$GPDPT", "4.1", "", "", "" }));
    EXPECT_EQ(Split("$GPDPT", 3), (std::vector<std::string> { "$GPDPT", "", "" }));
    EXPECT_EQ(Split("$A,b,c,d*00", 2), (std::vector<std::string> { "$A", "b" }));
}

// A field read as the latitude and as the longitude of a position whose
// other half is good; none when it is not of the form or off the globe.
struct PositionCase {
    const char* value;
    const char* hemisphere;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

TEST(NMEAFieldsTest, LatitudeAndLongitudeTexts)
{
    const PositionCase cases[] = {
        { "5130.5000", "S", -51.508333333333333, {} },
        { "5130.5000", "N", 51.508333333333333, {} },
        { "530.5", "N", {}, {} },
        { "", "N", {}, {} },
        { "51", "N", {}, {} },
        { "5130", "N", {}, {} },
        { "5130.", "N", 51.5, {} },
        { "00000.000", "E", {}, 0.0 },
        { "01230.600", "W", {}, -12.51 },
        { "17959.999", "E", {}, 179.99998333333333 },
        { "9000.000", "S", -90.0, {} },
        { "ab30.500", "N", {}, {} },
        { "5a30.500", "N", {}, {} },
        // Off the globe, or minutes past 60; 60 itself is a writer's rounding.
        { "9100.000", "N", {}, {} },
        { "18100.000", "E", {}, {} },
        { "5260.001", "N", {}, {} },
        { "5160.000", "N", 52.0, {} },
    };
    const auto expect
        = [](bool read, double lat, double lon, std::optional<double> value, double readLat, double readLon) {
              EXPECT_EQ(read, value.has_value());
              EXPECT_NEAR(lat, value ? readLat : 0.0, 1e-9);
              EXPECT_NEAR(lon, value ? readLon : 0.0, 1e-9);
          };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.value);
        double lat = -1.0;
        double lon = -1.0;
        const bool latitudeRead = ParseNMEAPosition(c.value, c.hemisphere, "00400.000", "E", lat, lon);
        expect(latitudeRead, lat, lon, c.latitude, c.latitude.value_or(0.0), 4.0);
        const bool longitudeRead = ParseNMEAPosition("5000.000", "N", c.value, c.hemisphere, lat, lon);
        expect(longitudeRead, lat, lon, c.longitude, 50.0, c.longitude.value_or(0.0));
    }
}

TEST(NMEAFieldsTest, PositionsWrittenAsFieldsReadBack)
{
    struct Case {
        double degrees;
        const char* latitude;
        char north;
        const char* longitude;
        char east;
    };
    const Case cases[] = {
        { 49.287333333333336, "4917.2400", 'N', "04917.2400", 'E' },
        { -123.1595, "12309.5700", 'S', "12309.5700", 'W' },
        { 0.0, "0000.0000", 'N', "00000.0000", 'E' },
        { -0.5, "0030.0000", 'S', "00030.0000", 'W' },
        // Minutes that round up to 60 carry into the degrees.
        { 49.999999999, "5000.0000", 'N', "05000.0000", 'E' },
        { -179.9999995, "18000.0000", 'S', "18000.0000", 'W' },
        { 51.00000083, "5100.0000", 'N', "05100.0000", 'E' },
        { 51.00000084, "5100.0001", 'N', "05100.0001", 'E' },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        char hemisphere = 0;
        const std::string latitude = FormatNMEALatitude(c.degrees, hemisphere);
        EXPECT_EQ(latitude, c.latitude);
        EXPECT_EQ(hemisphere, c.north);
        const std::string longitude = FormatNMEALongitude(c.degrees, hemisphere);
        EXPECT_EQ(longitude, c.longitude);
        EXPECT_EQ(hemisphere, c.east);
        if (std::fabs(c.degrees) <= 90.0) {
            const char letter[2] = { c.north, 0 };
            double lat = 0.0;
            double lon = 0.0;
            EXPECT_TRUE(ParseNMEAPosition(latitude.c_str(), letter, "00000.000", "E", lat, lon));
            EXPECT_NEAR(lat, c.degrees, 1e-6);
        }
    }
}

TEST(NMEAFieldsTest, NumbersReadLikeAtofAndAtoiWhateverTheLocale)
{
    const std::string huge(400, '9');
    const std::string tiny = "-0." + std::string(400, '0') + "1";
    const std::pair<std::string, double> doubles[] = {
        { "", 0.0 },
        { "12.5", 12.5 },
        { "-0.5", -0.5 },
        { "+3", 3.0 },
        { ".25", 0.25 },
        { "7.5M", 7.5 },
        { " 4", 4.0 },
        { "abc", 0.0 },
        { "-", 0.0 },
        { ".", 0.0 },
        { "1e3", 1.0 },
        { huge, HUGE_VAL },
        { "-" + huge, -HUGE_VAL },
        { tiny, -0.0 },
    };
    for (const auto& [text, value] : doubles)
        EXPECT_EQ(NMEAFieldDouble(text.c_str()), value) << text;

    EXPECT_EQ(NMEAFieldFloat("0.1"), 0.1f);
    EXPECT_EQ(NMEAFieldFloat(std::string(40, '9').c_str()), HUGE_VALF);
    EXPECT_EQ(NMEAFieldFloat(("-" + std::string(40, '9')).c_str()), -HUGE_VALF);

    const std::pair<const char*, int> ints[] = {
        { "", 0 },
        { "42", 42 },
        { "-7", -7 },
        { "12.9", 12 },
        { "x1", 0 },
        { "99999999999", INT_MAX },
        { "-99999999999", INT_MIN },
    };
    for (const auto& [text, value] : ints)
        EXPECT_EQ(NMEAFieldInt(text), value) << text;
}

TEST(NMEAFieldsTest, FixedDigitCounts)
{
    struct Case {
        const char* text;
        int count;
        std::int32_t value;
    };
    const Case cases[] = {
        { "0512", 4, 512 },
        { "123456.78", 6, 123456 },
        { "999999999", 9, 999999999 },
        { "12", 3, -1 },
        { "1a2", 2, -1 },
        { " 12", 2, -1 },
        { "", 1, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NMEADigits(c.text, c.count), c.value) << c.text;
}

TEST(NMEAFilterTest, ConfigurationLinesMakeEntries)
{
    struct Case {
        const char* line;
        bool accept;
        const char* pattern;
    };
    const Case cases[] = {
        { "Accept GPRMC", true, "GPRMC" },
        { "allow ??RMC", true, "??RMC" },
        { "Reject GP", false, "GP" },
        { "A VD*", true, "VD" },
        { "  Accept", true, "" },
        { "deny GPGSVXYZ", false, "GPGSVX" },
        { "Accept GPGGA\r\n", true, "GPGGA" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        NMEAFilter filter;
        AddNMEAFilter(filter, c.line);
        ASSERT_EQ(filter.size(), 1u);
        EXPECT_EQ(filter[0].accept != 0, c.accept);
        EXPECT_STREQ(filter[0].pattern, c.pattern);
    }
}

TEST(NMEAFilterTest, TheLastMatchingEntryDecides)
{
    struct Case {
        std::vector<const char*> lines;
        const char* sentence;
        bool accepted;
    };
    const Case cases[] = {
        { { "Reject ??GSV", "Accept GPGSV" }, "$GPGSV,3,1", true },
        { { "Reject ??GSV", "Accept GPGSV" }, "$GLGSV,3,1", false },
        { { "Accept GPGSV", "Reject ??GSV" }, "$GPGSV,3,1", false },
        { { "Accept GPGSV", "Reject ??GSV" }, "$GLGSV,3,1", false },
        { { "allow ??RMC" }, "$GNRMC,1", true },
        { { "A VD*" }, "!AIVDM,1", false },
        { { "A AIVD*" }, "!AIVDO,1", true },
        { { "Accept" }, "$IIMWV,1", true },
        { {}, "$GPRMC,1", false },
        { { "Accept GPRMC" }, "$GPRM", false },
        { { "Accept ??????" }, "$", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        NMEAFilter filter;
        for (const char* line : c.lines)
            AddNMEAFilter(filter, line);
        bool verdict = false;
        ApplyNMEAFilter(filter, c.sentence, verdict);
        EXPECT_EQ(verdict, c.accepted);
    }
}

} // namespace
