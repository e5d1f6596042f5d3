/*
 * Checks how single NMEA fields are cut, read and written, and how configuration lines become a
 * filter that accepts or refuses sentences. Most tests walk a table of cases, and many name the
 * current case with SCOPED_TRACE so that a failure can be traced to its row. Outputs are usually
 * loaded with a value no successful row expects, which shows whether a refused text left them
 * alone. The filter tests first build a filter from lines in order and then ask it for a verdict
 * on one sentence.
 */
#include "instruments/sentences/NMEAFields.h"
#include "instruments/sentences/NMEAFilter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Takes the text by value because the splitter wants a writable buffer. The strings returned are
// copies made while that buffer still exists, and building them needs a non-null pointer in every
// slot, also in those past the end of the sentence.
std::vector<std::string> Split(std::string text, int count)
{
    std::vector<char*> fields(static_cast<std::size_t>(count));
    SplitNMEAFields(text.data(), count, fields.data());
    return { fields.begin(), fields.end() };
}

TEST(NMEAFieldsTest, SplitCutsAtCommasAndStopsAtTheChecksum)
{
    // The star ends the last field, so 6A appears nowhere, and the two slots without a field come
    // back as empty strings.
    EXPECT_EQ(Split("$GPDPT,4.1,-0.5*6A", 5), (std::vector<std::string> { "$GPDPT", "4.1", "-0.5", "", "" }));
    EXPECT_EQ(Split("$GPDPT,4.1,,", 5), (std::vector<std::string> { "$GPDPT", "4.1", "", "", "" }));
    EXPECT_EQ(Split("$GPDPT", 3), (std::vector<std::string> { "$GPDPT", "", "" }));
    // With room for two fields the second is "b" and not "b,c,d": what does not fit is left out,
    // not joined to the last slot.
    EXPECT_EQ(Split("$A,b,c,d*00", 2), (std::vector<std::string> { "$A", "b" }));
}

// A place on the globe, or nothing: minutes below 60, at most 90 and 180
// degrees, the hemisphere letter given.
TEST(NMEAFieldsTest, LatitudeAndLongitudeTexts)
{
    struct Case {
        bool longitude;
        const char* value;
        const char* hemisphere;
        bool read;
        double degrees;
    };
    // Latitudes have two degree digits and longitudes three, then two digits of minutes and a
    // point. "5130.5000" is 51 + 30.5 / 60 = 51.508333, and "01230.600" is 12 + 30.6 / 60 = 12.51;
    // S and W make the result negative. A digit too few shifts the minutes, so "530.5" and
    // "0123.600" are refused. The point is required but digits after it are not: "5130." reads,
    // "5130" does not.
    const Case cases[] = {
        { false, "5130.5000", "S", true, -51.508333333333333 },
        { false, "5130.5000", "N", true, 51.508333333333333 },
        { false, "5130.", "N", true, 51.5 },
        { false, "0000.000", "N", true, 0.0 },
        { false, "9000.000", "S", true, -90.0 },
        { false, "8959.9999", "N", true, 89.999998333333333 },
        { false, "9500.000", "N", false, 0.0 },
        { false, "8999.000", "N", false, 0.0 },
        { false, "5160.000", "N", false, 0.0 },
        { false, "9000.001", "N", false, 0.0 },
        { false, "530.5", "N", false, 0.0 },
        { false, "", "N", false, 0.0 },
        { false, "51", "N", false, 0.0 },
        { false, "5130", "N", false, 0.0 },
        { false, "ab30.500", "N", false, 0.0 },
        { false, "5a30.500", "N", false, 0.0 },
        { false, "5130.5x", "N", false, 0.0 },
        { false, "5130.5.1", "N", false, 0.0 },
        { false, "NaN", "N", false, 0.0 },
        { false, "5130.5000", "", false, 0.0 },
        { false, "5130.5000", "E", false, 0.0 },
        { false, "5130.5000", "NS", false, 0.0 },
        { true, "01230.600", "W", true, -12.51 },
        { true, "17959.999", "E", true, 179.99998333333333 },
        { true, "18000.000", "W", true, -180.0 },
        { true, "00000.000", "E", true, 0.0 },
        { true, "20000.000", "E", false, 0.0 },
        { true, "18000.001", "E", false, 0.0 },
        { true, "00560.000", "E", false, 0.0 },
        { true, "0123.600", "E", false, 0.0 },
        { true, "01230.600", "N", false, 0.0 },
        { true, "01230.600", "", false, 0.0 },
        { true, "---", "E", false, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + "," + c.hemisphere);
        // No accepted row expects -1, so finding it afterwards proves that a refused text did not
        // touch the output.
        double degrees = -1.0;
        // The two parsers need the same signature, or the conditional could not yield one function
        // pointer.
        const auto parse = c.longitude ? ParseNMEALongitude : ParseNMEALatitude;
        EXPECT_EQ(parse(c.value, c.hemisphere, degrees), c.read);
        EXPECT_NEAR(degrees, c.read ? c.degrees : -1.0, 1e-9) << "left as it was";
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
    // Each value is written both as a latitude and as a longitude, even beyond 90 degrees, since
    // the formatters do not check the range. 0.287333 degrees * 60 gives 17.2400 minutes. The last
    // two rows lie on either side of a rounding step: 0.00000083 * 60 = 0.0000498 is written as
    // 0.0000, while 0.00000084 * 60 = 0.0000504 becomes 0.0001.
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
        // Only values that are real latitudes can be read back, because the parser refuses more
        // than 90 degrees.
        if (std::fabs(c.degrees) <= 90.0) {
            // The formatter hands out a single character but the parser takes a string, so the
            // letter needs a terminator.
            const char letter[2] = { c.north, 0 };
            double degrees = 0.0;
            EXPECT_TRUE(ParseNMEALatitude(latitude.c_str(), letter, degrees));
            // Four decimals of a minute round by at most 0.00005 / 60, about 8.3e-7 degrees, which
            // the tolerance just covers.
            EXPECT_NEAR(degrees, c.degrees, 1e-6);
        }
    }
}

// A field is a number or no reading: text such as "NaN" or "---" is never
// taken for 0, nor a number too large for its type for infinity.
TEST(NMEAFieldsTest, AFieldIsANumberOrNoReadingWhateverTheLocale)
{
    // About 1e400, beyond the largest double of roughly 1.8e308.
    const std::string huge(400, '9');
    // Equal to -1e-401, too close to zero for any double. Such a number is refused as well, not
    // rounded to 0.
    const std::string tiny = "-0." + std::string(400, '0') + "1";
    // All these values are exact in binary, which is why they can be compared with EXPECT_EQ. One
    // blank before or after the number is accepted.
    const std::pair<std::string, double> numbers[] = {
        { "12.5", 12.5 },
        { "-0.5", -0.5 },
        { "+3", 3.0 },
        { ".25", 0.25 },
        { "7.", 7.0 },
        { " 4", 4.0 },
        { "4 ", 4.0 },
        { "0", 0.0 },
    };
    for (const auto& [text, value] : numbers) {
        SCOPED_TRACE(text);
        double read = -1.0;
        EXPECT_TRUE(ReadNMEANumber(text.c_str(), read));
        EXPECT_EQ(read, value);
    }
    // Exponents, hexadecimal, a decimal comma and a trailing unit are refused as a whole; the
    // digits in front of them are not used.
    const std::string noNumbers[] = { "", " ", "NaN", "nan", "---", "-.-", "-", ".", "abc", "7.5M", "1.2.3", "1e3",
        "inf", "0x10", "1,5", huge, "-" + huge, tiny };
    for (const std::string& text : noNumbers) {
        SCOPED_TRACE(text);
        double read = -1.0;
        EXPECT_FALSE(ReadNMEANumber(text.c_str(), read));
        EXPECT_EQ(read, -1.0) << "left as it was";
        EXPECT_EQ(NMEANumberOr(text.c_str(), 42.0), 42.0);
        // The optional reader differs from the plain one in a single case: an empty field is fine
        // and leaves the value alone. A blank is not empty, so " " still fails.
        EXPECT_EQ(ReadOptionalNMEANumber(text.c_str(), read), text.empty());
    }

    float single = 0.0f;
    EXPECT_TRUE(ReadNMEANumber("0.1", single));
    EXPECT_EQ(single, 0.1f);
    // Forty nines are about 1e40, which a double holds but a float, ending near 3.4e38, does not.
    // The limit is that of the output type, and the 0.1 read before must survive.
    EXPECT_FALSE(ReadNMEANumber(std::string(40, '9').c_str(), single)) << "beyond a float";
    EXPECT_FALSE(ReadNMEANumber(("-" + std::string(40, '9')).c_str(), single));
    EXPECT_EQ(single, 0.1f);

    // A leading zero does not mean octal: " 08" is 8.
    const std::pair<const char*, std::int32_t> ints[] = { { "42", 42 }, { "-7", -7 }, { " 08", 8 } };
    for (const auto& [text, value] : ints) {
        std::int32_t read = 0;
        EXPECT_TRUE(ReadNMEANumber(text, read)) << text;
        EXPECT_EQ(read, value) << text;
    }
    // Whole numbers are not cut out of longer text, so "12.9" is no 12, and eleven digits exceed
    // the 32-bit range instead of wrapping around.
    for (const char* text : { "", "12.9", "x1", "1x", "99999999999", "-99999999999", "NaN" }) {
        std::int32_t read = 5;
        EXPECT_FALSE(ReadNMEANumber(text, read)) << text;
        EXPECT_EQ(read, 5) << text;
    }

    // Counts and codes: 0 for anything but a whole number up to the limit.
    const std::pair<const char*, std::uint32_t> counts[]
        = { { "12", 12 }, { "90", 90 }, { "91", 0 }, { "-1", 0 }, { "", 0 }, { "NaN", 0 }, { "4.5", 0 } };
    // The limit itself passes, but 91 gives 0 and is not clamped to 90. A caller cannot tell a
    // refused field from a real 0.
    for (const auto& [text, value] : counts)
        EXPECT_EQ(NMEACountField(text, 90), value) << text;
}

// Directions from 0 to 360 degrees, 360 read as 0; a number outside a turn
// is no direction, not one made plausible by wrapping it.
TEST(NMEAFieldsTest, DirectionsOutsideATurnAreNone)
{
    // Floats near 360 are about 0.00003 apart, so 359.99999999 turns into 360 when stored and has
    // to become 0 after that conversion, not before it.
    const std::pair<const char*, float> directions[] = { { "084.4", 84.4f }, { "0", 0.0f }, { "359.9", 359.9f },
        { "359.99999999", 0.0f }, { "360", 0.0f }, { "-0.0", 0.0f } };
    for (const auto& [text, degrees] : directions) {
        float read = -1.0f;
        EXPECT_TRUE(ReadNMEADirection(text, read)) << text;
        EXPECT_NEAR(read, degrees, 1e-4) << text;
        // The result stays below 360 and is at least 0, which the tolerance above alone would not
        // show.
        EXPECT_LT(read, 360.0f) << text;
        EXPECT_GE(read, 0.0f) << text;
    }
    // Wrapping would turn 360.1 into 0.1 and -0.5 into 359.5; both are refused and the output
    // keeps its -1.
    for (const char* text : { "", "NaN", "---", "1e3", "720", "950", "-90", "360.1", "-0.5" }) {
        float read = -1.0f;
        EXPECT_FALSE(ReadNMEADirection(text, read)) << text;
        EXPECT_EQ(read, -1.0f) << text;
    }
}

// Four empty fields are no position; anything else must be a place.
TEST(NMEAFieldsTest, PositionsOfFourFields)
{
    struct Case {
        std::vector<std::string> fields;
        bool read;
        bool has;
        double latitude, longitude;
    };
    // 4807.038 is 48 + 7.038 / 60 = 48.1173. The result has two parts: true with no position means
    // the fields were properly empty, false means they were wrong. A hemisphere letter alone
    // already counts as not empty.
    const Case cases[] = {
        { { "4807.038", "N", "01131.000", "E" }, true, true, 48.1173, 11.516666666666667 },
        { { "", "", "", "" }, true, false, 0.0, 0.0 },
        { { "9500.000", "N", "01131.000", "E" }, false, false, 0.0, 0.0 },
        { { "4807.038", "N", "20000.000", "E" }, false, false, 0.0, 0.0 },
        { { "4807.038", "N", "", "" }, false, false, 0.0, 0.0 },
        { { "", "N", "", "E" }, false, false, 0.0, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields[0] + "," + c.fields[2]);
        // The cases are const and the reader takes char pointers, so it gets pointers into a copy.
        std::vector<std::string> texts = c.fields;
        char* fields[4] = { texts[0].data(), texts[1].data(), texts[2].data(), texts[3].data() };
        // Unlike the readers of single numbers, this one must write its outputs even when it
        // refuses: every row without a position expects zeros and false, not these starting
        // values.
        double latitude = -1.0;
        double longitude = -1.0;
        bool has = true;
        EXPECT_EQ(ReadNMEAPosition(fields, latitude, longitude, has), c.read);
        EXPECT_EQ(has, c.has);
        EXPECT_NEAR(latitude, c.latitude, 1e-9);
        EXPECT_NEAR(longitude, c.longitude, 1e-9);
    }
}

TEST(NMEAFieldsTest, FixedDigitCounts)
{
    struct Case {
        const char* text;
        int count;
        std::int32_t value;
    };
    // Only the first count characters matter, so "123456.78" with 6 gives 123456. A blank, a
    // letter or the end of the text among them gives -1. Nine digits always fit into 32 bits.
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
    // The pattern ends at a star or line end and keeps at most six characters: "GPGSVXYZ" becomes
    // "GPGSVX". A line with only the keyword makes an entry with an empty pattern.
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
        // Must be an ASSERT, since the next checks index the first entry.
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
    // A pattern is compared from the character after "$" or "!", as a prefix, with "?" standing
    // for any one character. "VD" therefore misses "!AIVDM", which starts with "AI" there, while
    // "AIVD" matches "!AIVDO". An empty pattern matches every sentence. A sentence shorter than
    // the pattern does not match, not even against question marks, and with no matching entry the
    // sentence is refused.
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
