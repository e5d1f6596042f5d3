/*
 * Drives the real track tool through a chart view: a click on a track starts it, a drag moves it
 * along the points, and the painted image shows the inspected track. Each test creates the
 * ToolWorld before the ToolView, so that the item factory and services are there for the view and
 * outlast it, then adds the track and reads the result from the active tool, the fake item and the
 * status text. Every test runs at pixel ratios 1 and 2.
 */
#include "overlays/tools/ChartTools.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackSection.h"
#include "platform/Clock.h"
#include "tests/overlays/tools/ToolTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace tooltest;
using ostrel::test::MakePoint;

// "T3": 130 points due east along the map's middle, 14 m apart: sections
// of 64, 64 and 4 points.
COverlayTrack& EastwardTrack()
{
    COverlayTrack& track = TrackManager().AppendNewTrack("T3");
    // Point 50 falls on the map's centre, as 50 * 2e-4 = 0.01.
    for (int i = 0; i < 130; ++i)
        track.AddPoint(MakePoint(kMapLat, kMapLon - 0.01 + i * 2e-4, 1'700'000'000.0 + i), false);
    // White, so that the halo shows as darker pixels beside the line.
    track.colour = QColor(255, 255, 255);
    track.NotifyChanged(COverlayObject::kGeometryChanged);
    return track;
}

PlanePoint ScreenOfPoint(ToolView& map, const COverlayTrack& track, int section, int index)
{
    // The index counts within the section. Neighbouring sections share a point, so index 7 of
    // section 1 is point 63 + 7 = 70 of the track.
    const TrackPoint& point = track.Sections()[static_cast<std::size_t>(section)]->Point(index);
    return map.ScreenOf(point.latitude, point.longitude);
}

class TrackTools : public ::testing::TestWithParam<double> { };

TEST_P(TrackTools, ATapInspectsTheNearestPointAndADragSlidesAlongTheTrack)
{
    const double ratio = GetParam();
    ToolWorld world(ratio);
    ToolView map;
    COverlayTrack& track = EastwardTrack();
    map.Paint();

    const PlanePoint tenth = ScreenOfPoint(map, track, 0, 10);
    map.Click({ tenth.x, tenth.y + 3 });
    ASSERT_TRUE(COverlayTool::IsInspectingTrack(track));
    // The reference is used again after the drag, so the drag has to move this tool and not
    // replace it.
    const COverlayTool& tool = *COverlayTool::Active();
    EXPECT_EQ(tool.EditedTrackSection(), track.Sections()[0].get());
    EXPECT_EQ(tool.InspectedPointIndex(), 10);
    EXPECT_EQ(ActiveToolEditedObject(), &track);
    EXPECT_EQ(COverlayTool::LastTrackView(), &map.view);
    double fromStart = 0.0;
    EXPECT_EQ(FakeToolItem::Current()->Label(), track.GetPointInfoText(track.Sections()[0].get(), 10, fromStart));
    std::string distance;
    g_units->FormatDistanceWithUnit(static_cast<float>(track.GetDistance()), distance);
    EXPECT_EQ(world.Status(), "Track: T3 (" + FormatDate(track.created) + ")\nDistance: " + distance);

    // Into the next section; the release snaps the item onto the point.
    const PlanePoint seventieth = ScreenOfPoint(map, track, 1, 7);
    map.DragFrom(tenth, seventieth.x - tenth.x, 4);
    EXPECT_EQ(tool.EditedTrackSection(), track.Sections()[1].get());
    EXPECT_EQ(tool.InspectedPointIndex(), 7);
    EXPECT_EQ(FakeToolItem::Current()->Label(), track.GetPointInfoText(track.Sections()[1].get(), 7, fromStart));
    // Item positions are view pixels divided by the ratio; 60 is half the fake item's width of
    // 120, which centres it on the point.
    EXPECT_NEAR(FakeToolItem::Current()->position.x, seventieth.x / ratio - 60, 1e-6);
    EXPECT_NEAR(FakeToolItem::Current()->position.y, seventieth.y / ratio - 38, 1e-6);
}

TEST_P(TrackTools, TheInspectedTrackIsDrawnWithAHalo)
{
    const double ratio = GetParam();
    ToolWorld world(ratio);
    ToolView map;
    COverlayTrack& track = EastwardTrack();
    const PlanePoint first = ScreenOfPoint(map, track, 0, 0);
    // Taken before the click, so the two images differ only by what the inspection draws.
    const QImage plain = PaintSettled(map.view, map.width, map.height);
    map.Click(first);
    ASSERT_TRUE(COverlayTool::IsInspectingTrack(track));
    const QImage inspected = PaintSettled(map.view, map.width, map.height);

    // A column far from the tool's marker: darker just beside the line.
    const int x = static_cast<int>(ScreenOfPoint(map, track, 1, 0).x);
    // The track runs due east, so the row of its first point serves for the other column too.
    const int line = static_cast<int>(std::lround(first.y));
    int darker = 0;
    for (int y = 0; y < map.height; ++y) {
        if (inspected.pixel(x, y) == plain.pixel(x, y))
            continue;
        EXPECT_LE(std::abs(y - line), 3 * ratio) << "row " << y;
        EXPECT_LT(qGray(inspected.pixel(x, y)), qGray(plain.pixel(x, y))) << "row " << y;
        ++darker;
    }
    // Without a least count the loop would also pass when no halo is drawn.
    EXPECT_GE(darker, 2);
}

INSTANTIATE_TEST_SUITE_P(Ratios, TrackTools, ::testing::Values(1.0, 2.0));

} // namespace
