/*
 * Exercises the application model together with its main window: turning pages, switching page
 * sets by orientation, busy and Done states, locking, keyboard focus, fading controls, stored
 * window geometry. A test builds a window fixture from a text layout, hooks counters or recorders
 * to the model's signals, acts through the model's static services or through events sent to the
 * window, and then compares model and QML items. Recorders have to be connected before the action,
 * and slides, fades and chart loading have to be waited for, since they finish later in the event
 * loop. The dialog count, the Done callback and the settings outlive a single window, so tests
 * that change them put them back or account for what is left.
 */
#include "app/MessageBoxDlg.h"
#include "app/PointerDeviceTypeDetection.h"
#include "app/VTPopupMenu.h"
#include "app/adaptors/QuickChartWindow.h"
#include "app/dialogs/ScreenSettingsDialog.h"
#include "charts/view/ChartViewSettings.h"
#include "charts/view/QuickChartView.h"
#include "core/settings/KeyValueFile.h"
#include "core/settings/PersistantData.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "displayviews/ItemArrangement.h"
#include "platform/Folders.h"
#include "shell/MessageBoxes.h"
#include "shell/PointerInput.h"
#include "shell/StatusText.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/charts/view/ChartViewFixtures.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace ostrel::test;

// One emission of the model's transition signal: the item sliding out, the item sliding in, and
// the direction, +1 for the next page and -1 for the previous one.
struct Transition {
    QQuickItem* oldItem;
    QQuickItem* newItem;
    int direction;
};

// Returns a list that grows with each transition the model emits. It lives on the heap because the
// recording lambda outlasts this call, and it belongs to the model: the pointer must not be used
// once the model is destroyed, which is why the tests hold it no longer than their fixture.
std::vector<Transition>* RecordTransitions(CVeltropeAppModel* model)
{
    auto* seen = new std::vector<Transition>;
    QObject::connect(
        model, &CVeltropeAppModel::transition, model, [seen](QQuickItem* oldItem, QQuickItem* newItem, int direction) {
            seen->push_back({ oldItem, newItem, direction });
        });
    // Ties the list's lifetime to the model. No caller deletes it, and a caller that did would
    // cause a second delete here.
    QObject::connect(model, &QObject::destroyed, [seen] { delete seen; });
    return seen;
}

// Walks forwards and backwards through three pages and past both ends. Two page items take turns,
// so a step checks both the one that leaves and the one that arrives, first during the slide and
// then after it.
TEST(MainWindowPages, NextAndPreviousSlideThePagesRoundAndTheSlidOutItemLetsGoAfterTheSlide)
{
    MainWindowFixture fixture(kThreePages);
    ASSERT_TRUE(fixture.Resize(800, 480));
    CVeltropeAppModel* model = fixture.model;
    EXPECT_TRUE(model->hasPages());
    EXPECT_TRUE(fixture.Item("nextButton")->isVisible());
    EXPECT_TRUE(fixture.Item("previousButton")->isVisible());
    EXPECT_EQ(fixture.page1->Page(), fixture.Page(0, 0));
    const auto* transitions = RecordTransitions(model);

    struct Step {
        bool next;
        int page;
    };
    // Starting at page 0, three steps forward give 1, 2 and, past the end, 0 again; three steps
    // back give 2, past the beginning, then 1 and 0.
    const Step steps[] = { { true, 1 }, { true, 2 }, { true, 0 }, { false, 2 }, { false, 1 }, { false, 0 } };
    for (const Step& step : steps) {
        CDisplayViewPage* before = model->CurrentPageItem();
        CDisplayView* shownBefore = before->Page();
        // The item that is not current is the one about to slide in. Its counter is connected
        // before the page turns so that the emission at the end of the slide cannot be missed.
        const int* slidIn = CountEmissions(
            before == fixture.page1 ? fixture.page2 : fixture.page1, &CDisplayViewPage::pageAnimationFinished);
        QElapsedTimer slide;
        slide.start();
        if (step.next)
            model->nextPage();
        else
            model->previousPage();
        ASSERT_FALSE(transitions->empty());
        const Transition& last = transitions->back();
        EXPECT_EQ(last.direction, step.next ? +1 : -1);
        EXPECT_EQ(last.oldItem, before);
        EXPECT_EQ(last.newItem, model->CurrentPageItem());
        EXPECT_NE(model->CurrentPageItem(), before);
        // The model names the new page at once, while the slide is still running; the old item
        // keeps its own page until the slide is over.
        EXPECT_EQ(fixture.CurrentPage(), fixture.Page(0, step.page));
        EXPECT_EQ(model->CurrentPageItem()->Page(), fixture.Page(0, step.page));
        EXPECT_EQ(before->Page(), shownBefore) << "the old page shows while it slides out";
        // Waiting here also separates the steps: the next one starts with a free item to slide in
        // rather than one still showing its old page.
        ASSERT_TRUE(WaitUntil([&] { return before->Page() == nullptr; }));
        // The clock started just before the page turn, so a page let go too early fails here. The
        // bound is 10 ms under the slide's length to leave room for timer granularity.
        EXPECT_GE(slide.elapsed(), 190) << "let go when the 200 ms slide ended";
        // The window is 800 wide: after a step forward the old item rests at -800, left of the
        // window, and after a step back at +800, right of it.
        EXPECT_EQ(before->x(), -800 * last.direction);
        EXPECT_EQ(model->CurrentPageItem()->x(), 0);
        EXPECT_TRUE(WaitUntil([&] { return *slidIn == 1; }));
    }
    // One transition per step, so no page turn was announced twice.
    EXPECT_EQ(transitions->size(), std::size(steps));
}

// Every page shown is laid out over the whole window: its items take
// their cells, the first page's and those of the pages slid in.
TEST(MainWindowPages, ThePagesSlidInLayTheirItemsOutOverTheWindow)
{
    MainWindowFixture fixture("screen 800 480\n"
                              "page\nitem 9001 0 0 10 10 5\n"
                              "page\nitem 9001 0 0 10 10 5\n"
                              "page\nitem 9001 0 0 10 10 5\n");
    ASSERT_TRUE(fixture.Resize(800, 480));
    // Four rounds over three pages: the last round shows the first page again, this time in the
    // other of the two page items, so that page gets laid out in both.
    for (int page = 0; page < 4; ++page) {
        CDisplayViewPage* shown = fixture.model->CurrentPageItem();
        const QList<QQuickItem*> items = shown->childItems();
        // Looks the adaptor up by its class name among the page item's direct children; the end
        // iterator means that the page created no such item.
        const auto item = std::find_if(
            items.begin(), items.end(), [](QQuickItem* child) { return child->inherits("CTextViewAdaptor"); });
        ASSERT_NE(item, items.end()) << "page " << page;
        // Ten of the 80 x 48 cells of an 800 x 480 window, less the gaps.
        EXPECT_GT((*item)->width(), 80.0) << "page " << page;
        // The height works out like the width: 480 / 48 gives cells 10 pixels high, so ten of them
        // span 100 pixels, and 80 leaves room for the gaps. An item that was never laid out stays
        // below it.
        EXPECT_GT((*item)->height(), 80.0) << "page " << page;
        fixture.model->nextPage();
        ASSERT_TRUE(WaitUntil([&] { return shown->Page() == nullptr; }));
    }
}

// Turns the window to portrait and back. The layout's second page set holds a single page, so the
// arrows hide and the paging calls have nowhere to go.
TEST(MainWindowPages, TurningThePortraitSwitchesToThePortraitSetWhoseSinglePageHasNoArrows)
{
    MainWindowFixture fixture(kThreePages);
    ASSERT_TRUE(fixture.Resize(800, 480));
    EXPECT_EQ(fixture.model->Arrangements().CurrentPageSet(), fixture.PageSet(0));
    // Recording starts before the window is turned, so the empty list checked further down shows
    // two things: paging within a single page emits nothing, and neither does the change of page
    // set.
    const auto* transitions = RecordTransitions(fixture.model);

    ASSERT_TRUE(fixture.Resize(480, 800));
    // The page set follows the new size with a delay, so it is polled rather than read straight
    // after the resize.
    ASSERT_TRUE(WaitUntil([&] { return fixture.model->Arrangements().CurrentPageSet() == fixture.PageSet(1); }));
    EXPECT_EQ(fixture.model->CurrentPageItem()->Page(), fixture.Page(1, 0));
    EXPECT_FALSE(fixture.model->IsLandscape());
    EXPECT_FALSE(fixture.model->hasPages());
    EXPECT_FALSE(fixture.Item("nextButton")->isVisible());
    EXPECT_FALSE(fixture.Item("previousButton")->isVisible());
    fixture.model->nextPage();
    fixture.model->previousPage();
    EXPECT_TRUE(transitions->empty()) << "one page does not move";

    ASSERT_TRUE(fixture.Resize(800, 480));
    ASSERT_TRUE(WaitUntil([&] { return fixture.model->Arrangements().CurrentPageSet() == fixture.PageSet(0); }));
    EXPECT_TRUE(fixture.Item("nextButton")->isVisible());
}

TEST(MainWindowPages, KeysTurnThePages)
{
    MainWindowFixture fixture(kThreePages);
    ASSERT_TRUE(fixture.Resize(800, 480));
    fixture.window->requestActivate();
    struct Case {
        Qt::Key key;
        int page;
    };
    // The keys build on one another: from page 0, Page Down leads to 1 and Media Next to 2, then
    // Page Up leads back to 1 and Media Previous to 0.
    const Case cases[]
        = { { Qt::Key_PageDown, 1 }, { Qt::Key_MediaNext, 2 }, { Qt::Key_PageUp, 1 }, { Qt::Key_MediaPrevious, 0 } };
    for (const Case& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the new page can be checked on the next
        // line without waiting.
        QCoreApplication::sendEvent(fixture.window, &press);
        EXPECT_EQ(fixture.CurrentPage(), fixture.Page(0, c.page)) << c.key;
        // Keys are ignored while a slide runs. Without this wait the next key of the table would
        // be lost and its page would be wrong.
        ASSERT_TRUE(WaitUntil([&] { return !fixture.window->property("transitionInProgress").toBool(); }));
    }
    // Two presses with no wait between them: the first goes from page 0 to 1 and the second
    // arrives during that slide. If it were taken, the current page would be 2.
    for (int i = 0; i < 2; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(fixture.window, &press);
    }
    EXPECT_EQ(fixture.CurrentPage(), fixture.Page(0, 1)) << "a key during a slide is not taken";
}

// Pages 1 and 3, counted from 0, hold kind 9003. The item on page 1 is 20 x 20, larger than the 5
// x 5 and 6 x 6 ones on page 3, so a search that went by size over the whole set would end up on a
// different page than one that takes the last page.
constexpr const char* kFivePages = "screen 800 480\n"
                                   "page\nitem 9001 0 0 10 10 5\n"
                                   "page\nitem 9003 0 0 20 20 5\n"
                                   "page\nitem 9001 0 0 10 10 5\n"
                                   "page\nitem 9003 0 0 5 5 5\nitem 9003 10 10 6 6 5\n"
                                   "page\nitem 9001 0 0 10 10 5\n";

// The second argument of the search allows it to leave the current page. With false it looks at
// the current page alone; with true it may switch, picking the last page with that kind and the
// largest such item there.
TEST(MainWindowPages, FindingAKindSwitchesToTheLastPageThatHoldsIt)
{
    MainWindowFixture fixture(kFivePages);
    ASSERT_TRUE(fixture.Resize(800, 480));
    CVeltropeAppModel* model = fixture.model;
    const auto* transitions = RecordTransitions(model);

    EXPECT_EQ(CVeltropeAppModel::FindDisplayItem(kMultilineKind, false), nullptr) << "not on the current page";
    EXPECT_EQ(fixture.CurrentPage(), fixture.Page(0, 0));
    // A failed search must leave the user where they were: nothing is returned, and the list
    // checked next shows that no slide was started.
    EXPECT_EQ(CVeltropeAppModel::FindDisplayItem(kUnknownKind, true), nullptr);
    EXPECT_TRUE(transitions->empty());

    CDisplayView::CItem* found = CVeltropeAppModel::FindDisplayItem(kMultilineKind, true);
    CDisplayView* fourth = fixture.Page(0, 3);
    EXPECT_EQ(fixture.CurrentPage(), fourth);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->page, fourth);
    EXPECT_EQ(found->Settings().height, 6) << "the largest of the page";
    ASSERT_EQ(transitions->size(), 1u);
    // Going from page 0 to page 3 is one slide forward, not three: the pages between are skipped.
    EXPECT_EQ(transitions->back().direction, +1);

    // Repeating the search yields the same item and no further transition, so callers can ask
    // again without making the pages move.
    EXPECT_EQ(CVeltropeAppModel::FindDisplayItem(kMultilineKind, true), found) << "now on the current page";
    EXPECT_EQ(transitions->size(), 1u);
}

// Asks for a page by a signature that starts with an item kind. The request changes nothing when
// the matching page is already current or when no page matches.
TEST(MainWindowPages, ThePageMatchingASignatureIsShownOnce)
{
    MainWindowFixture fixture(kThreePages);
    ASSERT_TRUE(fixture.Resize(800, 480));
    const auto* transitions = RecordTransitions(fixture.model);
    CVeltropeAppModel::ShowPageMatching({ kButtonKind, 0, 0, 0, 0 });
    EXPECT_EQ(fixture.CurrentPage(), fixture.Page(0, 2));
    CVeltropeAppModel::ShowPageMatching({ kButtonKind, 0, 0, 0, 0 });
    EXPECT_EQ(transitions->size(), 1u) << "a page that shows stays";
    CVeltropeAppModel::ShowPageMatching({ kPaintKind, 0, 0, 0, 0 });
    EXPECT_EQ(fixture.CurrentPage(), fixture.Page(0, 2)) << "no page matches";
}

// The layout and the current page are written as the model is destroyed, so the test ends the
// fixture by hand and looks at the files afterwards.
TEST(MainWindowPages, TheModelSavesTheLayoutWhenItGoes)
{
    const std::string layout = CDisplayViewArrangementSet::LayoutPath();
    const std::string currentPage = CDisplayViewArrangementSet::CurrentPagePath();
    // Held by a pointer so that the window and model can be destroyed in the middle of the test.
    auto fixture = std::make_unique<MainWindowFixture>(kThreePages);
    ASSERT_TRUE(fixture->Resize(800, 480));
    fixture->model->nextPage();
    // Marks the page set as changed before the model goes, so that there is a layout to save.
    fixture->PageSet(0)->MarkModified();
    // Both files are removed first. Whatever exists after the fixture is gone must then have been
    // written during its destruction.
    std::remove(layout.c_str());
    std::remove(currentPage.c_str());
    fixture.reset();
    EXPECT_EQ(CVeltropeAppModel::Instance(), nullptr);
    ASSERT_TRUE(FileExists(layout));
    // The file begins with the kind as a 32-bit little-endian number: 9003 is 0x232B, stored as 2B
    // 23 00 00. The length 4 is given explicitly because the string constructor would otherwise
    // stop at the first zero byte.
    EXPECT_EQ(ReadFile(currentPage).substr(0, 4), std::string("\x2B\x23\0\0", 4)) << "the second page's kind, 9003";
}

// Busy periods are counted, and the change signal marks just the edges: idle to busy and busy to
// idle. Inner periods neither emit it nor disturb the text of the outer one.
TEST(MainWindowState, NestedBusyPeriodsShowTheIndicatorFromTheFirstBeginToTheLastEnd)
{
    MainWindowFixture fixture(kThreePages);
    CVeltropeAppModel* model = fixture.model;
    const int* changes = CountEmissions(model, &CVeltropeAppModel::appBusyChanged);
    QQuickItem* indicator = fixture.Item("appBusy");
    ASSERT_NE(indicator, nullptr);

    struct Step {
        std::function<void()> action;
        bool busy;
        const char* text;
        int changes;
    };
    // The count goes 1, 2, 1, 0. The fifth step is one end too many: it is logged and ignored, not
    // carried over as a debt, which the last step shows by becoming busy with a single begin. That
    // step gives no text and finds none left from the earlier period.
    const Step steps[] = {
        { [] { CVeltropeAppModel::BeginBusy("Downloading charts"); }, true, "Downloading charts", 1 },
        { [] { CVeltropeAppModel::BeginBusy(); }, true, "Downloading charts", 1 },
        { [] { CVeltropeAppModel::EndBusy(); }, true, "Downloading charts", 1 },
        { [] { CVeltropeAppModel::EndBusy(); }, false, "", 2 },
        { [] { CVeltropeAppModel::EndBusy(); }, false, "", 2 },
        { [] { CVeltropeAppModel::BeginBusy(); }, true, "", 3 },
    };
    LogCapture log;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].action();
        EXPECT_EQ(model->appBusy(), steps[i].busy) << i;
        EXPECT_EQ(indicator->isVisible(), steps[i].busy) << i;
        EXPECT_EQ(model->busyText(), steps[i].text) << i;
        EXPECT_EQ(*changes, steps[i].changes) << i;
    }
    EXPECT_TRUE(log.Contains("stopped being busy more often than it started"));
}

// The Done callback is used up by running it. The button's visibility, the model's property and
// the static query have to agree after each case.
TEST(MainWindowState, TheDoneButtonRunsItsCallbackOnce)
{
    MainWindowFixture fixture(kThreePages);
    CVeltropeAppModel* model = fixture.model;
    QQuickItem* button = fixture.Item("doneButton");
    std::vector<std::string> ran;
    // Makes a callback that records its name. The name is captured by value because the callback
    // runs long after this factory has returned; the list is captured by reference.
    const auto callback = [&ran](std::string name) { return [&ran, name] { ran.push_back(name); }; };

    struct Case {
        const char* what;
        std::function<void()> actions;
        std::vector<std::string> ran;
        bool shown;
    };
    // The order matters, because the callback left by one case is the starting point of the next.
    // After the fourth case \"b\" is still installed, and clearing it drops it without running it.
    const Case cases[] = {
        { "install", [&] { CVeltropeAppModel::SetDoneButtonFunction(callback("a")); }, {}, true },
        { "press", [&] { model->onDoneButton(); }, { "a" }, false },
        { "press with none", [&] { model->onDoneButton(); }, {}, false },
        { "a second install runs the first",
            [&] {
                CVeltropeAppModel::SetDoneButtonFunction(callback("a"));
                CVeltropeAppModel::SetDoneButtonFunction(callback("b"));
            },
            { "a" }, true },
        { "clear", [&] { CVeltropeAppModel::ClearDoneButtonCallback(); }, {}, false },
        { "a callback that installs the next",
            [&] {
                // The callback installs its successor while it is running. The button stays shown
                // afterwards, so the model has to let go of the running callback before calling
                // it; clearing afterwards would wipe out \"second\".
                CVeltropeAppModel::SetDoneButtonFunction([&] {
                    ran.push_back("first");
                    CVeltropeAppModel::SetDoneButtonFunction(callback("second"));
                });
                model->onDoneButton();
            },
            { "first" }, true },
        { "a plain function",
            [&] {
                // The C-style variant takes a function and a context pointer. Installing it
                // replaces \"second\" from the case before, which therefore runs now; \"plain\"
                // does not run at this point.
                SetDoneButtonCallback(
                    [](void* list) { static_cast<std::vector<std::string>*>(list)->push_back("plain"); }, &ran);
            },
            { "second" }, true },
        { "a null function clears", [&] { SetDoneButtonCallback(nullptr, nullptr); }, {}, false },
    };
    for (const Case& c : cases) {
        // Emptied before the actions, so the comparison covers what this case ran and nothing from
        // earlier ones.
        ran.clear();
        c.actions();
        EXPECT_EQ(ran, c.ran) << c.what;
        EXPECT_EQ(model->showDoneButton(), c.shown) << c.what;
        EXPECT_EQ(CVeltropeAppModel::HasDoneButtonCallback(), c.shown) << c.what;
        EXPECT_EQ(button->isVisible(), c.shown) << c.what;
    }
}

// Checks that the setting reaches the file as soon as it changes, without waiting for the program
// to end, and that setting the same value again neither writes nor emits.
TEST(MainWindowState, FullScreenIsWrittenAtOnceAndOnlyWhenItChanges)
{
    MainWindowFixture fixture(kThreePages);
    CVeltropeAppModel* model = fixture.model;
    const std::string settingsFile = GetAppDataPath() + "/veltrope.ini";
    const int* changes = CountEmissions(model, &CVeltropeAppModel::fullscreenChanged);

    struct Step {
        bool fullScreen;
        bool written;
        int changes;
    };
    // The window starts out not in full screen. Setting false changes nothing, true writes once,
    // true again does nothing, and false writes again, which makes two changes in total.
    const Step steps[] = { { false, false, 0 }, { true, true, 1 }, { true, false, 1 }, { false, true, 2 } };
    for (const Step& step : steps) {
        // With the file removed before the call, its existence afterwards tells whether this very
        // step wrote it.
        std::remove(settingsFile.c_str());
        model->setFullScreen(step.fullScreen);
        EXPECT_EQ(model->fullScreen(), step.fullScreen);
        EXPECT_EQ(*changes, step.changes);
        EXPECT_EQ(FileExists(settingsFile), step.written);
        if (step.written) {
            KeyValueFile saved;
            ASSERT_TRUE(saved.Load(settingsFile));
            // The fallback of -1 differs from both stored values, so a missing key cannot pass for
            // \"off\".
            EXPECT_EQ(saved.GetInt("CQuickChartView:full_screen", -1), step.fullScreen ? 1 : 0);
        }
        EXPECT_EQ(fixture.window->visibility() == QWindow::FullScreen, step.fullScreen);
    }
}

// The full screen flag and the chart view's settings live under one section name in the file. The
// test makes sure that a single section object owns that name and that saving from either side
// keeps the other's keys.
TEST(MainWindowState, FullScreenSharesTheChartViewsSectionWithoutEitherWritingOverTheOther)
{
    MainWindowFixture fixture(kThreePages);
    CVeltropeAppModel* model = fixture.model;
    int named = 0;
    std::set<std::string> names;
    // Walks the linked list of registered sections. Inserting into the set reports a duplicate
    // name through its second result, and the comparison below adds 1 for the section that is
    // looked for.
    for (PersistantData* section = PersistantData::First(); section; section = section->Next()) {
        EXPECT_TRUE(names.insert(section->Name()).second) << "two sections named " << section->Name();
        named += section->Name() == "CQuickChartView";
    }
    EXPECT_EQ(named, 1);

    // Each side saves after the other changed a key: neither undoes it.
    const std::string settingsFile = GetAppDataPath() + "/veltrope.ini";
    // First order of events: full screen is saved, then the chart view's settings. If the second
    // save wrote an outdated flag, the file would no longer say 1.
    model->setFullScreen(true);
    QuickChartViewSettings().timeOfLastZoomHint = 1700000000;
    ASSERT_TRUE(SaveQuickChartViewSettings());
    KeyValueFile saved;
    // Doubles are stored as their bytes.
    const auto zoomHintTime = [&saved] {
        // The buffer starts as zeros and is copied into the double byte by byte, which avoids
        // reading a double through a pointer to bytes.
        double time = 0;
        std::uint8_t bytes[sizeof time] {};
        saved.GetBytes("CQuickChartView:timeOfLastZoomHint", bytes, sizeof bytes);
        std::memcpy(&time, bytes, sizeof time);
        return time;
    };
    ASSERT_TRUE(saved.Load(settingsFile));
    EXPECT_EQ(saved.GetString("CQuickChartView:full_screen"), "1");
    EXPECT_EQ(zoomHintTime(), 1700000000);

    // Second order of events: the scale bar is changed in memory without a save call of its own.
    // Saving the full screen flag writes the whole section, so the file holds this change as well.
    QuickChartViewSettings().showScaleBar = false;
    model->setFullScreen(false);
    ASSERT_TRUE(saved.Load(settingsFile));
    EXPECT_EQ(saved.GetString("CQuickChartView:full_screen"), "0");
    EXPECT_EQ(saved.GetString("CQuickChartView:show_scale_bar"), "0");
    EXPECT_EQ(zoomHintTime(), 1700000000);
    EXPECT_EQ(saved.GetString("CQuickChartView:automatic_download"), "1");
    // These settings are shared by the whole program, so they go back to their defaults for the
    // tests that follow.
    QuickChartViewSettings() = ChartViewSettings {};
}

// The kind of input is set by the device behind a mouse button press, noticed by an event filter.
// Releases and presses from an unknown device leave the last kind in place.
TEST(MainWindowState, ThePressingDeviceDecidesTheInputKind)
{
    MainWindowFixture fixture(kThreePages);
    PointerDeviceTypeDetection detection;
    // Installed on the application object, the filter sees events on their way to whatever object
    // receives them; a bare QObject is enough as the receiver below.
    QCoreApplication::instance()->installEventFilter(&detection);
    using Type = QInputDevice::DeviceType;
    struct Step {
        Type type;
        QEvent::Type event;
        bool touch;
        bool pen;
        bool mouse;
    };
    // The second and third rows expect touch because the first row set it, so they have to follow
    // it. Of the less obvious devices, a touch pad and a puck count as a mouse and an airbrush
    // counts as a pen.
    const Step steps[] = {
        { Type::TouchScreen, QEvent::MouseButtonPress, true, false, false },
        { Type::Mouse, QEvent::MouseButtonRelease, true, false, false },
        { Type::Unknown, QEvent::MouseButtonPress, true, false, false },
        { Type::TouchPad, QEvent::MouseButtonPress, false, false, true },
        { Type::Stylus, QEvent::MouseButtonPress, false, true, false },
        { Type::Mouse, QEvent::MouseButtonPress, false, false, true },
        { Type::Airbrush, QEvent::MouseButtonPress, false, true, false },
        { Type::Puck, QEvent::MouseButtonPress, false, false, true },
    };
    QObject receiver;
    for (const Step& step : steps) {
        // The system id is made from the device type, which gives the devices in the table
        // distinct ids.
        const QPointingDevice device(QStringLiteral("test device"), 1000 + static_cast<int>(step.type), step.type,
            QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 1);
        // The held buttons must fit the event: the left button is down after a press, and none is
        // down after a release.
        QMouseEvent event(step.event, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
            step.event == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier, &device);
        QCoreApplication::sendEvent(&receiver, &event);
        const int type = static_cast<int>(step.type);
        EXPECT_EQ(CVeltropeAppModel::IsTouchInput(), step.touch) << type;
        EXPECT_EQ(CVeltropeAppModel::IsPenInput(), step.pen) << type;
        EXPECT_EQ(CVeltropeAppModel::IsMouseInput(), step.mouse) << type;
        EXPECT_EQ(IsTouchInput(), step.touch) << type << ": the chart view's hook";
        EXPECT_EQ(IsPenInput(), step.pen) << type;
        EXPECT_EQ(IsMouseInput(), step.mouse) << type;
    }
    QCoreApplication::instance()->removeEventFilter(&detection);
}

// Presses and releases at the middle of the item. The events go to the window in scene
// coordinates, so the window decides who gets them: an item covered by another, as by the lock,
// does not receive the click meant for it.
void Click(QQuickWindow* window, QQuickItem* item, int holdMs = 0)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    if (holdMs > 0) {
        QElapsedTimer held;
        held.start();
        // Passes the hold time inside the event loop instead of sleeping, so that the timers and
        // animations behind a long press can run. The result does not matter here.
        WaitUntil([&] { return held.elapsed() >= holdMs; });
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

// While locked, the window swallows clicks, and a short press on the unlock button is not enough
// to free it. The Done button serves as the probe: its counter shows whether a press got through.
TEST(MainWindowState, ALockedScreenTakesNoPressUntilUnlockIsHeld)
{
    MainWindowFixture fixture(kThreePages);
    ASSERT_TRUE(fixture.Resize(800, 480));
    int done = 0;
    CVeltropeAppModel::SetDoneButtonFunction([&] { ++done; });
    QQuickItem* doneButton = fixture.Item("doneButton");
    QQuickItem* unlock = fixture.Item("unlockButton");
    EXPECT_FALSE(unlock->isVisible());

    emit fixture.model->screenLocked();
    EXPECT_TRUE(unlock->isVisible());
    struct Step {
        const char* what;
        QQuickItem* item;
        int holdMs;
        bool locked;
        int done;
    };
    // The counter stays at 0 for the first three steps, even for the press that unlocks, and
    // reaches 1 with the last. Holding for 700 ms is long enough to unlock.
    const Step steps[] = {
        { "Done while locked", doneButton, 0, true, 0 },
        { "a short press on Unlock", unlock, 0, true, 0 },
        { "Unlock held", unlock, 700, false, 0 },
        { "Done unlocked", doneButton, 0, false, 1 },
    };
    for (const Step& step : steps) {
        Click(fixture.window, step.item, step.holdMs);
        EXPECT_EQ(fixture.window->property("locked").toBool(), step.locked) << step.what;
        EXPECT_EQ(done, step.done) << step.what;
    }
    EXPECT_FALSE(unlock->isVisible());
}

// Sends a press and a release straight to the window, as the program itself does. This path leaves
// out what Qt does with keys coming from the window system, such as matching shortcuts.
void PressKey(QQuickWindow* window, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

// While the screen is locked no key does anything: none of the keys the
// window, its pages and its chart take, as the window system sends them or
// as the program does, with the Done button of an edit shown or not, nor
// Escape in full screen. Once unlocked the keys act again.
TEST(MainWindowState, ALockedScreenTakesNoKey)
{
    InstallMessageBoxes();
    const PopupMenus popups;
    viewtest::InstallMaps({ viewtest::kHarbour });
    // The first page holds the chart. The second is there so that the paging keys would have
    // somewhere to go if the lock let them through.
    MainWindowFixture fixture("screen 800 480\npage\nitem 111 0 0 38 64 2\npage\nitem 9001 0 0 10 10 5\n");
    ASSERT_TRUE(fixture.Resize(800, 480));
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
    ASSERT_TRUE(chart && chart->View());
    chart->openMapFile(viewtest::MapPath(viewtest::kHarbour));
    CQuickChartView& view = *chart->View();
    // The chart open and laid out in the resized window.
    ASSERT_TRUE(WaitUntil([&] {
        return view.IsChartUsable() && !view.IsOpening()
            && view.ViewRect().bottom <= fixture.model->CurrentPageItem()->height();
    }));
    // Puts the chart at a known position with the GPS lock off, so that a key which moved the view
    // or turned the lock on would show up in the state compared below.
    view.GotoLocation({}, viewtest::kLat, viewtest::kLon, true);
    view.SetGPSLock({}, false);
    int done = 0;
    // Whatever a key could change.
    const auto state = [&] {
        // Bundled into a tuple so that one comparison notices a difference in whichever part
        // changed: page, dialogs, zoom level, position, GPS lock, map, full screen or Done count.
        return std::make_tuple(fixture.CurrentPage(), CVeltropeAppModel::IsDialogOpen(), view.Level(),
            view.Transform().originX, view.Transform().originY, view.IsGPSLocked(), view.GetCurrentMapPath(),
            fixture.model->fullScreen(), done);
    };
    const auto pressBothWays = [&fixture](Qt::Key key) {
        QTest::keyClick(fixture.window, key);
        PressKey(fixture.window, key);
    };
    const Qt::Key keys[] = { Qt::Key_Q, Qt::Key_L, Qt::Key_M, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_MediaNext,
        Qt::Key_MediaPrevious, Qt::Key_Plus, Qt::Key_Equal, Qt::Key_VolumeUp, Qt::Key_Minus, Qt::Key_Underscore,
        Qt::Key_VolumeDown, Qt::Key_I, Qt::Key_O, Qt::Key_G, Qt::Key_Home, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
        Qt::Key_Down, Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select };
    emit fixture.model->screenLocked();
    ASSERT_TRUE(fixture.window->property("locked").toBool());
    // The second round runs with a Done callback installed, which gives keys such as Return
    // something they could set off.
    for (const bool withDone : { false, true }) {
        if (withDone)
            CVeltropeAppModel::SetDoneButtonFunction([&done] { ++done; });
        // Taken anew in each round, after the callback has been installed and before the first
        // key.
        const auto locked = state();
        for (const Qt::Key key : keys) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString() + (withDone ? " with Done shown" : ""));
            pressBothWays(key);
            // Expects the wait to run out: effects that come later through the event loop get 50
            // ms to appear, and none may.
            EXPECT_FALSE(WaitUntil([&] { return state() != locked; }, 50));
        }
    }
    // The Done callback refers to a local counter, so it is dropped before the test goes on to the
    // full screen part.
    CVeltropeAppModel::ClearDoneButtonCallback();
    // The model can still enter full screen while the window is locked; what the lock holds back
    // is the key that would leave it.
    fixture.model->setFullScreen(true);
    pressBothWays(Qt::Key_Escape);
    EXPECT_TRUE(fixture.model->fullScreen()) << "Escape in full screen";

    Click(fixture.window, fixture.Item("unlockButton"), 700);
    ASSERT_FALSE(fixture.window->property("locked").toBool());
    // The counterpart of the check above: the same key now leaves full screen, so it was the lock
    // that stopped it before and not a key that had no effect.
    QTest::keyClick(fixture.window, Qt::Key_Escape);
    EXPECT_FALSE(fixture.model->fullScreen());
    QTest::keyClick(fixture.window, Qt::Key_Q);
    EXPECT_TRUE(WaitUntil([&] { return fixture.window->contentItem()->findChild<CVTPopupMenu*>() != nullptr; }));
    // Takes the message box handler out again, so that it does not remain set for later tests.
    SetMessageBox3Handler(nullptr);
}

// The chart has the keys whenever no dialog has them: at start, and once
// each way away from it has come back.
TEST(MainWindowState, TheChartHasTheKeysAtStartAndAfterEachWayBack)
{
    InstallMessageBoxes();
    const PopupMenus popups;
    // A chart with the lock button over it, and a page without a chart.
    const char* layout = "screen 800 480\npage\nitem 111 0 0 38 64 2\nitem 129 16 50 2 8 7\n"
                         "page\nitem 9001 0 0 10 10 5\n";
    // The dialog that opened in the window, closed by the key once it shows.
    const auto closeByKey = [](MainWindowFixture& fixture, QQuickItem* dialog, Qt::Key key) {
        ASSERT_TRUE(dialog && WaitOpen(dialog));
        // A QPointer turns null when its object is deleted, so the wait can watch the dialog go
        // without touching freed memory.
        const QPointer<QQuickItem> closing(dialog);
        PressKey(fixture.window, key);
        ASSERT_TRUE(WaitGone(closing));
    };
    struct Case {
        const char* way;
        std::function<void(MainWindowFixture&)> goAndComeBack;
    };
    // A case takes the focus away from the chart in its own way and brings the window back to
    // where it was. The first does nothing and so covers the start. A failing ASSERT inside one of
    // these lambdas leaves just that lambda; the loop below still checks the focus.
    const Case cases[] = {
        { "the start", [](MainWindowFixture&) {} },
        { "a message box answered",
            [&](MainWindowFixture& fixture) {
                MessageBoxInfo(VT_HWND { fixture.model->CurrentPageItem(), 0.0, 0.0 }, "Sync", "Sent 2 routes.");
                closeByKey(fixture, fixture.window->findChild<CMessageBoxDlg*>(), Qt::Key_Return);
            } },
        { "a dialog closed",
            [&](MainWindowFixture& fixture) {
                // The dialog is created as a child somewhere in the window, so the test finds it
                // by its class instead of getting it from this call.
                ShowScreenSettings(fixture.model->Arrangements(), *fixture.PageSet(0),
                    VT_HWND { fixture.model->CurrentPageItem(), 0.0, 0.0 }, {});
                closeByKey(fixture, fixture.window->findChild<CDlg_ScreenSettings*>(), Qt::Key_Escape);
            } },
        { "the main menu dismissed",
            [&](MainWindowFixture& fixture) {
                PressKey(fixture.window, Qt::Key_Q);
                auto* popup = fixture.window->contentItem()->findChild<CVTPopupMenu*>();
                ASSERT_NE(popup, nullptr);
                // Waits until the chart has really lost the focus to the menu, or no item holds
                // it. Dismissing the menu earlier could let the final check pass without the focus
                // having moved at all.
                ASSERT_TRUE(WaitUntil([&] {
                    return !fixture.window->activeFocusItem()
                        || !qobject_cast<CDVI_QuickChart_Window*>(fixture.window->activeFocusItem());
                }));
                const QPointer<QQuickItem> closing(popup);
                PressKey(fixture.window, Qt::Key_Escape);
                ASSERT_TRUE(WaitGone(closing));
            } },
        { "the screen locked by its button and unlocked",
            [](MainWindowFixture& fixture) {
                QQuickItem* lock = nullptr;
                // Finds the lock button through its item kind, 129, on the current page, then the
                // clickable child inside it. The pointer stays null if the page holds no such
                // item.
                fixture.CurrentPage()->ForEachItemOfType(129, [&lock](CDisplayView::CItem& item) {
                    lock = item.GetItemHwnd().item->findChild<QQuickItem*>(QStringLiteral("button"));
                });
                ASSERT_NE(lock, nullptr);
                Click(fixture.window, lock);
                ASSERT_TRUE(fixture.window->property("locked").toBool());
                Click(fixture.window, fixture.Item("unlockButton"), 700);
                ASSERT_FALSE(fixture.window->property("locked").toBool());
            } },
        { "the pages slid round",
            [](MainWindowFixture& fixture) {
                // The layout has two pages, so two slides forward go from the chart page to the
                // other and round to the chart again. Waiting for each slide keeps the second key
                // from being ignored.
                for (int slide = 0; slide < 2; ++slide) {
                    PressKey(fixture.window, Qt::Key_PageDown);
                    ASSERT_TRUE(WaitUntil([&] { return !fixture.window->property("transitionInProgress").toBool(); }));
                }
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // A fresh window for each case, so that the focus left by one way back cannot help the
        // next.
        MainWindowFixture fixture(layout);
        ASSERT_TRUE(fixture.Resize(800, 480));
        fixture.window->requestActivate();
        c.goAndComeBack(fixture);
        // The focus may come back some time after the dialog or menu has gone, so it is polled. On
        // failure the message names the class of the item that has it instead.
        EXPECT_TRUE(WaitUntil([&] {
            return qobject_cast<CDVI_QuickChart_Window*>(fixture.window->activeFocusItem()) != nullptr;
        })) << (fixture.window->activeFocusItem() ? fixture.window->activeFocusItem()->metaObject()->className()
                                                  : "no item");
    }
    SetMessageBox3Handler(nullptr);
}

// Plays the inactivity time-out against the dialog count: the controls fade when it runs out, come
// back on request, and stay put from the first dialog opened to the last one closed.
TEST(MainWindowState, ControlsFadeAfterTheTimeOutUnlessADialogIsOpen)
{
    MainWindowFixture fixture(kThreePages);
    CVeltropeAppModel* model = fixture.model;
    model->setUiControlsTimeout_ms(50);
    const auto opacity = [&] { return fixture.window->property("controlOpacity").toDouble(); };
    ASSERT_TRUE(WaitUntil([&] { return opacity() < 0.1; })) << "faded after the time-out";
    EXPECT_FALSE(fixture.page1->property("interactive_controls_visible").toBool());

    const int* interactive = CountEmissions(model, &CVeltropeAppModel::setInteractive);
    // One minute is far longer than the test takes, so the controls cannot fade again until the
    // time-out is shortened further down.
    model->setUiControlsTimeout_ms(60000);
    CVeltropeAppModel::RequestInteractive();
    EXPECT_EQ(*interactive, 1);
    ASSERT_TRUE(WaitUntil([&] { return opacity() == 1.0; }));

    std::vector<bool> timeouts;
    QObject::connect(model, &CVeltropeAppModel::enableInactivityTimeout, model,
        [&timeouts](bool enabled) { timeouts.push_back(enabled); });
    // Opened twice to show that dialogs are counted. The request for the controls below is refused
    // while the count is above zero.
    CVeltropeAppModel::DialogOpened();
    CVeltropeAppModel::DialogOpened();
    EXPECT_TRUE(CVeltropeAppModel::IsDialogOpen());
    CVeltropeAppModel::RequestInteractive();
    EXPECT_EQ(*interactive, 1) << "not while a dialog is open";
    model->setUiControlsTimeout_ms(50);
    QElapsedTimer open;
    open.start();
    // Waits six times the 50 ms time-out, so controls that ignored the open dialogs would have
    // begun to fade.
    WaitUntil([&] { return open.elapsed() > 300; });
    EXPECT_EQ(opacity(), 1.0) << "the controls stay while a dialog is open";
    CVeltropeAppModel::DialogClosed();
    // Closing one of the two dialogs emits nothing. The list still holds the single false from the
    // first opening; the true that allows fading again comes with the second close.
    EXPECT_EQ(timeouts, std::vector<bool> { false });
    CVeltropeAppModel::DialogClosed();
    EXPECT_EQ(timeouts, (std::vector<bool> { false, true }));
    EXPECT_FALSE(CVeltropeAppModel::IsDialogOpen());
    LogCapture log;
    // A close without an open dialog is logged and emits nothing, so the list below keeps its two
    // entries.
    CVeltropeAppModel::DialogClosed();
    EXPECT_TRUE(log.Contains("closed while none was open"));
    EXPECT_EQ(timeouts.size(), 2u);
    EXPECT_TRUE(WaitUntil([&] { return opacity() < 0.1; })) << "fading again";
}

// Builds a dialog from QML text and puts it into the window's dialog layer, above those added
// before. The dialog layer becomes its visual parent, not its owner, so the caller has to delete
// the returned item. The result is null if the text does not compile or its root is not an item.
QQuickItem* AddDialog(MainWindowFixture& fixture, const char* qml)
{
    QQmlComponent component(fixture.engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/dialog.qml")));
    auto* dialog = qobject_cast<QQuickItem*>(component.create());
    if (dialog)
        dialog->setParentItem(fixture.Item("dlgParent"));
    return dialog;
}

// Checks the rule for the focus step by step: the topmost visible dialog is asked for its focus
// scope, and the pages get the focus if there is no such dialog or if that dialog has no scope.
TEST(MainWindowState, TheFocusGoesToTheTopVisibleDialogOrElseToThePages)
{
    MainWindowFixture fixture(kThreePages);
    ASSERT_TRUE(fixture.Resize(800, 480));
    fixture.window->requestActivate();
    QQuickItem* pageScope = fixture.Item("pageScope");
    const char* withScope = "import QtQuick\nItem { FocusScope { objectName: \"dlgFocusScope\" } }\n";
    const char* withoutScope = "import QtQuick\nItem { }\n";

    CVeltropeAppModel::FocusTopDialogOrPage();
    EXPECT_TRUE(pageScope->hasActiveFocus()) << "no dialog";

    // Declared after the fixture, so the dialogs are deleted before the window they are shown in.
    std::unique_ptr<QQuickItem> lower(AddDialog(fixture, withScope));
    std::unique_ptr<QQuickItem> upper(AddDialog(fixture, withScope));
    ASSERT_TRUE(lower && upper);
    CVeltropeAppModel::FocusTopDialogOrPage();
    // The first child is the focus scope itself, the sole item inside the test dialog.
    EXPECT_EQ(fixture.window->activeFocusItem(), upper->childItems().first());

    upper->setVisible(false);
    CVeltropeAppModel::FocusTopDialogOrPage();
    EXPECT_EQ(fixture.window->activeFocusItem(), lower->childItems().first()) << "hidden dialogs are passed";

    // The plain dialog lies on top and is visible, so the search ends with it. The lower dialog
    // has a scope but is not tried, and the focus goes to the pages.
    std::unique_ptr<QQuickItem> plain(AddDialog(fixture, withoutScope));
    CVeltropeAppModel::FocusTopDialogOrPage();
    EXPECT_TRUE(pageScope->hasActiveFocus()) << "the top dialog has no focus scope";

    // Moves the focus away from the pages first; otherwise the check after the busy period would
    // hold even if ending it did nothing.
    lower->forceActiveFocus();
    CVeltropeAppModel::BeginBusy();
    CVeltropeAppModel::EndBusy();
    EXPECT_TRUE(pageScope->hasActiveFocus()) << "the end of a busy period gives the focus back";
}

// The pill follows the model's status text: a text shows it, and its close button empties the text
// in the model, which hides the pill again.
TEST(MainWindowState, TheStatusTextShowsInAPillThatClosesIt)
{
    MainWindowFixture fixture(kThreePages);
    ASSERT_TRUE(fixture.Resize(800, 480));
    QQuickItem* pill = fixture.Item("statusPill");
    EXPECT_FALSE(pill->isVisible());
    CVeltropeAppModel::SetStatusText("Connected to 127.0.0.1:10110");
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(fixture.model->statusText(), "Connected to 127.0.0.1:10110");
    // In the window of 800 the pill may be at most 700 wide, which leaves at least 100 pixels
    // free.
    EXPECT_LE(pill->width(), 800 - 100);

    // The close button appears with the interactive controls, so these are requested and waited
    // for before it is clicked.
    fixture.model->RequestInteractive();
    ASSERT_TRUE(WaitUntil([&] { return fixture.Item("statusClose")->isVisible(); }));
    Click(fixture.window, fixture.Item("statusClose"));
    EXPECT_EQ(fixture.model->statusText(), "");
    EXPECT_FALSE(pill->isVisible());
}

// A second instance passes its command line as words separated by zero bytes. The program path at
// the front and the profile option with its value are left out; the rest are opened as files,
// which the log shows.
TEST(MainWindowState, AnotherInstancesCommandLineIsOpenedWithoutItsProgramPathAndProfile)
{
    MainWindowFixture fixture(kThreePages);
    LogCapture log;
    const char text[] = "/usr/bin/ostrel\0a.gpx\0-profile\0boat\0b c.gpx";
    // The length is given because the text contains zero bytes. Subtracting 1 drops the terminator
    // that the compiler adds, so no empty word follows the last one. The space in \"b c.gpx\" does
    // not split it.
    const QByteArray words(text, sizeof text - 1);
    fixture.model->messageFromAnotherInstance(1, words);
    EXPECT_TRUE(log.Contains(": a.gpx"));
    EXPECT_TRUE(log.Contains(": b c.gpx"));
    EXPECT_FALSE(log.Contains("ostrel"));
    EXPECT_FALSE(log.Contains("boat"));
}

// The stored geometry counts only if the desktop still has the size stored with it. The first half
// feeds in settings and looks at the window; the second closes a window and looks at the settings.
TEST(MainWindowState, TheWindowTakesItsStoredPlaceOnlyOnTheSameDesktop)
{
    struct Case {
        const char* what;
        int x, y, w, h, desktopWidth, desktopHeight;
        QRect placed;
    };
    // The offscreen desktop is 800 x 800; a window placed anew is 1024 x 768
    // cut to the desktop.
    const Case cases[] = {
        { "stored", 20, 30, 700, 500, 800, 800, QRect(20, 30, 700, 500) },
        { "too small, then cut to the desktop", 10, 10, 500, 400, 800, 800, QRect(10, 10, 800, 768) },
        { "another desktop", 20, 30, 700, 500, 1920, 1080, QRect(0, 0, 800, 768) },
    };
    for (const Case& c : cases) {
        {
            // The settings object lives in a block of its own so that its values are written out
            // before the window reads them. Clearing it first removes what the previous case or
            // window stored.
            QSettings settings;
            settings.clear();
            for (const auto& [key, value] : { std::pair { "x", c.x }, { "y", c.y }, { "w", c.w }, { "h", c.h },
                     { "desktopAvailableWidth", c.desktopWidth }, { "desktopAvailableHeight", c.desktopHeight } })
                settings.setValue(QLatin1String(key), value);
        }
        MainWindowFixture fixture(kThreePages);
        EXPECT_EQ(fixture.window->size(), c.placed.size()) << c.what;
        // A default QPoint is 0, 0, the value given for the window placed anew. In that case only
        // the size is compared.
        if (c.placed.topLeft() != QPoint()) {
            EXPECT_EQ(fixture.window->position(), c.placed.topLeft()) << c.what;
        }
    }

    {
        MainWindowFixture fixture(kThreePages);
        // These numbers differ from those in the table above, so finding them in the settings
        // shows that closing the window stored them.
        fixture.window->setGeometry(40, 50, 660, 490);
        fixture.window->close();
    }
    QSettings stored;
    EXPECT_EQ(stored.value(QStringLiteral("w")).toInt(), 660) << "stored on closing";
    EXPECT_EQ(stored.value(QStringLiteral("h")).toInt(), 490);
    EXPECT_EQ(stored.value(QStringLiteral("x")).toInt(), 40);
    EXPECT_EQ(stored.value(QStringLiteral("desktopAvailableWidth")).toInt(), 800);
}

// The static services can be called before a model exists or after it is gone. Those that need one
// do nothing or report nothing found; the dialog count and the Done callback work without it.
TEST(MainWindowState, WithoutAModelTheServicesDoNothing)
{
    // The rest of the test means something only without a model, so it stops here if an earlier
    // window left one behind.
    ASSERT_EQ(CVeltropeAppModel::Instance(), nullptr);
    CVeltropeAppModel::SetStatusText("nobody");
    CVeltropeAppModel::BeginBusy("nobody");
    CVeltropeAppModel::EndBusy();
    CVeltropeAppModel::RequestInteractive();
    CVeltropeAppModel::FocusTopDialogOrPage();
    EXPECT_FALSE(
        CVeltropeAppModel::IsTouchInput() || CVeltropeAppModel::IsPenInput() || CVeltropeAppModel::IsMouseInput());
    EXPECT_EQ(CVeltropeAppModel::FindDisplayItem(kTextKind, true), nullptr);
    CVeltropeAppModel::DialogOpened();
    EXPECT_TRUE(CVeltropeAppModel::IsDialogOpen()) << "the dialog count counts all the same";
    // Brings the count back to zero; a count left at 1 would keep the controls from fading in
    // later tests.
    CVeltropeAppModel::DialogClosed();
    int ran = 0;
    CVeltropeAppModel::SetDoneButtonFunction([&] { ++ran; });
    CVeltropeAppModel::RunDoneButtonCallback();
    EXPECT_EQ(ran, 1) << "the Done callback is the program's, not the model's";
}

} // namespace
