/*
 * Checks what the mark tool shows and when it opens: its label, the status text, the profile
 * highlight, the action sheet behind its button, and the area in which a mark can be hit. The
 * tests click on a painted chart to make a tool active and then read the current FakeToolItem, or
 * build a CMarkTool directly where only the label matters. Position fixes and profile highlights
 * reach the code through shared listeners and handlers. The last test covers selecting an object
 * for a view and the record of the view last worked in.
 */
#include "overlays/tools/MarkTool.h"

#include "charts/drawing/DrawingHelpers.h"
#include "core/units/PositionFormat.h"
#include "instruments/ownship/OwnShipData.h"
#include "overlays/base/ProfileHighlight.h"
#include "overlays/marks/IconCache.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tools/ChartTools.h"
#include "overlays/tracks/OverlayTrack.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tools/ToolTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/RecordedMenus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace tooltest;
using ostrel::test::MarkAt;
using ostrel::test::RouteThrough;

// Two waypoints 0.42 NM apart at 030°T.
constexpr double kFirstLat = 52.0;
constexpr double kFirstLon = 5.0;
// The step north is 0.36 minutes, or 0.36 NM. The step east is 0.34 minutes, which at 52° shrinks
// by the cosine to 0.21 NM. Together they give 0.42 NM at about 30°.
constexpr double kSecondLat = 52.0060357;
constexpr double kSecondLon = 5.0057142;

// A missing item is reported as a failure and gives an empty label, so the calling test goes on
// without using a null pointer.
std::string LabelOfTool()
{
    EXPECT_NE(FakeToolItem::Current(), nullptr);
    return FakeToolItem::Current() ? FakeToolItem::Current()->Label() : std::string();
}

TEST(MarkTool, WaypointsShowTheirLegFromTheReferenceAndTheDistanceFromTheStart)
{
    ToolWorld world;
    ToolView map;
    // Each highlight is kept as text with both distances rounded, and the clearing as "cleared",
    // so the last event can be compared directly.
    std::vector<std::string> highlights;
    SetProfileHighlightHandlers({ [&highlights](const CSyncable& object, double distance, double total) {
                                     highlights.push_back(object.name + " " + std::to_string(std::lround(distance))
                                         + " of " + std::to_string(std::lround(total)));
                                 },
        [&highlights] { highlights.push_back("cleared"); } });
    COverlayRoute* route = RouteThrough({ { kFirstLat, kFirstLon }, { kSecondLat, kSecondLon } }, "R1");
    COverlayMark* first = route->waypoints.front().get();
    COverlayMark* second = route->waypoints.back().get();
    map.Paint();

    map.Click(map.ScreenOf(kSecondLat, kSecondLon));
    ASSERT_TRUE(COverlayTool::IsEditingMark(*second));
    // The second waypoint measures from the one before it, and for a route of one leg the distance
    // from the start is the same as the leg.
    EXPECT_EQ(LabelOfTool(), "R1P2\n 0.42 NM 030°T\nFrom start: 0.42 NM");
    EXPECT_EQ(world.Status(), "Route R1\nTotal distance: 0.42 NM");
    EXPECT_EQ(world.interactiveRequests, 1);
    // The tool edits a waypoint, but the object reported as edited is its route.
    EXPECT_EQ(ActiveToolEditedObject(), route);
    ASSERT_FALSE(highlights.empty());
    // 0.42 NM is 778 metres, and the last waypoint lies at the full length of the route.
    EXPECT_EQ(highlights.back(), "R1 778 of 778") << "the profile shows the waypoint";

    // The first waypoint measures from the second, the bearing turned round.
    map.Click(map.ScreenOf(kFirstLat, kFirstLon));
    ASSERT_TRUE(COverlayTool::IsEditingMark(*first));
    // There is no waypoint before the first, so it uses the next one. The bearing still reads 030°
    // and not 210°, and the line with the distance from the start is left out.
    EXPECT_EQ(LabelOfTool(), "R1P1\n 0.42 NM 030°T");
    EXPECT_EQ(FakeToolItem::Made(), 2);
    COverlayTool::EndActiveTool();
    // Ending the tool also takes the highlight off the profile.
    EXPECT_EQ(highlights.back(), "cleared");
    // The handlers refer to the local list, so they are removed before it goes.
    SetProfileHighlightHandlers({});
}

TEST(MarkTool, LongNamesAreCutAtTheirThirtyFirstCharacter)
{
    struct Case {
        std::string name;
        std::string firstLine;
    };
    // "é" is the 28th character, two bytes.
    const std::string start = std::string(27, 'a').append("\xC3\xA9");
    // The first name has 30 characters and stays whole, although it takes 31 bytes. The second has
    // 31 characters and is cut to its first 28 with three dots, so the count goes by characters
    // and the cut does not split the "é".
    const Case cases[] = {
        { start + "bc", start + "bc" },
        { start + "bcd", start + "..." },
    };
    ToolWorld world;
    ToolView map;
    for (const Case& c : cases) {
        COverlayRoute* route = RouteThrough({ { kFirstLat, kFirstLon }, { kSecondLat, kSecondLon } });
        route->waypoints.back()->name = c.name;
        // The tool is not made active here; its label can be built without an item.
        CMarkTool tool(map.view, *route->waypoints.back());
        const std::string label = tool.BuildLabel();
        // Only the part before the first line break is the name. The leg follows on the next
        // lines.
        EXPECT_EQ(label.substr(0, label.find('\n')), c.firstLine) << c.name;
    }
}

TEST(MarkTool, AMarkWithoutAFixShowsItsPositionUntilTheFirstFix)
{
    ToolWorld world;
    ToolView map;
    COverlayMark* mark = MarkAt(kSecondLat, kSecondLon, "Buoy");
    map.Paint();
    map.Click(map.ScreenOf(kSecondLat, kSecondLon));
    ASSERT_TRUE(COverlayTool::IsEditingMark(*mark));
    EXPECT_EQ(ActiveToolEditedObject(), mark);
    // The expected text comes from the formatter in use, so the test holds for whichever position
    // format is set.
    std::string position;
    g_units->positionFormat->Format(kSecondLat, kSecondLon, position);
    EXPECT_EQ(LabelOfTool(), "Buoy\n" + position);

    CDataGPSPosition fix;
    fix.latitude = kFirstLat;
    fix.longitude = kFirstLon;
    fix.fixType = CDataGPSPosition::kGPSFix;
    // Publishing the fix is enough to renew the label of the open tool. The fix lies at the first
    // point and the mark at the second, hence the same 0.42 NM at 030°.
    Listener<CDataGPSPosition>::Publish(fix);
    EXPECT_EQ(LabelOfTool(), "Buoy\n 0.42 NM 030°T");
    EXPECT_EQ(world.Status(), "") << "a standalone mark sets no status";
}

TEST(MarkTool, TheItemsButtonOpensTheSheetOfTheObjectAtTheTool)
{
    for (const double ratio : { 1.0, 2.0 }) {
        ToolWorld world(ratio);
        ToolView map;
        ostrel::test::RecordedMenus menus;
        COverlayRoute* route = RouteThrough({ { kFirstLat, kFirstLon }, { kSecondLat, kSecondLon } }, "R1");
        map.Paint();
        const PlanePoint at = map.ScreenOf(kSecondLat, kSecondLon);
        map.Click(at);
        COverlayTool::Active()->OpenActionSheet();
        ASSERT_EQ(menus.menus.size(), 1u);
        EXPECT_NE(menus.Entry("Edit Waypoint"), nullptr);
        EXPECT_EQ(menus.menus.back()->title, route->waypoints.back()->name);
        EXPECT_EQ(menus.windows.back().item, &map.item);
        // The chart position is in chart pixels and the window's in item pixels, so the sheet
        // opens at the position divided by the ratio.
        EXPECT_NEAR(menus.windows.back().x, at.x / ratio, 1e-3);
        EXPECT_NEAR(menus.windows.back().y, at.y / ratio, 1e-3);
    }
}

// A mark answers anywhere on its drawn icon, not only near the foot of its
// pole, and wins over a track under it, also one whose tool is open.
TEST(MarkTool, AMarkAnswersOnItsWholeIconAndBeforeATrackUnderIt)
{
    // No track, a track that runs under the mark, or such a track whose own tool is already open.
    enum class Track { kNone, kUnder, kInspected };
    struct Case {
        const char* what;
        PointerInputKind input;
        bool onFlag; // else at the foot
        Track track;
    };
    const Case cases[] = {
        { "foot, mouse", PointerInputKind::Mouse, false, Track::kNone },
        { "flag, mouse", PointerInputKind::Mouse, true, Track::kNone },
        { "flag, touch", PointerInputKind::Touch, true, Track::kNone },
        { "foot on a track", PointerInputKind::Mouse, false, Track::kUnder },
        { "flag on a track", PointerInputKind::Touch, true, Track::kUnder },
        { "foot on the inspected track", PointerInputKind::Mouse, false, Track::kInspected },
        { "flag on the inspected track", PointerInputKind::Mouse, true, Track::kInspected },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolWorld world;
        world.input = c.input;
        ToolView map;
        COverlayTrack* track = nullptr;
        if (c.track != Track::kNone) {
            track = &TrackManager().AppendNewTrack("Wake");
            // Forty points run from west to east in steps of 0.0002°. The point with i = 20 lies
            // exactly at the mark, 20 steps being the 0.004° by which the track starts to its
            // west.
            for (int i = 0; i < 40; ++i)
                track->AddPoint(
                    ostrel::test::MakePoint(kMapLat, kMapLon - 0.004 + i * 2e-4, 1'700'000'000.0 + i), false);
            track->NotifyChanged(COverlayObject::kGeometryChanged);
        }
        COverlayMark* mark = MarkAt(kMapLat, kMapLon, "On the wake");
        map.Paint();
        const PlanePoint foot = map.ScreenOf(kMapLat, kMapLon);
        if (c.track == Track::kInspected) {
            // Forty pixels to the west there is track but no mark, so this tap opens the track's
            // tool.
            map.Tap(c.input, { foot.x - 40.0, foot.y });
            ASSERT_TRUE(COverlayTool::IsInspectingTrack(*track));
        }

        PlanePoint at = foot;
        if (c.onFlag) {
            // The corner of the icon farthest from its anchor, 2 pixels in.
            const CachedIcon& icon = mark->GetIconPixmap();
            ASSERT_FALSE(icon.pixmap.isNull());
            double width = 0.0;
            double height = 0.0;
            GetPixmapLogicalSize(icon.pixmap, width, height);
            // The hotspot is the offset of the anchor from the icon's top left corner, and the
            // anchor is drawn at the foot.
            const double left = foot.x - icon.hotspot.x;
            const double top = foot.y - icon.hotspot.y;
            // Takes the side away from the hotspot. With a width of 32 and a hotspot at 6, the
            // icon would reach from 6 left of the foot to 26 right of it, and the tap would go 24
            // to the right.
            at.x = icon.hotspot.x > width / 2 ? left + 2.0 : left + width - 2.0;
            at.y = icon.hotspot.y > height / 2 ? top + 2.0 : top + height - 2.0;
            // Closer to the foot the tap could be answered by the radius around the anchor, and
            // the case would say nothing about the icon.
            ASSERT_GT(std::hypot(at.x - foot.x, at.y - foot.y), 15.0) << "beyond the touch radius";
        }
        map.Tap(c.input, at);
        EXPECT_TRUE(COverlayTool::IsEditingMark(*mark));
    }
}

TEST(ChosenFromAList, MarksAndRoutesRecordTheViewAndARouteWithoutWaypointsDeclines)
{
    ToolWorld world;
    ToolView map;
    // With no waypoint to open, the selection is refused, and the view must not be recorded
    // either.
    COverlayRoute* empty = RouteThrough({}, "R2");
    EXPECT_FALSE(empty->OnSelect(map.view));
    EXPECT_EQ(COverlayTool::LastWorkedView(), nullptr);

    COverlayRoute* route = RouteThrough({ { kFirstLat, kFirstLon }, { kSecondLat, kSecondLon } }, "R1");
    EXPECT_TRUE(route->OnSelect(map.view));
    EXPECT_EQ(COverlayTool::LastWorkedView(), &map.view);
    {
        // Selecting in a second view moves the record there. That view ends with this block, and
        // the record then becomes empty and does not fall back to the first view.
        ToolView other;
        EXPECT_TRUE(MarkAt(kFirstLat, kFirstLon, "Harbour")->OnSelect(other.view));
        EXPECT_EQ(COverlayTool::LastWorkedView(), &other.view);
    }
    EXPECT_EQ(COverlayTool::LastWorkedView(), nullptr) << "the view went";
}

} // namespace
