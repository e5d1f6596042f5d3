/*
 * Feeds DSC calls and their DSE expansions in as sentences and checks the results in three places:
 * the published CDSCTarget, the requested mark and the user alert. A call flagged for expansion
 * stays pending until the last DSE sentence for its address arrives or 10 s run out; one without
 * the flag is published at once. The fixture's recorders collect the results, so a test feeds
 * first and then reads them. Test clocks replace the program's own, which lets a test step through
 * the wait with TickFor.
 */
#include "instruments/targets/DSCTarget.h"
#include "core/clock/ProgramClock.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/instruments/targets/TargetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr std::uint32_t kCallerMMSI = 232001234;
// The address is the MMSI followed by a 0: dropping the last digit of 2320012340 gives
// kCallerMMSI.
const std::string kAddress = "2320012340";
// 51 30' S, 012 34' W.
const std::string kSouthWest = "3513001234";
constexpr double kSouthWestLatitude = -51.5;
// Keep this as degrees plus minutes over 60: the test of the silent expansion compares with
// EXPECT_EQ, and a rounded literal such as -12.566667 would not match.
constexpr double kSouthWestLongitude = -(12.0 + 34.0 / 60.0);

// $--DSC,format,address,category,nature,communication,position,time,distress MMSI,nature,ack,expansion
std::string Call(int format, const std::string& position, int nature, bool expansion)
{
    // The first nature field stays 06 and the time field 1234, so neither can be the source of a
    // nature 7 or of the clock time that a test expects. A final E announces DSE sentences; with
    // the field empty the call is complete by itself.
    return WithChecksum("$CDDSC," + std::to_string(format) + "," + kAddress + ",12,06,00," + position + ",1234,,"
        + std::to_string(nature) + ",B," + (expansion ? "E" : ""));
}

class CallLog final : public Listener<CDSCTarget> {
public:
    // Stores a copy, so the call can be examined after the publisher has finished with its object.
    void OnUpdate(CDSCTarget& call) override { calls.push_back(call); }
    std::vector<CDSCTarget> calls;
};

class DSCTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is set before the source is installed, so no reader sees a leftover time.
        g_testWallClock = NoonFirstOfJune2026();
        SetWallClockSource(TestWallClock);
        SetMonotonicClockSource(TestMonotonicClock);
        UserNotifications().AddUserInterface(&m_display);
    }
    void TearDown() override
    {
        // The clock sources are shared by the whole program; left in place, they would carry over
        // into the next test.
        SetWallClockSource(nullptr);
        SetMonotonicClockSource(nullptr);
    }

    CallLog m_calls;
    RecordingDisplay m_display;
    // Installs its handler on construction and removes it on destruction, so it needs no line in
    // SetUp, unlike m_display.
    RecordingMarks m_marks;
};

// The finer position digits move a south-west call further south and west.
TEST_F(DSCTargetTest, TheExpansionRefinesTheCallAwayFromTheEquatorAndTheMeridian)
{
    // Read before the call is fed: the published time must be the program clock's, not the 1234 in
    // the sentence.
    const double time = ProgramClockNow();
    ASSERT_TRUE(Feed(Call(12, kSouthWest, 7, true)));
    EXPECT_TRUE(m_calls.calls.empty()) << "waits for its expansion";
    // Code 00 adds four decimals to the minutes of each coordinate: 12345678 means 0.1234' of
    // latitude and 0.5678' of longitude.
    ASSERT_TRUE(FeedBody("$CDDSE,2,1,A," + kAddress + ",00,12345678"));
    EXPECT_TRUE(m_calls.calls.empty()) << "waits for the last sentence";
    // Codes 02 and 03 give speed and course in tenths: 105 is 10.5 and 2705 is 270.5.
    ASSERT_TRUE(FeedBody("$CDDSE,2,2,A," + kAddress + ",02,105,03,2705"));
    ASSERT_EQ(m_calls.calls.size(), 1u);
    const CDSCTarget& call = m_calls.calls[0];
    EXPECT_EQ(call.mmsi, kCallerMMSI);
    // 0.1234 / 60 = 0.0020567 and 0.5678 / 60 = 0.0094633 degrees. Both are subtracted because
    // south and west are negative.
    EXPECT_NEAR(call.latitude, kSouthWestLatitude - 0.0020567, 1e-7);
    EXPECT_NEAR(call.longitude, kSouthWestLongitude - 0.0094633, 1e-7);
    EXPECT_EQ(call.speed, 10.5f);
    EXPECT_EQ(call.course, 270.5f);
    EXPECT_EQ(call.time, time);
    EXPECT_EQ(call.quadrant, CDSCTarget::kWest | CDSCTarget::kSouth);
    EXPECT_EQ(call.natureOfDistress, 7);
    EXPECT_EQ(DSCTargets().PendingCalls(), 0u);

    // The mark and the alert. The own ship has no position yet, so the
    // call counts as near and its mark becomes the navigation target.
    ASSERT_EQ(m_marks.marks.size(), 1u);
    const CTargetMark& mark = m_marks.marks[0];
    EXPECT_EQ(mark.name, "DSC:232001234");
    EXPECT_EQ(mark.latitude, call.latitude);
    EXPECT_EQ(mark.longitude, call.longitude);
    EXPECT_STREQ(mark.icon, "X");
    EXPECT_EQ(mark.comment, "Distress");
    EXPECT_EQ(mark.colour, QColor(255, 0, 0));
    EXPECT_TRUE(mark.navigate);
    ASSERT_EQ(m_display.calls.size(), 1u);
    // The alert's id is the negated MMSI.
    EXPECT_EQ(m_display.calls[0].id, -232001234);
    EXPECT_EQ(m_display.calls[0].title, "DSC Distress Call");
    EXPECT_EQ(m_display.calls[0].text, "Distress");
    EXPECT_TRUE(UserNotifications().IsActive(-232001234));

    ASSERT_TRUE(FeedBody("$CDDSE,1,1,A," + kAddress + ",00,12345678"));
    EXPECT_EQ(m_calls.calls.size(), 1u) << "an expansion without its call is ignored";
}

TEST_F(DSCTargetTest, NatureTexts)
{
    struct Case {
        int nature;
        const char* text;
    };
    // Codes 11 and 12 have no text of their own and fall back to the number.
    const Case cases[] = { { 0, "Fire" }, { 5, "Sinking" }, { 10, "Man overboard" }, { 11, "Distress code 11" },
        { 12, "Distress code 12" } };
    for (const Case& c : cases) {
        ASSERT_TRUE(Feed(Call(12, kSouthWest, c.nature, false)));
        // The last record must be an added alert, since RecordingDisplay stores an empty text for
        // a removal.
        EXPECT_EQ(m_display.calls.back().text, c.text);
        EXPECT_EQ(m_marks.marks.back().comment, c.text);
    }
}

// The distance to the own ship goes into the text and decides navigation.
TEST_F(DSCTargetTest, TheDistanceDecidesNavigation)
{
    CLocalFrame own;
    own.Init(-51.486, -12.566666);
    OwnShip().SetPosition(own.ReferenceLatitude(), own.ReferenceLongitude());
    struct Case {
        const char* position; // 51 30' S, 012 34' W, and 1' further south
        bool navigate;
    };
    // The own ship lies at 51 29.16' S on the calls' meridian. The call at 51 30' is 0.84' away,
    // about 0.84 nautical miles, and is only marked; the one at 51 29' is 0.16' away and becomes
    // the navigation target.
    for (const Case& c : { Case { "3513001234", false }, Case { "3512901234", true } }) {
        ASSERT_TRUE(Feed(Call(12, c.position, 1, false)));
        const CTargetMark& mark = m_marks.marks.back();
        const double distance = own.DistanceTo(mark.latitude, mark.longitude);
        std::string distanceText;
        // Formatting the expected text with g_units keeps the test independent of the distance
        // unit in use.
        g_units->FormatDistanceWithUnit(static_cast<float>(distance), distanceText);
        EXPECT_EQ(m_display.calls.back().text, "Flooding\n" + distanceText + " away");
        EXPECT_EQ(mark.navigate, c.navigate) << distance;
    }
}

TEST_F(DSCTargetTest, OtherCallsMarkGreenWithoutAnAlert)
{
    // The sentence still carries nature 7, but with format 16 that field must not count.
    ASSERT_TRUE(Feed(Call(16, kSouthWest, 7, false)));
    ASSERT_EQ(m_calls.calls.size(), 1u);
    EXPECT_EQ(m_calls.calls[0].natureOfDistress, CDSCTarget::kNotDistress);
    ASSERT_EQ(m_marks.marks.size(), 1u);
    EXPECT_EQ(m_marks.marks[0].colour, QColor(0, 255, 0));
    EXPECT_FALSE(m_marks.marks[0].comment.has_value());
    EXPECT_FALSE(m_marks.marks[0].navigate);
    EXPECT_TRUE(m_display.calls.empty());

    ASSERT_TRUE(Feed(Call(12, "9999999999", 7, false)));
    EXPECT_EQ(m_calls.calls.size(), 1u) << "a call without a position is ignored";
}

// A distress call whose expansion never completes is still shown, with the
// call's own position, once 10 s have passed.
TEST_F(DSCTargetTest, ACallWhoseExpansionStaysSilentIsPublishedAfterTenSeconds)
{
    ASSERT_TRUE(Feed(Call(12, kSouthWest, 3, true)));
    // The figures fit ticks of a tenth of a second: 9.5 s is too early, 11.5 s is past the limit.
    TickFor(95);
    EXPECT_TRUE(m_calls.calls.empty());
    EXPECT_EQ(DSCTargets().PendingCalls(), 1u);
    TickFor(20);
    ASSERT_EQ(m_calls.calls.size(), 1u);
    EXPECT_EQ(m_calls.calls[0].latitude, kSouthWestLatitude);
    EXPECT_EQ(m_calls.calls[0].longitude, kSouthWestLongitude);
    EXPECT_EQ(DSCTargets().PendingCalls(), 0u);
    EXPECT_EQ(m_display.calls.back().text, "Grounding");
    // Publishing must also take the call off the pending list, or later ticks would publish it
    // again.
    TickFor(200);
    EXPECT_EQ(m_calls.calls.size(), 1u) << "once";
}

// The 10 s are counted on a clock that no GPS time moves: the program
// clock jumping an hour either way neither cuts the wait short nor draws
// it out.
TEST_F(DSCTargetTest, TheWaitForAnExpansionIsRealTimeWhateverTheClockDoes)
{
    for (const double jump : { 3600.0, -3600.0 }) {
        SCOPED_TRACE(jump);
        m_calls.calls.clear();
        ASSERT_TRUE(Feed(Call(12, kSouthWest, 3, true)));
        // The jump comes while the wait is running. The offsets add up, so the second pass returns
        // the clock to where the test began.
        SetProgramClockOffset(ProgramClockOffset() + jump);
        TickFor(95);
        EXPECT_TRUE(m_calls.calls.empty()) << "still waiting";
        TickFor(20);
        EXPECT_EQ(m_calls.calls.size(), 1u) << "published after 10 s";
    }
}

} // namespace
