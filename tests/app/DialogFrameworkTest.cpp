/*
 * Drives real dialogs in a test window with mouse and key events and checks where they open, what
 * they save, who holds the focus and how they answer. Small dialog classes, each naming a QML
 * file, are made through CreateDialog; those based on RecordingDialog log their close codes.
 * Opening and closing take time, so the tests wait until a dialog has grown before measuring it
 * and until it is gone before going on. The count of open dialogs and the message box handler are
 * program-wide, so leftovers would reach the next test. A second fixture lacks the item that holds
 * dialogs and follows the failure path.
 */
#include "app/MessageBoxDlg.h"
#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/DialogPlacement.h"
#include "core/web/Endpoints.h"
#include "platform/Folders.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenDialogs.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/OpenedLinks.h"

#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A dialog that records how it was closed, in a log that outlives it: on a
// loaded machine the collapse may end, and the dialog go, while the key
// that closed it is still being sent.
class RecordingDialog : public CVTDialog {
public:
    using Closes = std::shared_ptr<std::vector<int>>;
    // Copy this pointer before sending a key that may close the dialog, and read the copy
    // afterwards.
    Closes closes = std::make_shared<std::vector<int>>();

protected:
    // Appends instead of overwriting, so comparing with a one-element vector checks both the code
    // and that the dialog closed only once. Accepting gives 0, rejecting gives 1.
    void OnClose(int code) override { closes->push_back(code); }
};

// Dialogs of the tests' own QML files (tests/app/qml), 300 x 200.
class TestFixedDialog : public RecordingDialog {
    Q_OBJECT
    Q_PROPERTY(bool rejectButton MEMBER rejectButton CONSTANT)

public:
    static constexpr const char* kUrl = "qrc:/TestFixedDialog.qml";

    // The property is CONSTANT and has no change signal, so bindings do not follow a later change:
    // a test sets it in the callback it gives to Open.
    bool rejectButton = true;
};

// Its box can be resized, so its place is saved as "P" with left, top, width and height, while the
// fixed dialog saves "C" with the centre of its box.
class TestVariableDialog : public CVTDialog {
    Q_OBJECT

public:
    static constexpr const char* kUrl = "qrc:/TestVariableDialog.qml";
};

// A dialog of every kind of control, accepting with the accept button or
// with a button of its own.
class TestControlsDialog : public RecordingDialog {
    Q_OBJECT
    Q_PROPERTY(bool ownButton MEMBER ownButton CONSTANT)

public:
    static constexpr const char* kUrl = "qrc:/TestControlsDialog.qml";

    bool ownButton = false;
};

// A dialog class whose QML file has another root.
class TestWrongRootDialog : public CVTDialog {
    Q_OBJECT

public:
    static constexpr const char* kUrl = "qrc:/MessageBox.qml";
};

// Records the key presses that reach an item.
class KeyPresses : public QObject {
public:
    std::vector<int> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A key click sends a press and a release; only the press is noted, so one click gives one
        // entry.
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        // False lets the event go on to the item: the filter watches and does not change what the
        // keys do.
        return false;
    }
};

namespace {

using namespace ostrel::test;

constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";

// TestWrongRootDialog is not registered, because its test only needs the class and the file it
// names.
void RegisterTestDialogs()
{
    qmlRegisterType<TestFixedDialog>("ostrel.test", 1, 0, "TestFixedDialog");
    qmlRegisterType<TestVariableDialog>("ostrel.test", 1, 0, "TestVariableDialog");
    qmlRegisterType<TestControlsDialog>("ostrel.test", 1, 0, "TestControlsDialog");
}

// The box in the coordinates of its parent item. Without a box the rectangle is empty, so a
// comparison fails instead of reading through a null pointer.
QRectF BoxOf(QQuickItem* dialog)
{
    auto* box = dialog->findChild<QQuickItem*>(QStringLiteral("dlgbox"));
    return box ? QRectF(box->x(), box->y(), box->width(), box->height()) : QRectF();
}

// The main window, 800 x 600, with the test dialogs and the message boxes.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestDialogs();
        InstallMessageBoxes();
        fixture = std::make_unique<MainWindowFixture>(kOnePage);
        // The expected places below depend on this size: a box of 300 x 200 is centred at left
        // (800 - 300) / 2 = 250 and top (600 - 200) / 2 = 200.
        ASSERT_TRUE(fixture->Resize(800, 600));
    }
    void TearDown() override
    {
        // The window goes before the handler is cleared. The handler is not part of the fixture
        // and would otherwise stay installed for later tests.
        fixture.reset();
        SetMessageBox3Handler(nullptr);
    }

    QQuickItem* Page() const { return fixture->model->CurrentPageItem(); }

    // Returns once the dialog has stopped growing, so BoxOf then gives its final place. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value; a dialog that
    // could not be made comes back as null.
    template <class T> T* Open(const std::function<void(T&)>& initialise = {})
    {
        T* dialog = CreateDialog<T>(Page(), QPointF(), initialise);
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(WaitOpen(dialog));
        }
        return dialog;
    }

    void Close(CVTDialog* dialog)
    {
        // The dialog deletes itself after its collapse. The QPointer turns null at that moment,
        // which is what WaitGone can watch without touching a deleted object.
        QPointer<QQuickItem> closing(dialog);
        dialog->closeDialog(1);
        EXPECT_TRUE(WaitGone(closing));
    }

    // Fits only while the window is 800 x 600: 800 / 32 = 25 is 19 in hexadecimal and 600 / 32
    // rounds down to 18, which is 12, so the name ends in 1912.
    static std::string PlacementFile(const char* name) { return PlacementPath(name, 800, 600); }

    // Presses the dialog's part (e.g. "dlgTitleBar") at its centre and drags
    // it by the distance.
    void Drag(QQuickItem* dialog, const char* part, QPointF by)
    {
        auto* item = dialog->findChild<QQuickItem*>(QLatin1String(part));
        ASSERT_NE(item, nullptr) << part;
        const QPoint from = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mousePress(fixture->window, Qt::LeftButton, {}, from);
        // Moves in quarters of the distance, so the dialog sees a drag and not one jump. The sum
        // is done in doubles and rounded last: for (-150, -120) step 2 is at (-75, -60) and step 4
        // at the full distance, where the button is released.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(fixture->window, from + (by * step / 4).toPoint());
        QTest::mouseRelease(fixture->window, Qt::LeftButton, {}, from + by.toPoint());
    }

    std::unique_ptr<MainWindowFixture> fixture;
};

TEST(DialogPlacement, FilesAreNamedAfterTheDialogAndTheWindowSizeIn32s)
{
    // Each side is divided by 32, rounded down and written in hexadecimal: 1024 / 32 = 32 gives 20
    // and 768 / 32 = 24 gives 18.
    EXPECT_EQ(PlacementPath("MessageBox", 1024, 768), GetAppDataPath("dialogpos") + "/MessageBox2018");
    // One pixel less falls into the step below: 1023 gives 31, which is 1f, and 767 gives 23,
    // which is 17. Windows within the same step share a file.
    EXPECT_EQ(PlacementPath("MessageBox", 1023, 767), GetAppDataPath("dialogpos") + "/MessageBox1f17");
}

TEST_F(Dialogs, ASavedPlaceIsKeptInsideTheSafeAreaAndABadOneIgnored)
{
    const QRectF centred(250, 200, 300, 200);
    struct Case {
        bool variable;
        const char* file; // nullptr: none
        QRectF box;
    };
    // The first two places are usable but reach outside: a width of 900 is cut to 800 and starts
    // at 0, and a centre at y 580 would put the bottom at 680, so the top moves up to 400. The
    // other files are ignored: the letter belongs to the other kind of dialog, a number is not
    // finite, or a size is not above zero.
    const Case cases[] = {
        { true, "P 100 50 900 400", QRectF(0, 50, 800, 400) },
        { false, "C 400 580", QRectF(250, 400, 300, 200) },
        { true, "C 400 300", centred },
        { false, "P 1 2 300 200", centred },
        { false, "C nan 5", centred },
        { true, "P 10 nan 300 200", centred },
        { true, "P inf 2 300 200", centred },
        { true, "P 1 2 0 200", centred },
        { true, "P 1 2 300 -5", centred },
        { false, nullptr, centred },
        { true, nullptr, centred },
    };
    for (const Case& c : cases) {
        const char* name = c.variable ? "TestVariableDialog" : "TestFixedDialog";
        // The cases share two file names, so a file from an earlier case must go first; the last
        // two cases expect to find none.
        QFile::remove(QString::fromStdString(PlacementFile(name)));
        if (c.file)
            WriteFile(PlacementFile(name), c.file);
        // The casts give both branches the same type, which the conditional operator needs.
        CVTDialog* dialog = c.variable ? static_cast<CVTDialog*>(Open<TestVariableDialog>())
                                       : static_cast<CVTDialog*>(Open<TestFixedDialog>());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(BoxOf(dialog), c.box) << name << " " << (c.file ? c.file : "without a file");
        Close(dialog);
        if (c.file) {
            // Being pulled inside the window does not count as a move by the user, so even then
            // the file keeps its old text.
            EXPECT_EQ(ReadFile(PlacementFile(name)), c.file) << "a dialog not moved writes nothing";
        }
    }
}

TEST_F(Dialogs, OnlyAMovedDialogSavesItsPlaceWhereItOpensNextTime)
{
    const std::string file = PlacementFile("TestFixedDialog");
    // The test must start with no saved place for this dialog at this window size; the centred box
    // expected further down depends on that too.
    Close(Open<TestFixedDialog>());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "never moved";

    TestFixedDialog* dialog = Open<TestFixedDialog>();
    ASSERT_EQ(BoxOf(dialog), QRectF(250, 200, 300, 200));
    Drag(dialog, "dlgTitleBar", QPointF(-150, -120));
    EXPECT_EQ(BoxOf(dialog), QRectF(100, 80, 300, 200));
    EXPECT_TRUE(dialog->changedPosition());
    Close(dialog);
    // The centre is saved, not the corner: 100 + 300 / 2 = 250 and 80 + 200 / 2 = 180.
    EXPECT_EQ(ReadFile(file), "C 250 180");

    dialog = Open<TestFixedDialog>();
    EXPECT_EQ(BoxOf(dialog), QRectF(100, 80, 300, 200));
    Close(dialog);
}

TEST_F(Dialogs, TheResizeHandleSizesTheBoxWithinTheSafeAreaAndTheNextOpeningKeepsIt)
{
    const std::string file = PlacementFile("TestVariableDialog");
    TestVariableDialog* dialog = Open<TestVariableDialog>();
    ASSERT_EQ(BoxOf(dialog), QRectF(250, 200, 300, 200));
    struct Case {
        QPointF by;
        QRectF box;
        const char* what;
    };
    // The order matters, since each drag starts from the size the one before left. From 500 x 350
    // the second stops at 800 - 250 = 550 and 600 - 200 = 400; the third stops at the smallest
    // size, and the last adds 100 and 50 to that. The top left corner never moves.
    const Case cases[] = {
        { QPointF(200, 150), QRectF(250, 200, 500, 350), "larger" },
        { QPointF(1000, 1000), QRectF(250, 200, 550, 400), "up to the safe area's corner" },
        { QPointF(-1000, -1000), QRectF(250, 200, 200, 200), "down to 200 x 200" },
        { QPointF(100, 50), QRectF(250, 200, 300, 250), "larger again" },
    };
    for (const Case& c : cases) {
        Drag(dialog, "dlgResizeHandle", c.by);
        EXPECT_EQ(BoxOf(dialog), c.box) << c.what;
    }
    EXPECT_TRUE(dialog->changedPosition());
    Close(dialog);
    EXPECT_EQ(ReadFile(file), "P 250 200 300 250");

    dialog = Open<TestVariableDialog>();
    EXPECT_EQ(BoxOf(dialog), QRectF(250, 200, 300, 250));
    Close(dialog);
}

TEST_F(Dialogs, TheSafeAreaTakesTheCornerInsetsOnTheSides)
{
    // The last four values are for the corners. In portrait they count at the top and bottom,
    // giving 40 and 25 in place of 10 and 5; in landscape they count at the sides, giving 30 and
    // 40 in place of 20 and 0. The larger value is taken, not the sum.
    const ScreenInsets insets { 10, 5, 20, 0, 30, 25, 40, 0 };
    auto safeArea = [](CVTDialog* dialog) {
        return std::vector<double> { dialog->safeAreaTop(), dialog->safeAreaBottom(), dialog->safeAreaLeft(),
            dialog->safeAreaRight() };
    };
    // Each resize waits for the layout that asks the platform for insets
    // (none here), so that the insets set after it stay.
    ASSERT_TRUE(fixture->Resize(600, 800));
    qobject_cast<CDisplayViewPage*>(Page())->SetInsets(insets);
    TestFixedDialog* dialog = Open<TestFixedDialog>();
    EXPECT_EQ(safeArea(dialog), (std::vector<double> { 40, 25, 20, 0 })) << "portrait";
    Close(dialog);

    ASSERT_TRUE(fixture->Resize(800, 600));
    qobject_cast<CDisplayViewPage*>(Page())->SetInsets(insets);
    dialog = Open<TestFixedDialog>();
    EXPECT_EQ(safeArea(dialog), (std::vector<double> { 10, 5, 30, 40 })) << "landscape";
    auto* area = dialog->findChild<QQuickItem*>(QStringLiteral("safeArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(QRectF(area->x(), area->y(), area->width(), area->height()), QRectF(30, 10, 800 - 30 - 40, 600 - 15));
    Close(dialog);
}

TEST_F(Dialogs, ADialogCountsAsOpenHoldsTheFocusAndGoesAfterItsCollapse)
{
    std::vector<bool> timeouts;
    QObject::connect(fixture->model, &CVeltropeAppModel::enableInactivityTimeout,
        [&timeouts](bool enable) { timeouts.push_back(enable); });
    TestFixedDialog* dialog = Open<TestFixedDialog>();
    ASSERT_NE(dialog, nullptr);
    // The call returns the number open before it, so 1 stands for the dialog under test.
    // NoteDialogClosed takes this extra count back; without it IsDialogOpen would still be true at
    // the end.
    EXPECT_EQ(NoteDialogOpened(), 1) << "one dialog open";
    NoteDialogClosed();
    auto* scope = dialog->findChild<QQuickItem*>(QStringLiteral("dlgFocusScope"));
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->hasActiveFocus());
    EXPECT_EQ(dialog->parentItem(), fixture->Item("dlgParent"));

    QPointer<QQuickItem> closing(dialog);
    dialog->closeDialog(0);
    dialog->closeDialog(1);
    EXPECT_EQ(*dialog->closes, std::vector<int> { 0 }) << "the first close counts";
    EXPECT_TRUE(dialog->isVisible()) << "collapsing";
    ASSERT_TRUE(WaitGone(closing));
    EXPECT_FALSE(IsDialogOpen());
    // One false as the dialog opened and one true after it went. The two counting calls above send
    // no signal, or there would be more entries.
    EXPECT_EQ(timeouts, (std::vector<bool> { false, true }));
    EXPECT_TRUE(Page()->parentItem()->hasActiveFocus()) << "the pages have the focus back";
}

TEST_F(Dialogs, ADialogClosedWhileItOpensCollapsesAndGoes)
{
    // Not made with Open, which would wait until the dialog has fully grown; this test has to
    // close it halfway.
    auto* dialog = CreateDialog<TestFixedDialog>(Page(), QPointF(), {});
    ASSERT_NE(dialog, nullptr);
    QPointer<QQuickItem> closing(dialog);
    ASSERT_TRUE(WaitUntil([dialog] { return BoxOf(dialog).width() > 40; })) << "opening";
    dialog->closeDialog(1);
    EXPECT_TRUE(WaitGone(closing));
    EXPECT_FALSE(IsDialogOpen());
}

// Made and closed in one turn, before the opening has run a frame (an alert
// raised and cleared at once): the veil must not stay over the window.
TEST_F(Dialogs, ADialogClosedInTheTurnItWasMadeGoesAndFreesTheWindow)
{
    // The parameter is auto so that both dialog classes fit. The dialog is made as the argument of
    // the call and closed here, with no event loop running in between.
    const auto madeAndClosed = [this](auto* dialog, const char* frame) {
        ASSERT_NE(dialog, nullptr) << frame;
        QPointer<QQuickItem> closing(dialog);
        dialog->closeDialog(1);
        EXPECT_TRUE(WaitGone(closing)) << frame;
        EXPECT_FALSE(IsDialogOpen()) << frame;
        EXPECT_TRUE(Page()->parentItem()->hasActiveFocus()) << frame << ": the pages have the focus back";
    };
    madeAndClosed(CreateDialog<TestFixedDialog>(Page(), QPointF(), {}), "fixed");
    madeAndClosed(CreateDialog<TestVariableDialog>(Page(), QPointF(), {}), "variable");
}

TEST_F(Dialogs, ReturnAndEscapeCloseWhereTheFrameShowsTheirButtonsAndGoOnOtherwise)
{
    KeyPresses reachingTheWindow;
    // A key the dialog does not take travels on to its parent item, so the filter there shows what
    // got past the dialog.
    fixture->Item("dlgParent")->installEventFilter(&reachingTheWindow);

    TestFixedDialog* withBack = Open<TestFixedDialog>();
    QPointer<QQuickItem> closing(withBack);
    const RecordingDialog::Closes withBackCloses = withBack->closes;
    QTest::keyClick(fixture->window, Qt::Key_Escape);
    QTest::keyClick(fixture->window, Qt::Key_Return);
    // The Return sent during the collapse is swallowed: it neither adds a second code nor reaches
    // the parent item.
    EXPECT_EQ(*withBackCloses, std::vector<int> { 1 }) << "Escape, then Return during the collapse";
    ASSERT_TRUE(WaitGone(closing));
    EXPECT_TRUE(reachingTheWindow.keys.empty());

    TestFixedDialog* withoutBack = Open<TestFixedDialog>([](TestFixedDialog& dialog) { dialog.rejectButton = false; });
    const RecordingDialog::Closes withoutBackCloses = withoutBack->closes;
    QTest::keyClick(fixture->window, Qt::Key_Escape);
    EXPECT_TRUE(withoutBackCloses->empty());
    // Without a reject button Escape has nothing to press, so the dialog stays open and the key
    // goes on to the window.
    EXPECT_EQ(reachingTheWindow.keys, std::vector<int> { Qt::Key_Escape });
    QTest::keyClick(fixture->window, Qt::Key_Enter);
    EXPECT_EQ(*withoutBackCloses, std::vector<int> { 0 });
    fixture->Item("dlgParent")->removeEventFilter(&reachingTheWindow);
}

// Wherever the focus is, the accept button or the dialog's own default
// button takes Return and Enter; a text area and an open combo box list
// keep them.
TEST_F(Dialogs, ReturnAndEnterAcceptFromEveryControlButATextAreaOrAnOpenList)
{
    const auto click = [this](QQuickItem* item) {
        QTest::mouseClick(fixture->window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    };
    for (const bool ownButton : { false, true }) {
        for (const char* control : { "textField", "checkBox", "button", "comboBox", "slider" }) {
            for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
                SCOPED_TRACE(std::string(control) + (ownButton ? " with its own button" : "") + " "
                    + (key == Qt::Key_Return ? "Return" : "Enter"));
                auto* dialog
                    = Open<TestControlsDialog>([ownButton](TestControlsDialog& d) { d.ownButton = ownButton; });
                ASSERT_NE(dialog, nullptr);
                auto* item = dialog->findChild<QQuickItem*>(QLatin1String(control));
                ASSERT_NE(item, nullptr);
                // Only the check box gets its focus by a click. Clicking the combo box would open
                // its list, and Return would then belong to the list; the others get the focus as
                // if by the Tab key.
                if (std::string(control) == "checkBox")
                    click(item);
                else
                    item->forceActiveFocus(Qt::TabFocusReason);
                ASSERT_TRUE(item->hasActiveFocus());
                const QPointer<QQuickItem> closing(dialog);
                const RecordingDialog::Closes closes = dialog->closes;
                QTest::keyClick(fixture->window, key);
                EXPECT_EQ(*closes, std::vector<int> { 0 });
                ASSERT_TRUE(WaitGone(closing));
            }
        }
    }

    auto* dialog = Open<TestControlsDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* area = dialog->findChild<QQuickItem*>(QStringLiteral("textArea"));
    area->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(fixture->window, Qt::Key_Return);
    EXPECT_EQ(area->property("text").toString(), "\n");
    auto* combo = dialog->findChild<QQuickItem*>(QStringLiteral("comboBox"));
    click(combo);
    // A popup of Qt Quick Controls is a QObject and not an item, so it is read through the combo
    // box's property. "opened" turns true only when its opening transition is over, and "visible"
    // turns false only after the closing one.
    QObject* list = combo->property("popup").value<QObject*>();
    ASSERT_TRUE(WaitUntil([list] { return list->property("opened").toBool(); }));
    QTest::keyClick(fixture->window, Qt::Key_Down);
    QTest::keyClick(fixture->window, Qt::Key_Return);
    EXPECT_TRUE(WaitUntil([list] { return !list->property("visible").toBool(); }));
    EXPECT_EQ(combo->property("currentIndex").toInt(), 1);
    EXPECT_TRUE(dialog->closes->empty());
    Close(dialog);
}

TEST_F(Dialogs, TheHelpButtonOpensTheTagsHelpPageOnTheWebSite)
{
    OpenedLinks opened;
    const QString scheme = QString::fromLatin1(GetEndpoint(WebService::WebSite).https ? "https" : "http");
    // Handlers are set per scheme, so the scheme comes from the endpoint itself. With another one
    // the link would go to the system's browser and the list would stay empty.
    QDesktopServices::setUrlHandler(scheme, &opened, "open");
    TestFixedDialog* dialog = Open<TestFixedDialog>();
    auto* help = dialog->findChild<QQuickItem*>(QStringLiteral("dlgHelpButton"));
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(fixture->window, Qt::LeftButton, {},
        help->mapToScene(QPointF(help->width() / 2, help->height() / 2)).toPoint());
    // The handler must go before `opened`, a local object, does.
    QDesktopServices::unsetUrlHandler(scheme);
    const std::string expected = EndpointText(GetEndpoint(WebService::WebSite)) + "/ostrel-help/index.htm?id=NMEA";
    EXPECT_EQ(opened.links, std::vector<QString> { QString::fromStdString(expected) });
    Close(dialog);
}

// The shown message box; null for none.
CMessageBoxDlg* ShownBox(MainWindowFixture& fixture)
{
    for (auto* box : fixture.Item("dlgParent")->findChildren<CMessageBoxDlg*>()) {
        // A closing box stays a child until its collapse ends, so finding one is not enough.
        if (!box->IsClosing())
            return box;
    }
    return nullptr;
}

QQuickItem* Button(CMessageBoxDlg* box, const char* name)
{
    // Finds hidden buttons as well; null means the box has no such button at all.
    return box->findChild<QQuickItem*>(QLatin1String(name));
}

TEST_F(Dialogs, MessageBoxesShowTheirButtonsAndAnswerAsPressed)
{
    // The log arrives as an untyped pointer, so the cast must name exactly the type whose address
    // the case passes, the vector `ran`. Without captures the lambda converts to a plain function
    // pointer.
    auto noteC = [](void* ran, int button) {
        static_cast<std::vector<std::string>*>(ran)->push_back("no " + std::to_string(button));
        return 0;
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>& ran)> show;
        std::vector<QString> buttons; // texts of the buttons 0, 1, 2 shown; "" for hidden
        std::function<void(CMessageBoxDlg*)> input;
        std::vector<std::string> ran;
    };
    // Both helpers only build the input; it is sent when the loop calls it, after the box has
    // opened.
    auto key = [this](Qt::Key pressed) {
        return [this, pressed](CMessageBoxDlg*) { QTest::keyClick(fixture->window, pressed); };
    };
    auto click = [this](const char* button) {
        return [this, button](CMessageBoxDlg* box) {
            QQuickItem* item = Button(box, button);
            QTest::mouseClick(fixture->window, Qt::LeftButton, {},
                item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };
    };
    const Case cases[] = {
        { "OK + Escape", [](auto& ran) { MessageBoxOK({}, "T", "M", [&ran] { ran.push_back("ok"); }); },
            { "  OK  ", "", "" }, key(Qt::Key_Escape), { "ok" } },
        { "Yes + Escape", [](auto& ran) { MessageBoxYes({}, "T", "M", [&ran] { ran.push_back("yes"); }); },
            { "  Yes  ", " No ", "" }, key(Qt::Key_Escape), {} },
        { "Yes + Return", [](auto& ran) { MessageBoxYes({}, "T", "M", [&ran] { ran.push_back("yes"); }); },
            { "  Yes  ", " No ", "" }, key(Qt::Key_Return), { "yes" } },
        { "YesNo + Escape",
            [](auto& ran) {
                MessageBoxYesNo(
                    {}, "T", "M", [&ran] { ran.push_back("yes"); }, [&ran] { ran.push_back("no"); });
            },
            { "  Yes  ", " No ", "" }, key(Qt::Key_Escape), { "no" } },
        { "YesNoC + No", [&](auto& ran) { MessageBoxYesNoC({}, &ran, "T", "M", nullptr, noteC); },
            { "  Yes  ", " No ", "" }, click("button1"), { "no 1" } },
        { "MessageBox3 with button 0 + Escape",
            [](auto& ran) {
                // Escape answers 1 although only button 0 is shown: a caller can get a number for
                // which it gave no button.
                MessageBox3(
                    {}, "T", "M", [&ran](int button) { ran.push_back(std::to_string(button)); }, "Go");
            },
            { "Go", "", "" }, key(Qt::Key_Escape), { "1" } },
        { "Hint + Return", [](auto&) { MessageBoxHint({}, "Zoom in"); }, { " Got it! ", "", "" }, key(Qt::Key_Return),
            {} },
        { "three buttons + third",
            [](auto& ran) {
                MessageBox3(
                    {}, "T", "M", [&ran](int button) { ran.push_back(std::to_string(button)); }, "A", "B", "C");
            },
            { "A", "B", "C" }, click("button2"), { "2" } },
    };
    for (const Case& c : cases) {
        // The callbacks keep a reference to this log, so the box must be gone before the end of
        // the round; WaitGone below sees to that.
        std::vector<std::string> ran;
        c.show(ran);
        CMessageBoxDlg* box = ShownBox(*fixture);
        ASSERT_NE(box, nullptr) << c.name;
        ASSERT_TRUE(WaitOpen(box)) << c.name;
        const char* names[] = { "button0", "button1", "button2" };
        for (int i = 0; i < 3; ++i) {
            QQuickItem* button = Button(box, names[i]);
            ASSERT_NE(button, nullptr);
            // A hidden button counts as an empty text, since a null QString equals "".
            EXPECT_EQ(button->isVisible() ? button->property("text").toString() : QString(), c.buttons[i])
                << c.name << " " << names[i];
            EXPECT_EQ(button->property("highlighted").toBool(), i == 0) << c.name << " " << names[i];
        }
        QPointer<QQuickItem> closing(box);
        c.input(box);
        // The answer is there as soon as the input is handled, before the collapse. The same check
        // after the box has gone shows that its end does not answer again.
        EXPECT_EQ(ran, c.ran) << c.name;
        ASSERT_TRUE(WaitGone(closing)) << c.name;
        EXPECT_EQ(ran, c.ran) << c.name << ": once";
    }
    EXPECT_FALSE(IsDialogOpen());
}

TEST_F(Dialogs, AMessageBoxWithoutAnItemGrowsFromTheCentreOfTheMainWindow)
{
    MessageBoxInfo({}, "Title", "Text");
    CMessageBoxDlg* box = ShownBox(*fixture);
    ASSERT_NE(box, nullptr);
    QQuickItem* parent = fixture->model->parentItem();
    // The origin is in the box's own coordinates and is mapped to those of the model's parent
    // before it is compared with the centre.
    EXPECT_EQ(box->mapToItem(parent, box->origin()), QPointF(parent->width() / 2, parent->height() / 2));
    ASSERT_TRUE(WaitOpen(box));
    EXPECT_EQ(BoxOf(box).center(), QPointF(400, 300));
    EXPECT_EQ(box->findChild<QQuickItem*>(QStringLiteral("dlgTitle"))->property("text").toString(), "Title");
    Close(box);
}

// A window whose items come from QML but which has no "dlgParent".
class WindowWithoutDialogParent : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestDialogs();
        InstallMessageBoxes();
        // An item made by a component belongs to a QML engine, which a plain new QQuickItem does
        // not. The URL only serves as the base address of the text given here.
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nItem { width: 100; height: 100 }\n", QUrl(QStringLiteral("qrc:/bare.qml")));
        item.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(item, nullptr) << component.errorString().toStdString();
        // Sets only the visual parent; the unique_ptr remains the owner.
        item->setParentItem(window.contentItem());
    }
    void TearDown() override
    {
        SetMessageBox3Handler(nullptr);
        item.reset();
        // No event loop runs here, so objects marked with deleteLater are deleted now, while the
        // window and the engine still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Members are destroyed in reverse order, so the engine, declared first, outlives the window
    // and the item made with it.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> item;
};

TEST_F(WindowWithoutDialogParent, ADialogBegunButNotFinishedIsDeletedAndUncounted)
{
    QPointer<TestFixedDialog> begun;
    EXPECT_EQ(CreateDialog<TestFixedDialog>(item.get(), QPointF(), [&](TestFixedDialog& dialog) { begun = &dialog; }),
        nullptr);
    // The test runs no deferred deletions before this, so the dialog has to be gone by the time
    // CreateDialog returns.
    EXPECT_TRUE(begun.isNull()) << "begun, then deleted";
    EXPECT_FALSE(IsDialogOpen());
    EXPECT_EQ(CreateDialog<TestWrongRootDialog>(item.get(), QPointF(), {}), nullptr);
    EXPECT_FALSE(IsDialogOpen()) << "a root of another class";
}

TEST_F(WindowWithoutDialogParent, EveryMessageBoxAnswersOnceAsEscape)
{
    const VT_HWND owner { item.get(), 0, 0 };
    std::vector<std::string> ran;
    MessageBoxOK(owner, "T", "M", [&ran] { ran.push_back("ok"); });
    MessageBoxYes(owner, "T", "M", [&ran] { ran.push_back("yes"); });
    MessageBoxYesNo(
        owner, "T", "M", [&ran] { ran.push_back("yes"); }, [&ran] { ran.push_back("no"); });
    MessageBox3(
        owner, "T", "M", [&ran](int button) { ran.push_back(std::to_string(button)); }, "A");
    MessageBoxInfo(owner, "T", "M");
    // Runs the deferred deletions before the check, so that a second answer given while a box is
    // destroyed would show up in the log.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Five calls give three answers: Escape on a Yes box runs nothing, and the information box has
    // no callback. The box with the single button "A" reports 1, as it does for Escape in a window
    // that can show it.
    EXPECT_EQ(ran, (std::vector<std::string> { "ok", "no", "1" }));
    EXPECT_FALSE(IsDialogOpen());
}

} // namespace

#include "DialogFrameworkTest.moc"
