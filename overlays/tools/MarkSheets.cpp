// The action sheets of marks and routes: a standalone mark's, and a
// waypoint's with its route's operations.

#include "charts/maplist/ChartList.h"
#include "charts/view/QuickChartView.h"
#include "core/geo/ElevationData.h"
#include "core/geo/GeoTables.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkSettings.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/routing/RouteOptimisation.h"
#include "overlays/tools/MapDownloadRequests.h"
#include "overlays/tools/ProfileRequests.h"
#include "overlays/tools/SheetActions.h"
#include "overlays/tracks/RouteConversion.h"
#include "shell/ActionSheetMenu.h"
#include "shell/DoneButton.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenLink.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

// Another route's end this near a route's end offers to join them.
constexpr double kJoinRadiusPixels = 20.0;
// The corridor a map is downloaded along a route, in chart pixels.
constexpr double kDownloadCorridorPixels = 3000.0;

// An action on a standalone mark, run only while the mark lasts.
std::function<void()> OnMark(COverlayMark* mark, std::function<void(COverlayMark&)> action)
{
    return [mark, action = std::move(action)] {
        if (MarkManager().Contains(mark))
            action(*mark);
    };
}

// An action on a route, run only while the route lasts.
std::function<void()> OnRoute(COverlayRoute* route, std::function<void(COverlayRoute&)> action)
{
    return [route, action = std::move(action)] {
        if (MarkManager().Contains(route))
            action(*route);
    };
}

// An action on a waypoint of a route, run only while both last and the
// waypoint is still the route's.
std::function<void()> OnWaypoint(
    COverlayRoute* route, COverlayMark* waypoint, std::function<void(COverlayRoute&, COverlayMark&)> action)
{
    return [route, waypoint, action = std::move(action)] {
        CMarkManager& manager = MarkManager();
        if (manager.Contains(route) && manager.Contains(waypoint) && waypoint->route == route)
            action(*route, *waypoint);
    };
}

void AddOpenLink(CMenuTree& menu, const std::string& link)
{
    if (IsWebLink(link))
        menu.AddFunc("Open Link", [link] { OpenLink(link); });
}

void DeleteMarkAsked(COverlayMark& mark)
{
    if (DeletesWithoutAsking(mark)) {
        MarkManager().DeleteMark(&mark);
        return;
    }
    AskToDelete("Delete Mark", DeleteQuestion(mark.name, mark.locked),
        OnMark(&mark, [](COverlayMark& asked) { MarkManager().DeleteMark(&asked); }));
}

void DeleteRouteAsked(COverlayRoute& route)
{
    if (DeletesWithoutAsking(route)) {
        MarkManager().DeleteRoute(&route);
        return;
    }
    AskToDelete("Delete route", DeleteQuestion(route.name, route.locked),
        OnRoute(&route, [](COverlayRoute& asked) { MarkManager().DeleteRoute(&asked); }));
}

void DeleteWaypointAsked(COverlayRoute& route, COverlayMark& waypoint)
{
    AskToDelete("Delete Waypoint", DeleteQuestion(waypoint.name, waypoint.locked),
        OnWaypoint(&route, &waypoint, [](COverlayRoute&, COverlayMark& asked) { MarkManager().DeleteMark(&asked); }));
}

// A new route from the mark, drawn on in the view last worked in; an
// unlocked mark becomes its first waypoint.
void CreateRouteAt(COverlayMark& mark)
{
    IOverlayView* view = COverlayTool::LastWorkedView();
    if (!view)
        return;
    const std::string name = mark.name;
    MarkManager().StartRouteAtMark(mark.latitude, mark.longitude, name, *view, SheetWindow());
    if (!mark.locked && MarkManager().Contains(&mark))
        MarkManager().DeleteMark(&mark);
}

// The route whose first waypoint (`toStart`), else last, lies nearest to
// the waypoint within 20 pixels of the chart view last worked in.
COverlayRoute* RouteToJoin(const COverlayRoute& route, const COverlayMark& waypoint, bool toStart)
{
    const CQuickChartView* view = LastWorkedChartView();
    if (!view)
        return nullptr;
    return FindJoinCandidate(MarkManager().GetRoutes(), route, { waypoint.latitude, waypoint.longitude },
        ViewPixelsInMetres(*view, kJoinRadiusPixels), [toStart](const COverlayRoute& candidate) {
            std::optional<EndPosition> end;
            if (!candidate.waypoints.empty()) {
                const COverlayMark& mark = toStart ? *candidate.waypoints.front() : *candidate.waypoints.back();
                end = EndPosition { mark.latitude, mark.longitude };
            }
            return end;
        });
}

// Joins the routes when both last and neither is locked.
void JoinRoutesChosen(COverlayRoute* destination, COverlayRoute* source)
{
    CMarkManager& manager = MarkManager();
    if (manager.Contains(destination) && manager.Contains(source) && !destination->locked && !source->locked)
        manager.JoinRoutes(*destination, *source);
}

void AddJoinRoute(CMenuTree& menu, COverlayRoute& route, COverlayMark& waypoint, bool first, bool last)
{
    COverlayRoute* other = nullptr;
    if (last)
        other = RouteToJoin(route, waypoint, true);
    else if (first)
        other = RouteToJoin(route, waypoint, false);
    if (!other)
        return;
    COverlayRoute* self = &route;
    menu.AddFunc("Join Route", [self, other, last] {
        if (last)
            JoinRoutesChosen(self, other);
        else
            JoinRoutesChosen(other, self);
    });
}

const char* const kOptimiseHint = "Note: The routing algorithm has limited knowledge of walking and cycling "
                                  "trails. Use \"Revert\" if it does not route along the desired path";

// Optimises the route for the travel mode, or reverts it for none, after
// ending a route drawing; the first time, the hint comes first.
void OptimiseChosen(COverlayRoute& route, VT_HWND window, const char* mode)
{
    MarkManager().EndRouteDrawing();
    CMarkSettings& settings = MarkSettings();
    if (!settings.optimizeRouteTip) {
        MessageBoxHint(window, kOptimiseHint);
        settings.optimizeRouteTip = true;
        SaveMarkSettings();
    }
    if (mode)
        StartRouteOptimisation(window, mode, route);
    else
        RevertRouteOptimisation(window, route);
}

// The revert for the route optimised last, the travel modes for any other;
// none while an optimisation runs.
void AddOptimiseEntries(CMenuTree& menu, COverlayRoute* route, VT_HWND window)
{
    if (IsRouteOptimisationRunning())
        return;
    if (IsRouteOptimised(route)) {
        menu.AddFunc("Route Operations:Optimize route:Revert to original",
            OnRoute(route, [window](COverlayRoute& reverted) { OptimiseChosen(reverted, window, nullptr); }));
        return;
    }
    const std::pair<const char*, const char*> modes[] = {
        { "Route Operations:Optimize route:For Walking", kTravelWalking },
        { "Route Operations:Optimize route:For Cycling", kTravelBicycling },
        { "Route Operations:Optimize route:For Driving", kTravelDriving },
    };
    for (const auto& [entry, mode] : modes) {
        menu.AddFunc(entry, OnRoute(route, [window, mode = mode](COverlayRoute& optimised) {
            OptimiseChosen(optimised, window, mode);
        }));
    }
}

// The installed map's entry of the chart open in the chart view last
// worked in, when that chart is a chunked one; else null.
const CChartOutline* ChunkedMapWorkedIn()
{
    const CQuickChartView* view = LastWorkedChartView();
    CChartList* list = CChartList::Instance();
    if (!view || !list)
        return nullptr;
    const std::string path = view->GetCurrentMapPath();
    const CChartOutline* map = path.empty() ? nullptr : list->AddMap(path, 0);
    return map && map->chunked ? map : nullptr;
}

// Hands the route to the map store's download: along a corridor of 3000
// pixels of the map worked in, or the area the route encloses.
void DownloadMapOfRoute(VT_HWND window, const COverlayRoute& route, bool enclosed)
{
    const DownloadMapForPolylineHandler& download = DownloadMapForPolylineHook();
    const CQuickChartView* view = LastWorkedChartView();
    const CChartOutline* map = ChunkedMapWorkedIn();
    if (!download || !view || !map)
        return;
    std::vector<PlanePoint> points;
    route.WaypointPositions(points);
    const double width = enclosed ? 0.0 : map->scaleKey * kDownloadCorridorPixels * kMetresPerNauticalMile;
    download(window, view->GetCurrentMapPath(), points, enclosed, width, [](bool) {});
}

void onDownloadAlongRoute(VT_HWND window, COverlayRoute& route)
{
    DownloadMapOfRoute(window, route, false);
}

void onDownloadEnclosed(VT_HWND window, COverlayRoute& route)
{
    DownloadMapOfRoute(window, route, true);
}

void AddDownloadEntries(CMenuTree& menu, COverlayRoute* route, VT_HWND window)
{
    if (!DownloadMapForPolylineHook() || !ChunkedMapWorkedIn())
        return;
    menu.AddFunc("Route Operations:Download map along route",
        OnRoute(route, [window](COverlayRoute& along) { onDownloadAlongRoute(window, along); }));
    menu.AddFunc("Route Operations:Download enclosed map",
        OnRoute(route, [window](COverlayRoute& around) { onDownloadEnclosed(window, around); }));
}

void ShowMarkSheet(COverlayMark& mark, VT_HWND window)
{
    COverlayMark* subject = &mark;
    auto menu = std::make_unique<CMenuTree>(mark.name, subject);
    if (mark.gotoActive)
        menu->AddFunc("Cancel Navigation", [] { MarkManager().CancelNavigation(); });
    else
        menu->AddFunc("Go-To", OnMark(subject, [](COverlayMark& target) { MarkManager().GotoMark(&target); }));
    if (COverlayTool::LastWorkedView())
        menu->AddFunc("Create Route", OnMark(subject, CreateRouteAt));
    menu->AddFunc(
        "Edit Mark", OnMark(subject, [window](COverlayMark& edited) { edited.EditMarkProperties(window, {}); }));
    AddOpenLink(*menu, mark.link);
    const bool show = !mark.IsVisible();
    menu->AddFunc(show ? "Show Mark" : "Hide Mark", OnMark(subject, [show](COverlayMark& shown) {
        shown.SetVisible(show);
        shown.NotifyChanged(COverlayObject::kGeometryChanged);
    }));
    const bool lock = !mark.locked;
    menu->AddFunc(lock ? "Lock Mark" : "Unlock Mark", OnMark(subject, [lock](COverlayMark& locked) {
        locked.SetLocked(lock);
        locked.NotifyChanged(COverlayObject::kGeometryChanged);
    }));
    menu->AddFunc("Save Mark As", OnMark(subject, [](COverlayMark& saved) {
        COverlayMark* exported = &saved;
        OfferGpxSave(saved.name,
            [exported]() -> const CSyncable* { return MarkManager().Contains(exported) ? exported : nullptr; });
    }));
    menu->AddFunc("Delete Mark", Appearance::kCaution, OnMark(subject, DeleteMarkAsked));
    CMenuTree::ShowPopup(std::move(menu), window);
}

void ShowWaypointSheet(COverlayRoute& route, COverlayMark& waypoint, VT_HWND window)
{
    COverlayRoute* owner = &route;
    COverlayMark* subject = &waypoint;
    const bool first = route.waypoints.front().get() == subject;
    const bool last = route.waypoints.back().get() == subject;
    const bool navigating = waypoint.gotoActive || route.following;
    auto menu = std::make_unique<CMenuTree>(waypoint.name, subject);
    if (navigating)
        menu->AddFunc("Cancel Navigation", [] { MarkManager().CancelNavigation(); });
    else
        menu->AddFunc(
            "Follow Route", OnRoute(owner, [](COverlayRoute& followed) { MarkManager().FollowRoute(&followed); }));
    menu->AddFunc("Edit Route", OnRoute(owner, [window](COverlayRoute& edited) { edited.EditProperties(window, {}); }));
    menu->AddFunc("Edit Waypoint", OnWaypoint(owner, subject, [window](COverlayRoute&, COverlayMark& edited) {
        edited.EditMarkProperties(window, {});
    }));
    if (MZElevationData::Shared() && ProfileRequests().showElevation)
        menu->AddFunc("Route Profile", OnRoute(owner, [](COverlayRoute& profiled) {
            if (const auto& show = ProfileRequests().showElevation)
                show(profiled);
        }));
    menu->AddFunc(
        "Route Operations:Reverse route", OnRoute(owner, [](COverlayRoute& reversed) { reversed.Reverse(); }));
    AddOptimiseEntries(*menu, owner, window);
    menu->AddFunc("Route Operations:Convert to Track",
        OnRoute(owner, [](COverlayRoute& converted) { ConvertRouteToTrack(converted); }));
    AddDownloadEntries(*menu, owner, window);
    if (!navigating)
        menu->AddFunc("Waypoint Operations:Go-To",
            OnWaypoint(owner, subject, [](COverlayRoute&, COverlayMark& target) { MarkManager().GotoMark(&target); }));
    menu->AddFunc(last ? "Waypoint Operations:Add Waypoints" : "Waypoint Operations:Insert Waypoint",
        OnWaypoint(owner, subject,
            [](COverlayRoute& drawn, COverlayMark& after) { MarkManager().ContinueRouteAfter(drawn, after); }));
    if (!first && !last)
        menu->AddFunc("Waypoint Operations:Split Route", [owner, subject] {
            RunDoneButtonAction();
            OnWaypoint(owner, subject,
                [](COverlayRoute& split, COverlayMark& at) { MarkManager().SplitRouteAt(split, at); })();
        });
    AddOpenLink(*menu, waypoint.link);
    AddJoinRoute(*menu, route, waypoint, first, last);
    menu->AddFunc(
        "Waypoint Operations:Delete Waypoint", Appearance::kCaution, OnWaypoint(owner, subject, DeleteWaypointAsked));
    const bool show = !route.IsVisible();
    menu->AddFunc(show ? "Show Route" : "Hide Route", OnRoute(owner, [show](COverlayRoute& shown) {
        shown.SetVisible(show);
        shown.NotifyChanged(COverlayObject::kGeometryChanged);
    }));
    const bool unlock = waypoint.locked || route.locked;
    menu->AddFunc(unlock ? "Unlock Route" : "Lock Route", OnRoute(owner, [unlock](COverlayRoute& locked) {
        locked.SetLocked(!unlock);
        if (unlock) {
            for (const auto& each : locked.waypoints)
                each->SetLocked(false);
        }
        locked.NotifyChanged(COverlayObject::kGeometryChanged);
    }));
    menu->AddFunc("Save Route As", OnRoute(owner, [](COverlayRoute& saved) {
        COverlayRoute* exported = &saved;
        OfferGpxSave(saved.name,
            [exported]() -> const CSyncable* { return MarkManager().Contains(exported) ? exported : nullptr; });
    }));
    menu->AddFunc("Delete Route", Appearance::kCaution, OnRoute(owner, DeleteRouteAsked));
    CMenuTree::ShowPopup(std::move(menu), window);
}

} // namespace

void COverlayMark::onMenuDown(VT_HWND window)
{
    SetSheetWindow(window);
    if (route && !route->waypoints.empty())
        ShowWaypointSheet(*route, *this, window);
    else if (!route)
        ShowMarkSheet(*this, window);
}

void COverlayRoute::onMenuDown(VT_HWND window)
{
    if (!waypoints.empty())
        waypoints.back()->onMenuDown(window);
}
