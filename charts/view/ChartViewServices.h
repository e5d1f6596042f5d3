#pragma once

#include "core/channels/Listener.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <string>

class COverlayObject;
class CQuickChartView;

// What the chart views ask of the libraries above them: the marks, routes
// and tracks, and the map store. Each library installs its handlers at
// start-up; until then a call does nothing (a free-map search ends without
// a map).

// Sends every existing object, with the change state, to the one listener.
using OverlayAnnouncer = std::function<void(std::uint32_t changeState, Listener<COverlayObject>& listener)>;

// The mark and route manager's services.
struct MarkServices {
    // Every mark not deleted and each waypoint of every route not deleted.
    OverlayAnnouncer announceAll;
    // A new mark from the default mark at the position.
    std::function<void(CQuickChartView& view, double lat, double lon)> addMark;
    // A new route whose first waypoint is at the position; route drawing goes on from there.
    std::function<void(double lat, double lon, const std::string& name, CQuickChartView& view)> startRouteAtMark;
    // Tap-by-tap drawing of a new route.
    std::function<void(VT_HWND window)> startRouteDrawing;
};
void SetMarkServices(MarkServices services);

// The track manager's: every section of every track.
void SetTrackAnnouncer(OverlayAnnouncer announcer);

// The map store's search for the best free map at a position; `done` gets
// the map's download name, or an empty text when there is none.
using FreeMapSearch = std::function<void(double lat, double lon, std::function<void(const std::string& name)> done)>;
void SetFreeMapSearch(FreeMapSearch search);

// The calls, for the chart views.
void AnnounceAllMarks(std::uint32_t changeState, Listener<COverlayObject>& listener);
void AnnounceAllTracks(std::uint32_t changeState, Listener<COverlayObject>& listener);
void AddMark(CQuickChartView& view, double lat, double lon);
void StartRouteAtMark(double lat, double lon, const std::string& name, CQuickChartView& view);
void StartRouteDrawing(VT_HWND window);
void FindBestFreeMap(double lat, double lon, std::function<void(const std::string& name)> done);
