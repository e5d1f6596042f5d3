/*
 * Opens the icon, line appearance, rename and altitude dialogs in a main window, works their QML
 * parts by object name and checks what comes back. Open takes a callback that sets up the dialog;
 * Close takes a code, 0 to accept and 1 to reject. Results arrive through the dialog's onDone
 * callback, or for the altitude dialog as changes to the own ship, which all tests share. The
 * odometer, static text and altitude openers are handlers that outlive a test, so a test that
 * installs one sets it back to null.
 */
#include "app/dialogs/AltitudeDialog.h"
#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/PaintedIcon.h"
#include "app/dialogs/PickerDialogs.h"
#include "app/dialogs/RenameDialog.h"
#include "core/settings/GlobalSettingsType.h"
#include "core/units/Units.h"
#include "displayviews/items/SimpleItems.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "shell/ActionSheetMenu.h"
#include "tests/app/DialogWindowTest.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// The main window with the pickers, rename and altitude dialogs opened on
// its page.
class EditPickers : public DialogWindowTest {
protected:
    static std::vector<QQuickItem*> ColourButtons(QQuickItem* dialog) { return Parts(dialog, "colourButton"); }

    static int BorderedButtons(QQuickItem* dialog)
    {
        int bordered = 0;
        // border is a grouped QML property, an object of its own, so its width takes a second
        // lookup. The comparison binds before +=, so a button adds 1 or 0 and not its border's
        // width.
        for (QQuickItem* button : ColourButtons(dialog))
            bordered += button->property("border").value<QObject*>()->property("width").toInt() > 0;
        return bordered;
    }
};

TEST_F(EditPickers, IconPickerListsTheIconTableAndStartsAtTheOpenersIndex)
{
    const QStringList icons = CDlg_icon::getIconList();
    ASSERT_EQ(icons.size(), 33);
    EXPECT_EQ(icons.indexOf(QStringLiteral("Anchor")), 5);
    EXPECT_EQ(icons.last(), QStringLiteral("None"));

    for (const auto& [index, name] : { std::pair { 5, "Anchor" }, std::pair { 0, "Flag" } }) {
        CDlg_icon* dialog = Open<CDlg_icon>([index = index](CDlg_icon& d) {
            d.setSelectedColor(QColor(255, 0, 0));
            // Index 0 is left unset, so the second case checks the default: a dialog that is given
            // no index starts at the first icon, Flag.
            if (index)
                d.setIconIndex(index);
        });
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Part(dialog, "iconCombo")->property("currentIndex").toInt(), index);
        auto* preview = Part<CPaintedIcon>(dialog, "iconPreview");
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->iconName(), QLatin1String(name));
        EXPECT_FALSE(preview->Image().isNull()) << name << " drawn in the colour";
        Close(dialog, 1);
    }
}

// The list reads as words; the chosen icon is still the table's name.
TEST_F(EditPickers, IconPickerListsReadableNamesAndChoosesTheIconBehindThem)
{
    const QStringList icons = CDlg_icon::getIconList();
    const QStringList labels = CDlg_icon::iconLabels();
    // The lists run in parallel, label i belonging to icon i. The names looked up below have to be
    // in the icon list, because indexOf gives -1 for a missing one.
    ASSERT_EQ(labels.size(), icons.size());
    const std::pair<const char*, const char*> shown[] = { { "Buoy_can", "Can buoy" }, { "G_pin", "Map pin" },
        { "First_aid", "First aid" }, { "Anchor", "Anchor" }, { "None", "No icon" } };
    for (const auto& [name, label] : shown)
        EXPECT_EQ(labels[icons.indexOf(QLatin1String(name))], QLatin1String(label)) << name;
    for (const QString& label : labels)
        EXPECT_FALSE(label.contains(QLatin1Char('_'))) << label.toStdString();

    const int canBuoy = int(icons.indexOf(QStringLiteral("Buoy_can")));
    CDlg_icon* dialog = Open<CDlg_icon>([&](CDlg_icon& d) { d.setIconIndex(canBuoy); });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Part(dialog, "iconCombo")->property("currentText").toString(), QStringLiteral("Can buoy"));
    EXPECT_EQ(Part<CPaintedIcon>(dialog, "iconPreview")->iconName(), QStringLiteral("Buoy_can"));
    Close(dialog, 1);
}

TEST_F(EditPickers, ColourGridsBorderTheButtonsSimilarToTheSelectedColour)
{
    // Against the grid's pure red, F5 is 10 steps of 255 away, (10/255)^2 = 0.00154, and still
    // counts as similar; F4 is 11 away, (11/255)^2 = 0.00186, and does not. The similarity limit
    // therefore lies between these two. An invalid QColor, meaning no selection, has to border
    // nothing.
    struct Case {
        QColor selected;
        int bordered; // of the icon grid's buttons
    };
    // Squares of the differences: 0, 0.00154, 0.00186.
    const Case cases[]
        = { { QColor("#FF0000"), 1 }, { QColor("#F50000"), 1 }, { QColor("#F40000"), 0 }, { QColor(), 0 } };
    for (const Case& c : cases) {
        CDlg_icon* dialog = Open<CDlg_icon>([&](CDlg_icon& d) { d.setSelectedColor(c.selected); });
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(ColourButtons(dialog).size(), 25u);
        EXPECT_EQ(BorderedButtons(dialog), c.bordered) << c.selected.name().toStdString();
        Close(dialog, 1);
    }

    CDlg_line_appearance* lines
        = Open<CDlg_line_appearance>([](CDlg_line_appearance& d) { d.setSelectedColor(QColor(0, 0, 0)); });
    ASSERT_NE(lines, nullptr);
    const std::vector<QQuickItem*> buttons = ColourButtons(lines);
    ASSERT_EQ(buttons.size(), 30u);
    EXPECT_EQ(BorderedButtons(lines), 1) << "the black of the greys";
    Click(buttons.front());
    EXPECT_EQ(lines->selectedColor(), QColor(255, 0, 0)) << "a click selects the button's colour";
    EXPECT_EQ(BorderedButtons(lines), 1);
    Close(lines, 1);
}

TEST_F(EditPickers, AcceptWritesTheControlsAndReportsTrueRejectReportsFalse)
{
    const QColor offGrid(0x12, 0x34, 0x56);
    for (int code : { 0, 1 }) {
        // The optional tells a callback that did not run (empty) from one that reported false;
        // with a plain bool a reject could pass without any report.
        std::optional<bool> icon;
        CDlg_icon* iconDialog = Open<CDlg_icon>([&](CDlg_icon& d) {
            d.setSelectedColor(offGrid);
            d.onDone = [&](bool accepted) { icon = accepted; };
        });
        ASSERT_NE(iconDialog, nullptr);
        EXPECT_EQ(BorderedButtons(iconDialog), 0);
        Part(iconDialog, "iconCombo")->setProperty("currentIndex", 7);
        Close(iconDialog, code);
        EXPECT_EQ(icon, code == 0);

        std::optional<bool> line;
        std::optional<std::tuple<QColor, int, double, double>> chosen;
        CDlg_line_appearance* lineDialog = Open<CDlg_line_appearance>([&](CDlg_line_appearance& d) {
            d.setSelectedColor(offGrid);
            d.setLineStyle(0);
            d.setLineThickness(3.0);
            d.setLineOpacity(0.5);
            // The values are copied out while the callback runs, because the dialog may be gone
            // once Close returns.
            d.onDone = [&](bool accepted) {
                line = accepted;
                chosen = std::tuple { d.selectedColor(), d.lineStyle(), d.lineThickness(), d.lineOpacity() };
            };
        });
        ASSERT_NE(lineDialog, nullptr);
        // Style goes from 0 to 1 and thickness from 3.0 to 6.0, while opacity is left alone: an
        // accept has to return both new values and the 0.5 set at opening.
        Part(lineDialog, "styleCombo")->setProperty("currentIndex", 1);
        Part(lineDialog, "thicknessSlider")->setProperty("value", 6.0);
        Close(lineDialog, code);
        EXPECT_EQ(line, code == 0);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(std::get<0>(*chosen), offGrid) << "an off-grid colour survives";
        if (code == 0) {
            EXPECT_EQ(std::get<1>(*chosen), 1);
            EXPECT_DOUBLE_EQ(std::get<2>(*chosen), 6.0);
            EXPECT_DOUBLE_EQ(std::get<3>(*chosen), 0.5);
        }
    }
}

TEST_F(EditPickers, LineStyleMinusOneShowsOnlyTheColourGrid)
{
    for (int style : { -1, 2 }) {
        CDlg_line_appearance* dialog
            = Open<CDlg_line_appearance>([style](CDlg_line_appearance& d) { d.setLineStyle(style); });
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Part(dialog, "lineControls")->isVisible(), style >= 0) << style;
        EXPECT_TRUE(ColourButtons(dialog).front()->isVisible());
        Close(dialog, 1);
    }
}

TEST_F(EditPickers, RenameReportsTheAcceptedNameOrTheOpeningOne)
{
    // The cases are accept after typing, reject after typing, and accept untouched. The last name
    // holds the UTF-8 bytes C3 BC, which must survive the way into QString and back; the r after
    // them is no hex digit, so the escape ends there.
    struct Case {
        std::string opening;
        const char* typed; // nullptr: left as opened
        int code;
        std::string reported;
    };
    const Case cases[] = {
        { "Log 1", "Log 2", 0, "Log 2" },
        { "Log 1", "Log 2", 1, "Log 1" },
        { "Z\xc3\xbcrich", nullptr, 0, "Z\xc3\xbcrich" },
    };
    for (const Case& c : cases) {
        // A vector and not a single string, so that the comparison also fails when onDone runs
        // twice or not at all.
        std::vector<std::string> reports;
        CDlg_Rename* dialog = Open<CDlg_Rename>([&](CDlg_Rename& d) {
            d.name = QString::fromStdString(c.opening);
            d.onDone = [&](const std::string& name) { reports.push_back(name); };
        });
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(Part(dialog, "renameMessage")->isVisible()) << "no message";
        if (c.typed)
            Type(Part(dialog, "renameField"), QString::fromUtf8(c.typed));
        QPointer<QQuickItem> closing(dialog);
        if (c.code == 0)
            QTest::keyClick(fixture->window, Qt::Key_Return);
        else
            Close(dialog, c.code);
        // The QPointer turns null when the dialog is destroyed; waiting for that keeps the closing
        // dialog apart from the one the next case opens.
        EXPECT_TRUE(WaitGone(closing));
        EXPECT_EQ(reports, std::vector<std::string> { c.reported }) << c.opening << " code " << c.code;
    }
}

TEST_F(EditPickers, OdometerDialogAsksForTheNameOnceInstalled)
{
    std::vector<std::string> reports;
    const auto done = [&](const std::string& name) { reports.push_back(name); };
    COverlayGPSPosition::ShowOdometerDialog("Trip", {}, done);
    EXPECT_EQ(fixture->window->findChild<CDlg_Rename*>(), nullptr) << "nothing before installing";

    InstallOdometerDialog();
    COverlayGPSPosition::ShowOdometerDialog("Trip", {}, done);
    // Taken out right after use, before the first ASSERT that could leave the test early, so the
    // handler does not stay for later tests. The open dialog works on without it.
    SetOdometerDialogHandler(nullptr);
    auto* dialog = fixture->window->findChild<CDlg_Rename*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitOpen(dialog));
    EXPECT_EQ(dialog->title, QStringLiteral("Rename"));
    EXPECT_EQ(Part(dialog, "renameMessage")->property("text").toString(), QStringLiteral("Name of this odometer"));
    EXPECT_TRUE(Part(dialog, "renameMessage")->isVisible());
    QQuickItem* field = Part(dialog, "renameField");
    QQuickItem* clear = Part(dialog, "clearButton");
    // The clear button's visibility depends on the field having both focus and text, so the focus
    // has to arrive before the button is checked.
    ASSERT_TRUE(WaitUntil([field] { return field->hasActiveFocus(); }));
    EXPECT_TRUE(clear->isVisible()) << "text in the focused field";
    Click(clear);
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(field->hasActiveFocus());
    Type(field, QStringLiteral("Trip 2"));
    Close(dialog, 0);
    EXPECT_EQ(reports, std::vector<std::string> { "Trip 2" });
}

TEST_F(EditPickers, StaticTextIsChangedInTheRenameDialogOnceInstalled)
{
    // Declared before the item and so destroyed after it: the item changes these settings, as the
    // check of settings.text below shows.
    CDisplayViewStaticText::CSettings settings;
    const std::unique_ptr<CDisplayView::CItem> item(settings.CreateItem(nullptr));
    // Each call builds a new menu, activates its entry and drops the menu on return. The returned
    // pointer therefore serves to be compared with null and must not be followed.
    const auto changeText = [&item]() -> CActionSheetItem* {
        CMenuTree menu(std::string(), nullptr);
        item->addEditMenus(menu, {});
        EXPECT_LE(menu.root.ChildCount(), 1);
        if (menu.root.ChildCount() == 0)
            return nullptr;
        auto* entry = dynamic_cast<CActionSheetItem*>(menu.root.children.front());
        EXPECT_EQ(entry->text, "Change Text");
        entry->activate();
        return entry;
    };
    EXPECT_EQ(changeText(), nullptr) << "no entry before installing";

    InstallStaticTextDialog();
    struct Step {
        const char* typed;
        const char* kept;
    };
    // The second step accepts an empty text, which is not taken over: the settings keep the first
    // step's text.
    const Step steps[] = { { "Harbour office", "Harbour office" }, { "", "Harbour office" } };
    std::string opening = "Custom Text";
    for (const Step& step : steps) {
        ASSERT_NE(changeText(), nullptr);
        auto* dialog = fixture->window->findChild<CDlg_Rename*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitOpen(dialog));
        EXPECT_EQ(dialog->title, QStringLiteral("Change text"));
        EXPECT_EQ(Part(dialog, "renameField")->property("text").toString(), QString::fromStdString(opening));
        // Emptied first because typing nothing, as the second step does, would leave the opening
        // text in place.
        Part(dialog, "renameField")->setProperty("text", QString());
        Type(Part(dialog, "renameField"), QString::fromUtf8(step.typed));
        QPointer<QQuickItem> closing(dialog);
        Close(dialog, 0);
        EXPECT_TRUE(WaitGone(closing));
        EXPECT_EQ(settings.text, step.kept) << step.typed;
        opening = step.kept;
    }
    SetStaticTextDialogHandler(nullptr);
}

// The own ship's altitude state in feet, restored afterwards.
class AltitudeDialog : public EditPickers {
protected:
    void SetUp() override
    {
        EditPickers::SetUp();
        g_units->heightUnit = CUnits::kHeightFeet;
        // The arguments are the GPS time constant in seconds, the mode, the altitude in metres and
        // the pressure time constant. The 90 seconds matter: they are 1.5 minutes, which the
        // dialog cannot show in whole minutes.
        OwnShip().SetAltitudeOptions(90.0, CDataAltitude::kGPSSmoothed, 0.0, 30.0);
    }
    void TearDown() override
    {
        OwnShip().SetAltitudeOptions(0.0, CDataAltitude::kOff, 0.0, 0.0);
        // Altitude and offset are written after SetAltitudeOptions, since that call takes an
        // altitude itself and would replace the unknown one with 0.
        OwnShip().altitude = kNoHeight;
        OwnShip().offset = 0.0;
        g_units->heightUnit = CUnits::kHeightFeet;
        EditPickers::TearDown();
    }

    // Opens the dialog as the settings page does, through the installed
    // opener.
    CDlgAltitudeSettings* OpenDialog()
    {
        InstallAltitudeDialog();
        ShowAltitudeDialog({});
        SetAltitudeDialogHandler(nullptr);
        auto* dialog = fixture->window->findChild<CDlgAltitudeSettings*>();
        // ASSERT_NE needs a function that returns void, so a missing dialog is recorded here and
        // the null is passed on; callers assert on it before they touch a part.
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(WaitOpen(dialog));
        }
        return dialog;
    }
};

TEST_F(AltitudeDialog, AcceptWritesOnlyTheEditedFields)
{
    // 100 m shows as 328, from 100 * 3.281 = 328.1, and 90 s as 2, from 1.5 minutes rounded.
    // Writing the shown texts back would store 328 / 3.281 = 99.97 m and 120 s. An edited 330
    // becomes 330 / 3.281 = 100.58 m, and an edited 3 becomes 3 * 60 = 180 s.
    struct Case {
        const char* altitudeText; // nullptr: left as shown
        const char* gpsText;
        double metres;
        double tolerance;
        double gpsSeconds;
    };
    // Unedited fields keep the exact values, not 328 / 3.281 and 2 minutes.
    const Case cases[] = {
        { nullptr, nullptr, 100.0, 1e-9, 90.0 },
        { "330", nullptr, 100.58, 0.005, 90.0 },
        { nullptr, "3", 100.0, 1e-9, 180.0 },
    };
    for (const Case& c : cases) {
        OwnShip().SetAltitudeOptions(90.0, CDataAltitude::kGPSSmoothed, 100.0, 30.0);
        ASSERT_DOUBLE_EQ(OwnShip().altitude, 100.0);
        CDlgAltitudeSettings* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Part(dialog, "altitudeField")->property("text").toString(), QStringLiteral("328"));
        EXPECT_EQ(Part(dialog, "gpsField")->property("text").toString(), QStringLiteral("2")) << "1.5 minutes";
        EXPECT_TRUE(Part(dialog, "mode2")->property("checked").toBool());
        EXPECT_FALSE(Part(dialog, "mode1")->isVisible()) << "no barometer";
        if (c.altitudeText)
            Type(Part(dialog, "altitudeField"), QLatin1String(c.altitudeText));
        if (c.gpsText)
            Type(Part(dialog, "gpsField"), QLatin1String(c.gpsText));
        Close(dialog, 0);
        EXPECT_NEAR(OwnShip().altitude, c.metres, c.tolerance) << (c.altitudeText ? c.altitudeText : "unedited");
        EXPECT_DOUBLE_EQ(OwnShip().timeConstant, c.gpsSeconds);
        EXPECT_EQ(OwnShip().mode, CDataAltitude::kGPSSmoothed);
    }
}

// A text that is not a finite number in range keeps the field's value, as
// the own ship's file refuses values that are not finite.
TEST_F(AltitudeDialog, AFieldThatIsNoNumberInRangeKeepsItsValue)
{
    const char* const fields[] = { "altitudeField", "gpsField" };
    // In turn: no number, a decimal comma, overflow beyond a double in both directions, nothing,
    // blanks, and two finite numbers out of range. Both fields have to refuse all of them, so
    // -5000 is too low as feet and as minutes.
    const char* const texts[] = { "abc", "1,5", "1e999", "-1e999", "", "  ", "99999999", "-5000" };
    for (const char* field : fields) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(field) + " \"" + text + '"');
            OwnShip().SetAltitudeOptions(90.0, CDataAltitude::kGPSSmoothed, 100.0, 30.0);
            CDlgAltitudeSettings* dialog = OpenDialog();
            ASSERT_NE(dialog, nullptr);
            // Set as a property and not typed, so the text reaches the dialog even if the field
            // would refuse such keys.
            Part(dialog, field)->setProperty("text", QString::fromLatin1(text));
            Close(dialog, 0);
            EXPECT_DOUBLE_EQ(OwnShip().altitude, 100.0);
            EXPECT_DOUBLE_EQ(OwnShip().timeConstant, 90.0);
            EXPECT_DOUBLE_EQ(OwnShip().pressureTimeConstant, 30.0);
        }
    }
}

TEST_F(AltitudeDialog, RejectChangesNothingAndAnUnknownAltitudeShowsZero)
{
    // SetUp stored an altitude of 0, which would also read "0"; it is replaced so that the 0 shown
    // below stands for an unknown altitude.
    OwnShip().altitude = kNoHeight;
    OwnShip().lastGPSAltitude = -9999.0;
    CDlgAltitudeSettings* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Part(dialog, "altitudeField")->property("text").toString(), QStringLiteral("0"));
    EXPECT_EQ(dialog->altitudeUnits(), QStringLiteral("ft"));
    // The click changes the dialog's own mode at once, but the own ship's mode waits for an
    // accept, so the reject leaves it at smoothed GPS.
    Click(Part(dialog, "mode4"));
    EXPECT_EQ(dialog->property("mode").toInt(), 4);
    Close(dialog, 1);
    EXPECT_EQ(OwnShip().mode, CDataAltitude::kGPSSmoothed);
    EXPECT_DOUBLE_EQ(OwnShip().timeConstant, 90.0);
}

// A new own ship blends GPS and barometer, which without a barometer is the
// GPS alone, and has no smoothing times yet.
TEST_F(AltitudeDialog, TheFactoryStateShowsGPSOnlyAndNoSmoothing)
{
    const CDataAltitude factory;
    OwnShip().mode = factory.mode;
    OwnShip().timeConstant = factory.timeConstant;
    OwnShip().pressureTimeConstant = factory.pressureTimeConstant;
    CDlgAltitudeSettings* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Part(dialog, "mode2")->property("checked").toBool());
    EXPECT_TRUE(Part(dialog, "gpsField")->isEnabled());
    EXPECT_EQ(Part(dialog, "gpsField")->property("text").toString(), QStringLiteral("0"));
    EXPECT_EQ(Part(dialog, "baroField")->property("text").toString(), QStringLiteral("0"));
    Close(dialog, 0);
    // mode2 was shown as checked, but storing it on accept would turn the blend into plain GPS, so
    // an unedited mode has to stay as it was.
    EXPECT_EQ(OwnShip().mode, CDataAltitude::kBlend) << "unedited";
    EXPECT_DOUBLE_EQ(OwnShip().timeConstant, factory.timeConstant);
}

TEST_F(AltitudeDialog, TheAltitudeOptionsPageOpensTheDialog)
{
    CGlobalSettingsType* page = CGlobalSettingsType::First();
    while (page && page->Title() != "Altitude Options")
        page = page->Next();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Number(), 40);
    // The page itself has to bring up the dialog; this test installs no opener before the call.
    page->showDialog({});
    auto* dialog = fixture->window->findChild<CDlgAltitudeSettings*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitOpen(dialog));
    Close(dialog, 1);
}

} // namespace
