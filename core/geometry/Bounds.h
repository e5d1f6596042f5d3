#pragma once

// A latitude/longitude box in degrees. An empty box has its minimums above
// its maximums, so that the first point included sets all four.
struct CBounds {
    double minLon = 1e9;
    double maxLon = -1e9;
    double minLat = 1e9;
    double maxLat = -1e9;

    bool IsEmpty() const { return minLon > maxLon || minLat > maxLat; }

    void Include(double lat, double lon)
    {
        minLon = lon < minLon ? lon : minLon;
        maxLon = lon > maxLon ? lon : maxLon;
        minLat = lat < minLat ? lat : minLat;
        maxLat = lat > maxLat ? lat : maxLat;
    }
};
