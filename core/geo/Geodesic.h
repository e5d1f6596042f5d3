#pragma once

// Distance and bearing between two positions along the WGS84 geodesic, the
// shortest path on the ellipsoid: exact at any range, where a local flat
// frame errs by percents and degrees beyond a few hundred miles.

// Metres and the initial bearing at the first position, degrees true in
// [0, 360). Positions in degrees; NaN results for latitudes beyond +-90.
void GeodesicDistanceAndBearing(
    double latitude1, double longitude1, double latitude2, double longitude2, double& metres, double& bearing);
