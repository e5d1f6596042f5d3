/*
 * Checks how distress calls ($CDDSC) and their expansions ($CDDSE) are read into DSC and DSE
 * objects. A test builds the sentence body, WithChecksum completes it and Feed sends it in; a
 * LastSentence made beforehand subscribes to the type, holds the latest object for the field
 * checks and counts arrivals in received. A bad address stops the whole sentence, while a bad
 * position, nature of distress or expansion pair leaves just that part absent.
 */
#include "instruments/sentences/DSCSentences.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace CNMEA_DSC;
using ostrel::test::Feed;
using ostrel::test::LastSentence;
using ostrel::test::WithChecksum;

// The three parameters are the parts that vary between tests; the other fields stay fixed. The
// first 06 is the telecommand and the second, after the empty field, the nature of distress. An
// empty expansion still leaves its comma in place, so the field is present but blank.
std::string Call(const std::string& address, const std::string& position, const std::string& expansion = "E")
{
    return WithChecksum("$CDDSC,12," + address + ",12,06,00," + position + ",1234,,06,B," + expansion);
}

TEST(DSCSentencesTest, DistressCallFields)
{
    LastSentence<DSC> dsc;
    ASSERT_TRUE(Feed(Call("2320012340", "3513001234")));
    EXPECT_EQ(dsc->formatSpecifier, 12);
    // The tenth digit of the address, 0, is a filler and must not become part of the number.
    EXPECT_EQ(dsc->mmsi, 232001234);
    EXPECT_EQ(dsc->category, 12);
    EXPECT_EQ(dsc->firstTelecommand, 6);
    EXPECT_EQ(dsc->secondTelecommand, 0);
    // The position 3513001234 splits into 3, 5130 and 01234: quadrant 3 (south and west), 51
    // degrees 30 minutes and 12 degrees 34 minutes. That gives -51.5 and -(12 + 34 / 60) =
    // -12.5667.
    EXPECT_EQ(dsc->quadrant, 3);
    EXPECT_TRUE(dsc->HasPosition());
    EXPECT_DOUBLE_EQ(dsc->latitude, -51.5);
    EXPECT_NEAR(dsc->longitude, -12.566666666, 1e-8);
    EXPECT_EQ(dsc->natureOfDistress, 6);
    EXPECT_EQ(dsc->acknowledgement, 'B');
    EXPECT_TRUE(dsc->expansionFollows);
    ASSERT_TRUE(Feed(Call("2320012340", "3513001234", "")));
    EXPECT_FALSE(dsc->expansionFollows);

    // A call that names no nature of distress, or names it in text, is an
    // undesignated distress, never a fire (code 0).
    for (const std::string nature : { "", "NaN", "---", "256" }) {
        // 256 is in the list because cut down to eight bits it would turn into 0, the code for
        // fire.
        ASSERT_TRUE(Feed(WithChecksum("$CDDSC,12,2320012340,12,06,00,3513001234,1234,," + nature + ",B,E")));
        EXPECT_EQ(dsc->natureOfDistress, kUndesignatedDistress) << nature;
    }
}

TEST(DSCSentencesTest, Positions)
{
    struct Case {
        const char* field;
        bool present;
        double latitude;
        double longitude;
    };
    // The first digit sets the signs: 0 is north-east, 1 north-west, 2 south-east and 3
    // south-west. Of the refused fields, 4513001234 has no such quadrant, 0516001234 and
    // 0513001260 have 60 minutes, and 0900118000 lies one minute beyond the pole. The last ones
    // have the wrong length or a letter O in place of a zero.
    const Case cases[] = {
        { "0513001234", true, 51.5, 12.566666666 },
        { "1513001234", true, 51.5, -12.566666666 },
        { "2513001234", true, -51.5, 12.566666666 },
        { "3513001234", true, -51.5, -12.566666666 },
        { "0900018000", true, 90.0, 180.0 },
        { "9999999999", false, 0, 0 },
        { "4513001234", false, 0, 0 },
        { "0516001234", false, 0, 0 },
        { "0513001260", false, 0, 0 },
        { "0910001234", false, 0, 0 },
        { "0513018100", false, 0, 0 },
        { "0900118000", false, 0, 0 },
        { "051300123", false, 0, 0 },
        { "0513001234567", false, 0, 0 },
        { "05130O1234", false, 0, 0 },
        { "", false, 0, 0 },
    };
    LastSentence<DSC> dsc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The call is still published when its position is unusable, so that a distress is not
        // lost along with its place.
        ASSERT_TRUE(Feed(Call("2320012340", c.field)));
        EXPECT_EQ(dsc->HasPosition(), c.present);
        if (c.present) {
            EXPECT_NEAR(dsc->latitude, c.latitude, 1e-8);
            EXPECT_NEAR(dsc->longitude, c.longitude, 1e-8);
        } else {
            EXPECT_EQ(dsc->latitude, kPositionNotAvailable);
            EXPECT_EQ(dsc->longitude, kPositionNotAvailable);
        }
    }
}

// An address is ten digits, the MMSI and a filler; a field that is
// anything else is no call, never one from a made-up MMSI.
TEST(DSCSentencesTest, Addresses)
{
    // Digits alone cannot yield a negative number, so -1 cannot be mistaken for an expected MMSI.
    constexpr int kNoCall = -1;
    // Counting ten characters is not enough: " 232001234", "+232001234" and "232001234a" are all
    // ten long and must fail on their content. Leading zeros are legal, so 0023200120 gives
    // 2320012.
    const std::pair<const char*, int> cases[] = {
        { "2320012340", 232001234 },
        { "9999999999", 999999999 },
        { "2320012345", 232001234 },
        { "0023200120", 2320012 },
        { "232001234", kNoCall },
        { "", kNoCall },
        { "12345", kNoCall },
        { "12a", kNoCall },
        { "1e400", kNoCall },
        { "1 2", kNoCall },
        { "232001234a", kNoCall },
        { "2320012340a", kNoCall },
        { " 232001234", kNoCall },
        { "+232001234", kNoCall },
        { "-232001234", kNoCall },
        { "2320012340 ", kNoCall },
        { "99999999999999", kNoCall },
    };
    for (const auto& [address, mmsi] : cases) {
        SCOPED_TRACE(address);
        // Made anew for each address, so both counts start at 0 and an earlier row cannot satisfy
        // a later one.
        LastSentence<DSC> dsc;
        LastSentence<DSE> dse;
        const std::string call = Call(address, "0513001234");
        const std::string expansion = WithChecksum(std::string("$CDDSE,1,1,A,") + address + ",00,12345678");
        Feed(call);
        Feed(expansion);
        if (mmsi == kNoCall) {
            EXPECT_EQ(dsc.received, 0);
            EXPECT_EQ(dse.received, 0);
            continue;
        }
        ASSERT_EQ(dsc.received, 1);
        ASSERT_EQ(dse.received, 1);
        EXPECT_EQ(dsc->mmsi, mmsi);
        EXPECT_EQ(dse->mmsi, mmsi);
    }
}

// The fields after the address are pairs of a code and its data. Code 00 carries eight digits,
// four for each extension; 02 is the speed and 03 the course, both in tenths, so 105 is 10.5 and
// 2705 is 270.5.
TEST(DSCSentencesTest, Expansions)
{
    struct Case {
        const char* pairs;
        // A bit for each kind of data that was read. It tells a course of 0 (from 3600) apart from
        // no course at all, as both leave the value at 0.
        std::uint8_t present;
        std::uint16_t latitudeExtension;
        std::uint16_t longitudeExtension;
        float speed;
        float course;
    };
    // Pairs are taken strictly from the left. In "02,105,,03,2705" the blank field becomes a code
    // with 03 as its data, which leaves 2705 without a partner, so the course is lost. An unknown
    // code such as 21 is passed over together with its data.
    const Case cases[] = {
        { "00,12345678,02,105,03,2705", DSE::kEnhancedPosition | DSE::kSpeed | DSE::kCourse, 1234, 5678, 10.5f,
            270.5f },
        { "03,2705", DSE::kCourse, 0, 0, 0.0f, 270.5f },
        { "02,105,,03,2705", DSE::kSpeed, 0, 0, 10.5f, 0.0f },
        { "00,1234", 0, 0, 0, 0.0f, 0.0f },
        { "21,77,00,00010002", DSE::kEnhancedPosition, 1, 2, 0.0f, 0.0f },
        { "", 0, 0, 0, 0.0f, 0.0f },
        // Data that is no number, no course or speed, or no position
        // extension of eight digits is none.
        { "02,NaN,03,---", 0, 0, 0, 0.0f, 0.0f },
        { "03,4005", 0, 0, 0, 0.0f, 0.0f },
        { "03,9500", 0, 0, 0, 0.0f, 0.0f },
        { "03,-10", 0, 0, 0, 0.0f, 0.0f },
        { "03,3600", DSE::kCourse, 0, 0, 0.0f, 0.0f },
        { "03,3599", DSE::kCourse, 0, 0, 0.0f, 359.9f },
        { "02,-105", 0, 0, 0, 0.0f, 0.0f },
        { "00,12345678x", 0, 0, 0, 0.0f, 0.0f },
        { "00,1234567", 0, 0, 0, 0.0f, 0.0f },
    };
    LastSentence<DSE> dse;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairs);
        ASSERT_TRUE(Feed(WithChecksum(std::string("$CDDSE,2,1,A,2320012340,") + c.pairs)));
        EXPECT_EQ(dse->totalSentences, 2);
        EXPECT_EQ(dse->sentenceNumber, 1);
        // The first row fills all the fields, so the zeros expected afterwards also show that no
        // value stays behind from an earlier sentence.
        EXPECT_EQ(dse->present, c.present);
        EXPECT_EQ(dse->latitudeExtension, c.latitudeExtension);
        EXPECT_EQ(dse->longitudeExtension, c.longitudeExtension);
        EXPECT_FLOAT_EQ(dse->speed, c.speed);
        EXPECT_FLOAT_EQ(dse->course, c.course);
    }
}

} // namespace
