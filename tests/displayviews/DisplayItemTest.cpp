/*
 * Checks how display items work with the native windows that a factory makes for them, and how
 * they behave with none. A page fixture holds settings, and showing its page turns them into live
 * items. Calls on those items end up in recording windows, whose fields the tests read back.
 * Right-click menus go to a popup handler that the test installs, and a change to an item is
 * passed on as a mark on its page.
 */
#include "displayviews/DisplayItem.h"

#include "shell/ActionSheetMenu.h"
#include "tests/displayviews/PageFixture.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

using namespace ostrel::test;

TEST(DisplayItem, ItemsDriveTheWindowsTheFactoryMadeForThem)
{
    PageFixture fixture(640, 320);
    CDisplayView::CItemSettings& text = fixture.Add(Placed<TextSettings>(0, 0, 4, 8));
    CDisplayView::CItemSettings& button = fixture.Add(Placed<ButtonSettings>(5, 0, 4, 8));
    CDisplayView::CItemSettings& multiline = fixture.Add(Placed<MultilineSettings>(10, 0, 4, 8));
    CDisplayView::CItemSettings& painted = fixture.Add(Placed<PaintSettings>(15, 0, 4, 8));
    fixture.Show(510, 250);

    // Live items and their windows exist only once the page is shown, so they are looked up after
    // Show.
    const RecordingWindow* textWindow = fixture.factory.WindowOf(fixture.Live(text));
    EXPECT_EQ(textWindow->kind, RecordingWindow::Kind::Text);
    // The window gets one title, made of the caption and its unit.
    EXPECT_EQ(textWindow->title, "Speed / mph");
    EXPECT_EQ(textWindow->value, "5.2");
    EXPECT_TRUE(textWindow->visible);
    EXPECT_EQ(fixture.factory.WindowOf(fixture.Live(multiline))->kind, RecordingWindow::Kind::MultilineText);
    EXPECT_EQ(fixture.factory.WindowOf(fixture.Live(multiline))->value, "Line one\nLine two");

    auto& buttonItem = static_cast<CDisplayView::CItemButton&>(fixture.Live(button));
    buttonItem.SetColor(QColor(0, 128, 0));
    buttonItem.SetIcon("qrc:/Overlays.png", 24);
    // Disabling reaches both sides: the window is greyed through its enabled field, and the item
    // itself stops being interactive.
    buttonItem.SetEnabled(false);
    const RecordingWindow* buttonWindow = fixture.factory.WindowOf(buttonItem);
    EXPECT_EQ(buttonWindow->label, "Mark");
    EXPECT_EQ(buttonWindow->color, QColor(0, 128, 0));
    EXPECT_EQ(buttonWindow->icon, "qrc:/Overlays.png");
    EXPECT_EQ(buttonWindow->iconWidth, 24);
    EXPECT_FALSE(buttonWindow->enabled);
    EXPECT_FALSE(buttonItem.interactive);

    auto& paintItem = static_cast<CDisplayView::CItemDraw&>(fixture.Live(painted));
    paintItem.Invalidate();
    EXPECT_EQ(fixture.factory.WindowOf(paintItem)->invalidations, 1);
}

TEST(DisplayItem, WithoutAWindowEveryOperationDoesNothing)
{
    TextSettings settings;
    // Without a page there is no factory to ask for a window, so the setters below have nothing to
    // pass their values to.
    TestTextItem text(settings, nullptr, "Depth", "3.0", 2);
    text.SetCaption("Depth", "ft");
    text.SetValue("4.0");
    EXPECT_EQ(text.Window(), nullptr);
    EXPECT_EQ(text.GetItemHwnd().item, nullptr);
    // This test installs no popup handler, yet the result is true: it tells that the menu has
    // entries, not that something was displayed.
    EXPECT_TRUE(text.onRightClick(1, 2)) << "the menu still has its entries";

    ButtonSettings buttonSettings;
    TestButtonItem button(buttonSettings, nullptr);
    button.SetLabel("x");
    button.SetIcon(nullptr);
    EXPECT_EQ(button.Window(), nullptr);
}

TEST(DisplayItem, ARightClickShowsTheItemsMenuAtThePointWhenItHasEntries)
{
    struct Case {
        int entries;
        bool shown;
    };
    const Case cases[] = { { 0, false }, { 3, true } };
    for (const Case& c : cases) {
        std::unique_ptr<CActionSheetMenu> shown;
        VT_HWND at;
        // The handler receives ownership of the menu. Moving it into the outer variable keeps it
        // alive for the checks after the click.
        SetMenuPopupHandler([&](std::unique_ptr<CActionSheetMenu> menu, VT_HWND window) {
            shown = std::move(menu);
            at = window;
        });
        TextSettings settings;
        settings.menuEntryCount = c.entries;
        std::unique_ptr<CDisplayView::CItem> item(settings.CreateItem(nullptr));
        EXPECT_EQ(item->interactive, c.entries > 0);
        EXPECT_EQ(item->onRightClick(10, 20), c.shown);
        // The handler refers to local variables of this loop pass, so it is removed before they go
        // out of scope, and before the ASSERT below can leave the test early.
        SetMenuPopupHandler(nullptr);
        ASSERT_EQ(shown != nullptr, c.shown) << "an empty menu is dropped unshown";
        if (!shown)
            continue;
        EXPECT_EQ(shown->root.ChildCount(), c.entries);
        EXPECT_EQ(at.x, 10);
        EXPECT_EQ(at.y, 20);
    }
}

TEST(DisplayItem, AnItemMarksItsPageModified)
{
    PageFixture fixture(640, 320);
    CDisplayView::CItemSettings& settings = fixture.Add(Placed(0, 0, 2, 2));
    fixture.Show(510, 250);
    // Taking the mark also clears it. Without this call, a mark left from setting up the page
    // could satisfy the last check.
    fixture.page->TakeModified();
    fixture.Live(settings).MarkPageModified();
    EXPECT_TRUE(fixture.page->TakeModified());
}

} // namespace
