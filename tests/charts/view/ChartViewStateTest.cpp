/*
 * Checks what a chart view keeps of its state through a save and a load. State files, built by
 * hand or saved by a view, go to one path under the app data folder and are loaded into fresh
 * views, whose map, lock, ship point, size, scale and position are then compared. The cases cover
 * a full round trip, a chunk that ends early, damaged chunks, a missing map and a series of sizes
 * before the final one. The maps are installed before any load, since loading opens the map the
 * file names or picks one of those installed.
 */
#include "ChartViewFixtures.h"
#include "ChartViewStateBytes.h"

using namespace viewtest;
using ostrel::test::WriteFile;

namespace {

// The tests share this one path, so each write or save replaces the state of the case before it.
std::string StatePath()
{
    return GetAppDataPath() + "/0.dvqc";
}

// The state of a view that shows the coast map locked on a ship.
StateBytes CoastState(std::uint32_t check = CQuickChartView::kStateCheck)
{
    // The chunk ends at the lock byte, without ship point or view size, and callers can chain
    // further fields onto the result. The lock byte is 7, so a reader that took only 1 for true
    // would be caught.
    StateBytes state;
    state.Field(check).Text("maps/coast.vtc").Field(kLat + 0.01).Field(kLon - 0.02).Field(0.01);
    state.Field(std::uint8_t { 7 });
    return state;
}

bool Load(CQuickChartView& view)
{
    return view.LoadFile(StatePath().c_str(), {}, 0);
}

TEST(ChartViewState, ARoundTripRestoresMapPlaceScaleAndLock)
{
    InstallMaps({ kHarbour, kCoast });
    ViewItem item;
    CQuickChartView saved(item.Window());
    // The size given here is what the restored view must report, and its middle, 320, 240, is
    // where the locked ship point is expected.
    PaintView(saved, 640, 480);
    OpenMap(saved, MapPath(kCoast));
    saved.GotoLocation({}, kLat + 0.01, kLon - 0.02, true);
    saved.ChangeZoomLevel(-1);
    double dx = 37;
    double dy = -21;
    saved.Pan(dx, dy);
    CDataGPSPosition fix;
    fix.latitude = kLat + 0.015;
    fix.longitude = kLon - 0.01;
    saved.OnUpdate(fix);
    saved.SetGPSLock({}, true);
    // Taken after the last change to the view, so this is the position the saved file has to
    // reproduce.
    const LatLon middle = PositionAt(saved, 320, 240);
    ASSERT_TRUE(saved.SaveFile(StatePath().c_str(), {}, 0));

    // The test neither paints nor sizes this view, so the 640 x 480 checked below is not the work
    // of a paint.
    CQuickChartView restored(item.Window());
    ASSERT_TRUE(Load(restored));
    EXPECT_EQ(restored.GetCurrentMapPath(), MapPath(kCoast));
    EXPECT_TRUE(restored.IsGPSLocked());
    EXPECT_EQ(restored.ViewRect().right, 640);
    EXPECT_EQ(restored.ViewRect().bottom, 480);
    EXPECT_EQ(restored.ShipPoint().x, 320);
    EXPECT_EQ(restored.ShipPoint().y, 240);
    EXPECT_EQ(restored.Level(), saved.Level());
    EXPECT_NEAR(restored.CentreScale(), saved.CentreScale(), 1e-12);
    const LatLon back = PositionAt(restored, 320, 240);
    // A nautical mile is a sixtieth of a degree of latitude, so a scale in nautical miles per
    // pixel divided by 60 is one pixel in degrees.
    EXPECT_NEAR(back.lat, middle.lat, kCoast.key / 60);
    EXPECT_NEAR(back.lon, middle.lon, kCoast.key / 60);
}

// The chunk's length matches the fields it holds, so the load succeeds although the ship point and
// size are absent. They keep -1, -1 and 2 x 2, and half of that width gives the centre point 1.
TEST(ChartViewState, AChunkCutAfterTheLockByteKeepsTheLaterDefaults)
{
    InstallMaps({ kHarbour, kCoast });
    WriteFile(StatePath(), CoastState().File());
    ViewItem item;
    CQuickChartView view(item.Window());
    ASSERT_TRUE(Load(view));
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kCoast)) << "stored relative to the state file's folder";
    EXPECT_TRUE(view.IsGPSLocked()) << "any byte but 0 is on";
    EXPECT_EQ(view.ShipPoint().x, -1);
    EXPECT_EQ(view.ShipPoint().y, -1);
    EXPECT_EQ(view.ViewRect().right, 2);
    EXPECT_EQ(view.ViewRect().bottom, 2);
    EXPECT_EQ(view.CentrePoint().x, 1) << "the middle of the view";
    // Place and scale are stored as raw doubles and must come back exactly, so no tolerance is
    // allowed.
    EXPECT_EQ(view.CentreLatitude(), kLat + 0.01);
    EXPECT_EQ(view.CentreScale(), 0.01);
}

TEST(ChartViewState, AChunkThatFailsOpensNothing)
{
    InstallMaps({ kHarbour, kCoast });
    struct Case {
        const char* what;
        std::string file;
    };
    // The non-finite number stands in the ship point, behind a good map, place and lock, so values
    // applied while reading would show up below. The cut file keeps 30 bytes: 4 of magic, 5 of tag
    // and length, 4 of check value, 4 of text length and 13 of the path's 14 letters.
    const Case cases[] = {
        { "wrong check value", CoastState(0x8E5672CF).File() },
        { "a number that is not finite", CoastState().Field(std::nan("")).Field(10.0).File() },
        { "a path longer than the chunk",
            [] {
                StateBytes state;
                // Announces a path of 4000 bytes with only 8 left in the chunk: the length and the
                // four letters that Text writes.
                state.Field(CQuickChartView::kStateCheck).Field(std::uint32_t { 4000 }).Text("maps");
                return state.File();
            }() },
        { "a file cut inside the chunk", CoastState().File().substr(0, 30) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(StatePath(), c.file);
        ViewItem item;
        CQuickChartView view(item.Window());
        EXPECT_FALSE(Load(view));
        EXPECT_EQ(view.GetCurrentMapPath(), "");
        EXPECT_FALSE(view.IsOpening());
        EXPECT_FALSE(view.IsGPSLocked()) << "nothing of a failed chunk is taken";
        // A latitude of 999 means that the view has no place.
        EXPECT_EQ(view.CentreLatitude(), 999);
    }
}

TEST(ChartViewState, AMissingMapGivesWayToTheBestMapForThePlace)
{
    InstallMaps({ kHarbour, kCoast, kOcean });
    StateBytes state;
    state.Field(CQuickChartView::kStateCheck).Text(GetAppDataPath() + "/maps/deleted.vtc");
    // A scale of 1.1 times the ocean map's key makes that map the best fit of the three installed.
    state.Field(kLat).Field(kLon).Field(kOcean.key * 1.1).Field(std::uint8_t { 0 });
    WriteFile(StatePath(), state.File());
    ViewItem item;
    CQuickChartView view(item.Window());
    ASSERT_TRUE(Load(view));
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kOcean));

    // Without a stored place nothing opens.
    StateBytes nowhere;
    // This chunk ends before the lock byte and still loads: success means that the chunk was read,
    // not that a map was opened.
    nowhere.Field(CQuickChartView::kStateCheck).Text("").Field(999.0).Field(999.0).Field(0.0);
    WriteFile(StatePath(), nowhere.File());
    CQuickChartView empty(item.Window());
    EXPECT_TRUE(Load(empty));
    EXPECT_EQ(empty.GetCurrentMapPath(), "");
}

// A window manager sizes a window in steps of its own: the window is mapped
// at a size of its choice (160 x 160 for a window that asked for none),
// sized in one side first, or at the size asked and then at the room left
// it; a view may be painted at any of them, before or after the first fix.
TEST(ChartViewState, APreparedStateKeepsItsPlaceScaleAndMiddleShipThroughTheSizesBeforeTheWindowsOwn)
{
    InstallMaps({ kHarbour });
    struct Size {
        double width;
        double height;
    };
    // The fix comes before the size of this index; the window's own size
    // comes after the sizes given. kNoFix: no fix at all.
    constexpr std::size_t kNoFix = 99;
    struct Case {
        const char* what;
        std::vector<Size> sizes;
        std::size_t fixBefore;
    };
    const Case cases[] = {
        { "the window's own size at once", {}, 0 },
        { "mapped at 160 x 160, then the fix", { { 160, 104 } }, 1 },
        { "mapped at 160 x 160, without a fix", { { 160, 104 } }, kNoFix },
        { "an odd small size, the fix first", { { 161, 105 } }, 0 },
        { "empty, then mapped small", { { 0, 0 }, { 160, 104 } }, 2 },
        { "one pixel, a few pixels", { { 1, 1 }, { 3, 3 } }, 0 },
        { "first painted at the prepared 2 x 2, then the fix", { { 2, 2 } }, 1 },
        { "first painted at the prepared 2 x 2, without a fix", { { 2, 2 } }, kNoFix },
        { "the width first", { { 1024, 0 } }, 1 },
        { "larger, then the room left", { { 1280, 800 } }, 1 },
        { "its own size, then smaller before the fix", { { 1024, 712 }, { 200, 100 } }, 2 },
    };
    const double kScale = kHarbour.key * 2; // level 1
    const Size own { 1024, 712 };
    CDataGPSPosition fix;
    fix.latitude = kLat + 0.002;
    fix.longitude = kLon - 0.003;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(StatePath(), PreparedState(kLat, kLon, kScale).File());
        ViewItem item;
        CQuickChartView view(item.Window());
        ASSERT_TRUE(Load(view));
        ASSERT_EQ(view.GetCurrentMapPath(), MapPath(kHarbour));
        std::vector<Size> sizes = c.sizes;
        // With the size 160 x 104 and fixBefore 1 the list becomes 160 x 104, 1024 x 712, and the
        // fix arrives between the two. kNoFix matches no index, as the longest list has three
        // entries.
        sizes.push_back(own);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (i == c.fixBefore)
                view.OnUpdate(fix);
            view.SetViewRect(0, 0, sizes[i].width, sizes[i].height);
        }
        if (c.fixBefore == sizes.size())
            view.OnUpdate(fix);

        // The prepared state has no ship point, yet the locked view must put it at 512, 356, with
        // or without a fix.
        EXPECT_EQ(view.ShipPoint().x, own.width / 2);
        EXPECT_EQ(view.ShipPoint().y, own.height / 2);
        EXPECT_EQ(view.Level(), 1);
        const LatLon middle = PositionAt(view, own.width / 2, own.height / 2);
        // A locked view follows the ship, so a fix moves the middle to its position; without one
        // the prepared place stays there.
        const LatLon expected = c.fixBefore == kNoFix ? LatLon { kLat, kLon } : LatLon { fix.latitude, fix.longitude };
        const double pixel = kScale / 60; // degrees
        EXPECT_NEAR(middle.lat, expected.lat, pixel);
        EXPECT_NEAR(middle.lon, expected.lon, pixel);

        // Nothing of the sizes on the way is saved.
        ASSERT_TRUE(view.SaveFile(StatePath().c_str(), {}, 0));
        // The save replaced the prepared file, so this view loads what the first one held after
        // its last size.
        CQuickChartView restored(item.Window());
        ASSERT_TRUE(Load(restored));
        EXPECT_EQ(restored.ShipPoint().x, own.width / 2);
        EXPECT_EQ(restored.ShipPoint().y, own.height / 2);
        EXPECT_EQ(restored.ViewRect().right, own.width);
        EXPECT_NEAR(restored.CentreScale(), kScale, kScale * 1e-3);
        EXPECT_NEAR(restored.CentreLatitude(), expected.lat, pixel);
        EXPECT_NEAR(restored.CentreLongitude(), expected.lon, pixel);
    }
}

} // namespace
