#pragma once

#include "overlays/marks/OverlayRoute.h"

#include <cstddef>
#include <string>

// The directions service's request and reply, both held in one file.
//
// Request, little-endian: the travel mode as a string of bytes (u32
// length, then the characters), the point count (u32), then each point as
// longitude and latitude (f64 degrees), in route order.
//
// Reply: an XML document "DirectionsResponse" with "status" ("OK" or an
// error, with "error_message"), and a "route" of a "summary" and a first
// "leg": its "start_address", "end_address", "duration"/"text" and its
// "step"s, each with "polyline"/"points" (DecodePolyline) and "maneuver".

// Writes the request body for the waypoints to the file; false when it
// could not be written.
bool WriteDirectionsRequest(
    const std::string& path, const std::string& mode, const COverlayRoute::Waypoints& waypoints);

// Squared metres within which each step's points are thinned to waypoints.
inline constexpr double kDirectionsSquaredTolerance = 256.0;

// The most waypoints a reply may give a route.
inline constexpr std::size_t kMaxDirectionsWaypoints = 20'000;

// Reads the reply into the route, whose waypoints it appends: the route
// takes the summary as its name and "Duration <text>" as its comment; each
// step's points, thinned, replace the route's last waypoint (where the step
// starts), the step's first waypoint named by the maneuver with the icon
// "Flag" in green, the others "None" in black; the first waypoint is named
// by the start address, the last by the end address with the icon "Flag".
// False with the error text for the user: "Corrupt response" for a file
// that is no such document, a step without valid points (a point off the
// globe among them) or of more than
// kMaxDirectionsWaypoints, or steps that give fewer than 2 or more than
// kMaxDirectionsWaypoints waypoints, "Status: "
// with the status and the error message for a status other than "OK"; the
// route's name and comment are then as they were.
bool ParseDirections(const std::string& path, COverlayRoute& route, std::string& error);
