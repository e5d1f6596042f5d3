/*
 * Connects the marks and routes to the code around them. InstallMarkServices fills a table of
 * callbacks, each of which fetches the mark manager when it runs, and sets up a listener that
 * turns navigation updates into the autopilot feed's target. LoadMarksAndRoutes and
 * SaveMarksAndRoutes pass the file work to the same manager, the first with timing and a log line.
 */
#include "overlays/marks/MarkServices.h"

#include "charts/view/ChartViewServices.h"
#include "charts/view/QuickChartView.h"
#include "core/geo/NoValue.h"
#include "core/text/StringUtils.h"
#include "instruments/feeds/AutopilotFeed.h"
#include "instruments/targets/TargetMark.h"
#include "overlays/marks/MarkManager.h"

#include <QDebug>

#include <chrono>

namespace {

// Hands every navigation update to the autopilot sentence.
class CAutopilotLink final : public Listener<CDataGotoMark> {
public:
    void OnUpdate(CDataGotoMark& navigation) override
    {
        const COverlayMark* mark = navigation.target;
        // Without a target the feed gets null, which differs from a missing bearing below: there
        // the feed is not called at all.
        if (!mark) {
            CFeed_AutopilotRMB::Instance().Update(nullptr);
            return;
        }
        // Until a fix gives a bearing there is nothing to steer by.
        if (!IsValidAngle(navigation.bearing))
            return;
        // Lives only for the call below, and its mark pointer is borrowed from the navigation.
        CAutopilotTarget target;
        target.mark = mark;
        target.name = mark->name;
        target.latitude = mark->latitude;
        target.longitude = mark->longitude;
        target.distance = navigation.distance;
        target.bearing = navigation.bearing;
        target.crossTrackError = navigation.crossTrack;
        target.towardsEast = navigation.toTargetX;
        target.towardsNorth = navigation.toTargetY;
        CFeed_AutopilotRMB::Instance().Update(&target);
    }
};

// Deleted objects stay in the lists as tombstones, so size() would count too many: three objects
// with one deleted give 2.
template <typename Objects> std::size_t CountNotDeleted(const Objects& objects)
{
    std::size_t count = 0;
    for (const auto& object : objects)
        count += !object->deleted;
    return count;
}

} // namespace

void InstallMarkServices()
{
    MarkManager();
    // Static, because the listener has to outlive this function to go on receiving updates.
    static CAutopilotLink autopilot;
    SetTargetMarkHandler([](const CTargetMark& request) { MarkManager().PlaceTargetMark(request); });
    MarkServices services;
    services.announceAll
        = [](std::uint32_t state, Listener<COverlayObject>& listener) { MarkManager().AnnounceAll(state, listener); };
    services.addMark = [](CQuickChartView& view, double lat, double lon) { MarkManager().AddMark(&view, lat, lon); };
    services.startRouteAtMark = [](double lat, double lon, const std::string& name, CQuickChartView& view) {
        MarkManager().StartRouteAtMark(lat, lon, name, view, view.Window());
    };
    services.startRouteDrawing = [](VT_HWND window) { MarkManager().StartRouteDrawing(window); };
    SetMarkServices(std::move(services));
}

bool LoadMarksAndRoutes()
{
    const auto start = std::chrono::steady_clock::now();
    CMarkManager& manager = MarkManager();
    const bool loaded = manager.Load();
    // Taken before the counting, so the logged time covers Load alone.
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    const std::size_t marks = CountNotDeleted(manager.GetMarks());
    const std::size_t routes = CountNotDeleted(manager.GetRoutes());
    // Logged even when Load failed, with whatever the lists then hold.
    qInfo("Marks and routes: %zu mark%s and %zu route%s loaded in %.1f ms", marks,
        PluralSuffix(static_cast<long long>(marks)), routes, PluralSuffix(static_cast<long long>(routes)),
        took.count());
    return loaded;
}

bool SaveMarksAndRoutes()
{
    return MarkManager().Save();
}
