/*
 * Builds a chart's outline in degrees with the datum shift applied, from the header's stored
 * points or, without any, from the four chart corners. The georeference must already be
 * initialised from the same header.
 */
#include "charts/quickchart/ChartOutline.h"

#include "charts/quickchart/ChartGeoref.h"
#include "charts/quickchart/ChartHeader.h"

std::vector<ChartOutlinePoint> BuildChartOutline(const CChartHeader& header, const CChartGeoref& georef)
{
    std::vector<ChartOutlinePoint> outline;
    const std::vector<ChartLatLon> stored = header.OutlinePoints();
    const double width = georef.Width();
    const double height = georef.Height();
    if (stored.empty()) {
        const double corners[4][2] = { { 0, 0 }, { width, 0 }, { width, height }, { 0, height } };
        for (const auto& corner : corners) {
            ChartOutlinePoint point;
            georef.PixelToLatLong(corner[0], corner[1], point.latitude, point.longitude);
            outline.push_back(point);
        }
        return outline;
    }
    double centreLatitude = 0;
    double centreLongitude = 0;
    // Stored points carry no shift yet, so they are compared with the unshifted centre. With the
    // centre at 179, a stored -179 becomes 181, which keeps the outline unbroken across the 180
    // degree meridian.
    georef.PixelToLatLongUnshifted(width / 2, height / 2, centreLatitude, centreLongitude);
    outline.reserve(stored.size());
    for (const ChartLatLon& position : stored) {
        double longitude = position.longitude;
        const double difference = longitude - centreLongitude;
        if (difference < -180)
            longitude += 360;
        else if (difference > 180)
            longitude -= 360;
        outline.push_back({ longitude + georef.ShiftLongitude(), position.latitude + georef.ShiftLatitude() });
    }
    return outline;
}
