#include "app/dialogs/Dlg_gps_setup.h"
#include "app/dialogs/PaintedIcon.h"
#include "app/dialogs/PickerDialogs.h"
#include "core/settings/GlobalSettingsType.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "core/text/ColourText.h"
#include "core/units/Units.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/connections/NMEADebugLog.h"
#include "instruments/connections/TCPIPConnection.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "overlays/base/OverlayObject.h"
#include "shell/FileChooser.h"
#include "tests/app/DialogWindowTest.h"
#include "tests/support/RecordedMenus.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace ostrel::test;

// The "GPS Setup" dialog over the own-ship settings' defaults, opened by
// its settings page through the installed opener.
class GPSSetupDialog : public DialogWindowTest {
protected:
    void SetUp() override
    {
        DialogWindowTest::SetUp();
        ResetOwnShipSettings();
        InstallGPSSetupDialog();
    }
    void TearDown() override
    {
        SetGPSSetupDialogHandler(nullptr);
        SetFileChooserHandler(nullptr);
        CDataConnection::CloseConnection();
        g_units->distanceUnit = CUnits::kMiles;
        ResetOwnShipSettings();
        DialogWindowTest::TearDown();
    }

    static void ResetOwnShipSettings()
    {
        OwnShipSettings() = COwnShipSettings {};
        OwnShip().SetColor(OwnShipSettings().colour);
    }

    static CGlobalSettingsType* Page()
    {
        for (CGlobalSettingsType* page = CGlobalSettingsType::First(); page; page = page->Next()) {
            if (page->Title() == "GPS Setup")
                return page;
        }
        return nullptr;
    }

    CDlg_gps_setup* OpenDialog()
    {
        CGlobalSettingsType* page = Page();
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        page->showDialog({});
        auto* dialog = fixture->window->findChild<CDlg_gps_setup*>();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(WaitOpen(dialog));
        }
        return dialog;
    }

    static QString Text(QQuickItem* dialog, const char* part)
    {
        return Part(dialog, part)->property("text").toString();
    }

    // The key of the own-ship section in the saved settings file.
    static KeyValueFile SavedFile()
    {
        KeyValueFile file;
        file.Load(PersistantData::SettingsFilePath());
        return file;
    }
    static float SavedFloat(const char* key)
    {
        float value = -1.0f;
        SavedFile().GetBytes(
            std::string("COverlayGPSPosition:") + key, reinterpret_cast<std::uint8_t*>(&value), int(sizeof value));
        return value;
    }
    static int SavedInt(const char* key) { return SavedFile().GetInt(std::string("COverlayGPSPosition:") + key, -1); }
    static QColor SavedColour()
    {
        QColor colour;
        ParseColourText(SavedFile().GetString("COverlayGPSPosition:gc_color2"), colour);
        return colour;
    }
};

TEST_F(GPSSetupDialog, ThePageNumberTwentyOpensTheDialogOnceInstalled)
{
    CGlobalSettingsType* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Number(), 20);
    SetGPSSetupDialogHandler(nullptr);
    page->showDialog({});
    EXPECT_EQ(fixture->window->findChild<CDlg_gps_setup*>(), nullptr) << "nothing before installing";
    InstallGPSSetupDialog();
    CDlg_gps_setup* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FrameOf(dialog)->property("title").toString(), QStringLiteral("GPS Setup"));
    EXPECT_FALSE(Part(dialog, "compassBox")->isVisible()) << "no compass";
    EXPECT_FALSE(Part(dialog, "backgroundBox")->isVisible());
    EXPECT_FALSE(Part(dialog, "debugButton")->isVisible()) << "no connection";
    Close(dialog, 1);
}

// The radius is kept in degrees of latitude: 0.5 / 60 degrees is half a
// nautical mile.
TEST_F(GPSSetupDialog, TheRingRadiusShowsInTheDistanceUnitAndIsStoredBackInDegrees)
{
    struct Case {
        std::int32_t unit;
        const char* shown;
        const char* units;
    };
    const Case cases[] = {
        { CUnits::kMetres, "926.0", "m" },
        { CUnits::kNauticalMiles, "0.5", "NM" },
        { CUnits::kKilometres, "0.9", "km" },
    };
    const float halfMile = float(0.5 / 60.0);
    for (const Case& c : cases) {
        g_units->distanceUnit = c.unit;
        OwnShipSettings().rangeRingRadius = halfMile;
        OwnShipSettings().numRangeRings = 2;
        CDlg_gps_setup* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "radiusField"), QLatin1String(c.shown)) << c.units;
        EXPECT_EQ(Text(dialog, "radiusUnits"), QLatin1String(c.units));
        Close(dialog, 0);
        EXPECT_EQ(OwnShipSettings().rangeRingRadius, halfMile) << c.units << ": an unedited field keeps the value";
    }

    g_units->distanceUnit = CUnits::kMetres;
    OwnShipSettings().rangeRingRadius = 0.0f;
    CDlg_gps_setup* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Type(Part(dialog, "radiusField"), QStringLiteral("926"));
    Close(dialog, 0);
    EXPECT_EQ(OwnShipSettings().rangeRingRadius, halfMile);
    EXPECT_EQ(SavedFloat("range_ring_radius"), halfMile);
}

// A ring of no size is offered at one nautical mile, stored when accepted.
TEST_F(GPSSetupDialog, ARadiusOfNothingStartsAtOneNauticalMile)
{
    struct Case {
        std::int32_t unit;
        const char* shown;
    };
    const Case cases[] = { { CUnits::kNauticalMiles, "1.0" }, { CUnits::kMetres, "1852.0" } };
    for (const Case& c : cases) {
        g_units->distanceUnit = c.unit;
        OwnShipSettings().rangeRingRadius = 0.0f;
        CDlg_gps_setup* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "radiusField"), QLatin1String(c.shown));
        Close(dialog, 0);
        EXPECT_FLOAT_EQ(OwnShipSettings().rangeRingRadius, float(1.0 / 60.0)) << c.shown;
    }
}

TEST_F(GPSSetupDialog, RingButtonsStopAtOneAndFiveAndUncheckingTheRingsClearsThem)
{
    OwnShipSettings().numRangeRings = 3;
    CDlg_gps_setup* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    QQuickItem* more = Part(dialog, "moreRings");
    QQuickItem* fewer = Part(dialog, "fewerRings");
    for (int i = 0; i < 4; ++i)
        Click(more);
    EXPECT_EQ(OwnShipSettings().numRangeRings, 5) << "at once, before any accept";
    EXPECT_FALSE(more->isEnabled());
    EXPECT_EQ(Text(dialog, "ringCount"), QStringLiteral("5"));
    for (int i = 0; i < 6; ++i)
        Click(fewer);
    EXPECT_EQ(OwnShipSettings().numRangeRings, 1);
    EXPECT_FALSE(fewer->isEnabled());
    EXPECT_TRUE(more->isEnabled());

    Click(Part(dialog, "ringBox"));
    EXPECT_EQ(OwnShipSettings().numRangeRings, 1) << "unchecking counts at accept";
    Close(dialog, 0);
    EXPECT_EQ(OwnShipSettings().numRangeRings, 0);
    EXPECT_EQ(SavedInt("num_range_rings"), 0);

    dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    QQuickItem* ringBox = Part(dialog, "ringBox");
    EXPECT_FALSE(ringBox->property("checked").toBool());
    Click(ringBox);
    EXPECT_EQ(OwnShipSettings().numRangeRings, 1);
    EXPECT_EQ(Text(dialog, "ringCount"), QStringLiteral("1"));
    Close(dialog, 1);
}

TEST_F(GPSSetupDialog, AFieldThatIsNoNumberOfZeroOrMoreKeepsTheStoredValue)
{
    g_units->distanceUnit = CUnits::kMetres;
    struct Case {
        const char* typed;
        float scale;
        float radiusMetres;
    };
    const Case cases[] = {
        { "abc", 5.0f, 100.0f },
        { "", 5.0f, 100.0f },
        { "-1", 5.0f, 100.0f },
        { "1e999", 5.0f, 100.0f },
        { "2.5", 2.5f, 2.5f },
        { "0", 0.0f, 0.0f },
    };
    const auto degrees = [](float metres) { return float(metres / 1852.0 / 60.0); };
    for (const Case& c : cases) {
        OwnShipSettings().vectorScale = 5.0f;
        OwnShipSettings().rangeRingRadius = degrees(100.0f);
        OwnShipSettings().numRangeRings = 1;
        CDlg_gps_setup* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "scaleField"), QStringLiteral("5"));
        Type(Part(dialog, "scaleField"), QLatin1String(c.typed));
        Type(Part(dialog, "radiusField"), QLatin1String(c.typed));
        Close(dialog, 0);
        EXPECT_EQ(OwnShipSettings().vectorScale, c.scale) << '"' << c.typed << '"';
        EXPECT_EQ(OwnShipSettings().rangeRingRadius, degrees(c.radiusMetres)) << '"' << c.typed << '"';
    }
}

// Recording in the background is not offered here: its hidden box leaves
// the setting alone rather than switching it off.
TEST_F(GPSSetupDialog, AcceptKeepsRecordInBackgroundMode)
{
    OwnShipSettings().recordInBackgroundMode = 1;
    CDlg_gps_setup* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Part(dialog, "backgroundBox")->isVisible());
    Close(dialog, 0);
    EXPECT_EQ(OwnShipSettings().recordInBackgroundMode, 1);
    EXPECT_EQ(SavedInt("record_in_background_mode"), 1);
}

TEST_F(GPSSetupDialog, GpsColorAcceptedRecoloursTheOwnShipRejectedChangesNothing)
{
    const QColor red(255, 0, 0);
    ASSERT_EQ(OwnShipSettings().colour, red);
    CDlg_gps_setup* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    auto* icon = Part<CPaintedIcon>(dialog, "gpsIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->Image().isNull()) << "the own-ship icon drawn";
    for (int code : { 1, 0 }) {
        Click(Part(dialog, "colorButton"));
        CDlg_line_appearance* picker = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (picker = fixture->window->findChild<CDlg_line_appearance*>()); }));
        ASSERT_TRUE(WaitOpen(picker));
        EXPECT_EQ(picker->title(), QStringLiteral("GPS Color"));
        EXPECT_EQ(picker->selectedColor(), red);
        EXPECT_FALSE(Part(picker, "lineControls")->isVisible()) << "a colour only";
        Click(Parts(picker, "colourButton").at(4)); // green
        const QColor picked = picker->selectedColor();
        ASSERT_NE(picked, red);
        Close(picker, code);
        const QColor expected = code == 0 ? picked : red;
        EXPECT_EQ(OwnShipSettings().colour, expected) << "code " << code;
        EXPECT_EQ(OwnShip().colour, expected);
        EXPECT_EQ(icon->iconColor(), expected);
    }
    const QColor picked = OwnShipSettings().colour;
    Close(dialog, 0);
    EXPECT_EQ(SavedColour(), picked);
}

// What the dialog shows at once goes back when it is rejected: the ring
// ticked (or counted up) and the colour picked, on the chart as in the
// settings; accepted they stay.
TEST_F(GPSSetupDialog, RejectPutsBackTheRingsAndTheColourItShowedAtOnce)
{
    const QColor red(255, 0, 0);
    struct OwnShipPublications final : Listener<COverlayObject> {
        void OnUpdate(COverlayObject& object) override { count += &object == &OwnShip() ? 1 : 0; }
        int count = 0;
    };
    for (const int rings : { 0, 2 }) {
        for (const int code : { 1, 0 }) {
            SCOPED_TRACE(testing::Message() << rings << " rings, code " << code);
            ResetOwnShipSettings();
            OwnShipSettings().numRangeRings = rings;
            CDlg_gps_setup* dialog = OpenDialog();
            ASSERT_NE(dialog, nullptr);
            OwnShipPublications published;
            if (rings == 0)
                Click(Part(dialog, "ringBox"));
            else
                Click(Part(dialog, "moreRings"));
            EXPECT_EQ(OwnShipSettings().numRangeRings, rings + 1) << "at once";
            EXPECT_EQ(published.count, 1) << "redrawn at once";
            Click(Part(dialog, "colorButton"));
            CDlg_line_appearance* picker = nullptr;
            ASSERT_TRUE(WaitUntil([&] { return (picker = fixture->window->findChild<CDlg_line_appearance*>()); }));
            ASSERT_TRUE(WaitOpen(picker));
            Click(Parts(picker, "colourButton").at(4));
            const QColor picked = picker->selectedColor();
            Close(picker, 0);
            ASSERT_EQ(OwnShip().colour, picked);

            published.count = 0;
            Close(dialog, code);
            const bool kept = code == 0;
            EXPECT_EQ(OwnShipSettings().numRangeRings, kept ? rings + 1 : rings);
            EXPECT_EQ(OwnShipSettings().colour, kept ? picked : red);
            EXPECT_EQ(OwnShip().colour, kept ? picked : red);
            EXPECT_GE(published.count, 1) << "the chart redraws the own ship";
        }
    }
}

// A connection that serves three lines over loopback TCP.
class GPSSetupDebugLog : public GPSSetupDialog {
protected:
    void SetUp() override
    {
        GPSSetupDialog::SetUp();
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        TCPIPSettings().ipAddress = "127.0.0.1";
        TCPIPSettings().port = server.serverPort();
        DataConnectionSettings().connectionType = CDataConnection::kTCPIP;
        CDataConnection::OpenConnection();
        ASSERT_TRUE(WaitUntil([this] { return server.hasPendingConnections(); }));
        client = server.nextPendingConnection();
    }

    void TearDown() override
    {
        DataConnectionSettings() = CDataConnectionSettings {};
        TCPIPSettings() = CTCPIPSettings {};
        GPSSetupDialog::TearDown();
    }

    QTcpServer server;
    QTcpSocket* client = nullptr;
};

TEST_F(GPSSetupDebugLog, NmeaDebugLogsTheLinesAndEndDebugSavesThemWhereChosen)
{
    const std::string saved = TestHome() + "/saved_debug.txt";
    std::vector<FileRequest> requests;
    SetFileChooserHandler([&](const FileRequest& request, FileChosen done, FilesChosen) {
        requests.push_back(request);
        done(saved);
        return true;
    });
    CDlg_gps_setup* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    QQuickItem* debug = Part(dialog, "debugButton");
    ASSERT_TRUE(debug->isVisible());
    EXPECT_EQ(Text(dialog, "debugButton"), QStringLiteral("NMEA Debug"));
    Click(debug);
    EXPECT_TRUE(CDataConnection::IsDebugging());
    EXPECT_EQ(Text(dialog, "debugButton"), QStringLiteral("End Debug"));

    const std::string lines = "$SDDPT,5.3,0.4,*79\n$IIMTW,12.5,C*15\n$WIMWV,045.0,R,10.2,N,A*11\n";
    client->write("$SDDPT,5.3,0.4,*79\r\n$IIMTW,12.5,C*15\r\n$WIMWV,045.0,R,10.2,N,A*11\r\n");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(CNMEADebugLog::Path()) == lines; }));
    Click(debug);
    EXPECT_FALSE(CDataConnection::IsDebugging());
    EXPECT_EQ(Text(dialog, "debugButton"), QStringLiteral("NMEA Debug"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].owner.item, dialog) << "offered at the dialog";
    EXPECT_EQ(ReadFile(saved), lines);

    // The debug button follows the connection the chooser switches to.
    RecordedMenus menus;
    QQuickItem* connectionButton = Part(dialog, "connectionButton");
    Click(connectionButton);
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.windows[0].item, connectionButton);
    ASSERT_NE(menus.Entry("None"), nullptr);
    menus.Entry("None")->activate();
    EXPECT_EQ(CDataConnection::Current()->TypeIdentifier(), CDataConnection::kNone);
    EXPECT_FALSE(debug->isVisible());
    Close(dialog, 1);
}

} // namespace
