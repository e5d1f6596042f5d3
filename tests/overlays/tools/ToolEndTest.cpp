// A tool ends with its object, its point on the screen and its view, and
// touches nothing of itself after (run under AddressSanitizer too).

#include "overlays/marks/OverlayRoute.h"
#include "overlays/tracks/OverlayTrack.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tools/ToolTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace tooltest;
using ostrel::test::MakePoint;
using ostrel::test::MarkAt;
using ostrel::test::RouteThrough;

// A tool is placed while the view paints, so the pan alone would leave it active; the paint after
// it is what lets the tool find its point gone.
void PanAndPaint(ToolView& map, double dx, double dy)
{
    map.view.Pan(dx, dy);
    map.Paint();
}

TEST(ToolEnds, EachToolEndsWithItsObjectOrItsViewAndLeavesItsItemBehindNothing)
{
    enum Object { Mark, Waypoint, Track };
    struct Case {
        const char* what;
        Object object;
        // The view is passed as the owning pointer by reference, so a case can destroy the view
        // itself. Of mark and track only the one the case's object calls for is set; the other is
        // null.
        std::function<void(std::unique_ptr<ToolView>& map, COverlayMark* mark, COverlayTrack* track)> end;
    };
    const Case cases[] = {
        { "mark deleted", Mark, [](auto&, COverlayMark* mark, auto) { MarkManager().DeleteMark(mark); } },
        { "route deleted", Waypoint, [](auto&, COverlayMark* mark, auto) { MarkManager().DeleteRoute(mark->route); } },
        { "everything removed", Mark, [](auto&, auto, auto) { MarkManager().DeleteAll(); } },
        { "track deleted", Track, [](auto&, auto, COverlayTrack* track) { TrackManager().DeleteTrack(*track); } },
        // The chart moves the point off the screen: placing ends the tool.
        { "mark panned away", Mark, [](auto& map, auto, auto) { PanAndPaint(*map, 5000, 0); } },
        { "track panned away", Track, [](auto& map, auto, auto) { PanAndPaint(*map, 0, 5000); } },
        { "view closed", Waypoint, [](std::unique_ptr<ToolView>& map, auto, auto) { map.reset(); } },
        { "track view closed", Track, [](std::unique_ptr<ToolView>& map, auto, auto) { map.reset(); } },
    };
    for (const Case& c : cases) {
        // World and view are new for each case, and the world is declared first so that it is
        // destroyed last: its destructor ends a tool still active and deletes the objects once the
        // view is gone.
        ToolWorld world;
        auto map = std::make_unique<ToolView>();
        COverlayMark* mark = nullptr;
        COverlayTrack* track = nullptr;
        if (c.object == Track) {
            track = &TrackManager().AppendNewTrack("T3");
            for (int i = 0; i < 100; ++i)
                track->AddPoint(MakePoint(kMapLat, kMapLon + i * 1e-4), false);
            // The points were added without notice, so this one call announces all hundred. The
            // first lies at the map's centre, where the click goes.
            track->NotifyChanged(COverlayObject::kGeometryChanged);
        } else if (c.object == Waypoint) {
            mark = RouteThrough({ { kMapLat, kMapLon }, { kMapLat + 0.002, kMapLon } })->waypoints.front().get();
        } else {
            mark = MarkAt(kMapLat, kMapLon, "M");
        }
        // The view last painted in its constructor, before the object existed.
        map->Paint();
        map->Click(map->ScreenOf(kMapLat, kMapLon));
        // Without these two checks a tool that never started would pass the null checks below.
        ASSERT_NE(COverlayTool::Active(), nullptr) << c.what;
        ASSERT_NE(FakeToolItem::Current(), nullptr) << c.what;
        c.end(map, mark, track);
        EXPECT_EQ(COverlayTool::Active(), nullptr) << c.what;
        EXPECT_EQ(FakeToolItem::Current(), nullptr) << c.what;
        // Status() first delivers the queued texts, so one the ending tool left in the queue would
        // show up here.
        EXPECT_EQ(world.Status(), "") << c.what;
        if (map) {
            // The view goes on without it.
            map->Paint();
            map->DragFrom(map->ScreenOf(kMapLat, kMapLon), 30, 0);
        }
    }
}

} // namespace
