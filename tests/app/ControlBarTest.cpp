// The main window's on-screen controls over the built-in page layout: at
// the window sizes of laptops no control covers another or an item of the
// page, while paging and while the layout is edited; a status text goes by
// itself.

#include "app/VeltropeAppModel.h"
#include "core/settings/PersistantData.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/PageSet.h"
#include "overlays/marks/MarkServices.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/RecordedMenus.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ostrel::test;

constexpr const char* kControls[]
    = { "menuButton", "doneButton", "previousButton", "nextButton", "statusPill", "pagesButton", "overlaysButton" };

std::string Describe(const QRectF& rect)
{
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

QRectF SceneRect(const QQuickItem& item)
{
    return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
}

// The shown controls that overlap each other or an item of the current
// page, one line each.
std::vector<std::string> Overlaps(const MainWindowFixture& main)
{
    std::vector<std::pair<std::string, QRectF>> controls;
    for (const char* name : kControls) {
        const QQuickItem* control = main.Item(name);
        if (control && control->isVisible() && control->width() > 0 && control->height() > 0)
            controls.emplace_back(name, SceneRect(*control));
    }
    std::vector<std::string> found;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (controls[i].second.intersects(controls[j].second))
                found.push_back(controls[i].first + " over " + controls[j].first);
        }
    }
    const QRectF window(0, 0, main.window->width(), main.window->height());
    for (const QQuickItem* item : main.model->CurrentPageItem()->childItems()) {
        if (!item->isVisible() || item->objectName() == "layoutEditArea" || item->objectName() == "selectionBox")
            continue;
        const QRectF shown = SceneRect(*item).intersected(window);
        for (const auto& [name, rect] : controls) {
            if (rect.intersects(shown))
                found.push_back(name + Describe(rect) + " over " + item->metaObject()->className() + Describe(shown));
        }
    }
    return found;
}

// The controls are placed when the window is polished, before its next
// frame: a control that still overlaps then overlaps for good.
std::vector<std::string> SettledOverlaps(const MainWindowFixture& main)
{
    WaitUntil([&main] { return Overlaps(main).empty(); });
    return Overlaps(main);
}

// Editing the layout shows its hint once and keeps that in the settings
// file; the program's other tests expect the hint again.
struct LayoutHintKept {
    bool shown = CDisplayViewArrangementSet::Section().shownLayoutHint;
    ~LayoutHintKept()
    {
        CDisplayViewArrangementSet::Section().shownLayoutHint = shown;
        CDisplayViewArrangementSet::Section().MarkChanged();
        PersistantData::SaveAll();
    }
};

TEST(ControlBar, NoControlCoversAnotherOrAnItemOnAnyPageAtEitherWindowSize)
{
    MainWindowFixture main(ReadFile(OSTREL_BUILT_IN_LAYOUT).c_str());
    InstallMarkServices();
    RecordedMenus menus;
    RecordedMessageBoxes boxes;
    const LayoutHintKept hint;
    const auto transitionDone = [&main] { return !main.window->property("transitionInProgress").toBool(); };

    for (const QSize size : { QSize(1024, 768), QSize(1280, 800) }) {
        const std::string shownAt = std::to_string(size.width()) + " x " + std::to_string(size.height()) + ", ";
        ASSERT_TRUE(main.Resize(size.width(), size.height())) << shownAt;
        // The items are laid out again 100 ms after a resize.
        QTest::qWait(300);
        const std::size_t pages = main.model->Arrangements().GetCurrentPageSet()->Pages().size();
        ASSERT_GT(pages, 1u);
        for (std::size_t i = 0; i < pages; ++i) {
            CVeltropeAppModel::SetStatusText("Location service may not be using Satellite Positioning");
            EXPECT_EQ(SettledOverlaps(main), std::vector<std::string> {}) << shownAt << main.CurrentPage()->GetTitle();
            main.model->nextPage();
            ASSERT_TRUE(WaitUntil(transitionDone));
        }

        QQuickItem* menuButton = main.Item("menuButton");
        QTest::mouseClick(main.window, Qt::LeftButton, {}, SceneRect(*menuButton).center().toPoint());
        ASSERT_FALSE(menus.menus.empty());
        CActionSheetItem* editLayout = menus.Entry("Edit Layout");
        ASSERT_NE(editLayout, nullptr);
        editLayout->activate();
        ASSERT_TRUE(main.model->CurrentPageItem()->arranging());
        EXPECT_EQ(SettledOverlaps(main), std::vector<std::string> {}) << shownAt << "editing the layout";
        QTest::mouseClick(main.window, Qt::LeftButton, {}, SceneRect(*main.Item("doneButton")).center().toPoint());
        ASSERT_FALSE(main.model->CurrentPageItem()->arranging()) << shownAt << "Done did not end the editing";
    }
}

TEST(ControlBar, AStatusTextGoesAfterItsTime)
{
    MainWindowFixture main(kThreePages);
    QObject* timer = main.window->findChild<QObject*>(QStringLiteral("statusTimer"));
    ASSERT_NE(timer, nullptr);
    timer->setProperty("interval", 200);

    CVeltropeAppModel::SetStatusText("Total distance: 0.45 NM");
    EXPECT_TRUE(main.Item("statusPill")->isVisible());
    EXPECT_TRUE(WaitUntil([&main] { return main.model->statusText().isEmpty(); }));
    EXPECT_FALSE(main.Item("statusPill")->isVisible());
}

} // namespace
