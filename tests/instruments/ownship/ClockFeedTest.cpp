// The program clock and the times of fixes, through the GPS feed, with the
// wall and the monotonic clock in the test's hands.

#include "tests/instruments/ownship/OwnShipTestSupport.h"

#include <GeographicLib/Rhumb.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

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
// as a burst, are no GPS time the clock follows; their fixes, whose time
// the clock disputes, carry none.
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
            EXPECT_FALSE(Ship().HasFixTime());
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

// What reaches the program in one case of the table below: sentences, each
// at its time in seconds into the run, and the steps of the wall clock.
class Traffic {
public:
    // A sentence of the real receiver, dated `gps`, and so part of the sail.
    void RMC(double at, double gps) { Add(at, RMCLine(gps, 52.0, 4.0, 1.0, 0.0), gps); }
    void GGA(double at, double gps) { Add(at, GGALine(gps, 52.0, 4.0, 1, 0.9, 3.0), gps); }
    // An RMC of some other time: a forged one, or one gone astray.
    void Forged(double at, double gps) { Add(at, RMCLine(gps, 52.0, 4.0, 1.0, 0.0), kNoTime); }
    void ForgedWithoutPosition(double at, double gps)
    {
        Add(at, WithChecksum("$GPRMC," + TimeField(gps) + ",A,,,,,,," + DateField(gps) + ",,,A"), kNoTime);
    }
    void StepWallClock(double at, double seconds) { m_sent.push_back({ at, {}, kNoTime, seconds }); }

    // A receiver sending its RMC `perSecond` times a second from `from` to
    // `to` seconds into the run, dated `shift` after noon plus that time;
    // every `lost`th RMC (0: none) lost, every `late`th `lateBy` late.
    struct Receiver {
        double from = 0.0;
        double to = 0.0;
        double shift = 0.0;
        double perSecond = 1.0;
        int lost = 0;
        int late = 0;
        double lateBy = 0.0;
    };
    void Send(const Receiver& receiver, void (Traffic::*sentence)(double, double) = &Traffic::RMC)
    {
        const int count = static_cast<int>(std::lround((receiver.to - receiver.from) * receiver.perSecond));
        for (int i = 1; i <= count; ++i) {
            const double sent = receiver.from + (i - 1) / receiver.perSecond;
            if (receiver.lost > 0 && i % receiver.lost == 0)
                continue;
            const double delay = receiver.late > 0 && i % receiver.late == 0 ? receiver.lateBy : 0.0;
            (this->*sentence)(sent + delay, kNoon + receiver.shift + sent);
        }
    }

    // The run's sentences and steps in the order they come.
    struct Sent {
        double at = 0.0;
        std::string line; // empty: a step of the wall clock
        double gps = kNoTime; // of a real fix
        double wallStep = 0.0;
    };
    std::vector<Sent> InOrder() const
    {
        std::vector<Sent> sent = m_sent;
        std::stable_sort(sent.begin(), sent.end(), [](const Sent& a, const Sent& b) { return a.at < b.at; });
        return sent;
    }

private:
    void Add(double at, std::string line, double gps) { m_sent.push_back({ at, std::move(line), gps, 0.0 }); }

    std::vector<Sent> m_sent;
};

// `count` forged RMCs from `at` on, `every` seconds apart, each dated 4.9 s
// after the one before, the first 4.9 s after the real time.
void ChainForged(Traffic& run, double at, int count, double every)
{
    for (int i = 1; i <= count; ++i)
        run.Forged(at + (i - 1) * every, kNoon + at + 4.9 * i);
}

// RMCs dated 2070, one every `every` seconds from `from` to `to`.
void Paced2070(Traffic& run, double from, double to, double every)
{
    for (double at = from; at < to; at += every)
        run.Forged(at, k2070 + at);
}

// A 1 Hz receiver behind a link that holds its RMCs back and sends them in
// bursts, 3, 5 and 4 s apart, one RMC in 7 lost: bursts of 2 to 5.
void Buffered(Traffic& run)
{
    const double gaps[] = { 3.0, 5.0, 4.0 };
    double flush = 0.0;
    int sent = 0;
    for (int burst = 0; burst < 15; ++burst) {
        flush += gaps[burst % 3];
        for (; sent <= flush; ++sent)
            if (sent % 7 != 6)
                run.RMC(flush, kNoon + sent);
    }
}

// Each case runs through the GPS feed; afterwards the program clock reads the
// true time, that of the receiver's last fix, and every fix recorded (one
// with a time) lies within the sail, from the receiver's first time to its
// last. Forged fixes must outnumber the real ones to move the clock, and
// clearly so while the real ones agree with it; a legitimate change of the
// receiver's time is taken within a few fixes.
TEST_F(ClockFeed, TheClockFollowsTheTimeMostRecentFixesAgreeOn)
{
    const double hour = 3600.0;
    constexpr int kFewFixes = 8;
    struct Case {
        const char* what;
        double wallClockAtStart;
        std::function<void(Traffic&)> send;
    };
    const Case cases[] = {
        { "forged RMCs 4.9 s apart, a burst of 10", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 40.0 });
                ChainForged(run, 20.5, 10, 0.0);
            } },
        { "forged RMCs 4.9 s apart, a burst of 100,000", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 40.0 });
                ChainForged(run, 20.5, 100000, 0.0);
            } },
        { "two forged RMCs per real one, each 4.9 s after the last forged", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 60.0 });
                ChainForged(run, 10.3, 80, 0.5);
            } },
        { "2070 every 0.9 s", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 80.0 });
                Paced2070(run, 10.5, 70.0, 0.9);
            } },
        { "2070 every 0.95 s", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 80.0 });
                Paced2070(run, 10.5, 70.0, 0.95);
            } },
        { "2070 every 1.0 s", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 80.0 });
                Paced2070(run, 10.5, 70.0, 1.0);
            } },
        { "2070 every 1.0 s, the receiver losing 1 RMC in 20", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 80.0, .lost = 20 });
                Paced2070(run, 10.5, 70.0, 1.0);
            } },
        { "2070 every 1.0 s, every 7th RMC 0.15 s late", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 80.0, .late = 7, .lateBy = 0.15 });
                Paced2070(run, 10.5, 70.0, 1.0);
            } },
        { "2070 every 0.95 s against a 10 Hz receiver", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 80.0, .perSecond = 10.0 });
                Paced2070(run, 10.05, 70.0, 0.95);
            } },
        { "RMCs in bursts, the wall clock at 1970", 1000.0, Buffered },
        { "RMCs in bursts, the wall clock an hour slow", kNoon - hour, Buffered },
        { "GGA only, the wall clock set back an hour", kNoon,
            [hour](Traffic& run) {
                run.Send({ .from = 0.0, .to = 60.0 }, &Traffic::GGA);
                run.StepWallClock(30.5, -hour);
            } },
        { "GGA only, the wall clock set 56 years ahead", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 60.0 }, &Traffic::GGA);
                run.StepWallClock(30.5, DateToSeconds(2082, 6, 1) - DateToSeconds(2026, 6, 1));
            } },
        { "GGA only, the wall clock set back 50 s", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 60.0 }, &Traffic::GGA);
                run.StepWallClock(30.5, -50.0);
            } },
        { "GGA only across midnight, the wall clock an hour slow", kNoon + 12 * hour - 10.0 - hour,
            [hour](Traffic& run) { run.Send({ .from = 0.0, .to = 30.0, .shift = 12 * hour - 10.0 }, &Traffic::GGA); } },
        { "GGA only, one stray RMC 30 s off", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 60.0 }, &Traffic::GGA);
                run.ForgedWithoutPosition(20.5, kNoon + 50.5);
            } },
        { "a stale time, then the real one", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 10.0, .shift = -60.0 });
                run.Send({ .from = 10.0, .to = 10.0 + kFewFixes });
            } },
        { "a replay restarting 150 s back", kNoon,
            [](Traffic& run) {
                run.Send({ .from = 0.0, .to = 30.0 });
                run.Send({ .from = 30.0, .to = 30.0 + kFewFixes, .shift = -150.0 });
            } },
        { "a jump 3 h ahead", kNoon,
            [hour](Traffic& run) {
                run.Send({ .from = 0.0, .to = 30.0 });
                run.Send({ .from = 30.0, .to = 30.0 + kFewFixes, .shift = 3 * hour });
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Traffic run;
        c.send(run);
        const TestClocks clocks(c.wallClockAtStart);
        CHeartbeat::Tick();
        double sailFrom = std::numeric_limits<double>::infinity();
        double sailTo = -std::numeric_limits<double>::infinity();
        {
            FixLog log;
            double elapsed = 0.0;
            double lastFix = kNoTime;
            for (const Traffic::Sent& sent : run.InOrder()) {
                if (sent.at > elapsed) {
                    PassTime(sent.at - elapsed);
                    CHeartbeat::Tick();
                    elapsed = sent.at;
                }
                if (sent.line.empty()) {
                    g_testWallClock += sent.wallStep;
                    continue;
                }
                ASSERT_TRUE(Feed(sent.line));
                if (IsKnownTime(sent.gps)) {
                    sailFrom = std::min(sailFrom, std::floor(sent.gps));
                    sailTo = std::max(sailTo, sent.gps);
                    lastFix = sent.gps;
                }
            }
            EXPECT_NEAR(ProgramClockOffset(), lastFix - WallClockNow(), kGPSTimeTolerance);
            ASSERT_FALSE(log.fixes.empty());
            EXPECT_NEAR(log.fixes.back().fixTime, lastFix, 1.0) << "the last fix";
            // To the millisecond: a GGA's time of day is read in seconds of
            // the day.
            constexpr double kMillisecond = 0.001;
            int outside = 0;
            for (const SeenFix& fix : log.fixes)
                if (IsKnownTime(fix.fixTime)
                    && (fix.fixTime < sailFrom - kMillisecond || fix.fixTime > sailTo + kMillisecond))
                    ++outside;
            EXPECT_EQ(outside, 0) << "fixes recorded outside the sail, of " << log.fixes.size();
        }
        TickFor(60);
    }
}

} // namespace
