#pragma once

#include "shell/VtHwnd.h"

#include <string>

class COverlayRoute;

// Online route optimisation: a route's waypoints go to the directions
// service with a travel mode, and the reply's road or path route replaces
// them. One undo slot keeps the route optimised last with its waypoints as
// they were, for "Revert to original", until the route's waypoints are
// edited otherwise. One optimisation runs at a time.
// User-interface thread only.

// The travel modes the service knows.
inline constexpr const char* kTravelWalking = "walking";
inline constexpr const char* kTravelBicycling = "bicycling";
inline constexpr const char* kTravelDriving = "driving";

// Sends the route's waypoints (those kept in the slot when the route is the
// slot's) and returns at once. The route is refused with a "Problem" box
// when longer than 500 km or of more than 10 waypoints; a route of fewer
// than 2 waypoints, or any route while a request runs, is left alone.
// While the request runs the route is hidden and empty, its waypoints in
// the slot (the files write them in its place), and the busy indicator
// shows "Online route optimization". A failure puts the waypoints back and
// shows what went wrong; success keeps them in the slot for the revert.
void StartRouteOptimisation(VT_HWND window, const std::string& mode, COverlayRoute& route);

// Gives the slot's route its waypoints back and empties the slot; "Problem"
// for any other route. Nothing while a request runs.
void RevertRouteOptimisation(VT_HWND window, COverlayRoute& route);

// Whether the route is the one in the undo slot.
bool IsRouteOptimised(const COverlayRoute* route);
// Whether a request is under way.
bool IsRouteOptimisationRunning();

// Ends a request under way, its reply ignored, giving the route its
// waypoints back; forgets the slot. For the end of the run (before the
// files are saved) and for removing everything.
void AbandonRouteOptimisation();
