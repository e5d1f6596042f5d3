// The GPS items on a page of the real QML engine: the own ship's records
// published on their channels, the recording's sentences through the
// dispatcher, marks dropped into the real mark manager. TZ=UTC.

#include "displayviews/items/GpsItems.h"
#include "core/units/PositionFormat.h"
#include "instruments/feeds/GPSFeed.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/base/ObjectEditor.h"
#include "overlays/marks/MarkManager.h"
#include "platform/Folders.h"
#include "tests/displayviews/items/GpsItemFixtures.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/support/RecordedMenus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace {

using namespace ostrel::test;
using namespace NDisplayGPS;

// Checks what the GPS items show by publishing records or feeding sentences and comparing the
// strings in their windows. A test places settings on an ItemPage, attaches the page, and then
// publishes; the settings reference stays the key by which Title, Value and Label find the window.
// Published fixes start from FixAt and change just the fields under test, while
// FeedRecordingThrough drives the same items from recorded sentences. Units, position format, own
// ship, mark manager and the installed handlers are shared by the whole process, so tests put back
// or clear what they install.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// 2026-06-01 at the hour, minute and second, UTC.
double FirstOfJuneAt(int hour, int minute, int second = 0)
{
    // The time of day is added as plain seconds to the date: 13:45:07 adds 46800 + 2700 + 7 =
    // 49507.
    return DateToSeconds(2026, 6, 1) + hour * 3600.0 + minute * 60.0 + second;
}

// A position format that writes one fixed text.
class FixedPositionFormat final : public CUnits::PositionFormatType {
public:
    // The previous format is saved in the initialiser list, before the body replaces it. g_units
    // then holds a bare pointer to this object, so the object has to live as long as positions are
    // formatted, and nested ones must end in reverse order.
    explicit FixedPositionFormat(std::string text)
        : PositionFormatType("Fixed for a test")
        , m_text(std::move(text))
        , m_saved(g_units->positionFormat)
    {
        g_units->positionFormat = this;
    }
    ~FixedPositionFormat() override { g_units->positionFormat = m_saved; }

    // The coordinates are ignored and success is reported for any input. A "Not Available" in the
    // window therefore comes from the item's own check of the coordinates and not from a format
    // that refused them.
    bool Format(double, double, std::string& text) override
    {
        text = m_text;
        return true;
    }
    bool Parse(const char*, double&, double&) override { return false; }

private:
    std::string m_text;
    CUnits::PositionFormatType* m_saved;
};

// Fields not set here keep the defaults of CDataGPSPosition. The fix type is set because a record
// with kNoFix shows no speed.
CDataGPSPosition FixAt(double latitude, double longitude)
{
    CDataGPSPosition fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.fixType = CDataGPSPosition::kGPSFix;
    return fix;
}

// The parameter is a copy with a name, so a temporary straight from FixAt can be handed in too.
// This reaches listeners of the CDataGPSPosition channel; a test that also needs the motion
// channel publishes there itself.
void Publish(CDataGPSPosition fix)
{
    Listener<CDataGPSPosition>::Publish(fix);
}

// The source picks both numbers. The GPS course goes with the GPS speed, while the averaged course
// and the compass heading go with the averaged speed, provided one was measured. Without a fix the
// speed is empty but the course stays.
TEST(GpsItems, SpeedIsTitledBySourceAndEmptyWithoutAFixASourceOrAMeasuredSpeed)
{
    const UnitsForTest units(UnitsForTest::System::Nautical);
    ItemPage page;
    auto& sog = page.Place<SOG::CSettings>();
    auto& cog = page.Place<COG::CSettings>();
    page.Attach();
    EXPECT_EQ(page.Title(cog), "Course / °T");

    struct Case {
        std::int32_t fixType;
        std::int32_t source;
        bool averaged; // the averaging has measured a speed
        const char* title;
        const char* speed;
        const char* course;
    };
    // The three courses 230, 228 and 10 and the two speeds 5.6 and 4.2 all differ, so the text
    // shown tells which field was read. In the fourth case the GPS speed of 5.6 is there, yet a
    // compass source without a measured average must leave the speed empty.
    const Case cases[] = {
        { CDataGPSPosition::kGPSFix, CDataSpeedDirection::kGPSCourse, false, "Speed / kts", "5.6", "230" },
        { CDataGPSPosition::kGPSFix, CDataSpeedDirection::kAveragedCourse, true, "Avg Speed / kts", "4.2", "228" },
        { CDataGPSPosition::kDifferential, CDataSpeedDirection::kCompassHeading, true, "Avg Speed / kts", "4.2",
            "010" },
        { CDataGPSPosition::kGPSFix, CDataSpeedDirection::kCompassHeading, false, "Speed / kts", "", "010" },
        { CDataGPSPosition::kNoFix, CDataSpeedDirection::kGPSCourse, true, "Speed / kts", "", "230" },
        { CDataGPSPosition::kGPSFix, CDataSpeedDirection::kNoSource, true, "Speed / kts", "", "" },
    };
    // One page serves all the cases, so each fix has to replace what the one before left behind.
    // The fourth case, for example, must clear the "4.2" of the third.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + std::string(" ") + std::to_string(c.source) + (c.averaged ? " averaged" : ""));
        CDataGPSPosition fix = FixAt(52.8, 5.3);
        fix.fixType = c.fixType;
        fix.gpsSpeed = 5.6f;
        fix.gpsCourse = 230.0f;
        fix.averagedSpeed = c.averaged ? 4.2f : 0.0f;
        fix.averagedSpeedMeasured = c.averaged;
        fix.averagedCourse = 228.0f;
        fix.dampedHeading = 10.0f;
        fix.source = c.source;
        Publish(fix);
        EXPECT_EQ(page.Title(sog), c.title);
        EXPECT_EQ(page.Value(sog), c.speed);
        EXPECT_EQ(page.Value(cog), c.course);
    }
}

// The break depends on the shape of the window: at a height of 100 the text breaks at a width of
// 349 and stays on one line at 400. The nine characters of "52 51 N 5" stay on one line even at a
// width of 10.
TEST(GpsItems, APositionBreaksOnlyInANarrowWindowAndNeedsBothCoordinates)
{
    ItemPage page;
    auto& settings = page.Place<Position::CSettings>();
    page.Attach();
    EXPECT_EQ(page.Title(settings), "Position");
    CTextViewAdaptor* window = page.WindowOf<CTextViewAdaptor>(settings);

    struct Case {
        const char* text;
        double width;
        double height;
        const char* shown;
    };
    // From 22 * 3 / 8 = 8 on, so the blank at 7 stays.
    const Case cases[] = {
        { "52 51.009N 005 18.817E", 150, 100, "52 51.009N\n005 18.817E" },
        { "5251.009N 0 518.817E x", 150, 100, "5251.009N\n0 518.817E x" },
        { "52 51.009N 005 18.817E", 400, 100, "52 51.009N 005 18.817E" },
        { "52 51.009N 005 18.817E", 349, 100, "52 51.009N\n005 18.817E" },
        { "52 51 N 5", 10, 100, "52 51 N 5" },
        { "52.85N   5.31E", 10, 100, "52.85N\n  5.31E" },
    };
    // In "52.85N   5.31E" the search starts at 14 * 3 / 8 = 5 and finds the blank at 6. That
    // single blank becomes the line break, so the other two remain in front of 5.31E.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The format and the window size must both be in place before the fix is published, since
        // the value is read straight afterwards. At the end of the pass the destructor puts the
        // saved format back, ready for the next case.
        const FixedPositionFormat format(c.text);
        window->setSize(QSizeF(c.width, c.height));
        Publish(FixAt(52.85, 5.31));
        EXPECT_EQ(page.Value(settings), c.shown);
    }

    const FixedPositionFormat format("52N 5E");
    // Each row spoils at least one coordinate: out of range, infinite, not a number, or 999. One
    // bad coordinate beside a good one is enough to refuse the position.
    const double noPositions[][2] = { { 90.5, 5.0 }, { -91.0, 5.0 }, { kNaN, 5.0 }, { kInfinity, 5.0 },
        { 52.0, kInfinity }, { 52.0, -kInfinity }, { 52.0, kNaN }, { 999.0, 999.0 }, { 52.0, 999.0 } };
    for (const auto& position : noPositions) {
        SCOPED_TRACE(std::to_string(position[0]) + ", " + std::to_string(position[1]));
        Publish(FixAt(position[0], position[1]));
        EXPECT_EQ(page.Value(settings), "Not Available");
        // A good fix between the bad ones changes the text back, so the next "Not Available" must
        // come from the next bad fix and cannot be left over.
        Publish(FixAt(52.0, 5.0));
        ASSERT_EQ(page.Value(settings), "52N 5E");
    }
    // The range includes its ends: -90 is accepted where -91 and 90.5 were refused.
    Publish(FixAt(-90.0, 5.0));
    EXPECT_EQ(page.Value(settings), "52N 5E") << "a pole is a position";
}

TEST(GpsItems, AltitudeCaptionFollowsTheModeAndItsMenuOpensTheOptions)
{
    const UnitsForTest units(UnitsForTest::System::Nautical);
    ItemPage page;
    auto& settings = page.Place<Altitude::CSettings>();
    page.Attach();
    EXPECT_EQ(page.Title(settings), "Altitude / m");

    struct Step {
        std::uint32_t mode;
        double altitude;
        const char* title;
        const char* value;
    };
    // Small heights get one decimal and larger ones none: -4.0 keeps its decimal, 12.34 becomes
    // "12". 3.25 is exact in binary, so it lies halfway between 3.2 and 3.3 and goes to the even
    // digit, "3.2". The mode also picks the caption, and the bare 5 takes the GPS one.
    const Step steps[] = {
        { CDataAltitude::kGPSSmoothed, 12.34, "Alt (GPS) / m", "12" },
        { 5, 3.25, "Alt (GPS) / m", "3.2" },
        { CDataAltitude::kOff, kNoHeight, "Alt (disabled)", "---" },
        { CDataAltitude::kBarometric, -4.0, "Alt (baro) / m", "-4.0" },
        { CDataAltitude::kBlend, 0.0, "Alt (blend) / m", "0.0" },
        { CDataAltitude::kTerrain, 150.0, "Elevation / m", "150" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        CDataGPSPosition fix = FixAt(52.0, 5.0);
        fix.mode = step.mode;
        fix.altitude = step.altitude;
        Publish(fix);
        EXPECT_EQ(page.Title(settings), step.title);
        EXPECT_EQ(page.Value(settings), step.value);
    }

    RecordedMenus menus;
    auto& item = page.Live(settings);
    EXPECT_FALSE(item.onRightClick(3, 4)) << "no dialog, no menu";
    int opened = 0;
    // The handler is kept outside the test and refers to two of its locals, so it has to be
    // cleared before they go out of scope. It checks that the dialog is opened over the item that
    // was clicked.
    SetAltitudeDialogHandler([&opened, &item](VT_HWND window) {
        ++opened;
        EXPECT_EQ(window.item, item.GetItemHwnd().item);
    });
    // With a handler installed the same click is now taken and builds the menu. The dialog opens
    // when the entry is activated, not on the click itself, which is why the count is checked
    // after that.
    EXPECT_TRUE(item.onRightClick(3, 4));
    ASSERT_NE(menus.Entry("Altitude Options"), nullptr);
    menus.Entry("Altitude Options")->activate();
    SetAltitudeDialogHandler(nullptr);
    EXPECT_EQ(opened, 1);
}

// The two clock items share the fix time but not the form. Time uses twelve hours and moves am or
// pm into the title; TimeSeconds uses twenty-four hours and keeps a plain title.
TEST(GpsItems, TheClockShowsLocalTimeWithItsSuffixInTheCaptionAndNothingBeforeAFix)
{
    ItemPage page;
    auto& time = page.Place<Time::CSettings>();
    auto& seconds = page.Place<TimeSeconds::CSettings>();
    page.Attach();

    struct Case {
        double fixTime;
        const char* title;
        const char* value;
        const char* seconds;
    };
    // The order matters. A fix without a usable time empties both values but leaves the title as
    // it was, so 0.0 still reads "pm" after 13:45 and NaN still reads "am" after 9:47. Five past
    // midnight is "12:05" on the twelve-hour clock.
    const Case cases[] = {
        { FirstOfJuneAt(0, 5), "Time: am", "12:05", "00:05:00" },
        { FirstOfJuneAt(13, 45, 7), "Time: pm", "1:45", "13:45:07" },
        { 0.0, "Time: pm", "", "" },
        { FirstOfJuneAt(9, 47, 37), "Time: am", "9:47", "09:47:37" },
        { kNaN, "Time: am", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CDataGPSPosition fix = FixAt(52.0, 5.0);
        fix.fixTime = c.fixTime;
        Publish(fix);
        EXPECT_EQ(page.Title(time), c.title);
        EXPECT_EQ(page.Value(time), c.value);
        EXPECT_EQ(page.Title(seconds), "Time");
        EXPECT_EQ(page.Value(seconds), c.seconds);
    }
}

TEST(GpsItems, SatellitesAverageTheFiveStrongestSignals)
{
    ItemPage page;
    auto& settings = page.Place<NumSatellites::CSettings>();
    page.Attach();
    EXPECT_EQ(page.Title(settings), "Sats Used/View/dBHz");

    CDataGPSSatelliteSignals sky;
    // A sky without satellites has no signal to average, and the mean still has to read 0.
    Listener<CDataGPSSatelliteSignals>::Publish(sky);
    EXPECT_EQ(page.Value(settings), "0/0/0");

    // The strongest five are 40, 38, 35, 30 and 25, and 20 drops out. Their sum of 168 divided by
    // 5 is 33.6, shown without rounding up as 33. Had the 99 set below counted, the mean would be
    // 242 / 5 = 48.
    const std::uint8_t strengths[] = { 25, 40, 20, 38, 35, 30 };
    for (std::size_t k = 0; k < std::size(strengths); ++k) {
        sky.satellites[k + 1].id = static_cast<std::uint8_t>(k + 3);
        sky.satellites[k + 1].signalStrength = strengths[k];
    }
    sky.satellites[10].signalStrength = 99; // satellite number 0: no entry
    // The first two numbers come from these counts and not from the filled entries, of which there
    // are six.
    sky.satellitesInUse = 5;
    sky.satellitesInView = 7;
    Listener<CDataGPSSatelliteSignals>::Publish(sky);
    EXPECT_EQ(page.Value(settings), "5/7/33");
}

TEST(GpsItems, AccuracyShowsAnHDOPAsItselfAndTheLocationServicesMetresAsADistance)
{
    const UnitsForTest units(UnitsForTest::System::Nautical);
    ItemPage page;
    auto& settings = page.Place<Status::CSettings>();
    page.Attach();

    struct Case {
        std::int32_t fixType;
        float dilution;
        bool inMetres;
        const char* title;
        const char* value;
    };
    // The fix type picks the title, and dilutionInMetres decides how the number is read. 12 m
    // divided by 0.9144 is 13.12, hence "13.1 yds" in nautical units. An accuracy of zero metres
    // shows nothing.
    const Case cases[] = {
        { CDataGPSPosition::kGPSFix, 0.6f, false, "GPS Accuracy", "HDOP 0.6" },
        { CDataGPSPosition::kGPSFix, 12.0f, true, "GPS Accuracy", "13.1 yds" },
        { CDataGPSPosition::kNoFix, 1.44f, false, "Est Pos Accuracy", "HDOP 1.4" },
        { CDataGPSPosition::kGPSFix, 0.0f, true, "GPS Accuracy", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CDataGPSPosition fix = FixAt(52.0, 5.0);
        fix.fixType = c.fixType;
        fix.horizontalDilution = c.dilution;
        fix.dilutionInMetres = c.inMetres;
        Publish(fix);
        EXPECT_EQ(page.Title(settings), c.title);
        EXPECT_EQ(page.Value(settings), c.value);
    }

    // A GGA's dilution is an HDOP again after the location service's metres.
    ForgetRMCReceiver();
    // The flag is set by hand on the shared own ship, as if metres had come in before. If the GGA
    // left it set, its 0.6 would be shown as a distance.
    OwnShip().dilutionInMetres = true;
    Feed(GGALine(FirstOfJuneAt(12, 0), 52.0, 5.0, 1, 0.6, 3.0));
    EXPECT_EQ(page.Value(settings), "HDOP 0.6");
}

TEST(GpsItems, CompassAveragedCourseAndSpeedShowDashesWithoutAValue)
{
    const UnitsForTest units(UnitsForTest::System::Nautical);
    ItemPage page;
    auto& compass = page.Place<CompassHeading::CSettings>();
    auto& course = page.Place<AvgCourse::CSettings>();
    auto& speed = page.Place<AvgSpeed::CSettings>();
    page.Attach();
    EXPECT_EQ(page.Title(compass), "Compass / °T");
    EXPECT_EQ(page.Title(course), "Avg Course / °T");
    EXPECT_EQ(page.Title(speed), "Avg Speed / kts");

    // 359.6 rounds to 360, which must wrap to "000". The no-angle marker, an angle far out of
    // range and NaN all give dashes instead of a number.
    const float angles[] = { 359.6f, kNoAngle, 900.0f, std::numeric_limits<float>::quiet_NaN() };
    const char* const shown[] = { "000", "---", "---", "---" };
    for (std::size_t k = 0; k < std::size(angles); ++k) {
        SCOPED_TRACE(shown[k]);
        CDataGPSPosition fix = FixAt(52.0, 5.0);
        fix.dampedHeading = angles[k];
        fix.averagedCourse = angles[k];
        fix.averagedSpeed = 6.25f;
        fix.averagedSpeedMeasured = true;
        // The fix goes out first as motion and then as a position, so an item has the new angles
        // whichever of the two channels it listens on.
        Listener<CDataSpeedDirection>::Publish(fix);
        Publish(fix);
        EXPECT_EQ(page.Value(compass), shown[k]);
        EXPECT_EQ(page.Value(course), shown[k]);
        EXPECT_EQ(page.Value(speed), "6.2");
    }
    // This fix leaves the measured flag at its default, so the dashes must replace the "6.2" of
    // the last pass.
    Publish(FixAt(52.0, 5.0));
    EXPECT_EQ(page.Value(speed), "---") << "before the averaging measured a speed";
}

TEST(DropMarkButton, DropsNumberedCopiesOfItsTemplateAtTheOwnShipOnlyWithAPosition)
{
    // The mark manager is shared, so it is emptied first; the counts and the numbering below
    // depend on exactly the three marks added here.
    MarkManager().DeleteAll();
    for (const char* name : { "Drop Mark 3", "Drop Mark 7", "Other 12" }) {
        auto mark = std::make_unique<COverlayMark>();
        mark->name = name;
        MarkManager().AppendMark(std::move(mark));
    }
    ItemPage page;
    auto& settings = page.Place<DropMarkButton::CSettings>();
    page.Attach();
    EXPECT_EQ(page.Label(settings), "Drop Mark");
    auto& button = static_cast<DropMarkButton&>(page.Live(settings));

    COverlayGPSPosition& ownShip = OwnShip();
    // The button reads the own ship's position at the moment of the click; nothing is published in
    // this test. All four clicks here must leave the list at its three marks.
    const double noPositions[][2] = { { 999.0, 999.0 }, { 91.0, 5.0 }, { kInfinity, 5.0 }, { 52.0, kNaN } };
    for (const auto& position : noPositions) {
        ownShip.latitude = position[0];
        ownShip.longitude = position[1];
        button.OnClick();
    }
    EXPECT_EQ(MarkManager().GetMarks().size(), 3u) << "no position, no mark";

    ownShip.latitude = 52.85;
    ownShip.longitude = 5.31;
    button.OnClick();
    button.OnClick();
    const auto& marks = MarkManager().GetMarks();
    ASSERT_EQ(marks.size(), 5u);
    // The next number is one above the highest with the same name, 7 + 1 = 8. The gap after 3 is
    // not filled, and the 12 does not count because its name differs. The second click sees the
    // new mark and goes on to 9.
    EXPECT_EQ((*std::next(marks.begin(), 3))->name, "Drop Mark 8");
    EXPECT_EQ(marks.back()->name, "Drop Mark 9");
    // Compared exactly: the own ship's coordinates reach the mark without rounding.
    EXPECT_EQ(marks.back()->latitude, 52.85);
    EXPECT_EQ(marks.back()->longitude, 5.31);
    EXPECT_EQ(marks.back()->ChangeState(), COverlayObject::kGeometryChanged);
    MarkManager().DeleteAll();
}

TEST(DropMarkButton, IsLabelledByItsTemplateWhichTheLayoutKeepsWithoutTheTargetFlag)
{
    struct Case {
        const char* name;
        const char* label;
    };
    // Number signs and blanks are stripped from the end and blanks from the front, so " \tPot # #"
    // becomes "Pot". A number sign at the front belongs to the name and stays.
    const Case cases[] = {
        { "Anchor #", "Anchor" },
        { "#1 buoy", "#1 buoy" },
        { " \tPot # #", "Pot" },
        { "Plain", "Plain" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropMarkButton::LabelOf(c.name), c.label) << c.name;

    DropMarkButton::CSettings settings;
    EXPECT_EQ(settings.templateMark.name, "Drop Mark #");
    // The row stands for the settings that do not belong to the mark; it has to come through the
    // same file as the template.
    settings.row = 3;
    settings.templateMark.name = "Anchor #";
    settings.templateMark.iconName = "Anchor";
    settings.templateMark.gotoActive = true;
    const std::string path = GetAppDataPath() + "/drop-mark.obj";
    ASSERT_TRUE(settings.SavePath(path, {}, 0));
    // A new object starts with the name "Drop Mark #", so reading back "Anchor #" proves that it
    // came from the file.
    DropMarkButton::CSettings read;
    ASSERT_TRUE(read.LoadPath(path, {}, 0));
    EXPECT_EQ(read.row, 3);
    EXPECT_EQ(read.templateMark.name, "Anchor #");
    EXPECT_EQ(read.templateMark.iconName, "Anchor");
    EXPECT_FALSE(read.templateMark.gotoActive);
}

TEST(DropMarkButton, MarkSettingsEditsTheTemplateAndAnAcceptedEditRelabelsAndSavesThePage)
{
    ItemPage page;
    auto& settings = page.Place<DropMarkButton::CSettings>();
    page.Attach();
    auto& button = page.Live(settings);
    RecordedMenus menus;
    CMenuTree outside("", nullptr);
    button.addEditMenus(outside, {});
    EXPECT_EQ(outside.root.ChildCount(), 0) << "no mark dialog, no entry";

    std::function<void(int)> close;
    // This editor stands in for the dialog. It changes the name at once and keeps the callback, so
    // the test decides later how the dialog ends. It also checks that the button hands over its
    // own template and not a copy.
    CObjectEditor<COverlayMark>::Install(
        [&](COverlayMark& edited, VT_HWND, const std::function<void(int)>& done, bool isTemplate) {
            EXPECT_EQ(&edited, &static_cast<DropMarkButton::CSettings&>(settings).templateMark);
            EXPECT_TRUE(isTemplate);
            edited.name = "Anchor #";
            close = done;
        });
    CMenuTree menu("", nullptr);
    button.addEditMenus(menu, {});
    // Reading the flag also clears it, so what is read in the loop belongs to that pass alone.
    page.page->TakeModified();
    // Zero means accepted. The refused edit has to come first, because the accepted one changes
    // the label to "Anchor" for good. After the refusal the label still reads "Drop Mark" and the
    // page is unmodified.
    for (const int result : { 1, 0 }) {
        close = nullptr;
        dynamic_cast<CActionSheetItem*>(menu.root.children.front())->activate();
        ASSERT_TRUE(close);
        close(result);
        EXPECT_EQ(page.Label(settings), result == 0 ? "Anchor" : "Drop Mark");
        EXPECT_EQ(page.page->TakeModified(), result == 0);
    }
    // The installed editor refers to locals of this test, so it must be gone before they are.
    CObjectEditor<COverlayMark>::Install(nullptr);
}

TEST(OverlaysButton, OpensTheOverlayListOverItself)
{
    ItemPage page;
    auto& settings = page.Place<OverlaysButton::CSettings>();
    page.Attach();
    EXPECT_EQ(page.Label(settings), "Overlays");
    EXPECT_EQ(page.WindowOf<CButtonAdaptor_q>(settings)->icon(), "qrc:/Overlays.png");
    auto& button = static_cast<OverlaysButton&>(page.Live(settings));
    button.OnClick(); // no handler: nothing

    std::vector<QObject*> openedOver;
    // The handler notes the window it was given, which must be the button's own. It refers to a
    // local vector and is cleared right after the click.
    SetOverlayListHandler([&openedOver](VT_HWND window) { openedOver.push_back(window.item); });
    button.OnClick();
    SetOverlayListHandler(nullptr);
    ASSERT_EQ(openedOver.size(), 1u);
    EXPECT_EQ(openedOver[0], page.WindowOf<CButtonAdaptor_q>(settings));
}

// The recording's lines up to and with the first whose sentence is `type`.
void FeedRecordingThrough(const char* type)
{
    std::ifstream recording(OSTREL_TEST_DATA_DIR "/nmea/ijsselmeer-sailing.log");
    // A failed assertion here leaves this function but not the test that called it, whose own
    // checks still run.
    ASSERT_TRUE(recording);
    std::string line;
    while (std::getline(recording, line)) {
        // getline removes the line feed only, so a file with CR LF line ends would pass a stray
        // carriage return on to the dispatcher.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Feed(line);
        // Characters 3 to 5 follow the "$" and the two letters of the talker, so "$GPRMC" and
        // "$GNRMC" both match RMC. The line has been fed by then, which makes the matching
        // sentence part of the input.
        if (line.size() > 6 && line.compare(3, 3, type) == 0)
            return;
    }
    FAIL() << "no " << type;
}

// Its first fix is a GGA's, with no speed of its own, after compass
// headings: the speed is none, not the average of positions not yet
// averaged.
TEST(GpsItems, TheSailingRecordingsFirstFixHasNoSpeed)
{
    const UnitsForTest units(UnitsForTest::System::Nautical);
    ItemPage page;
    auto& sog = page.Place<SOG::CSettings>();
    auto& averaged = page.Place<AvgSpeed::CSettings>();
    page.Attach();

    FeedRecordingThrough("GGA");
    // These two assertions pin down the reason for the empty speed: there is a fix, and the source
    // is the compass, so what is missing is the measured average.
    ASSERT_NE(OwnShip().fixType, CDataGPSPosition::kNoFix);
    ASSERT_EQ(OwnShip().source, CDataSpeedDirection::kCompassHeading);
    EXPECT_EQ(page.Title(sog), "Speed / kts");
    EXPECT_EQ(page.Value(sog), "");
    EXPECT_EQ(page.Value(averaged), "---");
}

// Read on a device whose clock is right: the first RMC's time is within
// seconds of it, so the program clock takes it at once.
TEST(GpsItems, TheSailingRecordingThroughItsFirstRMC)
{
    g_testWallClock = DateToSeconds(2018, 8, 20) + 9 * 3600 + 47 * 60 + 35; // 2 s before the first RMC
    // The clock source is global and has to be in place before the first sentence is fed, since
    // the program clock is set from the sentences.
    SetWallClockSource(TestWallClock);
    const UnitsForTest units(UnitsForTest::System::Nautical);
    ItemPage page;
    auto& sog = page.Place<SOG::CSettings>();
    auto& cog = page.Place<COG::CSettings>();
    auto& satellites = page.Place<NumSatellites::CSettings>();
    auto& time = page.Place<Time::CSettings>();
    auto& seconds = page.Place<TimeSeconds::CSettings>();
    auto& accuracy = page.Place<Status::CSettings>();
    page.Attach();

    // An RMC carries neither satellites nor a dilution, so the satellite counts and the HDOP
    // checked below come from sentences earlier in the recording.
    FeedRecordingThrough("RMC");
    EXPECT_EQ(page.Title(sog), "Speed / kts");
    EXPECT_EQ(page.Value(sog), "5.6");
    EXPECT_EQ(page.Value(cog), "230");
    EXPECT_EQ(page.Value(satellites), "12/12/39");
    EXPECT_EQ(page.Title(time), "Time: am");
    EXPECT_EQ(page.Value(time), "9:47");
    EXPECT_EQ(page.Value(seconds), "09:47:37");
    EXPECT_EQ(page.Value(accuracy), "HDOP 0.6");
    // This runs even when the feeding fails, because a fatal failure in the helper returns to
    // here. Later tests must not run on the fixed time.
    SetWallClockSource(nullptr);
}

} // namespace
