/*
 * Opens the start timer dialog and the axis dialog in a main window, works them with typed text,
 * mouse clicks and keys, and checks the shared records CDataStartTimer and CDataStartLine and the
 * settings file. The fixture installs the dialogs' handlers and a settable clock; OpenStartTimer
 * and OpenAxis go through those handlers and wait for the new dialog, whose items Part, Text, Type
 * and Click reach by object name. The records outlive a test, so SetUp resets them, and a test
 * that opens several dialogs waits for one to go before it opens the next.
 */
#include "instruments/race/RaceDialogs.h"
#include "app/dialogs/AxisDialog.h"
#include "app/dialogs/StartTimerDialog.h"
#include "core/settings/KeyValueFile.h"
#include "core/units/Units.h"
#include "instruments/race/StartData.h"
#include "instruments/wind/TrueWind.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/support/RecordedMenus.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// Three pages of distinct kinds, named.
constexpr const char* kRacePages = "screen 800 600\n"
                                   "page Pre-start\nitem 9001 0 0 10 10 5\n"
                                   "page Race\nitem 9003 0 0 10 10 5\n"
                                   "page Finish\nitem 9004 0 0 10 10 5\n";

// The process's local time zone while it lives.
class LocalTimeZone {
public:
    explicit LocalTimeZone(const char* zone)
    {
        // The old value is copied before setenv, because the pointer from getenv may no longer
        // hold it once the variable changes. An unset TZ leaves the member empty, which the
        // destructor tells apart from a TZ set to an empty text.
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        setenv("TZ", zone, 1);
        // Makes the C library take the zone from TZ again; without it, local time conversions
        // could keep using the earlier zone.
        tzset();
    }
    ~LocalTimeZone()
    {
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

// The start times published.
class StartTimerLog final : public Listener<CDataStartTimer> {
public:
    void OnUpdate(CDataStartTimer& timer) override { starts.push_back(timer.timeOfStart); }
    std::vector<double> starts;
};

// Seconds since 1970 of a UTC time.
double Utc(int year, int month, int day, int hour, int minute)
{
    // Noon is the day's DateToSeconds value plus 12 * 3600 = 43200. Whole seconds of this size are
    // exact in a double, so the tests can compare them with EXPECT_EQ.
    return DateToSeconds(year, month, day) + hour * 3600.0 + minute * 60.0;
}

// The main window in Amsterdam's time zone with both race dialogs installed
// as start-up installs them, over a fresh start timer and line and the
// test's clock.
class RaceDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<MainWindowFixture>(kRacePages);
        ASSERT_TRUE(fixture->Resize(1000, 800));
        SetWallClockSource(TestWallClock);
        SetProgramClockOffset(0.0);
        SetClock(Utc(2025, 6, 10, 12, 0));
        // The page set is looked up through the fixture when the handler asks for it, not fixed
        // here. The lambda holds this, so the handler must go before the fixture does.
        InstallStartTimerDialog([this] { return fixture->model->Arrangements().GetCurrentPageSet(); });
        InstallAxisDialog();
        // These records are shared by the whole process; a start time, page or axis left by an
        // earlier test would show in the dialogs' fields.
        CDataStartTimer::Current() = {};
        CDataStartLine::Current() = {};
        *g_units = CUnits {};
    }
    void TearDown() override
    {
        // The handlers go first, since the start timer's reaches the model through fixture, which
        // is destroyed last.
        SetStartTimerDialogHandler(nullptr);
        SetAxisDialogHandler(nullptr);
        SetWallClockSource(nullptr);
        *g_units = CUnits {};
        fixture.reset();
    }

    static void SetClock(double seconds)
    {
        g_testWallClock = seconds;
        CHeartbeat::Tick();
    }

    // The open dialog of the type, grown to its place.
    template <class T> T* Opened()
    {
        // A dialog that is still closing can remain among the window's children, so those are
        // passed over; should several open ones be there, the last found is used.
        T* found = nullptr;
        for (T* dialog : fixture->window->findChildren<T*>()) {
            if (!dialog->IsClosing())
                found = dialog;
        }
        EXPECT_NE(found, nullptr);
        if (found) {
            EXPECT_TRUE(WaitOpen(found));
        }
        return found;
    }
    CDlg_start_settings* OpenStartTimer()
    {
        CDataStartTimer::showSettingsDialog({});
        return Opened<CDlg_start_settings>();
    }
    CDlg_axis_settings* OpenAxis()
    {
        ShowAxisSettingsDialog({});
        return Opened<CDlg_axis_settings>();
    }

    // The item of the name under the dialog; a repeater's items are child
    // items only, so the walk goes over those.
    static QQuickItem* Part(QQuickItem* dialog, const char* name)
    {
        const std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == QLatin1String(name))
                return item;
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = find(child))
                    return found;
            }
            return nullptr;
        };
        QQuickItem* item = find(dialog);
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    static QString Text(QQuickItem* dialog, const char* name)
    {
        return Part(dialog, name)->property("text").toString();
    }
    static void Type(QQuickItem* dialog, const char* field, const QString& text)
    {
        Part(dialog, field)->setProperty("text", text);
    }

    // A mouse click in the middle of the part, as the user gives it.
    void Click(QQuickItem* dialog, const char* name)
    {
        QQuickItem* item = Part(dialog, name);
        ASSERT_NE(item, nullptr);
        // mouseClick takes window coordinates, so the item's centre is mapped to the scene first:
        // a part 40 by 20 at (100, 50) is clicked at (120, 60).
        QTest::mouseClick(fixture->window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Clicks the part and waits until the dialog has gone.
    void ClickAndWaitGone(QQuickItem* dialog, const char* name)
    {
        // The QPointer turns null when the dialog is deleted, so the wait can watch for that
        // without touching a dead object.
        const QPointer<QQuickItem> closing(dialog);
        Click(dialog, name);
        EXPECT_TRUE(WaitGone(closing)) << name;
    }
    // The frame's accept or reject, as its buttons call them.
    static void CloseByFrame(QQuickItem* dialog, const char* method)
    {
        const QPointer<QQuickItem> closing(dialog);
        QMetaObject::invokeMethod(FrameOf(dialog), method);
        EXPECT_TRUE(WaitGone(closing)) << method;
    }

    // A real number of the settings file, stored as its bytes; NaN when
    // missing.
    template <class Real> static Real SavedReal(const char* key)
    {
        // NaN equals nothing, itself included, so a missing key fails the comparisons made with
        // the result.
        Real value = std::numeric_limits<Real>::quiet_NaN();
        SavedSettings().GetBytes(key, reinterpret_cast<std::uint8_t*>(&value), sizeof value);
        return value;
    }

    static std::string SettingsFile() { return ReadFile(PersistantData::SettingsFilePath()); }
    static KeyValueFile SavedSettings()
    {
        KeyValueFile saved;
        EXPECT_TRUE(saved.Load(PersistantData::SettingsFilePath()));
        return saved;
    }

    CDisplayView* PageNamed(const std::string& name) const
    {
        for (const auto& page : fixture->model->Arrangements().GetCurrentPageSet()->Pages()) {
            if (page->name == name)
                return page.get();
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    static void SetPageAfterStart(const CDisplayView& page)
    {
        std::copy(page.GetSignature().begin(), page.GetSignature().end(), CDataStartTimer::Current().afterStartPage);
    }
    static std::vector<std::uint32_t> PageAfterStart()
    {
        const auto& ids = CDataStartTimer::Current().afterStartPage;
        return { std::begin(ids), std::end(ids) };
    }

    // Declared before fixture, so the zone is in force before SetUp builds the window and is
    // restored after the window has gone. The local times the tests expect rest on it.
    const LocalTimeZone amsterdam { "Europe/Amsterdam" };
    std::unique_ptr<MainWindowFixture> fixture;
};

// The countdown to a time of day runs to its next coming: today, else on
// the next calendar day, summer time or not.
TEST_F(RaceDialogs, StartAtRunsToTheNextComingLocalTimeOfDay)
{
    struct Case {
        double clock; // UTC
        const char* local; // the clock's local time, for the reader
        int hour, minute;
        double seconds; // start - clock
    };
    // 14:00 to 15:30 is 90 minutes, 5400 seconds; 14:00 itself means now, not tomorrow; 13:00 has
    // passed and comes again in 23 hours, 82800 seconds. Adding a flat 24 hours to a past time
    // would fail on 29 March: 11:00 CET plus a day is 23 hours on, but 11:00 the next day is CEST,
    // or 09:00 UTC, 22 hours after the clock's 11:00 UTC.
    const Case cases[] = {
        { Utc(2025, 6, 10, 12, 0), "10 June 14:00 CEST", 15, 30, 5400.0 },
        { Utc(2025, 6, 10, 12, 0), "10 June 14:00 CEST", 14, 0, 0.0 },
        { Utc(2025, 6, 10, 12, 0), "10 June 14:00 CEST", 13, 0, 82800.0 },
        // Tomorrow's 11:00 is summer time: 22 hours on.
        { Utc(2025, 3, 29, 11, 0), "29 March 12:00 CET", 11, 0, 79200.0 },
        // Tomorrow's 11:00 is winter time: 24 hours on.
        { Utc(2025, 10, 25, 10, 0), "25 October 12:00 CEST", 11, 0, 86400.0 },
        // Summer time begins at 02:00 between the two.
        { Utc(2025, 3, 30, 0, 30), "30 March 01:30 CET", 3, 30, 3600.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.local << " to " << c.hour << ":" << c.minute);
        SetClock(c.clock);
        CDlg_start_settings* dialog = OpenStartTimer();
        ASSERT_NE(dialog, nullptr);
        Type(dialog, "hourField", QString::number(c.hour));
        Type(dialog, "minuteField", QString::number(c.minute));
        Type(dialog, "secondField", QStringLiteral("0"));
        ClickAndWaitGone(dialog, "startAtButton");
        EXPECT_EQ(CDataStartTimer::Current().timeOfStart - c.clock, c.seconds);
        EXPECT_EQ(SavedReal<double>("CDataStartTimer:time_of_start"), c.clock + c.seconds);
    }
}

// Both buttons that start the countdown close the dialog, keeping the
// countdown's length and "New Track at Start" as shown.
TEST_F(RaceDialogs, StartButtonsKeepTheCountdownAndTheNewTrackBox)
{
    struct Case {
        const char* button;
        double seconds; // start - clock
    };
    // startButton counts the 7 typed minutes from now, 420 seconds; startAtButton runs from 14:00
    // local time to the typed 15:00, 3600 seconds.
    const Case cases[] = { { "startButton", 7 * 60.0 }, { "startAtButton", 3600.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Both passes begin from saved defaults: otherwise the second would find the first's
        // ticked box, which the click below would then clear.
        CDataStartTimer::Current() = {};
        CDataStartTimer::SaveSettings();
        CDlg_start_settings* dialog = OpenStartTimer();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "minutesField"), QStringLiteral("5"));
        Type(dialog, "minutesField", QStringLiteral("7"));
        Type(dialog, "hourField", QStringLiteral("15"));
        Type(dialog, "minuteField", QStringLiteral("0"));
        Type(dialog, "secondField", QStringLiteral("0"));
        Click(dialog, "newTrackBox");
        ClickAndWaitGone(dialog, c.button);
        const CDataStartTimer& timer = CDataStartTimer::Current();
        EXPECT_EQ(timer.timeOfStart - g_testWallClock, c.seconds);
        EXPECT_TRUE(timer.newTrackAtStart);
        const KeyValueFile saved = SavedSettings();
        EXPECT_EQ(saved.GetInt("CDataStartTimer:new_track_at_start", 0), 1);
        // The typed 7 minutes are saved by startButton; startAtButton goes by the time of day and
        // leaves the saved period at 5.
        EXPECT_EQ(saved.GetInt("CDataStartTimer:period_minutes", 0), c.button == std::string("startButton") ? 7 : 5);
    }
}

// The start time is 0, midnight UTC on the first day of 1970, which Amsterdam's zone shows as
// 01:00:00. The fields hold plain numbers without leading zeros, and the page box is clear as no
// page is chosen.
TEST_F(RaceDialogs, WithoutAStartTheFieldsShowTheEpochsLocalTimeOfDay)
{
    CDlg_start_settings* dialog = OpenStartTimer();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, "hourField"), QStringLiteral("1"));
    EXPECT_EQ(Text(dialog, "minuteField"), QStringLiteral("0"));
    EXPECT_EQ(Text(dialog, "secondField"), QStringLiteral("0"));
    EXPECT_FALSE(Part(dialog, "pageBox")->property("checked").toBool());
    CloseByFrame(dialog, "reject");
}

// "Stop" acts at once but saves nothing: a cancel afterwards leaves the
// settings file as it was.
TEST_F(RaceDialogs, StopPublishesAtOnceAndSavesNothing)
{
    // Ten minutes after 14:00 local time, so the fields must read 14 and 10. Saving it gives the
    // file a start that the stop button must leave there.
    CDataStartTimer::Current().timeOfStart = g_testWallClock + 600.0;
    CDataStartTimer::SaveSettings();
    const std::string before = SettingsFile();
    StartTimerLog log;
    CDlg_start_settings* dialog = OpenStartTimer();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog, "hourField"), QStringLiteral("14"));
    EXPECT_EQ(Text(dialog, "minuteField"), QStringLiteral("10"));
    Click(dialog, "stopButton");
    // One update so far, with start time 0, and the dialog stays open; the reject below must add
    // no second one.
    EXPECT_EQ(log.starts, std::vector<double> { 0.0 });
    EXPECT_FALSE(dialog->IsClosing());
    CloseByFrame(dialog, "reject");
    EXPECT_EQ(log.starts.size(), 1u);
    EXPECT_EQ(SettingsFile(), before);
}

// Choosing a page has two stages: activating a menu entry changes the label, and accepting the
// dialog then leaves the page's ids in the record and the file. The recorder must exist before the
// click that opens the menu.
TEST_F(RaceDialogs, ChooseListsThePagesWithTheChosenOneHighlighted)
{
    RecordedMenus menus;
    SetPageAfterStart(*PageNamed("Race"));
    CDlg_start_settings* dialog = OpenStartTimer();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Part(dialog, "pageBox")->property("checked").toBool());
    EXPECT_EQ(Text(dialog, "pageLabel"), QStringLiteral("Race"));
    Click(dialog, "chooseButton");
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.menus[0]->title, "Layout after start");
    std::vector<std::pair<std::string, int>> entries;
    for (const TreeViewNode* entry : menus.menus[0]->root.children)
        entries.emplace_back(entry->text, entry->appearance);
    // The title comes first as an entry of its own, then the pages in their order in the set.
    // Race, chosen beforehand, has appearance 5 where the other pages have 0.
    const std::vector<std::pair<std::string, int>> expected { { "Layout after start", 3 }, { "Pre-start", 0 },
        { "Race", 5 }, { "Finish", 0 } };
    EXPECT_EQ(entries, expected);

    ASSERT_NE(menus.Entry("Finish"), nullptr);
    menus.Entry("Finish")->activate();
    EXPECT_EQ(Text(dialog, "pageLabel"), QStringLiteral("Finish"));
    CloseByFrame(dialog, "accept");
    const CDisplayView::Signature& finish = PageNamed("Finish")->GetSignature();
    EXPECT_EQ(PageAfterStart(), std::vector<std::uint32_t>(finish.begin(), finish.end()));
    std::uint32_t saved[CDataStartTimer::kPageIds] = {};
    // The returned count must match the whole array, so a shorter stored value cannot pass by
    // means of the zeros the array starts with.
    EXPECT_EQ(SavedSettings().GetBytes(
                  "CDataStartTimer:after_start_page", reinterpret_cast<std::uint8_t*>(saved), sizeof saved),
        int(sizeof saved));
    EXPECT_EQ(std::vector<std::uint32_t>(std::begin(saved), std::end(saved)), PageAfterStart());
}

TEST_F(RaceDialogs, AcceptingWithoutAPageAfterTheStartClearsItsIds)
{
    SetPageAfterStart(*PageNamed("Race"));
    ASSERT_NE(PageAfterStart()[0], 0u);
    CDlg_start_settings* dialog = OpenStartTimer();
    ASSERT_NE(dialog, nullptr);
    // The box starts ticked because a page is set, so one click clears it and hides the choose
    // button; accepting then writes zeros for the ids.
    Click(dialog, "pageBox");
    EXPECT_FALSE(Part(dialog, "chooseButton")->isVisible());
    CloseByFrame(dialog, "accept");
    EXPECT_EQ(PageAfterStart(), std::vector<std::uint32_t>(CDataStartTimer::kPageIds, 0u));
}

// The user's magnetic variation, known.
void ShowMagnetic(float variation)
{
    // True bearing is magnetic bearing plus variation, so a negative, westerly variation lowers
    // the stored value: 270 at -3 gives 267.
    g_units->bearingReference = CUnits::kMagnetic;
    g_units->magneticVariation = variation;
    g_units->variationLatitude = 52.0;
    g_units->variationLongitude = 5.0;
}

// " Set " stores the typed bearing as true bearing in [0, 360), which the
// dialog shows again as typed; a text without a number keeps the axis.
TEST_F(RaceDialogs, SetStoresTheTypedAxisAsTrueBearing)
{
    struct Case {
        float variation; // magnetic bearings shown; 0: true
        const char* typed;
        float stored;
        const char* shown; // when opened again
    };
    // 2 at -5 is -3, which wraps to 357 and shows again as 002; 400 wraps to 40. The last row
    // types nothing and expects the 40 stored by the row before it, so the order of these two
    // matters and the axis must not be reset between passes.
    const Case cases[] = {
        { -3.0f, "270", 267.0f, "270" },
        { -5.0f, "2", 357.0f, "002" },
        { 0.0f, "400", 40.0f, "040" },
        { 0.0f, "", 40.0f, "040" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        *g_units = CUnits {};
        if (c.variation != 0.0f)
            ShowMagnetic(c.variation);
        CDlg_axis_settings* dialog = OpenAxis();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "axisUnits"), c.variation != 0.0f ? QStringLiteral("°M") : QStringLiteral("°T"));
        Type(dialog, "axisField", QLatin1String(c.typed));
        ClickAndWaitGone(dialog, "setButton");
        EXPECT_FLOAT_EQ(CDataStartLine::Current().axis, c.stored);
        EXPECT_FLOAT_EQ(SavedReal<float>("CDataStartLine:axis"), c.stored);
        // Opened anew, so the text comes from the stored axis and not from what was typed.
        dialog = OpenAxis();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "axisField"), QLatin1String(c.shown));
        CloseByFrame(dialog, "reject");
    }
}

// Return sets the typed bearing as " Set " does, from the field or from an
// arrow just clicked.
TEST_F(RaceDialogs, ReturnSetsTheTypedAxis)
{
    for (const char* focus : { "axisField", "step1" }) {
        SCOPED_TRACE(focus);
        *g_units = CUnits {};
        CDlg_axis_settings* dialog = OpenAxis();
        ASSERT_NE(dialog, nullptr);
        Type(dialog, "axisField", QStringLiteral("270"));
        // Focus on step1 stands for an arrow just clicked, without the click's own step, which
        // would make 270 into 271.
        Part(dialog, focus)->forceActiveFocus();
        const QPointer<QQuickItem> closing(dialog);
        QTest::keyClick(fixture->window, Qt::Key_Return);
        ASSERT_TRUE(WaitGone(closing));
        EXPECT_FLOAT_EQ(CDataStartLine::Current().axis, 270.0f);
    }
}

// The arrows step the typed bearing around the compass.
TEST_F(RaceDialogs, ArrowsStepTheTypedAxisAroundTheCompass)
{
    // The steps build on one another: 355 + 10 wraps to 5, then 4, then 4 - 10 = -6 wraps to 354,
    // then 355. The text keeps three digits throughout.
    CDataStartLine::Current().axis = 355.0f;
    CDlg_axis_settings* dialog = OpenAxis();
    ASSERT_NE(dialog, nullptr);
    for (const auto& [button, shown] : { std::pair { "step10", "005" }, std::pair { "step-1", "004" },
             std::pair { "step-10", "354" }, std::pair { "step1", "355" } }) {
        Click(dialog, button);
        EXPECT_EQ(Text(dialog, "axisField"), QLatin1String(shown)) << button;
    }
    CloseByFrame(dialog, "reject");
}

// The current values offered follow what is published while the dialog is
// open; each "Set from" button takes its own.
TEST_F(RaceDialogs, SetFromTakesTheCurrentValueOffered)
{
    struct Case {
        const char* button;
        float axis;
    };
    const Case cases[] = { { "cogButton", 123.4f }, { "headingButton", 45.6f }, { "windButton", 200.0f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // 10 is none of the expected values, so a button that does nothing is noticed.
        CDataStartLine::Current().axis = 10.0f;
        CDlg_axis_settings* dialog = OpenAxis();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(Part(dialog, "goToButton")->isEnabled()) << "no go-to target";
        // Nothing has been published to this dialog yet. From the second pass on,
        // CDataTrueWind::Current() still holds the 200 set in the pass before, and the wind button
        // must be disabled all the same until the next Publish.
        for (const char* button : { "cogButton", "headingButton", "windButton" })
            EXPECT_FALSE(Part(dialog, button)->isEnabled()) << button;

        CDataSpeedDirection motion;
        motion.gpsSpeed = 5.0f;
        motion.gpsCourse = 123.4f;
        motion.dampedHeading = 900.0f;
        Listener<CDataSpeedDirection>::Publish(motion);
        EXPECT_EQ(Text(dialog, "cogLabel"), QStringLiteral("123°T"));
        EXPECT_TRUE(Part(dialog, "cogButton")->isEnabled());
        EXPECT_EQ(Text(dialog, "headingLabel"), QString());
        EXPECT_FALSE(Part(dialog, "headingButton")->isEnabled()) << "a heading of 900 is none";

        // The course is unchanged; the low speed alone withdraws the offer that 5.0 had allowed.
        motion.gpsSpeed = 0.8f;
        Listener<CDataSpeedDirection>::Publish(motion);
        EXPECT_EQ(Text(dialog, "cogLabel"), QString()) << "too slow for a course";
        EXPECT_FALSE(Part(dialog, "cogButton")->isEnabled());

        motion.gpsSpeed = 5.0f;
        motion.dampedHeading = 45.6f;
        Listener<CDataSpeedDirection>::Publish(motion);
        EXPECT_EQ(Text(dialog, "headingLabel"), QStringLiteral("046°T"));
        CDataTrueWind& wind = CDataTrueWind::Current();
        wind.instant.direction = 200.0f;
        Listener<CDataTrueWind>::Publish(wind);
        EXPECT_EQ(Text(dialog, "windLabel"), QStringLiteral("200°T"));

        ClickAndWaitGone(dialog, c.button);
        // The button stores the value as published, not the rounded label: 123.4 where the label
        // reads 123, and 45.6 where it reads 046.
        EXPECT_FLOAT_EQ(CDataStartLine::Current().axis, c.axis);
        EXPECT_FLOAT_EQ(SavedReal<float>("CDataStartLine:axis"), c.axis);
    }
}

// Back and Escape change and save nothing, with a heading offered and a
// bearing typed.
TEST_F(RaceDialogs, LeavingTheAxisDialogChangesNothing)
{
    for (const char* way : { "back", "escape" }) {
        SCOPED_TRACE(way);
        CDataStartLine::Current().axis = 10.0f;
        // Puts the axis of 10 in the file, so the comparison at the end would show a save of 45.5
        // or 250.
        CDataStartLine::SaveSettings();
        const std::string before = SettingsFile();
        CDlg_axis_settings* dialog = OpenAxis();
        ASSERT_NE(dialog, nullptr);
        CDataSpeedDirection motion;
        motion.dampedHeading = 45.5f;
        Listener<CDataSpeedDirection>::Publish(motion);
        Type(dialog, "axisField", QStringLiteral("250"));
        const QPointer<QQuickItem> closing(dialog);
        if (way == std::string("back"))
            Click(dialog, "dlgBackButton");
        else
            QTest::keyClick(fixture->window, Qt::Key_Escape);
        EXPECT_TRUE(WaitGone(closing));
        EXPECT_EQ(CDataStartLine::Current().axis, 10.0f);
        EXPECT_EQ(SettingsFile(), before);
    }
}

} // namespace
