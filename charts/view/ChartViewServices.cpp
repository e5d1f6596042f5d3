/*
 * Keeps the handlers that other libraries install and forwards the chart views' calls to them.
 * Each call tests its handler first, since calling an empty std::function throws. Nothing here
 * takes a lock around installing or calling.
 */
#include "charts/view/ChartViewServices.h"

namespace {

// Function-local statics are built on first use, so a handler can be installed even while other
// files' globals are still being constructed.
MarkServices& Marks()
{
    static MarkServices services;
    return services;
}

OverlayAnnouncer& Tracks()
{
    static OverlayAnnouncer announcer;
    return announcer;
}

FreeMapSearch& FreeMaps()
{
    static FreeMapSearch search;
    return search;
}

} // namespace

void SetMarkServices(MarkServices services)
{
    Marks() = std::move(services);
}

void SetTrackAnnouncer(OverlayAnnouncer announcer)
{
    Tracks() = std::move(announcer);
}

void SetFreeMapSearch(FreeMapSearch search)
{
    FreeMaps() = std::move(search);
}

void AnnounceAllMarks(std::uint32_t changeState, Listener<COverlayObject>& listener)
{
    if (Marks().announceAll)
        Marks().announceAll(changeState, listener);
}

void AnnounceAllTracks(std::uint32_t changeState, Listener<COverlayObject>& listener)
{
    if (Tracks())
        Tracks()(changeState, listener);
}

void AddMark(CQuickChartView& view, double lat, double lon)
{
    if (Marks().addMark)
        Marks().addMark(view, lat, lon);
}

void StartRouteAtMark(double lat, double lon, const std::string& name, CQuickChartView& view)
{
    if (Marks().startRouteAtMark)
        Marks().startRouteAtMark(lat, lon, name, view);
}

void StartRouteDrawing(VT_HWND window)
{
    if (Marks().startRouteDrawing)
        Marks().startRouteDrawing(window);
}

void FindBestFreeMap(double lat, double lon, std::function<void(const std::string& name)> done)
{
    // Without a search, `done` runs before this returns, so callers must be ready for an immediate
    // answer.
    if (FreeMaps())
        FreeMaps()(lat, lon, std::move(done));
    else
        done({});
}
