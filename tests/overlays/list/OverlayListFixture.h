#pragma once

#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"

#include <memory>
#include <string>

namespace ostrel::test {

// The marks, routes and tracks the overlay list is tried on, near 52 N 5 E:
// names that order differently by text and by number, categories two deep,
// a locked mark, a commented one, a hidden track and one without points.
struct OverlayListObjects {
    COverlayMark* mark9 = nullptr;
    COverlayMark* mark10 = nullptr;
    COverlayMark* mark2 = nullptr;
    COverlayMark* mark3 = nullptr; // commented "fish soup"
    COverlayMark* buoy = nullptr; // Trips
    COverlayMark* anchorage = nullptr; // Trips:2023, locked
    COverlayRoute* r1 = nullptr;
    COverlayRoute* fishingRun = nullptr; // Trips:2023
    COverlayTrack* t1 = nullptr; // hidden
    COverlayTrack* t2 = nullptr;
    COverlayTrack* t3 = nullptr; // no points
    COverlayTrack* t4 = nullptr; // Marks:Sub
};

inline COverlayTrack* TrackThrough(const std::string& name, const std::vector<TrackPoint>& points)
{
    auto made = std::make_unique<COverlayTrack>();
    made->name = name;
    AddPoints(*made, points);
    return &TrackManager().AddTrack(std::move(made));
}

// Fills the managers, which the caller keeps clean (CleanManagers).
inline OverlayListObjects MakeOverlayListObjects()
{
    OverlayListObjects made;
    made.mark9 = MarkAt(52.010, 5.010, "Mark 9");
    made.mark10 = MarkAt(52.020, 5.020, "Mark 10");
    made.mark2 = MarkAt(52.030, 5.030, "mark 2");
    made.mark3 = MarkAt(52.040, 5.040, "Mark 3");
    made.mark3->comment = "fish soup";
    made.buoy = MarkAt(52.050, 5.050, "Buoy FISH");
    made.buoy->category = "Trips";
    made.anchorage = MarkAt(52.060, 5.060, "Anchorage");
    made.anchorage->category = "Trips:2023";
    made.anchorage->locked = true;
    made.r1 = RouteThrough({ { 52.0, 5.0 }, { 52.1, 5.1 } }, "R1");
    made.fishingRun = RouteThrough({ { 52.0, 5.2 }, { 52.01, 5.21 } }, "Fishing run");
    made.fishingRun->category = "Trips:2023";
    made.t1 = TrackThrough("T1", { MakePoint(52.0, 5.0, 100), MakePoint(52.2, 5.2, 200) });
    made.t1->SetVisible(false);
    made.t2 = TrackThrough("T2", { MakePoint(52.0, 5.0, 100), MakePoint(52.01, 5.01, 200) });
    made.t3 = TrackThrough("T3", {});
    made.t4 = TrackThrough("T4", { MakePoint(52.3, 5.3, 100), MakePoint(52.31, 5.31, 200) });
    made.t4->category = "Marks:Sub";
    return made;
}

} // namespace ostrel::test
