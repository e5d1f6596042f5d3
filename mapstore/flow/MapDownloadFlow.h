#pragma once

#include "core/geo/PlaneGeometry.h"
#include "shell/ProgressDialogData.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CQuickChart;

// Takes a request to download a chunked chart along a route, inside an
// area or whole to a running chunk download with a progress dialog, and
// back to the caller: it opens the chart, checks that its chunk file can be
// written, learns the size of a whole map and asks when the device lacks
// the space, shows the progress dialog (the size and free space in its
// message), keeps the computer awake and closes the open charts while the
// download runs; once the dialog has closed it reopens them, fetches the
// map's associated file and releases the chart.
//
// One download at a time. `done` runs exactly once: true only when the
// download ran to its end without being cancelled or failing; every
// refusal (a busy flow, no chart, a map that is never downloaded whole, a
// chunk file that cannot be written, a "No" to the space question, no
// dialog) releases the chart and reports false. The busy indicator shows
// from the request until the dialog or a question shows or the request is
// refused. User-interface thread only.
class CMapDownloadFlow {
public:
    using Completion = std::function<void(bool ok)>;
    // Free bytes on the volume of a path (below 1 when unknown).
    using FreeSpace = std::function<std::int64_t(const std::string& path)>;

    explicit CMapDownloadFlow(FreeSpace freeSpace);
    CMapDownloadFlow(const CMapDownloadFlow&) = delete;
    CMapDownloadFlow& operator=(const CMapDownloadFlow&) = delete;

    // The chunks along a route (`isPolygon` false; a corridor `width`
    // metres wide) or inside an area (`isPolygon` true, width 0); points
    // are (longitude, latitude).
    void DownloadMapForPolyline(VT_HWND owner, const std::string& mapPath, const std::vector<PlanePoint>& points,
        bool isPolygon, double width, Completion done);
    // Every chunk of the map.
    void DownloadWholeActivatedMap(VT_HWND owner, const std::string& mapPath, Completion done);

    // Whether a request is under way (until its completion has run).
    bool IsRunning() const { return m_running; }

private:
    enum class Kind { Route, Area, Whole };

    void Begin(VT_HWND owner, const std::string& mapPath, Kind kind, Completion done);
    void OnChartOpen(CQuickChart* chart, bool opened);
    void AfterRouteActivation();
    void AfterSize(std::int64_t size);
    void ShowDialogAndStart();
    void OnDialogClosed();
    // Ends the request with false, releasing the chart.
    void Refuse();
    void End(bool ok);
    void EndBusyOnce();
    void ResetProgress();

    const FreeSpace m_freeSpace;
    // Guarded: the window may go while the chart opens or the size is asked.
    VT_HWND m_owner;
    std::string m_mapPath;
    Kind m_kind = Kind::Whole;
    std::vector<PlanePoint> m_points;
    double m_width = 0;
    Completion m_done;
    CQuickChart* m_chart = nullptr; // one reference, held until the end
    CProgressDialogData m_progress;
    std::string m_message; // the dialog's, and the running download's title
    bool m_running = false;
    bool m_awaitingChart = false;
    bool m_busy = false;
};

// The program's flow, on the device's free space.
CMapDownloadFlow& MapDownloadFlow();
void DownloadMapForPolyline(VT_HWND owner, const std::string& mapPath, const std::vector<PlanePoint>& points,
    bool isPolygon, double width, CMapDownloadFlow::Completion done);
void DownloadWholeActivatedMap(VT_HWND owner, const std::string& mapPath, CMapDownloadFlow::Completion done);

// Offers the program's flow to the route sheets; once, at start-up.
void InstallMapDownloadFlow();
