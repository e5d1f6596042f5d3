/*
 * Checks the reading of satellite receiver sentences: RMC, GGA, VTG, GSA and GSV. Sentences are
 * completed by WithChecksum and sent in through Feed, and a LastSentence for the type holds the
 * object that was published. Two outcomes are kept apart throughout: a sentence that is not
 * published at all, as with a place off the globe, and one that is published with a part marked
 * absent, by a has... flag, kNoAngle or 0. Where a table mixes both, Drop empties the holder
 * before each row, so that an object from the row before cannot pass for a new one.
 */
#include "instruments/sentences/GPSSentences.h"
#include "core/geo/NoValue.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ostrel::test::Feed;
using ostrel::test::LastSentence;
using ostrel::test::WithChecksum;

// Seconds since 1 January 1970 UTC: 20792 days of 86400 seconds. Times of day are added to it to
// form the expected values.
constexpr double k5December2026Midnight = 1796428800.0;

TEST(GPSSentencesTest, RMCFields)
{
    LastSentence<CNMEA_GPS::RMC> rmc;
    ASSERT_TRUE(Feed(WithChecksum("$GPRMC,123456.78,A,5130.5000,N,00412.3456,W,5.5,270.3,051226,1.5,E,A")));
    EXPECT_TRUE(rmc->valid);
    // Degrees and minutes run together in the field: 5130.5000 is 51 degrees and 30.5 minutes, so
    // 51 + 30.5 / 60 = 51.508333.
    EXPECT_NEAR(rmc->latitude, 51.508333333, 1e-9);
    EXPECT_NEAR(rmc->longitude, -(4.0 + 12.3456 / 60.0), 1e-9);
    // The .78 of 123456.78 is dropped, as the time is kept in whole seconds.
    EXPECT_DOUBLE_EQ(rmc->time, k5December2026Midnight + 12 * 3600 + 34 * 60 + 56);
    EXPECT_FLOAT_EQ(rmc->speedOverGround, 5.5f);
    EXPECT_FLOAT_EQ(rmc->courseOverGround, 270.3f);
    EXPECT_FLOAT_EQ(rmc->magneticVariation, 1.5f);
    // The talker is the second letter of the address: P for GP, N for GN, L for GL.
    EXPECT_EQ(rmc->talker, 'P');

    // Zero is a real position and a real speed here, not a missing one. The westerly variation
    // comes out negative, the easterly one above positive.
    ASSERT_TRUE(Feed(WithChecksum("$GNRMC,000001,A,0000.0000,S,00000.0000,E,0,0,051226,2.25,W,A")));
    EXPECT_DOUBLE_EQ(rmc->time, k5December2026Midnight + 1);
    EXPECT_FLOAT_EQ(rmc->magneticVariation, -2.25f);
    EXPECT_EQ(rmc->talker, 'N');
}

// Either the status or the mode can make the fix valid: status A is enough with mode N, and mode A
// or D is enough with status V or none. Only when neither vouches for the fix is it invalid.
TEST(GPSSentencesTest, RMCValidity)
{
    struct Case {
        const char* status;
        const char* mode; // nullptr: the sentence has no mode field
        bool valid;
    };
    const Case cases[] = {
        { "A", "A", true },
        { "V", "A", true },
        { "V", nullptr, false },
        { "A", "N", true },
        { "V", "N", false },
        { "V", "", false },
        { "", "D", true },
        { "A", nullptr, true },
    };
    LastSentence<CNMEA_GPS::RMC> rmc;
    for (const Case& c : cases) {
        std::string body = std::string("$GPRMC,120000,") + c.status + ",5130.0,N,00400.0,E,0,0,051226,,";
        // The body already ends with the empty variation and its empty E/W field, so the mode is
        // the next field. An empty mode adds the comma alone, which is a different case from a
        // sentence that stops before the mode.
        if (c.mode)
            body += std::string(",") + c.mode;
        SCOPED_TRACE(body);
        ASSERT_TRUE(Feed(WithChecksum(body)));
        EXPECT_EQ(rmc->valid, c.valid);
    }
}

TEST(GPSSentencesTest, RMCTimeAndDate)
{
    // The two flags default to true, so that a row spells them out only where a part of the time
    // is missing.
    struct Case {
        const char* time;
        const char* date;
        double seconds;
        bool hasDate = true;
        bool hasTimeOfDay = true;
    };
    // With both parts read, seconds counts from 1970; without a date it is the time of day alone,
    // 12 * 3600 + 34 * 60 + 56 = 45296 for 123456. Second 60 is accepted for a leap second and
    // rolls over to 12:35:00, which is 45300, but 61 is refused. A year of three digits counts
    // from 1900, so 0101120 is 1 January 2020. The order of the last rows matters, because each
    // follows a date that reads as the same number: 10124 after 010124 is 10 December 2004, not 1
    // January 2024.
    const Case cases[] = {
        { "123456.78", "051226", k5December2026Midnight + 45296 },
        { "123457", "051226", k5December2026Midnight + 45297 },
        // Two-digit years: 00 to 79 are 2000 to 2079, 80 to 99 1980 to 1999.
        { "000000", "010170", 3155760000.0 },
        { "000000", "311279", 3471206400.0 },
        { "000000", "010180", 315532800.0 },
        { "000000", "230394", 764380800.0 },
        { "235959", "311299", 946684799.0 },
        { "000000", "010100", 946684800.0 },
        { "000000", "0101120", 1577836800.0 },
        { "000000", "01011999", 915148800.0 },
        { "123456", "", 45296.0, false },
        // A time of day that cannot be read whole gives no time: the RMC
        // is no time at midnight.
        { "", "051226", k5December2026Midnight, true, false },
        { "1234", "051226", k5December2026Midnight, true, false },
        { " 123456", "051226", k5December2026Midnight, true, false },
        { "123456x", "051226", k5December2026Midnight, true, false },
        { "123456.7.8", "051226", k5December2026Midnight, true, false },
        { "243456", "051226", k5December2026Midnight, true, false },
        { "126056", "051226", k5December2026Midnight, true, false },
        { "123461", "051226", k5December2026Midnight, true, false },
        { "123460", "051226", k5December2026Midnight + 45300 },
        { "123456.", "051226", k5December2026Midnight + 45296 },
        { "123456", "310226", 45296.0, false },
        { "123456", "0512", 45296.0, false },
        { "123456", "051226", k5December2026Midnight + 45296 },
        // Fields that read as the same number as the date before them are
        // still malformed or another date.
        { "123456", "+51226", 45296.0, false },
        { "123456", "051226", k5December2026Midnight + 45296 },
        { "000000", "010124", 1704067200.0 },
        { "000000", "10124", 1102636800.0 },
    };
    LastSentence<CNMEA_GPS::RMC> rmc;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.time) + " " + c.date);
        // The position, speed and course are left empty, which an RMC allows as long as the whole
        // position is missing; the latitude then stays 0.
        ASSERT_TRUE(Feed(WithChecksum(std::string("$GPRMC,") + c.time + ",A,,,,,,," + c.date + ",,,A")));
        EXPECT_DOUBLE_EQ(rmc->time, c.seconds);
        EXPECT_EQ(rmc->hasDate, c.hasDate);
        EXPECT_EQ(rmc->hasTimeOfDay, c.hasTimeOfDay);
        // A full time needs both halves, so a midnight made from a date alone does not count as
        // one.
        EXPECT_EQ(rmc->HasTime(), c.hasDate && c.hasTimeOfDay);
        EXPECT_EQ(rmc->latitude, 0.0);
    }
}

// A position on the globe's edges reads exactly; one off the globe, with
// minutes of 60 or more, or of which only half reads makes no RMC or GGA,
// never a made-up one on the equator or the prime meridian.
TEST(GPSSentencesTest, RMCAndGGAGiveNoPositionOffTheGlobeOrHalfRead)
{
    struct Case {
        const char* fields; // lat,N/S,lon,E/W
        bool published;
        double latitude;
        double longitude;
    };
    // The limits themselves are allowed, 90 and 180 degrees, but 18000.0600 is 180.001 degrees and
    // is refused. 5160.0000 would come to exactly 52 degrees, yet its minutes are out of range.
    // The 0x400.0000 row matters because a plain strtod reads that text as a hexadecimal number.
    const Case cases[] = {
        { "9000.0000,S,18000.0000,W", true, -90.0, -180.0 },
        { "5130.0000,N,17959.9990,E", true, 51.5, 179.99998333333333 },
        { "9100.0000,N,00400.0000,E", false, 0.0, 0.0 },
        { "5130.0000,N,18000.0600,E", false, 0.0, 0.0 },
        { "5130.0000,N,35900.0000,W", false, 0.0, 0.0 },
        { "5260.0100,N,00400.0000,E", false, 0.0, 0.0 },
        { "5160.0000,N,00400.0000,E", false, 0.0, 0.0 },
        { "5130.0000,N,00499.0000,E", false, 0.0, 0.0 },
        { "5130.0000,N,,E", false, 0.0, 0.0 },
        { ",N,00400.0000,E", false, 0.0, 0.0 },
        { "5130.0000,N,0x400.0000,E", false, 0.0, 0.0 },
    };
    LastSentence<CNMEA_GPS::RMC> rmc;
    LastSentence<CNMEA_GPS::GGA> gga;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Both holders are emptied first, as the null checks below are what tells a refused
        // sentence from a published one.
        rmc.Drop();
        gga.Drop();
        Feed(WithChecksum(std::string("$GPRMC,120000,A,") + c.fields + ",5.5,270.3,051226,,"));
        Feed(WithChecksum(std::string("$GPGGA,120000,") + c.fields + ",1,09,0.9,12.3,M,47.0,M,,"));
        // An ASSERT, because the lines further down read through both holders and must not run
        // when one is empty.
        ASSERT_EQ(rmc.get() != nullptr, c.published);
        ASSERT_EQ(gga.get() != nullptr, c.published);
        if (!c.published)
            continue;
        EXPECT_NEAR(rmc->latitude, c.latitude, 1e-9);
        EXPECT_NEAR(rmc->longitude, c.longitude, 1e-9);
        EXPECT_NEAR(gga->latitude, c.latitude, 1e-9);
        EXPECT_NEAR(gga->longitude, c.longitude, 1e-9);
    }
}

// The last positions, dilutions and speeds here come from fields that sit next to similar ones, so
// the values differ on purpose: a reader that is one field off would fail.
TEST(GPSSentencesTest, GGAVTGAndGSA)
{
    LastSentence<CNMEA_GPS::GGA> gga;
    ASSERT_TRUE(Feed(WithChecksum("$GPGGA,123456.00,5130.5000,N,00412.3456,E,2,09,0.9,12.3,M,47.0,M,,")));
    EXPECT_NEAR(gga->latitude, 51.508333333, 1e-9);
    EXPECT_NEAR(gga->longitude, 4.20576, 1e-9);
    EXPECT_EQ(gga->fixQuality, 2);
    EXPECT_EQ(gga->satellitesUsed, 9);
    EXPECT_FLOAT_EQ(gga->horizontalDilution, 0.9f);
    EXPECT_FLOAT_EQ(gga->altitude, 12.3f);
    EXPECT_TRUE(gga->hasTimeOfDay);
    // A GGA has no date, so its time is the number of seconds since midnight, and an empty time
    // field is flagged as missing instead of passing for midnight.
    EXPECT_EQ(gga->timeOfDay, 12 * 3600.0 + 34 * 60.0 + 56.0);
    ASSERT_TRUE(Feed(WithChecksum("$GPGGA,,5130.5000,N,00412.3456,E,2,09,0.9,12.3,M,47.0,M,,")));
    EXPECT_FALSE(gga->hasTimeOfDay);
    EXPECT_EQ(gga->timeOfDay, 0.0);
    // A receiver without a fix leaves the altitude blank, and the field then reads as 0. South and
    // west turn the coordinates negative, as in an RMC.
    ASSERT_TRUE(Feed(WithChecksum("$GLGGA,123456.00,5130.5000,S,00412.3456,W,0,00,,,M,,M,,")));
    EXPECT_FLOAT_EQ(gga->altitude, 0.0f);
    EXPECT_EQ(gga->fixQuality, 0);
    EXPECT_EQ(gga->talker, 'L');
    EXPECT_LT(gga->latitude, 0.0);

    LastSentence<CNMEA_GPS::VTG> vtg;
    ASSERT_TRUE(Feed(WithChecksum("$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A")));
    // The course comes from the true pair (T), not the magnetic 034.4, and the speed from the
    // knots pair (N), not the 010.2 km/h.
    EXPECT_FLOAT_EQ(vtg->courseOverGround, 54.7f);
    EXPECT_FLOAT_EQ(vtg->speedOverGround, 5.5f);

    LastSentence<CNMEA_GPS::GSA> gsa;
    ASSERT_TRUE(Feed(WithChecksum("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1")));
    EXPECT_EQ(gsa->selectionMode, 'A');
    EXPECT_EQ(gsa->fixType, 3);
    // The twelve places keep their positions: a blank one reads as 0 and the later satellites do
    // not move up. So 24, in the eighth place, is at index 7.
    const std::uint8_t used[12] = { 4, 5, 0, 9, 12, 0, 0, 24, 0, 0, 0, 0 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(gsa->satellitesUsed[i], used[i]) << i;
    EXPECT_FLOAT_EQ(gsa->positionDilution, 2.5f);
    EXPECT_FLOAT_EQ(gsa->horizontalDilution, 1.3f);
    EXPECT_FLOAT_EQ(gsa->verticalDilution, 2.1f);
}

// What no receiver can mean is no reading: a place off the globe (beyond 90
// or 180 degrees, minutes of 60 or more) or a speed that is no number
// makes no RMC or GGA, and a course that is no number or lies outside 0 to
// 360 degrees is none. A fix without a position is still an RMC.
TEST(GPSSentencesTest, APlaceOffTheGlobeOrASpeedThatIsNoNumberIsNoSentence)
{
    // Forty nines are about 1e40, above the largest float of about 3.4e38, so this text would
    // become infinity if it were accepted as a speed.
    const std::string infinite(40, '9');
    struct Case {
        std::string position;
        std::string speed;
        std::string course;
        bool published;
        float publishedCourse;
    };
    // 8999.000 looks as if it were below the pole, but its 99 minutes would make 90.65 degrees. A
    // half-empty position is refused, while the last row, with nothing in it, is published. A
    // course of 360 is a legal way to write north and becomes 0; 720 and -90 are not folded into
    // the circle but give no angle.
    const Case cases[] = {
        { "5200.000,N,00400.000,E", "5.0", "45.0", true, 45.0f },
        { "9500.000,N,00400.000,E", "5.0", "45.0", false, 0.0f },
        { "8999.000,N,00400.000,E", "5.0", "45.0", false, 0.0f },
        { "5260.000,N,00400.000,E", "5.0", "45.0", false, 0.0f },
        { "5200.000,N,20000.000,E", "5.0", "45.0", false, 0.0f },
        { "5200.000,N,18000.001,W", "5.0", "45.0", false, 0.0f },
        { "5200.000,N,,", "5.0", "45.0", false, 0.0f },
        { "5200.000,X,00400.000,E", "5.0", "45.0", false, 0.0f },
        { "NaN,N,00400.000,E", "5.0", "45.0", false, 0.0f },
        { "5200.000,N,00400.000,E", "NaN", "45.0", false, 0.0f },
        { "5200.000,N,00400.000,E", "---", "45.0", false, 0.0f },
        { "5200.000,N,00400.000,E", infinite, "45.0", false, 0.0f },
        { "5200.000,N,00400.000,E", "5.0", "720", true, kNoAngle },
        { "5200.000,N,00400.000,E", "5.0", "-90", true, kNoAngle },
        { "5200.000,N,00400.000,E", "5.0", "950", true, kNoAngle },
        { "5200.000,N,00400.000,E", "5.0", "360", true, 0.0f },
        { "5200.000,N,00400.000,E", "5.0", "NaN", true, kNoAngle },
        { "5200.000,N,00400.000,E", "5.0", "", true, kNoAngle },
        { ",,,", "", "", true, kNoAngle },
    };
    LastSentence<CNMEA_GPS::RMC> rmc;
    LastSentence<CNMEA_GPS::GGA> gga;
    for (const Case& c : cases) {
        const std::string body = "$GPRMC,120000,A," + c.position + "," + c.speed + "," + c.course + ",010626,,,A";
        SCOPED_TRACE(body);
        rmc.Drop();
        Feed(WithChecksum(body));
        EXPECT_EQ(rmc.get() != nullptr, c.published);
        // The check above is an EXPECT and lets the test go on, so the holder is tested before it
        // is read.
        if (rmc.get() && c.published) {
            EXPECT_FLOAT_EQ(rmc->courseOverGround, c.publishedCourse);
        }
        // A GGA has neither speed nor course, so rows that fail or change on those say nothing
        // about it. Only rows with the standard pair, where the position alone decides, are tried
        // as a GGA.
        if (c.speed != "5.0" || c.course != "45.0")
            continue;
        gga.Drop();
        Feed(WithChecksum("$GPGGA,120000," + c.position + ",1,08,0.9,12.3,M,46.9,M,,"));
        EXPECT_EQ(gga.get() != nullptr, c.published) << "GGA";
    }

    // A VTG without a speed is not published, but with a good speed it is published even if the
    // course is unusable.
    LastSentence<CNMEA_GPS::VTG> vtg;
    for (const char* speed : { "NaN", "---", "" }) {
        vtg.Drop();
        Feed(WithChecksum(std::string("$GPVTG,054.7,T,034.4,M,") + speed + ",N,010.2,K,A"));
        EXPECT_EQ(vtg.get(), nullptr) << speed;
    }
    ASSERT_TRUE(Feed(WithChecksum("$GPVTG,-5.3,T,034.4,M,005.5,N,010.2,K,A")));
    EXPECT_EQ(vtg->courseOverGround, kNoAngle);
}

// The altitude and the dilution are extras to a fix: when they hold no number the position still
// goes out. The altitude has a flag to tell missing from sea level, while the dilution simply
// reads 0.
TEST(GPSSentencesTest, AGGAAltitudeAndDilutionThatAreNoNumberAreNone)
{
    LastSentence<CNMEA_GPS::GGA> gga;
    ASSERT_TRUE(Feed(WithChecksum("$GPGGA,120000,5200.000,N,00400.000,E,1,08,NaN,---,M,46.9,M,,")));
    EXPECT_TRUE(gga->hasPosition);
    EXPECT_FALSE(gga->hasAltitude);
    EXPECT_EQ(gga->altitude, 0.0f);
    EXPECT_EQ(gga->horizontalDilution, 0.0f);
}

// One sentence holds up to four satellites, each with a number, elevation, azimuth and signal
// strength.
TEST(GPSSentencesTest, GSVRecords)
{
    LastSentence<CNMEA_GPS::GSV> gsv;
    ASSERT_TRUE(Feed(WithChecksum("$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,12,13,06,292,00")));
    EXPECT_EQ(gsv->numberOfMessages, 3);
    EXPECT_EQ(gsv->messageNumber, 1);
    EXPECT_EQ(gsv->satellitesInView, 11);
    EXPECT_EQ(gsv->satellites[2].id, 6);
    EXPECT_EQ(gsv->satellites[2].signalToNoise, 12);
    EXPECT_EQ(gsv->satellites[3].azimuth, 292);

    // The closing sentence of a series may hold fewer: ten satellites in view leave 10 - 4 - 4 = 2
    // for the third. The blank strength of satellite 30 reads as 0.
    ASSERT_TRUE(Feed(WithChecksum("$GPGSV,3,3,10,22,42,300,37,30,12,055,")));
    EXPECT_EQ(gsv->satellites[0].id, 22);
    EXPECT_EQ(gsv->satellites[0].elevation, 42);
    EXPECT_EQ(gsv->satellites[0].azimuth, 300);
    EXPECT_EQ(gsv->satellites[0].signalToNoise, 37);
    EXPECT_EQ(gsv->satellites[1].id, 30);
    EXPECT_EQ(gsv->satellites[1].signalToNoise, 0);
    // The sentence before filled all four records, so the unused ones have to be zero here and not
    // show satellites 6 and 13 again.
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(gsv->satellites[i].id, 0);
        EXPECT_EQ(gsv->satellites[i].elevation, 0);
        EXPECT_EQ(gsv->satellites[i].azimuth, 0);
        EXPECT_EQ(gsv->satellites[i].signalToNoise, 0);
    }
}

} // namespace
