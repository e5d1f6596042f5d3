#pragma once

#include "core/geo/PlaneGeometry.h"
#include "shell/VtHwnd.h"

#include <functional>
#include <string>
#include <vector>

// The map downloads the route sheet starts: the chunks of a chunked chart
// along a route (`isPolygon` false, a corridor `width` metres wide) or
// inside the area a route encloses (`isPolygon` true, width 0). Points are
// (longitude, latitude); `done` runs once with the outcome. The map store
// installs the handler at start-up; the sheet offers its entries only
// while it is installed.
//
// User-interface thread only.
using DownloadMapForPolylineHandler = std::function<void(VT_HWND owner, const std::string& mapPath,
    const std::vector<PlanePoint>& points, bool isPolygon, double width, std::function<void(bool)> done)>;
void SetDownloadMapForPolylineHandler(DownloadMapForPolylineHandler handler);
const DownloadMapForPolylineHandler& DownloadMapForPolylineHook();
