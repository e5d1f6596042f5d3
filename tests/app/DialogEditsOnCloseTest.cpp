// The main window closed (as the window manager closes it) while dialogs
// hold edits the user has not accepted: the edits are accepted as the
// accept button does, or, where the accept button cannot take them, the
// user is asked first; and what was accepted is in the user data the
// program saves on its way out.

#include "app/MessageBoxDlg.h"
#include "app/dialogs/Dlg_edit_mark.h"
#include "app/dialogs/MapSettingsDialog.h"
#include "app/dialogs/ScreenSettingsDialog.h"
#include "charts/view/ChartViewSettings.h"
#include "core/settings/GlobalSettingsType.h"
#include "core/units/PositionFormat.h"
#include "core/units/Units.h"
#include "overlays/base/ObjectEditor.h"
#include "overlays/marks/MarkManager.h"
#include "shell/ActionSheetMenu.h"
#include "shell/MessageBoxes.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";

// Types the text into the field as the user does: a click into it, all of
// it selected, the keys.
void TypeInto(QQuickWindow* window, QQuickItem* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, field->mapToScene(QPointF(10, field->height() / 2)).toPoint());
    ASSERT_TRUE(field->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (const char key : text.toLatin1())
        QTest::keyClick(window, key);
}

void ClickItem(QQuickWindow* window, QQuickItem* item)
{
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(
        window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

QQuickItem* Part(QQuickItem* dialog, const char* name)
{
    auto* part = dialog->findChild<QQuickItem*>(QLatin1String(name));
    EXPECT_NE(part, nullptr) << name;
    return part;
}

// The mark's edit dialog over the window's page, grown to its place; its
// completion codes go to `codes`.
CDlg_edit_mark* EditMark(QQuickWindow* window, COverlayMark& mark, std::vector<int>& codes)
{
    mark.EditMarkProperties(
        VT_HWND { window->findChild<QQuickItem*>(QStringLiteral("dv_page1")), 0.0, 0.0 },
        [&codes](int code) { codes.push_back(code); }, false);
    auto* dialog = window->findChild<CDlg_edit_mark*>();
    return dialog && WaitOpen(dialog) ? dialog : nullptr;
}

// The message box open in the window, grown to its place; null when none.
CMessageBoxDlg* OpenMessageBox(QQuickWindow* window)
{
    auto* box = window->findChild<CMessageBoxDlg*>();
    return box && !box->IsClosing() && WaitOpen(box) ? box : nullptr;
}

// The main window with the mark editor, the map settings and the message
// boxes, positions in degrees and minutes.
class DialogEditsOnClose : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallMessageBoxes();
        InstallMarkEditor();
        InstallMapSettingsDialog(
            [this] { return fixture ? fixture->model->Arrangements().GetCurrentPageSet() : nullptr; });
        savedFormat = g_units->positionFormat;
        g_units->positionFormat = FindPositionFormat("Deg,Min");
        ASSERT_NE(g_units->positionFormat, nullptr);
        OpenWindow();
    }
    void TearDown() override
    {
        fixture.reset();
        g_units->positionFormat = savedFormat;
        SetMapSettingsDialogHandler(nullptr);
        CObjectEditor<COverlayMark>::Install(nullptr);
        SetMessageBox3Handler(nullptr);
        MarkManager().DeleteAll();
    }

    void OpenWindow()
    {
        fixture.reset();
        fixture = std::make_unique<MainWindowFixture>(kOnePage);
        ASSERT_TRUE(fixture->Resize(800, 600));
    }

    QQuickWindow* Window() const { return fixture->window; }

    // Closes the window as the window manager does; true once it is gone.
    bool CloseWindow()
    {
        Window()->close();
        return !Window()->isVisible();
    }

    std::unique_ptr<MainWindowFixture> fixture;
    CUnits::PositionFormatType* savedFormat = nullptr;
    std::vector<int> codes;
};

TEST_F(DialogEditsOnClose, ClosingTheWindowAcceptsWhatTheUserChangedAsTheAcceptButtonDoes)
{
    ChartViewSettings& settings = QuickChartViewSettings();
    struct Case {
        const char* name;
        std::function<void()> editAndClose;
        std::function<void()> check;
    };
    COverlayMark* mark = nullptr;
    const Case cases[] = {
        { "a mark's name typed",
            [&] {
                CDlg_edit_mark* dialog = EditMark(Window(), *mark, codes);
                ASSERT_NE(dialog, nullptr);
                TypeInto(Window(), Part(dialog, "name"), QStringLiteral("Harbour entrance"));
                EXPECT_TRUE(CloseWindow());
            },
            [&] {
                EXPECT_EQ(mark->name, "Harbour entrance");
                EXPECT_EQ(codes, std::vector<int> { 0 });
            } },
        { "a mark's notes typed in the text area",
            [&] {
                CDlg_edit_mark* dialog = EditMark(Window(), *mark, codes);
                ASSERT_NE(dialog, nullptr);
                TypeInto(Window(), Part(dialog, "notes"), QStringLiteral("Shallow at low tide"));
                EXPECT_TRUE(CloseWindow());
            },
            [&] {
                EXPECT_EQ(mark->comment, "Shallow at low tide");
                EXPECT_EQ(mark->name, "Buoy");
            } },
        { "a map setting ticked",
            [&] {
                settings.showScaleBar = true;
                CGlobalSettingsType* page = CGlobalSettingsType::First();
                while (page && page->Title() != "Map Options")
                    page = page->Next();
                ASSERT_NE(page, nullptr);
                page->showDialog(VT_HWND { fixture->model->CurrentPageItem(), 0.0, 0.0 });
                auto* dialog = Window()->findChild<CDlg_map_settings*>();
                ASSERT_TRUE(dialog && WaitOpen(dialog));
                ClickItem(Window(), Part(dialog, "scaleBarBox"));
                EXPECT_TRUE(CloseWindow());
            },
            [&] {
                EXPECT_FALSE(settings.showScaleBar);
                settings.showScaleBar = true;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        codes.clear();
        OpenWindow();
        mark = MarkAt(52.5, 5.0, "Buoy");
        c.editAndClose();
        c.check();
        MarkManager().DeleteAll();
    }
}

TEST_F(DialogEditsOnClose, ADialogNobodyChangedIsNotAccepted)
{
    COverlayMark* mark = MarkAt(52.5, 5.0, "Buoy");
    CDlg_edit_mark* dialog = EditMark(Window(), *mark, codes);
    ASSERT_NE(dialog, nullptr);
    // Typed and typed back.
    TypeInto(Window(), Part(dialog, "name"), QStringLiteral("Buoy 2"));
    QTest::keyClick(Window(), Qt::Key_Backspace);
    QTest::keyClick(Window(), Qt::Key_Backspace);
    EXPECT_TRUE(CloseWindow());
    EXPECT_TRUE(codes.empty());
    EXPECT_FALSE(dialog->IsClosing());
}

// A position that does not parse hides the accept button: the window stays
// and asks; No keeps it and the dialog as they were, Yes closes it without
// the edits.
TEST_F(DialogEditsOnClose, EditsTheAcceptButtonCannotTakeAskBeforeTheWindowCloses)
{
    COverlayMark* mark = MarkAt(52.5, 5.0, "Buoy");
    CDlg_edit_mark* dialog = EditMark(Window(), *mark, codes);
    ASSERT_NE(dialog, nullptr);
    TypeInto(Window(), Part(dialog, "name"), QStringLiteral("Harbour entrance"));
    TypeInto(Window(), Part(dialog, "position"), QStringLiteral("nowhere"));
    ASSERT_FALSE(dialog->positionValid());

    Window()->close();
    EXPECT_TRUE(Window()->isVisible());
    CMessageBoxDlg* question = OpenMessageBox(Window());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title.toStdString(), "Unsaved changes");
    EXPECT_EQ(question->message.toStdString(),
        "The changes in \"Edit Mark\" cannot be kept as they are.\n\nClose without them?");
    Window()->close();
    EXPECT_EQ(Window()->findChildren<CMessageBoxDlg*>().size(), 1) << "asked once";

    QPointer<QQuickItem> answered(question);
    QTest::keyClick(Window(), Qt::Key_Escape);
    ASSERT_TRUE(WaitGone(answered));
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_FALSE(dialog->IsClosing());
    EXPECT_EQ(Part(dialog, "name")->property("text").toString(), "Harbour entrance");

    Window()->close();
    question = OpenMessageBox(Window());
    ASSERT_NE(question, nullptr);
    QTest::keyClick(Window(), Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([this] { return !Window()->isVisible(); }));
    EXPECT_EQ(mark->name, "Buoy");
    EXPECT_EQ(mark->latitude, 52.5);
    EXPECT_TRUE(codes.empty());
}

// A size Edit Screen Layout would refuse when accepted asks too, as a
// field that does not parse does; a size it takes is kept as the window
// closes.
TEST_F(DialogEditsOnClose, EditsTheDialogWouldRefuseAskBeforeTheWindowCloses)
{
    struct Case {
        const char* field;
        const char* text;
        bool asks;
    };
    const Case cases[] = {
        { "widthField", "abc", true },
        { "heightField", "0", true },
        { "widthField", "12.5", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        OpenWindow();
        CDisplayViewPageSet* pageSet = fixture->PageSet(0);
        const std::uint32_t height = pageSet->height;
        ShowScreenSettings(
            fixture->model->Arrangements(), *pageSet, VT_HWND { fixture->model->CurrentPageItem(), 0.0, 0.0 }, {});
        auto* dialog = Window()->findChild<CDlg_ScreenSettings*>();
        ASSERT_TRUE(dialog && WaitOpen(dialog));
        TypeInto(Window(), Part(dialog, c.field), QString::fromLatin1(c.text));

        EXPECT_EQ(CloseWindow(), !c.asks);
        CMessageBoxDlg* question = OpenMessageBox(Window());
        if (c.asks) {
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->title.toStdString(), "Unsaved changes");
            EXPECT_FALSE(dialog->IsClosing());
        } else {
            EXPECT_EQ(question, nullptr);
            EXPECT_NE(pageSet->width, 800u);
            EXPECT_EQ(pageSet->height, height);
        }
    }
}

// The whole program: the name typed into the open dialog is in the marks
// file written on the way out.
TEST(DialogEditsOnCloseProgram, TheAcceptedEditIsSavedWithTheUserData)
{
    InstallMessageBoxes();
    InstallMarkEditor();
    std::vector<int> codes;
    const auto typeName = [&codes](QQuickWindow* window) {
        COverlayMark* mark = MarkAt(52.5, 5.0, "Buoy");
        ASSERT_TRUE(MarkManager().Save());
        CDlg_edit_mark* dialog = EditMark(window, *mark, codes);
        ASSERT_NE(dialog, nullptr);
        TypeInto(window, Part(dialog, "name"), QStringLiteral("Harbour entrance"));
    };
    RunMainWindowWith([&typeName](QQuickWindow* window) {
        typeName(window);
        window->close();
    });
    CObjectEditor<COverlayMark>::Install(nullptr);
    SetMessageBox3Handler(nullptr);
    EXPECT_EQ(codes, std::vector<int> { 0 });
    MarkManager().DeleteAll();
    MarkManager().Load();
    ASSERT_EQ(MarkManager().GetMarks().size(), 1u);
    EXPECT_EQ(MarkManager().GetMarks().front()->name, "Harbour entrance");
    MarkManager().DeleteAll();
    std::remove(CMarkManager::MarksFilePath().c_str());
}

// A termination signal ends the program whatever is open: a menu, or an
// edit nobody can accept, which is not asked about on the way out.
TEST(DialogEditsOnCloseProgram, ATerminationSignalEndsTheProgramWithoutAsking)
{
    InstallMarkEditor();
    const std::vector<std::pair<const char*, std::function<void(QQuickWindow*)>>> opens {
        { "a menu",
            [](QQuickWindow* window) {
                CMenuTree::ShowPopup(
                    std::make_unique<CMenuTree>("Title", nullptr), VT_HWND { window->contentItem(), 10.0, 10.0 });
            } },
        { "an edit the accept button cannot take",
            [](QQuickWindow* window) {
                std::vector<int> codes;
                CDlg_edit_mark* dialog = EditMark(window, *MarkAt(52.5, 5.0, "Buoy"), codes);
                ASSERT_NE(dialog, nullptr);
                TypeInto(window, Part(dialog, "position"), QStringLiteral("nowhere"));
            } },
    };
    for (const auto& [what, open] : opens) {
        SCOPED_TRACE(what);
        const RecordedMessageBoxes questions;
        const int result = RunMainWindowWith([&open](QQuickWindow* window) {
            // Ends a program the signal did not end.
            QTimer::singleShot(ostrel::test::WaitLimitMs(), window, [] { QCoreApplication::exit(3); });
            open(window);
            raise(SIGTERM);
        });
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(questions.boxes.empty());
        MarkManager().DeleteAll();
    }
    CObjectEditor<COverlayMark>::Install(nullptr);
}

} // namespace
