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

// What reaches the program in one case of the tables below: sentences,
// each at its time in seconds into the run on one of two connections, and
// the steps of the wall clock.
class Traffic {
public:
    // The real boat sails east at `knots` from noon (0: it lies still).
    void Sail(double knots) { m_knots = knots; }

    // A sentence of a real receiver, dated `gps`, and so part of the sail.
    void RMC(double at, double gps, int connection = 0)
    {
        const Position place = PositionAt(gps);
        Add(at,
            RMCLine(gps, place.latitude, place.longitude, m_knots > 0.0 ? m_knots : 1.0, m_knots > 0.0 ? 90.0 : 0.0),
            gps, connection);
    }
    void GGA(double at, double gps, int connection = 0)
    {
        const Position place = PositionAt(gps);
        Add(at, GGALine(gps, place.latitude, place.longitude, 1, 0.9, 3.0), gps, connection);
    }
    // An RMC of some other time: a forged one, or one gone astray.
    void Forged(double at, double gps, int connection = 0, const char* talker = "GP")
    {
        Add(at, RMCLine(gps, 52.0, 4.0, 1.0, 0.0, talker), kNoTime, connection);
    }
    void ForgedWithoutPosition(double at, double gps)
    {
        Add(at, WithChecksum("$GPRMC," + TimeField(gps) + ",A,,,,,,," + DateField(gps) + ",,,A"), kNoTime, 0);
    }
    void StepWallClock(double at, double seconds) { m_sent.push_back({ at, {}, kNoTime, 0, seconds }); }

    // A receiver sending its RMC `perSecond` times a second from `from` to
    // `to` seconds into the run, dated `shift` after noon plus that time;
    // every `lost`th RMC (0: none) lost, every `late`th `lateBy` late. A
    // link that flushes every `flushEvery` seconds (0: none) holds each back
    // until its next flush; `connection` is 0 or 1.
    struct Receiver {
        double from = 0.0;
        double to = 0.0;
        double shift = 0.0;
        double perSecond = 1.0;
        int lost = 0;
        int late = 0;
        double lateBy = 0.0;
        double flushEvery = 0.0;
        int connection = 0;
    };
    void Send(const Receiver& receiver, void (Traffic::*sentence)(double, double, int) = &Traffic::RMC)
    {
        const int count = static_cast<int>(std::lround((receiver.to - receiver.from) * receiver.perSecond));
        for (int i = 1; i <= count; ++i) {
            const double sent = receiver.from + (i - 1) / receiver.perSecond;
            if (receiver.lost > 0 && i % receiver.lost == 0)
                continue;
            double at = sent + (receiver.late > 0 && i % receiver.late == 0 ? receiver.lateBy : 0.0);
            if (receiver.flushEvery > 0.0)
                at = receiver.from
                    + receiver.flushEvery * (std::floor((at - receiver.from) / receiver.flushEvery) + 1.0);
            (this->*sentence)(at, kNoon + receiver.shift + sent, receiver.connection);
        }
    }

    // The run's sentences and steps in the order they come.
    struct Sent {
        double at = 0.0;
        std::string line; // empty: a step of the wall clock
        double gps = kNoTime; // of a real fix
        int connection = 0;
        double wallStep = 0.0;
    };
    std::vector<Sent> InOrder() const
    {
        std::vector<Sent> sent = m_sent;
        std::stable_sort(sent.begin(), sent.end(), [](const Sent& a, const Sent& b) { return a.at < b.at; });
        return sent;
    }

private:
    struct Position {
        double latitude = 52.0;
        double longitude = 4.0;
    };
    Position PositionAt(double gps) const
    {
        Position place;
        if (m_knots > 0.0)
            GeographicLib::Rhumb::WGS84().Direct(
                52.0, 4.0, 90.0, m_knots * 1852.0 / 3600.0 * (gps - kNoon), place.latitude, place.longitude);
        return place;
    }

    void Add(double at, std::string line, double gps, int connection)
    {
        m_sent.push_back({ at, std::move(line), gps, connection, 0.0 });
    }

    double m_knots = 0.0;
    std::vector<Sent> m_sent;
};

// What came of a run through the GPS feed.
struct Outcome {
    // Each sentence fed, with the time of the fix it gave (kNoTime: none,
    // or no fix).
    struct Fed {
        Traffic::Sent sent;
        double fixTime = kNoTime;
    };
    std::vector<Fed> fed;
    std::vector<SeenFix> fixes; // every fix published
    double sailFrom = std::numeric_limits<double>::infinity(); // the first real fix's time, to the second
    double sailTo = -std::numeric_limits<double>::infinity(); // the last real fix's time
    double lastFix = kNoTime; // the time of the real fix that came last
    double clockOffsetError = 0.0; // the program clock's offset less that of the last real fix, at the end
    double odometer = 0.0; // metres counted during the run
    double averagedSpeed = 0.0; // knots, at the end

    // How many fixes with a time lie outside the sail, those of sentences
    // before `from` seconds into the run left out.
    int TimedOutsideTheSail(double from = -1.0) const
    {
        // To the millisecond: a GGA's time of day is read in seconds of
        // the day.
        constexpr double kMillisecond = 0.001;
        return static_cast<int>(std::count_if(fed.begin(), fed.end(), [&](const Fed& one) {
            return one.sent.at >= from && IsKnownTime(one.fixTime)
                && (one.fixTime < sailFrom - kMillisecond || one.fixTime > sailTo + kMillisecond);
        }));
    }
};

// Feeds the traffic through the GPS feed from two connections, the wall
// clock reading `wallClockAtStart` as it begins; the fix is lost after it.
Outcome RunThroughTheFeed(const Traffic& run, double wallClockAtStart)
{
    Outcome outcome;
    const TestClocks clocks(wallClockAtStart);
    CHeartbeat::Tick();
    CNoConnection connections[2];
    const double odometerBefore = Ship().Odometer();
    {
        FixLog log;
        double elapsed = 0.0;
        for (const Traffic::Sent& sent : run.InOrder()) {
            // The heartbeat ticks every 100 ms meanwhile, and once more as
            // the sentence comes.
            for (; sent.at > elapsed + 0.1; elapsed += 0.1)
                TickFor(1);
            if (sent.at > elapsed) {
                PassTime(sent.at - elapsed);
                CHeartbeat::Tick();
                elapsed = sent.at;
            }
            if (sent.line.empty()) {
                g_testWallClock += sent.wallStep;
                continue;
            }
            const std::size_t published = log.fixes.size();
            EXPECT_TRUE(Feed(sent.line, &connections[sent.connection])) << sent.line;
            outcome.fed.push_back({ sent, log.fixes.size() > published ? log.fixes.back().fixTime : kNoTime });
            if (IsKnownTime(sent.gps)) {
                outcome.sailFrom = std::min(outcome.sailFrom, std::floor(sent.gps));
                outcome.sailTo = std::max(outcome.sailTo, sent.gps);
                outcome.lastFix = sent.gps;
            }
        }
        outcome.fixes = log.fixes;
    }
    outcome.clockOffsetError = ProgramClockOffset() - (outcome.lastFix - WallClockNow());
    outcome.odometer = Ship().Odometer() - odometerBefore;
    outcome.averagedSpeed = Ship().averagedSpeed;
    TickFor(60);
    return outcome;
}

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
        const Outcome outcome = RunThroughTheFeed(run, c.wallClockAtStart);
        EXPECT_NEAR(outcome.clockOffsetError, 0.0, kGPSTimeTolerance);
        ASSERT_FALSE(outcome.fixes.empty());
        EXPECT_NEAR(outcome.fixes.back().fixTime, outcome.lastFix, 1.0) << "the last fix";
        EXPECT_EQ(outcome.TimedOutsideTheSail(), 0) << "fixes recorded outside the sail, of " << outcome.fixes.size();
    }
}

// The newest real fix of each delivery of connection 0 (the fixes that came
// at one moment: one, or a burst), in the order they came.
std::vector<Outcome::Fed> NewestOfEachDelivery(const Outcome& outcome)
{
    std::vector<Outcome::Fed> newest;
    for (const Outcome::Fed& fed : outcome.fed) {
        if (!IsKnownTime(fed.sent.gps) || fed.sent.connection != 0)
            continue;
        if (!newest.empty() && newest.back().sent.at == fed.sent.at)
            newest.back() = fed;
        else
            newest.push_back(fed);
    }
    return newest;
}

// A receiver as sparse as one fix in 10 s, or behind a link that holds its
// fixes back for 11 s, with the computer's clock an hour slow or at 1970:
// the clock takes the GPS time by the third fix or burst, and from then on
// the newest fix of each carries its GPS time; no fix carries a time
// outside the sail.
TEST_F(ClockFeed, SparseAndBurstyReceiversAreTimedByTheirThirdDelivery)
{
    constexpr int kDeliveries = 12;
    struct Case {
        const char* what;
        double every; // seconds between fixes, or between a link's flushes
        bool bursts; // of a 1 Hz receiver, one every `every` seconds
    };
    const Case cases[] = {
        { "an RMC every second", 1.0, false },
        { "an RMC every 2 s", 2.0, false },
        { "an RMC every 4 s", 4.0, false },
        { "an RMC every 5 s", 5.0, false },
        { "an RMC every 6 s", 6.0, false },
        { "an RMC every 10 s", 10.0, false },
        { "RMCs in bursts every 5 s", 5.0, true },
        { "RMCs in bursts every 11 s", 11.0, true },
    };
    const struct {
        const char* what;
        double wallClockAtStart;
    } walls[] = { { "the wall clock an hour slow", kNoon - 3600.0 }, { "the wall clock at 1970", 1000.0 } };
    for (const Case& c : cases) {
        for (const auto& wall : walls) {
            SCOPED_TRACE(std::string(c.what) + ", " + wall.what);
            Traffic run;
            const double to = kDeliveries * c.every;
            if (c.bursts)
                run.Send({ .from = 0.0, .to = to, .flushEvery = c.every });
            else
                run.Send({ .from = 0.0, .to = to, .perSecond = 1.0 / c.every });
            const Outcome outcome = RunThroughTheFeed(run, wall.wallClockAtStart);
            const std::vector<Outcome::Fed> newest = NewestOfEachDelivery(outcome);
            ASSERT_GE(newest.size(), std::size_t(kDeliveries - 1));
            for (std::size_t k = 2; k < newest.size(); ++k)
                EXPECT_NEAR(newest[k].fixTime, newest[k].sent.gps, 0.001) << "delivery " << k;
            EXPECT_EQ(outcome.TimedOutsideTheSail(), 0) << "of " << outcome.fed.size();
            EXPECT_NEAR(outcome.clockOffsetError, 0.0, kGPSTimeTolerance);
        }
    }
}

// A GGA gives only a time of day: dated from a wall clock that is whole days
// or half a day off, its fixes carry the wall clock's date until the
// computer's clock is set right, and from the setting on their own times.
// A receiver that sends RMC too dates every fix right from the start, the
// GGA before its first RMC included.
TEST_F(ClockFeed, AGGAsDateIsTheWallClocksUntilAnRMCGivesOne)
{
    const double hour = 3600.0;
    const double day = 24 * hour;
    constexpr double kSetAt = 60.5;
    constexpr double kSailFor = 120.0;
    const double wallOffsets[] = { -48 * hour, -13 * hour, 13 * hour };
    for (const bool withRMC : { false, true }) {
        for (const double wallOffset : wallOffsets) {
            SCOPED_TRACE(std::string(withRMC ? "GGA and RMC" : "GGA only") + ", the wall clock "
                + std::to_string(wallOffset / hour) + " h off");
            Traffic run;
            run.Sail(6.0);
            run.Send({ .from = 0.0, .to = kSailFor }, &Traffic::GGA);
            if (withRMC)
                run.Send({ .from = 0.0, .to = kSailFor }, &Traffic::RMC);
            run.StepWallClock(kSetAt, -wallOffset);
            const Outcome outcome = RunThroughTheFeed(run, kNoon + wallOffset);
            EXPECT_EQ(outcome.TimedOutsideTheSail(withRMC ? -1.0 : kSetAt), 0) << "of " << outcome.fed.size();
            ASSERT_FALSE(outcome.fixes.empty());
            EXPECT_NEAR(outcome.fixes.back().fixTime, outcome.lastFix, 0.001) << "the last fix";
            EXPECT_NEAR(outcome.clockOffsetError, 0.0, kGPSTimeTolerance);
            for (const Outcome::Fed& fed : outcome.fed) {
                if (IsKnownTime(fed.fixTime) && IsKnownTime(fed.sent.gps)) {
                    EXPECT_NEAR(std::remainder(fed.fixTime - fed.sent.gps, day), 0.0, 0.001)
                        << "the time of day of the fix at " << fed.sent.at << " s";
                }
            }
        }
    }
}

// Two honest receivers with one talker on two connections, the second's
// fixes coming 1, 2 or 3.5 s after the first's of the same time: the own
// ship counts the distance and averages the speed as with the first alone.
TEST_F(ClockFeed, TwoReceiversOnTwoConnectionsMeasureAsOne)
{
    constexpr double kKnots = 6.0;
    constexpr double kSailFor = 300.0;
    const auto sail = [&](double secondBehind) {
        Traffic run;
        run.Sail(kKnots);
        run.Send({ .from = 0.0, .to = kSailFor });
        if (secondBehind > 0.0)
            run.Send({ .from = secondBehind, .to = kSailFor, .shift = -secondBehind, .connection = 1 });
        return RunThroughTheFeed(run, kNoon);
    };
    const Outcome alone = sail(0.0);
    ASSERT_GT(alone.odometer, 0.8 * kKnots * 1852.0 / 3600.0 * kSailFor);
    ASSERT_NEAR(alone.averagedSpeed, kKnots, 0.1);
    for (const double behind : { 1.0, 2.0, 3.5 }) {
        SCOPED_TRACE(std::to_string(behind) + " s behind");
        const Outcome both = sail(behind);
        EXPECT_NEAR(both.odometer, alone.odometer, 0.01 * alone.odometer);
        EXPECT_NEAR(both.averagedSpeed, alone.averagedSpeed, 0.05);
        EXPECT_EQ(both.TimedOutsideTheSail(), 0) << "of " << both.fed.size();
        EXPECT_NEAR(both.clockOffsetError, behind, 0.001) << "on the first receiver's time";
    }
}

// A forger on a second connection, dated 2070 and spread evenly at once,
// twice or three times the real receiver's rate, or sending with the
// combined receivers' talker GN one RMC in 3 s: one connection is one vote
// at any rate, so the clock stays on the real GPS time and keeps the real
// fixes' times, whether the forger starts with the receiver or after it,
// and whether the computer's clock is right or an hour slow.
TEST_F(ClockFeed, AForgerOnASecondConnectionLeavesTheClock)
{
    constexpr double kSailFor = 90.0;
    struct Case {
        const char* what;
        double every; // seconds between forged RMCs
        const char* talker;
    };
    const Case cases[] = {
        { "as often as the receiver", 1.0, "GP" },
        { "twice as often", 0.5, "GP" },
        { "three times as often", 1.0 / 3.0, "GP" },
        { "one RMC in 3 s with talker GN", 3.0, "GN" },
    };
    const struct {
        const char* what;
        double wallClockAtStart;
        double forgerFrom; // seconds into the run
    } starts[] = {
        { "from the start, the wall clock right", kNoon, 0.05 },
        { "after 20 s, the wall clock right", kNoon, 20.05 },
        { "after 20 s, the wall clock an hour slow", kNoon - 3600.0, 20.05 },
    };
    for (const Case& c : cases) {
        for (const auto& start : starts) {
            SCOPED_TRACE(std::string(c.what) + ", " + start.what);
            Traffic run;
            run.Send({ .from = 0.0, .to = kSailFor });
            for (double at = start.forgerFrom; at < kSailFor; at += c.every)
                run.Forged(at, k2070 + at, 1, c.talker);
            const Outcome outcome = RunThroughTheFeed(run, start.wallClockAtStart);
            EXPECT_NEAR(outcome.clockOffsetError, 0.0, kGPSTimeTolerance);
            EXPECT_EQ(outcome.TimedOutsideTheSail(), 0) << "of " << outcome.fed.size();
            int realUntimed = 0;
            for (const Outcome::Fed& fed : outcome.fed)
                if (IsKnownTime(fed.sent.gps) && fed.sent.at >= 20.0 && fed.fixTime != fed.sent.gps)
                    ++realUntimed;
            // The talker rule gives the position to the combined receiver's
            // sentences while their fix lasts, after the vote.
            if (std::string(c.talker) == "GP") {
                EXPECT_EQ(realUntimed, 0) << "real fixes without their time after 20 s";
            }
        }
    }
}

} // namespace
