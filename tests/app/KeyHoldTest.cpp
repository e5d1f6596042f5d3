// Keys held down, as a user holds them. Offscreen, the key events come
// through Qt's window system interface as Qt's xcb plugin hands on a key
// held on an X server: each repeat a release and a press of the same time,
// some of the pairs not marked as repeats (KeyRepeats). On a virtual X
// display under a window manager, keys are held with XTest for 1.5 s, long
// enough for the server's own auto-repeat (after 660 ms, 25 a second); each
// case counts the presses the window had, so that it shows that the
// repeats came (KeyHold, run by "KeyHold.OnAVirtualXDisplay", skipped
// offscreen).

#include "app/MessageBoxDlg.h"
#include "app/Startup.h"
#include "app/VeltropeAppModel.h"
#include "app/dialogs/Dlg_edit_mark.h"
#include "app/dialogs/Dlg_edit_route.h"
#include "core/units/PositionFormat.h"
#include "core/units/Units.h"
#include "overlays/base/ObjectEditor.h"
#include "overlays/marks/MarkManager.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenDialogs.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MapListFixture.h"
#include "tests/app/WindowSystemKeys.h"
#include "tests/app/XServerKeys.h"
#include "tests/overlays/marks/MarkTestSupport.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using namespace std::chrono_literals;

constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";

// A key as the X server knows it: its name, key code and text.
struct XKey {
    Qt::Key key;
    const char* name;
    unsigned code;
    const char* text;
};
constexpr XKey kXKeys[] = {
    { Qt::Key_Return, "Return", 36, "\r" },
    { Qt::Key_Escape, "Escape", 9, "\x1b" },
    { Qt::Key_Space, "space", 65, " " },
    { Qt::Key_Q, "q", 24, "q" },
};

const XKey& XKeyOf(Qt::Key key)
{
    for (const XKey& known : kXKeys) {
        if (known.key == key)
            return known;
    }
    throw std::invalid_argument("no X key for the test's key");
}

// A hold offscreen: the press, the server's delay, eight repeats (every
// other one unmarked), the release.
void HoldAsTheXcbPluginHandsItOn(QWindow& window, Qt::Key key)
{
    const XKey& x = XKeyOf(key);
    WindowSystemKey held(window, key, x.code, QString::fromLatin1(x.text));
    held.Press();
    WaitUntil([] { return false; }, 660);
    held.Repeats(8);
    held.Release();
}

// A hold on the X display: 1.5 s, checked to have brought the server's
// repeats: at least its own press and those of 0.8 s at 25 a second, less
// what a busy machine loses.
void HoldThroughTheXServer(QWindow& window, Qt::Key key)
{
    constexpr int kPressesOfAHold = 10;
    int presses = 0;
    ASSERT_TRUE(HoldKey(window, XKeyOf(key).name, key, 1500ms, presses));
    EXPECT_GE(presses, kPressesOfAHold) << "the X server repeated the key";
}

// The window manager for the cases of a suite on an X display, which the
// window has to be active under; the program's render loop.
std::unique_ptr<WindowManager> g_windowManager;

void StartWindowManager()
{
    UseBasicRenderLoop();
    if (!OnAnXDisplay())
        return;
    g_windowManager = std::make_unique<WindowManager>();
    ASSERT_TRUE(g_windowManager->Started());
}

constexpr const char* kNoXDisplay = "keys through the X server: run on an X display (<suite>.OnAVirtualXDisplay)";

// The main window with the edit dialogs and the message boxes; positions
// in degrees and minutes. How a key is held is the suite's.
class EditDialogKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallMessageBoxes();
        InstallMarkEditor();
        InstallRouteEditor();
        savedFormat = g_units->positionFormat;
        g_units->positionFormat = FindPositionFormat("Deg,Min");
        fixture = std::make_unique<MainWindowFixture>(kOnePage);
        ASSERT_TRUE(fixture->Resize(800, 600));
    }
    void TearDown() override
    {
        fixture.reset();
        if (savedFormat)
            g_units->positionFormat = savedFormat;
        CObjectEditor<COverlayMark>::Install(nullptr);
        CObjectEditor<COverlayRoute>::Install(nullptr);
        SetMessageBox3Handler(nullptr);
        MarkManager().DeleteAll();
    }

    virtual void Hold(Qt::Key key) = 0;

    QQuickWindow& Window() const { return *fixture->window; }
    VT_HWND Page() const { return VT_HWND { fixture->model->CurrentPageItem(), 0.0, 0.0 }; }

    // The dialog of the type last opened, grown to its place.
    template <class T> T* Opened() const
    {
        T* found = nullptr;
        for (T* dialog : fixture->window->findChildren<T*>()) {
            if (!dialog->IsClosing())
                found = dialog;
        }
        return found && WaitOpen(found) ? found : nullptr;
    }

    CDlg_edit_mark* EditMark(COverlayMark& mark)
    {
        mark.EditMarkProperties(Page(), [this](int code) { codes.push_back(code); });
        return Opened<CDlg_edit_mark>();
    }

    static QQuickItem* Part(QQuickItem* dialog, const char* name)
    {
        auto* part = dialog->findChild<QQuickItem*>(QLatin1String(name));
        EXPECT_NE(part, nullptr) << name;
        return part;
    }

    // Pairs of dialogs: an edit dialog, and the one its button opens over it.
    struct DialogPair {
        const char* pair;
        bool overAMark; // else over a route
        const char* button; // of the lower dialog, opening the upper one
    };

    // Return held over a picker or settings dialog opened from an edit
    // dialog accepts the upper one, once; the repeats accept nothing below,
    // which keeps what was typed into it.
    void ReturnHeldOverADialogOnAnEditDialog(const std::vector<DialogPair>& pairs)
    {
        for (const DialogPair& pair : pairs) {
            SCOPED_TRACE(pair.pair);
            codes.clear();
            CVTDialog* lower = nullptr;
            if (pair.overAMark) {
                lower = EditMark(*MarkAt(52.5, 5.0, "Buoy"));
            } else {
                RouteAtOffsets(52.5, 5.0, { { 0, 0 }, { 0, 10'000 } })->EditProperties(Page(), [this](int code) {
                    codes.push_back(code);
                });
                lower = Opened<CDlg_edit_route>();
            }
            ASSERT_NE(lower, nullptr);
            Part(lower, "name")->setProperty("text", QStringLiteral("Never confirmed"));
            QMetaObject::invokeMethod(Part(lower, pair.button), "clicked");
            CVTDialog* upper = Opened<CVTDialog>();
            ASSERT_TRUE(upper && upper != lower);
            QSignalSpy upperAccepted(FrameOf(upper), SIGNAL(accepted()));
            QSignalSpy lowerAccepted(FrameOf(lower), SIGNAL(accepted()));
            const QPointer<QQuickItem> upperGone(upper);
            const QPointer<CVTDialog> lowerKept(lower);

            Hold(Qt::Key_Return);
            ASSERT_TRUE(WaitGone(upperGone));
            EXPECT_EQ(upperAccepted.count(), 1);
            EXPECT_EQ(lowerAccepted.count(), 0);
            ASSERT_TRUE(lowerKept && !lower->IsClosing());
            EXPECT_EQ(Part(lower, "name")->property("text").toString(), "Never confirmed");
            EXPECT_TRUE(codes.empty());
            ASSERT_TRUE(CloseThroughFrame(lower, 1));
            MarkManager().DeleteAll();
        }
    }

    // Escape held on the question whether to close without edits the
    // accept button cannot take answers No, once: the edit dialog and its
    // edits stay, and so does the window.
    void EscapeHeldOnTheCloseQuestion()
    {
        CDlg_edit_mark* dialog = EditMark(*MarkAt(52.5, 5.0, "Buoy"));
        ASSERT_NE(dialog, nullptr);
        Part(dialog, "name")->setProperty("text", QStringLiteral("Harbour entrance"));
        Part(dialog, "position")->setProperty("text", QStringLiteral("nowhere"));
        ASSERT_FALSE(dialog->positionValid());
        fixture->window->close();
        auto* question = Opened<CMessageBoxDlg>();
        ASSERT_NE(question, nullptr);
        const QPointer<QQuickItem> answered(question);
        const QPointer<CDlg_edit_mark> kept(dialog);

        Hold(Qt::Key_Escape);
        ASSERT_TRUE(WaitGone(answered));
        EXPECT_TRUE(Window().isVisible());
        ASSERT_TRUE(kept && !dialog->IsClosing());
        EXPECT_EQ(Part(dialog, "name")->property("text").toString(), "Harbour entrance");
        EXPECT_EQ(Part(dialog, "position")->property("text").toString(), "nowhere");
        EXPECT_TRUE(codes.empty());
    }

    // Space held on a check box ticks it once, on a button (View, which
    // closes the dialog) clicks it once.
    void SpaceHeldOnACheckBoxOrAButton()
    {
        struct Case {
            const char* control;
            std::vector<int> codes; // of the dialog's closes
        };
        const Case cases[] = {
            { "visible", {} },
            { "view", { 2 } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.control);
            codes.clear();
            CDlg_edit_mark* dialog = EditMark(*MarkAt(52.5, 5.0, "Buoy"));
            ASSERT_NE(dialog, nullptr);
            QQuickItem* control = Part(dialog, c.control);
            control->forceActiveFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasActiveFocus());
            const bool checked = control->property("checked").toBool();
            QSignalSpy clicks(control, SIGNAL(clicked()));

            Hold(Qt::Key_Space);
            EXPECT_EQ(clicks.count(), 1);
            EXPECT_EQ(codes, c.codes);
            if (c.codes.empty()) {
                EXPECT_NE(control->property("checked").toBool(), checked);
                ASSERT_TRUE(CloseThroughFrame(dialog, 1));
            }
            MarkManager().DeleteAll();
        }
    }

    std::unique_ptr<MainWindowFixture> fixture;
    CUnits::PositionFormatType* savedFormat = nullptr;
    std::vector<int> codes;
};

// Keys as Qt's xcb plugin hands them on, offscreen.
class KeyRepeats : public EditDialogKeys {
protected:
    void Hold(Qt::Key key) override { HoldAsTheXcbPluginHandsItOn(Window(), key); }
};

TEST_F(KeyRepeats, ReturnHeldOverADialogOnAnEditDialogAcceptsOnlyTheUpperOne)
{
    ReturnHeldOverADialogOnAnEditDialog({
        { "the icon picker over a mark", true, "icon" },
        { "the route settings over a route", false, "settings" },
        { "the waypoint template over a route", false, "waypoints" },
        { "the line picker over a route", false, "appearance" },
    });
}

TEST_F(KeyRepeats, EscapeHeldOnTheCloseQuestionKeepsTheDialogAndItsEdits)
{
    EscapeHeldOnTheCloseQuestion();
}

TEST_F(KeyRepeats, SpaceHeldOnACheckBoxOrAButtonActsOnce)
{
    SpaceHeldOnACheckBoxOrAButton();
}

// Escape held on a dialog in full screen closes the dialog; its repeats
// reach nothing below, where Escape would leave full screen.
TEST_F(KeyRepeats, EscapeHeldOnADialogInFullScreenKeepsFullScreen)
{
    fixture->model->setFullScreen(true);
    CDlg_edit_mark* dialog = EditMark(*MarkAt(52.5, 5.0, "Buoy"));
    ASSERT_NE(dialog, nullptr);
    const QPointer<QQuickItem> closing(dialog);
    Hold(Qt::Key_Escape);
    ASSERT_TRUE(WaitGone(closing));
    EXPECT_EQ(codes, std::vector<int> { 1 });
    EXPECT_TRUE(fixture->model->fullScreen());
    fixture->model->setFullScreen(false);
}

// A key let go and pressed again acts again, at once: two boxes, two
// answers.
TEST_F(KeyRepeats, AKeyPressedAgainActsAgain)
{
    int answers = 0;
    for (int box = 0; box < 2; ++box)
        MessageBoxOK(Page(), "Note", "Noted?", [&answers] { ++answers; });
    const XKey& x = XKeyOf(Qt::Key_Return);
    WindowSystemKey key(Window(), x.key, x.code, QString::fromLatin1(x.text));
    for (int press = 0; press < 2; ++press) {
        CMessageBoxDlg* box = Opened<CMessageBoxDlg>();
        ASSERT_NE(box, nullptr);
        const QPointer<QQuickItem> answered(box);
        key.Press();
        key.Release();
        ASSERT_TRUE(WaitGone(answered));
    }
    EXPECT_EQ(answers, 2);
}

// Keys held through the X server.
class KeyHold : public EditDialogKeys {
protected:
    static void SetUpTestSuite() { StartWindowManager(); }
    static void TearDownTestSuite() { g_windowManager.reset(); }

    void SetUp() override
    {
        if (!OnAnXDisplay())
            GTEST_SKIP() << kNoXDisplay;
        EditDialogKeys::SetUp();
        ASSERT_TRUE(WaitActive(Window()));
    }
    void Hold(Qt::Key key) override { HoldThroughTheXServer(Window(), key); }
};

TEST_F(KeyHold, ReturnHeldOverADialogOnAnEditDialogAcceptsOnlyTheUpperOne)
{
    ReturnHeldOverADialogOnAnEditDialog({
        { "the icon picker over a mark", true, "icon" },
        { "the route settings over a route", false, "settings" },
    });
}

TEST_F(KeyHold, EscapeHeldOnTheCloseQuestionKeepsTheDialogAndItsEdits)
{
    EscapeHeldOnTheCloseQuestion();
}

TEST_F(KeyHold, SpaceHeldOnACheckBoxOrAButtonActsOnce)
{
    SpaceHeldOnACheckBoxOrAButton();
}

// While the screen is locked no key does anything: Q opens no menu, Return
// asks nothing, Page Down slides no page, and Q held opens nothing either.
TEST_F(KeyHold, KeysOnALockedScreenDoNothing)
{
    // Pages to turn.
    fixture.reset();
    fixture = std::make_unique<MainWindowFixture>(kThreePages);
    ASSERT_TRUE(fixture->Resize(800, 480));
    ASSERT_TRUE(WaitActive(Window()));
    emit fixture->model->screenLocked();
    ASSERT_TRUE(fixture->window->property("locked").toBool());
    const CDisplayView* page = fixture->CurrentPage();
    const auto acted = [&] {
        return IsDialogOpen() || fixture->window->property("transitionInProgress").toBool()
            || fixture->CurrentPage() != page;
    };
    for (const char* key : { "q", "Down", "Return", "Next", "Prior" }) {
        ASSERT_TRUE(XDoTool({ QStringLiteral("key"), QLatin1String(key) })) << key;
        EXPECT_FALSE(WaitUntil(acted, 300)) << key;
    }
    Hold(Qt::Key_Q);
    EXPECT_FALSE(WaitUntil(acted, 300));
    EXPECT_TRUE(Window().isVisible());
}

// The map list with the stand-in store; how a key is held is the suite's.
class MapStoreKeys : public MapList {
protected:
    virtual void Hold(Qt::Key key) = 0;

    // Return held in the store's search field asks the store once.
    void ReturnHeldInTheSearchField()
    {
        CDlg_map_list* list = Open();
        ASSERT_NE(list, nullptr);
        ShowStore(*list);
        list->clickedMapsEverywhere();
        ASSERT_TRUE(WaitUntil([] { return !IsBusy(); }));
        auto* field = list->findChild<QQuickItem*>(QStringLiteral("searchField"));
        ASSERT_NE(field, nullptr);
        field->setProperty("text", QStringLiteral("dunes"));
        field->forceActiveFocus();
        ASSERT_TRUE(WaitUntil([&] { return field->hasActiveFocus(); }));
        const auto asked = [this] { return server.RequestsFor(StandinMapStore::kCataloguePath).size(); };
        const std::size_t before = asked();

        Hold(Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([] { return !IsBusy(); }));
        EXPECT_EQ(asked(), before + 1);
        EXPECT_NE(FindRow(list->Model()->root, "dunes"), nullptr);
        EXPECT_FALSE(list->IsClosing());
        EXPECT_TRUE(CloseThroughFrame(list, 1));
    }
};

class MapStoreKeyRepeats : public MapStoreKeys {
protected:
    void Hold(Qt::Key key) override { HoldAsTheXcbPluginHandsItOn(*window.window, key); }
};

TEST_F(MapStoreKeyRepeats, ReturnHeldInTheSearchFieldAsksTheStoreOnce)
{
    ReturnHeldInTheSearchField();
}

class MapStoreKeyHold : public MapStoreKeys {
protected:
    static void SetUpTestSuite()
    {
        StartWindowManager();
        MapList::SetUpTestSuite();
    }
    static void TearDownTestSuite() { g_windowManager.reset(); }

    void SetUp() override
    {
        if (!OnAnXDisplay())
            GTEST_SKIP() << kNoXDisplay;
        MapList::SetUp();
        ASSERT_TRUE(WaitActive(*window.window));
    }
    void Hold(Qt::Key key) override { HoldThroughTheXServer(*window.window, key); }
};

TEST_F(MapStoreKeyHold, ReturnHeldInTheSearchFieldAsksTheStoreOnce)
{
    ReturnHeldInTheSearchField();
}

} // namespace
