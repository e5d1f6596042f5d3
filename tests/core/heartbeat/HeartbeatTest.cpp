/*
 * Tests the heartbeat that runs counters at a period counted in ticks, and the program time that
 * goes with it. The tests replace the wall clock with a global number and call the tick by hand,
 * so time moves only when a test says so; the last test uses the real clock and timer instead.
 * Each counter notes the number of the tick it ran on, and the tests compare those notes. While a
 * counter exists, the time is taken at a tick and held until the next one, which is why many tests
 * keep a counter they otherwise hardly use.
 */
#include "core/heartbeat/Heartbeat.h"

#include "core/clock/ProgramClock.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A global, so that the clock source can be a lambda without captures.
double g_heartbeatWallClock = 1700000000.0;

class CountingCounter final : public CHeartbeat::Counter {
public:
    explicit CountingCounter(std::int32_t periodTicks)
        : Counter(periodTicks)
    { }
    ~CountingCounter() = default;

    void OnHeartbeat() override
    {
        // Noted before the action runs, because the action may destroy this object and its list of
        // runs with it.
        runs.push_back(tick);
        // A copy, so that the action may destroy this subscriber.
        if (const auto run = action)
            run();
    }

    // One number shared by the counters of a test, so runs of different counters can be compared
    // directly.
    static inline int tick = 0;
    std::vector<int> runs;
    std::function<void()> action;
};

class HeartbeatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_heartbeatWallClock = 1700000000.0;
        SetWallClockSource([] { return g_heartbeatWallClock; });
        SetProgramClockOffset(0.0);
        CountingCounter::tick = 0;
    }
    void TearDown() override
    {
        SetWallClockSource(nullptr);
        SetProgramClockOffset(0.0);
    }

    static void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Raised before the tick is sent, so the first tick is noted as 1.
            ++CountingCounter::tick;
            CHeartbeat::Tick();
        }
    }
};

TEST_F(HeartbeatTest, ACounterRunsFirstWithinItsPeriodThenEveryPeriod)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        CountingCounter::tick = 0;
        CountingCounter counter(10);
        Ticks(45);
        // The latest allowed start, tick 10, still gives four runs in 45 ticks: 10, 20, 30 and 40.
        // A start at tick 5 gives five. The assertion also guards the index into the runs below.
        ASSERT_GE(counter.runs.size(), 4u);
        EXPECT_GE(counter.runs[0], 1);
        EXPECT_LE(counter.runs[0], 10);
        for (std::size_t i = 1; i < counter.runs.size(); ++i)
            EXPECT_EQ(counter.runs[i] - counter.runs[i - 1], 10);
    }
}

TEST_F(HeartbeatTest, PeriodsOfOneAndBelowRunOnEveryTick)
{
    CountingCounter one(1);
    CountingCounter zero(0);
    CountingCounter negative(-3);
    Ticks(5);
    const std::vector<int> everyTick { 1, 2, 3, 4, 5 };
    EXPECT_EQ(one.runs, everyTick);
    EXPECT_EQ(zero.runs, everyTick);
    EXPECT_EQ(negative.runs, everyTick);
}

TEST_F(HeartbeatTest, TheClockIsReadOncePerTick)
{
    CountingCounter counter(1);
    Ticks(1);
    const double first = HeartbeatNow();
    // The source moves on, but the held time must not until the next tick.
    g_heartbeatWallClock += 0.1;
    EXPECT_EQ(HeartbeatNow(), first) << "same tick, same time";
    Ticks(1);
    EXPECT_DOUBLE_EQ(HeartbeatNow(), first + 0.1);
}

TEST_F(HeartbeatTest, WithoutCountersTheClockIsReadOnEveryCall)
{
    EXPECT_EQ(HeartbeatNow(), g_heartbeatWallClock);
    g_heartbeatWallClock += 2.0;
    EXPECT_EQ(HeartbeatNow(), g_heartbeatWallClock);
    CHeartbeat::Tick(); // no channel: nothing happens
}

TEST_F(HeartbeatTest, TheOffsetShiftsTheClockFromTheNextTick)
{
    CountingCounter counter(1);
    Ticks(1);
    const double before = HeartbeatNow();
    // The new offset does not touch the time already held; it shows once the next tick takes the
    // time again.
    SetProgramClockOffset(3.5);
    EXPECT_EQ(HeartbeatNow(), before);
    Ticks(1);
    EXPECT_DOUBLE_EQ(HeartbeatNow(), g_heartbeatWallClock + 3.5);
}

// The computer's clock set while the program runs: on GPS time the program
// clock goes on at the pace of the monotonic clock; on the wall clock alone
// it follows the new setting. A slow drift is no step.
TEST_F(HeartbeatTest, AStepOfTheWallClockIsTakenBackOnGPSTime)
{
    // Static, so that the lambda below can read it without a capture.
    static double monotonic = 100.0;
    SetMonotonicClockSource([] { return monotonic; });
    struct Case {
        const char* what;
        double offset;
        // Comes on top of the one second that both clocks advance. An hour back means the wall
        // clock moves by 1 - 3600 seconds, while the program time must still move by 1.
        double wallStep; // within a second of real time
        double programStep;
    };
    const Case cases[] = {
        { "set a year ahead on GPS time", 3.5, 3.15e7, 1.0 },
        { "set back an hour on GPS time", 3.5, -3600.0, 1.0 },
        { "slewed by half a millisecond on GPS time", 3.5, 0.0005, 1.0005 },
        { "set a year ahead on the wall clock alone", 0.0, 3.15e7, 1.0 + 3.15e7 },
    };
    CountingCounter counter(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetProgramClockOffset(c.offset);
        // This tick takes the time under the new offset, so the difference measured below holds
        // the clock step and not the change of offset.
        Ticks(1);
        const double before = HeartbeatNow();
        g_heartbeatWallClock += 1.0 + c.wallStep;
        monotonic += 1.0;
        Ticks(1);
        EXPECT_NEAR(HeartbeatNow() - before, c.programStep, 1e-5);
    }
    // TearDown does not restore this source, so the test has to.
    SetMonotonicClockSource(nullptr);
}

TEST_F(HeartbeatTest, SyncToClockPhasesTheCountdownToWholeSeconds)
{
    struct Case {
        double fraction;
        int rate;
        int countdown;
    };
    // With a period of 10 ticks, the expected countdown is the number of whole tenths in the
    // fraction: 0.37 gives 3 and 0.99 gives 9. Rate 0 leaves the countdown as it was, shown by the
    // marker 77.
    const Case cases[] = { { 0.37, 1, 3 }, { 0.0, 1, 0 }, { 0.99, 1, 9 }, { 0.25, 2, 2 }, { 0.5, 0, 77 } };
    for (const Case& c : cases) {
        g_heartbeatWallClock = 1700000000.0 + c.fraction;
        CountingCounter counter(10);
        counter.countdown = 77;
        counter.SyncToClock(c.rate);
        EXPECT_EQ(counter.countdown, c.countdown) << c.fraction << " at rate " << c.rate;
    }
}

TEST_F(HeartbeatTest, ACounterSyncedAtAWholeSecondRunsOnTheNextTick)
{
    CountingCounter counter(10);
    counter.SyncToClock(1);
    Ticks(1);
    EXPECT_EQ(counter.runs, (std::vector<int> { 1 }));
}

TEST_F(HeartbeatTest, CountersMayComeAndGoDuringATick)
{
    auto first = std::make_unique<CountingCounter>(1);
    auto second = std::make_unique<CountingCounter>(1);
    auto third = std::make_unique<CountingCounter>(1);
    std::unique_ptr<CountingCounter> added;
    // During the first tick this removes a counter that has not had its turn and adds one that
    // must still run in the same tick. Clearing the action keeps the second tick from replacing
    // the added counter.
    first->action = [&] {
        second.reset();
        added = std::make_unique<CountingCounter>(1);
        first->action = nullptr;
    };
    third->action = [&] { third.reset(); };
    Ticks(2);
    EXPECT_EQ(first->runs, (std::vector<int> { 1, 2 }));
    EXPECT_EQ(added->runs, (std::vector<int> { 1, 2 }));

    first.reset();
    added->action = [&] { added.reset(); };
    Ticks(1);
    // The channel goes away with its last listener, so this also shows that the second and third
    // counters are really gone.
    EXPECT_EQ(Listener<CHeartbeat>::Channel(), nullptr);
}

TEST_F(HeartbeatTest, TheTimerTicksEveryHundredMilliseconds)
{
    SetWallClockSource(nullptr);
    CountingCounter counter(1);
    RunHeartbeatUntilShutdown heartbeat;
    QElapsedTimer elapsed;
    elapsed.start();
    for (const int limit = ostrel::test::WaitLimitMs(); counter.runs.size() < 3 && elapsed.elapsed() < limit;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(counter.runs.size(), 3u);
    // Three runs span two intervals of 100 ms, however soon the first one comes.
    EXPECT_GE(elapsed.elapsed(), 200);
}

} // namespace
