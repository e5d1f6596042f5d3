#pragma once

class COverlayMark;
class COverlayRoute;
class COverlayTrack;

// A new track named after the route with "-converted", one point per
// waypoint (no time, altitude 0), added to the track list; the route is
// hidden, touched and published with its waypoints.
COverlayTrack& ConvertRouteToTrack(COverlayRoute& route);

// Squared metres within which "Convert to Route" thins a track's points.
inline constexpr double kTrackToRouteSquaredTolerance = 400.0;

// Appends the track's points to the route as new waypoints from the default
// waypoint, each section thinned with the squared tolerance (m²) in the
// track's frame; the point a section shares with the one before is not
// repeated. The first waypoint added; null for a track without points.
COverlayMark* AppendTrackWaypoints(COverlayTrack& track, double squaredTolerance, COverlayRoute& route);

// A new route named after the track with "-converted", of the track's
// points thinned to 20 m, appended to the routes and published; the track
// is hidden, touched and published. A track without points makes none:
// null, nothing changed.
COverlayRoute* ConvertTrackToRoute(COverlayTrack& track);
