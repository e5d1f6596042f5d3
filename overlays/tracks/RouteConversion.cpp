#include "overlays/tracks/RouteConversion.h"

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
