// The items of the "Other" group in recording windows: the battery over
// records on its channel and over a folder of power supplies, the static
// text with its text dialog, the hint and the blank.

#include "displayviews/items/SimpleItems.h"

#include "core/heartbeat/Heartbeat.h"
#include "instruments/device/DeviceBattery.h"
#include "platform/Folders.h"
#include "shell/ActionSheetMenu.h"
#include "tests/displayviews/PageFixture.h"
#include "tests/support/FakePowerSupplies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// Counts the states published on the battery's channel.
class BatteryRecords final : public Listener<DeviceBatteryState> {
public:
    // Keeps a copy of each record, so a later change to the battery's shared state leaves the
    // recorded ones as they were published.
    void OnUpdate(DeviceBatteryState& battery) override { published.push_back(battery); }
    std::vector<DeviceBatteryState> published;
};

// A page with room for one battery item, over a battery state that starts out unread.
class BatteryItem : public ::testing::Test {
protected:
    // The current state is shared by the whole process and a new item shows it at once, so it is
    // cleared on both sides of a test; otherwise a level left by one test would appear in the
    // next.
    void SetUp() override { CurrentBatteryState() = {}; }
    void TearDown() override { CurrentBatteryState() = {}; }

    // Places the battery item, shows the page and returns the item's window. Whatever the item
    // should find at its creation, such as a current state, has to be set before the call. The
    // window belongs to the live item, so the reference is good only while the page is shown.
    RecordingWindow& Show()
    {
        settings = &fixture.Add(Placed<CDisplayViewBattery::CSettings>(0, 0, 10, 20));
        fixture.Show(640, 320);
        return *fixture.factory.WindowOf(fixture.Live(*settings));
    }

    PageFixture fixture { 640, 320 };
    CDisplayView::CItemSettings* settings = nullptr;
};

TEST_F(BatteryItem, ShowsEachStateWithItsLevelInWholePercent)
{
    RecordingWindow& window = Show();
    EXPECT_EQ(window.title, "Battery unknown") << "nothing read yet";
    EXPECT_EQ(window.value, "");

    struct Step {
        std::uint32_t state;
        float level;
        const char* title;
        const char* value;
    };
    // The rows share one window and their order matters: an unknown state changes only the title,
    // so state 0 keeps the 7% of the row before and state 7 the 100%. The level is cut, not
    // rounded: 0.456 gives 45%. As floats, 0.45 and 0.29 lie just below their decimal values, so
    // cutting their product with 100 in double would give 44% and 28%. A full battery reads 100%
    // even at level 0.2, levels outside 0 to 1 are clamped, and a NaN shows 0%.
    const Step steps[] = {
        { 1, 0.456f, "Battery discharging", "45%" },
        { 1, 0.45f, "Battery discharging", "45%" },
        { 1, 0.29f, "Battery discharging", "29%" },
        { 2, 0.07f, "Battery charging", "7%" },
        { 0, 0.9f, "Battery unknown", "7%" },
        { 3, 0.2f, "Battery full", "100%" },
        { 7, 0.5f, "Battery unknown", "100%" },
        { 2, 1.0f, "Battery charging", "100%" },
        { 1, 0.0f, "Battery discharging", "0%" },
        { 1, 1.5f, "Battery discharging", "100%" },
        { 1, -0.2f, "Battery discharging", "0%" },
        { 1, std::numeric_limits<float>::quiet_NaN(), "Battery discharging", "0%" },
    };
    for (const Step& step : steps) {
        DeviceBatteryState battery { step.state, step.level };
        Listener<DeviceBatteryState>::Publish(battery);
        EXPECT_EQ(window.title, step.title) << step.state << " " << step.level;
        EXPECT_EQ(window.value, step.value) << step.state << " " << step.level;
    }

    // Hiding the page ends the live item, the only listener in this test, so the channel must be
    // left empty.
    fixture.page->Hide();
    EXPECT_EQ(Listener<DeviceBatteryState>::Channel(), nullptr) << "the item left the channel";
}

TEST_F(BatteryItem, ANewItemShowsTheCurrentStateAtOnce)
{
    // Set before the item exists and never published, so the texts below can come only from the
    // item reading the current state when it is made.
    CurrentBatteryState() = { DeviceBatteryState::kCharging, 0.5f };
    RecordingWindow& window = Show();
    EXPECT_EQ(window.title, "Battery charging");
    EXPECT_EQ(window.value, "50%");
}

TEST_F(BatteryItem, FollowsTheDevicesBatteryReadEveryThirtySeconds)
{
    // The supplies come before the monitor, which reads them as it starts. The mains supply is
    // listed too and must not be taken for the battery.
    FakePowerSupplies supplies;
    supplies.Add("AC", "Mains");
    supplies.Add("BAT0", "Battery", "Discharging", "45");
    RecordingWindow& window = Show();
    // Listens before the monitor is made, or the first publication would be missed and the count
    // below would be 0.
    BatteryRecords records;
    const CDeviceBatteryMonitor monitor;
    EXPECT_EQ(window.title, "Battery discharging") << "read when the monitor starts";
    EXPECT_EQ(window.value, "45%");
    EXPECT_EQ(records.published.size(), 1u);

    // Adding under the name BAT0 again replaces the earlier entry; the change shows only at the
    // monitor's next reading.
    supplies.Add("BAT0", "Battery", "Charging", "46");
    // 300 ticks for thirty seconds, which is ten ticks a second.
    ASSERT_EQ(CDeviceBatteryMonitor::kPeriodTicks, 300);
    for (int tick = 0; tick < CDeviceBatteryMonitor::kPeriodTicks; ++tick)
        CHeartbeat::Tick();
    EXPECT_EQ(window.title, "Battery charging");
    EXPECT_EQ(window.value, "46%");
    ASSERT_EQ(records.published.size(), 2u);

    for (int tick = 0; tick < CDeviceBatteryMonitor::kPeriodTicks; ++tick)
        CHeartbeat::Tick();
    EXPECT_EQ(records.published.size(), 2u) << "an unchanged reading is not published again";

    // BAT0 is now of another type, so no supply of the type Battery is left to read.
    supplies.Add("BAT0", "USB");
    for (int tick = 0; tick < CDeviceBatteryMonitor::kPeriodTicks; ++tick)
        CHeartbeat::Tick();
    EXPECT_EQ(records.published.size(), 2u) << "without a battery the last state stays";
    EXPECT_EQ(window.value, "46%");
    // The shared state agrees with the window, so an item made now would also start at 46%.
    EXPECT_EQ(CurrentBatteryState(), (DeviceBatteryState { DeviceBatteryState::kCharging, 0.46f }));
}

// The text dialog, installed while it lives: it notes the texts it opens
// with and keeps the answer of the last one.
class RecordedTextDialog {
public:
    RecordedTextDialog()
    {
        // The handler holds the address of this object, hence the removal in the destructor and
        // the deleted copies.
        SetStaticTextDialogHandler([this](const std::string& text, VT_HWND, StaticTextDone done) {
            opened.push_back(text);
            answer = std::move(done);
        });
    }
    ~RecordedTextDialog() { SetStaticTextDialogHandler(nullptr); }

    RecordedTextDialog(const RecordedTextDialog&) = delete;
    RecordedTextDialog& operator=(const RecordedTextDialog&) = delete;

    std::vector<std::string> opened;
    // Empty until an entry opens the dialog; a test calls it when it chooses, even after the page
    // is hidden.
    StaticTextDone answer;
};

// The "Change Text" entry of the item's edit menu; null when it has none.
CActionSheetItem* ChangeTextEntry(CDisplayView::CItem& item, std::unique_ptr<CActionSheetMenu>& menu)
{
    // Each call builds a new menu and destroys the one the caller held, so an entry from an
    // earlier call must not be used again.
    menu = std::make_unique<CMenuTree>(std::string(), nullptr);
    item.addEditMenus(*menu, {});
    for (TreeViewNode* child : menu->root.children) {
        if (child->text == "Change Text")
            return dynamic_cast<CActionSheetItem*>(child);
    }
    return nullptr;
}

TEST(StaticTextItem, ShowsCustomTextUntilTheDialogGivesATextThatIsNotEmpty)
{
    PageFixture fixture(640, 320);
    CDisplayView::CItemSettings& settings = fixture.Add(Placed<CDisplayViewStaticText::CSettings>(0, 0, 10, 20));
    auto& text = static_cast<CDisplayViewStaticText::CSettings&>(settings);
    fixture.Show(640, 320);
    CDisplayView::CItem& item = fixture.Live(settings);
    RecordingWindow& window = *fixture.factory.WindowOf(item);
    EXPECT_EQ(window.kind, RecordingWindow::Kind::MultilineText);
    EXPECT_EQ(window.value, "Custom Text");
    EXPECT_EQ(window.title, "") << "no caption";

    std::unique_ptr<CActionSheetMenu> menu;
    // The entry depends on an installed handler, which is why the recorded dialog is made only
    // after this check.
    EXPECT_EQ(ChangeTextEntry(item, menu), nullptr) << "no dialog installed";

    RecordedTextDialog dialog;
    // Taking the flag also clears it, so the first row sees only its own change and not the
    // placing of the item.
    fixture.page->TakeModified();
    struct Step {
        const char* answer;
        const char* shown;
        bool modified;
    };
    // An empty answer changes neither the text nor the flag. The last row gives the text already
    // shown and still marks the page modified: answers are not compared with the old text.
    const Step steps[] = {
        { "Harbour office\nVHF 12", "Harbour office\nVHF 12", true },
        { "", "Harbour office\nVHF 12", false },
        { "Harbour office\nVHF 12", "Harbour office\nVHF 12", true },
    };
    for (const Step& step : steps) {
        CActionSheetItem* entry = ChangeTextEntry(item, menu);
        ASSERT_NE(entry, nullptr);
        entry->activate();
        ASSERT_TRUE(dialog.answer);
        EXPECT_EQ(dialog.opened.back(), text.text) << "opened with the text shown";
        // Empties the stored answer as it is called, so the check in the next row proves that the
        // dialog opened again.
        std::exchange(dialog.answer, nullptr)(step.answer);
        EXPECT_EQ(window.value, step.shown) << step.answer;
        EXPECT_EQ(text.text, step.shown);
        EXPECT_EQ(fixture.page->TakeModified(), step.modified) << step.answer;
    }
    EXPECT_EQ(dialog.opened.front(), "Custom Text");

    // Kept with the layout.
    const std::string path = GetAppDataPath() + "/static_text.obj";
    // The text goes through a file into fresh settings; its line break must survive, and the
    // item's width comes back with it.
    ASSERT_TRUE(text.SavePath(path, {}, 0));
    CDisplayViewStaticText::CSettings read;
    ASSERT_TRUE(read.LoadPath(path, {}, 0));
    EXPECT_EQ(read.text, "Harbour office\nVHF 12");
    EXPECT_EQ(read.width, 20);
}

TEST(StaticTextItem, ADialogAnsweringAfterThePageWasHiddenChangesNothing)
{
    PageFixture fixture(640, 320);
    CDisplayView::CItemSettings& settings = fixture.Add(Placed<CDisplayViewStaticText::CSettings>(0, 0, 10, 20));
    fixture.Show(640, 320);
    RecordedTextDialog dialog;
    std::unique_ptr<CActionSheetMenu> menu;
    CActionSheetItem* entry = ChangeTextEntry(fixture.Live(settings), menu);
    ASSERT_NE(entry, nullptr);
    // The test owns the menu, so the entry is still there after its item is gone; activating it
    // must open no dialog.
    fixture.page->Hide();
    entry->activate();
    EXPECT_TRUE(dialog.opened.empty()) << "the menu outlived its item";

    // Showing the page again makes a new live item from the same settings, so the item and its
    // entry are fetched anew.
    fixture.window.Attach(*fixture.page);
    ChangeTextEntry(fixture.Live(settings), menu)->activate();
    ASSERT_TRUE(dialog.answer);
    fixture.page->Hide();
    // Here the dialog was opened in time but answers late. The settings outlive the live item, so
    // their text can still be read and must be unchanged.
    dialog.answer("Late");
    EXPECT_EQ(static_cast<CDisplayViewStaticText::CSettings&>(settings).text, "Custom Text");
}

TEST(OtherItems, TheHintTellsWhereDataIsChangedAndTheBlankHasNoWindow)
{
    PageFixture fixture(640, 320);
    CDisplayView::CItemSettings& hint = fixture.Add(Placed<CDisplayViewHint::CSettings>(0, 0, 10, 20));
    CDisplayView::CItemSettings& blank = fixture.Add(Placed<CDisplayViewBlank::CSettings>(10, 0, 10, 20));
    fixture.Show(640, 320);
    const RecordingWindow& window = *fixture.factory.WindowOf(fixture.Live(hint));
    EXPECT_EQ(window.title, "Hint: To change data");
    EXPECT_EQ(window.value, "Menu > Edit Layout");
    // The blank does have a live item, but one without a window.
    EXPECT_EQ(fixture.Live(blank).Window(), nullptr);
    EXPECT_EQ(fixture.factory.LiveWindows().size(), 1u) << "the hint's only";
}

TEST(OtherItems, EachKindIsMadeByItsTypeIdWithTheCatalogueDefaults)
{
    for (const std::uint32_t typeId : { CDisplayViewBattery::kTypeId, CDisplayViewBlank::kTypeId,
             CDisplayViewHint::kTypeId, CDisplayViewStaticText::kTypeId }) {
        std::unique_ptr<CSerializable> made(CSerializable::Type::Create(typeId));
        // A cast of null gives null, so the check below catches an unregistered type id as well as
        // a wrong type.
        auto* settings = dynamic_cast<CDisplayView::CItemSettings*>(made.get());
        ASSERT_NE(settings, nullptr) << typeId;
        EXPECT_EQ(settings->GetTypeId(), typeId);
        EXPECT_EQ(settings->layer, 5);
        const CItemMenuRecord* record = FindItemMenuRecord(typeId);
        ASSERT_NE(record, nullptr) << typeId;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(std::string(record->path).rfind("Other:", 0), 0u) << record->path;
    }
}

} // namespace
