#include "core/geo/Angles.h"
#include "core/geo/NoValue.h"
#include "core/settings/PersistantData.h"
#include "core/units/Units.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "instruments/sentences/GPSSentences.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

using namespace ostrel::test;

constexpr double kStartLatitude = 52.0;
constexpr double kStartLongitude = 4.0;
constexpr double kKnots = 6.0;
constexpr double kClockBehind = 2.5; // wall clock behind GPS time, seconds

class OwnShipFeedTest : public ::testing::Test {
protected:
    void SetUp() override { CHeartbeat::Tick(); }

    // Feeds the lines of one second, then ticks through it.
    static void FeedSecond(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            Feed(line);
        TickFor(10);
    }

    static COverlayGPSPosition& Ship() { return OwnShip(); }

    const TestClocks m_clocks { NoonFirstOfJune2026() - kClockBehind };
};

// Where the boat is after `seconds` at 6 kn on 090.
void Eastward(double seconds, double& latitude, double& longitude)
{
    GeographicLib::Rhumb::WGS84().Direct(
        kStartLatitude, kStartLongitude, 90.0, kKnots * 1852.0 / 3600.0 * seconds, latitude, longitude);
}

// RMC of the boat at 6 kn on 090, one a second from `start` (seconds) for
// `seconds` seconds and one more, a second of real time before each.
void SailEastward(double start, int seconds)
{
    for (int k = 0; k <= seconds; ++k) {
        double latitude = 0, longitude = 0;
        Eastward(k, latitude, longitude);
        PassTime(1.0);
        Feed(RMCLine(start + k, latitude, longitude, kKnots, 90.0));
    }
}

// A log of a boat at 6 kn on 090: RMC, GGA, GSA, three GSV and HDG once a
// second for `seconds` seconds from noon, written to `path`.
void WriteSailingLog(const std::string& path, int seconds)
{
    std::ofstream log(path);
    log << "# A boat at 6 kn on 090 off the Dutch coast, one fix a second\n";
    const double start = NoonFirstOfJune2026();
    for (int k = 0; k < seconds; ++k) {
        double latitude = 0;
        double longitude = 0;
        Eastward(k, latitude, longitude);
        const double time = start + k;
        log << RMCLine(time, latitude, longitude, kKnots, 90.0) << "\r\n"
            << GGALine(time, latitude, longitude, 1, 0.9, 12.3) << "\r\n"
            << WithChecksum("$GPGSA,A,3,02,05,12,15,18,21,24,29,,,,,1.5,0.9,1.2") << "\r\n"
            << WithChecksum("$GPGSV,3,1,10,02,45,090,40,05,30,180,35,12,60,270,42,15,10,045,20") << "\r\n"
            << WithChecksum("$GPGSV,3,2,10,18,25,135,38,21,70,300,45,24,15,200,30,29,40,020,41") << "\r\n"
            << WithChecksum("$GPGSV,3,3,10,31,05,330,,33,20,210,25") << "\r\n"
            << WithChecksum("$HCHDG,88.0,,,,") << "\r\n";
    }
}

// Replays a log second by second, every RMC starting a second: at second k
// the wall clock reads the log's start + k minus kClockBehind, and ten
// heartbeat ticks follow the second's lines.
void ReplayLog(const std::string& path, double start)
{
    std::ifstream log(path);
    std::string line;
    std::vector<std::string> second;
    int k = 0;
    const auto replaySecond = [&] {
        g_testWallClock = start + k++ - kClockBehind;
        for (const std::string& each : second)
            Feed(each);
        TickFor(10);
        second.clear();
    };
    while (std::getline(log, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.find("RMC,") != std::string::npos && !second.empty())
            replaySecond();
        second.push_back(line);
    }
    replaySecond();
}

TEST_F(OwnShipFeedTest, ABoatAtSixKnotsOnNinety)
{
    // Averaging every 13 s (just past 120 s / 10): at 0, 13, ..., 611 s. The
    // odometer's first leg starts at 13 s, once an averaged speed is known.
    const int seconds = 612;
    const std::string path = TestHome() + "/eastward.log";
    WriteSailingLog(path, seconds);
    FixLog fixes;
    PublicationCount<CDataGPSSatelliteSignals> satellites;
    PublicationCount<CDataSpeedDirection> motions;
    ReplayLog(path, NoonFirstOfJune2026());

    ASSERT_EQ(fixes.fixes.size(), static_cast<std::size_t>(seconds));
    EXPECT_EQ(motions.count, seconds);
    EXPECT_EQ(satellites.count, seconds);
    const COverlayGPSPosition& ship = Ship();
    EXPECT_EQ(ship.fixType, CDataGPSPosition::kGPSFix);
    EXPECT_EQ(ship.source, CDataSpeedDirection::kGPSCourse);
    EXPECT_NEAR(ship.averagedSpeed, kKnots, 0.02);
    EXPECT_EQ(ship.averagedCourse, 90.0f);
    EXPECT_DOUBLE_EQ(ship.fixTime, NoonFirstOfJune2026() + seconds - 1);
    EXPECT_NEAR(ship.altitude, 12.3, 1e-4);
    EXPECT_FLOAT_EQ(ship.horizontalDilution, 0.9f);
    EXPECT_EQ(ship.satellitesInView, 10);
    EXPECT_EQ(ship.satellitesInUse, 8);
    EXPECT_EQ(ship.satellites[9].id, 33);
    EXPECT_EQ(ship.satellites[5].inUse, 1);
    EXPECT_EQ(ship.satellites[8].inUse, 0) << "satellite 31 is not in the GSA";
    EXPECT_FLOAT_EQ(ship.dampedHeading, WrapDegrees(88.0f + g_units->magneticVariation));
    EXPECT_NE(g_units->magneticVariation, 0.0f) << "the fixes gave the variation";
    EXPECT_NEAR(ProgramClockOffset(), kClockBehind, 1e-6) << "the program clock runs on GPS time";

    double fromLatitude = 0, fromLongitude = 0, toLatitude = 0, toLongitude = 0, geodesic = 0;
    Eastward(13, fromLatitude, fromLongitude);
    Eastward(611, toLatitude, toLongitude);
    GeographicLib::Geodesic::WGS84().Inverse(fromLatitude, fromLongitude, toLatitude, toLongitude, geodesic);
    EXPECT_NEAR(ship.Odometer(), geodesic, geodesic * 0.005);

    // Five seconds later the watchdog publishes the fix lost, once.
    PublicationCount<COverlayObject> overlays;
    TickFor(39);
    EXPECT_EQ(fixes.fixes.size(), static_cast<std::size_t>(seconds)) << "re-armed by the last fix";
    TickFor(20);
    ASSERT_EQ(fixes.fixes.size(), static_cast<std::size_t>(seconds + 1));
    const SeenFix& lost = fixes.fixes.back();
    EXPECT_EQ(lost.fixType, CDataGPSPosition::kNoFix);
    EXPECT_EQ(lost.source, CDataSpeedDirection::kNoSource);
    EXPECT_EQ(lost.altitude, kNoHeight);
    EXPECT_EQ(overlays.count, 1);
    EXPECT_EQ(ship.ChangeState(), COverlayObject::kAttributesChanged);
    EXPECT_EQ(motions.count, seconds) << "the watchdog publishes the position only";
}

// A fix from GGA alone (no RMC yet), of the receiver's GPS time at that
// moment, in hundredths of a second.
void FeedGGAFix(double wallClock, double longitude, double dilution)
{
    PassTime(wallClock - g_testWallClock);
    Feed(GGALine(wallClock + kClockBehind, 52.0, longitude, 1, dilution, 0.0));
}

// A GGA fix carries a date only once the clock runs on its receiver's time
// of day: fixes a second apart until it does, whose history is then
// forgotten; the wall clock reads a second after the last.
void AgreeOnTheGGATimeOfDay()
{
    for (int k = 0; k < kAgreeingGPSFixes; ++k)
        FeedGGAFix(g_testWallClock + 1.0, 4.0, 1.0);
    ASSERT_TRUE(OwnShip().HasFixTime());
    OwnShip().ResetHistory();
    PassTime(1.0);
}

// 0.0002 degrees of longitude at 52 N in one second, in knots.
const double kFastKnots = 0.0002 * 111.32 * 0.6157 / 1.852 * 3600.0;

TEST_F(OwnShipFeedTest, FixesHalfASecondApartArePublishedButNotAveraged)
{
    OwnShipSettings().averagingTime = 1.0; // an averaging step at every fix 0.1 s apart
    AgreeOnTheGGATimeOfDay();
    const double t = g_testWallClock;
    FixLog fixes;
    FeedGGAFix(t, 4.0, 1.0);
    FeedGGAFix(t + 0.5, 4.01, 1.0);
    ASSERT_EQ(fixes.fixes.size(), 2u);
    EXPECT_EQ(fixes.fixes[1].averagedSpeed, 0.0f) << "the second fix was not averaged";
    EXPECT_EQ(fixes.fixes[1].longitude, 4.01) << "but published";
    FeedGGAFix(t + 1.0, 4.0002, 1.0);
    ASSERT_EQ(fixes.fixes.size(), 3u);
    EXPECT_NEAR(fixes.fixes[2].averagedSpeed, kFastKnots, 0.2);
}

TEST_F(OwnShipFeedTest, AFixWithDilutionOf15IsNotAveraged)
{
    OwnShipSettings().averagingTime = 2.0;
    AgreeOnTheGGATimeOfDay();
    const double t = g_testWallClock;
    FixLog fixes;
    FeedGGAFix(t, 4.0, 1.0);
    FeedGGAFix(t + 1.0, 4.0002, 15.0);
    EXPECT_EQ(fixes.fixes.back().averagedSpeed, 0.0f);
    FeedGGAFix(t + 2.0, 4.0004, 14.9);
    EXPECT_NEAR(fixes.fixes.back().averagedSpeed, kFastKnots, 0.2) << "from the first fix";
}

TEST_F(OwnShipFeedTest, AFixFromAnEarlierTimeStartsTheHistoryAgain)
{
    // Eastward at 6 kn for 30 s, then the clock goes back 100 s and the boat
    // goes north at 3 kn. The averaging restarts at once: no negative
    // speeds from the later entries, no wait for the old next step.
    const double t = NoonFirstOfJune2026();
    SailEastward(t, 30);
    ASSERT_NEAR(Ship().averagedSpeed, 6.0, 0.05);
    const double odometer = Ship().Odometer();
    double latitude = 0, longitude = 0;
    Eastward(30, latitude, longitude);
    for (int k = 0; k <= 20; ++k) {
        double north = 0, east = 0;
        GeographicLib::Rhumb::WGS84().Direct(latitude, longitude, 0.0, 3.0 * 1852.0 / 3600.0 * k, north, east);
        PassTime(1.0);
        Feed(RMCLine(t - 100 + k, north, east, 3.0, 0.0));
    }
    // The clock follows the earlier time from the seventh fix on (-94 s),
    // once too few recent fixes back the later one, where the history
    // starts again: averaged at -93 s (the first after the step) and -80 s.
    EXPECT_NEAR(Ship().averagedSpeed, 3.0, 0.05);
    EXPECT_EQ(Ship().averagedCourse, 0.0f);
    EXPECT_GE(Ship().Odometer(), odometer);
}

TEST_F(OwnShipFeedTest, ASimulationStartingOverForgetsTheHistory)
{
    const double t = NoonFirstOfJune2026();
    SailEastward(t, 30);
    ASSERT_GT(Ship().speedRange.GetMax(), 5.0f);
    const double odometer = Ship().Odometer();
    Ship().ResetHistory();
    EXPECT_EQ(Ship().speedRange.GetMax(), CMinMaxHistory::kEmptyMaximum);
    EXPECT_LT(Ship().Odometer(), odometer) << "the open leg is dropped";
    // The replay starts again at its first fix, which is taken at once.
    FixLog fixes;
    CNoConnection simulation;
    simulation.isSimulation = true;
    double latitude = 0, longitude = 0;
    Eastward(0, latitude, longitude);
    Feed(RMCLine(t, latitude, longitude, 6.0, 90.0), &simulation);
    Eastward(13, latitude, longitude);
    Feed(RMCLine(t + 13, latitude, longitude, 6.0, 90.0), &simulation);
    EXPECT_NEAR(Ship().averagedSpeed, 6.0, 0.05);
    // Only the replay's first 13 s count, not the jump back to its start.
    EXPECT_NEAR(Ship().Odometer(), kKnots * 1852.0 / 3600.0 * 13, 0.5);
}

// Speeds are what was measured: a GGA fix steered by the compass has none
// until the averaging measures one, and none again once the history starts
// over; a GPS speed ends with its fix.
TEST_F(OwnShipFeedTest, AFixWithoutASpeedOfItsOwnHasNone)
{
    OwnShipSettings().averagingTime = 2.0; // a step at every fix a second apart
    AgreeOnTheGGATimeOfDay();
    const double t = g_testWallClock;
    Feed(WithChecksum("$HCHDG,88.0,,,,"));
    FeedGGAFix(t, 4.0, 1.0);
    EXPECT_EQ(Ship().source, CDataSpeedDirection::kCompassHeading);
    EXPECT_FALSE(Ship().HasSpeed());
    EXPECT_FALSE(Ship().averagedSpeedMeasured);
    FeedGGAFix(t + 1.0, 4.0002, 1.0);
    EXPECT_TRUE(Ship().HasSpeed());
    EXPECT_NEAR(Ship().GetSpeed(), kFastKnots, 0.2);

    Ship().ResetHistory();
    FeedGGAFix(t + 2.0, 4.0004, 1.0);
    EXPECT_FALSE(Ship().HasSpeed()) << "the history started over";

    const double noon = NoonFirstOfJune2026();
    Feed(RMCLine(noon, 52.0, 4.0006, kKnots, 90.0));
    ASSERT_EQ(Ship().source, CDataSpeedDirection::kGPSCourse);
    TickFor(COverlayGPSPosition::kWatchdogTicks + 1);
    ASSERT_EQ(Ship().fixType, CDataGPSPosition::kNoFix);
    Feed(GGALine(noon + 10.0, 52.0, 4.001, 1, 1.0, 0.0));
    ASSERT_NE(Ship().fixType, CDataGPSPosition::kNoFix);
    EXPECT_NE(Ship().source, CDataSpeedDirection::kGPSCourse) << "not the lost fix's speed";
}

TEST_F(OwnShipFeedTest, TheSavedOdometerHoldsTheOpenLeg)
{
    // 40 s at 6 kn: the first leg, from 13 s, is still open.
    SailEastward(NoonFirstOfJune2026(), 40);
    const double odometer = Ship().Odometer();
    ASSERT_NEAR(odometer, kKnots * 1852.0 / 3600.0 * 26, 1.0);
    const std::string path = TestHome() + "/gpsdata.vttf";
    ASSERT_TRUE(Ship().SavePath(path, {}, COverlayGPSPosition::kFileTypeId));
    // Magic 4, type chunk 9, chunk head 5, then the odometer.
    double saved = 0.0;
    const std::string file = ReadFile(path);
    ASSERT_GE(file.size(), 26u);
    std::memcpy(&saved, file.data() + 18, sizeof saved);
    EXPECT_EQ(saved, odometer);
}

TEST_F(OwnShipFeedTest, GGAQualityGivesTheFixType)
{
    struct Case {
        int quality;
        std::int32_t fixType;
    };
    const Case cases[] = {
        { 0, CDataGPSPosition::kNoFix },
        { 1, CDataGPSPosition::kGPSFix },
        { 2, CDataGPSPosition::kDifferential },
        { 3, CDataGPSPosition::kPrecise },
        { 4, CDataGPSPosition::kRTK },
        { 5, CDataGPSPosition::kRTK },
        { 6, CDataGPSPosition::kEstimated },
        { 7, CDataGPSPosition::kManual },
        { 8, CDataGPSPosition::kSimulated },
        { 9, CDataGPSPosition::kDifferential }, // left as it was
        { -1, CDataGPSPosition::kDifferential },
    };
    const double t = NoonFirstOfJune2026();
    for (const Case& c : cases) {
        Ship().fixType = CDataGPSPosition::kDifferential;
        ASSERT_TRUE(Feed(GGALine(t, 52.0, 4.0, c.quality, 1.0, 0.0)));
        EXPECT_EQ(Ship().fixType, c.fixType) << c.quality;
    }
    CNoConnection simulation;
    simulation.isSimulation = true;
    ASSERT_TRUE(Feed(GGALine(t, 52.0, 4.0, 1, 1.0, 0.0), &simulation));
    EXPECT_EQ(Ship().fixType, CDataGPSPosition::kSimulated);
    ASSERT_TRUE(Feed(RMCLine(t + 1, 52.0, 4.0, 1.0, 0.0), &simulation));
    EXPECT_EQ(Ship().fixType, CDataGPSPosition::kSimulated);
}

TEST_F(OwnShipFeedTest, GGAMovesTheShipOnlyUntilTheFirstRMC)
{
    const double t = NoonFirstOfJune2026();
    FixLog fixes;
    Feed(GGALine(t, 0.0, 0.0, 1, 1.0, 5.0));
    EXPECT_TRUE(fixes.fixes.empty()) << "no position";
    EXPECT_EQ(Ship().PositionSource(), nullptr);
    Feed(GGALine(t, 52.5, 4.5, 1, 1.0, 5.0));
    ASSERT_EQ(fixes.fixes.size(), 1u);
    EXPECT_EQ(fixes.fixes[0].latitude, 52.5);
    EXPECT_EQ(fixes.fixes[0].fixTime, kNoTime) << "no date before the clock runs on its time of day";
    EXPECT_NE(Ship().PositionSource(), nullptr);

    Feed(RMCLine(t + 1, 52.6, 4.6, 1.0, 0.0));
    Feed(GGALine(t + 2, 52.7, 4.7, 2, 1.5, 8.0));
    ASSERT_EQ(fixes.fixes.size(), 2u);
    EXPECT_EQ(Ship().latitude, 52.6);
    EXPECT_EQ(Ship().fixType, CDataGPSPosition::kDifferential);
    EXPECT_FLOAT_EQ(Ship().horizontalDilution, 1.5f);

    // VTG gives course and speed only while no RMC came.
    Feed(WithChecksum("$GPVTG,45.0,T,,M,9.0,N,,K,A"));
    EXPECT_FLOAT_EQ(Ship().gpsSpeed, 1.0f);
}

// A receiver that sends GGA but no RMC, after one that sent RMC: its
// positions count once the fix of the other is lost, or once the
// connection is another.
TEST_F(OwnShipFeedTest, GGAMovesTheShipAgainAfterTheFixIsLostOrTheConnectionChanges)
{
    PersistantData::LoadAll("veltrope");
    DataConnectionSettings().connectionType = CDataConnection::kNone;
    CDataConnection::OpenConnection();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "the fix lost", [] { TickFor(COverlayGPSPosition::kWatchdogTicks + 1); } },
        { "another connection",
            [] {
                const CDataConnection::CConnectionType& none = CDataConnection::Types().back();
                ASSERT_EQ(none.id, CDataConnection::kNone);
                CDataConnection::onConnectionSelected({}, none, [](bool opened) { EXPECT_TRUE(opened); });
            } },
    };
    double t = NoonFirstOfJune2026();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Feed(RMCLine(t, 52.6, 4.6, 1.0, 0.0)));
        ASSERT_TRUE(Feed(GGALine(t + 1, 52.7, 4.7, 1, 1.0, 5.0)));
        ASSERT_EQ(Ship().latitude, 52.6) << "ignored while RMC comes";
        c.change();
        FixLog fixes;
        ASSERT_TRUE(Feed(GGALine(t + 2, 52.8, 4.8, 1, 1.0, 5.0)));
        ASSERT_EQ(fixes.fixes.size(), 1u);
        EXPECT_EQ(fixes.fixes[0].latitude, 52.8);
        EXPECT_EQ(fixes.fixes[0].fixType, CDataGPSPosition::kGPSFix);
        EXPECT_EQ(Ship().longitude, 4.8);
        t += 10;
    }
    CDataConnection::CloseConnection();
}

TEST_F(OwnShipFeedTest, VTGGivesCourseAndSpeedWithoutRMC)
{
    Feed(WithChecksum("$GPVTG,45.0,T,,M,9.0,N,,K,A"));
    EXPECT_FLOAT_EQ(Ship().gpsSpeed, 9.0f);
    EXPECT_FLOAT_EQ(Ship().gpsCourse, 45.0f);
}

TEST_F(OwnShipFeedTest, ACombinedReceiverWinsWhileTheFixLasts)
{
    // Each step: the talker of an RMC at a new position and whether the
    // ship takes it. "fix lost" steps set the fix type to 0 first.
    struct Step {
        const char* talker;
        bool lost;
        bool taken;
    };
    const Step steps[] = {
        { "GL", false, true }, // the first talker is taken
        { "GP", false, true }, // GPS over another system
        { "GL", false, false },
        { "GN", false, true }, // a combined receiver always
        { "GP", false, false },
        { "GL", false, false },
        { "GN", false, true },
        { "GP", true, true }, // without a fix the others come back
        { "GL", false, false },
        { "GL", true, true },
    };
    const double t = NoonFirstOfJune2026();
    int index = 0;
    for (const Step& step : steps) {
        ++index;
        if (step.lost)
            Ship().fixType = CDataGPSPosition::kNoFix;
        const double latitude = 50.0 + index * 0.01;
        Feed(RMCLine(t + index, latitude, 4.0, 1.0, 0.0, step.talker));
        EXPECT_EQ(std::fabs(Ship().latitude - latitude) < 1e-9, step.taken) << index << " " << step.talker;
    }
}

TEST_F(OwnShipFeedTest, RMCWithoutADateTakesThePublishTime)
{
    FixLog fixes;
    Feed(WithChecksum("$GPRMC,120000.00,A,5200.0000,N,00400.0000,E,1.0,0.0,,,,A"));
    ASSERT_EQ(fixes.fixes.size(), 1u);
    EXPECT_DOUBLE_EQ(fixes.fixes[0].fixTime, g_testWallClock + ProgramClockOffset());
    EXPECT_EQ(ProgramClockOffset(), 0.0);

    // An invalid RMC still moves the ship, without a fix.
    Feed(RMCLine(NoonFirstOfJune2026() + 1, 52.1, 4.1, 2.0, 10.0, "GP", false));
    ASSERT_EQ(fixes.fixes.size(), 2u);
    EXPECT_EQ(fixes.fixes[1].fixType, CDataGPSPosition::kNoFix);
    EXPECT_EQ(fixes.fixes[1].latitude, 52.1);
}

// A receiver that lost its date gives no GPS time: its fixes take the
// time they come at, and leave the clock. Fixes of a true date that agree
// set it.
TEST_F(OwnShipFeedTest, OnlyFixesDatedFrom2000SetTheProgramClock)
{
    SetProgramClockOffset(0.0);
    struct Case {
        const char* date;
        bool gpsTime;
        double clockOffset;
    };
    const Case cases[] = {
        { "230394", false, 0.0 },
        { "311299", false, 0.0 },
        { "010626", true, kClockBehind },
    };
    FixLog fixes;
    int second = 0; // of 12:00 on the receiver, and after noon less kClockBehind on the wall clock
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        for (int k = 0; k < kAgreeingGPSFixes; ++k, ++second) {
            g_testWallClock = NoonFirstOfJune2026() + second - kClockBehind;
            g_testMonotonicClock += 1.0;
            const double publishTime = g_testWallClock + ProgramClockOffset();
            Feed(WithChecksum(std::string("$GPRMC,") + TimeField(NoonFirstOfJune2026() + second)
                + ",A,5200.0000,N,00400.0000,E,1.0,0.0," + c.date + ",,,A"));
            ASSERT_FALSE(fixes.fixes.empty());
            EXPECT_DOUBLE_EQ(fixes.fixes.back().fixTime, c.gpsTime ? NoonFirstOfJune2026() + second : publishTime);
        }
        EXPECT_NEAR(ProgramClockOffset(), c.clockOffset, 1e-6);
    }
}

// One RMC with a far date, or a time far off, cannot throw the program
// clock, nor does its fix carry a time. Once most recent fixes agree on a
// time the clock follows it, and the fixes that agree carry their GPS time.
TEST_F(OwnShipFeedTest, TheClockFollowsGPSTimeOnlyWhenMostFixesAgree)
{
    const double noon = NoonFirstOfJune2026();
    const double in2070 = DateToSeconds(2070, 6, 1) + 12 * 3600.0;
    FixLog fixes;
    ASSERT_TRUE(Feed(RMCLine(noon, 52.0, 4.0, 1.0, 0.0)));
    EXPECT_DOUBLE_EQ(Ship().fixTime, noon) << "a few seconds off the wall clock: agrees with it";
    EXPECT_EQ(ProgramClockOffset(), 0.0) << "one fix moves no clock";

    // At step k the wall clock reads noon + k - kClockBehind.
    struct Step {
        const char* what;
        double gpsTime;
        bool carried; // the fix carries its GPS time, else none
        double clockOffset;
    };
    const double hour = 3600.0;
    const Step steps[] = {
        { "one RMC of 2070", in2070, false, 0.0 },
        { "the next good one", noon + 2, true, 0.0 },
        { "one an hour ahead", noon + 3 + hour, false, 0.0 },
        { "a third good one: most agree", noon + 4, true, kClockBehind },
        { "an hour ahead again", noon + 5 + hour, false, kClockBehind },
        { "and again", noon + 6 + hour, false, kClockBehind },
        { "half of the fixes an hour ahead", noon + 7 + hour, false, kClockBehind },
        { "most of them", noon + 8 + hour, true, kClockBehind + hour },
        { "3 s off the clock", noon + 9 + hour + 3, true, kClockBehind + hour },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        PassTime(1.0);
        CHeartbeat::Tick();
        fixes.fixes.clear();
        ASSERT_TRUE(Feed(RMCLine(step.gpsTime, 52.0, 4.0, 1.0, 0.0)));
        ASSERT_EQ(fixes.fixes.size(), 1u);
        EXPECT_DOUBLE_EQ(fixes.fixes[0].fixTime, step.carried ? step.gpsTime : kNoTime);
        EXPECT_NEAR(ProgramClockOffset(), step.clockOffset, 1e-6);
    }
}

// The altitude is timed on the program clock. When the clock steps back
// (the computer's clock set back, or the clock taking a GPS time behind
// it), the next GGA still gives a height.
TEST_F(OwnShipFeedTest, TheAltitudeOutlivesAClockSteppingBack)
{
    const double hour = 3600.0;
    struct Case {
        const char* what;
        double start; // GPS time the case begins at
        double offset; // of the program clock; 0: on the wall clock alone
        std::function<void()> stepBack;
    };
    const double later = NoonFirstOfJune2026() + 600.0;
    const Case cases[] = {
        { "the wall clock set back a minute, no GPS time followed", NoonFirstOfJune2026(), 0.0,
            [] { g_testWallClock -= 60.0; } },
        { "the clock following GPS time an hour behind", later, kClockBehind,
            [later, hour] {
                for (int k = 1; k <= kAgreeingGPSFixes; ++k) {
                    TickFor(10);
                    Feed(RMCLine(later + k - hour, 52.0, 4.0, 1.0, 0.0));
                }
                ASSERT_NEAR(ProgramClockOffset(), kClockBehind - hour, 1e-3);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_testWallClock = c.start - kClockBehind;
        SetProgramClockOffset(c.offset);
        CHeartbeat::Tick();
        ASSERT_TRUE(Feed(GGALine(c.start, 52.0, 4.0, 1, 0.9, 12.3)));
        ASSERT_NEAR(Ship().altitude, 12.3, 1e-4);
        const double before = ProgramClockNow();
        c.stepBack();
        TickFor(10);
        ASSERT_LT(ProgramClockNow(), before);
        ASSERT_TRUE(Feed(GGALine(c.start, 52.0, 4.0, 1, 0.9, 12.3)));
        EXPECT_NEAR(Ship().altitude, 12.3, 1e-4);
    }
}

// What no receiver means never moves the boat: a place off the globe, a
// speed beyond any vessel; a course is dropped when it is no number or lies
// outside 0 to 360 degrees, never made plausible by wrapping it.
TEST_F(OwnShipFeedTest, ImpossibleFixesNeverMoveTheBoat)
{
    const double t = NoonFirstOfJune2026();
    ASSERT_TRUE(Feed(RMCLine(t, 52.0, 4.0, 5.0, 45.0)));
    const std::string fields = ",A,5200.0000,N,00400.0000,E,";
    const std::string lines[] = {
        WithChecksum("$GPRMC,120001,A,9500.000,N,00400.000,E,5.0,45.0,010626,,,A"),
        WithChecksum("$GPRMC,120002,A,8999.000,N,00400.000,E,5.0,45.0,010626,,,A"),
        WithChecksum("$GPRMC,120003,A,5200.000,N,20000.000,E,5.0,45.0,010626,,,A"),
        WithChecksum("$GPRMC,120004,A,5200.000,N,00400.000,,5.0,45.0,010626,,,A"),
        WithChecksum("$GPRMC,120005,A,5300.000,N,00500.000,E," + std::string(40, '9') + ",45.0,010626,,,A"),
        WithChecksum("$GPRMC,120006,A,5300.000,N,00500.000,E,5000.0,45.0,010626,,,A"),
        WithChecksum("$GPRMC,120007,A,5300.000,N,00500.000,E,-3.0,45.0,010626,,,A"),
        WithChecksum("$GPRMC,120008,A,5300.000,N,00500.000,E,NaN,45.0,010626,,,A"),
        WithChecksum("$GPGGA,120009,9500.000,N,00400.000,E,1,08,0.9,12.3,M,46.9,M,,"),
    };
    FixLog fixes;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        Feed(line);
        EXPECT_TRUE(fixes.fixes.empty()) << "no fix";
        EXPECT_EQ(Ship().latitude, 52.0);
        EXPECT_EQ(Ship().longitude, 4.0);
        EXPECT_FLOAT_EQ(Ship().gpsSpeed, 5.0f);
    }

    struct Course {
        const char* field;
        float course;
        bool direction;
    };
    const Course courses[] = {
        { "359.5", 359.5f, true },
        { "720.0", kNoAngle, false },
        { "-90.0", kNoAngle, false },
        { "950.0", kNoAngle, false },
        { "360.0", 0.0f, true },
        { "NaN", kNoAngle, false },
        { "---", kNoAngle, false },
    };
    int second = 10;
    for (const Course& c : courses) {
        SCOPED_TRACE(c.field);
        Feed(WithChecksum("$GPRMC,1200" + std::to_string(second++) + fields + "5.0," + c.field + ",010626,,,A"));
        EXPECT_FLOAT_EQ(Ship().gpsCourse, c.course);
        EXPECT_FLOAT_EQ(Ship().GetDirection(), c.course);
        EXPECT_EQ(Ship().gpsDirection.north != 0.0f || Ship().gpsDirection.east != 0.0f, c.direction);
    }
}

// Without an RMC: a GGA off the globe is no position, a GGA without an
// altitude leaves the altitude, and a VTG faster than any vessel is none.
TEST_F(OwnShipFeedTest, GGAAndVTGThatNoReceiverMeansAreNone)
{
    const double t = NoonFirstOfJune2026();
    ASSERT_TRUE(Feed(GGALine(t, 52.0, 4.0, 1, 0.9, 12.3)));
    TickFor(10);
    ASSERT_TRUE(Feed(GGALine(t + 1, 52.0, 4.0, 1, 0.9, 12.3)));
    const double altitude = Ship().altitude;
    ASSERT_GT(altitude, 0.0);

    FixLog fixes;
    TickFor(10);
    Feed(WithChecksum("$GPGGA,120002,9500.000,N,00400.000,E,1,08,0.9,12.3,M,46.9,M,,"));
    EXPECT_TRUE(fixes.fixes.empty());
    EXPECT_EQ(Ship().latitude, 52.0);
    TickFor(10);
    Feed(WithChecksum("$GPGGA,120003,5200.0000,N,00400.0000,E,1,08,0.9,NaN,M,46.9,M,,"));
    EXPECT_EQ(fixes.fixes.size(), 1u) << "a fix without an altitude";
    EXPECT_DOUBLE_EQ(Ship().altitude, altitude) << "not 0 m";

    Feed(WithChecksum("$GPVTG,45.0,T,,M,9.0,N,,K,A"));
    Feed(WithChecksum("$GPVTG,45.0,T,,M,5000.0,N,,K,A"));
    EXPECT_FLOAT_EQ(Ship().gpsSpeed, 9.0f);
}

TEST_F(OwnShipFeedTest, SatellitesOfAGSVCycle)
{
    PublicationCount<CDataGPSSatelliteSignals> published;
    Feed(WithChecksum("$GPGSA,A,3,07,,,,,,,,,,,,1.5,0.9,1.2"));
    EXPECT_EQ(Ship().satellitesInUse, 1);
    Feed(WithChecksum("$GPGSV,2,1,06,07,45,090,40,08,30,180,300,,,,,09,10,045,20"));
    EXPECT_EQ(published.count, 0);
    Feed(WithChecksum("$GPGSV,2,2,06,10,05,330,12"));
    EXPECT_EQ(published.count, 1);
    const CDataGPSSatelliteSignals& table = Ship();
    EXPECT_EQ(table.satellitesInView, 6);
    EXPECT_EQ(table.satellites[0].id, 7);
    EXPECT_EQ(table.satellites[0].inUse, 1);
    EXPECT_EQ(table.satellites[0].azimuth, 90);
    EXPECT_EQ(table.satellites[1].signalStrength, 255) << "300 dB does not fit";
    EXPECT_EQ(table.satellites[2].id, 0) << "an empty group";
    EXPECT_EQ(table.satellites[3].id, 9);
    EXPECT_EQ(table.satellites[4].id, 10);
    EXPECT_EQ(table.satellites[5].id, 0);

    // Message numbers outside the cycle are not taken (0 and below would
    // write before the table).
    const QColor colour = Ship().colour;
    for (const char* number : { "0", "-1", "-5", "3", "99999999" })
        Feed(WithChecksum(std::string("$GPGSV,2,") + number + ",09,11,45,090,40,13,45,090,40"));
    EXPECT_EQ(published.count, 1);
    EXPECT_EQ(table.satellitesInView, 6);
    for (const CDataGPSSatelliteSignals::Satellite& satellite : table.satellites)
        EXPECT_NE(satellite.id, 11);
    EXPECT_EQ(Ship().colour, colour);

    // A new cycle clears the table.
    Feed(WithChecksum("$GPGSV,1,1,01,12,45,090,40"));
    EXPECT_EQ(table.satellites[0].id, 12);
    EXPECT_EQ(table.satellites[3].id, 0);
}

TEST_F(OwnShipFeedTest, CompassHeadingIsCorrectedAndDamped)
{
    OwnShipSettings().deviation.fill(2.0f);
    OwnShipSettings().compassDampingTimeConstant = 1.0f;
    g_units->magneticVariation = -1.5f;
    Feed(WithChecksum("$HCHDG,359.0,,,,"));
    EXPECT_FLOAT_EQ(Ship().dampedHeading, 359.5f);
    PassTime(0.5);
    Feed(WithChecksum("$HCHDG,1.0,,,,"));
    // 359.5 towards 1.5 halfway, through north.
    EXPECT_FLOAT_EQ(Ship().dampedHeading, 0.5f);
    Ship().SelectSource(false);
    EXPECT_EQ(Ship().source, CDataSpeedDirection::kCompassHeading);
}

// A compass that sends "NaN" or "---" has no heading: the boat does not
// turn north.
TEST_F(OwnShipFeedTest, AHeadingThatIsNoNumberLeavesTheHeading)
{
    g_units->magneticVariation = 2.7f;
    for (const char* heading : { "NaN", "nan", "---", " " }) {
        Feed(WithChecksum(std::string("$HCHDG,") + heading + ",,,,"));
        EXPECT_EQ(Ship().dampedHeading, kNoAngle) << heading;
    }
    Feed(WithChecksum("$HCHDG,88.0,,,,"));
    const float damped = Ship().dampedHeading;
    EXPECT_FLOAT_EQ(damped, 90.7f);
    PassTime(0.5);
    CHeartbeat::Tick();
    Feed(WithChecksum("$HCHDG,NaN,,,,"));
    EXPECT_EQ(Ship().dampedHeading, damped);
}

} // namespace
