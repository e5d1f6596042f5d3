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

TEST(OpenDialogs, CountsDialogsInAndOutAndIgnoresASurplusClose)
{
    EXPECT_FALSE(IsDialogOpen());
    EXPECT_EQ(NoteDialogOpened(), 0);
    EXPECT_EQ(NoteDialogOpened(), 1);
    EXPECT_TRUE(IsDialogOpen());
    EXPECT_EQ(NoteDialogClosed(), 2);
    EXPECT_EQ(NoteDialogClosed(), 1);
    EXPECT_FALSE(IsDialogOpen());
    EXPECT_EQ(NoteDialogClosed(), 0);
    EXPECT_FALSE(IsDialogOpen());
    EXPECT_EQ(NoteDialogOpened(), 0) << "the surplus close left the count at 0";
    EXPECT_TRUE(IsDialogOpen()) << "so the next dialog counts as open";
    EXPECT_EQ(NoteDialogClosed(), 1);
}

TEST(PointerInput, AnswersForTheLastKindTheShellReportsAndFalseWithoutIt)
{
    struct Case {
        PointerInputKind kind;
        bool touch;
        bool pen;
        bool mouse;
    };
    const Case cases[] = {
        { PointerInputKind::Mouse, false, false, true },
        { PointerInputKind::Touch, true, false, false },
        { PointerInputKind::Pen, false, true, false },
    };
    for (const Case& c : cases) {
        SetPointerInputHandler([&c] { return c.kind; });
        EXPECT_EQ(IsTouchInput(), c.touch);
        EXPECT_EQ(IsPenInput(), c.pen);
        EXPECT_EQ(IsMouseInput(), c.mouse);
    }
    SetPointerInputHandler(nullptr);
    EXPECT_FALSE(IsTouchInput() || IsPenInput() || IsMouseInput());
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
