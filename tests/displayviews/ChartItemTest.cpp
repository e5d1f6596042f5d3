// The chart item without a user interface: its settings kind, its view
// and state file, and an item whose window could not be made.

#include "displayviews/DisplayViewQuickChart.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "platform/Folders.h"
#include "tests/charts/view/ChartViewFixtures.h"
#include "tests/displayviews/PageFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ostrel::test;
using viewtest::InstallMaps;
using viewtest::kHarbour;
using viewtest::kLat;
using viewtest::kLon;
using viewtest::MapPath;

TEST(ChartItemSettings, AreNumberedByThePageLayoutAndStoreOnlyTheCommonFields)
{
    // The flag has to be read before Create, because making settings of this kind leaves it at 1.
    ASSERT_EQ(FindItemMenuRecord(CDisplayViewQuickChart::kTypeId)->flag, 0u);
    std::unique_ptr<CSerializable> made(CSerializable::Type::Create(CDisplayViewQuickChart::kTypeId));
    auto* settings = dynamic_cast<CDisplayViewQuickChart::CSettings*>(made.get());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->number, -1);
    EXPECT_EQ(settings->layer, 5);
    EXPECT_EQ(FindItemMenuRecord(CDisplayViewQuickChart::kTypeId)->flag, 1u) << "the kind is numbered";

    settings->row = 2;
    settings->width = 7;
    settings->SetIndex(3);
    EXPECT_EQ(settings->number, 3);
    const std::string path = GetAppDataPath() + "/settings.obj";
    ASSERT_TRUE(settings->SavePath(path, {}, 0));
    // A fresh object starts with number -1, so a stored 3 would show up after the load. Row and
    // width prove that the file was read at all.
    CDisplayViewQuickChart::CSettings read;
    ASSERT_TRUE(read.LoadPath(path, {}, 0));
    EXPECT_EQ(read.row, 2);
    EXPECT_EQ(read.width, 7);
    EXPECT_EQ(read.number, -1) << "not stored: set again after every load";
}

TEST(ChartItem, WithoutAWindowItKeepsItsViewAndStateButTicksNothing)
{
    InstallMaps({ kHarbour });
    PageFixture fixture(640, 320);
    CDisplayView::CItemSettings& settings = fixture.Add(Placed<CDisplayViewQuickChart::CSettings>(0, 0, 25, 51));
    // The number picks the state file: with 0 the view is saved as 0.dvqc, which the last check of
    // this test looks for.
    static_cast<CDisplayViewQuickChart::CSettings&>(settings).number = 0;
    fixture.Show(400, 300);
    auto& chart = static_cast<CDisplayViewQuickChart&>(fixture.Live(settings));
    EXPECT_EQ(chart.Window(), nullptr) << "the factory made no chart window";
    EXPECT_EQ(chart.ChartWindow(), nullptr);
    EXPECT_TRUE(chart.edge);

    // The view belongs to the item and not to the window, so a map can be opened and zoomed
    // although Window() is null.
    chart.openMapFile(MapPath(kHarbour));
    CQuickChartView& view = *chart.View();
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kHarbour));
    view.ZoomAtCentre(1);
    const double easing = view.ZoomAnimationFactor();
    // The zoom must still be easing here. With a factor already at 1.0 the comparison after the
    // tick would hold even if the tick had reached the view.
    ASSERT_NE(easing, 1.0);
    CHeartbeat::Tick();
    EXPECT_EQ(view.ZoomAnimationFactor(), easing) << "no window, no ticks";

    // Hiding the page is what writes the view's state, so the file is looked for only afterwards.
    fixture.page->Hide();
    EXPECT_TRUE(FileExists(GetAppDataPath() + "/0.dvqc"));
}

TEST(ChartItem, AViewLockedOnTheGPSCentresOnTheLastFixWhenItIsMade)
{
    InstallMaps({ kHarbour });
    {
        // This view only prepares the state file with the GPS lock set. The block ends its life
        // before the page makes its own view from that file.
        CQuickChartView view({});
        viewtest::ShowMapAtPlace(view, kHarbour);
        view.SetGPSLock({}, true);
        ASSERT_TRUE(view.SavePath(GetAppDataPath() + "/0.dvqc", {}, 0));
    }
    // The ship moves after the file was saved, so the new position cannot come from the file. The
    // view has to take it from OwnShip when it is made.
    OwnShip().latitude = kLat + 0.005;
    OwnShip().longitude = kLon - 0.004;

    PageFixture fixture(640, 320);
    // No number is set here, unlike in the test above. The lock can only arrive from 0.dvqc, so
    // the settings carry index 0 by the time the item is made.
    CDisplayView::CItemSettings& settings = fixture.Add(Placed<CDisplayViewQuickChart::CSettings>(0, 0, 25, 51));
    fixture.Show(400, 300);
    const CQuickChartView& view = *static_cast<CDisplayViewQuickChart&>(fixture.Live(settings)).View();
    ASSERT_TRUE(view.IsGPSLocked());
    // Reads the map position under the ship's point on the screen. The offsets of 0.005 and 0.004
    // degrees are at least forty times the tolerance, so a view left at kLat, kLon would fail.
    const viewtest::LatLon atShip = viewtest::PositionAt(view, view.ShipPoint().x, view.ShipPoint().y);
    EXPECT_NEAR(atShip.lat, kLat + 0.005, 1e-4);
    EXPECT_NEAR(atShip.lon, kLon - 0.004, 1e-4);
}

} // namespace
