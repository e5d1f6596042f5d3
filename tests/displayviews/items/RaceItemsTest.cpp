// The race start items on a page of the real QML engine, in metres and
// knots, under the test's clock: fixes and true wind through the sentence
// dispatcher, the start timer, start line and motion records published on
// their channels, the settings file written by the buttons.

#include "displayviews/items/RaceItems.h"
#include "app/adaptors/TextViewAdaptor.h"
#include "app/dialogs/AxisDialog.h"
#include "core/clock/ProgramClock.h"
#include "core/geo/LocalFrame.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "core/text/StringUtils.h"
#include "displayviews/ItemArrangement.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/race/RaceDialogs.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/displayviews/items/GpsItemFixtures.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/support/RecordedMenus.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using namespace NDisplayRace;

// The right end of the start line in the tests.
constexpr double kRightLatitude = 52.85;
constexpr double kRightLongitude = 5.30;

// The position `east` and `north` metres from the right end.
void FromRightEnd(double east, double north, double& latitude, double& longitude)
{
    CLocalFrame frame;
    frame.Init(kRightLatitude, kRightLongitude);
    frame.FromXY(east, north, latitude, longitude);
}

double SavedDouble(const char* key)
{
    KeyValueFile saved;
    double value = std::numeric_limits<double>::quiet_NaN();
    if (saved.Load(PersistantData::SettingsFilePath()))
        saved.GetBytes(key, reinterpret_cast<std::uint8_t*>(&value), sizeof value);
    return value;
}

// Every race kind on one page, over a fresh start timer, start line and true
// wind, at noon on the test's clock.
class RaceItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetWallClockSource(TestWallClock);
        SetMonotonicClockSource(TestMonotonicClock);
        SetProgramClockOffset(0.0);
        g_testWallClock = NoonFirstOfJune2026();
        CHeartbeat::Tick();
        *g_units = CUnits {};
        g_units->distanceUnit = CUnits::kMetres;
        g_units->smallDistanceUnit = CUnits::kMetres;
        g_units->speedUnit = CUnits::kKnots;
        g_units->bearingReference = CUnits::kTrueNorth;
        PersistantData::LoadAll("veltrope");
        CDataStartTimer::Current() = {};
        CDataStartLine::Current() = {};
        CDataTrueWind::Current() = {};

        timer = &page.Place<DisplayStartTimer::CSettings>();
        distance = &page.Place<DisplayStartDistance::CSettings>();
        early = &page.Place<DisplayStartEarly::CSettings>();
        pingRight = &page.Place<DisplayStartPingRight::CSettings>();
        pingLeft = &page.Place<DisplayStartPingLeft::CSettings>();
        start = &page.Place<DisplayStartCountdown::CSettings>();
        windFromAxis = &page.Place<TrueWind_from_axis::CSettings>();
        headingFromAxis = &page.Place<Heading_from_axis::CSettings>();
        biasFromAxis = &page.Place<Line_Bias_from_axis::CSettings>();
        biasFromWind = &page.Place<Line_Bias_from_wind::CSettings>();
        axis = &page.Place<CDispAxis::CSettings>();
        cogFromAxis = &page.Place<COG_from_axis::CSettings>();
        vmg = &page.Place<CDispVMGAlongAxis::CSettings>();
        page.Attach();
    }

    void TearDown() override
    {
        SetStartTimerDialogHandler(nullptr);
        SetAxisDialogHandler(nullptr);
        SetWallClockSource(nullptr);
        SetMonotonicClockSource(nullptr);
        SetProgramClockOffset(0.0);
        *g_units = CUnits {};
    }

    template <class Item> Item& LiveAs(const CDisplayView::CItemSettings* settings)
    {
        return dynamic_cast<Item&>(page.Live(*settings));
    }

    static void PublishAxis(float degrees)
    {
        CDataStartLine::Current().axis = degrees;
        Listener<CDataStartLine>::Publish(CDataStartLine::Current());
    }

    static void PublishTimer(double timeOfStart)
    {
        CDataStartTimer::Current().timeOfStart = timeOfStart;
        Listener<CDataStartTimer>::Publish(CDataStartTimer::Current());
    }

    // A line from the right end to a left end `north` metres north of it.
    static void PublishLine(double north)
    {
        CDataStartLine& line = CDataStartLine::Current();
        line.rightLatitude = kRightLatitude;
        line.rightLongitude = kRightLongitude;
        FromRightEnd(0.0, north, line.leftLatitude, line.leftLongitude);
        Listener<CDataStartLine>::Publish(line);
    }

    // An MWD of the wind from `direction` at 10 kn, `seconds` after noon.
    static void Wind(double seconds, float direction)
    {
        g_testWallClock = NoonFirstOfJune2026() + seconds;
        g_testMonotonicClock = seconds;
        FeedBody(FormatString("$WIMWD,%.1f,T,%.1f,M,10.0,N,5.1,M", direction, direction));
    }

    // A fix `north` metres north of the right end, `seconds` after noon.
    static void Fix(double seconds, double north)
    {
        g_testWallClock = NoonFirstOfJune2026() + seconds;
        double latitude = 0.0;
        double longitude = 0.0;
        FromRightEnd(0.0, north, latitude, longitude);
        Feed(RMCLine(g_testWallClock, latitude, longitude, 0.0, 0.0));
    }

public:
    ItemPage page;
    CDisplayView::CItemSettings* timer;
    CDisplayView::CItemSettings* distance;
    CDisplayView::CItemSettings* early;
    CDisplayView::CItemSettings* pingRight;
    CDisplayView::CItemSettings* pingLeft;
    CDisplayView::CItemSettings* start;
    CDisplayView::CItemSettings* windFromAxis;
    CDisplayView::CItemSettings* headingFromAxis;
    CDisplayView::CItemSettings* biasFromAxis;
    CDisplayView::CItemSettings* biasFromWind;
    CDisplayView::CItemSettings* axis;
    CDisplayView::CItemSettings* cogFromAxis;
    CDisplayView::CItemSettings* vmg;
};

TEST_F(RaceItems, ShowTheirCaptionsAndLabelsAtCreation)
{
    const struct {
        CDisplayView::CItemSettings* RaceItems::*item;
        const char* title;
        const char* value;
    } texts[] = {
        { &RaceItems::timer, "Time till start", "" },
        { &RaceItems::distance, "Distance to Line", "" },
        { &RaceItems::early, "ETA Early/Late", "" },
        { &RaceItems::windFromAxis, "True Wind vs 000\xC2\xB0T", "" },
        { &RaceItems::headingFromAxis, "Heading vs 000\xC2\xB0T", "" },
        { &RaceItems::biasFromAxis, "Start Line vs 000\xC2\xB0T", "" },
        { &RaceItems::biasFromWind, "Start Line vs True Wind", "" },
        { &RaceItems::axis, "Course Axis", "000\xC2\xB0T" },
        { &RaceItems::cogFromAxis, "COG vs 000\xC2\xB0T", "" },
        { &RaceItems::vmg, "VMG to 000\xC2\xB0T / kts", "" },
    };
    for (const auto& text : texts) {
        const CDisplayView::CItemSettings& settings = *(this->*text.item);
        SCOPED_TRACE(settings.GetTypeId());
        EXPECT_EQ(page.Title(settings), text.title);
        EXPECT_EQ(page.Value(settings), text.value);
    }
    EXPECT_EQ(page.Label(*pingRight), "Ping Right");
    EXPECT_EQ(page.Label(*pingLeft), "Ping Left");
    EXPECT_EQ(page.Label(*start), "Start");
}

// The countdown refreshes every second and at once when the timer is
// published; its caption changes with the side of the start it is on.
TEST_F(RaceItems, TheTimerCountsToTheStartAndOnFromIt)
{
    TickFor(10);
    EXPECT_EQ(page.Title(*timer), "Time till start");
    EXPECT_EQ(page.Value(*timer), "---") << "no start time";

    PublishTimer(HeartbeatNow());
    EXPECT_EQ(page.Title(*timer), "Time since start");
    EXPECT_EQ(page.Value(*timer), "+0s") << "the very second of the start has passed";

    LiveAs<DisplayStartCountdown>(start).OnClick();
    EXPECT_EQ(page.Title(*timer), "Time to start");
    EXPECT_EQ(page.Value(*timer), "5:00") << "at once, before the next tick";
    EXPECT_DOUBLE_EQ(SavedDouble("CDataStartTimer:time_of_start"), HeartbeatNow() + 300.0);

    // The item refreshes once within each second.
    TickFor(20);
    const std::string twoSecondsOn = page.Value(*timer);
    EXPECT_TRUE(twoSecondsOn == "4:58" || twoSecondsOn == "4:59") << twoSecondsOn;
    TickFor(3000);
    EXPECT_EQ(page.Title(*timer), "Time since start");
    const std::string afterStart = page.Value(*timer);
    EXPECT_TRUE(afterStart == "+1s" || afterStart == "+2s") << afterStart;

    PublishTimer(0.0);
    EXPECT_EQ(page.Title(*timer), "Time till start");
    EXPECT_EQ(page.Value(*timer), "---");
}

// Each publication of the distance to the start, in turn; an estimate that
// is not valid empties the value and keeps the caption.
TEST_F(RaceItems, DistanceAndEarlyOrLateFollowTheirRecord)
{
    const struct {
        bool distanceValid;
        double metres;
        bool marginValid;
        double margin;
        const char* distanceValue;
        const char* earlyTitle;
        const char* earlyValue;
    } steps[] = {
        { true, 123.4, true, -202.8, "123", "Early (s)", "-203" },
        { true, 12.34, true, 12.4, "12.3", "Late (s)", "+12" },
        { true, -4.0, true, 0.0, "-4.00", "Late (s)", "+0" },
        { false, 50.0, false, -5.0, "", "Late (s)", "" },
    };
    CDataDistanceToStart& record = CDataDistanceToStart::Current();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.metres);
        record.distanceValid = step.distanceValid;
        record.distance = step.metres;
        record.marginValid = step.marginValid;
        record.margin = step.margin;
        Listener<CDataDistanceToStart>::Publish(record);
        EXPECT_EQ(page.Title(*distance), "Distance to Line / m");
        EXPECT_EQ(page.Value(*distance), step.distanceValue);
        EXPECT_EQ(page.Title(*early), step.earlyTitle);
        EXPECT_EQ(page.Value(*early), step.earlyValue);
    }
}

// Course, heading and true wind as signed whole degrees from the axis, the
// short way round; none of course or heading shows "---", a true wind
// always shows.
TEST_F(RaceItems, AnglesFromTheAxisAreSignedTheShortWayRound)
{
    const struct {
        float axis;
        float course;
        float heading;
        float wind;
        const char* cogValue;
        const char* headingValue;
        const char* windValue;
    } cases[] = {
        { 1.0f, 359.0f, 359.0f, 359.0f, "-002", "-002", "-002" },
        { 359.0f, 1.0f, 1.0f, 1.0f, "+002", "+002", "+002" },
        { 0.0f, 7.6f, 347.8f, 0.0f, "+008", "-012", "+000" },
        { 0.0f, 999.0f, 950.0f, 180.0f, "---", "---", "+180" },
        { 90.0f, 270.4f, 90.4f, 270.0f, "-180", "+000", "+180" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.course);
        PublishAxis(c.axis);
        CDataSpeedDirection motion;
        motion.gpsCourse = c.course;
        motion.dampedHeading = c.heading;
        Listener<CDataSpeedDirection>::Publish(motion);
        CDataTrueWind& wind = CDataTrueWind::Current();
        wind.instant.direction = c.wind;
        Listener<CDataTrueWind>::Publish(wind);
        EXPECT_EQ(page.Value(*cogFromAxis), c.cogValue);
        EXPECT_EQ(page.Value(*headingFromAxis), c.headingValue);
        EXPECT_EQ(page.Value(*windFromAxis), c.windValue);
    }
}

TEST_F(RaceItems, VmgIsTheSpeedAlongTheAxis)
{
    const struct {
        float axis;
        float course;
        const char* value;
    } cases[] = {
        { 0.0f, 0.0f, "6.0" },
        { 180.0f, 0.0f, "-6.0" }, // decimals by size, as every speed
        { 45.0f, 0.0f, "4.2" },
        { 0.0f, 60.0f, "3.0" },
        { 89.0f, 0.0f, "0.10" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        PublishAxis(c.axis);
        CDataSpeedDirection motion;
        motion.SetCourseSpeed(c.course, 6.0f);
        motion.SelectSource(false);
        Listener<CDataSpeedDirection>::Publish(motion);
        EXPECT_EQ(page.Value(*vmg), c.value);
    }
    CDataSpeedDirection still;
    Listener<CDataSpeedDirection>::Publish(still);
    EXPECT_EQ(page.Value(*vmg), "---") << "no direction";
}

// The line pinged 10 s apart from fixes, then the wind smoothed over 10 s:
// a wind 11 s after the one before replaces it.
TEST_F(RaceItems, PingedLineShowsItsBiasToTheWindAndTheAxis)
{
    Fix(0.0, 0.0);
    LiveAs<DisplayStartPingRight>(pingRight).OnClick();
    Fix(10.0, 141.12);
    LiveAs<DisplayStartPingLeft>(pingLeft).OnClick();
    EXPECT_NEAR(CDataStartLine::Current().rightLatitude, kRightLatitude, 1e-6);
    EXPECT_NEAR(CDataStartLine::Current().rightLongitude, kRightLongitude, 1e-6);
    EXPECT_EQ(SavedDouble("CDataStartLine:left_lat"), OwnShip().latitude) << "saved";
    EXPECT_EQ(page.Value(*biasFromAxis), "<141 m<90\xC2\xB0") << "the left end lies ahead along the axis north";

    Wind(20.0, 85.0f);
    EXPECT_EQ(page.Value(*biasFromWind), "<12.3 m<5\xC2\xB0");
    Wind(31.0, 95.0f);
    EXPECT_EQ(page.Value(*biasFromWind), ">12.3 m>5\xC2\xB0");

    PublishAxis(80.0f);
    EXPECT_EQ(page.Value(*biasFromAxis), "<24.5 m<10\xC2\xB0");
    PublishAxis(100.0f);
    EXPECT_EQ(page.Value(*biasFromAxis), ">24.5 m>10\xC2\xB0");
}

// A line is usable from 5 m to 10 km; an end at (0, 0) is not set, which
// the wind item shows at the next wind and the axis item not at all.
TEST_F(RaceItems, BiasNeedsALineOfFiveMetresToTenKilometres)
{
    const struct {
        double north;
        bool usable;
    } lines[] = {
        { 4.99, false },
        { 5.01, true },
        { 9999.9, true },
        { 10000.1, false },
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.north);
        PublishLine(line.north);
        Wind(0.0, 85.0f);
        EXPECT_EQ(page.Value(*biasFromWind) != "---", line.usable) << page.Value(*biasFromWind);
        EXPECT_EQ(page.Value(*biasFromAxis) != "---", line.usable) << page.Value(*biasFromAxis);
    }

    PublishLine(141.12);
    Wind(0.0, 85.0f);
    const std::string alongAxis = page.Value(*biasFromAxis);
    CDataStartLine::Current().leftLatitude = 0.0;
    CDataStartLine::Current().leftLongitude = 0.0;
    Listener<CDataStartLine>::Publish(CDataStartLine::Current());
    EXPECT_EQ(page.Value(*biasFromWind), "<12.3 m<5\xC2\xB0") << "until the next wind";
    Wind(1.0, 85.0f);
    EXPECT_EQ(page.Value(*biasFromWind), "---");
    EXPECT_EQ(page.Value(*biasFromAxis), alongAxis);
}

// Without a fix a ping keeps the line, file and all, and says why.
TEST_F(RaceItems, APingWithoutAFixSetsNoEnd)
{
    PublishLine(141.12);
    CDataStartLine::SaveSettings();
    const double savedRight = SavedDouble("CDataStartLine:right_lat");
    Fix(0.0, 500.0);
    TickFor(COverlayGPSPosition::kWatchdogTicks);
    ASSERT_EQ(OwnShip().fixType, CDataGPSPosition::kNoFix) << "the fix was lost";

    StatusTexts status;
    LiveAs<DisplayStartPingRight>(pingRight).OnClick();
    QCoreApplication::sendPostedEvents(); // the status text comes queued
    EXPECT_EQ(CDataStartLine::Current().rightLatitude, kRightLatitude);
    EXPECT_EQ(CDataStartLine::Current().rightLongitude, kRightLongitude);
    EXPECT_EQ(SavedDouble("CDataStartLine:right_lat"), savedRight);
    EXPECT_EQ(status.texts, std::vector<std::string> { "No position fix: start line end not set" });
}

// The timer items and buttons open the start timer's dialog at themselves,
// the axis items the axis dialog.
TEST_F(RaceItems, MenusOpenTheTimerAndAxisDialogs)
{
    std::vector<QObject*> timerDialogs;
    std::vector<QObject*> axisDialogs;
    SetStartTimerDialogHandler([&](VT_HWND window) { timerDialogs.push_back(window.item); });
    SetAxisDialogHandler([&](VT_HWND window) { axisDialogs.push_back(window.item); });
    RecordedMenus menus;
    const auto choose = [&](CDisplayView::CItemSettings* settings, const char* entry) {
        ASSERT_TRUE(page.Live(*settings).onRightClick(5, 5));
        ASSERT_EQ(menus.menus.back()->root.ChildCount(), 1);
        ASSERT_NE(menus.Entry(entry), nullptr);
        menus.Entry(entry)->activate();
    };

    for (CDisplayView::CItemSettings* settings : { timer, distance, early, pingRight, pingLeft, start }) {
        SCOPED_TRACE(settings->GetTypeId());
        choose(settings, "Timer Settings");
        ASSERT_FALSE(timerDialogs.empty());
        EXPECT_EQ(timerDialogs.back(), page.Live(*settings).GetItemHwnd().item);
    }
    EXPECT_EQ(timerDialogs.size(), 6u);
    EXPECT_TRUE(axisDialogs.empty());

    for (CDisplayView::CItemSettings* settings :
        { cogFromAxis, windFromAxis, headingFromAxis, biasFromAxis, axis, vmg }) {
        choose(settings, "Set Axis");
        EXPECT_EQ(axisDialogs.back(), page.Live(*settings).GetItemHwnd().item);
    }
    EXPECT_EQ(axisDialogs.size(), 6u);
    EXPECT_EQ(timerDialogs.size(), 6u);

    EXPECT_FALSE(page.Live(*biasFromWind).onRightClick(5, 5)) << "no menu";
}

// The axis items of a page in the main window, the axis dialog installed as
// start-up installs it: an axis set there recaptions every one at once.
TEST(RaceAxisItems, AnAxisSetInTheDialogRecaptionsEveryAxisItem)
{
    SetWallClockSource(TestWallClock);
    g_testWallClock = NoonFirstOfJune2026();
    *g_units = CUnits {};
    g_units->speedUnit = CUnits::kKnots;
    // The window reads the settings file: none, so the axis starts at 0.
    PersistantData::LoadAll("veltrope");
    std::remove(PersistantData::SettingsFilePath().c_str());
    CDataStartLine::Current() = {};
    MainWindowFixture fixture("screen 800 600\n"
                              "page Race\n"
                              "item 110 0 0 10 20 5\n"
                              "item 106 0 20 10 20 5\n"
                              "item 105 10 0 10 20 5\n"
                              "item 107 10 20 10 20 5\n"
                              "item 134 20 0 10 20 5\n"
                              "item 109 20 20 10 20 5\n");
    ASSERT_TRUE(fixture.Resize(800, 600));
    InstallAxisDialog();
    const CDisplayView::CItemArrangement& arrangement = fixture.CurrentPage()->Arrangement();
    const auto live = [&](std::size_t index) -> CDisplayView::CItem& {
        return *arrangement.FindItem(*arrangement.Settings().at(index));
    };
    const auto window
        = [&](std::size_t index) { return qobject_cast<CTextViewAdaptor*>(live(index).GetItemHwnd().item); };
    ASSERT_EQ(window(0)->title().toStdString(), "COG vs 000\xC2\xB0T");

    RecordedMenus menus;
    ASSERT_TRUE(live(0).onRightClick(5, 5));
    ASSERT_NE(menus.Entry("Set Axis"), nullptr);
    menus.Entry("Set Axis")->activate();
    auto* dialog = fixture.window->findChild<CDlg_axis_settings*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitOpen(dialog));
    dialog->setAxis(QStringLiteral("80"));
    ASSERT_TRUE(CloseThroughFrame(dialog, CDlg_axis_settings::kSet));

    const char* const titles[] = { "COG vs 080\xC2\xB0T", "Heading vs 080\xC2\xB0T", "True Wind vs 080\xC2\xB0T",
        "Start Line vs 080\xC2\xB0T", "VMG to 080\xC2\xB0T / kts", "Course Axis" };
    for (std::size_t i = 0; i < std::size(titles); ++i)
        EXPECT_EQ(window(i)->title().toStdString(), titles[i]);
    EXPECT_EQ(window(5)->value().toStdString(), "080\xC2\xB0T");

    SetAxisDialogHandler(nullptr);
    SetWallClockSource(nullptr);
    *g_units = CUnits {};
}

} // namespace
