#pragma once

class COverlayMark;
class COverlayRoute;
class IOverlayView;
struct OverlayPointer;

// A tap on the route being drawn: a waypoint there (the mark tool on it
// for touch input), the active tool ended first. The new waypoint.
COverlayMark* InsertTappedWaypoint(COverlayRoute& route, IOverlayView& view, const OverlayPointer& tap);
