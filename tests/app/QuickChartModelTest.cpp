// The application model's chart functions, in the program's main window
// over a page layout with chart items: finding the chart, its bounds,
// closing and reopening the charts around a download, opening chart files
// handed to the program, and the keys that end an edit.

#include "tests/app/ChartItemFixture.h"
#include "tests/app/MainWindowFixture.h"

#include "charts/quickchart/QuickChart.h"
#include "core/files/FileUtils.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace ostrel::test;

// Four pages of a landscape screen: charts on the second and the fourth,
// the larger of two on the fourth; the window is 800 x 480 pixels.
constexpr const char* kChartsOnTwoAndFour = "screen 800 480\n"
                                            "page\nitem 9001 0 0 10 10 5\n"
                                            "page\nitem 111 0 0 38 64 2\n"
                                            "page\nitem 9001 0 0 10 10 5\n"
                                            "page\nitem 111 0 0 20 20 2\nitem 111 0 30 38 34 2\n";

CDVI_QuickChart_Window& WindowOf(CDisplayViewQuickChart& chart)
{
    return *qobject_cast<CDVI_QuickChart_Window*>(chart.GetItemHwnd().item);
}

TEST(ChartModel, FindingTheChartSwitchesToTheLastPageWithOne)
{
    MainWindowFixture fixture(kChartsOnTwoAndFour);
    ASSERT_TRUE(fixture.Resize(800, 480));
    EXPECT_EQ(CVeltropeAppModel::FindChartView(false), nullptr) << "none on the current page";
    EXPECT_EQ(fixture.CurrentPage(), fixture.Page(0, 0));

    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(true);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(fixture.CurrentPage(), fixture.Page(0, 3));
    EXPECT_EQ(chart->page, fixture.Page(0, 3));
    EXPECT_EQ(chart->Settings().column, 30) << "the larger chart of the page";
    EXPECT_EQ(CVeltropeAppModel::FindChartView(false), chart);
}

TEST(ChartModel, TheViewBoundsAreTheChartsMiddleElseTheOwnShipsPosition)
{
    InstallMaps({ kHarbour });
    MainWindowFixture fixture(kChartsOnTwoAndFour);
    ASSERT_TRUE(fixture.Resize(800, 480));

    CBounds box;
    CVeltropeAppModel::GetViewBounds(box, false);
    EXPECT_TRUE(box.IsEmpty()) << "no chart and no own-ship position";
    OwnShip().latitude = 52.1;
    OwnShip().longitude = 4.3;
    CVeltropeAppModel::GetViewBounds(box, false);
    EXPECT_EQ(box.minLat, 52.1);
    EXPECT_EQ(box.maxLat, 52.1);
    EXPECT_EQ(box.minLon, 4.3);
    EXPECT_EQ(box.maxLon, 4.3);
    EXPECT_EQ(fixture.CurrentPage(), fixture.Page(0, 0));

    // Switching allowed: the chart of the fourth page, which shows no map
    // yet, then a map.
    CVeltropeAppModel::GetViewBounds(box, true);
    EXPECT_EQ(box.minLat, 52.1);
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
    ASSERT_NE(chart, nullptr);
    chart->openMapFile(MapPath(kHarbour));
    chart->View()->GotoLocation({}, kLat, kLon, true);
    CVeltropeAppModel::GetViewBounds(box, false);
    EXPECT_LT(box.minLat, kLat);
    EXPECT_GT(box.maxLat, kLat);
    EXPECT_LT(box.minLon, kLon);
    EXPECT_GT(box.maxLon, kLon);

    // Going to a box elsewhere on the map puts its middle in the view's.
    CBounds elsewhere;
    elsewhere.Include(kLat + 0.01, kLon + 0.01);
    elsewhere.Include(kLat + 0.02, kLon + 0.02);
    CVeltropeAppModel::GotoLocation(elsewhere);
    CVeltropeAppModel::GetViewBounds(box, false);
    EXPECT_NEAR((box.minLat + box.maxLat) / 2, kLat + 0.015, 0.002);
    EXPECT_NEAR((box.minLon + box.maxLon) / 2, kLon + 0.015, 0.002);
}

TEST(ChartModel, ClosingForADownloadReleasesEveryChartAndReopeningRestoresTheViews)
{
    InstallMaps({ kHarbour, kCoast });
    MainWindowFixture fixture(kOneChart);
    ASSERT_TRUE(fixture.Resize(800, 480));
    CVeltropeAppModel* model = fixture.model;
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
    ASSERT_NE(chart, nullptr);
    chart->openMapFile(MapPath(kHarbour));
    CQuickChartView* view = chart->View();
    view->GotoLocation({}, kLat, kLon, true);
    double dx = 35;
    double dy = -20;
    view->Pan(dx, dy);
    const PlaneRect rect = view->ViewRect();
    const double middleX = (rect.left + rect.right) / 2;
    const double middleY = (rect.top + rect.bottom) / 2;
    const LatLon centre = viewtest::PositionAt(*view, middleX, middleY);
    ASSERT_GT(CQuickChart::OpenChartCount(), 0u);

    model->closeAllMapsPendingDownload();
    EXPECT_EQ(chart->View(), nullptr);
    EXPECT_EQ(CQuickChart::OpenChartCount(), 0u) << "every chart file may be replaced";
    EXPECT_FALSE(WindowOf(*chart).onKeyPressed(Qt::Key_Plus)) << "no view, no input";

    model->reopenAllMapsAfterDownload();
    ASSERT_NE(chart->View(), nullptr);
    EXPECT_EQ(chart->View()->GetCurrentMapPath(), MapPath(kHarbour));
    EXPECT_TRUE(SamePosition(viewtest::PositionAt(*chart->View(), middleX, middleY), centre, 1e-4));

    // A chart deleted while the views were closed: the best installed map
    // at the stored place opens instead.
    model->closeAllMapsPendingDownload();
    CChartList& maps = *CChartList::Instance();
    for (std::size_t i = 0; i < maps.Count(); ++i) {
        if (maps.Entry(i).path == MapPath(kHarbour)) {
            maps.DeleteMapFiles(&maps.Entry(i));
            break;
        }
    }
    ASSERT_FALSE(PathExists(MapPath(kHarbour)));
    model->reopenAllMapsAfterDownload();
    EXPECT_EQ(chart->View()->GetCurrentMapPath(), MapPath(kCoast));
    EXPECT_TRUE(SamePosition(viewtest::PositionAt(*chart->View(), middleX, middleY), centre, 1e-3));
}

TEST(ChartModel, AChartFileHandedToTheProgramOpensInTheChartOfThePages)
{
    InstallMaps({ kHarbour, kCoast });
    MainWindowFixture fixture(kChartsOnTwoAndFour);
    ASSERT_TRUE(fixture.Resize(800, 480));
    const std::string renamed = GetAppDataPath() + "/harbour.chart";
    ASSERT_TRUE(CopyFileBytes(MapPath(kHarbour), renamed));

    struct Case {
        std::string path;
        bool opened;
    };
    // By its extension (any case), or by its first word.
    const Case cases[] = { { MapPath(kCoast), true }, { renamed, true }, { GetAppDataPath() + "/none.vtc", false } };
    for (const Case& c : cases) {
        LogCapture log;
        fixture.model->messageFromAnotherInstance(
            1, QByteArray::fromStdString(std::string("/usr/bin/ostrel").append(1, '\0').append(c.path)));
        CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
        ASSERT_NE(chart, nullptr) << "switched to the chart's page";
        EXPECT_EQ(chart->View()->GetCurrentMapPath() == c.path, c.opened) << c.path;
        EXPECT_EQ(log.Contains(c.path.c_str()), !c.opened) << c.path;
    }
}

TEST(ChartModel, TheKeysThatEndAnEditRunTheDoneButtonsAction)
{
    InstallMaps({ kHarbour });
    MainWindowFixture fixture(kOneChart);
    ASSERT_TRUE(fixture.Resize(800, 480));
    CDisplayViewQuickChart* chart = CVeltropeAppModel::FindChartView(false);
    ASSERT_NE(chart, nullptr);
    chart->openMapFile(MapPath(kHarbour));
    CDVI_QuickChart_Window& window = WindowOf(*chart);

    EXPECT_FALSE(window.onKeyPressed(Qt::Key_Escape));
    int done = 0;
    CVeltropeAppModel::SetDoneButtonFunction([&done] { ++done; });
    EXPECT_TRUE(fixture.model->showDoneButton());
    EXPECT_TRUE(window.onKeyPressed(Qt::Key_Escape));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(fixture.model->showDoneButton());
    EXPECT_FALSE(window.onKeyPressed(Qt::Key_Return)) << "the action ran once";
}

} // namespace
