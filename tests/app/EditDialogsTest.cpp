/*
 * Drives the edit dialogs of marks, routes and tracks, and the pickers they open, through a real
 * main window and checks what each way of closing leaves behind. A test makes an object in its
 * manager, opens the dialog by the object's own edit call or menu, sets properties of named QML
 * children and closes by accept, reject or View. Completion codes collect in `codes` and published
 * changes in a ChangeLog. Set-up installs editors and changes units that the whole process shares,
 * so tear-down has to undo both. Dialogs grow and collapse over time: the helpers wait for the
 * expanded state before a dialog is used and for its destruction before its result is final.
 */
#include "app/MessageBoxDlg.h"
#include "app/VeltropeAppModel.h"
#include "app/dialogs/Dlg_edit_mark.h"
#include "app/dialogs/Dlg_edit_route.h"
#include "app/dialogs/Dlg_edit_syncable.h"
#include "app/dialogs/Dlg_edit_track.h"
#include "app/dialogs/FileOpenSaveDialog.h"
#include "app/dialogs/PickerDialogs.h"
#include "app/dialogs/RouteSettingsDialog.h"
#include "charts/view/QuickChartView.h"
#include "core/geo/ElevationData.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/units/PositionFormat.h"
#include "core/units/Units.h"
#include "core/web/Endpoints.h"
#include "overlays/base/ObjectEditor.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkSettings.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/StatusText.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/charts/view/ChartViewFixtures.h"
#include "tests/core/geo/TerrainTileImages.h"
#include "tests/overlays/gpx/GpxTools.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/RecordedMenus.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// The layout text the fixture loads unless a derived class chooses another; its screen matches the
// 800 x 600 that SetUp gives the window.
constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";

// The main window with the editors installed and positions shown in
// degrees and minutes; the marks and routes are the manager's.
class EditDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallMessageBoxes();
        InstallMarkEditor();
        InstallRouteEditor();
        fixture = std::make_unique<MainWindowFixture>(layout);
        ASSERT_TRUE(fixture->Resize(800, 600));
        // The format is a process-wide setting, so the old one is kept for TearDown. Position
        // texts expected in the tests, such as 51°30.000'N, hold only in the format set next.
        savedFormat = g_units->positionFormat;
        g_units->positionFormat = FindPositionFormat("Deg,Min");
        ASSERT_NE(g_units->positionFormat, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, ahead of the editors, the message box handler and the objects
        // that its dialogs work on.
        fixture.reset();
        g_units->positionFormat = savedFormat;
        CObjectEditor<COverlayMark>::Install(nullptr);
        CObjectEditor<COverlayRoute>::Install(nullptr);
        SetMessageBox3Handler(nullptr);
        MarkManager().DeleteAll();
    }

    QQuickItem* Page() const { return fixture->model->CurrentPageItem(); }

    // The dialog of the mark, grown to its place; its closes go to `codes`.
    CDlg_edit_mark* Open(COverlayMark& mark, bool isTemplate = false)
    {
        // The completion captures the fixture object, so the dialog has to be gone before that
        // object is. Tests wait for it, and TearDown drops the window while the fixture still
        // exists.
        mark.EditMarkProperties(
            VT_HWND { Page(), 0.0, 0.0 }, [this](int code) { codes.push_back(code); }, isTemplate);
        return Opened<CDlg_edit_mark>();
    }

    // The dialog of the type last opened, grown to its place.
    template <class T> T* Opened()
    {
        T* found = nullptr;
        // The last open match wins. That is how Opened<CVTDialog>() gets the upper of two open
        // dialogs, and the test relying on it also checks that it did not get the lower one.
        for (T* dialog : fixture->window->findChildren<T*>()) {
            // A closed dialog stays among the window's children until its collapse ends, so it
            // must not be taken for the one just opened.
            if (!dialog->IsClosing())
                found = dialog;
        }
        if (!found)
            return nullptr;
        QQuickItem* frame = Frame(found);
        // A QML state takes its new name as soon as the transition to it begins, so the second
        // condition is the one that waits for the growth to finish.
        const bool open = WaitUntil([frame] {
            return frame->property("state").toString() == QLatin1String("expanded")
                && !frame->property("isTransitioning").toBool();
        });
        // Null means either that no such dialog is open or that it did not finish growing in time;
        // callers assert on the result before using it.
        return open ? found : nullptr;
    }

    // The named item inside a dialog that carries its growth state, its accept and reject methods
    // and its accepted signal. Null if the dialog holds no such item.
    static QQuickItem* Frame(QQuickItem* dialog)
    {
        return dialog->findChild<QQuickItem*>(QStringLiteral("dlgFixedSize"));
    }
    // Finds a QML child by object name at any depth. A missing one is reported with its name as a
    // test failure, and the null is still returned.
    static QQuickItem* Part(QQuickItem* dialog, const char* name)
    {
        QQuickItem* item = dialog->findChild<QQuickItem*>(QLatin1String(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    static QString Text(QQuickItem* dialog, const char* field)
    {
        return Part(dialog, field)->property("text").toString();
    }
    // Writes the whole text in one step as a property instead of sending keys, so the field needs
    // no focus.
    static void Type(QQuickItem* dialog, const char* field, const QString& text)
    {
        Part(dialog, field)->setProperty("text", text);
    }
    // Sets the state outright. A click would toggle, and its result would depend on how the box
    // stood when the dialog opened.
    static void Check(QQuickItem* dialog, const char* box, bool checked)
    {
        Part(dialog, box)->setProperty("checked", checked);
    }
    // Calls `clicked` by name instead of sending a mouse event, so the button's place on the
    // screen plays no part. On the same thread the call is direct: whatever the handler does
    // immediately, such as asking a question, has happened when this returns.
    static void Click(QQuickItem* dialog, const char* button)
    {
        QMetaObject::invokeMethod(Part(dialog, button), "clicked");
    }
    // The frame's accept and reject, as its buttons and keys call them.
    static void Accept(QQuickItem* dialog) { QMetaObject::invokeMethod(Frame(dialog), "accept"); }
    static void Reject(QQuickItem* dialog) { QMetaObject::invokeMethod(Frame(dialog), "reject"); }

    // Closes the dialog by the code's own way: 0 accept, 1 reject, 2 View.
    static void CloseWith(QQuickItem* dialog, int code)
    {
        // These numbers are also the codes that the completion receives, which lets a test compare
        // `codes` with the very code it closed by. Only a dialog with a "view" button can be given
        // 2.
        if (code == 0)
            Accept(dialog);
        else if (code == 1)
            Reject(dialog);
        else
            Click(dialog, "view");
    }

    // Waits for the destruction of the dialog, not just for IsClosing(). The guarded pointer turns
    // null at that moment; the caller's plain pointer then dangles and must not be used again. The
    // dialog must still exist when this is called, unless null is passed, which returns true.
    static bool WaitGone(QQuickItem* dialog)
    {
        QPointer<QQuickItem> closing(dialog);
        return WaitUntil([&closing] { return closing.isNull(); });
    }

    const char* layout = kOnePage;
    // Held by pointer so that TearDown can destroy the window before the rest of its clean-up.
    std::unique_ptr<MainWindowFixture> fixture;
    CUnits::PositionFormatType* savedFormat = nullptr;
    // Completion codes in the order they arrive, from the dialogs opened through an Open() of
    // these fixtures. Comparing the whole vector with a single code therefore also proves that the
    // completion ran just once. Nothing clears it between dialogs; a test that opens several does
    // so itself where it matters.
    std::vector<int> codes;
};

class EditMarkDialog : public EditDialogs { };

// A radius of 0 stands for an alarm that is off. An unticked box stores 0 for both whatever the
// fields say, text that is no number and negative numbers store 0, and the box comes back ticked
// if at least one radius is above 0.
TEST_F(EditMarkDialog, AlarmsAreStoredAsTheCheckBoxAndFieldsSayAndReopenSo)
{
    struct Case {
        bool enable;
        const char* anchor;
        const char* proximity;
        float storedAnchor;
        float storedProximity;
        bool reopensChecked;
    };
    // In the "abc" row only the anchor alarm falls to 0; the proximity of 100 is stored, and that
    // alone ticks the box on reopening. In the "0" row the box was ticked but nothing is left to
    // keep it so.
    const Case cases[] = {
        { true, "50", "20", 50.0f, 1100.0f, true },
        { false, "50", "500", 0.0f, 0.0f, false },
        { true, "0", "0", 0.0f, 0.0f, false },
        { true, "abc", "100", 0.0f, 100.0f, true },
        { true, "-5", "100", 0.0f, 100.0f, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.anchor) + " / " + c.proximity + (c.enable ? " on" : " off"));
        COverlayMark* mark = MarkAt(52.5, 5.0, "Buoy");
        // Both start at values that no row expects, so a dialog that stored nothing would fail
        // every case.
        mark->anchorRadius = 10.0f;
        mark->proximityRadius = 30.0f;
        CDlg_edit_mark* dialog = Open(*mark);
        ASSERT_NE(dialog, nullptr);
        Check(dialog, "alarms", c.enable);
        Type(dialog, "anchor", QString::fromLatin1(c.anchor));
        Type(dialog, "proximity", QString::fromLatin1(c.proximity));
        Accept(dialog);
        ASSERT_TRUE(WaitGone(dialog));
        EXPECT_EQ(mark->anchorRadius, c.storedAnchor);
        EXPECT_EQ(mark->proximityRadius, c.storedProximity);

        // The second dialog knows the first one's outcome only through the mark, so its check box
        // shows what the stored radii alone say.
        dialog = Open(*mark);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Part(dialog, "alarms")->property("checked").toBool(), c.reopensChecked);
        Reject(dialog);
        ASSERT_TRUE(WaitGone(dialog));
    }
}

TEST_F(EditMarkDialog, APositionIsWrittenOnlyWhenTheWholeTextIsOne)
{
    COverlayMark* mark = MarkAt(51.5, -0.1275, "Pier");
    CDlg_edit_mark* dialog = Open(*mark);
    ASSERT_NE(dialog, nullptr);
    // The west longitude 0.1275 is 0.1275 x 60 = 7.650 minutes, hence 0°07.650'W.
    const QString opened = QString::fromUtf8("51°30.000'N, 0°07.650'W");
    EXPECT_EQ(Text(dialog, "position").toStdString(), opened.toStdString());
    QQuickItem* validity = Part(dialog, "positionValidity");
    QQuickItem* acceptButton = Part(dialog, "dlgAcceptButton");

    // Half a position: the red cross, no accept button, Return does nothing,
    // and View (which accepts without the button) leaves the mark.
    Type(dialog, "position", QStringLiteral("51.5"));
    // 51.5 is a latitude without a longitude, so the text as a whole is no position.
    EXPECT_FALSE(dialog->positionValid());
    EXPECT_EQ(validity->property("source").toString().toStdString(), "qrc:/red_x.svg");
    EXPECT_FALSE(acceptButton->isVisible());
    QTest::keyClick(fixture->window, Qt::Key_Return);
    EXPECT_FALSE(dialog->IsClosing());

    // Retyping what was shown counts as valid.
    Type(dialog, "position", opened);
    EXPECT_TRUE(dialog->positionValid());
    EXPECT_EQ(validity->property("source").toString().toStdString(), "qrc:/installed.svg");

    Type(dialog, "position", QStringLiteral("51.5"));
    Click(dialog, "view");
    ASSERT_TRUE(WaitGone(dialog));
    // Compared exactly, not within a tolerance: the coordinates must not have been written at all,
    // not even with the value they already had after a trip through text.
    EXPECT_EQ(mark->latitude, 51.5);
    EXPECT_EQ(mark->longitude, -0.1275);
    EXPECT_EQ(codes, std::vector<int> { 2 });

    struct Case {
        const char* text;
        double latitude;
        double longitude;
    };
    // Plain decimal degrees are taken although the dialog shows degrees and minutes. A longitude
    // beyond 180 is brought into range: 200 - 360 = -160.
    const Case accepted[] = {
        { "52.6 5.2", 52.6, 5.2 },
        { "10, 200", 10.0, -160.0 },
    };
    for (const Case& c : accepted) {
        dialog = Open(*mark);
        ASSERT_NE(dialog, nullptr);
        Type(dialog, "position", QString::fromLatin1(c.text));
        EXPECT_TRUE(dialog->positionValid()) << c.text;
        Accept(dialog);
        ASSERT_TRUE(WaitGone(dialog));
        EXPECT_NEAR(mark->latitude, c.latitude, 1e-9) << c.text;
        EXPECT_NEAR(mark->longitude, c.longitude, 1e-9) << c.text;
    }
}

// Whether a close touches and publishes the mark: only an accept or View
// after a change, and never a template; the completion runs once in every
// case.
TEST_F(EditMarkDialog, CloseTouchesAndPublishesOnlyAChangedObjectThatIsNoTemplate)
{
    // Twelve rounds, of which two publish: a changed mark that is no template, closed by accept or
    // by View.
    for (const bool changed : { false, true }) {
        for (const bool isTemplate : { false, true }) {
            for (const int code : { 0, 1, 2 }) {
                SCOPED_TRACE(std::string(changed ? "changed" : "unchanged") + (isTemplate ? " template" : " mark")
                    + " code " + std::to_string(code));
                COverlayMark* mark = MarkAt(52.5, 5.0, "Buoy");
                // Zero marks the object as untouched, so any other value after the close means
                // that the close set the time.
                mark->modified = 0.0;
                codes.clear();
                CDlg_edit_mark* dialog = Open(*mark, isTemplate);
                ASSERT_NE(dialog, nullptr);
                if (changed)
                    Type(dialog, "name", QStringLiteral("Beacon"));
                // Started after the typing and just before the close, so it holds only what the
                // close itself publishes.
                ChangeLog log;
                CloseWith(dialog, code);
                ASSERT_TRUE(WaitGone(dialog));
                const bool published = changed && !isTemplate && code != 1;
                // A renamed mark is published once and as a geometry change; the whole list is
                // compared, so a second publication would fail as well.
                EXPECT_EQ(log.StatesOf(mark),
                    published ? std::vector<std::uint32_t> { COverlayObject::kGeometryChanged }
                              : std::vector<std::uint32_t> {});
                EXPECT_EQ(mark->modified != 0.0, published);
                EXPECT_EQ(codes, std::vector<int> { code });
            }
        }
    }
}

// Sharing writes the typed name into the mark straight away, because the mark itself is what gets
// saved. A reject afterwards does not take the name back, yet it neither sets the modification
// time nor publishes. The dialog stays usable after the share.
TEST_F(EditMarkDialog, RejectAfterShareKeepsTheSharedEditsUntouched)
{
    COverlayMark* mark = MarkAt(52.5, 5.0, "Buoy");
    mark->modified = 0.0;
    CDlg_edit_mark* dialog = Open(*mark);
    ASSERT_NE(dialog, nullptr);
    Type(dialog, "name", QStringLiteral("Quay 1"));
    ChangeLog log;
    Click(dialog, "share");
    EXPECT_FALSE(dialog->IsClosing());
    Reject(dialog);
    ASSERT_TRUE(WaitGone(dialog));
    EXPECT_EQ(mark->name, "Quay 1");
    EXPECT_EQ(mark->modified, 0.0);
    EXPECT_TRUE(log.StatesOf(mark).empty());
    EXPECT_EQ(codes, std::vector<int> { 1 });
}

// "Save as..." writes the accepted edits into the file the chooser gives,
// the dialog staying open.
TEST_F(EditMarkDialog, ShareSavesTheMarkAsAValidGpxFile)
{
    // The chooser handler is shared by the process, so the test removes it again once the last
    // chooser has been answered.
    InstallFileChooser();
    COverlayMark* mark = MarkAt(52.5, 5.0, "Buoy");
    CDlg_edit_mark* dialog = Open(*mark);
    ASSERT_NE(dialog, nullptr);
    Type(dialog, "name", QStringLiteral("Quay 1"));
    // The chooser does not appear within the click, so this waits for it. Choosers that are
    // closing are passed over; otherwise the second call could return the one just cancelled while
    // it is still collapsing.
    const auto openChooser = [&] {
        Click(dialog, "share");
        CDlgQMLFileDialog* shown = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            for (auto* candidate : fixture->window->findChildren<CDlgQMLFileDialog*>()) {
                if (!candidate->IsClosing())
                    shown = candidate;
            }
            return shown != nullptr;
        }));
        return shown;
    };
    const std::string path = GetAppDataPath() + "/Quay 1.gpx";
    // A file left by an earlier run would defeat the check that cancelling writes nothing.
    std::remove(path.c_str());

    // Cancelled: nothing written, the dialog stays.
    CDlgQMLFileDialog* chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    chooser->closeDialog(1);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_FALSE(dialog->IsClosing());

    chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->filename().fileName().toStdString(), "Quay 1.gpx") << "the name's blank kept";
    // The choice has to be in place before closeDialog(0), which hands it to the save.
    chooser->setProperty(
        "urls", QVariant::fromValue(QList<QUrl> { QUrl::fromLocalFile(QString::fromStdString(path)) }));
    chooser->closeDialog(0);
    SetFileChooserHandler(nullptr);

    // The file is judged by a separate validator, and the name is then looked for in the raw text,
    // so the check does not rest on the application's own GPX reader.
    const ToolRun check = ValidateGpx(path);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(ReadFile(path).find("<name>Quay 1</name>"), std::string::npos);
    EXPECT_FALSE(dialog->IsClosing());
    Reject(dialog);
    ASSERT_TRUE(WaitGone(dialog));
}

// A "Save as..." that writes nothing says so, as the sheets do.
TEST_F(EditMarkDialog, AFailedShareSaysTheFileCouldNotBeSaved)
{
    InstallFileChooser();
    // A plain file takes the place where one case needs a folder, so no path below it can be
    // opened for writing.
    const std::string standing = GetAppDataPath() + "/not-a-folder";
    WriteFile(standing, "a file where a folder should be");
    struct Case {
        const char* what;
        std::string path;
        // The largest file, in bytes, that may be written while the chooser closes; 64 is less
        // than the GPX text needs, so the write breaks off partway as on a full disk.
        long sizeLimit; // 0: none
    };
    const Case cases[] = {
        { "missing folder", GetAppDataPath() + "/missing/Quay.gpx", 0 },
        { "a file where the folder should be", standing + "/Quay.gpx", 0 },
        { "disk full", GetAppDataPath() + "/full.gpx", 64 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearStatusText();
        // The previous case left the very message that this one waits for at its end, so it must
        // have gone from the model first.
        ASSERT_TRUE(WaitUntil([this] { return fixture->model->statusText().isEmpty(); }));
        COverlayMark* mark = MarkAt(52.5, 5.0, "Quay");
        CDlg_edit_mark* dialog = Open(*mark);
        ASSERT_NE(dialog, nullptr);
        Click(dialog, "share");
        CDlgQMLFileDialog* chooser = nullptr;
        ASSERT_TRUE(WaitUntil([&] {
            for (auto* candidate : fixture->window->findChildren<CDlgQMLFileDialog*>()) {
                if (!candidate->IsClosing())
                    chooser = candidate;
            }
            return chooser != nullptr;
        }));
        chooser->setProperty(
            "urls", QVariant::fromValue(QList<QUrl> { QUrl::fromLocalFile(QString::fromStdString(c.path)) }));
        {
            // The limit covers only the close of the chooser, so other files written during the
            // test are unaffected. The save has to run inside closeDialog, because the limit ends
            // with this block.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(c.sizeLimit);
            chooser->closeDialog(0);
        }
        // The message reaches the model some time after the failed save, hence the wait instead of
        // a direct comparison.
        EXPECT_TRUE(WaitUntil([this] {
            return fixture->model->statusText() == QStringLiteral("The file could not be saved");
        })) << fixture->model->statusText().toStdString();
        Reject(dialog);
        ASSERT_TRUE(WaitGone(dialog));
    }
    SetFileChooserHandler(nullptr);
}

TEST_F(EditMarkDialog, DeleteAsksAndDeletesOnYesOrStaysOpenWithLockedWritten)
{
    COverlayMark* mark = MarkAt(52.5, 5.0, "Buoy");
    mark->locked = true;
    {
        // The argument is the button that answers each box: 1 is "No" and 0 is "Yes". The answer
        // comes within the click, so the outcome can be checked on the next line.
        RecordedMessageBoxes no(1);
        CDlg_edit_mark* dialog = Open(*mark);
        ASSERT_NE(dialog, nullptr);
        Click(dialog, "delete");
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].title, "Delete object");
        EXPECT_EQ(no.boxes[0].text, "WARNING: Object is locked!\n\nAre you sure you want to delete it?");
        EXPECT_EQ(no.boxes[0].button0, "  Yes  ");
        EXPECT_EQ(no.boxes[0].button1, " No ");
        EXPECT_FALSE(dialog->IsClosing());
        EXPECT_FALSE(mark->deleted);

        // Unlocked in the dialog: written before the question, and the
        // question is the plain one.
        Check(dialog, "locked", false);
        Click(dialog, "delete");
        ASSERT_EQ(no.boxes.size(), 2u);
        EXPECT_EQ(no.boxes[1].text, "Are you sure?");
        // The cleared lock stays written although the answer was No, and the later reject does not
        // bring it back. The second half of the test therefore deletes an unlocked mark.
        EXPECT_FALSE(mark->locked);
        EXPECT_FALSE(dialog->IsClosing());
        Reject(dialog);
        ASSERT_TRUE(WaitGone(dialog));
    }
    RecordedMessageBoxes yes(0);
    codes.clear();
    CDlg_edit_mark* dialog = Open(*mark);
    ASSERT_NE(dialog, nullptr);
    Click(dialog, "delete");
    ASSERT_TRUE(WaitGone(dialog));
    // Deleting flags the mark, and it can still be read here.
    EXPECT_TRUE(mark->deleted);
    // A confirmed delete completes with the same code as an accept.
    EXPECT_EQ(codes, std::vector<int> { 0 });
}

// The edited object goes while its dialog is open: the dialog closes by
// itself and its close handler leaves the object alone (AddressSanitizer
// sees any touch of a destroyed one).
TEST_F(EditMarkDialog, ADialogWhoseObjectGoesClosesWithoutTouchingIt)
{
    struct Case {
        const char* what;
        bool waypoint;
        bool byTheDialog; // Delete in the dialog, answered Yes
        // Removes the object from outside the dialog. Null in the row where the dialog's own
        // Delete button does it.
        void (*remove)(COverlayMark& mark);
        // 1, as for a reject, when the object is taken away from outside; 0 when the user deleted
        // it in the dialog.
        int code;
    };
    const Case cases[] = {
        { "a mark deleted meanwhile", false, false, [](COverlayMark& mark) { MarkManager().DeleteMark(&mark); }, 1 },
        { "every object removed", false, false, [](COverlayMark&) { MarkManager().DeleteAll(); }, 1 },
        { "a waypoint whose route is deleted", true, false,
            [](COverlayMark& waypoint) { MarkManager().DeleteRoute(waypoint.route); }, 1 },
        { "a waypoint of a 2-waypoint route deleted in its dialog", true, true, nullptr, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        codes.clear();
        // A waypoint is owned by its route, so this pointer ends with the route. After the removal
        // below the test uses only the dialog.
        COverlayMark* mark = c.waypoint ? RouteThrough({ { 52.5, 5.0 }, { 52.6, 5.1 } })->waypoints.front().get()
                                        : MarkAt(52.5, 5.0, "Buoy");
        CDlg_edit_mark* dialog = Open(*mark);
        ASSERT_NE(dialog, nullptr);
        // A pending edit gives the close something it would write, if it still reached for the
        // object.
        Type(dialog, "name", QStringLiteral("Edited"));
        if (c.byTheDialog) {
            RecordedMessageBoxes yes(0);
            Click(dialog, "delete");
        } else {
            c.remove(*mark);
        }
        // Both hold before the event loop runs again: the dialog has let go of the object within
        // the removal itself, not when its collapse ends.
        EXPECT_TRUE(dialog->IsClosing());
        EXPECT_EQ(dialog->Mark(), nullptr);
        ASSERT_TRUE(WaitGone(dialog));
        EXPECT_EQ(codes, std::vector<int> { c.code });
    }
}

TEST_F(EditMarkDialog, MarksAndWaypointsOfferTheirEditRows)
{
    // Records the action sheets instead of showing them, so their rows can be read and activated
    // from code.
    RecordedMenus menus;
    COverlayMark* mark = MarkAt(52.5, 5.0, "Buoy");
    COverlayRoute* route = RouteThrough({ { 52.5, 5.0 }, { 52.6, 5.1 } }, "Passage");
    COverlayMark* waypoint = route->waypoints.back().get();
    struct Case {
        COverlayMark* object;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        { mark, { "Edit Mark" } },
        { waypoint, { "Edit Route", "Edit Waypoint" } },
    };
    for (const Case& c : cases) {
        c.object->onMenuDown(VT_HWND { Page(), 0.0, 0.0 });
        ASSERT_FALSE(menus.menus.empty());
        EXPECT_EQ(menus.menus.back()->title, c.object->name);
        // The edit rows among the sheet's other rows.
        std::vector<std::string> rows;
        // Only action rows whose text begins with "Edit " are compared, so the test does not
        // depend on the other rows of the sheet.
        for (const TreeViewNode* node : menus.menus.back()->root.children) {
            if (dynamic_cast<const CActionSheetItem*>(node) && node->text.starts_with("Edit "))
                rows.push_back(node->text);
        }
        EXPECT_EQ(rows, c.rows) << c.object->name;
    }

    // This row exists only on the waypoint's sheet, which the last case above opened; that case
    // has to stay last.
    menus.Entry("Edit Waypoint")->activate();
    CDlg_edit_mark* dialog = Opened<CDlg_edit_mark>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Mark(), waypoint);
    // Waypoints use the same dialog class as marks and differ here by the title.
    EXPECT_EQ(Part(dialog, "dlgTitle")->property("text").toString(), QStringLiteral("Edit Waypoint"));
    Reject(dialog);
    ASSERT_TRUE(WaitGone(dialog));
}

// A text longer than the marks file stores is cut at a character boundary
// when typed, so the marks file, with every other mark, still saves.
TEST_F(EditMarkDialog, TextsLongerThanTheFileStoresAreCutAndTheMarksStillSave)
{
    // 999,999 bytes and a two-byte character: one byte over what the file
    // stores for a text. In words, as typed: the notes area takes a time
    // that grows with the square of a word's length to wrap it.
    std::string kept(999'999, 'a');
    // Blanks go to the indexes 9, 19, 29 and so on up to 999,989, which gives words of nine
    // letters and leaves a letter, not a blank, at the very end.
    for (std::size_t space = 9; space < kept.size(); space += 10)
        kept[space] = ' ';
    // The added character takes two bytes in UTF-8, so the text is 1,000,001 bytes. A cut at
    // exactly 1,000,000 would leave half a character; the whole character has to go, and 999,999
    // bytes remain.
    const QString tooLong = QString::fromStdString(kept) + QChar(0xE9);
    struct Case {
        const char* field;
        std::string COverlayMark::*stored;
        bool takesAll; // a one-line field holds fewer characters
    };
    const Case cases[] = {
        { "name", &COverlayMark::name, false },
        { "notes", &COverlayMark::comment, true },
        { "category", &COverlayMark::category, false },
        { "link", &COverlayMark::link, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Starts each case with an empty manager, so the count of two after loading holds.
        MarkManager().DeleteAll();
        COverlayMark* mark = MarkAt(52.5, 5.0, "Quay");
        MarkAt(52.6, 5.1, "Buoy");
        CDlg_edit_mark* dialog = Open(*mark);
        ASSERT_NE(dialog, nullptr);
        Type(dialog, c.field, tooLong);
        Accept(dialog);
        ASSERT_TRUE(WaitGone(dialog));
        const std::string& stored = mark->*c.stored;
        // The notes must come back whole up to the cut. For the one-line fields the stored length
        // is taken as it is, and the check is that the text is an unbroken beginning of what was
        // typed.
        EXPECT_EQ(stored, c.takesAll ? kept : kept.substr(0, stored.size()));

        // Saving, emptying and loading again proves that the file itself can be read back, which
        // the marks in memory could not show.
        ASSERT_TRUE(MarkManager().Save());
        MarkManager().DeleteAll();
        MarkManager().Load(); // false: there is no routes file
        std::vector<std::string> names;
        for (const auto& read : MarkManager().GetMarks())
            names.push_back(read->name);
        EXPECT_EQ(names.size(), 2u);
        // The mark that was never edited is the one that matters: one text too long must not cost
        // the others.
        EXPECT_NE(std::find(names.begin(), names.end(), "Buoy"), names.end());
    }
}

// Wrapping at words takes a time growing with the square of the longest
// word (38 s for a pasted word of a million letters): a word longer than any
// line wraps anywhere, other notes at their words.
TEST_F(EditMarkDialog, ANoteWithAWordLongerThanAnyLineWrapsAnywhere)
{
    struct Case {
        QString notes;
        int wrapMode; // QQuickTextEdit::WrapMode
    };
    // 4 wraps at words where it can and 3 wraps anywhere. The change comes between a word of 999
    // letters and one of 1000. The longest word counts, not the length of the note: the blanks
    // around the long word in the middle rows do not keep the mode at 4.
    const Case cases[] = {
        { QStringLiteral("Moor on the east side"), 4 },
        { QStringLiteral("See ") + QString(999, u'x') + QStringLiteral(" below"), 4 },
        { QStringLiteral("See ") + QString(1000, u'x') + QStringLiteral(" below"), 3 },
        { QString(1'000'000, u'x'), 3 },
    };
    COverlayMark* mark = MarkAt(52.5, 5.0, "Quay");
    CDlg_edit_mark* dialog = Open(*mark);
    ASSERT_NE(dialog, nullptr);
    QQuickItem* notes = Part(dialog, "notes");
    ASSERT_NE(notes, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes.size());
        // One dialog takes all the rows, so the mode has to be worked out again at every change of
        // the text and not only on opening.
        Type(dialog, "notes", c.notes);
        EXPECT_EQ(notes->property("wrapMode").toInt(), c.wrapMode);
    }
    // Rejected, so the million letters never reach the mark.
    CloseWith(dialog, 1);
    ASSERT_TRUE(WaitGone(dialog));
}

TEST_F(EditMarkDialog, TheDefaultMarkAcceptedIsSavedWithTheMarks)
{
    const QString path = QString::fromStdString(CMarkManager::MarksFilePath());
    QFile::remove(path);
    // The reject has to come first: the accept creates the file, and its absence after a reject
    // could not be checked any more.
    for (const int code : { 1, 0 }) {
        // The manager opens this dialog itself and takes no completion from the test, so the
        // dialog is looked up by its type and `codes` stays empty.
        MarkManager().EditDefaultMark(VT_HWND { Page(), 0.0, 0.0 });
        CDlg_edit_mark* dialog = Opened<CDlg_edit_mark>();
        ASSERT_NE(dialog, nullptr);
        // The default mark is a template for new marks, so the rows for a place and for deleting
        // are hidden.
        EXPECT_FALSE(Part(dialog, "position")->isVisible());
        EXPECT_FALSE(Part(dialog, "delete")->isVisible());
        CloseWith(dialog, code);
        ASSERT_TRUE(WaitGone(dialog));
        EXPECT_EQ(QFileInfo::exists(path), code == 0) << code;
    }
}

} // namespace

namespace {

// Route statistics in nautical miles and metres, at the route speed
// settings' defaults (1.3888889 m/s, 6 s per metre of ascent).
// The icon picker opens on the mark's icon; its choice is the mark's when
// accepted, and nothing once the mark has gone with its dialog.
TEST_F(EditMarkDialog, TheIconPickerSetsTheMarksIconWhenAccepted)
{
    COverlayMark* mark = MarkAt(52.5, 5.0, "Quay");
    mark->SetIcon("Anchor", QColor(255, 0, 0));
    CDlg_edit_mark* dialog = Open(*mark);
    ASSERT_NE(dialog, nullptr);
    // The reject comes first, so the mark still carries "Anchor" when the picker opens a second
    // time and the index expected there is the same in both rounds.
    for (const bool accept : { false, true }) {
        Click(dialog, "icon");
        CDlg_icon* picker = Opened<CDlg_icon>();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->iconIndex(), 5) << "Anchor";
        // Index 0 is "Flag", as the name expected after the accept shows.
        picker->setIconIndex(0);
        picker->setSelectedColor(QColor(0, 0, 255));
        ChangeLog log;
        if (accept)
            Accept(picker);
        else
            Reject(picker);
        ASSERT_TRUE(WaitGone(picker));
        EXPECT_EQ(mark->iconName, accept ? "Flag" : "Anchor");
        EXPECT_EQ(mark->colour, accept ? QColor(0, 0, 255) : QColor(255, 0, 0));
        // Accepting publishes the mark once, although both icon and colour changed; rejecting
        // publishes nothing.
        EXPECT_EQ(log.StatesOf(mark).size(), accept ? 1u : 0u);
    }

    Click(dialog, "icon");
    CDlg_icon* picker = Opened<CDlg_icon>();
    ASSERT_NE(picker, nullptr);
    // The deletion closes the edit dialog but not the picker above it, so the picker's accept
    // arrives when there is no mark left to change. No value is compared afterwards: the check is
    // that the accept runs through without touching the mark.
    MarkManager().DeleteMark(mark);
    ASSERT_TRUE(WaitGone(dialog));
    Accept(picker);
    ASSERT_TRUE(WaitGone(picker));
}

// A chart over the page, showing the view tests' harbour map.
class EditMarkDialogOnChart : public EditDialogs {
protected:
    // The base's SetUp builds the window from `layout`, so it has to be replaced here; GoogleTest
    // runs the constructor before SetUp.
    EditMarkDialogOnChart() { layout = "screen 800 600\npage\nitem 111 0 0 38 64 2\n"; }
};

TEST_F(EditMarkDialogOnChart, ViewMakesTheMarkVisibleAndCentresTheChartOnIt)
{
    viewtest::InstallMaps({ viewtest::kHarbour });
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
    ASSERT_NE(chart, nullptr);
    chart->openMapFile(viewtest::MapPath(viewtest::kHarbour));
    chart->View()->GotoLocation({}, viewtest::kLat, viewtest::kLon, true);
    // With the lock to the GPS position off, the centre found at the end is the work of the View
    // button.
    chart->View()->SetGPSLock({}, false);

    // The mark lies 0.01 degrees from the chart's centre on both axes, five times the tolerance
    // used below, so a chart that did not move would fail.
    COverlayMark* mark = MarkAt(viewtest::kLat + 0.01, viewtest::kLon - 0.01, "Buoy");
    // Hidden beforehand, so that View has something to change.
    mark->SetVisible(false);
    CDlg_edit_mark* dialog = Open(*mark);
    ASSERT_NE(dialog, nullptr);
    Click(dialog, "view");
    ASSERT_TRUE(WaitGone(dialog));
    EXPECT_TRUE(mark->visible);
    CBounds shown;
    CVeltropeAppModel::GetViewBounds(shown, false);
    EXPECT_NEAR((shown.minLat + shown.maxLat) / 2, viewtest::kLat + 0.01, 0.002);
    EXPECT_NEAR((shown.minLon + shown.maxLon) / 2, viewtest::kLon - 0.01, 0.002);
    EXPECT_EQ(codes, std::vector<int> { 2 });
}

// Adds fixed units to the base fixture, so that texts such as "5.40 NM", "0.00 yds" and "Ascent:
// 120m" do not depend on the defaults.
class EditRouteDialog : public EditDialogs {
protected:
    void SetUp() override
    {
        EditDialogs::SetUp();
        // The copy is taken after the base's SetUp and so contains the position format set there.
        // TearDown writes this copy back first and leaves the original format to the base, the
        // reverse of the order here.
        savedUnits = *g_units;
        g_units->distanceUnit = CUnits::kNauticalMiles;
        g_units->smallDistanceUnit = CUnits::kYards;
        g_units->heightUnit = CUnits::kHeightMetres;
    }
    void TearDown() override
    {
        // Runs after every test of this fixture, also those that never created the elevation
        // store.
        MZElevationData::DestroyShared();
        *g_units = savedUnits;
        EditDialogs::TearDown();
    }

    // Hides the base's Open for marks, by C++ name lookup; a test here that needs a mark's dialog
    // calls EditDialogs::Open.
    CDlg_edit_route* Open(COverlayRoute& route)
    {
        route.EditProperties(VT_HWND { Page(), 0.0, 0.0 }, [this](int code) { codes.push_back(code); });
        return Opened<CDlg_edit_route>();
    }

    CUnits savedUnits;
};

TEST_F(EditRouteDialog, ShowsLengthAndEstimatedTimeWithoutTerrain)
{
    struct Case {
        std::vector<Place> offsets; // metres north, east of the first waypoint
        const char* distance;
        const char* estimatedTime;
    };
    // 10,000 m / 1852 = 5.40 nautical miles, and at 1.3888889 m/s they take 7200 s, or 2h:00. A
    // route of a single waypoint has no length: it is shown in the small unit, yards, and its time
    // stays blank.
    const Case cases[] = {
        { { { 0, 0 }, { 0, 10'000 } }, "Distance: 5.40 NM", "Est Time: 2h:00" },
        { { { 0, 0 } }, "Distance: 0.00 yds", "Est Time: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        CDlg_edit_route* dialog = Open(*RouteAtOffsets(52.5, 5.0, c.offsets));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "distance").toStdString(), c.distance);
        EXPECT_EQ(Text(dialog, "estimatedTime").toStdString(), c.estimatedTime);
        EXPECT_FALSE(Part(dialog, "elevation")->isVisible());
        Reject(dialog);
        ASSERT_TRUE(WaitGone(dialog));
    }
}

// The terrain rises evenly from 0 m at the first waypoint to 120 m at the
// second, 10 km north; its tiles come from a loopback server, and the
// dialog shows the climb once the store publishes their arrival.
TEST_F(EditRouteDialog, ShowsTheTerrainsClimbOnceItsTilesArrive)
{
    COverlayRoute* route = RouteAtOffsets(52.5, 5.0, { { 0, 0 }, { 0, 10'000 } });
    const double south = route->waypoints.front()->latitude;
    const double north = route->waypoints.back()->latitude;
    // Height depends on latitude alone, so the other coordinate is ignored. It is a straight line
    // through 0 m at `south` and 120 m at `north`, giving 60 m halfway, and it runs on beyond both
    // ends.
    const PixelHeight rising = [south, north](int zoom, double, double y) {
        return 120.0 * (PixelLatitude(zoom, y) - south) / (north - south);
    };
    LoopbackHttpServer server;
    // Serves the tiles of every zoom from 1 to the store's highest, with 0.01 degrees to spare
    // beyond both ends of the route, so whichever level the store asks for is there.
    for (const std::uint32_t key : KeysAlongMeridian(south - 0.01, north + 0.01, 5.0, 1, MZElevationData::kMaxZoom))
        server.AddFile(TerrainTilePath(key), TilePng(key, rising));
    SetEndpoint(WebService::TerrainTiles, WebEndpoint { false, LoopbackHttpServer::Host(), server.Port() });
    // Tiles cached by an earlier run would give heights straight away, without the server, and the
    // dialog would not start without elevation as checked below. The folder therefore goes before
    // the store is created.
    ASSERT_TRUE(DeleteRecursive(GetAppDataPath(MZElevationData::kCacheFolderName)));
    MZElevationData::CreateShared();

    // At first the store has no tiles; it asks for them.
    route->EditProperties(VT_HWND { Page(), 0.0, 0.0 }, {});
    // Looked up at once and not through Open(), which waits for the dialog to grow; the tiles
    // might have arrived by then.
    auto* opening = fixture->window->findChild<CDlg_edit_route*>();
    ASSERT_NE(opening, nullptr);
    EXPECT_FALSE(opening->hasElevation());
    CDlg_edit_route* dialog = Opened<CDlg_edit_route>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return Text(dialog, "ascent") == QStringLiteral("Ascent: 120m"); }))
        << Text(dialog, "ascent").toStdString();
    EXPECT_TRUE(Part(dialog, "elevation")->isVisible());
    EXPECT_EQ(Text(dialog, "descent").toStdString(), "Descent: 0.0m");
    EXPECT_EQ(Text(dialog, "maxElevation").toStdString(), "Max Elev: 120m");
    // The climb adds to the level time: 120 m at 6 s each is 720 s, so 2h:00 becomes 2h:12.
    EXPECT_EQ(Text(dialog, "estimatedTime").toStdString(), "Est Time: 2h:12");
    Reject(dialog);
    ASSERT_TRUE(WaitGone(dialog));
}

// The settings button opens the route settings; the estimated time follows
// them once that dialog closes, which may be after the route's dialog went.
TEST_F(EditRouteDialog, TheSettingsButtonOpensTheRouteSettingsAndTheTimeFollowsThem)
{
    struct Case {
        int code;
        const char* estimatedTime;
    };
    // A rejected settings dialog leaves the default speed and 2h:00. An accepted speed of 10 km/h
    // covers the 10 km in one hour.
    const Case cases[] = { { 1, "Est Time: 2h:00" }, { 0, "Est Time: 1h:00" } };
    // The speed field is read in this unit, which is what makes the typed "10" mean 10 km/h.
    g_units->speedUnit = CUnits::kKmh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // An accepted speed goes into settings shared by the whole process, so each round starts
        // again from the defaults.
        MarkSettings() = CMarkSettings {};
        CDlg_edit_route* routeDialog = Open(*RouteAtOffsets(52.5, 5.0, { { 0, 0 }, { 0, 10'000 } }));
        ASSERT_NE(routeDialog, nullptr);
        ASSERT_TRUE(Part(routeDialog, "settings")->isVisible());
        Click(routeDialog, "settings");
        auto* settings = Opened<CDlg_Route_Settings>();
        ASSERT_NE(settings, nullptr);
        Type(settings, "speedField", QStringLiteral("10"));
        CloseWith(settings, c.code);
        ASSERT_TRUE(WaitGone(settings));
        EXPECT_EQ(Text(routeDialog, "estimatedTime").toStdString(), c.estimatedTime);
        Reject(routeDialog);
        ASSERT_TRUE(WaitGone(routeDialog));
    }

    CDlg_edit_route* routeDialog = Open(*RouteAtOffsets(52.5, 5.0, { { 0, 0 }, { 0, 10'000 } }));
    ASSERT_NE(routeDialog, nullptr);
    Click(routeDialog, "settings");
    auto* settings = Opened<CDlg_Route_Settings>();
    ASSERT_NE(settings, nullptr);
    // Now the route's dialog goes first, and the settings accepted after it have no time left to
    // refresh.
    Reject(routeDialog);
    ASSERT_TRUE(WaitGone(routeDialog));
    Accept(settings);
    ASSERT_TRUE(WaitGone(settings));
    // Puts back the defaults for later tests, since the accept above has stored the settings.
    MarkSettings() = CMarkSettings {};
}

// "Waypoints" edits a template waypoint: the default route's prefilled
// with its first waypoint's name, applied when accepted, freed however
// its dialog closes, and closed with its route.
TEST_F(EditRouteDialog, TheWaypointTemplateIsAppliedWhenAcceptedAndAlwaysFreed)
{
    CMarkManager& manager = MarkManager();
    // The pattern belongs to the manager and outlives the test, so it is kept here and put back
    // after the two rounds.
    const std::string savedPattern = manager.DefaultWaypoint().name;
    // The reject comes first, so both rounds open with the saved pattern; after an accept the
    // field would show "Stop #".
    for (const int code : { 1, 0 }) {
        SCOPED_TRACE(code);
        manager.EditDefaultRoute(VT_HWND { Page(), 0.0, 0.0 });
        auto* routeDialog = Opened<CDlg_edit_route>();
        ASSERT_NE(routeDialog, nullptr);
        // Opened before the template dialog, so it covers the template from the opening of its
        // dialog to its end.
        ChangeLog log;
        Click(routeDialog, "waypoints");
        CDlg_edit_mark* templateDialog = Opened<CDlg_edit_mark>();
        ASSERT_NE(templateDialog, nullptr);
        // After the close this pointer serves only as a key into the log; the template has been
        // freed and must not be read through it.
        const COverlayMark* waypointTemplate = templateDialog->Mark();
        EXPECT_EQ(Text(templateDialog, "name").toStdString(), savedPattern);
        EXPECT_EQ(Text(templateDialog, "dlgTitle").toStdString(), "Edit Waypoint");
        Type(templateDialog, "name", QStringLiteral("Stop #"));
        CloseWith(templateDialog, code);
        ASSERT_TRUE(WaitGone(templateDialog));
        // The deletion is the only thing published about the template, whichever way the dialog
        // closed, and it is the sign that the template was freed.
        EXPECT_EQ(log.StatesOf(waypointTemplate), std::vector<std::uint32_t> { COverlayObject::kDeleted });
        EXPECT_EQ(manager.DefaultWaypoint().name, code == 0 ? "Stop #" : savedPattern);
        Reject(routeDialog);
        ASSERT_TRUE(WaitGone(routeDialog));
    }
    manager.DefaultWaypoint().name = savedPattern;

    COverlayRoute* route = RouteThrough({ { 52.5, 5.0 }, { 52.6, 5.1 } });
    codes.clear();
    CDlg_edit_route* routeDialog = Open(*route);
    ASSERT_NE(routeDialog, nullptr);
    Click(routeDialog, "waypoints");
    CDlg_edit_mark* templateDialog = Opened<CDlg_edit_mark>();
    ASSERT_NE(templateDialog, nullptr);
    manager.DeleteRoute(route);
    EXPECT_TRUE(templateDialog->IsClosing());
    EXPECT_TRUE(routeDialog->IsClosing());
    // Both guards are taken while both dialogs still exist. Waiting for them one after the other
    // would not do: the second dialog might be destroyed during the first wait, and its plain
    // pointer could then not be handed to WaitGone.
    const QPointer<QQuickItem> closingTemplate(templateDialog);
    const QPointer<QQuickItem> closingRoute(routeDialog);
    ASSERT_TRUE(WaitUntil([&] { return closingTemplate.isNull() && closingRoute.isNull(); }));
    // Only the route's dialog was opened with the completion of this fixture, so one code arrives,
    // although two dialogs closed.
    EXPECT_EQ(codes, std::vector<int> { 1 });
}

// Return held over a dialog opened from another: the press accepts the
// upper dialog, once however often Return comes while it collapses, and the
// key's repeats that reach the lower dialog once the upper one has gone
// accept nothing there.
TEST_F(EditRouteDialog, AHeldReturnAcceptsOnlyTheDialogItWentDownIn)
{
    struct Case {
        const char* pair;
        bool overAMark; // else over a route
        const char* button; // of the lower dialog, opening the upper one
    };
    const Case cases[] = {
        { "the route settings over a route", false, "settings" },
        { "the waypoint template over a route", false, "waypoints" },
        { "the line picker over a route", false, "appearance" },
        { "the icon picker over a mark", true, "icon" },
    };
    // Sends the key straight to the window and returns once it has been handled. The flag tells a
    // repeat of a held key from a new press.
    const auto sendReturn = [this](bool autoRepeat) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        QCoreApplication::sendEvent(fixture->window, &press);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair);
        codes.clear();
        // The two Open functions return different types; the cast to the common base gives both
        // branches one type.
        CVTDialog* lower = c.overAMark ? static_cast<CVTDialog*>(EditDialogs::Open(*MarkAt(52.5, 5.0, "Buoy")))
                                       : Open(*RouteAtOffsets(52.5, 5.0, { { 0, 0 }, { 0, 10'000 } }));
        ASSERT_NE(lower, nullptr);
        Type(lower, "name", QStringLiteral("Never confirmed"));
        Click(lower, c.button);
        CVTDialog* upper = Opened<CVTDialog>();
        ASSERT_NE(upper, nullptr);
        ASSERT_NE(upper, lower);
        // The signal is given as text because the frame is known here only as a QQuickItem. A spy
        // keeps its count after the upper frame is destroyed, so both can be read at the end.
        QSignalSpy upperAccepted(Frame(upper), SIGNAL(accepted()));
        QSignalSpy lowerAccepted(Frame(lower), SIGNAL(accepted()));

        // Guarded because the upper dialog may go at any time after the first press; WaitGone then
        // gets null and returns at once.
        const QPointer<QQuickItem> collapsing(upper);
        sendReturn(false);
        EXPECT_TRUE(upper->IsClosing());
        // A repeat and then a new press, both sent while the upper dialog collapses. Neither may
        // accept again, so the count below stays at 1.
        sendReturn(true);
        sendReturn(false);
        ASSERT_TRUE(WaitGone(collapsing));
        // The focus has to be back inside the lower dialog first. Repeats sent earlier would not
        // reach it, and the checks that it ignored them would prove nothing.
        ASSERT_TRUE(WaitUntil([&] { return lower->isAncestorOf(fixture->window->activeFocusItem()); }));
        for (int repeat = 0; repeat < 3; ++repeat)
            sendReturn(true);
        EXPECT_EQ(upperAccepted.count(), 1);
        EXPECT_EQ(lowerAccepted.count(), 0);
        EXPECT_FALSE(lower->IsClosing());
        EXPECT_TRUE(codes.empty());
        Reject(lower);
        ASSERT_TRUE(WaitGone(lower));
    }
}

} // namespace

namespace {

// Track statistics in nautical miles and knots.
class EditTrackDialog : public EditDialogs {
protected:
    void SetUp() override
    {
        EditDialogs::SetUp();
        InstallTrackEditor();
        savedUnits = *g_units;
        g_units->distanceUnit = CUnits::kNauticalMiles;
        g_units->speedUnit = CUnits::kKnots;
    }
    void TearDown() override
    {
        CObjectEditor<COverlayTrack>::Install(nullptr);
        // Runs while the window still exists, so it relies on an open dialog letting go of a
        // destroyed track, which a test below checks.
        TrackManager().DiscardAll();
        *g_units = savedUnits;
        EditDialogs::TearDown();
    }

    CDlg_edit_track* Open(COverlayTrack& track)
    {
        track.EditProperties(VT_HWND { Page(), 0.0, 0.0 }, [this](int code) { codes.push_back(code); });
        return Opened<CDlg_edit_track>();
    }

    // A route and a track drawn in black, 2 pixels wide.
    static COverlayRoute* BlackRoute()
    {
        COverlayRoute* route = RouteAtOffsets(52.5, 5.0, { { 0, 0 }, { 0, 1000 } });
        route->colour = QColor(0, 0, 0);
        route->lineWidth = 2.0f;
        return route;
    }
    static COverlayTrack& BlackTrack()
    {
        // The manager takes ownership; the reference stays good until the manager drops the track.
        COverlayTrack& track = TrackManager().AddTrack(std::make_unique<COverlayTrack>());
        AddPoints(track, { MakePoint(52.5, 5.0, 1e9), MakePoint(52.55, 5.0, 1e9 + 60) });
        track.colour = QColor(0, 0, 0);
        track.width = 2.0f;
        return track;
    }

    CUnits savedUnits;
};

// The highest speed is never shown below an average: over 10.1 s the
// averages are far above the kept one.
TEST_F(EditTrackDialog, ShowsTheKeptStatisticsAndAveragesOnlyOverMoreThanTenSeconds)
{
    struct Case {
        double elapsed; // seconds between the two points
        double moving; // the kept moving seconds
        const char* distance;
        // Null where the elapsed text is not checked.
        const char* elapsedText;
        const char* avgSpeed;
        const char* avgSpeedMoving;
        const char* maxSpeed;
    };
    // 5556 m is 3.00 NM. Over 3600 s that is 1.54 m/s or 3.0 knots, and over 3000 s of moving 1.85
    // m/s or 3.6 knots. The kept highest speed of 2.5 m/s is 4.9 knots. Exactly 10 s is too short
    // for an average; at 10.1 s the average is 550 m/s or 1069.3 knots and takes the place of the
    // kept highest speed.
    const Case cases[] = {
        { 3600.0, 3000.0, "3.00 NM", "1:00:00", "3.0kts", "3.6kts", "4.9kts" },
        { 10.0, 10.0, "3.00 NM", nullptr, "", "", "4.9kts" },
        { 10.1, 10.1, "3.00 NM", nullptr, "1069.3kts", "1069.3kts", "1069.3kts" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        COverlayTrack& track = TrackManager().AddTrack(std::make_unique<COverlayTrack>());
        AddPoints(track, { MakePoint(52.5, 5.0, 1e9), MakePoint(52.55, 5.0, 1e9 + c.elapsed) });
        // Written after the points were added, so these figures replace whatever adding them has
        // set. Only the elapsed time still comes from the points.
        track.cachedDistance = 5556.0;
        track.timedDistance = 5556.0;
        track.movingDistance = 5556.0;
        track.movingTime = c.moving;
        track.maxSpeed = 2.5;
        CDlg_edit_track* dialog = Open(track);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "distance").toStdString(), c.distance);
        if (c.elapsedText) {
            EXPECT_EQ(Text(dialog, "elapsed").toStdString(), c.elapsedText);
        }
        EXPECT_EQ(Text(dialog, "avgSpeed").toStdString(), c.avgSpeed);
        EXPECT_EQ(Text(dialog, "avgSpeedMoving").toStdString(), c.avgSpeedMoving);
        EXPECT_EQ(Text(dialog, "maxSpeed").toStdString(), c.maxSpeed);
        Reject(dialog);
        ASSERT_TRUE(WaitGone(dialog));
    }
}

// A track whose clock falls back a day halfway (five points of a GPX file):
// no figure is negative, no average is above the highest speed, and the
// averages, too short to show, leave every label beside its value.
TEST_F(EditTrackDialog, AClockThatFallsBackGivesNoNegativeFigureAndTheGridStaysAligned)
{
    constexpr double kDay = 86400.0;
    struct Case {
        const char* what;
        double step; // seconds of each of the four steps
        const char* elapsed;
        const char* averages; // moving and overall, as the highest speed
    };
    // Three of the four steps run forward and count; the one that falls back a day does not. A
    // minute apart that is 3 x 60 s = 3:00 and 3 x 200 m in 180 s, or 6.5 knots. Three seconds
    // apart it is 9 s, not more than the ten that an average needs. The last time minus the first
    // would be almost a day below zero.
    const Case cases[] = {
        { "a minute apart", 60.0, "3:00", "6.5kts" },
        { "three seconds apart: no averages", 3.0, "9s", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverlayTrack& track = TrackManager().AddTrack(std::make_unique<COverlayTrack>());
        AddPoints(track,
            EastwardPoints(MakePoint(52.5, 5.0), { 200.0, 200.0, 200.0, 200.0 },
                { 1e9, 1e9 + c.step, 1e9 + 2 * c.step, 1e9 - kDay + 3 * c.step, 1e9 - kDay + 4 * c.step }));
        CDlg_edit_track* dialog = Open(track);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "elapsed").toStdString(), c.elapsed);
        EXPECT_EQ(Text(dialog, "avgSpeed").toStdString(), c.averages);
        EXPECT_EQ(Text(dialog, "avgSpeedMoving").toStdString(), c.averages);
        // With blank averages there is no figure to hold the highest speed against.
        if (*c.averages) {
            EXPECT_EQ(Text(dialog, "maxSpeed").toStdString(), c.averages);
        }

        // Label and value by label and value, row by row.
        const QList<QQuickItem*> cells = Part(dialog, "statistics")->childItems();
        // Nine pairs of label and value, laid out two pairs to a row.
        ASSERT_EQ(cells.size(), 18);
        for (qsizetype i = 0; i < cells.size(); i += 2) {
            SCOPED_TRACE(cells[i]->property("text").toString().toStdString());
            EXPECT_DOUBLE_EQ(cells[i]->y(), cells[i + 1]->y());
            EXPECT_LT(cells[i]->x(), cells[i + 1]->x());
            // i % 4 is 0 for the left pair of a row and 2 for the right one, so each value is
            // compared with the value above it in the first row, cells[1] or cells[3]. For i = 6
            // that is cells[3].
            EXPECT_DOUBLE_EQ(cells[i + 1]->x(), cells[i % 4 + 1]->x()) << "in the values' column";
        }
        Reject(dialog);
        ASSERT_TRUE(WaitGone(dialog));
    }
}

// A section's menu opens the track's dialog, which closes by itself when
// the track is deleted meanwhile.
TEST_F(EditTrackDialog, ASectionOffersEditTrackAndTheDialogClosesWithTheTrack)
{
    RecordedMenus menus;
    COverlayTrack& track = TrackManager().AddTrack(std::make_unique<COverlayTrack>());
    track.name = "Crossing";
    AddPoints(track, { MakePoint(52.5, 5.0, 1e9), MakePoint(52.55, 5.0, 1e9 + 60) });
    // A track gets its menu through one of its sections, while the sheet carries the name of the
    // track.
    track.Sections().front()->onMenuDown(VT_HWND { Page(), 0.0, 0.0 });
    ASSERT_EQ(menus.menus.size(), 1u);
    EXPECT_EQ(menus.menus[0]->title, "Crossing");
    ASSERT_NE(menus.Entry("Edit Track"), nullptr);
    menus.Entry("Edit Track")->activate();
    CDlg_edit_track* dialog = Opened<CDlg_edit_track>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Track(), &track);

    TrackManager().DeleteTrack(track);
    // The dialog is closing and has dropped its track as soon as the deletion returns, with no
    // event loop in between.
    EXPECT_TRUE(dialog->IsClosing());
    EXPECT_EQ(dialog->Track(), nullptr);
    ASSERT_TRUE(WaitGone(dialog));
}

// A track destroyed without being deleted first (the purge of disposable
// tracks at a save, a discard, the clean-up after a cloud sync) closes its
// dialog; what is typed afterwards touches nothing (AddressSanitizer sees
// any touch of the destroyed track).
TEST_F(EditTrackDialog, ADialogWhoseTrackIsDestroyedClosesWithoutTouchingIt)
{
    struct Case {
        const char* what;
        std::vector<TrackPoint> points;
        bool simulation;
        // A plain function pointer, which works because none of the lambdas given here captures
        // anything.
        void (*destroy)();
    };
    const auto purge = [] { TrackManager().Purge(); };
    const Case cases[] = {
        { "one point, unchanged for longer than tombstones stay", { MakePoint(52.5, 5.0, 1e9) }, false, purge },
        { "no point at all", {}, false, purge },
        { "a simulation's track", { MakePoint(52.5, 5.0, 1e9), MakePoint(52.55, 5.0, 1e9 + 60) }, true, purge },
        { "every track discarded", { MakePoint(52.5, 5.0, 1e9), MakePoint(52.55, 5.0, 1e9 + 60) }, false,
            [] { TrackManager().DiscardAll(); } },
        { "erased after a cloud sync", { MakePoint(52.5, 5.0, 1e9), MakePoint(52.55, 5.0, 1e9 + 60) }, false,
            [] { TrackManager().EraseTracksIf([](const COverlayTrack&) { return true; }); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        codes.clear();
        COverlayTrack& track = TrackManager().AddTrack(std::make_unique<COverlayTrack>());
        AddPoints(track, c.points);
        track.simulation = c.simulation;
        track.doNotSync = c.simulation;
        // One minute older than the time for which tombstones are kept, so that a purge treats the
        // track as unchanged for long enough. The rows that do not depend on age are unaffected.
        track.modified = HeartbeatNow() - CTrackManager::kTombstoneSeconds - 60.0;
        CDlg_edit_track* dialog = Open(track);
        ASSERT_NE(dialog, nullptr);
        // From here on `track` refers to a destroyed object; the lines that follow use only the
        // dialog.
        c.destroy();
        Type(dialog, "name", QStringLiteral("Typed after"));
        EXPECT_TRUE(dialog->IsClosing());
        EXPECT_EQ(dialog->Track(), nullptr);
        ASSERT_TRUE(WaitGone(dialog));
        // A track destroyed under its dialog completes like a reject.
        EXPECT_EQ(codes, std::vector<int> { 1 });
    }
}

// The line picker opens on the route's or track's look; accepted, its
// choice is stored, touched and published as a change of attributes.
TEST_F(EditTrackDialog, AppearanceStoresTheChosenLineOfARouteOrATrack)
{
    InstallRouteEditor();
    COverlayRoute* route = BlackRoute();
    COverlayTrack& track = BlackTrack();

    struct Case {
        const char* name;
        std::function<QQuickItem*()> open;
        std::function<LineAppearance()> stored;
        // The object whose changes are published. For a route it is the route itself; for a track
        // it is a section, while the modification time belongs to the track, hence the separate
        // `syncable`.
        COverlayObject* object;
        CSyncable* syncable;
    };
    const Case cases[] = {
        { "route",
            [&] {
                route->EditProperties(VT_HWND { Page(), 0.0, 0.0 }, {});
                return Opened<CDlg_edit_route>();
            },
            [&] {
                return LineAppearance { route->colour, route->lineWidth, route->linePattern };
            },
            route, route },
        { "track", [&] { return Open(track); },
            [&] {
                return LineAppearance { track.colour, track.width, track.pattern };
            },
            track.Sections().front().get(), &track },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* dialog = c.open();
        ASSERT_NE(dialog, nullptr);
        Click(dialog, "appearance");
        auto* picker = Opened<CDlg_line_appearance>();
        ASSERT_NE(picker, nullptr);
        // The picker has to start from the stored look: 2 pixels wide, pattern 0 and fully opaque
        // black.
        EXPECT_EQ(picker->lineThickness(), 2.0);
        EXPECT_EQ(picker->lineStyle(), 0);
        EXPECT_EQ(picker->lineOpacity(), 1.0);
        picker->setSelectedColor(QColor(0, 128, 0));
        picker->setLineStyle(1);
        picker->setLineThickness(5.0);
        picker->setLineOpacity(0.5);
        // Cleared after the picker has opened, so any other value at the end comes from its
        // accept.
        c.syncable->modified = 0.0;
        ChangeLog log;
        Accept(picker);
        ASSERT_TRUE(WaitGone(picker));
        const LineAppearance stored = c.stored();
        // rgb() leaves out the alpha, so the colour is compared exactly here. The opacity is
        // stored as the alpha of that colour and is checked separately, with room for rounding.
        EXPECT_EQ(stored.colour.rgb(), QColor(0, 128, 0).rgb());
        EXPECT_NEAR(stored.colour.alphaF(), 0.5, 0.01);
        EXPECT_EQ(stored.width, 5.0f);
        EXPECT_EQ(stored.pattern, 1u) << "Dash";
        EXPECT_EQ(log.StatesOf(c.object), std::vector<std::uint32_t> { COverlayObject::kAttributesChanged });
        EXPECT_NE(c.syncable->modified, 0.0);
        Reject(dialog);
        ASSERT_TRUE(WaitGone(dialog));
    }
}

// A look picked shows at once; the edit dialog rejected puts back the look
// and the modification time from before the picks and publishes the object,
// accepted keeps the last look picked.
TEST_F(EditTrackDialog, ALookPickedIsPutBackWhenTheEditIsRejected)
{
    InstallRouteEditor();
    COverlayMark* mark = MarkAt(52.5, 5.0, "Quay");
    mark->SetIcon("Anchor", QColor(255, 0, 0));
    COverlayRoute* route = BlackRoute();
    COverlayTrack& track = BlackTrack();

    // Puts a line's look into one text, so that routes, tracks and marks can share the same
    // comparison. The colour is written with its alpha, so a changed opacity counts as a changed
    // look.
    const auto lineLook = [](const QColor& colour, float width, std::uint32_t pattern) {
        return colour.name(QColor::HexArgb).toStdString() + " " + std::to_string(width) + " " + std::to_string(pattern);
    };
    // Picks a look in the picker open at the dialog and accepts it.
    const auto pickLine = [this](QQuickItem* dialog, const QColor& colour, double thickness) {
        Click(dialog, "appearance");
        auto* picker = Opened<CDlg_line_appearance>();
        ASSERT_NE(picker, nullptr);
        picker->setSelectedColor(colour);
        picker->setLineStyle(1);
        picker->setLineThickness(thickness);
        Accept(picker);
        ASSERT_TRUE(WaitGone(picker));
    };
    struct Case {
        const char* name;
        std::function<QQuickItem*()> open;
        // `pick` is 0 or 1 and gives two different looks: icon 0 or 1 for the mark, a thickness of
        // 4 or 5 for the lines.
        std::function<void(QQuickItem* dialog, int pick)> pick;
        std::function<std::string()> look;
        COverlayObject* object;
        CSyncable* syncable;
    };
    const Case cases[] = {
        { "mark", [&] { return EditDialogs::Open(*mark); },
            [&](QQuickItem* dialog, int pick) {
                Click(dialog, "icon");
                CDlg_icon* picker = Opened<CDlg_icon>();
                ASSERT_NE(picker, nullptr);
                picker->setIconIndex(pick);
                picker->setSelectedColor(QColor(0, 0, 255));
                Accept(picker);
                ASSERT_TRUE(WaitGone(picker));
            },
            [&] { return mark->iconName + " " + mark->colour.name().toStdString(); }, mark, mark },
        { "route",
            [&] {
                route->EditProperties(VT_HWND { Page(), 0.0, 0.0 }, {});
                return Opened<CDlg_edit_route>();
            },
            [&](QQuickItem* dialog, int pick) { pickLine(dialog, QColor(0, 128, 0), 4.0 + pick); },
            [&] { return lineLook(route->colour, route->lineWidth, route->linePattern); }, route, route },
        { "track", [&] { return Open(track); },
            [&](QQuickItem* dialog, int pick) { pickLine(dialog, QColor(0, 128, 0), 4.0 + pick); },
            [&] { return lineLook(track.colour, track.width, track.pattern); }, track.Sections().front().get(),
            &track },
    };
    for (const Case& c : cases) {
        // The reject has to come first. After an accept the object keeps the last look, and
        // picking the same looks again would end where the round began, which the check that the
        // look changed would refuse.
        for (const int code : { 1, 0 }) {
            SCOPED_TRACE(std::string(c.name) + " code " + std::to_string(code));
            c.syncable->modified = 12345.0;
            const std::string before = c.look();
            QQuickItem* dialog = c.open();
            ASSERT_NE(dialog, nullptr);
            // Two picks, because a reject must return to the look from before the first one and
            // not merely undo the last.
            c.pick(dialog, 0);
            c.pick(dialog, 1);
            const std::string picked = c.look();
            ASSERT_NE(picked, before);
            // Each accepted pick sets the modification time at once, so a reject has a time to put
            // back as well as a look.
            EXPECT_NE(c.syncable->modified, 12345.0);
            const double pickedModified = c.syncable->modified;
            // Started after the picks, which publish changes of their own, so that only the close
            // is recorded.
            ChangeLog log;
            CloseWith(dialog, code);
            ASSERT_TRUE(WaitGone(dialog));
            if (code == 1) {
                EXPECT_EQ(c.look(), before);
                EXPECT_EQ(c.syncable->modified, 12345.0);
                EXPECT_EQ(log.StatesOf(c.object), std::vector<std::uint32_t> { COverlayObject::kAttributesChanged });
            } else {
                EXPECT_EQ(c.look(), picked);
                // Accepting may set the time once more or leave it as the last pick set it; it
                // must not go back.
                EXPECT_GE(c.syncable->modified, pickedModified);
            }
        }
    }
}

// The default track's editor hides the statistics; accepted, the default
// track's look is saved with the tracks.
TEST_F(EditTrackDialog, TheDefaultTrackAcceptedIsSavedWithTheTracks)
{
    const QString path = QString::fromStdString(CTrackManager::FilePath());
    QFile::remove(path);
    // As for the default mark, the reject comes first, because the accept creates the file whose
    // absence is checked.
    for (const int code : { 1, 0 }) {
        TrackManager().EditDefaultTrack(VT_HWND { Page(), 0.0, 0.0 });
        CDlg_edit_track* dialog = Opened<CDlg_edit_track>();
        ASSERT_NE(dialog, nullptr);
        // The dialog works on the manager's own default track and not on a copy.
        EXPECT_EQ(dialog->Track(), &TrackManager().DefaultTrack());
        EXPECT_FALSE(Part(dialog, "distance")->isVisible());
        EXPECT_TRUE(Part(dialog, "appearance")->isVisible());
        CloseWith(dialog, code);
        ASSERT_TRUE(WaitGone(dialog));
        EXPECT_EQ(QFileInfo::exists(path), code == 0) << code;
    }
}

} // namespace
