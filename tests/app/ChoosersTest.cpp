/*
 * Opens the program's file and folder choosers in its main window, acts on them as a user or the
 * QML would, and checks the paths they answer with. The fixture installs the choosers' handlers. A
 * test then hands a chooser a callback that writes into a field of the fixture, finds the dialog
 * shown, accepts or cancels it and compares the field. Some tests drive the dialog's properties
 * and methods, others send real clicks and keys to the one Qt Quick draws. Folders remembered by
 * one chooser decide where a later one starts, so the order of the steps within a test matters.
 */
#include "app/dialogs/ChooseFolderDialog.h"
#include "app/dialogs/FileOpenSaveDialog.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/connections/NMEASimulation.h"
#include "platform/Folders.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// googletest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QUrl. These macros open that namespace where Qt is built inside one and are empty elsewhere.
QT_BEGIN_NAMESPACE
// Failures name the URLs.
inline void PrintTo(const QUrl& url, std::ostream* out)
{
    *out << url.toString().toStdString();
}
QT_END_NAMESPACE

namespace {

using namespace ostrel::test;

// Reads the path as UTF-8, so names outside ASCII survive the way into the URL that a dialog's
// property is compared with.
QUrl LocalUrl(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

// A fresh folder under the test home.
std::string MadeFolder(const std::string& name)
{
    const std::string path = TestHome() + "/" + name;
    // mkpath makes missing parents as well, and it succeeds on a folder that is already there,
    // leaving its contents; the folder is fresh as long as the name was not used before under this
    // home.
    QDir().mkpath(QString::fromStdString(path));
    return path;
}

// The choosers of the program in the main window, answering into the
// fields.
class Choosers : public ::testing::Test {
protected:
    // The main window is a member, so it stands by the time the handlers go in.
    Choosers()
    {
        InstallFileChooser();
        InstallFolderChooser();
    }
    // The body runs before the members are destroyed, so the handlers are taken out while the
    // window still exists.
    ~Choosers() override
    {
        SetFileChooserHandler(nullptr);
        SetChooseFolderHandler(nullptr);
    }

    // An item inside the main window. AChooserThatCannotShowAnswersNothingAtOnce passes an item
    // outside any window instead.
    VT_HWND Owner() const { return { main.page1, 0.0, 0.0 }; }
    // Written as an argument of the call that opens a chooser, it clears the field before that
    // call begins. An answer left from an earlier step cannot pass for a new one, and an answer
    // given during the call itself is kept. The callback holds the fixture's address and must not
    // outlive it.
    FileChosen One()
    {
        one.reset();
        return [this](const std::string& path) { one = path; };
    }
    FilesChosen Many()
    {
        many.reset();
        return [this](const std::vector<std::string>& paths) { many = paths; };
    }
    FolderChosen Folder()
    {
        folder.reset();
        return [this](const std::string& path) { folder = path; };
    }

    // The chooser open in the window and its Qt Quick dialog ("fileDialog"
    // or "folderDialog").
    template <class T> QObject* Shown(const char* name)
    {
        // A chooser that is closing can still be a child of the window when the next one opens, so
        // those are skipped and the first one still open is taken.
        for (T* dialog : main.window->findChildren<T*>()) {
            if (!dialog->IsClosing()) {
                QObject* shown = dialog->template findChild<QObject*>(QLatin1String(name));
                // A failure here does not end the test, and the result may be null; callers check
                // it before they use it.
                EXPECT_TRUE(shown && shown->property("visible").toBool()) << name << " shows";
                return shown;
            }
        }
        ADD_FAILURE() << "no chooser open";
        return nullptr;
    }
    QObject* FileDialog() { return Shown<CDlgQMLFileDialog>("fileDialog"); }
    QObject* FolderDialog() { return Shown<CDlgChooseFolder>("folderDialog"); }

    // Qt Quick's own file dialog as it is drawn in the window when the
    // platform has none; null when none shows.
    QObject* DrawnFileDialog()
    {
        // The dialog's class is private to Qt, so it is recognised by the name of the object
        // attached to it, whose parent is the popup itself. That parent cannot be null, because
        // findChildren gives descendants of the window only. With several visible, the last one
        // found counts.
        QObject* drawn = nullptr;
        for (QObject* object : main.window->findChildren<QObject*>()) {
            QObject* popup = object->parent();
            if (QByteArray(object->metaObject()->className()) == "QQuickFileDialogImplAttached"
                && popup->property("visible").toBool())
                drawn = popup;
        }
        return drawn;
    }
    // Whether the drawn file dialog has a button that reads the text.
    bool HasButton(const QString& text)
    {
        QObject* drawn = DrawnFileDialog();
        if (!drawn)
            return false;
        // Hidden buttons count here too. DrawnButton, whose result gets clicked, asks for a
        // visible one as well.
        const auto objects = drawn->findChildren<QObject*>();
        return std::any_of(objects.begin(), objects.end(), [&text](QObject* object) {
            return object->inherits("QQuickAbstractButton") && object->property("text").toString() == text;
        });
    }
    // The visible button of the drawn file dialog that reads the text.
    QQuickItem* DrawnButton(const QString& text)
    {
        QObject* drawn = DrawnFileDialog();
        if (!drawn)
            return nullptr;
        // The text has to match exactly. Folder crumbs are buttons too, so a folder's name finds
        // its crumb just as "Save" finds the save button.
        for (QQuickItem* item : drawn->findChildren<QQuickItem*>()) {
            if (item->inherits("QQuickAbstractButton") && item->isVisible()
                && item->property("text").toString() == text)
                return item;
        }
        return nullptr;
    }
    // The up arrow of the drawn dialog's folder crumbs.
    QQuickItem* DrawnUpArrow()
    {
        QObject* drawn = DrawnFileDialog();
        if (!drawn)
            return nullptr;
        // The bar is also a private class, hence the match by class name and the arrow read
        // through a property. ClickOn reports a null result.
        for (QObject* object : drawn->findChildren<QObject*>()) {
            if (object->inherits("QQuickFolderBreadcrumbBar"))
                return object->property("upButton").value<QQuickItem*>();
        }
        return nullptr;
    }
    // A mouse click on the middle of the item, as a user gives one.
    void ClickOn(QQuickItem* item)
    {
        // A failed ASSERT leaves this helper alone; the calling test goes on after it.
        ASSERT_NE(item, nullptr);
        // mouseClick takes a point of the window, so the item's middle is mapped out of its own
        // coordinates first.
        QTest::mouseClick(main.window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // The user picks the file in the drawn dialog and accepts.
    void Choose(QObject* fileDialog, const QUrl& file)
    {
        // Two objects take part: the drawn popup gets the selection, the QML dialog it belongs to
        // gets the accept. Tests compare the answer right after this call, so it has to arrive
        // within it.
        ASSERT_NE(fileDialog, nullptr);
        QObject* drawn = DrawnFileDialog();
        ASSERT_NE(drawn, nullptr);
        drawn->setProperty("selectedFile", file);
        QMetaObject::invokeMethod(fileDialog, "accept");
    }
    static void Cancel(QObject* dialog)
    {
        ASSERT_NE(dialog, nullptr);
        QMetaObject::invokeMethod(dialog, "reject");
    }
    // What the QML gives the chooser when the user accepts files.
    void Accept(const QList<QUrl>& urls)
    {
        // Goes past the drawn dialog, which makes it possible to hand over several files or URLs
        // that are not local. The URLs have to be set before closeDialog, since the answer is made
        // from them.
        for (CDlgQMLFileDialog* dialog : main.window->findChildren<CDlgQMLFileDialog*>()) {
            if (!dialog->IsClosing()) {
                dialog->setProperty("urls", QVariant::fromValue(urls));
                dialog->closeDialog(0);
            }
        }
    }

    // Declared first, the window is built before the fields below and destroyed after them.
    MainWindowFixture main { kThreePages };
    const QUrl documents = LocalUrl(GetDocumentsPath());
    // Each answer has three states: no value while the chooser has not answered, an empty string
    // or list after a cancel, and otherwise what was chosen. Comparing the optional with an empty
    // value therefore also proves that the callback ran.
    std::optional<std::string> one;
    std::optional<std::vector<std::string>> many;
    std::optional<std::string> folder;
};

TEST_F(Choosers, EachExtensionStartsInTheFolderLastUsedForItOrInTheDocuments)
{
    // Without an extension passed, the chooser takes it from the suggested name: "route.gpx" gives
    // the filter "*.gpx" and the suffix "gpx".
    ShowSaveFileDialog(Owner(), "application/gpx+xml", "route.gpx", One());
    QObject* dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), documents);
    EXPECT_EQ(dialog->property("selectedFile").toUrl(), LocalUrl(GetDocumentsPath() + "/route.gpx"));
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList { "*.gpx" });
    EXPECT_EQ(dialog->property("defaultSuffix").toString(), "gpx");
    EXPECT_TRUE(HasButton("Save"));
    const std::string elsewhere = MadeFolder("elsewhere");
    Choose(dialog, LocalUrl(elsewhere + "/route.gpx"));
    EXPECT_EQ(one, elsewhere + "/route.gpx");

    // The open dialog is given "gpx" outright and starts where the save dialog left off, so saving
    // and opening share the remembered folder.
    ShowOpenFileDialog(Owner(), "application/gpx+xml", "gpx", One());
    dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), LocalUrl(elsewhere));
    EXPECT_TRUE(HasButton("Open"));
    Cancel(dialog);
    EXPECT_EQ(one, "");

    ShowOpenFileDialog(Owner(), "text/plain", "txt", One());
    dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), documents) << "another extension";
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList { "*.txt" });
    Cancel(dialog);

    // A remembered folder that is gone gives the documents again.
    ASSERT_TRUE(QDir(QString::fromStdString(elsewhere)).removeRecursively());
    // By now the folder remembered for "gpx" no longer exists, so the start falls back to the
    // documents folder instead of a dead path.
    ShowOpenFilesDialog(Owner(), "application/gpx+xml", "gpx", Many());
    dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), documents);
    Cancel(dialog);
    EXPECT_EQ(many, std::vector<std::string> {});
}

TEST_F(Choosers, ANameWithoutExtensionHasNoFilterNorSuffixAndTheEmptyKey)
{
    ShowSaveFileDialog(Owner(), "text/plain", "notes", One());
    QObject* dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList {});
    EXPECT_EQ(dialog->property("defaultSuffix").toString(), "");
    // The space in the name shows that the answer is a plain path and not the URL's escaped form
    // with "%20".
    const std::string notes = MadeFolder("notes folder");
    Choose(dialog, LocalUrl(notes + "/notes"));
    EXPECT_EQ(one, notes + "/notes");

    // The empty extension is a key like any other: the folder used for saving "notes" comes back
    // here.
    ShowOpenFileDialog(Owner(), "text/plain", "", One());
    dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), LocalUrl(notes));
    Cancel(dialog);
    EXPECT_EQ(one, "");
}

TEST_F(Choosers, SeveralFilesArriveInOrderAsUtf8Paths)
{
    const std::string folderPath = MadeFolder("tracks");
    // The names are out of alphabetical order and one begins with a two-byte UTF-8 letter, so
    // equal lists prove that neither the order nor the bytes changed.
    const std::vector<std::string> files { folderPath + "/b.gpx",
        folderPath
            + "/\xc3\x8el"
              "e.gpx",
        folderPath + "/a.gpx" };
    for (const std::string& file : files)
        WriteFile(file, "<gpx/>");
    ShowOpenFilesDialog(Owner(), "application/gpx+xml", "gpx", Many());
    ASSERT_NE(FileDialog(), nullptr);
    EXPECT_EQ(FileDialog()->property("fileMode").toInt(), 1) << "open files";
    Accept({ LocalUrl(files[0]), LocalUrl(files[1]), LocalUrl(files[2]) });
    EXPECT_EQ(many, files);

    // One picked in Qt Quick's dialog is a list of one.
    ShowOpenFilesDialog(Owner(), "application/gpx+xml", "gpx", Many());
    // Here the file goes through the drawn dialog, which takes a single selection, and still has
    // to arrive through the callback for lists.
    Choose(FileDialog(), LocalUrl(files[1]));
    EXPECT_EQ(many, std::vector<std::string> { files[1] });
}

// The item of that name among the item and those drawn inside it.
QQuickItem* ItemNamed(QQuickItem* item, const QString& name)
{
    // Walks the items as they are drawn, not the QObject tree, depth first and with the item
    // itself included. The first match wins; null when there is none.
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = ItemNamed(child, name))
            return found;
    }
    return nullptr;
}

// The arrow keys and Return choose a file: the list has the keyboard focus
// as the chooser opens, and Tab never reaches it.
TEST_F(Choosers, AFileIsChosenWithTheKeysAlone)
{
    const std::string folderPath = MadeFolder("keys");
    for (const char* name : { "/first.gpx", "/second.gpx" })
        WriteFile(folderPath + name, "<gpx/>");
    ShowOpenFileDialog(VT_HWND { main.page1, 0.0, 0.0 }, "application/gpx+xml", "gpx", One());
    ASSERT_NE(FileDialog(), nullptr);
    // The folder holds just the two files, so a count of 2 below means that the list shows this
    // folder.
    FileDialog()->setProperty("currentFolder", LocalUrl(folderPath));
    QQuickItem* list = ItemNamed(main.window->contentItem(), "fileDialogListView");
    ASSERT_NE(list, nullptr);
    // The keys go to the row that has the focus, which the list gives its
    // current row some time after it is filled.
    const auto focusedRow = [this](const char* name) {
        QQuickItem* focused = main.window->activeFocusItem();
        return focused != nullptr && focused->objectName() == QLatin1String(name);
    };
    // Each key waits for the focus to reach the row it is meant for. Row 0 is first.gpx, Down
    // moves to row 1, and Return there has to answer second.gpx.
    ASSERT_TRUE(WaitUntil([&] { return list->property("count").toInt() == 2 && focusedRow("fileDialogDelegate0"); }));
    QTest::keyClick(main.window, Qt::Key_Down);
    ASSERT_TRUE(WaitUntil([&] { return focusedRow("fileDialogDelegate1"); }));
    QTest::keyClick(main.window, Qt::Key_Return);
    EXPECT_EQ(one, folderPath + "/second.gpx");
}

TEST_F(Choosers, AnAcceptedUrlThatIsNoLocalFileCountsAsACancel)
{
    const QUrl remote(QStringLiteral("https://files.example/nmea_debug.txt"));
    ShowSaveFileDialog(Owner(), "text/plain", "nmea_debug.txt", One());
    ASSERT_NE(FileDialog(), nullptr);
    // A remote URL has no local path. Its file name equals the suggested one, so a chooser that
    // fell back to the bare name would be caught here.
    Accept({ remote });
    EXPECT_EQ(one, "") << "not the bare default name";

    const std::string local = MadeFolder("logs") + "/one.txt";
    ShowOpenFilesDialog(Owner(), "text/plain", "txt", Many());
    ASSERT_NE(FileDialog(), nullptr);
    // In a list, the remote URL is dropped and the local file beside it is still answered.
    Accept({ remote, LocalUrl(local) });
    EXPECT_EQ(many, std::vector<std::string> { local });

    const std::string start = MadeFolder("start");
    chooseFolder(Owner(), start, Folder());
    QObject* dialog = FolderDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setProperty("selectedFolder", QUrl(QStringLiteral("https://files.example/maps")));
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(folder, "");
    // An empty start asks for the remembered folder. It is still the one the previous chooser was
    // opened with, so the refused URL did not replace it.
    chooseFolder(Owner(), {}, Folder());
    ASSERT_NE(FolderDialog(), nullptr);
    EXPECT_EQ(FolderDialog()->property("currentFolder").toUrl(), LocalUrl(start)) << "not remembered";
    Cancel(FolderDialog());
}

TEST_F(Choosers, AFolderChooserRemembersItsStartEvenWhenCancelled)
{
    const std::string start = MadeFolder("maps");
    chooseFolder(Owner(), start, Folder());
    QObject* dialog = FolderDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), LocalUrl(start));
    Cancel(dialog);
    EXPECT_EQ(folder, "");

    chooseFolder(Owner(), {}, Folder());
    dialog = FolderDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), LocalUrl(start));
    // The chosen folder lies inside the start folder, so removing the start further down takes
    // both away and leaves nothing remembered that could be opened.
    const std::string chosen = MadeFolder("maps/chosen");
    dialog->setProperty("selectedFolder", LocalUrl(chosen));
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(folder, chosen);

    ASSERT_TRUE(QDir(QString::fromStdString(start)).removeRecursively());
    chooseFolder(Owner(), {}, Folder());
    ASSERT_NE(FolderDialog(), nullptr);
    EXPECT_EQ(FolderDialog()->property("currentFolder").toUrl(), documents) << "the chosen folder is gone";
    Cancel(FolderDialog());
}

// Qt Quick's drawn save dialog driven as a user drives it: the name typed
// stays when the up arrow or the home crumb moves to another folder, and
// Save gives that name, with the suffix, in that folder.
TEST_F(Choosers, ATypedNameStaysAcrossFoldersAndIsSavedInTheFolderChosen)
{
    const std::string home = TestHome();
    // Folders, which the dialog's list selects first when it shows them.
    MadeFolder("Charts");
    // The crumb of the home folder reads as the last part of its path, which is the text
    // DrawnButton looks for.
    const QString homeCrumb = QDir(QString::fromStdString(home)).dirName();
    struct Case {
        const char* suggested; // of an extension whose start is the documents
        bool byUpArrow; // else by the home crumb
        std::string folder;
        std::string saved;
    };
    // The documents folder is the "Veltrope" folder of the home's "Documents".
    const Case cases[] = {
        { "route.gpx", true, home + "/Documents", home + "/Documents/Passage.gpx" },
        { "notes.txt", false, home, home + "/Passage.txt" },
    };
    // In the first case the up arrow leads from Documents/Veltrope to Documents, and "Passage"
    // takes "gpx" from the suggested "route.gpx", which makes Documents/Passage.gpx. The second
    // jumps to the home folder and saves Passage.txt there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggested);
        ShowSaveFileDialog(Owner(), "text/plain", c.suggested, One());
        ASSERT_NE(FileDialog(), nullptr);
        QObject* drawn = DrawnFileDialog();
        ASSERT_NE(drawn, nullptr);
        auto* field = drawn->findChild<QQuickItem*>(QStringLiteral("fileNameTextField"));
        ASSERT_NE(field, nullptr);
        // Both cases pass the same MIME type, and the first ends by saving in another folder. That
        // the second still starts in the documents shows that folders are remembered by extension,
        // not by type.
        ASSERT_EQ(drawn->property("currentFolder").toUrl(), documents);
        ClickOn(field);
        // Selects the suggested name, so that the typing replaces it instead of adding to it.
        QTest::keyClick(main.window, Qt::Key_A, Qt::ControlModifier);
        for (const char key : std::string("Passage"))
            QTest::keyClick(main.window, key);
        ASSERT_EQ(field->property("text").toString(), QStringLiteral("Passage"));

        if (c.byUpArrow) {
            ClickOn(DrawnUpArrow());
        } else {
            ClickOn(DrawnButton(homeCrumb));
        }
        // The dialog changes folder some time after the click; the name is worth checking only
        // once it has arrived.
        ASSERT_TRUE(WaitUntil([&] { return drawn->property("currentFolder").toUrl() == LocalUrl(c.folder); }));
        QQuickItem* list = ItemNamed(main.window->contentItem(), "fileDialogListView");
        ASSERT_NE(list, nullptr);
        // It is the selection of an entry that could overwrite the typed name, so the list needs
        // at least one entry for the check to mean anything.
        ASSERT_TRUE(WaitUntil([list] { return list->property("count").toInt() > 0; }));
        // That the name stays cannot be waited for as a condition, so the selection is given a
        // fixed time to happen.
        QTest::qWait(100); // the list selects an entry meanwhile
        EXPECT_EQ(field->property("text").toString(), QStringLiteral("Passage"));

        ClickOn(DrawnButton(QStringLiteral("Save")));
        EXPECT_TRUE(WaitUntil([this] { return one.has_value(); }));
        EXPECT_EQ(one, c.saved);
        // The dialog has to be gone before the next case, which looks up its own by visibility.
        EXPECT_EQ(DrawnFileDialog(), nullptr);
    }
}

// Return in the drawn save dialog's name field saves under the name typed,
// as the Save button does; held down, it saves once.
TEST_F(Choosers, ReturnInTheNameFieldSavesUnderTheTypedName)
{
    // A list instead of the fixture's field: there a second answer would overwrite the first
    // unnoticed, here it makes the list longer.
    std::vector<std::string> saved;
    ShowSaveFileDialog(
        Owner(), "text/plain", "route.gpx", [&saved](const std::string& path) { saved.push_back(path); });
    ASSERT_NE(FileDialog(), nullptr);
    QObject* drawn = DrawnFileDialog();
    ASSERT_NE(drawn, nullptr);
    auto* field = drawn->findChild<QQuickItem*>(QStringLiteral("fileNameTextField"));
    ASSERT_NE(field, nullptr);
    // Read while the dialog is open, since it is gone by the time the answer is compared.
    const std::string folderPath = drawn->property("currentFolder").toUrl().toLocalFile().toStdString();
    ClickOn(field);
    QTest::keyClick(main.window, Qt::Key_A, Qt::ControlModifier);
    for (const char key : std::string("Passage"))
        QTest::keyClick(main.window, key);
    // One press and three repeats without a release, as a held key gives them. The events are
    // built by hand because keyClick sends a press with its release and no repeats. sendEvent
    // delivers each one before the next is made.
    for (const bool autoRepeat : { false, true, true, true }) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        QCoreApplication::sendEvent(main.window, &press);
    }
    EXPECT_TRUE(WaitUntil([&] { return !saved.empty() && DrawnFileDialog() == nullptr; }));
    EXPECT_EQ(saved, std::vector<std::string> { folderPath + "/Passage.gpx" });
}

TEST_F(Choosers, AChooserThatCannotShowAnswersNothingAtOnce)
{
    // Without a parent item it belongs to no window, so a chooser has nowhere to open.
    QQuickItem outsideAnyWindow;
    const VT_HWND owner { &outsideAnyWindow, 0.0, 0.0 };
    ShowSaveFileDialog(owner, "text/plain", "nmea_debug.txt", One());
    // No event loop runs in between: the empty answer has to come before the call returns.
    EXPECT_EQ(one, "");
    ShowOpenFilesDialog(owner, "text/plain", "txt", Many());
    EXPECT_EQ(many, std::vector<std::string> {});
    RecordedMessageBoxes boxes;
    chooseFolder(owner, TestHome(), Folder());
    EXPECT_EQ(folder, "");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Problem");
    // The search does not leave out closing dialogs, so not even one on its way out may be left.
    EXPECT_EQ(main.window->findChildren<CVTDialog*>().size(), 0) << "nothing left open";
}

TEST_F(Choosers, ACancelledSimulationFileKeepsTheOneSet)
{
    // These settings outlive the test's own objects, so the file name is cleared again at the end.
    NMEASimulationSettings().filename = "/recordings/harbour.txt";
    std::optional<bool> opened;
    // The simulation object is a temporary that is gone at the end of this statement, while the
    // chooser is still open; the answer has to arrive without it.
    CNMEASimulation().Configure(Owner(), [&](bool result) { opened = result; });
    Cancel(FileDialog());
    EXPECT_EQ(opened, false);
    EXPECT_EQ(NMEASimulationSettings().filename, "/recordings/harbour.txt");
    NMEASimulationSettings().filename.clear();
}

// The simulation's chooser offers the recordings a user has and starts in
// the folder of the one replayed, the sample's while no file was chosen, so
// that the sample can be chosen again; chosen, it is kept as the sample.
TEST_F(Choosers, TheSimulationChooserOffersRecordingsBesideTheReplayedOne)
{
    const std::string sample = CNMEASimulation::FilePath();
    const std::string own = MadeFolder("recordings") + "/harbour.nmea";
    WriteFile(own, "$SDDPT,5.3,0.4,*79\r\n");
    struct Case {
        std::string replayed;
        std::string chosen;
        std::string kept;
    };
    // The last case is the one whose kept name differs from the chosen one: picking the sample's
    // path stores an empty name, which the next start reads as the sample again.
    const Case cases[] = { { "", own, own }, { own, own, own }, { "", sample, "" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replayed + " -> " + c.chosen);
        NMEASimulationSettings().filename = c.replayed;
        std::optional<bool> opened;
        CNMEASimulation().Configure(Owner(), [&](bool result) { opened = result; });
        QObject* dialog = FileDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("nameFilters").toStringList().join(" | ").toStdString(),
            "NMEA recordings (*.txt *.log *.nmea) | All files (*)");
        const std::string& replayed = c.replayed.empty() ? sample : c.replayed;
        // The expected start is the folder of the file being replayed: the sample's in the first
        // and third case, "recordings" in the second.
        EXPECT_EQ(dialog->property("currentFolder").toUrl(),
            LocalUrl(QFileInfo(QString::fromStdString(replayed)).absolutePath().toStdString()));
        Accept({ LocalUrl(c.chosen) });
        EXPECT_EQ(opened, true);
        EXPECT_EQ(NMEASimulationSettings().filename, c.kept);
    }
    NMEASimulationSettings().filename.clear();
}

TEST_F(Choosers, TheStoppedDebugLogIsSavedWhereChosen)
{
    CDataConnection::startDebug();
    CDataConnection::LogDebugLine("$SDDPT,5.3,0.4,*79\r\n");
    // Stopping the log is what opens the save chooser; the file is written once the user has
    // chosen.
    CDataConnection::stopDebug(Owner());
    QObject* dialog = FileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("selectedFile").toUrl().fileName(), "nmea_debug.txt");
    const std::string saved = MadeFolder("saved logs") + "/harbour log.txt";
    Choose(dialog, LocalUrl(saved));
    // The line was logged with a carriage return and line feed and reads back with the line feed
    // alone.
    EXPECT_EQ(ReadFile(saved), "$SDDPT,5.3,0.4,*79\n");
}

} // namespace
