/*
 * Drives CLocationServiceConnection and checks what reaches OwnShip(), the listeners and the
 * status line. Some tests install sources that replay a recording, open the connection and wait
 * while the event loop delivers fixes; others call the connection's handlers directly with values
 * made by hand. The clocks, the program clock's offset and the source factory are global, so the
 * fixture sets the clocks before each test and takes the clocks and the factory away after it. A
 * source factory has to be installed before Open.
 */
#include "core/geo/NoValue.h"
#include "core/heartbeat/Heartbeat.h"
#include "instruments/connections/LocationServiceConnection.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"

#include <QFile>
#include <QGeoPositionInfo>
#include <QGeoSatelliteInfo>
#include <QNmeaPositionInfoSource>
#include <QNmeaSatelliteInfoSource>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

const char* const kRecording = OSTREL_TEST_DATA_DIR "/nmea/ijsselmeer-sailing.log";

// Sources that replay the recording at its own pace, as a receiver would
// deliver it; `rangeError` (metres) gives the fixes an accuracy.
void ReplayTheRecording(double rangeError = 0.0)
{
    // The factory holds two makers, the position source first and the satellite source second.
    // They run after this function has returned, so rangeError is captured by value.
    SetLocationSourceFactory({ [rangeError](QObject* parent) -> QGeoPositionInfoSource* {
                                  auto* source
                                      = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
                                  // The source does not own the device it reads from; making it
                                  // the file's parent keeps the file open as long as the source
                                  // lives and deletes both together.
                                  auto* file = new QFile(QString::fromLatin1(kRecording), source);
                                  EXPECT_TRUE(file->open(QIODevice::ReadOnly));
                                  source->setDevice(file);
                                  // Without a range error the source reports no accuracy at all,
                                  // which the first test relies on.
                                  if (rangeError > 0.0)
                                      source->setUserEquivalentRangeError(rangeError);
                                  return source;
                              },
        [](QObject* parent) -> QGeoSatelliteInfoSource* {
            auto* source = new QNmeaSatelliteInfoSource(QNmeaSatelliteInfoSource::UpdateMode::SimulationMode, parent);
            auto* file = new QFile(QString::fromLatin1(kRecording), source);
            EXPECT_TRUE(file->open(QIODevice::ReadOnly));
            source->setDevice(file);
            return source;
        } });
}

// What the own ship published of each fix.
struct Published {
    std::int32_t fixType;
    double fixTime;
    float gpsSpeed;
    float gpsCourse;
    // Filled from horizontalDilution, which holds metres here, since this connection gives an
    // accuracy and no HDOP.
    float accuracy;
};

// Keeps the values as they were at each publication, whatever the published object holds later. It
// has to exist before the first fix arrives, or that fix is missed.
class PublishedFixes final : public Listener<CDataGPSPosition> {
public:
    void OnUpdate(CDataGPSPosition& fix) override
    {
        fixes.push_back({ fix.fixType, fix.fixTime, fix.gpsSpeed, fix.gpsCourse, fix.horizontalDilution });
    }
    std::vector<Published> fixes;
};

class LocationService : public testing::Test {
protected:
    // The computer's clock reads the recording's start (2018-08-20
    // 09:47:37 UTC), so that the program clock follows its times.
    void SetUp() override
    {
        // 9:47:37 is 35257 seconds after midnight. With a clock far from the recording's times,
        // the fixes would be disputed and carry no time.
        g_testWallClock = DateToSeconds(2018, 8, 20) + 9 * 3600.0 + 47 * 60.0 + 37.0;
        SetWallClockSource(TestWallClock);
        SetMonotonicClockSource(TestMonotonicClock);
        // An offset left by an earlier test would otherwise shift the program clock here.
        SetProgramClockOffset(0.0);
    }
    void TearDown() override
    {
        SetLocationSourceFactory({});
        SetWallClockSource(nullptr);
        SetMonotonicClockSource(nullptr);
    }

    // Made before SetUp and destroyed after TearDown, so it outlives the reset of the factory and
    // the clocks.
    CLocationServiceConnection connection;
};

TEST_F(LocationService, TheFirstFixAfterAPauseHasNoFixTypeAndTheNextOnesMoveTheShip)
{
    ReplayTheRecording();
    PublishedFixes published;
    PublicationCount<CDataGPSSatelliteSignals> satellites;
    // The listeners are in place by now, so the very first fix is counted.
    ASSERT_TRUE(connection.Open());
    EXPECT_EQ(connection.StatusText(), "");
    ASSERT_TRUE(WaitUntil([&] { return published.fixes.size() >= 2; }));
    EXPECT_EQ(published.fixes[0].fixType, CDataGPSPosition::kNoFix);
    EXPECT_EQ(published.fixes[1].fixType, CDataGPSPosition::kGPSFix);
    EXPECT_NEAR(published.fixes[1].fixTime - published.fixes[0].fixTime, 1.0, 1e-9);
    // The recording's second second: 5.8 kn, 235.1 degrees.
    EXPECT_NEAR(published.fixes[1].gpsSpeed, 5.8, 0.05);
    EXPECT_NEAR(published.fixes[1].gpsCourse, 235.1, 0.01);
    EXPECT_EQ(published.fixes[1].accuracy, 0.0f) << "a source without an accuracy gives none";
    EXPECT_EQ(OwnShip().PositionSource(), &connection);

    // The satellites come every 10 s.
    ASSERT_TRUE(WaitUntil([&] { return satellites.count > 0; }));
    EXPECT_EQ(OwnShip().satellitesInUse, 12);
    EXPECT_EQ(OwnShip().satellitesInView, 12);
    EXPECT_EQ(OwnShip().satellites[0].id, 7);
    EXPECT_EQ(OwnShip().satellites[0].inUse, 1);
}

TEST_F(LocationService, AFixLessAccurateThan30MetresIsNotProcessedWithinFiveSeconds)
{
    // Twice the dilution of 0.6 times 25.5 m: 30.6 m.
    ReplayTheRecording(25.5);
    PublishedFixes published;
    ASSERT_TRUE(connection.Open());
    ASSERT_TRUE(WaitUntil([&] { return OwnShip().fixTime > 0.0; }));
    const double first = OwnShip().fixTime;
    // The own ship's fix time moves on even with fixes that are not published. Waiting for two
    // more seconds of it proves that later fixes did arrive, still within the five seconds, and
    // left the count at 1.
    ASSERT_TRUE(WaitUntil([&] { return OwnShip().fixTime >= first + 2.0; }));
    ASSERT_EQ(published.fixes.size(), 1u) << "only the first, after the pause";
    EXPECT_EQ(published.fixes[0].fixType, CDataGPSPosition::kNoFix);
    EXPECT_NEAR(OwnShip().horizontalDilution, 30.6, 0.01);
    EXPECT_TRUE(OwnShip().dilutionInMetres) << "an accuracy, not an HDOP";
}

TEST_F(LocationService, ValuesASourceCannotGiveAreAbsentAndAFixWithoutTimeTakesTheClock)
{
    const double time = NoonFirstOfJune2026();
    // Puts the clock at the time the fixes carry, so that it does not dispute them.
    g_testWallClock = time;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double speed; // m/s
        double direction; // NaN: not given
        double accuracy; // metres
        bool timed;
        float knots;
        float course; // degrees
        float dilution;
    };
    // Speed and course stand or fall together: if either is unusable, the speed is 0 and the
    // course kNoAngle. A direction of 450 is rejected, not wrapped to 90. An unusable accuracy
    // becomes 0 and leaves speed and course alone. 2 m/s times 1.94384449 gives 3.88768898 knots.
    const Case cases[] = {
        { "all given", 2.0, 90.0, 12.0, true, 3.88768898f, 90.0f, 12.0f },
        { "no time", 2.0, 90.0, 12.0, false, 3.88768898f, 90.0f, 12.0f },
        { "negative speed", -1.0, 90.0, 12.0, true, 0.0f, kNoAngle, 12.0f },
        { "NaN speed", nan, 90.0, 12.0, true, 0.0f, kNoAngle, 12.0f },
        { "speed without direction", 2.0, nan, 12.0, true, 0.0f, kNoAngle, 12.0f },
        { "negative direction", 2.0, -1.0, 12.0, true, 0.0f, kNoAngle, 12.0f },
        { "direction beyond a turn", 2.0, 450.0, 12.0, true, 0.0f, kNoAngle, 12.0f },
        { "NaN accuracy", 2.0, 90.0, nan, true, 3.88768898f, 90.0f, 0.0f },
        { "negative accuracy", 2.0, 90.0, -1.0, true, 3.88768898f, 90.0f, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGeoPositionInfo update(QGeoCoordinate(52.85, 5.31, 2.0),
            c.timed ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time * 1000.0), Qt::UTC) : QDateTime());
        update.setAttribute(QGeoPositionInfo::GroundSpeed, c.speed);
        // A NaN direction leaves the attribute unset, whereas a NaN speed or accuracy is passed on
        // as a NaN value.
        if (!std::isnan(c.direction))
            update.setAttribute(QGeoPositionInfo::Direction, c.direction);
        update.setAttribute(QGeoPositionInfo::HorizontalAccuracy, c.accuracy);
        // The timed cases share one time, so without this a value left by the case before could
        // pass for a new one.
        OwnShip().fixTime = 0.0;
        connection.OnPositionUpdated(update);
        EXPECT_NEAR(OwnShip().gpsSpeed, c.knots, 1e-4);
        EXPECT_EQ(OwnShip().gpsCourse, c.course);
        EXPECT_EQ(OwnShip().horizontalDilution, c.dilution);
        EXPECT_DOUBLE_EQ(OwnShip().fixTime, c.timed ? time : HeartbeatNow());
        // 1e9 seconds after the start of 1970 falls in 2001, so a missing time read as zero would
        // fail here.
        EXPECT_GT(OwnShip().fixTime, 1e9) << "never in 1970";
    }
}

// A fix carries the source's time only while the program clock agrees with
// it: at once within a few seconds of the clock, else once most recent
// fixes agree on it and the clock follows. A fix whose time the clock
// disputes carries none.
TEST_F(LocationService, AFixCarriesTheSourceTimeOnlyWhileTheClockFollowsIt)
{
    const double hour = 3600.0;
    struct Step {
        const char* what;
        double ahead; // of the computer's clock, seconds
        bool carried;
    };
    // The steps build on each other and cannot be reordered. Two fixes an hour ahead are disputed;
    // the third moves the program clock, so the fifth agrees at once. The last one is then an hour
    // behind the program clock and is disputed in its turn.
    const Step steps[] = {
        { "a few seconds ahead", 2.0, true },
        { "an hour ahead", hour, false },
        { "an hour ahead again", hour, false },
        { "a third: most fixes agree", hour, true },
        { "the next one agreeing", hour, true },
        { "back on the computer's clock, once", 0.0, false },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        PassTime(1.0);
        CHeartbeat::Tick();
        // Measured from the computer's clock, which stays put when the program clock follows the
        // fixes, so that an hour ahead means the same in every step.
        const double sourceTime = g_testWallClock + step.ahead;
        connection.OnPositionUpdated(QGeoPositionInfo(QGeoCoordinate(52.85, 5.31),
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(sourceTime * 1000.0), Qt::UTC)));
        // A disputed time leaves kNoTime, unlike a fix with no time at all, which takes the
        // program clock's.
        EXPECT_DOUBLE_EQ(OwnShip().fixTime, step.carried ? sourceTime : kNoTime);
    }
}

TEST_F(LocationService, UnknownSatelliteValuesBecomeZeroAndIdsOutOfRangeAreLeftOut)
{
    const auto satellite = [](int id, int strength, double elevation, double azimuth) {
        QGeoSatelliteInfo info;
        info.setSatelliteIdentifier(id);
        info.setSignalStrength(strength);
        info.setAttribute(QGeoSatelliteInfo::Elevation, elevation);
        info.setAttribute(QGeoSatelliteInfo::Azimuth, azimuth);
        return info;
    };
    PublicationCount<CDataGPSSatelliteSignals> published;
    // Ids 0 and 300 are out of range, while 255 is still accepted. The -1 values of satellite 7
    // stand for unknown ones.
    connection.OnSatellitesInUse({ satellite(0, 30, 10, 20), satellite(7, -1, -1, -1), satellite(300, 30, 10, 20),
        satellite(255, 45, 88.5, 359.0) });
    EXPECT_EQ(published.count, 1);
    const COverlayGPSPosition& ship = OwnShip();
    // The count covers all four satellites reported, but the table holds just the two accepted,
    // moved up without gaps.
    EXPECT_EQ(ship.satellitesInUse, 4);
    EXPECT_EQ(ship.satellites[0].id, 7);
    EXPECT_EQ(ship.satellites[0].signalStrength, 0);
    EXPECT_EQ(ship.satellites[0].elevation, 0);
    EXPECT_EQ(ship.satellites[0].azimuth, 0);
    EXPECT_EQ(ship.satellites[1].id, 255);
    EXPECT_EQ(ship.satellites[1].signalStrength, 45);
    // 88.5 degrees is stored as a whole number.
    EXPECT_EQ(ship.satellites[1].elevation, 88);
    EXPECT_EQ(ship.satellites[1].azimuth, 359);
    EXPECT_EQ(ship.satellites[2].id, 0) << "the rest is empty";
}

TEST_F(LocationService, ErrorsShowInTheStatusLineUntilTheNextFix)
{
    StatusTexts status;
    struct Case {
        QGeoPositionInfoSource::Error error;
        const char* text;
    };
    const Case cases[] = {
        { QGeoPositionInfoSource::AccessError, "Cannot access position info due to Location Permission settings" },
        { QGeoPositionInfoSource::ClosedError, "The Location service was turned off" },
        { QGeoPositionInfoSource::UnknownSourceError, "The location service encountered an unknown error" },
        { QGeoPositionInfoSource::UpdateTimeoutError, "The location service is unable to provide regular updates" },
        { QGeoPositionInfoSource::NoError, "" },
    };
    // NoError comes last and clears the text left by the errors before it.
    for (const Case& c : cases) {
        connection.OnError(c.error);
        EXPECT_EQ(connection.StatusText(), c.text);
    }
    // Sets an error again, as the loop ended with an empty text and the fix would have nothing to
    // clear.
    connection.OnError(QGeoPositionInfoSource::ClosedError);
    connection.OnPositionUpdated(QGeoPositionInfo(QGeoCoordinate(52.85, 5.31), QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(connection.StatusText(), "");
    // Five texts from the loop, one from the repeated error and the empty one from the fix make
    // seven. They are waited for because they may arrive only once the event loop runs.
    ASSERT_TRUE(WaitUntil([&] { return status.texts.size() == 7; }));
    EXPECT_EQ(status.texts.back(), "");
}

TEST_F(LocationService, WithoutAPositionSourceTheOpenFails)
{
    // The factory is set but its position maker returns null, so Open has to fail, stay closed and
    // say why in the status text.
    SetLocationSourceFactory({ [](QObject*) -> QGeoPositionInfoSource* { return nullptr; }, nullptr });
    EXPECT_FALSE(connection.Open());
    EXPECT_TRUE(connection.IsClosed());
    EXPECT_EQ(connection.StatusText(), "Unable to connect to position info source");
}

} // namespace
