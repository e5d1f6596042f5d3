// The profile item on a page of the real QML engine: its bands, presses,
// menu and cursor, fed by the real mark and track managers and a terrain
// store whose tiles of planar heights come from a loopback server.

#include "displayviews/items/ProfileItem.h"
#include "app/adaptors/ProfileWindow.h"
#include "core/geo/ElevationData.h"
#include "core/geo/TerrainTiles.h"
#include "core/web/Endpoints.h"
#include "overlays/base/LatLongHighlight.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/base/ProfileHighlight.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tools/ProfileRequests.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/core/geo/TerrainTileImages.h"
#include "tests/displayviews/PageFixture.h"
#include "tests/displayviews/items/GpsItemFixtures.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/RecordedMenus.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ostrel::test;

constexpr double kLat = 52.5;
constexpr double kLon = 5.0;

// A track eastwards from (kLat, kLon): `points` points 10 m, then 11 m, 12 m
// ... apart, 20 s each, altitude rising 1 m a point from 5 m. Both its
// altitude and its speed rise along it.
COverlayTrack& RisingTrack(int points = 40)
{
    COverlayTrack& track = TrackManager().AddTrack(TrackManager().NewTrack());
    std::vector<double> steps;
    std::vector<double> times { 1e9 };
    std::vector<float> altitudes { 5.0f };
    for (int i = 1; i < points; ++i) {
        steps.push_back(10.0 + i);
        times.push_back(1e9 + 20.0 * i);
        altitudes.push_back(5.0f + static_cast<float>(i));
    }
    AddPoints(track, EastwardPoints(MakePoint(kLat, kLon), steps, times, altitudes));
    return track;
}

bool AllFinite(const COverlayProfile& profile)
{
    for (const QPointF& point : profile.Polygon()) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            return false;
    }
    return true;
}

double Right(const COverlayProfile& profile)
{
    double right = -1.0;
    for (const QPointF& point : profile.Polygon())
        right = std::max(right, point.x());
    return right;
}

class ProfileItem : public testing::Test {
protected:
    ProfileItem()
        : units(UnitsForTest::System::Metric)
    { }

    void TearDown() override
    {
        COverlayTool::EndActiveTool();
        pages.reset();
        InstallProfileItem({});
        SetProfileRequestHandlers({});
        SetProfileHighlightHandlers({});
        MarkManager().DeleteAll();
        TrackManager().DiscardAll();
        MZElevationData::DestroyShared();
    }

    // A profile item alone on a page, its window of the size; the chart
    // tools' highlight reaches it.
    CDisplayProfileItem& ItemOfSize(double width, double height)
    {
        InstallProfileItem({});
        pages = std::make_unique<QmlPageFixture>(640, 320, 700, 400);
        CDisplayView::CItemSettings& settings = pages->Add(Placed<CDisplayProfileItem::CSettings>(0, 0, 10, 40));
        pages->Attach();
        auto& item = dynamic_cast<CDisplayProfileItem&>(pages->Live(settings));
        window = pages->WindowOf<CDVI_ProfileWindow>(settings);
        window->SetGeometry(0, 0, width, height);
        return item;
    }

    // Terrain rising evenly northwards from 0 m at `south` to `rise` metres
    // at `north`, served for the store made here.
    void ServeTerrain(double south, double north, double rise)
    {
        const PixelHeight planar = [south, north, rise](int zoom, double, double y) {
            return rise * (PixelLatitude(zoom, y) - south) / (north - south);
        };
        for (const std::uint32_t key :
            KeysAlongMeridian(south - 0.005, north + 0.005, kLon, 1, MZElevationData::kMaxZoom))
            server.AddFile(TerrainTilePath(key), TilePng(key, planar));
        SetEndpoint(WebService::TerrainTiles, WebEndpoint { false, LoopbackHttpServer::Host(), server.Port() });
        ASSERT_TRUE(DeleteRecursive(GetAppDataPath(MZElevationData::kCacheFolderName)));
        MZElevationData::CreateShared();
    }

    UnitsForTest units;
    LoopbackHttpServer server;
    std::unique_ptr<QmlPageFixture> pages;
    CDVI_ProfileWindow* window = nullptr;
};

TEST_F(ProfileItem, ProfilesStackFromTheBottomAndAPressPicksItsBand)
{
    CDisplayProfileItem& item = ItemOfSize(600, 250);
    EXPECT_FALSE(window->interactive()) << "empty, it takes no press";
    EXPECT_FALSE(window->onPressed(Qt::LeftButton, 300, 100));
    COverlayTrack& track = RisingTrack();
    item.AddProfile(std::make_unique<CTrackAltitudeProfile>(item, track));
    item.AddProfile(std::make_unique<CTrackSpeedProfile>(item, track));
    EXPECT_TRUE(window->interactive());
    EXPECT_DOUBLE_EQ(item.BandHeight(), 120.0);
    for (const auto& profile : item.GetProfiles()) {
        ASSERT_GE(profile->Polygon().size(), 4u);
        EXPECT_DOUBLE_EQ(Right(*profile), 598.0);
        EXPECT_NEAR(profile->Polygon()[profile->Polygon().size() - 3].y(), 2.0, 1e-9) << "the highest at the top";
    }

    // Both curves rise to the right: near the right edge the first fills its
    // band from 132 to 250, the second from 12 to 130, and the top 10 pixels
    // stay free.
    ASSERT_TRUE(pages->ShowWindow());
    const QImage grab = pages->window->grabWindow();
    const QColor curve = grab.pixelColor(580, 200);
    EXPECT_EQ(grab.pixelColor(580, 140), curve);
    EXPECT_EQ(grab.pixelColor(580, 20), curve);
    EXPECT_EQ(grab.pixelColor(580, 100), curve);
    EXPECT_NE(grab.pixelColor(580, 5), curve);
    EXPECT_NE(grab.pixelColor(580, 5), QmlPageFixture::kBackground) << "the item's own background";

    struct Case {
        double y;
        int band;
    };
    const Case cases[] = { { 0, 1 }, { 124, 1 }, { 126, 0 }, { 249.9, 0 }, { 250, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_TRUE(window->onPressed(Qt::LeftButton, 300, c.y));
        EXPECT_EQ(item.SelectedBand(), c.band);
        const CGlobalLatLongHighlight& highlight = CurrentLatLongHighlight();
        EXPECT_EQ(highlight.source, item.GetProfiles()[static_cast<std::size_t>(c.band)].get());
        EXPECT_NEAR(highlight.latitude, kLat, 0.001);
        EXPECT_GT(highlight.longitude, kLon);
        EXPECT_NE(window->label().indexOf(QStringLiteral("from start")), -1) << window->label().toStdString();
        // The cursor sits on a curve point.
        const auto& polygon = item.GetProfiles()[static_cast<std::size_t>(c.band)]->Polygon();
        EXPECT_TRUE(std::any_of(polygon.begin(), polygon.end() - 2,
            [&item](const QPointF& point) { return point.x() + 1.0 == item.ClickedX(); }));
    }
}

// A route 3 km north over terrain rising 24 m: its curve appears once the
// tiles arrive, the cursor halfway shows 12 m at 1.50 km and highlights the
// middle of the route until a chart tool ends. A change of attributes keeps
// the curve; the route's deletion takes its band.
TEST_F(ProfileItem, ARouteProfileCompletesItselfAndFollowsItsRoute)
{
    COverlayRoute* route = RouteAtOffsets(kLat, kLon, { { 0, 0 }, { 0, 3000 } });
    const double south = route->waypoints.front()->latitude;
    const double north = route->waypoints.back()->latitude;
    ServeTerrain(south, north, 24.0);
    // 201 samples at 3 pixels each: sample 100 lies at x 300.5.
    CDisplayProfileItem& item = ItemOfSize(603, 130);
    item.AddProfile(std::make_unique<CRouteElevationProfile>(item, *route));
    const COverlayProfile& profile = *item.GetProfiles().front();
    EXPECT_TRUE(profile.Polygon().empty()) << "no tiles yet: flat";
    const auto& samples = static_cast<const CRouteElevationProfile&>(profile).Samples();
    ASSERT_TRUE(WaitUntil([&] {
        return !profile.Polygon().empty() && std::fabs(samples[100].height - 12.0) < 0.2
            && std::fabs(samples.back().height - 24.0) < 0.2;
    }));
    ASSERT_EQ(profile.CurvePointCount(), 201);
    EXPECT_DOUBLE_EQ(Right(profile), 601.0);

    EXPECT_TRUE(window->onPressed(Qt::LeftButton, 302.5, 60));
    EXPECT_DOUBLE_EQ(window->clickedX(), 301.5) << "on the curve point";
    EXPECT_EQ(window->label().toStdString(), "12m\n1.50 km");
    const CGlobalLatLongHighlight& highlight = CurrentLatLongHighlight();
    EXPECT_NEAR(highlight.latitude, (south + north) / 2, 5e-5);
    EXPECT_EQ(highlight.source, &profile);

    // The chart tools move the cursor to a waypoint's distance.
    SetProfileHighlight(*route, 750.0, 3000.0);
    EXPECT_DOUBLE_EQ(window->clickedX(), 601.0 * 0.25 + 1.0);
    COverlayTool::EndActiveTool();
    EXPECT_FALSE(CurrentLatLongHighlight().IsSet());
    EXPECT_EQ(CurrentLatLongHighlight().latitude, -99.0);
    EXPECT_EQ(window->clickedX(), -1.0);

    const std::vector<QPointF> curve = profile.Polygon();
    route->NotifyChanged(COverlayObject::kAttributesChanged);
    ASSERT_EQ(item.GetProfiles().size(), 1u);
    EXPECT_EQ(item.GetProfiles().front()->Polygon(), curve);

    MarkManager().DeleteRoute(route);
    EXPECT_TRUE(item.GetProfiles().empty());
    EXPECT_FALSE(window->interactive());
}

// Without length there is nothing to divide: a track whose points all lie
// at one place, a route of one place followed or highlighted, a press on
// a window of no height.
TEST_F(ProfileItem, NothingOfNoLengthOrHeightGivesACurveOrCursor)
{
    ServeTerrain(kLat, kLat + 0.01, 10.0);
    CDisplayProfileItem& item = ItemOfSize(600, 250);
    COverlayTrack& track = TrackManager().AddTrack(TrackManager().NewTrack());
    for (int i = 0; i < 20; ++i)
        track.AddPoint(MakePoint(kLat, kLon, 1e9 + 20.0 * i, 10.0f + static_cast<float>(i)), false);
    COverlayRoute* route = RouteAtOffsets(kLat, kLon, { { 0, 0 }, { 0, 2 } });
    item.AddProfile(std::make_unique<CTrackAltitudeProfile>(item, track));
    item.AddProfile(std::make_unique<CTrackSpeedProfile>(item, track));
    item.AddProfile(std::make_unique<CRouteElevationProfile>(item, *route));
    for (const auto& profile : item.GetProfiles()) {
        EXPECT_TRUE(profile->Polygon().empty());
        EXPECT_TRUE(AllFinite(*profile));
    }
    for (const double y : { 10.0, 125.0, 240.0 }) {
        EXPECT_TRUE(window->onPressed(Qt::LeftButton, 300, y));
        EXPECT_EQ(item.ClickedX(), -1.0);
        EXPECT_FALSE(CurrentLatLongHighlight().IsSet());
    }

    SetProfileHighlight(*route, 0.0, 0.0);
    EXPECT_EQ(item.ClickedX(), -1.0);
    CDataGotoMark navigation;
    navigation.route = route;
    Listener<CDataGotoMark>::Publish(navigation);
    EXPECT_EQ(item.RouteMarkX(), -1.0);

    window->SetGeometry(0, 0, 600, 0);
    EXPECT_FALSE(window->onPressed(Qt::LeftButton, 300, 0));
    EXPECT_EQ(item.SelectedBand(), -1);
}

// A resize redraws the curves only once its paints have stopped for 100 ms,
// at the last size.
TEST_F(ProfileItem, CurvesFollowTheLastSizeAfterTheResize)
{
    CDisplayProfileItem& item = ItemOfSize(600, 250);
    item.AddProfile(std::make_unique<CTrackAltitudeProfile>(item, RisingTrack()));
    const COverlayProfile& profile = *item.GetProfiles().front();
    ASSERT_DOUBLE_EQ(Right(profile), 598.0);
    QImage image(600, 250, QImage::Format_ARGB32);
    for (const double width : { 500.0, 400.0, 300.0 }) {
        QPainter painter(&image);
        item.Draw(painter, width, 250);
    }
    EXPECT_DOUBLE_EQ(Right(profile), 598.0) << "not while resizing";
    ASSERT_TRUE(WaitUntil([&] { return Right(profile) != 598.0; }));
    EXPECT_DOUBLE_EQ(Right(profile), 298.0);
}

// A track split in its first section keeps its profile, which follows the
// track and not the sections that moved to the split part; the profile
// goes with the track however that goes. A change of the split part, a
// resize or a press afterwards touches nothing of it (AddressSanitizer).
TEST_F(ProfileItem, ATrackProfileFollowsItsTrackThroughASplitAndGoesWithIt)
{
    struct Case {
        const char* what;
        void (*destroy)(COverlayTrack& first);
    };
    const Case cases[] = {
        { "deleted, its tombstone purged",
            [](COverlayTrack& first) {
                TrackManager().DeleteTrack(first);
                TrackManager().Purge();
            } },
        { "erased after a cloud sync",
            [](COverlayTrack& first) {
                TrackManager().EraseTracksIf([&first](const COverlayTrack& track) { return &track == &first; });
            } },
        { "every track discarded", [](COverlayTrack&) { TrackManager().DiscardAll(); } },
    };
    CDisplayProfileItem& item = ItemOfSize(600, 250);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverlayTrack& track = RisingTrack(150);
        ASSERT_GE(track.Sections().size(), 3u);
        item.AddProfile(std::make_unique<CTrackAltitudeProfile>(item, track));
        COverlayTrack& split = TrackManager().SplitTrack(track, track.Sections().front().get(), 10);
        const std::uint64_t splitSerial = split.Serial();
        ASSERT_EQ(item.GetProfiles().size(), 1u);
        const auto& profile = static_cast<const CTrackAltitudeProfile&>(*item.GetProfiles().front());
        EXPECT_EQ(&profile.Subject(), &track);
        ASSERT_FALSE(profile.Samples().empty());
        EXPECT_NEAR(profile.Samples().back().distance, track.GetDistance(), 1.0) << "what is left of the track";

        c.destroy(track);
        EXPECT_TRUE(item.GetProfiles().empty());
        EXPECT_FALSE(window->interactive());
        if (TrackManager().FindTrack(splitSerial))
            split.NotifyChanged(COverlayObject::kGeometryChanged);
        QImage image(500, 250, QImage::Format_ARGB32);
        QPainter painter(&image);
        item.Draw(painter, 500, 250);
        // The rebuild after the resize comes and goes.
        WaitUntil([] { return false; }, 3 * CDisplayProfileItem::kRebuildDelayMs);
        EXPECT_FALSE(window->onPressed(Qt::LeftButton, 300, 100));
        TrackManager().DiscardAll();
    }
}

TEST_F(ProfileItem, TheMenuRemovesTheChosenProfileOrHidesThemAll)
{
    RecordedMenus menus;
    CDisplayProfileItem& item = ItemOfSize(600, 250);
    const auto entries = [&] {
        std::vector<std::string> texts;
        for (const TreeViewNode* child : menus.menus.back()->root.children)
            texts.push_back(child->text);
        return texts;
    };
    EXPECT_FALSE(item.onRightClick(10, 10));
    EXPECT_TRUE(menus.menus.empty()) << "an empty item offers nothing";

    COverlayTrack& track = RisingTrack();
    item.AddProfile(std::make_unique<CTrackAltitudeProfile>(item, track));
    EXPECT_TRUE(window->onPressed(Qt::RightButton, 10, 10));
    EXPECT_EQ(entries(), std::vector<std::string> { "Hide" });

    item.AddProfile(std::make_unique<CTrackSpeedProfile>(item, track));
    const COverlayProfile* bottom = item.GetProfiles().front().get();
    EXPECT_TRUE(window->onPressed(Qt::RightButton, 10, 10));
    EXPECT_EQ(item.SelectedBand(), 1);
    EXPECT_EQ(entries(), (std::vector<std::string> { "Remove profile", "Hide All" }));
    menus.Entry("Remove profile")->activate();
    ASSERT_EQ(item.GetProfiles().size(), 1u);
    EXPECT_EQ(item.GetProfiles().front().get(), bottom) << "the top band went";
    EXPECT_EQ(item.SelectedBand(), -1);

    item.AddProfile(std::make_unique<CTrackSpeedProfile>(item, track));
    EXPECT_TRUE(window->onPressed(Qt::RightButton, 10, 10));
    menus.Entry("Hide All")->activate();
    EXPECT_TRUE(item.GetProfiles().empty());
    EXPECT_FALSE(window->interactive());
}

// The sheets' requests go to the current page's profile item, or to a new
// one across the top of the page about 120 pixels high.
TEST_F(ProfileItem, ARequestAddsAProfileItemToTheCurrentPageWhenItHasNone)
{
    struct Case {
        std::uint32_t unitsHigh; // 8 rows an inch
        int pixelsHigh;
        bool shown;
        std::int32_t rows;
    };
    const Case cases[] = {
        { 320, 750, true, 4 }, // cells of 30 pixels
        { 63, 750, true, 1 }, // of 150
        { 320, 750, false, 1 }, // not laid out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        QmlPageFixture page(640, c.unitsHigh, 640, c.pixelsHigh);
        if (c.shown)
            page.Attach();
        InstallProfileItem({
            [&page]() -> CDisplayView::CItem* {
                std::int64_t best = std::numeric_limits<std::int64_t>::min();
                const CDisplayView::CItemSettings* largest
                    = page.page->FindLargestItemOfType(CDisplayProfileItem::kTypeId, best);
                return largest ? page.page->Arrangement().FindItem(*largest) : nullptr;
            },
            [&page] { return page.page; },
        });
        COverlayTrack& track = RisingTrack();
        ProfileRequests().showSpeed(track);
        ProfileRequests().showAltitude(track);
        const auto& settings = page.page->Arrangement().Settings();
        ASSERT_EQ(settings.size(), 2u - c.shown) << "one item, reused while shown";
        const CDisplayView::CItemSettings& added = *settings.front();
        EXPECT_EQ(added.GetTypeId(), CDisplayProfileItem::kTypeId);
        EXPECT_EQ(added.row, 0);
        EXPECT_EQ(added.column, 0);
        EXPECT_EQ(added.height, c.rows);
        EXPECT_EQ(added.width, page.page->Arrangement().Columns());
        EXPECT_EQ(added.layer, 6);
        CDisplayProfileItem* item = CDisplayProfileItem::Current();
        if (!c.shown) {
            EXPECT_EQ(page.page->Arrangement().FindItem(added), nullptr);
            continue;
        }
        ASSERT_EQ(item, page.page->Arrangement().FindItem(added));
        EXPECT_EQ(item->GetProfiles().size(), 2u);
        EXPECT_NE(dynamic_cast<const CTrackSpeedProfile*>(item->GetProfiles().front().get()), nullptr);
        TrackManager().DiscardAll();
        EXPECT_TRUE(item->GetProfiles().empty()) << "they go with their track";
    }
}

} // namespace
