#include "app/MessageBoxDlg.h"
#include "app/VTPopupMenu.h"
#include "app/dialogs/FileOpenSaveDialog.h"
#include "instruments/connections/DataConnection.h"
#include "overlays/marks/MarkManager.h"
#include "platform/Folders.h"
#include "shell/ActionSheetMenu.h"
#include "shell/FileChooser.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenDialogs.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/overlays/marks/MarkTestSupport.h"

#include <QCursor>
#include <QPointer>
#include <QQmlAbstractUrlInterceptor>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";

// What a shown menu holds, one line per entry, submenu entries after the
// submenu's line as "Submenu > Entry": "---" for a separator, "(disabled)"
// and "(bold)" after the text as it shows.
void DescribeMenu(QObject* menu, const std::string& prefix, std::vector<std::string>& lines)
{
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (!item || !item->property("text").isValid()) {
            lines.push_back(prefix + "---");
            continue;
        }
        std::string line = prefix + item->property("text").toString().toStdString();
        if (!item->isEnabled())
            line += " (disabled)";
        if (item->property("font").value<QFont>().bold())
            line += " (bold)";
        auto* submenu = item->property("subMenu").value<QObject*>();
        lines.push_back(submenu ? line + " >" : line);
        if (submenu)
            DescribeMenu(submenu, line + " > ", lines);
    }
}

// The menu item of that text in the menu.
QQuickItem* MenuItem(QObject* menu, const QString& text)
{
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item && item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

// Leads requests for the pop-up's QML file to a file that is not there.
class MissingPopupFile : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType) override
    {
        return url == QUrl(QLatin1String(CVTPopupMenu::kUrl)) ? QUrl(QStringLiteral("qrc:/NoSuchPopup.qml")) : url;
    }
};

// The main window, 800 x 600, showing the menus.
class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture = std::make_unique<MainWindowFixture>(kOnePage);
        ASSERT_TRUE(fixture->Resize(800, 600));
        fixture->model->SetPointerInput(false, false);
    }

    QQuickItem* Page() const { return fixture->model->CurrentPageItem(); }
    QQuickItem* Content() const { return fixture->window->contentItem(); }

    // A menu "Title" with Edit and the submenu Units, logging what runs.
    std::unique_ptr<CMenuTree> TitleMenu()
    {
        auto menu = std::make_unique<CMenuTree>("Title", nullptr);
        menu->AddFunc("Edit", [this] { log.push_back("Edit"); });
        menu->AddFunc("Units:Metric", [this] { log.push_back("Metric"); });
        menu->AddFunc("Units:Nautical", [this] { log.push_back("Nautical"); });
        menu->closeCallback = [this] { log.push_back("closed"); };
        return menu;
    }

    // Shows the menu and waits until it has opened; the pop-up, or null.
    CVTPopupMenu* Show(std::unique_ptr<CActionSheetMenu> menu, VT_HWND owner)
    {
        CMenuTree::ShowPopup(std::move(menu), owner);
        auto* popup = Content()->findChild<CVTPopupMenu*>(QString(), Qt::FindDirectChildrenOnly);
        QObject* shown = popup ? MenuOf(popup) : nullptr;
        if (!shown || !WaitUntil([shown] { return shown->property("opened").toBool(); }))
            return nullptr;
        return popup;
    }

    // Escape, as the user closes the menu; waits until the pop-up has gone.
    void Dismiss(const QPointer<CVTPopupMenu>& popup)
    {
        QTest::keyClick(fixture->window, Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&popup] { return popup.isNull(); }));
    }

    static QObject* MenuOf(CVTPopupMenu* popup) { return popup->findChild<QObject*>(QStringLiteral("popupMenu")); }

    void Click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(fixture->window, button, {}, centre.toPoint());
    }

    // Destroyed in reverse: a menu still open at the end closes into the log.
    std::vector<std::string> log;
    const PopupMenus popups;
    std::unique_ptr<MainWindowFixture> fixture;
};

TEST_F(PopupMenu, ShowsTheTitleDisabledThenTheEntriesAndSubmenusInOrder)
{
    std::unique_ptr<CMenuTree> menu = TitleMenu();
    EXPECT_EQ(menu->AddFunc("Hidden", Appearance::kHidden, [] {}), nullptr);
    menu->AddFunc("Units:Line", Appearance::kSeparator, [] {});
    menu->AddFunc("Units:Statute", Appearance::kCurrent, [] {});
    CVTPopupMenu* popup = Show(std::move(menu), { Page(), 100, 100 });
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> lines;
    DescribeMenu(MenuOf(popup), "", lines);
    EXPECT_EQ(lines,
        (std::vector<std::string> { "Title (disabled)", "Edit", "Units >", "Units > Metric", "Units > Nautical",
            "Units > ---", "Units > Statute (bold)" }));
}

// The current choice of a submenu (the overlay list's sort order) stays
// marked while the pointer passes over the others, which takes the
// highlight away.
TEST_F(PopupMenu, TheCurrentChoiceStaysMarkedWhileThePointerPasses)
{
    auto menu = std::make_unique<CMenuTree>(std::string(), nullptr);
    menu->AddFunc("Sort:Alpha-numeric", [] {});
    menu->AddFunc("Sort:Size", Appearance::kCurrent, [] {});
    menu->AddFunc("Sort:Distance", [] {});
    CVTPopupMenu* popup = Show(std::move(menu), { Page(), 100, 100 });
    ASSERT_NE(popup, nullptr);
    QQuickItem* sort = MenuItem(MenuOf(popup), QStringLiteral("Sort"));
    ASSERT_NE(sort, nullptr);
    Click(sort);
    auto* submenu = sort->property("subMenu").value<QObject*>();
    ASSERT_NE(submenu, nullptr);
    ASSERT_TRUE(WaitUntil([submenu] { return submenu->property("opened").toBool(); }));
    const auto marked = [submenu](const char* text) {
        QQuickItem* entry = MenuItem(submenu, QLatin1String(text));
        const auto* mark = entry ? entry->findChild<QQuickItem*>(QStringLiteral("currentMark")) : nullptr;
        return mark && mark->isVisible() && mark->width() > 0;
    };
    for (const char* passed : { "Alpha-numeric", "Size", "Distance" }) {
        SCOPED_TRACE(passed);
        QQuickItem* entry = MenuItem(submenu, QLatin1String(passed));
        ASSERT_NE(entry, nullptr);
        QTest::mouseMove(
            fixture->window, entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        EXPECT_TRUE(marked("Size"));
        EXPECT_FALSE(marked("Alpha-numeric"));
        EXPECT_FALSE(marked("Distance"));
    }
}

TEST_F(PopupMenu, OpensAtThePointElseAtTheCursorAfterMouseInputOrTheCentreAfterTouch)
{
    QCursor::setPos(fixture->window->mapToGlobal(QPoint(300, 200)));
    const QPointF pageCentre = Page()->mapToItem(Content(), QPointF(Page()->width() / 2, Page()->height() / 2));
    struct Case {
        bool touch;
        QPointF point;
        QPointF opensAt;
        double itemPadding;
    };
    const Case cases[] = {
        { false, QPointF(), QPointF(300, 200), 6 },
        { true, QPointF(), pageCentre, 12 },
        { true, QPointF(50, 60), Page()->mapToItem(Content(), QPointF(50, 60)), 12 },
    };
    for (const Case& c : cases) {
        fixture->model->SetPointerInput(c.touch, false);
        QPointer<CVTPopupMenu> popup = Show(TitleMenu(), { Page(), c.point.x(), c.point.y() });
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->position(), c.opensAt) << (c.touch ? "touch" : "mouse");
        EXPECT_EQ(popup->itemPadding(), c.itemPadding);
        Dismiss(popup);
    }
}

// The box of the menu in the window's coordinates.
QRectF BoxInWindow(const QObject* menu)
{
    const auto* holder = menu->property("parent").value<QQuickItem*>();
    const QPointF at(menu->property("x").toDouble(), menu->property("y").toDouble());
    return QRectF(holder ? holder->mapToScene(at) : at,
        QSizeF(menu->property("width").toDouble(), menu->property("height").toDouble()));
}

// Wherever it opens, a menu shows whole with room to spare at the window's
// edges, its submenus too; in a window too small for it, it shrinks.
TEST_F(PopupMenu, AMenuShowsWhollyInsideTheWindowClearOfItsEdges)
{
    constexpr double kClearance = 8;
    struct Case {
        const char* where;
        QSize window;
        QPointF point; // in the window
        int entries;
    };
    const Case cases[] = {
        { "right edge", QSize(800, 600), QPointF(799, 300), 3 },
        { "bottom edge", QSize(800, 600), QPointF(400, 599), 3 },
        { "bottom right corner", QSize(800, 600), QPointF(799, 599), 3 },
        { "top left corner", QSize(800, 600), QPointF(1, 1), 3 },
        { "a window lower than the menu", QSize(800, 360), QPointF(700, 150), 20 },
        { "a window of the least width", QSize(360, 400), QPointF(300, 100), 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(fixture->Resize(c.window.width(), c.window.height()));
        std::unique_ptr<CMenuTree> menu = TitleMenu();
        for (int i = 0; i < c.entries; ++i)
            menu->AddFunc("Entry " + std::to_string(i), [] {});
        QPointer<CVTPopupMenu> popup = Show(std::move(menu), { Content(), c.point.x(), c.point.y() });
        ASSERT_NE(popup, nullptr);
        const QRectF room(
            kClearance, kClearance, c.window.width() - 2 * kClearance, c.window.height() - 2 * kClearance);
        QObject* shown = MenuOf(popup);
        EXPECT_TRUE(room.contains(BoxInWindow(shown)))
            << BoxInWindow(shown).x() << ", " << BoxInWindow(shown).y() << " " << BoxInWindow(shown).width() << " x "
            << BoxInWindow(shown).height();

        QQuickItem* units = MenuItem(shown, QStringLiteral("Units"));
        ASSERT_NE(units, nullptr);
        QObject* submenu = units->property("subMenu").value<QObject*>();
        ASSERT_NE(submenu, nullptr);
        QMetaObject::invokeMethod(submenu, "open");
        ASSERT_TRUE(WaitUntil([submenu] { return submenu->property("opened").toBool(); }));
        EXPECT_TRUE(room.contains(BoxInWindow(submenu))) << "the submenu";
        // Escape closes the submenu, then the menu.
        QTest::keyClick(fixture->window, Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([submenu] { return !submenu->property("visible").toBool(); }));
        Dismiss(popup);
    }
}

// A menu taller than the room inside the window's margins scrolls, so that
// its last entry can be reached: in windows from the least size the main
// window takes up, and in windows high enough for the whole menu but not
// for it and its margins.
TEST_F(PopupMenu, AMenuTallerThanTheRoomScrollsToItsLastEntry)
{
    const QSize least = fixture->window->minimumSize();
    EXPECT_GE(least.width(), 360);
    EXPECT_GE(least.height(), 360);
    const auto show = [this](int entries) {
        auto menu = std::make_unique<CMenuTree>("Title", nullptr);
        for (int i = 0; i < entries; ++i)
            menu->AddFunc("Entry " + std::to_string(i), [] {});
        return Show(std::move(menu), { Content(), 10.0, 10.0 });
    };
    const auto listOf = [](CVTPopupMenu* popup) { return MenuOf(popup)->property("contentItem").value<QQuickItem*>(); };
    // The whole height of a menu of 15 rows, where the window has room.
    constexpr int kEntries = 14;
    ASSERT_TRUE(fixture->Resize(800, 1000));
    QPointer<CVTPopupMenu> popup = show(kEntries);
    ASSERT_NE(popup, nullptr);
    const QObject* measured = MenuOf(popup);
    const int whole = static_cast<int>(std::ceil(listOf(popup)->property("contentHeight").toDouble()
        + measured->property("topPadding").toDouble() + measured->property("bottomPadding").toDouble()));
    const int margins
        = static_cast<int>(measured->property("topMargin").toDouble() + measured->property("bottomMargin").toDouble());
    Dismiss(popup);
    ASSERT_GT(whole, least.height());
    ASSERT_GT(margins, 1);

    struct Case {
        QSize window;
        int entries;
    };
    const Case cases[] = {
        { least, kEntries },
        { least, 40 },
        { QSize(800, whole - 1), kEntries },
        { QSize(800, whole), kEntries },
        { QSize(800, whole + margins / 2), kEntries },
        { QSize(800, whole + margins - 1), kEntries },
        { QSize(800, 1000), 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width()) + " x " + std::to_string(c.window.height()) + ", "
            + std::to_string(c.entries) + " entries");
        ASSERT_TRUE(fixture->Resize(c.window.width(), c.window.height()));
        popup = show(c.entries);
        ASSERT_NE(popup, nullptr);
        const QQuickItem* list = listOf(popup);
        ASSERT_NE(list, nullptr);
        const double content = list->property("contentHeight").toDouble();
        EXPECT_TRUE(list->property("interactive").toBool() || content <= list->height() + 0.5)
            << content << " in " << list->height();
        Dismiss(popup);
    }
}

// The navigation page's right column: "Follow Route..." of a goto item's
// menu, opened near the window's right edge, lists the nearest routes in a
// menu wholly inside the window, however long their names.
TEST_F(PopupMenu, FollowRouteFromTheRightColumnShowsWhollyInsideTheWindow)
{
    fixture.reset();
    fixture = std::make_unique<MainWindowFixture>(
        "screen 800 600\npage\nitem 57 0 48 16 16 5\nitem 58 16 48 16 16 5\nitem 59 32 48 16 16 5\n");
    ASSERT_TRUE(fixture->Resize(800, 600));
    for (const char* name : { "Enkhuizen to Stavoren by the western channel", "Lelystad" })
        RouteThrough({ { 52.7, 5.3 }, { 52.8, 5.4 } }, name);
    const QRectF room(8, 8, 800 - 2 * 8, 600 - 2 * 8);
    for (const QPoint click : { QPoint(795, 300), QPoint(795, 590) }) {
        SCOPED_TRACE(click.y());
        QTest::mouseClick(fixture->window, Qt::RightButton, {}, click);
        auto* gotoMenu = Content()->findChild<CVTPopupMenu*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(gotoMenu, nullptr);
        QObject* shown = MenuOf(gotoMenu);
        ASSERT_TRUE(WaitUntil([shown] { return shown->property("opened").toBool(); }));
        EXPECT_TRUE(room.contains(BoxInWindow(shown))) << "the goto item's menu";
        const QPointer<CVTPopupMenu> closing(gotoMenu);
        Click(MenuItem(shown, QStringLiteral("Follow Route...")));
        ASSERT_TRUE(WaitUntil([&closing] { return closing.isNull(); }));

        QPointer<CVTPopupMenu> routes = Content()->findChild<CVTPopupMenu*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(routes, nullptr);
        QObject* list = MenuOf(routes);
        ASSERT_TRUE(WaitUntil([list] { return list->property("opened").toBool(); }));
        ASSERT_NE(MenuItem(list, QStringLiteral("Lelystad")), nullptr);
        EXPECT_TRUE(room.contains(BoxInWindow(list)))
            << BoxInWindow(list).x() << ", " << BoxInWindow(list).y() << " " << BoxInWindow(list).width() << " x "
            << BoxInWindow(list).height();
        Dismiss(routes);
    }
    MarkManager().DeleteAll();
}

// Points and places in the page's coordinates, where the page lies when
// the menu opens (below the control bar).
TEST_F(PopupMenu, KeepsOffTheUnsafeBorderOfThePage)
{
    struct Case {
        double left;
        QPointF point;
        QPointF opensAt;
    };
    const Case cases[] = {
        { 40, QPointF(10, 100), QPointF(40, 100) }, { 40, QPointF(100, 5), QPointF(100, 30) },
        { 0, QPointF(0, 50), QPointF(0, 70) }, // below the top-left corner
    };
    for (const Case& c : cases) {
        qobject_cast<CDisplayViewPage*>(Page())->SetInsets({ 30, 0, c.left, 0, 70, 0, 0, 0 });
        const QPointF opensAt = Page()->mapToItem(Content(), c.opensAt);
        QPointer<CVTPopupMenu> popup = Show(TitleMenu(), { Page(), c.point.x(), c.point.y() });
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->position(), opensAt) << c.point.x() << ", " << c.point.y();
        Dismiss(popup);
    }
}

// While shown the menu counts as an open dialog; closed it runs the close
// callback once, after the entry chosen if any, and goes.
TEST_F(PopupMenu, ChoosingRunsTheEntryThenTheCloseCallbackAndEscapeOnlyTheCallback)
{
    struct Case {
        const char* how;
        Qt::MouseButton button; // NoButton: Escape
        std::vector<std::string> log;
    };
    const Case cases[] = {
        { "click", Qt::LeftButton, { "Edit", "closed" } },
        { "right click", Qt::RightButton, { "Edit", "closed" } },
        { "Escape", Qt::NoButton, { "closed" } },
    };
    for (const Case& c : cases) {
        log.clear();
        std::vector<bool> timeouts;
        const QMetaObject::Connection connection = QObject::connect(fixture->model,
            &CVeltropeAppModel::enableInactivityTimeout, [&timeouts](bool enable) { timeouts.push_back(enable); });
        QPointer<CVTPopupMenu> popup = Show(TitleMenu(), { Page(), 100, 100 });
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(IsDialogOpen());
        if (c.button == Qt::NoButton)
            Dismiss(popup);
        else
            Click(MenuItem(MenuOf(popup), QStringLiteral("Edit")), c.button);
        EXPECT_TRUE(WaitUntil([&popup] { return popup.isNull(); })) << c.how;
        EXPECT_EQ(log, c.log) << c.how;
        EXPECT_FALSE(IsDialogOpen()) << c.how;
        EXPECT_EQ(timeouts, (std::vector<bool> { false, true })) << c.how;
        QObject::disconnect(connection);
    }
}

// A box or chooser that an entry opens takes the keys once the menu has
// gone, as if opened from a button.
TEST_F(PopupMenu, WhatAnEntryOpensKeepsTheKeyboard)
{
    InstallMessageBoxes();
    InstallFileChooser();
    const std::string folder = GetDocumentsPath(); // where the chooser starts
    WriteFile(folder + "/only.gpx", "<gpx/>");

    std::vector<std::string> answers;
    // The box has grown to its place, which takes the keys.
    const auto boxOpen = [this] {
        const QList<CMessageBoxDlg*> boxes = fixture->window->findChildren<CMessageBoxDlg*>();
        return !boxes.isEmpty() && WaitOpen(boxes.first());
    };
    // The chooser has opened and listed its folder, its one file chosen.
    const auto fileListed = [this] {
        for (QObject* object : fixture->window->findChildren<QObject*>()) {
            if (object->inherits("QQuickFileDialogImpl") && object->property("visible").toBool()) {
                const auto* list = object->findChild<QQuickItem*>(QStringLiteral("fileDialogListView"));
                return object->property("opened").toBool() && list && list->property("count").toInt() > 0;
            }
        }
        return false;
    };
    struct Case {
        const char* entry;
        std::function<void()> open;
        std::function<bool()> ready; // for the key
        std::string answer;
    };
    const Case cases[] = {
        { "Ask", [&] { MessageBoxYes({ Page() }, "Please confirm", "Sure?", [&] { answers.push_back("yes"); }); },
            boxOpen, "yes" },
        { "Import",
            [&] {
                ShowOpenFileDialog({ Page() }, "application/gpx+xml", "gpx",
                    [&](const std::string& path) { answers.push_back(path); });
            },
            fileListed, folder + "/only.gpx" },
    };
    for (const Case& c : cases) {
        answers.clear();
        auto menu = std::make_unique<CMenuTree>("", nullptr);
        menu->AddFunc(c.entry, c.open);
        QPointer<CVTPopupMenu> popup = Show(std::move(menu), { Page(), 100, 100 });
        ASSERT_NE(popup, nullptr);
        Click(MenuItem(MenuOf(popup), QString::fromUtf8(c.entry)));
        ASSERT_TRUE(WaitUntil([&popup] { return popup.isNull(); })) << c.entry;
        ASSERT_TRUE(WaitUntil(c.ready)) << c.entry;
        QTest::keyClick(fixture->window, Qt::Key_Return);
        EXPECT_TRUE(WaitUntil([&] { return !answers.empty(); })) << c.entry;
        EXPECT_EQ(answers, std::vector<std::string> { c.answer }) << c.entry;
    }
    SetFileChooserHandler(nullptr);
    SetMessageBox3Handler(nullptr);
}

TEST_F(PopupMenu, ASubmenuTitleChoosesNothing)
{
    QPointer<CVTPopupMenu> popup = Show(TitleMenu(), { Page(), 100, 100 });
    ASSERT_NE(popup, nullptr);
    Click(MenuItem(MenuOf(popup), QStringLiteral("Units")));
    QTest::qWait(50);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(popup.isNull());
    EXPECT_TRUE(MenuOf(popup)->property("opened").toBool());
}

TEST_F(PopupMenu, TheConnectionChooserDismissedCompletesFalseOnce)
{
    std::vector<bool> results;
    CDataConnection::SelectConnectionType({ Page() }, [&results](bool result) { results.push_back(result); });
    QPointer<CVTPopupMenu> popup = Content()->findChild<CVTPopupMenu*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(WaitUntil([&popup] { return MenuOf(popup)->property("opened").toBool(); }));
    Dismiss(popup);
    EXPECT_EQ(results, std::vector<bool> { false });
}

// A handle without an item, or with one in no window, shows the menu at the
// main window's parent item (its centre after touch).
TEST_F(PopupMenu, AHandleWithoutAnItemInAWindowShowsAtTheMainWindow)
{
    fixture->model->SetPointerInput(true, false);
    QQuickItem* parent = fixture->model->parentItem();
    const QPointF centre = parent->mapToItem(Content(), QPointF(parent->width() / 2, parent->height() / 2));
    QQuickItem orphan;
    for (QObject* item : { static_cast<QObject*>(nullptr), static_cast<QObject*>(&orphan) }) {
        QPointer<CVTPopupMenu> popup = Show(TitleMenu(), { item, 10, 10 });
        ASSERT_NE(popup, nullptr) << (item ? "an item in no window" : "no item");
        EXPECT_EQ(popup->position(), centre);
        Dismiss(popup);
    }
}

TEST_F(PopupMenu, AMenuThatCannotShowRunsItsCloseCallbackOnce)
{
    MissingPopupFile missingFile;
    fixture->engine->addUrlInterceptor(&missingFile);
    CMenuTree::ShowPopup(TitleMenu(), { Page(), 100, 100 });
    fixture->engine->removeUrlInterceptor(&missingFile);
    EXPECT_EQ(log, std::vector<std::string> { "closed" });
    EXPECT_EQ(Content()->findChild<CVTPopupMenu*>(), nullptr);
    EXPECT_FALSE(IsDialogOpen());
}

// Without a main window there is nowhere to show a menu.
TEST(PopupMenuWithoutWindow, RunsTheCloseCallbackOnce)
{
    const PopupMenus popups;
    QQuickItem orphan;
    int closes = 0;
    auto menu = std::make_unique<CMenuTree>("Title", nullptr);
    menu->closeCallback = [&closes] { ++closes; };
    CMenuTree::ShowPopup(std::move(menu), { &orphan, 10, 10 });
    EXPECT_EQ(closes, 1);
}

} // namespace
