/*
 * Checks the wind smoothing from the bottom up: first CMinMaxHistory, which keeps the smallest and
 * largest value of each time bucket, then CDataTrueWind, which blends samples as vectors into a
 * quick and a slow average, and last the way from an MWD sentence to the published wind. The lower
 * tests pass their times in directly, while the sentence tests move a test clock.
 * CDataTrueWind::Current() is one shared object, so tests using it depend on the samples and time
 * constants already in it.
 */
#include "instruments/wind/TrueWind.h"
#include "core/clock/ProgramClock.h"
#include "core/settings/PersistantData.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "platform/Folders.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace ostrel::test;

TEST(MinMaxHistory, EmptyHistoryHasNoRange)
{
    const CMinMaxHistory history(600.0);
    // With no samples the extremes are sentinels, -1e30 for the maximum and 1e30 for the minimum,
    // which any real sample replaces. GetRange overwrites its arguments even when it returns
    // false.
    EXPECT_EQ(history.GetMax(), -1e30f);
    float minimum = 0.0f;
    float maximum = 0.0f;
    EXPECT_FALSE(history.GetRange(minimum, maximum));
    EXPECT_EQ(minimum, 1e30f);
    EXPECT_EQ(maximum, -1e30f);
}

TEST(MinMaxHistory, KeepsTheWindowOfTenBuckets)
{
    // Buckets of 60 s. Each case adds its samples to a fresh history that
    // had 12 at t = 1000 and 3 at t = 1030, then asks for the range.
    struct Sample {
        float value;
        double time;
    };
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        float minimum, maximum;
        // False also when minimum and maximum are equal; both values are still filled in.
        bool range;
    };
    // A sample 549 s after the first is in the tenth bucket and still sees 12 and 3; one 601 s
    // after it has left them behind. In the case of two buckets passed, the last sample comes at
    // 1670, in bucket 11 counting from 0. The window is then buckets 2 to 11, so 12, 3 and 7 are
    // gone and 8 and 9 remain.
    const Case cases[] = {
        { "one bucket", {}, 3.0f, 12.0f, true },
        { "next bucket", { { 5.0f, 1061.0 } }, 3.0f, 12.0f, true },
        { "nine buckets on", { { 5.0f, 1000.0 + 9 * 61.0 } }, 3.0f, 12.0f, true },
        { "a pause of ten buckets forgets all", { { 5.0f, 1000.0 + 601.0 } }, 5.0f, 5.0f, false },
        // Hour-old gusts were shown: a pause emptied only the next bucket.
        { "an hour later", { { 4.0f, 1000.0 + 3600.0 }, { 6.0f, 1000.0 + 3661.0 } }, 4.0f, 6.0f, true },
        { "two buckets passed in one step", { { 7.0f, 1061.0 }, { 8.0f, 1122.0 }, { 9.0f, 1000.0 + 9 * 60.0 + 130.0 } },
            8.0f, 9.0f, true },
        { "time going back starts again", { { 2.0f, 900.0 } }, 2.0f, 2.0f, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMinMaxHistory history(600.0);
        history.Add(12.0f, 1000.0);
        history.Add(3.0f, 1030.0);
        for (const Sample& sample : c.samples)
            history.Add(sample.value, sample.time);
        float minimum = 0.0f;
        float maximum = 0.0f;
        EXPECT_EQ(history.GetRange(minimum, maximum), c.range);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
        // GetMax must agree with the range even where GetRange returned false.
        EXPECT_EQ(history.GetMax(), c.maximum);
    }
    CMinMaxHistory history(600.0);
    history.Add(12.0f, 1000.0);
    history.Reset();
    EXPECT_EQ(history.GetMax(), -1e30f);
}

// Directions added one bucket (60 s) apart, each bucket's samples in turn;
// the arc must hold every bucket's smallest and largest direction and pass
// through north when that is shorter.
TEST(MinMaxHistory, ArcOfDirectionsIsTheSmallestHoldingEveryBucket)
{
    struct Case {
        const char* what;
        std::vector<std::vector<float>> buckets;
        bool arc;
        // The end may exceed 360 so that it stays above the start: 350 to 10 is reported as 350 to
        // 370.
        float from, to;
    };
    // The arc is the circle without its widest gap. Directions 100, 120 and 250 leave gaps of 20,
    // 130 and 210, so the arc is the 150 degrees from 100 to 250. For 0, 20 and 340 the widest gap
    // is 320, which leaves 340 to 380.
    const Case cases[] = {
        { "empty", {}, false, 0.0f, 0.0f },
        { "one direction", { { 40.0f, 40.0f } }, false, 0.0f, 0.0f },
        { "one bucket", { { 40.0f, 70.0f } }, true, 40.0f, 70.0f },
        { "two buckets", { { 40.0f, 50.0f }, { 60.0f, 70.0f } }, true, 40.0f, 70.0f },
        { "across north", { { 350.0f, 355.0f }, { 2.0f, 10.0f } }, true, 350.0f, 370.0f },
        { "north itself", { { 0.0f, 20.0f }, { 340.0f } }, true, 340.0f, 380.0f },
        { "not across north when the other way is shorter", { { 100.0f, 120.0f }, { 250.0f } }, true, 100.0f, 250.0f },
        { "a full circle of 360", { { 0.0f, 360.0f } }, false, 0.0f, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMinMaxHistory history(600.0);
        double time = 1000.0;
        for (const auto& bucket : c.buckets) {
            for (float direction : bucket)
                history.Add(direction, time);
            // Just over the 60 s of a bucket, so the next samples open a new one.
            time += 61.0;
        }
        float from = -1.0f;
        float to = -1.0f;
        ASSERT_EQ(history.GetArc(from, to), c.arc);
        if (c.arc) {
            EXPECT_FLOAT_EQ(from, c.from);
            EXPECT_FLOAT_EQ(to, c.to);
        }
    }
}

TEST(TrueWind, SmoothsTheVectorThroughNorth)
{
    CDataTrueWind wind;
    wind.Update(350.0f, 10.0f, 100.0);
    EXPECT_FLOAT_EQ(wind.instant.speed, 10.0f) << "the first sample is the wind";
    EXPECT_EQ(wind.instant.direction, 350.0f);
    wind.Update(10.0f, 10.0f, 105.0);
    // Halfway in 5 of 10 s: the vector mean of 350 and 10 at 10 kn.
    EXPECT_EQ(wind.instant.direction, 0.0f);
    // Each sample has a north part of 10 cos 10 = 9.85 and the east parts cancel, so the speed
    // falls although both samples were 10 kn.
    EXPECT_NEAR(wind.instant.speed, 9.85f, 0.005f);
    EXPECT_NEAR(wind.instant.directionNorth, 1.0f, 1e-6f);
    // 5 of 300 s moves it a little, to 350.3; the whole-degree table reads
    // that as 351.
    EXPECT_NEAR(wind.averaged.direction, 350.0f, 1.0f);
    // With a weight of only 1/60 the vector loses just 0.01 kn.
    EXPECT_NEAR(wind.averaged.speed, 9.9901f, 0.001f);
    float minimum = 0.0f;
    float maximum = 0.0f;
    ASSERT_TRUE(wind.instant.directionHistory.GetRange(minimum, maximum));
    // The history holds the smoothed direction 0, not the 10 that was fed in.
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(maximum, 350.0f) << "raw directions across north span nearly the circle";
    EXPECT_FLOAT_EQ(wind.instant.speedHistory.GetMax(), 10.0f);

    // 10.5 s over a constant of 10 s would be a weight above 1 and overshoot, so the new sample is
    // taken as it is.
    wind.Update(90.0f, 4.0f, 105.0 + 10.5);
    EXPECT_EQ(wind.instant.direction, 90.0f) << "after a pause longer than the time constant";
    EXPECT_FLOAT_EQ(wind.instant.speed, 4.0f);
    // A wind of 0.05 kn counts as calm: direction and east part go to 0 instead of keeping the 90.
    wind.Update(90.0f, 0.05f, 200.0);
    EXPECT_EQ(wind.instant.direction, 0.0f) << "calm";
    EXPECT_EQ(wind.instant.directionEast, 0.0f);
}

TEST(TrueWind, TimeConstantsFromTheSettings)
{
    // The file has to exist before LoadAll reads it. EachMWDIsPublished relies on the 10 s
    // constant, so it needs a Current() that these values have not reached.
    WriteFile(GetAppDataPath() + "/veltrope.ini",
        "CDataTrueWind:time_constant=0.05\nCDataTrueWind:avg_wind_time_constant=60.0\n");
    PersistantData::LoadAll("veltrope");
    const CDataTrueWind& wind = CDataTrueWind::Current();
    EXPECT_FLOAT_EQ(wind.instant.timeConstant, 0.05f);
    // 1 / 0.05 would be 20, but the inverse stops at 10, the value for 0.1 s; the constant itself
    // is kept as read.
    EXPECT_EQ(wind.instant.inverse, 10.0);
    EXPECT_DOUBLE_EQ(wind.averaged.inverse, 1.0 / 60.0);
}

class WindLog final : public Listener<CDataTrueWind> {
public:
    void OnUpdate(CDataTrueWind& wind) override
    {
        // Copies the numbers, because the shared wind object changes with the next sentence.
        directions.push_back(wind.instant.direction);
        speeds.push_back(wind.averaged.speed);
    }
    std::vector<float> directions;
    std::vector<float> speeds;
};

TEST(TrueWind, EachMWDIsPublished)
{
    SetMonotonicClockSource(TestMonotonicClock);
    WindLog log;
    EXPECT_TRUE(FeedBody("$WIMWD,350.0,T,348.0,M,10.0,N,5.1,M"));
    // Half the 10 s constant, so the next sample gets a weight of one half.
    g_testMonotonicClock += 5.0;
    // The true directions 350 and 10 average to 0; the magnetic 348 and 8 would give 358.
    EXPECT_TRUE(FeedBody("$WIMWD,10.0,T,8.0,M,10.0,N,5.1,M"));
    // Not a wind: dropped before it spoils the smoothing.
    for (const char* body :
        { "$WIMWD,999999999999999999999999999999999999999999,T,,M,10.0,N,,M", "$WIMWD,950,T,,M,10.0,N,,M",
            "$WIMWD,10,T,,M,-3.0,N,,M", "$WIMWD,10,T,,M,999999999999999999999999999999999999999999,N,,M" })
        FeedBody(body);
    // The results of the four rejected sentences are not checked; the proof is that the log still
    // has two entries.
    ASSERT_EQ(log.directions.size(), 2u);
    EXPECT_EQ(log.directions[1], 0.0f);
    // Equal only if the rejected sentences also left the slow average alone.
    EXPECT_FLOAT_EQ(log.speeds[1], static_cast<float>(CDataTrueWind::Current().averaged.speed));
    SetMonotonicClockSource(nullptr);
}

// The program clock following GPS time, an hour either way, neither ends
// the ten minutes of the gust nor starts the smoothing again.
TEST(TrueWind, TheClockFollowingGPSTimeKeepsTheGustAndTheSmoothing)
{
    SetMonotonicClockSource(TestMonotonicClock);
    const CDataTrueWind& wind = CDataTrueWind::Current();
    EXPECT_TRUE(FeedBody("$WIMWD,270.0,T,268.0,M,18.0,N,9.3,M"));
    // The offsets add up: from zero, the clock runs an hour ahead in the first pass and an hour
    // behind in the second.
    for (const double jump : { 3600.0, -7200.0 }) {
        SCOPED_TRACE(jump);
        g_testMonotonicClock += 5.0;
        SetProgramClockOffset(ProgramClockOffset() + jump);
        EXPECT_TRUE(FeedBody("$WIMWD,270.0,T,268.0,M,10.0,N,5.1,M"));
        EXPECT_FLOAT_EQ(wind.instant.speedHistory.GetMax(), 18.0f) << "the gust of 5 s ago";
        // Each pass halves the distance to 10 kn, from 18 to 14 and then 12; a fresh start would
        // read exactly 10.
        EXPECT_GT(wind.instant.speed, 10.5f) << "smoothed, not started again";
    }
    // The offset is global too and would shift the clock for later tests.
    SetProgramClockOffset(0.0);
    SetMonotonicClockSource(nullptr);
}

} // namespace
