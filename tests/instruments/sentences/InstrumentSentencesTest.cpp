/*
 * Checks the sentences of the ship's own instruments: depth, heading, water temperature, wind,
 * engines, rudder, speed through water and transducers. FeedBody completes a body and sends it in,
 * and a LastSentence for the type holds the published object and counts arrivals. Without a
 * connection, FeedBody returns true only if a subscriber got the sentence; with one, a line that
 * yields no reading still returns true when it is passed on raw. The main rule is that a missing
 * main value stops the publication, while a missing secondary value leaves a default. Engine
 * speeds and the smoothed rudder angle also carry over from one sentence to the next, so there the
 * order of the feeds matters.
 */
#include "instruments/sentences/InstrumentSentences.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace CNMEA_Instruments;
using ostrel::test::FeedBody;
using ostrel::test::LastSentence;
using ostrel::test::RawLines;
using ostrel::test::WithChecksum;

// The depth of a DBT is taken from its metres field alone. When that is blank the feet and fathoms
// are not converted in its place, and the sentence is not published.
TEST(InstrumentSentencesTest, DepthSentences)
{
    LastSentence<DBT> dbt;
    EXPECT_TRUE(FeedBody("$SDDBT,44.3,f,13.5,M,7.4,F"));
    EXPECT_DOUBLE_EQ(dbt->depth, 13.5);
    EXPECT_FALSE(FeedBody("$SDDBT,44.3,f,,,7.4,F"));
    EXPECT_EQ(dbt.received, 1);

    // The sign of the offset in a DPT decides what it means: -0.5 is a distance to the keel and is
    // stored as a positive 0.5, while 0.3 is a distance to the waterline. The other offset stays
    // 0. A depth of 0 is a reading like any other.
    const struct {
        const char* body;
        double depth;
        float waterline;
        float keel;
    } cases[] = {
        { "$SDDPT,4.1,-0.5", 4.1, 0.0f, 0.5f },
        { "$SDDPT,4.1,0.3,100", 4.1, 0.3f, 0.0f },
        { "$SDDPT,4.1,", 4.1, 0.0f, 0.0f },
        { "$SDDPT,0,", 0.0, 0.0f, 0.0f },
    };
    LastSentence<DPT> dpt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(FeedBody(c.body));
        EXPECT_DOUBLE_EQ(dpt->depth, c.depth);
        EXPECT_FLOAT_EQ(dpt->waterlineOffset, c.waterline);
        EXPECT_FLOAT_EQ(dpt->keelOffset, c.keel);
    }
}

TEST(InstrumentSentencesTest, HeadingTemperatureAndWindDirection)
{
    LastSentence<HDG> hdg;
    ASSERT_TRUE(FeedBody("$HCHDG,123.4,2.0,W,3.5,E"));
    EXPECT_DOUBLE_EQ(hdg->heading, 123.4);
    // Westerly values are stored as negative and easterly ones as positive, so 2.0,W is -2.0 and
    // 3.5,E stays 3.5.
    EXPECT_DOUBLE_EQ(hdg->deviation, -2.0);
    EXPECT_FLOAT_EQ(hdg->magneticVariation, 3.5f);
    ASSERT_TRUE(FeedBody("$HCHDG,5.0,,,1.5,W"));
    EXPECT_DOUBLE_EQ(hdg->deviation, 0.0);
    EXPECT_FLOAT_EQ(hdg->magneticVariation, -1.5f);

    LastSentence<MTW> mtw;
    EXPECT_TRUE(FeedBody("$YXMTW,14.5,C"));
    EXPECT_DOUBLE_EQ(mtw->temperature, 14.5);
    // Only Celsius is read: a temperature in another unit is dropped, not converted.
    EXPECT_FALSE(FeedBody("$YXMTW,58.1,F"));
    EXPECT_EQ(mtw.received, 1);

    LastSentence<MWD> mwd;
    EXPECT_TRUE(FeedBody("$WIMWD,270.0,T,268.0,M,12.5,N,6.4,M"));
    EXPECT_FLOAT_EQ(mwd->windDirection, 270.0f);
    EXPECT_FLOAT_EQ(mwd->windSpeed, 12.5f);
    // The true direction and the speed in knots are both needed. The magnetic direction and the
    // metres per second, although present, do not stand in for them.
    EXPECT_FALSE(FeedBody("$WIMWD,,,268.0,M,12.5,N,6.4,M"));
    EXPECT_FALSE(FeedBody("$WIMWD,270.0,T,268.0,M,,,6.4,M"));
    EXPECT_EQ(mwd.received, 1);
}

TEST(InstrumentSentencesTest, WindSpeedAndAngle)
{
    const struct {
        const char* body;
        bool accepted;
        std::uint8_t reference;
        float speed;
        float angle;
    } cases[] = {
        { "$WIMWV,045,R,10,M,A", true, MWV::kRelative, 19.4384449f, 45.0f },
        { "$WIMWV,045,T,36,K,A", true, MWV::kTrue, 19.4384448f, 45.0f },
        { "$WIMWV,310.5,R,11.5,S,A", true, MWV::kRelative, 9.99322f, 310.5f },
        { "$WIMWV,310.5,R,11.5,N,A", true, MWV::kRelative, 11.5f, 310.5f },
        { "$WIMWV,045,R,10,M,V", false, 0, 0.0f, 0.0f },
        { "$WIMWV,045,X,10,M,A", false, 0, 0.0f, 0.0f },
        { "$WIMWV,045,R,10,M", false, 0, 0.0f, 0.0f },
    };
    LastSentence<MWV> mwv;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The count is compared with its value before the feed, so a refused row must leave it
        // unchanged even though earlier rows were accepted.
        const int before = mwv.received;
        EXPECT_EQ(FeedBody(c.body), c.accepted);
        EXPECT_EQ(mwv.received, before + (c.accepted ? 1 : 0));
        if (c.accepted) {
            EXPECT_EQ(mwv->reference, c.reference);
            EXPECT_NEAR(mwv->windSpeed, c.speed, 1e-4);
            EXPECT_FLOAT_EQ(mwv->windAngle, c.angle);
        }
    }
}

TEST(InstrumentSentencesTest, EnginesAndRudder)
{
    LastSentence<RPM> rpm;
    ASSERT_TRUE(FeedBody("$ERRPM,E,1,1800.0,,A"));
    EXPECT_FLOAT_EQ(rpm->engine1, 1800.0f);
    // One RPM sentence covers one engine, yet the object shows both, so the speed of engine 1 has
    // to be carried over from the sentence before.
    ASSERT_TRUE(FeedBody("$ERRPM,E,2,1750.0,,A"));
    EXPECT_FLOAT_EQ(rpm->engine2, 1750.0f);
    EXPECT_FLOAT_EQ(rpm->engine1, 1800.0f);
    // A third engine has no field of its own; the sentence is still published, with the speeds of
    // the first two unchanged.
    ASSERT_TRUE(FeedBody("$ERRPM,E,3,900.0,,A"));
    EXPECT_FLOAT_EQ(rpm->engine1, 1800.0f);
    EXPECT_FLOAT_EQ(rpm->engine2, 1750.0f);
    EXPECT_FALSE(FeedBody("$ERRPM,E,0,1200.0,,V"));
    // An engine without a reading keeps its last revolutions.
    ASSERT_TRUE(FeedBody("$ERRPM,E,1,1500.0,,A"));
    FeedBody("$ERRPM,E,1,,,A");
    // A sentence for the other engine brings up the stored value: it must be the 1500 from before
    // the blank reading, not 0.
    ASSERT_TRUE(FeedBody("$ERRPM,E,2,1700.0,,A"));
    EXPECT_FLOAT_EQ(rpm->engine1, 1500.0f);

    // The smoothing carries over whichever pooled object takes the sentence.
    LastSentence<RSA> rsa;
    // With no earlier angle to blend with, the first reading is taken over as it is.
    ASSERT_TRUE(FeedBody("$AGRSA,10,A,,"));
    EXPECT_FLOAT_EQ(rsa->smoothedRudderAngle, 10.0f);
    // A reading of 0 leaves 0.9885 of the previous smoothed angle, so 10 falls to 9.885, while the
    // unsmoothed angle follows at once.
    ASSERT_TRUE(FeedBody("$AGRSA,0,A,,"));
    EXPECT_FLOAT_EQ(rsa->rudderAngle, 0.0f);
    EXPECT_NEAR(rsa->smoothedRudderAngle, 9.885f, 1e-5);
    // Status V marks the 30 degrees as invalid. It must stay out of the smoothing too, or the last
    // check in this test would come out higher than 9.885 * 0.9885 = 9.7713.
    EXPECT_FALSE(FeedBody("$AGRSA,30,V,,"));
    // Nor does a rudder sensor without a reading move the smoothed angle.
    FeedBody("$AGRSA,,A,,");
    ASSERT_TRUE(FeedBody("$AGRSA,0,A,,"));
    EXPECT_NEAR(rsa->smoothedRudderAngle, 9.885f * 0.9885f, 1e-5);
}

TEST(InstrumentSentencesTest, SpeedThroughWater)
{
    // Speed and heading stand on their own: one of them is enough to publish, with a flag to show
    // which was read, and only a sentence with neither is refused. The heading is the magnetic
    // one, so 245.1 in the true field is not used. The unit letters may be left out.
    const struct {
        const char* body;
        bool accepted;
        bool speedValid;
        bool headingValid;
        double speed;
        double heading;
    } cases[] = {
        { "$VWVHW,245.1,T,243.9,M,5.7,N,10.6,K", true, true, true, 5.7, 243.9 },
        { "$VWVHW,,T,,M,5.7,N,10.6,K", true, true, false, 5.7, 0.0 },
        { "$IIVHW,,T,246.5,M,,N,,K", true, false, true, 0.0, 246.5 },
        { "$IIVHW,,T,,M,,N,,K", false, false, false, 0.0, 0.0 },
        { "$VWVHW,,,,,5.7,N,10.6,K", true, true, false, 5.7, 0.0 },
        { "$VWVHW,,,243.9,M,,,,", true, false, true, 0.0, 243.9 },
        { "$VWVHW,,,,,,,,", false, false, false, 0.0, 0.0 },
    };
    LastSentence<VHW> vhw;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(FeedBody(c.body), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(vhw->speedValid, c.speedValid);
            EXPECT_EQ(vhw->headingValid, c.headingValid);
            EXPECT_DOUBLE_EQ(vhw->speedThroughWater, c.speed);
            EXPECT_DOUBLE_EQ(vhw->magneticHeading, c.heading);
        }
    }
}

// A sounder that lost the bottom, or any instrument without a reading,
// sends the sentence with its value field empty, or with "NaN", "---" or
// "-.-" in it, and a faulty one may send anything: a value field that holds
// no number is no reading, never a reading of 0 (a compass pointing north,
// no water under the keel) nor of infinity. The line still goes out raw to
// the other connections.
TEST(InstrumentSentencesTest, ValueFieldsWithoutANumberAreNotPublished)
{
    // All the subscribers exist before the table is built, because its rows refer to their
    // counters.
    LastSentence<DBT> dbt;
    LastSentence<DPT> dpt;
    LastSentence<MTW> mtw;
    LastSentence<HDG> hdg;
    LastSentence<MWV> mwv;
    LastSentence<MWD> mwd;
    LastSentence<RSA> rsa;
    LastSentence<RPM> rpm;
    LastSentence<VHW> vhw;
    LastSentence<XDR> xdr;
    // About 1e40, which a double can hold but a float cannot; stored as a wind speed it would
    // become infinity.
    const std::string beyondAFloat(40, '9');
    const struct {
        std::string body;
        // A reference, so the check after each feed sees the current count and not a copy made
        // when the table was built.
        const int& received;
    } cases[] = {
        { "$SDDBT,,f,,M,,F", dbt.received },
        { "$SDDBT,44.3,f,,M,7.4,F", dbt.received },
        { "$SDDPT,,0.5,", dpt.received },
        { "$SDDPT,,", dpt.received },
        { "$YXMTW,,C", mtw.received },
        { "$IIHDG,,,,,", hdg.received },
        { "$IIHDG,,2.0,W,3.5,E", hdg.received },
        { "$WIMWV,,R,10,M,A", mwv.received },
        { "$WIMWV,045,R,,M,A", mwv.received },
        { "$WIMWD,,T,268.0,M,12.5,N,6.4,M", mwd.received },
        { "$WIMWD,270.0,T,268.0,M,,N,6.4,M", mwd.received },
        { "$AGRSA,,A,,", rsa.received },
        { "$ERRPM,E,1,,,A", rpm.received },
        { "$ERRPM,E,2,,,A", rpm.received },
        { "$IIXDR,P,,B,BARO", xdr.received },
        { "$IIXDR,C,,C,AIRTEMP,A,-1.0,D,HEEL", xdr.received },
        { "$SDDBT,,f,-.-,M,,F", dbt.received },
        { "$SDDBT,44.3,f,NaN,M,7.4,F", dbt.received },
        { "$SDDPT,NaN", dpt.received },
        { "$SDDPT,---,0.5,", dpt.received },
        { "$SDDPT,nan,", dpt.received },
        { "$SDDPT,4.1.2,", dpt.received },
        { "$HCHDG,NaN", hdg.received },
        { "$HCHDG,---,,,,", hdg.received },
        { "$HCHDG,nan,,,3.5,E", hdg.received },
        { "$HCHDG, ,,,,", hdg.received },
        { "$HCHDG,123.4x,,,,", hdg.received },
        { "$YXMTW,NaN,C", mtw.received },
        { "$WIMWV,NaN,R,10,M,A", mwv.received },
        { "$WIMWV,045,R,---,M,A", mwv.received },
        { "$WIMWV,045,R," + beyondAFloat + ",N,A", mwv.received },
        { "$WIMWD,---,T,268.0,M,12.5,N,6.4,M", mwd.received },
        { "$WIMWD,270.0,T,268.0,M,NaN,N,6.4,M", mwd.received },
        { "$WIMWD,270.0,T,268.0,M," + beyondAFloat + ",N,6.4,M", mwd.received },
        { "$AGRSA,NaN,A,,", rsa.received },
        { "$ERRPM,E,1,---,,A", rpm.received },
        { "$ERRPM,E,x,1500,,A", rpm.received },
        { "$VWVHW,,T,NaN,M,-.-,N,,K", vhw.received },
        { "$IIXDR,C,NaN,C,AIRTEMP", xdr.received },
    };
    CNoConnection connection;
    RawLines raw;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Only the line of the current row may be in the list, as it is compared as a whole.
        raw.lines.clear();
        // True here comes from the raw relay, which needs the connection; the count below shows
        // that the typed subscriber got nothing.
        EXPECT_TRUE(FeedBody(c.body, &connection));
        EXPECT_EQ(c.received, 0);
        EXPECT_EQ(raw.lines, std::vector<std::string> { WithChecksum(c.body) + "\r\n" });
    }
}

// Other fields that hold no number are absent, as when they are empty.
// A heading, wind angle or wind direction beyond a turn is none, and so is
// a deviation or variation beyond half a turn.
TEST(InstrumentSentencesTest, OtherFieldsWithoutANumberAreAbsent)
{
    LastSentence<DPT> dpt;
    LastSentence<HDG> hdg;
    LastSentence<MWD> mwd;
    LastSentence<MWV> mwv;
    LastSentence<VHW> vhw;
    LastSentence<XDR> xdr;
    ASSERT_TRUE(FeedBody("$SDDPT,4.1,NaN"));
    EXPECT_DOUBLE_EQ(dpt->depth, 4.1);
    EXPECT_FLOAT_EQ(dpt->waterlineOffset, 0.0f);
    EXPECT_FLOAT_EQ(dpt->keelOffset, 0.0f);
    // The heading is good, so the sentence is published, and the deviation and variation fall back
    // to 0.
    ASSERT_TRUE(FeedBody("$HCHDG,98.3,NaN,E,---,W"));
    EXPECT_DOUBLE_EQ(hdg->heading, 98.3);
    EXPECT_DOUBLE_EQ(hdg->deviation, 0.0);
    EXPECT_FLOAT_EQ(hdg->magneticVariation, 0.0f);
    ASSERT_TRUE(FeedBody("$VWVHW,,T,NaN,M,5.6,N,,K"));
    EXPECT_FALSE(vhw->headingValid);
    EXPECT_DOUBLE_EQ(vhw->magneticHeading, 0.0);
    ASSERT_TRUE(FeedBody("$IIXDR,C,19.5,C,AIRTEMP,P,NaN,B,BARO"));
    EXPECT_EQ(xdr->second.type, '\0') << "a second group without a reading";

    // The limit itself is accepted: 360.0 becomes 0, whereas 365.5 is not reduced to 5.5 but
    // refuses the whole sentence.
    EXPECT_FALSE(FeedBody("$HCHDG,365.5,,,,"));
    ASSERT_TRUE(FeedBody("$HCHDG,360.0,,,,"));
    EXPECT_EQ(hdg->heading, 0.0);
    // 190 is beyond half a turn. The variation has a sign of its own next to its W, and it must
    // not come out as 3 degrees east.
    ASSERT_TRUE(FeedBody("$HCHDG,98.3,190.0,E,-3.0,W"));
    EXPECT_DOUBLE_EQ(hdg->deviation, 0.0);
    EXPECT_FLOAT_EQ(hdg->magneticVariation, 0.0f);
    EXPECT_FALSE(FeedBody("$WIMWV,-90.0,R,10,N,A"));
    EXPECT_FALSE(FeedBody("$WIMWV,450.0,R,10,N,A"));
    // The heading is not folded back to 0 here either; the good speed alone gets the sentence
    // published.
    ASSERT_TRUE(FeedBody("$VWVHW,,T,720.0,M,5.6,N,,K"));
    EXPECT_FALSE(vhw->headingValid);
    EXPECT_FALSE(FeedBody("$WIMWD,-90.0,T,268.0,M,12.5,N,6.4,M"));
    ASSERT_TRUE(FeedBody("$WIMWD,360.0,T,358.0,M,12.5,N,6.4,M"));
    EXPECT_FLOAT_EQ(mwd->windDirection, 0.0f);
}

TEST(InstrumentSentencesTest, Transducers)
{
    LastSentence<XDR> xdr;
    // Each group is a type, a value, a unit and a name. The object has room for two groups, and
    // the humidity in the third must not disturb them.
    ASSERT_TRUE(FeedBody("$YXXDR,P,1.0132,B,Barometer,C,21.5,C,AirTemperature,H,60,P,Humidity"));
    EXPECT_EQ(xdr->first.type, 'P');
    EXPECT_FLOAT_EQ(xdr->first.value, 1.0132f);
    EXPECT_EQ(xdr->first.name, "Barometer");
    EXPECT_EQ(xdr->second.type, 'C');
    EXPECT_FLOAT_EQ(xdr->second.value, 21.5f);
    EXPECT_EQ(xdr->second.name, "AirTemperature");
    // Lets go of the object so that the next sentence can be read into the same one, with its old
    // second group still to be cleared.
    xdr.Drop();
    // The pooled object must not keep the second group of the last sentence.
    ASSERT_TRUE(FeedBody("$YXXDR,A,-3.5,D,Heel"));
    EXPECT_EQ(xdr->first.name, "Heel");
    EXPECT_FLOAT_EQ(xdr->first.value, -3.5f);
    EXPECT_EQ(xdr->second.type, '\0');
    EXPECT_FLOAT_EQ(xdr->second.value, 0.0f);
    EXPECT_EQ(xdr->second.name, "");
    // A second group without a reading is no second transducer.
    ASSERT_TRUE(FeedBody("$IIXDR,C,21.5,C,AIRTEMP,P,,B,BARO"));
    EXPECT_EQ(xdr->first.name, "AIRTEMP");
    EXPECT_EQ(xdr->second.type, '\0');
    EXPECT_FLOAT_EQ(xdr->second.value, 0.0f);
}

} // namespace
