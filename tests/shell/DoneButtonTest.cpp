/*
 * Takes the single pending action through a table of steps: install, run, replace, clear, and
 * install from inside a running action. The pending action carries over from row to row, so the
 * order of the rows matters. Each row checks what ran, what is pending and that the changed
 * handler was called.
 */
#include "shell/DoneButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DoneButton, OneActionAtATimeEachRunOnce)
{
    std::vector<std::string> ran;
    int changes = 0;
    SetDoneButtonChangedHandler([&changes] { ++changes; });
    const auto action = [&ran](std::string name) { return [&ran, name] { ran.push_back(name); }; };

    struct Case {
        const char* what;
        std::function<void()> step;
        std::vector<std::string> ran;
        bool pending;
    };
    const Case cases[] = {
        { "install", [&] { SetDoneButtonAction(action("a")); }, {}, true },
        { "run", [] { RunDoneButtonAction(); }, { "a" }, false },
        { "run with none", [] { RunDoneButtonAction(); }, {}, false },
        { "a second install ends the first",
            [&] {
                SetDoneButtonAction(action("a"));
                // Runs a and leaves b pending; the next row clears b without running it.
                SetDoneButtonAction(action("b"));
            },
            { "a" }, true },
        { "clear", [] { ClearDoneButtonAction(); }, {}, false },
        { "an action that installs the next",
            [&] {
                SetDoneButtonAction([&] {
                    ran.push_back("first");
                    // The running action must have left its slot by now, or this install would run
                    // it again. The last row then ends "second".
                    SetDoneButtonAction(action("second"));
                });
                RunDoneButtonAction();
            },
            { "first" }, true },
        { "an empty action leaves none", [&] { SetDoneButtonAction(nullptr); }, { "second" }, false },
    };
    for (const Case& c : cases) {
        ran.clear();
        const int before = changes;
        c.step();
        EXPECT_EQ(ran, c.ran) << c.what;
        EXPECT_EQ(HasDoneButtonAction(), c.pending) << c.what;
        // Not an exact count, since a step may install twice.
        EXPECT_GT(changes, before) << c.what << ": the shell hears of it";
    }
    // The handler refers to a local.
    SetDoneButtonChangedHandler(nullptr);
}

} // namespace
