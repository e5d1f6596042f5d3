#pragma once

// Lengths on the WGS84 ellipsoid, for distances the flat local frame gets
// wrong: long steps, high latitudes, steps across 180 degrees.

// The length in metres of the shortest path between two positions
// (degrees); NaN when a latitude lies beyond +-90 or a value is not finite.
double GeodesicDistance(double latitude1, double longitude1, double latitude2, double longitude2);
