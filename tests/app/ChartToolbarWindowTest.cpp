// The chart toolbar in the program's main window: its buttons drawn by the
// real QML engine from the program's resources, and the lock button
// locking the window on a page without a chart.

#include "app/adaptors/ButtonAdaptor.h"
#include "displayviews/items/ChartToolbar.h"
#include "tests/app/MainWindowFixture.h"

#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ostrel::test;

// The eight buttons in a column of a page without a chart, clear of the
// window's own buttons.
constexpr const char* kToolbarPage = "screen 800 480\n"
                                     "page\n"
                                     "item 123 2 20 2 8 7\n"
                                     "item 124 4 20 2 8 7\n"
                                     "item 135 6 20 2 8 7\n"
                                     "item 136 8 20 2 8 7\n"
                                     "item 125 10 20 2 8 7\n"
                                     "item 126 12 20 2 8 7\n"
                                     "item 127 14 20 2 8 7\n"
                                     "item 129 16 20 2 8 7\n";

std::vector<CButtonAdaptor_q*> ButtonWindows(CDisplayView& page)
{
    std::vector<CButtonAdaptor_q*> windows;
    for (const std::uint32_t kind : { 123u, 124u, 135u, 136u, 125u, 126u, 127u, 129u }) {
        page.ForEachItemOfType(kind, [&windows](CDisplayView::CItem& item) {
            windows.push_back(qobject_cast<CButtonAdaptor_q*>(item.GetItemHwnd().item));
        });
    }
    return windows;
}

TEST(ChartToolbarWindow, EveryButtonShowsAnIconOfTheResources)
{
    MainWindowFixture fixture(kToolbarPage);
    ASSERT_TRUE(fixture.Resize(800, 480));
    const std::vector<CButtonAdaptor_q*> windows = ButtonWindows(*fixture.CurrentPage());
    ASSERT_EQ(windows.size(), 8u);
    for (const CButtonAdaptor_q* window : windows) {
        ASSERT_NE(window, nullptr);
        const QString icon = window->icon();
        SCOPED_TRACE(icon.toStdString());
        ASSERT_TRUE(icon.startsWith(QLatin1String("qrc:/")));
        const QImage image(icon.mid(3));
        ASSERT_FALSE(image.isNull()) << "missing from the resources or not an image";
        EXPECT_EQ(image.size(), QSize(32, 32));
        EXPECT_GT(window->width(), 0.0);
    }
}

// A label shows beside its icon only where it fits whole: the narrow
// column of the default layout shows icons, a wide one the labels too.
TEST(ChartToolbarWindow, ALabelShowsOnlyWhereItFitsWhole)
{
    struct Case {
        const char* layout;
        bool labelsShown;
    };
    const Case cases[] = { { kToolbarPage, false },
        { "screen 800 480\npage\nitem 123 2 20 3 40 7\nitem 124 5 20 3 40 7\nitem 129 8 20 3 40 7\n", true } };
    for (const Case& c : cases) {
        MainWindowFixture fixture(c.layout);
        ASSERT_TRUE(fixture.Resize(800, 480));
        for (const CButtonAdaptor_q* window : ButtonWindows(*fixture.CurrentPage())) {
            ASSERT_NE(window, nullptr);
            SCOPED_TRACE(window->label().toStdString());
            const auto* button = window->findChild<QQuickItem*>(QStringLiteral("button"));
            ASSERT_NE(button, nullptr);
            const bool iconOnly = button->property("display").toInt() == 0;
            EXPECT_EQ(!iconOnly, c.labelsShown);
            if (!iconOnly) {
                EXPECT_LE(button->property("implicitContentWidth").toDouble(),
                    button->property("availableWidth").toDouble() + 0.5)
                    << "cut short";
            }
        }
    }
}

TEST(ChartToolbarWindow, TheLockButtonLocksTheWindowWithoutAChart)
{
    MainWindowFixture fixture(kToolbarPage);
    ASSERT_TRUE(fixture.Resize(800, 480));
    const std::vector<CButtonAdaptor_q*> windows = ButtonWindows(*fixture.CurrentPage());
    ASSERT_EQ(windows.size(), 8u);
    const int* locks = CountEmissions(fixture.model, &CVeltropeAppModel::screenLocked);

    // The others first: without a chart they do nothing.
    for (CButtonAdaptor_q* window : windows) {
        const QPointF centre = window->mapToScene(QPointF(window->width() / 2, window->height() / 2));
        QTest::mouseClick(fixture.window, Qt::LeftButton, {}, centre.toPoint());
        const bool isLock = window == windows.back();
        EXPECT_EQ(*locks, isLock ? 1 : 0) << window->label().toStdString();
        EXPECT_EQ(fixture.window->property("locked").toBool(), isLock) << window->label().toStdString();
    }
}

} // namespace
