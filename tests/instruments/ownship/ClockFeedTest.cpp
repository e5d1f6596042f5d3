// The program clock and the times of fixes, through the GPS feed, with the
// wall and the monotonic clock in the test's hands.

#include "tests/instruments/ownship/OwnShipTestSupport.h"

#include <GeographicLib/Rhumb.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace ostrel::test;

const double kNoon = NoonFirstOfJune2026();
const double k2070 = DateToSeconds(2070, 6, 1) + 12 * 3600.0;

COverlayGPSPosition& Ship()
{
    return OwnShip();
}

// Feeds the RMC of a boat lying off the coast, dated `gpsTime`.
void FeedFix(double gpsTime)
{
    ASSERT_TRUE(Feed(RMCLine(gpsTime, 52.0, 4.0, 1.0, 0.0)));
}

// Each test leaves the fix lost, as a receiver gone quiet does, so that
// the own ship starts afresh for the next one.
class ClockFeed : public ::testing::Test {
protected:
    void TearDown() override { TickFor(60); }
};

// Whether the program clock reads the GPS time `gpsTime`, the time of the
// last real fix, give or take the second since.
bool ClockReads(double gpsTime)
{
    return std::fabs(ProgramClockNow() - gpsTime) < 2.0;
}

// A computer that starts with a wrong clock follows the GPS time once
// fixes agree on it; meanwhile its fixes carry no time. When the computer's
// clock is then set (a network time service), the program clock goes on
// without a jump and every fix keeps its GPS time.
TEST_F(ClockFeed, FixesCarryOnlyTimesTheProgramCanVouchFor)
{
    struct Case {
        const char* what;
        double wallClockAtStart;
        int fixesWithoutTime;
    };
    const Case cases[] = {
        { "booted in 1970", 1000.0, 2 },
        { "booted in 2000", DateToSeconds(2000, 1, 1) + 1000.0, 2 },
        { "a wall clock 12 s behind", kNoon - 12.0, 2 },
        { "a wall clock 12 s ahead", kNoon + 12.0, 2 },
        { "a wall clock right", kNoon, 0 },
    };
    constexpr int kClockSetAt = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TestClocks clocks(c.wallClockAtStart);
        CHeartbeat::Tick();
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE(k);
            TickFor(10);
            if (k == kClockSetAt)
                g_testWallClock = kNoon + k;
            FeedFix(kNoon + k);
            if (k < c.fixesWithoutTime) {
                EXPECT_FALSE(Ship().HasFixTime());
                EXPECT_EQ(Ship().fixTime, kNoTime);
                continue;
            }
            EXPECT_EQ(Ship().fixTime, kNoon + k);
            EXPECT_TRUE(ClockReads(kNoon + k));
        }
    }
}

// Sentences that agree on a far time but come faster than their times say,
// as a burst, are no GPS time the clock follows; nor do their fixes carry it.
TEST_F(ClockFeed, ABurstOfForgedFixesLeavesTheClock)
{
    struct Case {
        const char* what;
        double secondsApart; // of the forged times
    };
    const Case cases[] = {
        { "three RMCs of consecutive seconds in 2070", 1.0 },
        { "three RMCs of one second in 2070", 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TestClocks clocks(kNoon);
        CHeartbeat::Tick();
        FeedFix(kNoon);
        TickFor(10);
        for (int i = 0; i < 3; ++i) {
            PassTime(0.01);
            FeedFix(k2070 + i * c.secondsApart);
            EXPECT_NEAR(Ship().fixTime, kNoon + 1.0, 0.1) << "the time the fix came";
        }
        EXPECT_TRUE(ClockReads(kNoon + 1.0));
        TickFor(10);
        FeedFix(kNoon + 2.0);
        EXPECT_EQ(Ship().fixTime, kNoon + 2.0);
        EXPECT_TRUE(ClockReads(kNoon + 2.0));
    }
}

// A forged RMC after every second real one, its times going on at the pace
// of real time: the clock runs on the real GPS time nearly all the time,
// whether it started there or on the forged time.
TEST_F(ClockFeed, OneForgedFixAfterEverySecondRealOneNeverHoldsTheClock)
{
    struct Case {
        const char* what;
        double startOffset; // of the program clock from the wall clock
        int rightAtLeast; // of 60 seconds
    };
    const Case cases[] = {
        { "the clock on the forged time at first", k2070 - kNoon, 55 },
        { "the clock on GPS time at first", 0.0, 60 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TestClocks clocks(kNoon);
        SetProgramClockOffset(c.startOffset);
        CHeartbeat::Tick();
        int right = 0;
        for (int k = 0; k < 60; ++k) {
            TickFor(5);
            FeedFix(kNoon + k);
            TickFor(5);
            if (k % 2 == 1)
                FeedFix(k2070 + k);
            right += ClockReads(kNoon + k + 0.5) ? 1 : 0;
        }
        EXPECT_GE(right, c.rightAtLeast);
    }
}

// An RMC whose time of day cannot be read gives no time, not midnight of
// its date: the clock stays, and the fixes, timed on the clock, still
// average the speed and count the distance.
TEST_F(ClockFeed, AnRMCWithADateButNoTimeOfDayGivesNoTime)
{
    constexpr double kKnots = 6.0;
    for (const char* timeOfDay : { "", " 120000", "1200", "120000x", "250000" }) {
        SCOPED_TRACE(std::string("\"") + timeOfDay + "\"");
        const TestClocks clocks(kNoon);
        CHeartbeat::Tick();
        FeedFix(kNoon);
        const double odometer = Ship().Odometer();
        for (int k = 1; k <= 36; ++k) {
            TickFor(10);
            double latitude = 0.0;
            double longitude = 0.0;
            GeographicLib::Rhumb::WGS84().Direct(52.0, 4.0, 90.0, kKnots * 1852.0 / 3600.0 * k, latitude, longitude);
            ASSERT_TRUE(Feed(WithChecksum(std::string("$GPRMC,") + timeOfDay + ",A," + LatitudeFields(latitude) + ","
                + LongitudeFields(longitude) + ",6.0,90.0," + DateField(kNoon) + ",,,A")));
            EXPECT_NEAR(Ship().fixTime, kNoon + k, 0.01) << k;
        }
        EXPECT_TRUE(ClockReads(kNoon + 36.0));
        EXPECT_NEAR(Ship().averagedSpeed, kKnots, 0.1);
        EXPECT_GT(Ship().Odometer() - odometer, 30.0);
    }
}

} // namespace
