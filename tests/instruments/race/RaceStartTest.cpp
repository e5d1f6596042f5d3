#include "core/clock/ProgramClock.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "core/units/Units.h"
#include "instruments/race/DistanceToStart.h"
#include "platform/Folders.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace ostrel::test;

// The right end of every line here.
constexpr double kRightLatitude = 52.0;
constexpr double kRightLongitude = 4.0;

class DistanceLog final : public Listener<CDataDistanceToStart> {
public:
    void OnUpdate(CDataDistanceToStart& record) override
    {
        last = record;
        ++count;
    }
    struct Seen {
        double timeToStart = 0.0;
        double distance = 0.0;
        bool distanceValid = false;
        double margin = 0.0;
        bool marginValid = false;
        Seen& operator=(const CDataDistanceToStart& record)
        {
            timeToStart = record.timeToStart;
            distance = record.distance;
            distanceValid = record.distanceValid;
            margin = record.margin;
            marginValid = record.marginValid;
            return *this;
        }
    } last;
    int count = 0;
};

class RaceStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_testWallClock = NoonFirstOfJune2026();
        SetWallClockSource(TestWallClock);
        m_frame.Init(kRightLatitude, kRightLongitude);
    }
    void TearDown() override { SetWallClockSource(nullptr); }

    // The position `east` and `north` metres from the right end.
    void At(double east, double north, double& latitude, double& longitude) const
    {
        m_frame.FromXY(east, north, latitude, longitude);
    }

    // A line from the right end to a left end `east`, `north` metres away.
    void SetLine(double east, double north)
    {
        CDataStartLine& line = CDataStartLine::Current();
        line.rightLatitude = kRightLatitude;
        line.rightLongitude = kRightLongitude;
        At(east, north, line.leftLatitude, line.leftLongitude);
        Listener<CDataStartLine>::Publish(line);
    }

    void SetStart(double timeOfStart)
    {
        CDataStartTimer::Current().timeOfStart = timeOfStart;
        Listener<CDataStartTimer>::Publish(CDataStartTimer::Current());
    }

    // An own fix at `east`, `north` from the right end.
    void Fix(double time, double east, double north, float speed = 0.0f, float course = 0.0f,
        std::int32_t fixType = CDataGPSPosition::kGPSFix)
    {
        COverlayGPSPosition& ship = OwnShip();
        double latitude = 0, longitude = 0;
        At(east, north, latitude, longitude);
        ship.SetPosition(latitude, longitude);
        ship.SetCourseSpeed(course, speed);
        ship.fixType = fixType;
        ship.fixTime = time;
        ship.UpdateFix(kNoTimeSource);
    }

    CLocalFrame m_frame;
};

TEST_F(RaceStartTest, EarlyByTwoHundredSeconds)
{
    // A 200 m line running west from the right end: the course side is
    // north, the pre-start side south. The boat is 100 m south of it, 300 s
    // before the start, closing at 2 kn: it needs 97.2 s.
    DistanceLog log;
    SetLine(-200.0, 0.0);
    const double t = NoonFirstOfJune2026();
    SetStart(t + 300.0);
    Fix(t, -100.0, -100.0, 2.0f, 0.0f);
    ASSERT_EQ(log.count, 1);
    EXPECT_DOUBLE_EQ(log.last.timeToStart, 300.0);
    EXPECT_TRUE(log.last.distanceValid);
    EXPECT_NEAR(log.last.distance, 100.0, 1e-6);
    ASSERT_TRUE(log.last.marginValid);
    EXPECT_NEAR(log.last.margin, 100.0 / (2.0 * 0.5144444444444445) - 300.0, 1e-6);
    EXPECT_NEAR(log.last.margin, -202.8, 0.05);

    // North of the line the distance is negative and no margin is given;
    // nor is one running away from the line, or an hour before the start.
    Fix(t + 1, -100.0, 50.0, 2.0f, 0.0f);
    EXPECT_NEAR(log.last.distance, -50.0, 1e-6);
    EXPECT_FALSE(log.last.marginValid);
    Fix(t + 2, -100.0, -100.0, 2.0f, 180.0f);
    EXPECT_FALSE(log.last.marginValid);
    SetStart(t + 3 + 3600.0);
    Fix(t + 3, -100.0, -100.0, 2.0f, 0.0f);
    EXPECT_FALSE(log.last.marginValid);
    EXPECT_TRUE(log.last.distanceValid);
}

TEST_F(RaceStartTest, LinesShorterThanFiveMetresOrWithAZeroEndGiveNoDistance)
{
    struct Case {
        const char* what;
        double east;
        bool valid;
    };
    const Case cases[] = {
        { "3 m", -3.0, false },
        { "5.01 m", -5.01, true },
        { "just under 10 km", -9999.0, true },
        { "10.01 km", -10010.0, false },
    };
    const double t = NoonFirstOfJune2026();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DistanceLog log;
        SetLine(c.east, 0.0);
        Fix(t, c.east / 2, -20.0);
        EXPECT_EQ(log.last.distanceValid, c.valid);
        EXPECT_EQ(CDataDistanceToStart::Current().lineFrame.IsSet(), c.valid);
    }

    // A usable line, then one with an end at latitude or longitude 0: the
    // distance to the old line stops, and the cleared record is published
    // at once.
    for (const int end : { 0, 1, 2, 3 }) {
        SCOPED_TRACE(end);
        DistanceLog log;
        SetLine(-100.0, 0.0);
        Fix(t, -50.0, -20.0);
        ASSERT_TRUE(log.last.distanceValid);
        CDataStartLine& line = CDataStartLine::Current();
        double* const ends[] = { &line.rightLatitude, &line.rightLongitude, &line.leftLatitude, &line.leftLongitude };
        *ends[end] = 0.0;
        const int before = log.count;
        Listener<CDataStartLine>::Publish(line);
        EXPECT_EQ(log.count, before + 1);
        EXPECT_FALSE(log.last.distanceValid);
        Fix(t + 1, -50.0, -20.0);
        EXPECT_EQ(log.count, before + 1) << "no line, nothing to publish";
        EXPECT_FALSE(CDataDistanceToStart::Current().distanceValid);
    }
}

// The receiver's fixes that agree set the program clock to GPS time (the GPS feed,
// which the race start times go by); a simulation's fixes and those of a
// receiver without its date do not.
TEST_F(RaceStartTest, GPSFixesSetTheProgramClock)
{
    const TestClocks clocks(NoonFirstOfJune2026());
    const double t = NoonFirstOfJune2026() + 3.0; // GPS ahead of the wall clock
    CNoConnection simulation;
    simulation.isSimulation = true;
    ASSERT_TRUE(Feed(RMCLine(t, kRightLatitude, kRightLongitude, 0.0, 0.0), &simulation));
    EXPECT_EQ(ProgramClockOffset(), 0.0) << "a simulated fix keeps the clock";
    ASSERT_TRUE(Feed(RMCLine(764380800.0 + 43200.0, kRightLatitude, kRightLongitude, 0.0, 0.0))); // 1994
    EXPECT_EQ(ProgramClockOffset(), 0.0) << "a receiver without its date";
    for (int k = 1; k <= kAgreeingGPSFixes; ++k) {
        PassTime(1.0);
        ASSERT_TRUE(Feed(RMCLine(t + k, kRightLatitude, kRightLongitude, 0.0, 0.0)));
    }
    EXPECT_NEAR(ProgramClockOffset(), 3.0, 1e-6);
    // A start time set a while after the fix does not take the clock back.
    g_testWallClock += 0.8;
    SetStart(t + 60.0);
    EXPECT_NEAR(ProgramClockOffset(), 3.0, 1e-6);
}

TEST_F(RaceStartTest, AtTheStartThePageAndTwoMinutesBeforeTheTrack)
{
    std::vector<std::uint32_t> pages;
    std::vector<std::string> tracks;
    SetStartPageHandler(
        [&](const std::uint32_t(&signature)[CDataStartTimer::kPageIds]) { pages.push_back(signature[0]); });
    SetStartTrackHandler([&](const std::string& name) { tracks.push_back(name); });
    CDataStartTimer& timer = CDataStartTimer::Current();
    timer.newTrackAtStart = true;
    timer.afterStartPage[0] = 7;
    const double t = NoonFirstOfJune2026();
    SetStart(t + 125.0);
    for (const double seconds : { 0.0, 10.0, 20.0, 124.0, 125.0, 126.0 })
        Fix(t + seconds, 0.0, -10.0);
    std::string clock;
    CUnits::FormatClockTime(t + 125.0, clock);
    EXPECT_EQ(tracks, std::vector<std::string> { "Start at " + clock });
    EXPECT_EQ(pages, std::vector<std::uint32_t> { 7 });
    SetStartPageHandler(nullptr);
    SetStartTrackHandler(nullptr);
}

TEST_F(RaceStartTest, ReceivedStartDataIsStoredButNotSentBack)
{
    PersistantData::LoadAll("veltrope");
    RawLines raw;
    EXPECT_TRUE(FeedBody("$PVTQ,SetStartTimer,1780315500,7"));
    EXPECT_EQ(CDataStartTimer::Current().timeOfStart, 1780315500.0);
    EXPECT_EQ(CDataStartTimer::Current().periodMinutes, 7);
    EXPECT_TRUE(FeedBody("$PVTQ,SetStartLine,52.001000,3.998000,52.000000,4.000000"));
    EXPECT_DOUBLE_EQ(CDataStartLine::Current().leftLatitude, 52.001);
    EXPECT_TRUE(CDataDistanceToStart::Current().lineFrame.IsSet()) << "the received line was published";
    EXPECT_TRUE(raw.lines.empty());
    KeyValueFile saved;
    ASSERT_TRUE(saved.Load(GetAppDataPath() + "/veltrope.ini"));
    EXPECT_TRUE(saved.Has("CDataStartTimer:time_of_start"));
    EXPECT_TRUE(saved.Has("CDataStartLine:left_lat"));

    // Positions that are none are not taken.
    FeedBody("$PVTQ,SetStartLine,95.0,3.0,52.0,4.0");
    EXPECT_DOUBLE_EQ(CDataStartLine::Current().leftLatitude, 52.001);

    // A change made here goes out.
    CDataStartTimer::Current().timeOfStart = 1780315600.0;
    Listener<CDataStartTimer>::Publish(CDataStartTimer::Current());
    Listener<CDataStartLine>::Publish(CDataStartLine::Current());
    ASSERT_EQ(raw.lines.size(), 2u);
    EXPECT_EQ(raw.lines[0], WithChecksum("$PVTQ,SetStartTimer,1780315600,7") + "\r\n");
    EXPECT_EQ(raw.lines[1], WithChecksum("$PVTQ,SetStartLine,52.001000,3.998000,52.000000,4.000000") + "\r\n");

    // A line without both ends set is not sent.
    CDataStartLine::Current().leftLatitude = 0.0;
    Listener<CDataStartLine>::Publish(CDataStartLine::Current());
    EXPECT_EQ(raw.lines.size(), 2u);
}

TEST_F(RaceStartTest, TheStartLineIsPublishedWhenItsSettingsAreRead)
{
    WriteFile(GetAppDataPath() + "/veltrope.ini",
        "CDataStartLine:left_lat=52.001\nCDataStartLine:left_lon=3.998\n"
        "CDataStartLine:right_lat=52.0\nCDataStartLine:right_lon=4.0\nCDataStartLine:axis=45.0\n");
    PersistantData::LoadAll("veltrope");
    EXPECT_EQ(CDataStartLine::Current().axis, 45.0f);
    EXPECT_TRUE(CDataDistanceToStart::Current().lineFrame.IsSet());
}

} // namespace
