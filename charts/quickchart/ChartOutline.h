#pragma once

#include <vector>

class CChartHeader;
class CChartGeoref;

// A point of a chart outline, in degrees.
struct ChartOutlinePoint {
    double longitude = 0;
    double latitude = 0;
};

// The outline of a chart as (longitude, latitude) points with the datum
// shift added: the stored outline points, each longitude wrapped to within
// 180 degrees of the chart centre's, or the four converted corners of the
// chart when it stores none.
std::vector<ChartOutlinePoint> BuildChartOutline(const CChartHeader& header, const CChartGeoref& georef);
