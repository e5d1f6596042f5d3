/*
 * Exercises the shell services that pass their work to a replaceable handler (menu pop-up, message
 * box, busy display, pointer kind), along with the count of open dialogs and the choice of a
 * usable DPI. The handlers and counts are kept outside the tests, so a test that installs a
 * handler over its own locals takes it out again with nullptr, and the counting tests end at zero.
 * The message box wrappers are checked through RecordedMessageBoxes, which gives a fixed answer to
 * each box and keeps what was shown. Most services are tried with and without a handler, because
 * callers rely on a defined result in both cases.
 */
#include "shell/ActionSheetMenu.h"
#include "shell/Busy.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenDialogs.h"
#include "shell/PointerInput.h"
#include "shell/ScreenResolution.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using ostrel::test::RecordedMessageBox;
using ostrel::test::RecordedMessageBoxes;

TEST(MenuPopup, TheInstalledHandlerTakesTheMenuOverWithItsWindow)
{
    // The handler below writes to these locals by reference, so it has to be taken out before the
    // test returns.
    QObject owner;
    std::unique_ptr<CActionSheetMenu> shown;
    VT_HWND shownAt;
    SetMenuPopupHandler([&](std::unique_ptr<CActionSheetMenu> menu, VT_HWND window) {
        shown = std::move(menu);
        shownAt = window;
    });
    auto menu = std::make_unique<CMenuTree>("Page", nullptr);
    // The entry is needed: a menu without entries never reaches the handler, and shown would stay
    // null.
    menu->AddFunc("Layer:3", [] {});
    CMenuTree::ShowPopup(std::move(menu), VT_HWND { &owner, 10, 20 });
    // An ASSERT, because the next line dereferences the menu.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title, "Page");
    EXPECT_EQ(shownAt.item, &owner);
    EXPECT_EQ(shownAt.x, 10);
    EXPECT_EQ(shownAt.y, 20);

    // Without a handler the menu goes unshown (and is freed: the sanitizer
    // build checks for the leak).
    SetMenuPopupHandler(nullptr);
    CMenuTree::ShowPopup(std::make_unique<CMenuTree>("Dropped", nullptr), VT_HWND {});
}

// Whoever waits for a menu to close hears of it once, however it ends.
TEST(MenuPopup, TheCloseCallbackRunsOnceAlsoForAMenuDroppedUnshown)
{
    // Counts the menus that reach the handler, to tell a shown menu from one dropped earlier.
    int handled = 0;
    SetMenuPopupHandler([&](std::unique_ptr<CActionSheetMenu> menu, VT_HWND) {
        ++handled;
        menu->RunCloseCallback(); // as the pop-up does when it closes
    });
    // The callback keeps a reference to the caller's counter, so the counter must outlive the
    // menu. ShowPopup takes the ownership, and the menu is freed by the time the count is checked.
    const auto showCounted = [](std::unique_ptr<CActionSheetMenu> menu, int& closes) {
        menu->closeCallback = [&closes] { ++closes; };
        CMenuTree::ShowPopup(std::move(menu), VT_HWND {});
    };
    const auto withEntry = [] {
        auto menu = std::make_unique<CActionSheetMenu>("", nullptr);
        menu->AddFunc("Entry", [] {});
        return menu;
    };

    int shownCloses = 0;
    showCounted(withEntry(), shownCloses);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(shownCloses, 1) << "closed by the pop-up, not again when freed";

    int emptyCloses = 0;
    // The second route: the menu has no entries, so it is dropped before the handler is asked and
    // handled stays at 1, yet the callback still runs.
    showCounted(std::make_unique<CActionSheetMenu>("", nullptr), emptyCloses);
    EXPECT_EQ(handled, 1) << "an empty menu is not shown";
    EXPECT_EQ(emptyCloses, 1);

    // The third route: a menu with an entry, but nobody to show it.
    SetMenuPopupHandler(nullptr);
    int unhandledCloses = 0;
    showCounted(withEntry(), unhandledCloses);
    EXPECT_EQ(unhandledCloses, 1);
}

// Each wrapper as a MessageBox3 box, and what each answer runs.
TEST(MessageBoxes, EveryWrapperIsAMessageBox3WhoseAnswersRunItsActions)
{
    // The first member of shown is left empty in the table and is not compared. ranOn0 and ranOn1
    // hold what the actions leave behind after answers 0 and 1.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>& ran)> show;
        RecordedMessageBox shown;
        std::vector<std::string> ranOn0;
        std::vector<std::string> ranOn1;
    };
    // The action holds ran by reference and only the pointer to what, which is enough for the
    // string literals passed here.
    auto note = [](std::vector<std::string>& ran, const char* what) { return [&ran, what] { ran.push_back(what); }; };
    // Captures nothing, so that it can serve as a plain callback whose context travels as void*.
    // The same function is given for both answers and tells them apart by the button: 0 leaves
    // "yes C", 1 leaves "no C".
    auto noteC = [](void* ran, int button) {
        static_cast<std::vector<std::string>*>(ran)->push_back(button == 0 ? "yes C" : "no C");
        return 0;
    };
    // MessageBoxOK runs its action for answer 1 too, so a caller's follow-up step happens however
    // the box is closed. MessageBoxYes also shows a No button, but that answer runs nothing.
    const Case cases[] = {
        { "OK", [&](auto& ran) { MessageBoxOK({}, "T", "M", note(ran, "ok")); }, { {}, "T", "M", "  OK  ", "", "" },
            { "ok" }, { "ok" } },
        { "Info", [](auto&) { MessageBoxInfo({}, "T", "M"); }, { {}, "T", "M", "  OK  ", "", "" }, {}, {} },
        { "InfoStr", [](auto&) { MessageBoxInfoStr({}, "T", "M"); }, { {}, "T", "M", "  OK  ", "", "" }, {}, {} },
        { "Hint", [](auto&) { MessageBoxHint({}, "Zoom in"); }, { {}, "Hint", "Zoom in", " Got it! ", "", "" }, {},
            {} },
        { "Yes", [&](auto& ran) { MessageBoxYes({}, "T", "M", note(ran, "yes")); },
            { {}, "T", "M", "  Yes  ", " No ", "" }, { "yes" }, {} },
        { "YesNo", [&](auto& ran) { MessageBoxYesNo({}, "T", "M", note(ran, "yes"), note(ran, "no")); },
            { {}, "T", "M", "  Yes  ", " No ", "" }, { "yes" }, { "no" } },
        { "YesNoC", [&](auto& ran) { MessageBoxYesNoC({}, &ran, "T", "M", noteC, noteC); },
            { {}, "T", "M", "  Yes  ", " No ", "" }, { "yes C" }, { "no C" } },
    };
    for (const Case& c : cases) {
        for (int answer : { 0, 1 }) {
            std::vector<std::string> ran;
            // The recorder must be in place before c.show, and a new one for each answer keeps the
            // boxes of different rounds apart.
            RecordedMessageBoxes recorded(answer);
            c.show(ran);
            // Checked before boxes[0] is read; it also catches a wrapper that shows a second box.
            ASSERT_EQ(recorded.boxes.size(), 1u) << c.name;
            const RecordedMessageBox& box = recorded.boxes[0];
            EXPECT_EQ(box.title, c.shown.title) << c.name;
            EXPECT_EQ(box.text, c.shown.text) << c.name;
            EXPECT_EQ(box.button0, c.shown.button0) << c.name;
            EXPECT_EQ(box.button1, c.shown.button1) << c.name;
            EXPECT_EQ(box.button2, c.shown.button2) << c.name;
            // The recorder answers during c.show, so the actions have already run here.
            EXPECT_EQ(ran, answer == 0 ? c.ranOn0 : c.ranOn1) << c.name << " answered " << answer;
        }
    }
}

// Without a handler, and when the handler cannot show the box, every box
// answers once as Escape would.
TEST(MessageBoxes, ABoxNobodyCanShowAnswersOnceAsEscape)
{
    for (bool withFailingHandler : { false, true }) {
        int tries = 0;
        // This handler never calls the answer callback. It counts the attempt with the comma
        // operator and returns false, which reports the box as not shown and leaves the answer to
        // MessageBox3.
        if (withFailingHandler)
            SetMessageBox3Handler(
                [&tries](VT_HWND, const std::string&, const std::string&, const std::function<void(int)>&,
                    const std::string&, const std::string&, const std::string&) { return ++tries, false; });
        std::vector<std::string> ran;
        MessageBoxOK({}, "T", "M", [&ran] { ran.push_back("ok"); });
        MessageBoxYes({}, "T", "M", [&ran] { ran.push_back("yes"); });
        MessageBoxYesNo(
            {}, "T", "M", [&ran] { ran.push_back("yes"); }, [&ran] { ran.push_back("no"); });
        MessageBox3(
            {}, "T", "M", [&ran](int button) { ran.push_back(std::to_string(button)); }, "A", "B", "C");
        // Escape counts as button 1. For that answer the OK box runs its action, the Yes box has
        // nothing to run, the YesNo box runs "no", and the plain box passes on 1 even though it
        // has three buttons. So four boxes leave three entries.
        EXPECT_EQ(ran, (std::vector<std::string> { "ok", "no", "1" }));
        EXPECT_EQ(tries, withFailingHandler ? 4 : 0);
        // The handler refers to tries, which ends with this round.
        SetMessageBox3Handler(nullptr);
    }
}

TEST(Busy, NestsWithAndWithoutHandlersAndIgnoresASurplusEnd)
{
    // The nesting is counted in both rounds alike, so IsBusy does not depend on anyone displaying
    // it.
    for (const bool withHandlers : { false, true }) {
        SCOPED_TRACE(withHandlers ? "handlers installed" : "no handlers");
        std::vector<std::string> calls;
        if (withHandlers)
            SetBusyHandlers([&calls](const std::string& text) { calls.push_back("begin " + text); },
                [&calls] { calls.push_back("end"); });
        // In the second round this also shows that the first one left no busy period open.
        EXPECT_FALSE(IsBusy());
        BeginBusy("a");
        BeginBusy("b");
        EndBusy();
        EXPECT_TRUE(IsBusy()) << "one busy period is still open";
        EndBusy();
        EXPECT_FALSE(IsBusy());
        // One end too many. Were the count to fall to -1, BeginBusy("c") would only bring it back
        // to 0 and IsBusy would deny a running job.
        EndBusy();
        EXPECT_FALSE(IsBusy());
        BeginBusy("c");
        EXPECT_TRUE(IsBusy()) << "the surplus end left nothing to pay back";
        EndBusy();
        EXPECT_FALSE(IsBusy());
        if (withHandlers) {
            // The handlers hear of each call, not just of the first begin and the last end: nested
            // begins come through, and so does the surplus end, hence three ends in a row. A
            // handler has to cope with that itself.
            EXPECT_EQ(
                calls, (std::vector<std::string> { "begin a", "begin b", "end", "end", "end", "begin c", "end" }));
        }
        SetBusyHandlers(nullptr, nullptr);
    }
}

TEST(OpenDialogs, CountsDialogsInAndOutAndIgnoresASurplusClose)
{
    // Both functions return the count from before the change. Opening twice gives 0 and 1, closing
    // twice gives 2 and 1, and a close at 0 returns 0 and changes nothing.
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
    // Brings the count back to 0 for whatever test runs next in the same process.
    EXPECT_EQ(NoteDialogClosed(), 1);
}

TEST(PointerInput, AnswersForTheLastKindTheShellReportsAndFalseWithoutIt)
{
    // Exactly one of the three answers is true for a reported kind.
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
        // Replaces the handler of the round before; nothing needs to be cleared in between.
        SetPointerInputHandler([&c] { return c.kind; });
        EXPECT_EQ(IsTouchInput(), c.touch);
        EXPECT_EQ(IsPenInput(), c.pen);
        EXPECT_EQ(IsMouseInput(), c.mouse);
    }
    SetPointerInputHandler(nullptr);
    // Without a handler no kind is assumed, not even the mouse, so callers cannot take "not touch"
    // to mean "mouse".
    EXPECT_FALSE(IsTouchInput() || IsPenInput() || IsMouseInput());
}

TEST(ScreenResolution, OnlyFinitePositiveResolutionsAreUsed)
{
    struct Case {
        double reported;
        double used;
    };
    // Anything unusable becomes 96. NaN needs its own row because each ordered comparison with it
    // is false, so a check for "<= 0" alone would let it through; infinity is positive and fails
    // only the test for finiteness. There is no lower limit above zero: 0.5 is kept.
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
