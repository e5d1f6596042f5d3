/*
 * Turns a route's waypoints into track points, and a track's thinned points into waypoints. Both
 * conversions build a new object, publish its geometry after the last point is in, then hide,
 * touch and publish the source, which keeps its points. AppendTrackWaypoints does the copying from
 * a track and publishes nothing, so its caller has to.
 */
#include "overlays/tracks/RouteConversion.h"

#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tracks/TrackManager.h"

COverlayTrack& ConvertRouteToTrack(COverlayRoute& route)
{
    CTrackManager& manager = TrackManager();
    COverlayTrack& track = manager.AddTrack(manager.NewTrack());
    track.name = route.name + "-converted";
    for (const auto& waypoint : route.waypoints) {
        TrackPoint point;
        point.latitude = waypoint->latitude;
        point.longitude = waypoint->longitude;
        point.altitude = 0.0f;
        track.AddPoint(point, false);
    }
    track.NotifyChanged(COverlayObject::kGeometryChanged);
    route.SetVisible(false);
    route.Touch();
    route.NotifyChanged(COverlayObject::kAttributesChanged);
    return track;
}

COverlayMark* AppendTrackWaypoints(COverlayTrack& track, double squaredTolerance, COverlayRoute& route)
{
    if (!track.EnsureLocalFrame())
        return nullptr;
    COverlayMark* first = nullptr;
    bool later = false;
    for (const auto& section : track.Sections()) {
        const std::vector<TrackPoint> points = section->ThinnedPoints(track.Frame(), squaredTolerance);
        // Neighbouring sections share a point, so after the first section that gave points the
        // copy starts at index 1: sections thinned to 3 and 4 points add 3 + 3 = 6 waypoints.
        for (std::size_t i = later ? 1 : 0; i < points.size(); ++i) {
            std::unique_ptr<COverlayMark> waypoint = MarkManager().NewWaypoint();
            waypoint->latitude = points[i].latitude;
            waypoint->longitude = points[i].longitude;
            waypoint->route = &route;
            route.waypoints.push_back(std::move(waypoint));
            if (!first)
                first = route.waypoints.back().get();
        }
        later = later || !points.empty();
    }
    return first;
}

COverlayRoute* ConvertTrackToRoute(COverlayTrack& track)
{
    auto made = std::make_unique<COverlayRoute>();
    made->name = track.name + "-converted";
    // The route is owned locally until it has waypoints, so a track without points returns here
    // with the route list untouched.
    if (!AppendTrackWaypoints(track, kTrackToRouteSquaredTolerance, *made))
        return nullptr;
    COverlayRoute& route = MarkManager().AppendRoute(std::move(made));
    route.NotifyChanged(COverlayObject::kGeometryChanged);
    track.SetVisible(false);
    track.Touch();
    track.NotifyChanged(COverlayObject::kAttributesChanged);
    return &route;
}
