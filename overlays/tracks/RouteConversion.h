#pragma once

class COverlayRoute;
class COverlayTrack;

// A new track named after the route with "-converted", one point per
// waypoint (no time, altitude 0), added to the track list; the route is
// hidden, touched and published with its waypoints.
COverlayTrack& ConvertRouteToTrack(COverlayRoute& route);
