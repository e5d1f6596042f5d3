// The chart toolbar in the program's main window: its buttons drawn by the
// real QML engine from the program's resources, the lock button locking
// the window on a page without a chart, and the buttons clicked beside a
// chart acting as the overlays menu's entries do.

#include "app/DlgFindPlace.h"
#include "app/adaptors/ButtonAdaptor.h"
#include "charts/view/QuickChartView.h"
#include "core/web/Endpoints.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "displayviews/items/ChartToolbar.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/marks/MarkSettings.h"
#include "shell/DoneButton.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/charts/view/ChartViewFixtures.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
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

// The button of the kind on the page; null without one.
QQuickItem* ButtonOf(CDisplayView& page, std::uint32_t kind)
{
    QQuickItem* button = nullptr;
    page.ForEachItemOfType(kind, [&button](CDisplayView::CItem& item) {
        if (QObject* window = item.GetItemHwnd().item)
            button = window->findChild<QQuickItem*>(QStringLiteral("button"));
    });
    return button;
}

void ClickItem(QQuickWindow* window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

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

// Buttons standing in one column, as down the chart's side in the built-in
// layout (drop mark, overlays, the toolbar), show their labels alike: each
// makes room for the widest ("Lock Screen"), beside its icon or under it,
// or none shows one. Before, the longer labels went where the shorter still
// showed. A button standing apart decides for its own label.
TEST(ChartToolbarWindow, TheButtonsOfAColumnShowTheirLabelsAlike)
{
    // AbstractButton's display: 0 the icon only, 2 the text beside it.
    constexpr int kIconOnly = 0;
    constexpr int kBeside = 2;
    struct Case {
        const char* what;
        int columns; // of the column, about 10 pixels each
        bool labelsShown;
        int apartDisplay;
    };
    const Case cases[] = {
        { "as wide as in a window of 1280 x 800", 13, true, kBeside },
        { "as wide as in a window of 1024 x 768", 9, false, kIconOnly },
        { "wide enough for every label beside its icon", 20, true, kBeside },
    };
    constexpr std::uint32_t kColumn[] = { 103, 122, 123, 124, 126, 127, 125, 129 };
    constexpr int kApartColumn = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string layout = "screen 1000 600\npage\n";
        int row = 0;
        for (const std::uint32_t kind : kColumn) {
            layout += "item " + std::to_string(kind) + " " + std::to_string(row) + " 60 5 " + std::to_string(c.columns)
                + " 7\n";
            row += 6;
        }
        // Apart, in a column of its own as wide.
        layout += "item 126 0 " + std::to_string(kApartColumn) + " 5 " + std::to_string(c.columns) + " 7\n";
        MainWindowFixture fixture(layout.c_str());
        ASSERT_TRUE(fixture.Resize(1280, 800));
        std::vector<const QQuickItem*> column;
        const QQuickItem* apart = nullptr;
        for (const std::uint32_t kind : kColumn) {
            fixture.CurrentPage()->ForEachItemOfType(kind, [&](CDisplayView::CItem& item) {
                auto* window = qobject_cast<CButtonAdaptor_q*>(item.GetItemHwnd().item);
                ASSERT_NE(window, nullptr);
                const auto* button = window->findChild<QQuickItem*>(QStringLiteral("button"));
                if (item.Settings().column == kApartColumn)
                    apart = button;
                else
                    column.push_back(button);
            });
        }
        ASSERT_EQ(column.size(), 8u);
        ASSERT_NE(apart, nullptr);
        std::set<int> displays;
        for (const QQuickItem* button : column) {
            ASSERT_NE(button, nullptr);
            SCOPED_TRACE(button->property("text").toString().toStdString());
            const int display = button->property("display").toInt();
            displays.insert(display);
            EXPECT_EQ(display != kIconOnly, c.labelsShown);
            EXPECT_LE(button->property("implicitContentWidth").toDouble(),
                button->property("availableWidth").toDouble() + 0.5)
                << "cut short";
            EXPECT_LE(button->property("implicitContentHeight").toDouble(),
                button->property("availableHeight").toDouble() + 0.5)
                << "cut short";
        }
        EXPECT_EQ(displays.size(), 1u) << "all alike";
        EXPECT_EQ(apart->property("display").toInt(), c.apartDisplay) << "Search on its own";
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

// A chart page with the toolbar's Add Route and Search buttons over its
// chart, as in the built-in layout, its chart on a map without a
// place-name file beside it, the map server on the loopback (which has
// none either): the page's own Add Route button starts a route
// drawn tap by tap, as the overlays menu's "Add New Route" does, and its
// Search button opens Find Place, as the menu's "Search" does: at start,
// after the window was resized, after the pages slid round, and after the
// place-name file was looked for once.
TEST(ChartToolbarWindow, AddRouteAndSearchBesideAChartActAsTheMenusEntriesDo)
{
    constexpr std::uint32_t kButtons[] = { AddRouteButton::kTypeId, FindPlaceButton::kTypeId };
    InstallMarkServices();
    InstallFindPlaceDialog();
    MarkSettings().routeCreateHint = true;
    LoopbackHttpServer server;
    SetEndpoint(WebService::ChartChunks, { false, LoopbackHttpServer::Host(), server.Port() });
    viewtest::InstallMaps({ viewtest::kHarbour });
    MainWindowFixture fixture("screen 800 480\npage\nitem 111 0 0 38 64 2\nitem 127 20 56 5 8 7\n"
                              "item 125 26 56 5 8 7\npage\nitem 9001 0 0 10 10 5\n");
    ASSERT_TRUE(fixture.Resize(800, 480));
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
    ASSERT_NE(chart, nullptr);
    chart->openMapFile(viewtest::MapPath(viewtest::kHarbour));
    ASSERT_TRUE(chart->View() && chart->View()->IsChartUsable());

    struct Case {
        const char* when;
        std::function<void()> before;
    };
    const Case cases[] = {
        { "at start", [] {} },
        { "after a resize", [&] { ASSERT_TRUE(fixture.Resize(760, 460)); } },
        { "after the pages slid round",
            [&] {
                for (int slide = 0; slide < 2; ++slide) {
                    fixture.model->nextPage();
                    ASSERT_TRUE(WaitUntil([&] { return !fixture.window->property("transitionInProgress").toBool(); }));
                }
            } },
        { "again", [] {} },
    };
    // The page's items laid out in the window as it is now.
    const auto laidOut = [&] {
        const QRectF page(QPointF(0, 0), fixture.model->CurrentPageItem()->size());
        return std::all_of(std::begin(kButtons), std::end(kButtons), [&](std::uint32_t kind) {
            QQuickItem* button = ButtonOf(*fixture.CurrentPage(), kind);
            return button
                && page.contains(button->mapRectToItem(fixture.model->CurrentPageItem(), button->boundingRect()));
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        c.before();
        ASSERT_TRUE(WaitUntil(laidOut));
        // The controls shown, as a press shows them.
        CVeltropeAppModel::RequestInteractive();
        ASSERT_TRUE(WaitUntil([&] {
            return fixture.page1->property("interactive_controls_visible").toBool()
                || fixture.page2->property("interactive_controls_visible").toBool();
        }));

        QQuickItem* addRoute = ButtonOf(*fixture.CurrentPage(), AddRouteButton::kTypeId);
        ASSERT_TRUE(addRoute && addRoute->isVisible());
        const std::size_t routes = MarkManager().GetRoutes().size();
        ClickItem(fixture.window, addRoute);
        ASSERT_TRUE(WaitUntil([] { return HasDoneButtonAction(); }));
        EXPECT_EQ(MarkManager().GetRoutes().size(), routes + 1);
        RunDoneButtonAction();

        QQuickItem* search = ButtonOf(*fixture.CurrentPage(), FindPlaceButton::kTypeId);
        ASSERT_TRUE(search && search->isVisible());
        ClickItem(fixture.window, search);
        CDlgFindPlace* findPlace = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (findPlace = fixture.window->findChild<CDlgFindPlace*>()) != nullptr; }));
        ASSERT_TRUE(WaitOpen(findPlace));
        ASSERT_TRUE(CloseThroughFrame(findPlace, 1));
    }
    MarkManager().DeleteAll();
}

} // namespace
