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

#include <memory>
#include <string>

namespace {

using namespace ostrel::test;

// One unnamed screen of 1024 x 600 hundredths of an inch, shown in a window
// of that size (the offscreen screen has 100 dots per inch).
constexpr const char* kScreen = "screen 1024 600\npage\nitem 9001 0 0 10 10 5\n";

class ScreenSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDistanceUnit = g_units->distanceUnit;
        g_units->distanceUnit = CUnits::kMiles;
        fixture = std::make_unique<MainWindowFixture>(kScreen);
        ASSERT_TRUE(fixture->Resize(1024, 600));
    }
    void TearDown() override
    {
        fixture.reset();
        g_units->distanceUnit = savedDistanceUnit;
    }

    CDisplayViewPageSet& Screen() const { return *fixture->PageSet(0); }

    // The dialog over the current page, grown to its place; its closes are
    // counted.
    CDlg_ScreenSettings* Open()
    {
        CDlg_ScreenSettings* dialog = ShowScreenSettings(fixture->model->Arrangements(), Screen(),
            VT_HWND { fixture->model->CurrentPageItem(), 0.0, 0.0 }, [this] { ++closes; });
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
        Part(dialog, name)->setProperty("text", QString::fromUtf8(text));
    }

    std::unique_ptr<MainWindowFixture> fixture;
    std::int32_t savedDistanceUnit = CUnits::kMiles;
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
    const Case cases[] = {
        { CUnits::kMiles, "10.2", "6.0", "inch", nullptr, 1024 },
        { CUnits::kMiles, "10.2", "6.0", "inch", "10.3", 1030 },
        { CUnits::kNauticalMiles, "10.2", "6.0", "inch", " 10.256 ", 1026 },
        { CUnits::kKilometres, "26.0", "15.2", "cm", nullptr, 1024 },
        { CUnits::kMetres, "26.0", "15.2", "cm", "26.1", 1028 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedWidth ? c.typedWidth : "untouched");
        Screen().width = 1024;
        Screen().height = 600;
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
        EXPECT_EQ(Screen().height, 600u);
        EXPECT_EQ(Screen().name, "");
    }
    EXPECT_EQ(closes, 5);
}

TEST_F(ScreenSettings, ASizeWithoutNumberOrOutOfRangeKeepsTheScreenAndSaysTheRange)
{
    struct Case {
        std::int32_t distanceUnit;
        const char* width;
        const char* height;
        const char* message;
    };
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
        g_units->distanceUnit = c.distanceUnit;
        CDlg_ScreenSettings* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        Type(dialog, "nameField", "Tablet");
        Type(dialog, "widthField", c.width);
        Type(dialog, "heightField", c.height);
        Part(dialog, "adjustBox")->setProperty("checked", true);
        ASSERT_TRUE(CloseThroughFrame(dialog, 0));
        EXPECT_EQ(Screen().width, 1024u);
        EXPECT_EQ(Screen().height, 600u);
        EXPECT_EQ(Screen().name, "");
        EXPECT_FALSE(Screen().TakeModified());
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].text, c.message);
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
        EXPECT_EQ(Screen().width, 1024u);
    }
}

TEST_F(ScreenSettings, AdjustingGridsStaysTickedForTheRunAndRegridsThePages)
{
    CDisplayView& page = *Screen().Pages().at(0);
    const std::int32_t columns = page.Arrangement().Columns();

    CDlg_ScreenSettings* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Part(dialog, "adjustBox")->property("checked").toBool());
    Type(dialog, "widthField", "20.5");
    ASSERT_TRUE(CloseThroughFrame(dialog, 0));
    EXPECT_EQ(Screen().width, 2050u);
    EXPECT_EQ(page.Arrangement().Columns(), columns);

    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Part(dialog, "adjustBox")->setProperty("checked", true);
    ASSERT_TRUE(CloseThroughFrame(dialog, 0));
    EXPECT_GT(page.Arrangement().Columns(), columns);
    EXPECT_TRUE(Screen().TakeModified());

    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Part(dialog, "adjustBox")->property("checked").toBool());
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
    CDisplayViewPageSet* gone = fixture->PageSet(1);
    CDlg_ScreenSettings* dialog = ShowScreenSettings(fixture->model->Arrangements(), *gone,
        VT_HWND { fixture->model->CurrentPageItem(), 0.0, 0.0 }, [this] { ++closes; });
    ASSERT_TRUE(dialog && WaitOpen(dialog));
    Type(dialog, "widthField", "20.5");
    fixture->model->Arrangements().DeletePageSet(gone);
    ASSERT_TRUE(CloseThroughFrame(dialog, 0));
    EXPECT_EQ(closes, 1);
}

} // namespace
