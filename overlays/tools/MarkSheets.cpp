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
#include "shell/StatusText.h"

#include <cstdint>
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

constexpr const char* kMarkGone = "The mark no longer exists";
constexpr const char* kRouteGone = "The route no longer exists";
// Also shown when the mark still exists but belongs to another route or to none.
constexpr const char* kWaypointGone = "The waypoint no longer exists";

// An action on a standalone mark, found again by its serial when chosen.
std::function<void()> OnMark(const COverlayMark& mark, std::function<void(COverlayMark&)> action)
{
    // The serial goes into the menu entry instead of the reference, because the mark can be
    // deleted while the sheet is open and the reference would then dangle.
    return OnFound<COverlayMark>(
        mark.Serial(), [](std::uint64_t serial) { return MarkManager().FindMark(serial); }, kMarkGone,
        std::move(action));
}

// The same for a route.
std::function<void()> OnRoute(const COverlayRoute& route, std::function<void(COverlayRoute&)> action)
{
    return OnFound<COverlayRoute>(
        route.Serial(), [](std::uint64_t serial) { return MarkManager().FindRoute(serial); }, kRouteGone,
        std::move(action));
}

// The same for a waypoint of a route, run while both last and the waypoint
// is still the route's.
std::function<void()> OnWaypoint(
    const COverlayRoute& route, const COverlayMark& waypoint, std::function<void(COverlayRoute&, COverlayMark&)> action)
{
    // Serials are captured by value and looked up when the entry runs, so a route or waypoint
    // deleted while the sheet is open leads to a status text and not to a dangling reference.
    return [routeSerial = route.Serial(), waypointSerial = waypoint.Serial(), action = std::move(action)] {
        CMarkManager& manager = MarkManager();
        COverlayRoute* owner = manager.FindRoute(routeSerial);
        // The waypoint is sought only once its route is found, so when both have gone the route's
        // message is the one shown.
        COverlayMark* still = owner ? manager.FindMark(waypointSerial) : nullptr;
        if (!owner)
            SetStatusText(kRouteGone);
        else if (!still || still->route != owner)
            SetStatusText(kWaypointGone);
        else
            action(*owner, *still);
    };
}

void AddOpenLink(CMenuTree& menu, const std::string& link)
{
    // The link text is copied into the entry, so opening it needs no lookup and still works after
    // the mark has been deleted.
    if (IsWebLink(link))
        menu.AddFunc("Open Link", [link] { OpenLink(link); });
}

void DeleteMarkAsked(COverlayMark& mark)
{
    if (DeletesWithoutAsking(mark)) {
        MarkManager().DeleteMark(&mark);
        return;
    }
    // The answer may come after the mark has gone, so the confirmed deletion finds it again by
    // serial. When started from the sheet this is the second lookup: one for the menu choice, one
    // for the answer.
    AskToDelete("Delete Mark", DeleteQuestion(mark.name, mark.locked),
        OnMark(mark, [](COverlayMark& asked) { MarkManager().DeleteMark(&asked); }));
}

void DeleteRouteAsked(COverlayRoute& route)
{
    if (DeletesWithoutAsking(route)) {
        MarkManager().DeleteRoute(&route);
        return;
    }
    // As for marks, the route is looked up again once the question has been answered.
    AskToDelete("Delete route", DeleteQuestion(route.name, route.locked),
        OnRoute(route, [](COverlayRoute& asked) { MarkManager().DeleteRoute(&asked); }));
}

void DeleteWaypointAsked(COverlayRoute& route, COverlayMark& waypoint)
{
    // A waypoint is asked about every time; the shortcut that marks and whole routes have does not
    // apply here.
    AskToDelete("Delete Waypoint", DeleteQuestion(waypoint.name, waypoint.locked),
        OnWaypoint(route, waypoint, [](COverlayRoute&, COverlayMark& asked) { MarkManager().DeleteMark(&asked); }));
}

// A new route from the mark, drawn on in the view last worked in; an
// unlocked mark becomes its first waypoint.
void CreateRouteAt(COverlayMark& mark)
{
    IOverlayView* view = COverlayTool::LastWorkedView();
    if (!view)
        return;
    // Copied before the route is started, because the mark is not relied on to exist afterwards
    // and is looked up again by this serial.
    const std::string name = mark.name;
    const std::uint64_t serial = mark.Serial();
    MarkManager().StartRouteAtMark(mark.latitude, mark.longitude, name, *view, SheetWindow());
    // The route was given only a position and a name, so the mark itself is not converted.
    // Deleting an unlocked mark avoids two marks on the same spot; a locked one stays beside the
    // new waypoint.
    if (COverlayMark* still = MarkManager().FindMark(serial); still && !still->locked)
        MarkManager().DeleteMark(still);
}

// The route whose first waypoint (`toStart`), else last, lies nearest to
// the waypoint within 20 pixels of the chart view last worked in.
COverlayRoute* RouteToJoin(const COverlayRoute& route, const COverlayMark& waypoint, bool toStart)
{
    const CQuickChartView* view = LastWorkedChartView();
    if (!view)
        return nullptr;
    // The radius is turned from pixels into metres for this view, so the reach on the ground
    // follows the chart's scale. The callback gives the position of the candidate's end that could
    // meet this waypoint.
    return FindJoinCandidate(MarkManager().GetRoutes(), route, { waypoint.latitude, waypoint.longitude },
        ViewPixelsInMetres(*view, kJoinRadiusPixels), [toStart](const COverlayRoute& candidate) {
            std::optional<EndPosition> end;
            // front() and back() need at least one waypoint, and a route is empty while its
            // optimisation runs; such a candidate yields no position.
            if (!candidate.waypoints.empty()) {
                const COverlayMark& mark = toStart ? *candidate.waypoints.front() : *candidate.waypoints.back();
                end = EndPosition { mark.latitude, mark.longitude };
            }
            return end;
        });
}

// Joins the routes of the serials when both last and neither is locked.
void JoinRoutesChosen(std::uint64_t destinationSerial, std::uint64_t sourceSerial)
{
    CMarkManager& manager = MarkManager();
    COverlayRoute* destination = manager.FindRoute(destinationSerial);
    COverlayRoute* source = manager.FindRoute(sourceSerial);
    // Both routes are looked up when the entry is chosen, not when the sheet is built. A lock on
    // either one leaves both unchanged, without a message.
    if (!destination || !source)
        SetStatusText(kRouteGone);
    else if (!destination->locked && !source->locked)
        manager.JoinRoutes(*destination, *source);
}

void AddJoinRoute(CMenuTree& menu, COverlayRoute& route, COverlayMark& waypoint, bool first, bool last)
{
    COverlayRoute* other = nullptr;
    // The last waypoint looks for another route's start and the first for another route's end, so
    // that both lines run in the same direction. The order of the tests matters for a route of one
    // waypoint, which is first and last at once: only starts are searched for it.
    if (last)
        other = RouteToJoin(route, waypoint, true);
    else if (first)
        other = RouteToJoin(route, waypoint, false);
    if (!other)
        return;
    // The route that comes first along the line is passed as the destination. If A ends near B's
    // start, the sheet of A's last waypoint joins (A, B), and the sheet of B's first waypoint
    // swaps the serials and so also joins (A, B).
    menu.AddFunc("Join Route", [self = route.Serial(), other = other->Serial(), last] {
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
    // The flag is saved whichever choice brought up the hint, so a revert, or a route then refused
    // as too long, uses it up as well.
    if (!settings.optimizeRouteTip) {
        MessageBoxHint(window, kOptimiseHint);
        settings.optimizeRouteTip = true;
        SaveMarkSettings();
    }
    // Both calls return without effect if a request has started since the sheet was built.
    if (mode)
        StartRouteOptimisation(window, mode, route);
    else
        RevertRouteOptimisation(window, route);
}

// The revert for the route optimised last, the travel modes for any other;
// none while an optimisation runs.
void AddOptimiseEntries(CMenuTree& menu, const COverlayRoute& route, VT_HWND window)
{
    if (IsRouteOptimisationRunning())
        return;
    // There is a single undo slot: after optimising route A and then route B, only B is offered
    // the revert, and A gets the travel modes again.
    if (IsRouteOptimised(&route)) {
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
        // The init-capture copies the pointer out of the array, which is gone when the entry runs.
        // The pointer stays valid because it refers to a string literal.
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
    // A view without an open chart gives an empty path, which is not looked up. That case and a
    // chart that is not chunked both end in null, which keeps the download entries off the sheet.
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
    // Checked again although the entries are offered only when the handler and map are there: the
    // chart or the handler may have changed while the sheet was open.
    if (!download || !view || !map)
        return;
    std::vector<PlanePoint> points;
    route.WaypointPositions(points);
    // The scale key is used as nautical miles per chart pixel. A key of 0.001 gives 0.001 * 3000 =
    // 3 nautical miles, which at 1852 metres each makes a corridor 5556 metres wide.
    const double width = enclosed ? 0.0 : map->scaleKey * kDownloadCorridorPixels * kMetresPerNauticalMile;
    // The sheet makes no use of the outcome, but the handler's signature asks for a callback, so
    // an empty one is passed.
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

void AddDownloadEntries(CMenuTree& menu, const COverlayRoute& route, VT_HWND window)
{
    if (!DownloadMapForPolylineHook() || !ChunkedMapWorkedIn())
        return;
    menu.AddFunc("Route Operations:Download map along route",
        OnRoute(route, [window](COverlayRoute& along) { onDownloadAlongRoute(window, along); }));
    menu.AddFunc("Route Operations:Download enclosed map",
        OnRoute(route, [window](COverlayRoute& around) { onDownloadEnclosed(window, around); }));
}

// Labels and the choice of entries are fixed from the mark's state as the sheet opens, while the
// entries that act on the mark find it again by serial when chosen.
void ShowMarkSheet(COverlayMark& mark, VT_HWND window)
{
    auto menu = std::make_unique<CMenuTree>(mark.name, &mark);
    // Cancelling goes to the manager without naming a mark, so it needs no lookup and works even
    // if the mark has gone.
    if (mark.gotoActive)
        menu->AddFunc("Cancel Navigation", [] { MarkManager().CancelNavigation(); });
    else
        menu->AddFunc("Go-To", OnMark(mark, [](COverlayMark& target) { MarkManager().GotoMark(&target); }));
    // CreateRouteAt does nothing without a view to draw in, so the entry is left out then.
    if (COverlayTool::LastWorkedView())
        menu->AddFunc("Create Route", OnMark(mark, CreateRouteAt));
    menu->AddFunc("Edit Mark", OnMark(mark, [window](COverlayMark& edited) { edited.EditMarkProperties(window, {}); }));
    AddOpenLink(*menu, mark.link);
    // The wanted state is captured here and not toggled on choice, so the entry does what its
    // label says even if the visibility has changed in the meantime.
    const bool show = !mark.IsVisible();
    menu->AddFunc(show ? "Show Mark" : "Hide Mark", OnMark(mark, [show](COverlayMark& shown) {
        shown.SetVisible(show);
        shown.NotifyChanged(COverlayObject::kGeometryChanged);
    }));
    // Captured for the same reason as the visibility above.
    const bool lock = !mark.locked;
    menu->AddFunc(lock ? "Lock Mark" : "Unlock Mark", OnMark(mark, [lock](COverlayMark& locked) {
        locked.SetLocked(lock);
        locked.NotifyChanged(COverlayObject::kGeometryChanged);
    }));
    // The save receives a lookup by serial in place of the mark, so a mark deleted before the file
    // is written comes back as null and not as a dangling pointer.
    menu->AddFunc("Save Mark As", OnMark(mark, [](COverlayMark& saved) {
        OfferGpxSave(
            saved.name, [serial = saved.Serial()]() -> const CSyncable* { return MarkManager().FindMark(serial); });
    }));
    menu->AddFunc("Delete Mark", Appearance::kCaution, OnMark(mark, DeleteMarkAsked));
    CMenuTree::ShowPopup(std::move(menu), window);
}

void ShowWaypointSheet(COverlayRoute& route, COverlayMark& waypoint, VT_HWND window)
{
    // front() and back() need a non-empty route, which onMenuDown checks before calling. In a
    // route of one waypoint both flags are true.
    const bool first = route.waypoints.front().get() == &waypoint;
    const bool last = route.waypoints.back().get() == &waypoint;
    // Either a Go-To to this waypoint or the following of its whole route counts. The flag chooses
    // between the cancel and follow entries and also leaves out the waypoint's own Go-To further
    // down.
    const bool navigating = waypoint.gotoActive || route.following;
    auto menu = std::make_unique<CMenuTree>(waypoint.name, &waypoint);
    if (navigating)
        menu->AddFunc("Cancel Navigation", [] { MarkManager().CancelNavigation(); });
    else
        menu->AddFunc(
            "Follow Route", OnRoute(route, [](COverlayRoute& followed) { MarkManager().FollowRoute(&followed); }));
    menu->AddFunc("Edit Route", OnRoute(route, [window](COverlayRoute& edited) { edited.EditProperties(window, {}); }));
    menu->AddFunc("Edit Waypoint", OnWaypoint(route, waypoint, [window](COverlayRoute&, COverlayMark& edited) {
        edited.EditMarkProperties(window, {});
    }));
    // The profile needs both elevation data and an installed handler. The handler is tested again
    // on choice, since it may have been removed while the sheet was open.
    if (MZElevationData::Shared() && ProfileRequests().showElevation)
        menu->AddFunc("Route Profile", OnRoute(route, [](COverlayRoute& profiled) {
            if (const auto& show = ProfileRequests().showElevation)
                show(profiled);
        }));
    menu->AddFunc(
        "Route Operations:Reverse route", OnRoute(route, [](COverlayRoute& reversed) { reversed.Reverse(); }));
    AddOptimiseEntries(*menu, route, window);
    menu->AddFunc("Route Operations:Convert to Track",
        OnRoute(route, [](COverlayRoute& converted) { ConvertRouteToTrack(converted); }));
    AddDownloadEntries(*menu, route, window);
    if (!navigating)
        menu->AddFunc("Waypoint Operations:Go-To",
            OnWaypoint(route, waypoint, [](COverlayRoute&, COverlayMark& target) { MarkManager().GotoMark(&target); }));
    // One call serves both labels: after the last waypoint new points extend the route, after any
    // other they go in between.
    menu->AddFunc(last ? "Waypoint Operations:Add Waypoints" : "Waypoint Operations:Insert Waypoint",
        OnWaypoint(route, waypoint,
            [](COverlayRoute& drawn, COverlayMark& after) { MarkManager().ContinueRouteAfter(drawn, after); }));
    // At either end there would be nothing on one side to split off, so in a route of four only
    // the second and third waypoints offer this.
    if (!first && !last) {
        menu->AddFunc("Waypoint Operations:Split Route",
            [split = OnWaypoint(
                 route, waypoint, [](COverlayRoute& cut, COverlayMark& at) { MarkManager().SplitRouteAt(cut, at); })] {
                // The Done button's action runs before the split. The split then looks up the
                // route and waypoint by serial, so it copes if that action has removed either of
                // them.
                RunDoneButtonAction();
                split();
            });
    }
    AddOpenLink(*menu, waypoint.link);
    AddJoinRoute(*menu, route, waypoint, first, last);
    menu->AddFunc(
        "Waypoint Operations:Delete Waypoint", Appearance::kCaution, OnWaypoint(route, waypoint, DeleteWaypointAsked));
    const bool show = !route.IsVisible();
    menu->AddFunc(show ? "Show Route" : "Hide Route", OnRoute(route, [show](COverlayRoute& shown) {
        shown.SetVisible(show);
        shown.NotifyChanged(COverlayObject::kGeometryChanged);
    }));
    // A lock on the route or on this waypoint turns the entry into an unlock; a lock on another
    // waypoint does not count. Unlocking also clears each waypoint's own lock. Locking calls only
    // the route's SetLocked, and CMarkTool treats a waypoint as locked when its route is.
    const bool unlock = waypoint.locked || route.locked;
    menu->AddFunc(unlock ? "Unlock Route" : "Lock Route", OnRoute(route, [unlock](COverlayRoute& locked) {
        locked.SetLocked(!unlock);
        if (unlock) {
            for (const auto& each : locked.waypoints)
                each->SetLocked(false);
        }
        // Sent after the route and its waypoints have been changed, so that listeners read the
        // finished state.
        locked.NotifyChanged(COverlayObject::kGeometryChanged);
    }));
    menu->AddFunc("Save Route As", OnRoute(route, [](COverlayRoute& saved) {
        OfferGpxSave(
            saved.name, [serial = saved.Serial()]() -> const CSyncable* { return MarkManager().FindRoute(serial); });
    }));
    menu->AddFunc("Delete Route", Appearance::kCaution, OnRoute(route, DeleteRouteAsked));
    CMenuTree::ShowPopup(std::move(menu), window);
}

} // namespace

void COverlayMark::onMenuDown(VT_HWND window)
{
    // Set before a sheet opens, because an action chosen later, such as CreateRouteAt, asks for
    // the sheet's window.
    SetSheetWindow(window);
    // A waypoint whose route has an empty list gets no sheet at all. This happens while an
    // optimisation holds the waypoints aside, and ShowWaypointSheet would call front() on an empty
    // vector.
    if (route && !route->waypoints.empty())
        ShowWaypointSheet(*route, *this, window);
    else if (!route)
        ShowMarkSheet(*this, window);
}

void COverlayRoute::onMenuDown(VT_HWND window)
{
    // The last waypoint stands in for the route, so the sheet is the one for an end: it offers Add
    // Waypoints and no split.
    if (!waypoints.empty())
        waypoints.back()->onMenuDown(window);
}
