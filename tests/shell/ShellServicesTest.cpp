#include "shell/ActionSheetMenu.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenDialogs.h"
#include "shell/PointerInput.h"
#include "shell/ScreenResolution.h"

#include <QObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(MenuPopup, TheInstalledHandlerTakesTheMenuOverWithItsWindow)
{
    QObject owner;
    std::unique_ptr<CMenuTree> shown;
    VT_HWND shownAt;
    SetMenuPopupHandler([&](std::unique_ptr<CMenuTree> menu, VT_HWND window) {
        shown = std::move(menu);
        shownAt = window;
    });
    auto menu = std::make_unique<CMenuTree>("Page", nullptr);
    menu->AddFunc("Layer:3", [] {});
    ShowMenuPopup(std::move(menu), VT_HWND { &owner, 10, 20 });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title, "Page");
    EXPECT_EQ(shownAt.item, &owner);
    EXPECT_EQ(shownAt.x, 10);
    EXPECT_EQ(shownAt.y, 20);

    // Without a handler the menu goes unshown (and is freed: the sanitizer
    // build checks for the leak).
    SetMenuPopupHandler(nullptr);
    ShowMenuPopup(std::make_unique<CMenuTree>("Dropped", nullptr), VT_HWND {});
}

TEST(MessageBoxHint, ShowsAsAnInformationBoxTitledHintUntilTheShellHasItsOwn)
{
    std::vector<std::string> shown;
    SetMessageBoxInfoHandler([&shown](VT_HWND, const std::string& title, const std::string& text) {
        shown.push_back("info " + title + ": " + text);
    });
    MessageBoxHint({}, "Zoom in");
    SetMessageBoxHintHandler([&shown](VT_HWND, const std::string& text) { shown.push_back("hint " + text); });
    MessageBoxHint({}, "Zoom out");
    EXPECT_EQ(shown, (std::vector<std::string> { "info Hint: Zoom in", "hint Zoom out" }));
    SetMessageBoxHintHandler(nullptr);
    SetMessageBoxInfoHandler(nullptr);
}

TEST(PointerInput, TouchOnlyWhenTheShellSaysSo)
{
    EXPECT_FALSE(IsTouchInput());
    bool touch = true;
    SetTouchInputQuery([&touch] { return touch; });
    EXPECT_TRUE(IsTouchInput());
    touch = false;
    EXPECT_FALSE(IsTouchInput());
    SetTouchInputQuery(nullptr);
    EXPECT_FALSE(IsTouchInput());
}

TEST(OpenDialogs, CountsDialogsInAndOutAndASurplusCloseLeavesNoneOpen)
{
    EXPECT_FALSE(IsDialogOpen());
    EXPECT_EQ(NoteDialogOpened(), 0);
    EXPECT_EQ(NoteDialogOpened(), 1);
    EXPECT_TRUE(IsDialogOpen());
    EXPECT_EQ(NoteDialogClosed(), 2);
    EXPECT_EQ(NoteDialogClosed(), 1);
    EXPECT_FALSE(IsDialogOpen());
    EXPECT_EQ(NoteDialogClosed(), 0);
    EXPECT_FALSE(IsDialogOpen()) << "a negative count is no dialog";
    EXPECT_EQ(NoteDialogOpened(), -1);
    EXPECT_FALSE(IsDialogOpen());
    NoteDialogOpened();
    NoteDialogClosed();
}

TEST(ScreenResolution, OnlyFinitePositiveResolutionsAreUsed)
{
    struct Case {
        double reported;
        double used;
    };
    const Case cases[] = {
        { 141.2, 141.2 },
        { 0.5, 0.5 },
        { 0.0, 96.0 },
        { -120.0, 96.0 },
        { std::numeric_limits<double>::quiet_NaN(), 96.0 },
        { std::numeric_limits<double>::infinity(), 96.0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsablePhysicalDpi(c.reported), c.used) << c.reported;
}

} // namespace
