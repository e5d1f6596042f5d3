#pragma once

#include "core/geo/PlaneGeometry.h"
#include "core/geometry/Bounds.h"

#include <cstdint>
#include <string>
#include <vector>

class CChartHeader;

// One installed map as the map list keeps it: the few header facts that
// choosing a map needs. Filled from the chart file's header alone; the
// tile data is never read.
class CChartOutline {
public:
    // Files shorter than this are no charts.
    static constexpr std::uint64_t kMinFileSize = 17832;

    // Fills the entry from the chart file. False (scale key 0) when the
    // file fails any header check.
    bool ReadHeader(const std::string& filePath);
    // Loads the stored outline points again; false when the file cannot be
    // read or is no chart.
    bool ReadOutline();

    // Whether the position lies within the bounds and inside the outline
    // (loaded first when empty). The longitude is taken within 180 degrees
    // of the map's centre, so a map across 180 degrees covers both sides.
    bool Covers(double lat, double lon);
    // Whether the bounds and the box overlap strictly on both axes, the
    // box moved by whole turns to lie around the map's centre.
    bool BoundsOverlap(const CBounds& box) const;
    // The longitude moved by whole turns to within 180 degrees of the centre.
    double NearCentre(double lon) const;

    bool IsValid() const { return scaleKey != 0; }
    bool HasValidBounds() const { return bounds.maxLon > bounds.minLon && bounds.maxLat > bounds.minLat; }

    double scaleKey = 0; // nautical miles per pixel at the centre; 0 while unread
    std::string name; // the header's name, else the path
    std::string path;
    std::string mapType; // levels separated by '|'
    std::uint32_t date = 0; // yyyymmdd of the revision or edition; larger is newer
    std::uint8_t chunked = 0; // the data lies in a companion chunk file
    std::uint32_t flags = 0; // header word 16
    std::uint32_t dataPresent = 0; // 0: the map's data is not on the device yet
    // Set once a download of the whole map has started from the map details.
    std::uint8_t wholeDownload = 0;
    CBounds bounds { 1e300, -1e300, 1e300, -1e300 };
    std::vector<PlanePoint> outline; // (longitude, latitude)

private:
    // Fills the entry from the header.
    bool ReadFrom(const CChartHeader& header);
};
