/*
 * Runs the screen settings dialog over a real main window and checks what its close writes to a
 * page set. The fixture builds the window from a one-page layout, opens the dialog at the current
 * page and counts the close callbacks. The tests set the text of named fields, close through the
 * dialog's frame with 0 to accept or 1 to reject, and then read the page set's name, width,
 * height, modified mark and grid columns. The distance unit decides between inches and centimetres
 * and is global, so the fixture saves it before a test and puts it back afterwards.
 */
#include "app/MessageBoxDlg.h"
#include "app/dialogs/ScreenSettingsDialog.h"
#include "core/units/Units.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/PageSet.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ostrel::test;

// One unnamed screen of 1024 x 600 hundredths of an inch, shown in a window
// of that size (the offscreen screen has 100 dots per inch).
constexpr const char* kScreen = "screen 1024 600\npage\nitem 9001 0 0 10 10 5\n";

class ScreenSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything else, as the tests change this global and TearDown needs the value
        // from before them.
        savedDistanceUnit = g_units->distanceUnit;
        g_units->distanceUnit = CUnits::kMiles;
        fixture = std::make_unique<MainWindowFixture>(kScreen);
        ASSERT_TRUE(fixture->Resize(1024, 600));
    }
    void TearDown() override
    {
        // The window goes first, so that it is gone when the unit changes back.
        fixture.reset();
        g_units->distanceUnit = savedDistanceUnit;
    }

    // Looked up on each call, so no test keeps a reference to the fixture's page set; the layout
    // must still hold its first screen.
    CDisplayViewPageSet& Screen() const { return *fixture->PageSet(0); }

    // The dialog over the current page, grown to its place; its closes are
    // counted.
    CDlg_ScreenSettings* Open()
    {
        // The callback captures the fixture, which therefore has to outlive the dialog.
        CDlg_ScreenSettings* dialog = ShowScreenSettings(fixture->model->Arrangements(), Screen(),
            VT_HWND { fixture->model->CurrentPageItem(), 0.0, 0.0 }, [this] { ++closes; });
        // Null stands both for a dialog that was not made and for one that did not finish opening,
        // so callers assert on it before they touch a field.
        return dialog && WaitOpen(dialog) ? dialog : nullptr;
    }

    static QQuickItem* Part(QQuickItem* dialog, const char* name)
    {
        QQuickItem* item = dialog->findChild<QQuickItem*>(QLatin1String(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    static std::string Text(QQuickItem* dialog, const char* name)
    {
        return Part(dialog, name)->property("text").toString().toStdString();
    }
    static void Type(QQuickItem* dialog, const char* name, const char* text)
    {
        // No key events are sent, so the field needs no focus and takes text such as "abc" whole.
        Part(dialog, name)->setProperty("text", QString::fromUtf8(text));
    }

    std::unique_ptr<MainWindowFixture> fixture;
    std::int32_t savedDistanceUnit = CUnits::kMiles;
    // Counts callbacks of accepted and rejected closes alike.
    int closes = 0;
};

TEST_F(ScreenSettings, ShowsTheSizeWithOneDecimalAndKeepsOrRoundsIt)
{
    struct Case {
        std::int32_t distanceUnit;
        const char* width;
        const char* height;
        const char* units;
        const char* typedWidth; // null leaves the field as shown
        std::uint32_t newWidth;
    };
    // 1024 hundredths are 10.24 inches, shown as 10.2, and 10.24 x 2.54 = 26.01 cm, shown as 26.0.
    // An untouched field keeps 1024 where 10.2 read back would give 1020. Edited text is rounded
    // to a hundredth of an inch: 10.256 gives 1026, blanks around it ignored, and 26.1 cm / 2.54 =
    // 10.276 inches gives 1028.
    const Case cases[] = {
        { CUnits::kMiles, "10.2", "6.0", "inch", nullptr, 1024 },
        { CUnits::kMiles, "10.2", "6.0", "inch", "10.3", 1030 },
        { CUnits::kNauticalMiles, "10.2", "6.0", "inch", " 10.256 ", 1026 },
        { CUnits::kKilometres, "26.0", "15.2", "cm", nullptr, 1024 },
        { CUnits::kMetres, "26.0", "15.2", "cm", "26.1", 1028 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedWidth ? c.typedWidth : "untouched");
        // The case before may have left another width, such as 1030, so both sizes start afresh.
        Screen().width = 1024;
        Screen().height = 600;
        // Has to be set before the dialog opens, as the fields are read as soon as it is open.
        g_units->distanceUnit = c.distanceUnit;
        CDlg_ScreenSettings* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "widthField"), c.width);
        EXPECT_EQ(Text(dialog, "heightField"), c.height);
        EXPECT_EQ(Text(dialog, "widthUnits"), c.units);
        EXPECT_EQ(Text(dialog, "heightUnits"), c.units);
        if (c.typedWidth)
            Type(dialog, "widthField", c.typedWidth);
        ASSERT_TRUE(CloseThroughFrame(dialog, 0));
        EXPECT_EQ(Screen().width, c.newWidth);
        // The height is not typed in these cases and stays exact even beside an edited width: 15.2
        // cm read back would give 598.
        EXPECT_EQ(Screen().height, 600u);
        // The name field was left as shown too, and what it shows for an unnamed screen must not
        // become its name.
        EXPECT_EQ(Screen().name, "");
    }
    EXPECT_EQ(closes, 5);
}

// An accept with a size the dialog refuses says the range and keeps the
// dialog open with every edit, the screen as it was; once the size is
// mended the accept takes them all.
TEST_F(ScreenSettings, ASizeWithoutNumberOrOutOfRangeKeepsTheDialogWithItsEditsAndSaysTheRange)
{
    struct Case {
        std::int32_t distanceUnit;
        const char* width;
        const char* height;
        const char* message;
    };
    // The two texts state the same limits: 0.51 x 2.54 = 1.295 and 125 x 2.54 = 317.5. The cases
    // lie just outside them, such as 0.5 and 126 inches or 1.2 and 318 cm, or are no usable
    // number; "nan" is among these because some number parsers take it.
    constexpr const char* kInches = "The width and height must be numbers from 0.51 to 125 inch.";
    constexpr const char* kCentimetres = "The width and height must be numbers from 1.295 to 317.5 cm.";
    const Case cases[] = {
        { CUnits::kMiles, "abc", "6.0", kInches },
        { CUnits::kMiles, "0", "6.0", kInches },
        { CUnits::kMiles, "10.2", "0.5", kInches },
        { CUnits::kMiles, "126", "6.0", kInches },
        { CUnits::kMiles, "-10", "6.0", kInches },
        { CUnits::kMiles, "nan", "6.0", kInches },
        { CUnits::kMiles, "", "6.0", kInches },
        { CUnits::kKilometres, "26.0", "1.2", kCentimetres },
        { CUnits::kKilometres, "318", "15.2", kCentimetres },
    };
    RecordedMessageBoxes messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        messages.boxes.clear();
        // Reset in each case, so that the checks below see only this dialog's callbacks.
        closes = 0;
        g_units->distanceUnit = c.distanceUnit;
        CDlg_ScreenSettings* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        // Kept as text, to put back exactly what the dialog showed once the size is refused.
        const std::string shownWidth = Text(dialog, "widthField");
        const bool ticked = dialog->adjustGrid();
        Type(dialog, "nameField", "Helm screen");
        Type(dialog, "widthField", c.width);
        Type(dialog, "heightField", c.height);
        // Set to the opposite of the kept tick, so that a refused accept that stored it would
        // show.
        Part(dialog, "adjustBox")->setProperty("checked", !ticked);
        // Invoked on the frame directly, because this accept is expected to leave the dialog open,
        // while CloseThroughFrame is used where the close must succeed.
        QMetaObject::invokeMethod(FrameOf(dialog), "accept");
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].text, c.message);
        EXPECT_FALSE(dialog->IsClosing());
        EXPECT_EQ(closes, 0);
        EXPECT_EQ(Text(dialog, "nameField"), "Helm screen");
        EXPECT_EQ(Text(dialog, "widthField"), c.width);
        EXPECT_EQ(Text(dialog, "heightField"), c.height);
        EXPECT_EQ(Part(dialog, "adjustBox")->property("checked").toBool(), !ticked);
        EXPECT_EQ(dialog->adjustGrid(), ticked) << "the tick is kept only when accepted";
        EXPECT_EQ(Screen().width, 1024u);
        EXPECT_EQ(Screen().height, 600u);
        EXPECT_EQ(Screen().name, "");
        EXPECT_FALSE(Screen().TakeModified());

        // The shown text typed again counts as unedited: in the inch cases 10.2 would otherwise
        // give 1020 and not the 1024 expected below.
        Type(dialog, "widthField", shownWidth.c_str());
        // Both texts come to 650 hundredths: 6.5 inches directly, and 16.5 / 2.54 = 6.496 inches
        // after rounding.
        Type(dialog, "heightField", c.distanceUnit == CUnits::kMiles ? "6.5" : "16.5");
        // Off again, as this accept keeps the tick for later dialogs of the run.
        Part(dialog, "adjustBox")->setProperty("checked", false);
        ASSERT_TRUE(CloseThroughFrame(dialog, 0));
        EXPECT_EQ(closes, 1);
        // Still the one box from the refusal; the mended accept raised none.
        EXPECT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(Screen().name, "Helm screen");
        EXPECT_EQ(Screen().width, 1024u);
        EXPECT_EQ(Screen().height, 650u);
        Screen().name.clear();
        Screen().height = 600;
        // Called for its effect: the accept changed the screen, and the next case expects no
        // modified mark after its refusal.
        Screen().TakeModified();
    }
}

TEST_F(ScreenSettings, ANameOtherThanTheShownOneNamesOrUnnamesTheScreen)
{
    struct Case {
        const char* before;
        const char* typed; // null leaves the field as shown
        const char* shown;
        const char* after;
    };
    // An unnamed screen shows its size as a label, 10.2 by 6.0 inches here. Left as shown, the
    // label is not stored and the name stays empty; emptying the field of a named screen removes
    // its name.
    const Case cases[] = {
        { "", nullptr, "10.2\" w x 6.0\" h", "" },
        { "", "Tablet", "10.2\" w x 6.0\" h", "Tablet" },
        { "Tablet", "", "Tablet", "" },
        { "Tablet", nullptr, "Tablet", "Tablet" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "untouched");
        Screen().name = c.before;
        CDlg_ScreenSettings* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "nameField"), c.shown);
        if (c.typed)
            Type(dialog, "nameField", c.typed);
        ASSERT_TRUE(CloseThroughFrame(dialog, 0));
        EXPECT_EQ(Screen().name, c.after);
        // Naming the screen leaves its exact width, not the rounded 10.2 of the field.
        EXPECT_EQ(Screen().width, 1024u);
    }
}

TEST_F(ScreenSettings, AdjustingGridsStaysTickedForTheRunAndRegridsThePages)
{
    CDisplayView& page = *Screen().Pages().at(0);
    // The count before any change, which both accepts below are measured against.
    const std::int32_t columns = page.Arrangement().Columns();

    CDlg_ScreenSettings* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Part(dialog, "adjustBox")->property("checked").toBool());
    // 20.5 inches are 2050 hundredths, about twice the width, yet without the tick the page keeps
    // its columns.
    Type(dialog, "widthField", "20.5");
    ASSERT_TRUE(CloseThroughFrame(dialog, 0));
    EXPECT_EQ(Screen().width, 2050u);
    EXPECT_EQ(page.Arrangement().Columns(), columns);

    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // No size is edited this time, so the tick alone makes the page take more columns for the
    // width stored before.
    Part(dialog, "adjustBox")->setProperty("checked", true);
    ASSERT_TRUE(CloseThroughFrame(dialog, 0));
    EXPECT_GT(page.Arrangement().Columns(), columns);
    EXPECT_TRUE(Screen().TakeModified());

    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Part(dialog, "adjustBox")->property("checked").toBool());
    // The tick outlives the dialog, so it is accepted as off and read once more; otherwise later
    // tests of the run would start with it on.
    Part(dialog, "adjustBox")->setProperty("checked", false);
    ASSERT_TRUE(CloseThroughFrame(dialog, 0));
    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Part(dialog, "adjustBox")->property("checked").toBool());
    ASSERT_TRUE(CloseThroughFrame(dialog, 1));
}

TEST_F(ScreenSettings, RejectChangesNothingAndStillCallsBack)
{
    CDisplayView& page = *Screen().Pages().at(0);
    const std::int32_t columns = page.Arrangement().Columns();
    CDlg_ScreenSettings* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Type(dialog, "nameField", "Tablet");
    Type(dialog, "widthField", "20.5");
    // The edits are ones an accept would take, so only the reject can account for the unchanged
    // screen.
    Part(dialog, "adjustBox")->setProperty("checked", true);
    ASSERT_TRUE(CloseThroughFrame(dialog, 1));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Screen().name, "");
    EXPECT_EQ(Screen().width, 1024u);
    EXPECT_EQ(page.Arrangement().Columns(), columns);
    EXPECT_FALSE(Screen().TakeModified());
}

// The pages list may lose the screen while the dialog is open (a layout
// loaded over it): the dialog then leaves it alone.
TEST_F(ScreenSettings, AScreenGoneBeforeTheCloseIsLeftAlone)
{
    fixture->model->Arrangements().NewPageSetForWindow();
    ASSERT_EQ(fixture->model->Arrangements().PageSets().size(), 2u);
    // Dangles once the screen is deleted below, so it is not used after that.
    CDisplayViewPageSet* gone = fixture->PageSet(1);
    CDlg_ScreenSettings* dialog = ShowScreenSettings(fixture->model->Arrangements(), *gone,
        VT_HWND { fixture->model->CurrentPageItem(), 0.0, 0.0 }, [this] { ++closes; });
    ASSERT_TRUE(dialog && WaitOpen(dialog));
    // A valid size, so that the accept gets as far as wanting to write it.
    Type(dialog, "widthField", "20.5");
    fixture->model->Arrangements().DeletePageSet(gone);
    ASSERT_TRUE(CloseThroughFrame(dialog, 0));
    EXPECT_EQ(closes, 1);
}

// The dialog keeps its screen by serial and its owner guarded. Its owner
// gone (the pages list's row it was opened at), the message about a refused
// size shows at the main window; its screen gone, a screen made in its
// place (at its address, as a release build may give it) is left alone.
TEST_F(ScreenSettings, TheOwnerAndTheScreenMayGoWhileTheDialogIsOpen)
{
    // Real message boxes are needed here, as the test looks for one in the window and checks its
    // parent; the handler is removed at the end.
    InstallMessageBoxes();
    CDisplayViewArrangementSet& layout = fixture->model->Arrangements();
    struct Case {
        const char* what;
        bool screenGoes;
    };
    const Case cases[] = { { "the owner gone", false }, { "the owner and the screen gone", true } };
    // A screen besides the one shown.
    const auto addScreen = [&layout] {
        std::vector<std::unique_ptr<CDisplayViewPageSet>> added;
        added.push_back(std::make_unique<CDisplayViewPageSet>(&layout));
        layout.AdoptPageSets(added);
        // The layout owns the screen; the pointer holds until DeletePageSet is called for it.
        return layout.PageSets().back().get();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDisplayViewPageSet* screen = addScreen();
        // Kept only for comparing after the screen is deleted; it is never dereferenced.
        const void* address = screen;
        auto owner = std::make_unique<QQuickItem>(fixture->model->CurrentPageItem());
        CDlg_ScreenSettings* dialog
            = ShowScreenSettings(layout, *screen, VT_HWND { owner.get(), 0.0, 0.0 }, [this] { ++closes; });
        ASSERT_TRUE(dialog && WaitOpen(dialog));
        // Text the dialog refuses, so an accept raises a message if it still finds its screen.
        Type(dialog, "widthField", "no number");
        owner.reset();
        if (c.screenGoes) {
            layout.DeletePageSet(screen);
            // Adds screens until one lands at the deleted screen's address or the list is full. A
            // dialog that compared pointers would take that one for its own.
            while (layout.PageSets().size() < CDisplayViewArrangementSet::kMaxPageSets && addScreen() != address) { }
        }
        // Taken after the screens were added, so any difference later comes from the accept.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
        for (const auto& each : layout.PageSets())
            sizes.emplace_back(each->width, each->height);

        // Turns null when the dialog is destroyed, so the wait below can follow it to its end.
        const QPointer<QQuickItem> closing(dialog);
        QMetaObject::invokeMethod(FrameOf(dialog), "accept");
        CMessageBoxDlg* refusal = nullptr;
        for (CMessageBoxDlg* box : fixture->window->findChildren<CMessageBoxDlg*>()) {
            // A box on its way out may still be a child of the window, so closing ones are passed
            // over.
            if (!box->IsClosing() && box->title == QStringLiteral("Edit Screen Layout"))
                refusal = box;
        }
        if (c.screenGoes) {
            EXPECT_EQ(refusal, nullptr) << "nothing applied to another screen";
            // Without its screen the dialog closes on accept, although its width is still no
            // number.
            ASSERT_TRUE(WaitGone(closing));
        } else {
            ASSERT_NE(refusal, nullptr);
            EXPECT_EQ(refusal->parentItem(), fixture->Item("dlgParent"));
            ASSERT_TRUE(CloseThroughFrame(refusal, 0));
            EXPECT_FALSE(dialog->IsClosing());
            // Rejected, because the field still holds the text that an accept would refuse.
            ASSERT_TRUE(CloseThroughFrame(dialog, 1));
        }
        std::vector<std::pair<std::uint32_t, std::uint32_t>> after;
        for (const auto& each : layout.PageSets())
            after.emplace_back(each->width, each->height);
        EXPECT_EQ(after, sizes);
        // Removes screens from the back until the one the window shows is left, so the next case
        // has room to add its own.
        while (layout.PageSets().size() > 1)
            layout.DeletePageSet(layout.PageSets().back().get());
    }
    SetMessageBox3Handler(nullptr);
}

} // namespace
