/*
 * Feeds reports to the AIS target manager and checks what it makes of them: stored targets,
 * colours, closest approaches, alerts, ageing, marks and the own ship's fix. Targets are placed in
 * metres east and north of a fixed point through a local frame, and the own position comes from a
 * published fix or an RMC line. Without an own position no closest approach is worked out, so most
 * alert tests publish the fix first. Time stands still until TickFor moves it, ten ticks to the
 * second. Alerts are read both from the notification list and from a recording display, whose log
 * tests clear before they count calls.
 */
#include "core/clock/ProgramClock.h"
#include "core/geo/NoValue.h"
#include "core/settings/GlobalSettingsType.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/targets/AISTargetManager.h"
#include "platform/Folders.h"
#include "shell/MessageBoxes.h"
#include "shell/StatusText.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/instruments/targets/TargetTestSupport.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <map>
#include <sstream>

namespace {

using namespace ostrel::test;
using CNEMA_AIS::AISMessage;

constexpr double kOwnLatitude = 53.0;
constexpr double kOwnLongitude = 5.0;
// Tests that need several targets count up from this number, so that one case does not inherit the
// state of another.
constexpr std::uint32_t kMMSI = 244123456;

const QColor kClassBGreen(100, 200, 100);
const QColor kAlarmRed(255, 0, 0);
const QColor kWarningYellow(220, 220, 0);
const QColor kEngineGreen(0, 220, 0);

// The local frame stays at the starting point for the whole test, also where a test moves the own
// ship away from it.
class AISTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_testWallClock = NoonFirstOfJune2026();
        // Both clocks are replaced: the wall clock gives fixes their time, while silence has to be
        // measured whatever that clock does.
        SetWallClockSource(TestWallClock);
        SetMonotonicClockSource(TestMonotonicClock);
        UserNotifications().AddUserInterface(&m_display);
        m_own.Init(kOwnLatitude, kOwnLongitude);
    }
    void TearDown() override
    {
        SetWallClockSource(nullptr);
        SetMonotonicClockSource(nullptr);
    }

    // A report of a target `east` and `north` metres from the own ship.
    AISMessage ReportAt(std::uint8_t type, double east, double north, float course, float speed,
        float heading = CNEMA_AIS::kHeadingNotAvailable) const
    {
        // The report always carries kMMSI; a test with more targets overwrites it afterwards.
        // Without a heading argument the report says "not available", so above 1 kn the target
        // takes its course as heading.
        double latitude = 0.0;
        double longitude = 0.0;
        m_own.FromXY(east, north, latitude, longitude);
        return PositionReport(type, kMMSI, latitude, longitude, course, speed, heading);
    }

    static CAISTarget& Target(std::uint32_t mmsi = kMMSI) { return StoredTarget(mmsi); }

    CLocalFrame m_own;
    RecordingDisplay m_display;
    RecordingMarks m_marks;
};

// The reports of harlingen-ais.log the tests use, with the values an
// independent decoder gave (harlingen_targets.py).
struct LoggedReport {
    // The raw log lines to feed, in order; a message split into fragments has several.
    std::vector<std::string> lines;
    std::map<std::string, std::string> fields;

    // Throws when the key is missing or its value does not start with a number, so a damaged data
    // file fails the test instead of giving a zero.
    double Number(const std::string& key) const { return std::stod(fields.at(key)); }
};

// Joins two files: the log with the raw lines, and a table with one report per row, its fields
// separated by tabs. The first field is the label, the others are key=value pairs, and the value
// of "lines" says which log lines belong to the report.
std::map<std::string, LoggedReport> LoggedReports()
{
    const std::string folder = OSTREL_TEST_DATA_DIR "/nmea/";
    std::vector<std::string> log;
    std::istringstream logText(ReadFile(folder + "harlingen-ais.log"));
    // Strips the line end, also a carriage return. For an empty line find_last_not_of gives npos,
    // and npos + 1 is 0, so an empty string is kept and the line numbers still match.
    for (std::string line; std::getline(logText, line);)
        log.push_back(line.substr(0, line.find_last_not_of("\r\n") + 1));

    std::map<std::string, LoggedReport> reports;
    std::istringstream expected(ReadFile(folder + "harlingen-ais.targets"));
    for (std::string line; std::getline(expected, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string label;
        std::getline(fields, label, '\t');
        LoggedReport& report = reports[label];
        for (std::string field; std::getline(fields, field, '\t');) {
            // Splits at the first equals sign, so a value may contain others.
            const std::size_t equals = field.find('=');
            report.fields[field.substr(0, equals)] = field.substr(equals + 1);
        }
        std::istringstream numbers(report.fields.at("lines"));
        // Line numbers count from 1: "3,4" takes log[2] and log[3]. A number past the end of the
        // log throws.
        for (std::string number; std::getline(numbers, number, ',');)
            report.lines.push_back(log.at(std::stoul(number) - 1));
    }
    return reports;
}

TEST_F(AISTargetTest, RealReportsMakeTargets)
{
    const std::map<std::string, LoggedReport> reports = LoggedReports();
    ASSERT_EQ(reports.size(), 4u);
    for (const auto& [label, report] : reports) {
        // The map runs in order of label, so class_a_position is fed before class_a_static, and
        // the name and description have to reach a target that already has a position.
        for (const std::string& line : report.lines)
            ASSERT_TRUE(Feed(line)) << line;
    }

    // Class A, under way with its heading.
    const LoggedReport& a = reports.at("class_a_position");
    const CAISTarget& ship = Target(static_cast<std::uint32_t>(a.Number("mmsi")));
    EXPECT_STREQ(ship.targetClass, CAISTarget::kClassA);
    // The tolerance is smaller than one step of an AIS position, 1/600000 degree or about 1.7e-6.
    EXPECT_NEAR(ship.latitude, a.Number("lat"), 1e-6);
    EXPECT_NEAR(ship.longitude, a.Number("lon"), 1e-6);
    EXPECT_NEAR(ship.gpsSpeed, a.Number("sog"), 1e-4);
    EXPECT_NEAR(ship.gpsCourse, a.Number("cog"), 1e-4);
    EXPECT_EQ(ship.dampedHeading, a.Number("heading"));
    EXPECT_EQ(a.Number("status"), 0);
    EXPECT_STREQ(ship.statusText, "Under way using engine");
    EXPECT_EQ(ship.colour, kEngineGreen);
    EXPECT_EQ(ship.fixType, CDataGPSPosition::kGPSFix);
    // No tick has passed since the line was fed, so the two times are exactly equal.
    EXPECT_EQ(ship.fixTime, ProgramClockNow());
    // Its static report, decoded after the position.
    const LoggedReport& s = reports.at("class_a_static");
    EXPECT_EQ(ship.name, s.fields.at("name"));
    EXPECT_EQ(ship.shipType, s.fields.at("shiptype"));
    EXPECT_EQ(ship.Length(), s.Number("length"));
    int month = 0, day = 0, hour = 0, minute = 0;
    // The data file has the arrival time as month/day/hour/minute, while the description shows
    // hour:minute and then day/month.
    ASSERT_EQ(std::sscanf(s.fields.at("eta").c_str(), "%d/%d/%d/%d", &month, &day, &hour, &minute), 4);
    char description[200];
    std::snprintf(description, sizeof description,
        "\"%s\" Type:%s LOA:%dm\nCallsign:%s, MMSI:%s\nDest:%s, ETA:%02d:%02d %d/%d", s.fields.at("name").c_str(),
        s.fields.at("shiptype").c_str(), int(s.Number("length")), s.fields.at("callsign").c_str(),
        s.fields.at("mmsi").c_str(), s.fields.at("destination").c_str(), hour, minute, day, month);
    EXPECT_EQ(ship.description, description);

    // Class B without a heading: at 6.2 kn it follows the course.
    const LoggedReport& b = reports.at("class_b_heading_511");
    ASSERT_EQ(b.Number("heading"), 511);
    const CAISTarget& moving = Target(static_cast<std::uint32_t>(b.Number("mmsi")));
    EXPECT_STREQ(moving.targetClass, CAISTarget::kClassB);
    EXPECT_STREQ(moving.statusText, "n/a");
    EXPECT_EQ(moving.colour, kClassBGreen);
    EXPECT_NEAR(moving.gpsSpeed, b.Number("sog"), 1e-4);
    // With 511 as reported heading, the course is the one source left for this value.
    EXPECT_NEAR(moving.dampedHeading, b.Number("cog"), 1e-4);
    EXPECT_TRUE(moving.HasHeading());

    // Class B at rest without a heading: none.
    const LoggedReport& slow = reports.at("class_b_slow");
    ASSERT_LT(slow.Number("sog"), 0.2);
    const CAISTarget& still = Target(static_cast<std::uint32_t>(slow.Number("mmsi")));
    EXPECT_FALSE(still.HasHeading());
    // A missing heading shows in two ways: the angle is the marker value and the direction is a
    // zero vector.
    EXPECT_EQ(still.dampedHeading, kNoAngle);
    EXPECT_EQ(still.headingDirection.east, 0.0f);
    EXPECT_EQ(still.headingDirection.north, 0.0f);

    // Four reports make three targets, since the class A position and static data share an MMSI.
    EXPECT_EQ(AISTargets().Targets().size(), 3u);
}

// Own ship and target as a table: TCPA, CPA, colour and the alert.
TEST_F(AISTargetTest, ClosestApproachRaisesAlarmsAndWarnings)
{
    // Courses are in degrees and speeds in knots, offsets and dimensions in metres, tcpa in
    // seconds and cpa in metres.
    struct Case {
        const char* what;
        float ownCourse, ownSpeed;
        std::uint8_t type;
        double east, north;
        float course, speed;
        std::uint16_t toBow, toStern;
        double tcpa, cpa;
        QColor colour;
        bool alert;
    };
    // In the first case 5 kn is 2.572 m/s, so 1544.6 m takes 600.5 s and the miss is the 250.4 m
    // to the east. With both moving at 6 kn (3.087 m/s), after 525 s the offset is 1852 - 1620.5 =
    // 231.5 m east and 1389 - 1620.5 = -231.5 m north, 327.4 m apart. The vessel of 200 + 100 =
    // 300 m is longer than its 250.4 m miss, which therefore counts as a hit of 0.0001 m. Astern,
    // the closest approach is in the past: its time is negative and there is no CPA.
    const Case cases[] = {
        { "class A, 250 m in 10 min", 0, 0, 1, 250.4, 1544.6, 180, 5, 0, 0, 600.5, 250.4, kAlarmRed, true },
        { "class B, the same", 0, 0, 18, 250.4, 1544.6, 180, 5, 0, 0, 600.5, 250.4, kClassBGreen, false },
        { "class B, 150 m", 0, 0, 18, 150.4, 1544.6, 180, 5, 0, 0, 600.5, 150.4, kWarningYellow, false },
        { "both moving, 327 m", 90, 6, 1, 1852.0, 1389.0, 180, 6, 0, 0, 525.0, 327.4, kWarningYellow, false },
        { "longer than its CPA", 0, 0, 1, 250.4, 1544.6, 180, 5, 200, 100, 600.5, 0.0001, kAlarmRed, true },
        { "passing astern", 0, 0, 1, 250.4, -1544.6, 180, 5, 0, 0, -600.5, CAISTarget::kNoCPA, kEngineGreen, false },
    };
    std::uint32_t mmsi = kMMSI;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++mmsi;
        // The own fix has to be there before the report, because the report is tested against it
        // on arrival.
        PublishOwnFix(kOwnLatitude, kOwnLongitude, c.ownCourse, c.ownSpeed);
        if (c.toBow + c.toStern > 0) {
            // Dimensions come with static data, before any position.
            AISMessage dimensions;
            dimensions.messageType = 5;
            dimensions.mmsi = mmsi;
            dimensions.toBow = c.toBow;
            dimensions.toStern = c.toStern;
            PublishReport(dimensions);
        }
        AISMessage report = ReportAt(c.type, c.east, c.north, c.course, c.speed);
        report.mmsi = mmsi;
        // Cleared after the own fix and the dimensions, so that what is counted below comes from
        // the position report alone.
        m_display.calls.clear();
        PublishReport(report);
        const CAISTarget& target = Target(mmsi);
        EXPECT_NEAR(target.tcpa, c.tcpa, 0.1);
        // The tolerance is relative: 0.025 m for a CPA of 250.4 m, and next to nothing for the
        // 0.0001 m of the long vessel.
        EXPECT_NEAR(target.cpa, c.cpa, c.cpa * 1e-4);
        EXPECT_EQ(target.colour, c.colour);
        EXPECT_EQ(target.alarmRaised, c.alert);
        // The alert's id is the MMSI itself, which is how a target finds its own alert again.
        EXPECT_EQ(UserNotifications().IsActive(static_cast<std::int32_t>(mmsi)), c.alert);
        EXPECT_NEAR(target.distance, std::hypot(c.east, c.north), 0.5);
        if (!c.alert) {
            EXPECT_TRUE(m_display.calls.empty());
            continue;
        }
        ASSERT_EQ(m_display.calls.size(), 1u);
        EXPECT_EQ(m_display.calls[0].id, static_cast<std::int32_t>(mmsi));
        EXPECT_EQ(m_display.calls[0].title, "AIS collision alert, Class A");
        // The text is in whole metres and minutes: 250.4 m becomes 250 and 600.5 s becomes 10.
        EXPECT_EQ(
            m_display.calls[0].text, c.toBow ? "Unknown name, CPA 0 m, 10 min" : "Unknown name, CPA 250 m, 10 min");
    }
}

TEST_F(AISTargetTest, AnAlertClearsWhenTheTargetMovesAwayOrStopsAndNamesItsVessel)
{
    PublishOwnFix(kOwnLatitude, kOwnLongitude, 0, 0);
    AISMessage name;
    name.messageType = 24;
    name.mmsi = kMMSI;
    name.partNumber = 0;
    std::strcpy(name.name, "ZEEMEEUW");
    // Sent before any position, so the name is already known when the alert's text is made.
    PublishReport(name);
    PublishReport(ReportAt(1, 250.4, 1544.6, 180, 5));
    ASSERT_TRUE(UserNotifications().IsActive(kMMSI));
    EXPECT_EQ(m_display.calls.back().text, "ZEEMEEUW, CPA 250 m, 10 min");

    // Now 100 m south of the own ship and still going south, so the closest approach has passed.
    PublishReport(ReportAt(1, 250.4, -100.0, 180, 5));
    EXPECT_FALSE(UserNotifications().IsActive(kMMSI)) << "moving away";
    EXPECT_FALSE(Target().alarmRaised);
    EXPECT_EQ(m_display.Count(false, kMMSI), 1);

    // Raised once more from the same place, so that the speed is the one difference in the report
    // that follows.
    PublishReport(ReportAt(1, 250.4, 1544.6, 180, 5));
    ASSERT_TRUE(UserNotifications().IsActive(kMMSI));
    PublishReport(ReportAt(1, 250.4, 1544.6, 180, 0.05f));
    EXPECT_FALSE(UserNotifications().IsActive(kMMSI)) << "stopped";
    // A stopped target gets a TCPA of zero and no CPA, not the huge time that a division by 0.05
    // kn would give.
    EXPECT_EQ(Target().tcpa, 0.0f);
    EXPECT_EQ(Target().cpa, CAISTarget::kNoCPA);
}

TEST_F(AISTargetTest, WithoutAlarmBeepAlarmsColourButRaiseNothing)
{
    AISTargets().settings.alarmBeep = false;
    PublishOwnFix(kOwnLatitude, kOwnLongitude, 0, 0);
    PublishReport(ReportAt(1, 250.4, 1544.6, 180, 5));
    EXPECT_EQ(Target().colour, kAlarmRed);
    // This flag holds the state of the target, not whether an alert was shown: the setting
    // silences the display and leaves the rest alone.
    EXPECT_TRUE(Target().alarmRaised);
    EXPECT_TRUE(m_display.calls.empty());
}

TEST_F(AISTargetTest, NoTargetIsTestedBeforeTheOwnShipHasAFix)
{
    PublishReport(ReportAt(1, 250.4, 1544.6, 180, 5));
    EXPECT_FALSE(AISTargets().HasOwnPosition());
    EXPECT_FALSE(Target().alarmRaised);
    EXPECT_EQ(Target().cpa, CAISTarget::kNoCPA);
    // As constructed it holds no fix, so publishing it must not count as an own position.
    CDataGPSPosition lost;
    Listener<CDataGPSPosition>::Publish(lost);
    EXPECT_FALSE(AISTargets().HasOwnPosition()) << "a fix lost is no fix";
}

// The fix lost (the own ship's watchdog) leaves no old position to test
// against: reports near where the boat was raise nothing, and the first fix
// tests every target against where the boat is now.
TEST_F(AISTargetTest, WithoutAFixTargetsGetNoClosestApproachUntilTheNextFix)
{
    const double t = NoonFirstOfJune2026();
    // Goes in as a line, so that the own ship itself has a fix for its watchdog to lose.
    ASSERT_TRUE(Feed(RMCLine(t, kOwnLatitude, kOwnLongitude, 0.0, 0.0)));
    ASSERT_TRUE(AISTargets().HasOwnPosition());
    // Ahead of the boat and closing: in alarm while the fix lasts.
    const std::uint32_t before = kMMSI + 1;
    AISMessage closing = ReportAt(1, 250.4, 1544.6, 180, 5);
    closing.mmsi = before;
    PublishReport(closing);
    ASSERT_TRUE(UserNotifications().IsActive(before));

    // One tick beyond the watchdog's limit, without another RMC in between.
    TickFor(COverlayGPSPosition::kWatchdogTicks + 1);
    ASSERT_EQ(OwnShip().fixType, CDataGPSPosition::kNoFix);
    EXPECT_FALSE(AISTargets().HasOwnPosition());
    EXPECT_EQ(Target(before).cpa, CAISTarget::kNoCPA) << "no longer known";
    EXPECT_EQ(Target(before).tcpa, 0.0f);

    // 20 minutes on, the boat is 20 km north. A target closing on where it
    // was, and one closing on where it is.
    TickFor(12000);
    const std::uint32_t old = kMMSI + 2;
    const std::uint32_t real = kMMSI + 3;
    AISMessage nearOld = ReportAt(1, 250.4, 1544.6, 180, 5);
    nearOld.mmsi = old;
    // 20000 m + 1544.6 m: as far ahead of the boat's new place as the other target is of the old
    // one.
    AISMessage nearReal = ReportAt(1, 250.4, 21544.6, 180, 5);
    nearReal.mmsi = real;
    m_display.calls.clear();
    PublishReport(nearOld);
    PublishReport(nearReal);
    // The message is evaluated when the check fails and not otherwise, so front() is not called on
    // an empty list.
    EXPECT_TRUE(m_display.calls.empty()) << m_display.calls.front().text;
    for (const std::uint32_t mmsi : { old, real }) {
        EXPECT_EQ(Target(mmsi).cpa, CAISTarget::kNoCPA) << mmsi;
        EXPECT_EQ(Target(mmsi).tcpa, 0.0f) << mmsi;
        EXPECT_FALSE(Target(mmsi).alarmRaised) << mmsi;
    }

    // The first fix: the target near the real position is in alarm, the one
    // near the old position is behind the boat.
    double latitude = 0.0;
    double longitude = 0.0;
    m_own.FromXY(0.0, 20000.0, latitude, longitude);
    // No new target report follows this fix, so the results below come from testing the stored
    // targets again.
    ASSERT_TRUE(Feed(RMCLine(t + 1201, latitude, longitude, 0.0, 0.0)));
    EXPECT_TRUE(AISTargets().HasOwnPosition());
    EXPECT_TRUE(UserNotifications().IsActive(real));
    // The limits are wider than elsewhere because the frame is laid out around a point 20 km away.
    EXPECT_NEAR(Target(real).cpa, 250.4, 5.0);
    EXPECT_NEAR(Target(real).tcpa, 600.5, 5.0);
    EXPECT_FALSE(UserNotifications().IsActive(old));
    EXPECT_EQ(Target(old).cpa, CAISTarget::kNoCPA);
    // It is 20000 - 1544.6 = 18455.4 m south of the boat and going south, so its closest approach
    // lies in the past.
    EXPECT_LT(Target(old).tcpa, 0.0f);
}

// An AIS MMSI field holds 30 bits; nine digits are an MMSI, more are not,
// and their ids would be those of the marks' alarms.
TEST_F(AISTargetTest, ANumberOfTenDigitsIsNoTarget)
{
    PublishOwnFix(kOwnLatitude, kOwnLongitude, 0, 0);
    // The last nine digit number, the first with ten, and 2^30 - 1, the largest that 30 bits hold.
    for (const std::uint32_t mmsi : { 999'999'999u, 1'000'000'000u, 1'073'741'823u }) {
        AISMessage report = ReportAt(1, 250.4, 1544.6, 180, 5);
        report.mmsi = mmsi;
        PublishReport(report);
        const bool kept = mmsi < 1'000'000'000u;
        EXPECT_EQ(AISTargets().Find(mmsi) != nullptr, kept) << mmsi;
        EXPECT_EQ(UserNotifications().IsActive(static_cast<std::int32_t>(mmsi)), kept) << mmsi;
    }
    // A refused number must not leave an entry behind either, not even one without an alert.
    EXPECT_EQ(AISTargets().Targets().size(), 1u);
}

// "Not available" values: no heading, no course, no position.
TEST_F(AISTargetTest, NotAvailableValuesAreNone)
{
    PublishOwnFix(kOwnLatitude, kOwnLongitude, 0, 0);
    struct Case {
        const char* what;
        float course, speed, heading;
        float expectedHeading;
        bool hasCourse;
    };
    // The heading is taken from the report if it is below 360, else from the course if the speed
    // is above 1 kn, else it is none. A reported 400 at 0.5 kn thus ends as none, although the
    // course of 180 is valid.
    const Case cases[] = {
        { "heading 511 at speed follows the course", 180, 5, 511, 180, true },
        { "heading 511 at 1 kn or less is none", 180, 1, 511, kNoAngle, true },
        { "a heading of 360 and more is none", 180, 0.5f, 400, kNoAngle, true },
        { "course 360 is none", 360, 5, 511, kNoAngle, false },
        { "course 360 keeps a reported heading", 360, 5, 90, 90, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reports go to one and the same target, so a missing value also has to replace what
        // the case before left: the second case must drop the heading of 180 set by the first.
        PublishReport(ReportAt(1, 250.4, 1544.6, c.course, c.speed, c.heading));
        const CAISTarget& target = Target();
        EXPECT_EQ(target.dampedHeading, c.expectedHeading);
        EXPECT_EQ(target.HasCourse(), c.hasCourse);
        // Without a course there is no direction to project the target along, so its vector,
        // closest approach and alarm all fall away, even at 5 kn.
        if (!c.hasCourse) {
            EXPECT_EQ(target.gpsCourse, kNoAngle);
            EXPECT_EQ(target.selectedDirection.east, 0.0f) << "no vector";
            EXPECT_EQ(target.selectedDirection.north, 0.0f);
            EXPECT_EQ(target.tcpa, 0.0f);
            EXPECT_EQ(target.cpa, CAISTarget::kNoCPA);
            EXPECT_FALSE(target.alarmRaised) << "no course, no collision course";
        }
    }

    // Positions beyond +-90 and +-180, the "not available" 91 and 181 among
    // them, place nothing.
    const double positions[][2] = { { 91.0, 181.0 }, { -95.0, 5.0 }, { 53.0, -200.0 } };
    for (const auto& position : positions) {
        // The same target gets the three reports. It is stored, since Target finds it, but stays
        // without a fix and without a class.
        const std::uint32_t mmsi = 211000001;
        PublishReport(PositionReport(1, mmsi, position[0], position[1], 90, 5, 90));
        EXPECT_EQ(Target(mmsi).fixType, CDataGPSPosition::kNoFix) << position[0];
        EXPECT_FALSE(Target(mmsi).HasPosition()) << position[0];
        EXPECT_EQ(Target(mmsi).targetClass, nullptr);
    }
}

TEST_F(AISTargetTest, ClassesAndColoursByMessage)
{
    struct Case {
        std::uint8_t type;
        std::uint32_t mmsi;
        std::uint8_t status;
        const char* targetClass;
        const char* statusText;
        QColor colour;
    };
    // No own fix is published here, so the colours come from class and status and not from a
    // closest approach. The MMSI prefixes 970, 972 and 974 give a class of their own; 979 stays
    // class A but is red as well. Status 15 reads as under way using engine, and the types other
    // than 1, 2 and 3 have "n/a" as status whatever the field holds.
    const Case cases[] = {
        { 1, 244000001, 8, CAISTarget::kClassA, "Under way sailing", QColor(0, 148, 234) },
        { 2, 244000002, 1, CAISTarget::kClassA, "At anchor", QColor(128, 128, 128) },
        { 3, 244000003, 7, CAISTarget::kClassA, "FISHING", QColor(200, 50, 200) },
        { 1, 244000004, 15, CAISTarget::kClassA, "Under way using engine", kEngineGreen },
        { 1, 970000001, 0, CAISTarget::kSearchAndRescueTransponder, "Under way using engine", kAlarmRed },
        { 1, 972000001, 0, CAISTarget::kManOverboard, "Under way using engine", kAlarmRed },
        { 1, 974000001, 0, CAISTarget::kEPIRB, "Under way using engine", kAlarmRed },
        { 1, 979000001, 0, CAISTarget::kClassA, "Under way using engine", kAlarmRed },
        { 9, 111232511, 0, CAISTarget::kAircraft, "n/a", QColor(100, 100, 200) },
        { 18, 244000005, 0, CAISTarget::kClassB, "n/a", kClassBGreen },
        { 21, 992446001, 0, CAISTarget::kAidToNavigation, "n/a", QColor(160, 0, 115) },
    };
    for (const Case& c : cases) {
        AISMessage m = PositionReport(c.type, c.mmsi, 52.0, 4.0, 90, 5, 90);
        m.navigationalStatus = c.status;
        PublishReport(m);
        const CAISTarget& target = Target(c.mmsi);
        EXPECT_STREQ(target.targetClass, c.targetClass) << c.mmsi;
        EXPECT_STREQ(target.statusText, c.statusText) << c.mmsi;
        EXPECT_EQ(target.colour, c.colour) << c.mmsi;
        EXPECT_EQ(target.mmsiText, std::to_string(c.mmsi));
    }
    // An aid to navigation has neither course nor heading, and is still.
    const CAISTarget& aid = Target(992446001);
    // The report did carry course 90, heading 90 and 5 kn; for an aid to navigation they are put
    // aside.
    EXPECT_FALSE(aid.HasCourse());
    EXPECT_FALSE(aid.HasHeading());
    EXPECT_EQ(aid.gpsSpeed, 0.0f);
    EXPECT_EQ(aid.shipType, "Aid to Navigation");

    // Static data alone gives a class B target no class and no position.
    AISMessage partB;
    partB.messageType = 24;
    partB.mmsi = 244000099;
    partB.partNumber = 1;
    std::strcpy(partB.shipTypeText, "Sailing");
    partB.toBow = 7;
    partB.toStern = 3;
    // Length is bow plus stern, 7 + 3 = 10 m. The name in the description stays empty because no
    // report has given one.
    PublishReport(partB);
    EXPECT_EQ(Target(244000099).targetClass, nullptr);
    EXPECT_EQ(Target(244000099).description, "\"\" Type:Sailing, LOA:10m\nClass B MMSI:244000099");
}

TEST_F(AISTargetTest, SilentTargetsAreLostAndThenRemoved)
{
    PublishOwnFix(kOwnLatitude, kOwnLongitude, 0, 0);
    PublishReport(ReportAt(1, 250.4, 1544.6, 180, 5));
    // The pointer stays valid while the target is stored. After the removal at the end it is not
    // used again.
    CAISTarget* target = AISTargets().Find(kMMSI);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(UserNotifications().IsActive(kMMSI));
    OverlayLog overlays;
    overlays.watched = target;
    // Ageing runs every 120 s; its phase here puts a run 400 s after the
    // report and the next at 520 s and 640 s.
    AISTargets().countdown = 4000 % CAISTargetManager::kAgeingTicks;

    // 400 s of silence: long enough to be lost, too short to be removed.
    TickFor(4000);
    EXPECT_STREQ(target->statusText, "Lost contact");
    EXPECT_EQ(target->colour, QColor(255, 255, 255));
    EXPECT_EQ(target->gpsSpeed, 0.0f);
    EXPECT_EQ(target->state, CAISTarget::kLostContact);
    EXPECT_FALSE(UserNotifications().IsActive(kMMSI)) << "a lost target's alert clears";
    EXPECT_EQ(overlays.Count(COverlayObject::kGeometryChanged), 1);

    // The run at 520 s finds a target that is already lost; it must not report the change again.
    TickFor(1200);
    EXPECT_EQ(AISTargets().Find(kMMSI), target) << "kept until 600 s";
    EXPECT_EQ(overlays.Count(COverlayObject::kGeometryChanged), 1) << "lost once";

    // The run at 640 s is the first one past the limit of 600 s.
    TickFor(1200);
    EXPECT_EQ(AISTargets().Find(kMMSI), nullptr);
    EXPECT_EQ(overlays.Count(COverlayObject::kDeleted), 1);
}

// Targets age by the time since they were heard, whatever the program
// clock does: one RMC dated 2070 neither drops the targets heard before it
// nor keeps for ever, with its alarm, a target heard while it held; nor
// does the clock following GPS time an hour either way.
TEST_F(AISTargetTest, TargetsAgeByTheirSilenceWhateverTheClockDoes)
{
    // Each case uses two targets: one heard before the clock is put off, one heard while it is
    // off.
    struct Case {
        const char* what;
        double shift; // seconds the RMCs are off the clock
        int fixes; // RMCs in a row with that shift
    };
    const Case cases[] = {
        { "one RMC dated 2070", DateToSeconds(2070, 6, 1) - DateToSeconds(2026, 6, 1), 1 },
        { "the clock an hour ahead", 3600.0, 3 },
        { "the clock an hour back", -3600.0, 3 },
    };
    std::uint32_t mmsi = kMMSI;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the offset that the case before left on the program clock.
        SetProgramClockOffset(0.0);
        // Far more ticks than the test takes, so ageing does not run until the countdown is set
        // again.
        AISTargets().countdown = 1'000'000;
        ASSERT_TRUE(Feed(RMCLine(g_testWallClock, kOwnLatitude, kOwnLongitude, 0.0, 0.0)));
        const std::uint32_t before = ++mmsi;
        const std::uint32_t after = ++mmsi;
        AISMessage closing = ReportAt(1, 250.4, 1544.6, 180, 5);
        closing.mmsi = before;
        PublishReport(closing);
        // One second passes before each RMC. The cases of an hour send three in a row, the odd
        // date comes once.
        for (int k = 0; k < c.fixes; ++k) {
            TickFor(10);
            ASSERT_TRUE(Feed(RMCLine(g_testWallClock + c.shift, kOwnLatitude, kOwnLongitude, 0.0, 0.0)));
        }
        // Forces an ageing run on the next tick, while the program clock is still off. Ages taken
        // from that clock would be an hour or decades wrong here.
        AISTargets().countdown = 1;
        TickFor(1);
        EXPECT_NE(AISTargets().Find(before), nullptr) << "heard a few seconds ago";

        closing.mmsi = after;
        PublishReport(closing);
        // Without this alert the check at the end, that it is gone, would prove nothing.
        ASSERT_TRUE(UserNotifications().IsActive(static_cast<std::int32_t>(after)));
        TickFor(10);
        ASSERT_TRUE(Feed(RMCLine(g_testWallClock, kOwnLatitude, kOwnLongitude, 0.0, 0.0)));
        // Twelve minutes of silence: both go, and their alarms with them.
        AISTargets().countdown = CAISTargetManager::kAgeingTicks;
        // 720 s with a run every 120 s, the last one on the final tick, so both targets are beyond
        // 600 s when it comes.
        TickFor(7200);
        for (const std::uint32_t silent : { before, after }) {
            EXPECT_EQ(AISTargets().Find(silent), nullptr) << silent;
            EXPECT_FALSE(UserNotifications().IsActive(static_cast<std::int32_t>(silent))) << silent;
        }
    }
}

// When the own fix comes back, each target is tested from where its last
// report puts it by now, moved on along its course at its speed: one that
// passed meanwhile raises no alarm from where it was, and one silent too
// long for that is lost, without a CPA.
TEST_F(AISTargetTest, WhenTheFixReturnsTargetsAreTestedWhereTheyAreNow)
{
    // 3 km north, 100 m east, running south at 20 kn: CPA 100 m in 291.6 s.
    const double speed = 20.0 * 1852.0 / 3600.0; // m/s
    // 20 kn is 10.289 m/s, and 3000 m at that speed takes 291.6 s.
    const double tcpa = 3000.0 / speed;
    struct Case {
        const char* what;
        int silentTicks;
        bool alert;
        bool lost;
    };
    // After 100 s the target is still 1971 m north and closing. After 340 s it has run 3498 m and
    // is 498 m south, past the boat. After 400 s its report is too old to be moved on.
    const Case cases[] = {
        { "silent 100 s", 1000, true, false },
        { "silent 340 s, passed meanwhile", 3400, false, false },
        { "silent 400 s", 4000, false, true },
    };
    std::uint32_t mmsi = kMMSI;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++mmsi;
        // Keeps ageing out of the way, so that a target lost in this test is lost because the fix
        // came back.
        AISTargets().countdown = 1'000'000;
        ASSERT_TRUE(Feed(RMCLine(g_testWallClock, kOwnLatitude, kOwnLongitude, 0.0, 0.0)));
        AISMessage report = ReportAt(1, 100.0, 3000.0, 180, 20);
        report.mmsi = mmsi;
        PublishReport(report);
        ASSERT_TRUE(UserNotifications().IsActive(static_cast<std::int32_t>(mmsi)));
        ASSERT_NEAR(Target(mmsi).tcpa, tcpa, 0.5);
        ASSERT_NEAR(Target(mmsi).cpa, 100.0, 0.5);

        TickFor(c.silentTicks);
        // The silence has to outlast the watchdog, or the next RMC would not be the return of a
        // lost fix.
        ASSERT_FALSE(AISTargets().HasOwnPosition()) << "the fix was lost";
        // Drops the alert raised before the silence, so that what is logged below was caused by
        // the returning fix.
        m_display.calls.clear();
        ASSERT_TRUE(Feed(RMCLine(g_testWallClock, kOwnLatitude, kOwnLongitude, 0.0, 0.0)));
        const CAISTarget& target = Target(mmsi);
        EXPECT_EQ(UserNotifications().IsActive(static_cast<std::int32_t>(mmsi)), c.alert);
        EXPECT_EQ(target.alarmRaised, c.alert);
        if (c.lost) {
            EXPECT_EQ(target.state, CAISTarget::kLostContact);
            EXPECT_STREQ(target.statusText, "Lost contact");
            EXPECT_EQ(target.cpa, CAISTarget::kNoCPA);
            EXPECT_EQ(target.tcpa, 0.0f);
            // True counts alerts raised: a lost target must not flash up an alert on its way out.
            EXPECT_EQ(m_display.Count(true, static_cast<std::int32_t>(mmsi)), 0);
            continue;
        }
        const double silence = c.silentTicks / 10.0;
        // Time to the closest approach shrinks by the silence: 291.6 - 100 = 191.6 s, and 291.6 -
        // 340 = -48.4 s for the one that has passed.
        EXPECT_NEAR(target.tcpa, tcpa - silence, 0.5);
        // The distance is that of the moved position, about 1974 m after 100 s and 508 m after 340
        // s, not the 3002 m of the last report.
        EXPECT_NEAR(target.distance, std::hypot(100.0, 3000.0 - speed * silence), 1.0);
        if (c.alert) {
            EXPECT_NEAR(target.cpa, 100.0, 0.5);
            ASSERT_FALSE(m_display.calls.empty());
            // The 191.6 s left are shown as 3 min.
            EXPECT_EQ(m_display.calls.back().text, "Unknown name, CPA 100 m, 3 min");
        } else {
            EXPECT_EQ(target.cpa, CAISTarget::kNoCPA);
            EXPECT_EQ(m_display.Count(true, static_cast<std::int32_t>(mmsi)), 0) << "no alert from the past";
        }
    }
}

TEST_F(AISTargetTest, AManOverboardBeaconRaisesItsAlertAndAsksForItsMark)
{
    // Collision alerts are silent with this off; the beacon's alert has to come through all the
    // same.
    AISTargets().settings.alarmBeep = false;
    const std::uint32_t beacon = 972123456;
    PublishOwnFix(kOwnLatitude, kOwnLongitude, 0, 0);
    struct Case {
        double east, north;
        bool navigate;
    };
    // Both places are to the north-east: 1414.2 m each way is 2000 m, too far to navigate to, and
    // 300 m each way is 424 m, near enough.
    for (const Case& c : { Case { 1414.2, 1414.2, false }, Case { 300.0, 300.0, true } }) {
        double latitude = 0.0;
        double longitude = 0.0;
        m_own.FromXY(c.east, c.north, latitude, longitude);
        PublishReport(PositionReport(1, beacon, latitude, longitude, 0, 0));
        const CAISTarget& target = Target(beacon);
        EXPECT_STREQ(target.targetClass, CAISTarget::kManOverboard);
        EXPECT_TRUE(target.alarmRaised);
        EXPECT_TRUE(UserNotifications().IsActive(static_cast<std::int32_t>(beacon))) << "whatever alarm_beep says";
        ASSERT_FALSE(m_display.calls.empty());
        std::string distance;
        std::string bearing;
        // Formatted with the same units object as the program, so the check does not depend on
        // which units are set.
        g_units->FormatDistanceWithUnit(target.distance, distance);
        g_units->FormatBearingWithSuffix(target.bearing, bearing);
        EXPECT_EQ(m_display.calls.back().title, "AIS Man Overboard");
        EXPECT_EQ(m_display.calls.back().text, distance + " away, bearing " + bearing);
        EXPECT_NEAR(target.bearing, 45.0, 0.1);

        ASSERT_FALSE(m_marks.marks.empty());
        const CTargetMark& mark = m_marks.marks.back();
        EXPECT_EQ(mark.name, "AIS MOB: 972123456");
        // The mark takes the reported position unchanged, hence the exact comparison.
        EXPECT_EQ(mark.latitude, latitude);
        EXPECT_EQ(mark.longitude, longitude);
        EXPECT_STREQ(mark.icon, "X");
        EXPECT_EQ(mark.navigate, c.navigate) << "navigates only within 500 m";
        EXPECT_FALSE(mark.comment.has_value());
    }
    // The second report came while the alert was already up and still asked for its mark again.
    EXPECT_EQ(m_marks.marks.size(), 2u) << "one request per report";

    // Beyond 10 km a beacon is a target like others: still, so no alert.
    UserNotifications().ClearNotification(static_cast<std::int32_t>(beacon));
    // Reset by hand along with the alert, so that the distant report starts from a target without
    // an alarm.
    Target(beacon).alarmRaised = false;
    double latitude = 0.0;
    double longitude = 0.0;
    m_own.FromXY(0.0, 10500.0, latitude, longitude);
    PublishReport(PositionReport(1, beacon, latitude, longitude, 0, 0));
    EXPECT_FALSE(UserNotifications().IsActive(static_cast<std::int32_t>(beacon)));
    EXPECT_EQ(m_marks.marks.size(), 2u);
}

// The own transponder feeds the own ship while nothing else gives a fix.
TEST_F(AISTargetTest, OwnReportsFeedTheOwnShipWithoutAnotherFix)
{
    COverlayGPSPosition& ship = OwnShip();
    FixLog fixes;
    AISMessage own = PositionReport(18, 244010203, 53.1, 5.2, 360.0f, 5.2f, 511.0f);
    CNEMA_AIS::VDO report(nullptr);
    // Copies the message part alone; the rest of the report stays as constructed with a null
    // source.
    static_cast<AISMessage&>(report) = own;
    Listener<CNEMA_AIS::VDO>::Publish(report);
    // One own report makes one fix, published to listeners like a fix from any other source.
    ASSERT_EQ(fixes.fixes.size(), 1u);
    EXPECT_EQ(ship.fixType, CDataGPSPosition::kGPSFix);
    EXPECT_EQ(ship.latitude, 53.1);
    EXPECT_EQ(ship.longitude, 5.2);
    EXPECT_EQ(ship.gpsSpeed, 5.2f);
    EXPECT_EQ(ship.gpsDirection.east, 0.0f) << "course 360 is no direction";
    EXPECT_EQ(ship.gpsDirection.north, 0.0f);
    EXPECT_EQ(ship.dampedHeading, kNoAngle) << "heading 511 is none, not 151";
    EXPECT_EQ(ship.GetDirection(), kNoAngle);
    EXPECT_EQ(ship.fixTime, ProgramClockNow());
    EXPECT_TRUE(AISTargets().HasOwnPosition());
    EXPECT_TRUE(AISTargets().Targets().empty()) << "the own vessel is no target";

    // Another own report with a heading and course.
    static_cast<AISMessage&>(report) = PositionReport(1, 244010203, 53.11, 5.2, 90.0f, 6.0f, 88.0f);
    // The fix now held came from the transponder itself, so it must not shut out the next own
    // report.
    Listener<CNEMA_AIS::VDO>::Publish(report);
    EXPECT_EQ(ship.latitude, 53.11);
    EXPECT_EQ(ship.dampedHeading, 88.0f);
    EXPECT_NEAR(ship.gpsDirection.east, 1.0f, 1e-6f);

    // An RMC fix takes over; further own reports are ignored.
    ASSERT_TRUE(Feed(RMCLine(NoonFirstOfJune2026(), 52.0, 4.0, 5.0, 45.0)));
    ASSERT_EQ(ship.latitude, 52.0);
    // The report still holds 53.11, 5.2, so a ship that took it would move away from the RMC
    // position.
    Listener<CNEMA_AIS::VDO>::Publish(report);
    EXPECT_EQ(ship.latitude, 52.0);
    EXPECT_EQ(ship.longitude, 4.0);
}

TEST_F(AISTargetTest, TheFirstTargetEnablesTheSettingsAndSavesThem)
{
    // Loading comes first: it names the settings, and the file read back below has the same name.
    PersistantData::LoadAll("veltrope");
    EXPECT_FALSE(AISTargets().settings.enableSettings);
    PublishReport(ReportAt(18, 0, 1000, 90, 5));
    EXPECT_TRUE(AISTargets().settings.enableSettings);
    KeyValueFile saved;
    ASSERT_TRUE(saved.Load(GetAppDataPath() + "/veltrope.ini"));
    // Saved at once by the first target. Both switches are stored as "1", alarm_beep with a value
    // this test did not set.
    EXPECT_EQ(saved.GetString("CAISTargetManager:enable_settings"), "1");
    EXPECT_EQ(saved.GetString("CAISTargetManager:alarm_beep"), "1");

    // The settings page shows only the stub box.
    CGlobalSettingsType* page = CGlobalSettingsType::First();
    // Ends with a null pointer when no page has this title, which the check below catches before
    // the page is used.
    while (page && page->Title() != "AIS Settings")
        page = page->Next();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Number(), 80);
    std::string title;
    std::string text;
    {
        // The recorder has to exist before the dialog opens and is gone at the end of the block.
        // It copies the texts out, so they can be checked after that.
        ostrel::test::RecordedMessageBoxes recorded(1, [&](const ostrel::test::RecordedMessageBox& box) {
            title = box.title;
            text = box.text;
        });
        page->showDialog({});
    }
    EXPECT_EQ(title, "Stub");
    EXPECT_EQ(text, "AIS Settings is not implemented");
}

} // namespace
