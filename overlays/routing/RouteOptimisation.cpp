#include "overlays/routing/RouteOptimisation.h"

#include "core/channels/Listener.h"
#include "core/web/Endpoints.h"
#include "core/web/WebBinaryCGI.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/routing/Directions.h"
#include "platform/Folders.h"
#include "shell/Busy.h"
#include "shell/MessageBoxes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr double kMaximumLength = 500'000.0; // metres
constexpr std::size_t kMaximumWaypoints = 10;
const char* const kProblem = "Problem";
const char* const kDirectionsPath = "/cgi-bin/directions.cgi";
const char* const kBusyText = "Online route optimization";

std::string DirectionsFilePath()
{
    return GetTempDir() + "/directions.xml";
}

// Where a waypoint stood when the undo slot last shaped its route.
struct WaypointPlace {
    const COverlayMark* waypoint;
    double latitude;
    double longitude;

    bool operator==(const WaypointPlace&) const = default;
};

std::vector<WaypointPlace> PlacesOf(const COverlayRoute& route)
{
    std::vector<WaypointPlace> places;
    places.reserve(route.waypoints.size());
    for (const auto& waypoint : route.waypoints)
        places.push_back({ waypoint.get(), waypoint->latitude, waypoint->longitude });
    return places;
}

// The undo slot: the route optimised last and its waypoints before. It
// forgets the route when the route is deleted, everything is removed, or
// the route's waypoints change otherwise than by the slot (a join, split,
// move or delete), so that a revert never undoes such an edit.
class OptimisationSlot final : public Listener<COverlayObject> {
public:
    explicit OptimisationSlot(COverlayRoute& optimised)
        : route(optimised)
    { }

    // The route's waypoints are as the slot made them.
    void KeepShape() { m_shaped = PlacesOf(route); }

    COverlayRoute& route;
    COverlayRoute::Waypoints saved;
    // The request under way, 0 when none; replies of others are ignored.
    std::uint64_t request = 0;

private:
    void OnUpdate(COverlayObject& object) override;

    std::vector<WaypointPlace> m_shaped;
};

std::unique_ptr<OptimisationSlot>& Slot()
{
    static std::unique_ptr<OptimisationSlot> slot;
    return slot;
}

std::uint64_t g_lastRequest = 0;

// Ends the request under way, if any, and empties the slot.
void ClearSlot()
{
    if (Slot() && Slot()->request != 0) {
        MarkManager().SetWaypointsAside(nullptr, nullptr);
        EndBusy();
    }
    Slot().reset();
}

void OptimisationSlot::OnUpdate(COverlayObject& object)
{
    const std::uint32_t state = object.ChangeState();
    const bool routeGone = &object == &route && (state == COverlayObject::kDeleted || route.deleted);
    const bool edited
        = &object == &route && request == 0 && state == COverlayObject::kGeometryChanged && PlacesOf(route) != m_shaped;
    if (routeGone || edited || state == COverlayObject::kAllRemoved)
        ClearSlot();
}

// The route, with the waypoints it has now, is shown again.
void ShowRoute(COverlayRoute& route)
{
    route.SetVisible(true);
    route.NotifyChanged(COverlayObject::kGeometryChanged);
}

// The slot's waypoints go back into its route (what the route holds goes
// with the slot).
void PutWaypointsBack(OptimisationSlot& slot)
{
    slot.route.waypoints.swap(slot.saved);
    slot.route.AdoptWaypoints();
}

void OnDirectionsReply(std::uint64_t request, bool success, const std::string& cause = {})
{
    OptimisationSlot* slot = Slot().get();
    if (!slot || slot->request != request)
        return;
    slot->request = 0;
    EndBusy();
    MarkManager().SetWaypointsAside(nullptr, nullptr);

    COverlayRoute& route = slot->route;
    std::string error;
    if (!success)
        error = cause.empty() ? "Communication with the server failed"
                              : "Communication with the server failed:\n" + cause;
    else if (!ParseDirections(DirectionsFilePath(), route, error))
        route.waypoints.clear();
    if (!error.empty())
        PutWaypointsBack(*slot);
    slot->KeepShape();
    ShowRoute(route);
    if (!error.empty()) {
        Slot().reset();
        MessageBoxInfoStr({}, kProblem, error);
    }
}

} // namespace

void StartRouteOptimisation(VT_HWND window, const std::string& mode, COverlayRoute& route)
{
    if (IsRouteOptimisationRunning())
        return;
    if (!IsRouteOptimised(&route)) {
        if (route.ComputeLength() > kMaximumLength) {
            MessageBoxInfo(window, kProblem, "The route is too long (500km max).");
            return;
        }
        if (route.waypoints.size() > kMaximumWaypoints) {
            MessageBoxInfo(window, kProblem, "The route has more than 10 waypoints.");
            return;
        }
        if (route.waypoints.size() < 2)
            return;
    }
    // Hidden while it still holds its waypoints, so views drop them too.
    route.SetVisible(false);
    route.NotifyChanged(COverlayObject::kGeometryChanged);
    if (!IsRouteOptimised(&route)) {
        Slot() = std::make_unique<OptimisationSlot>(route);
        Slot()->saved.swap(route.waypoints);
    }
    OptimisationSlot& slot = *Slot();
    route.waypoints.clear();
    MarkManager().SetWaypointsAside(&route, &slot.saved);

    const std::string path = DirectionsFilePath();
    slot.request = ++g_lastRequest;
    BeginBusy(kBusyText);
    const std::uint64_t request = slot.request;
    if (!WriteDirectionsRequest(path, mode, slot.saved)) {
        OnDirectionsReply(request, false);
        return;
    }
    const WebEndpoint endpoint = GetEndpoint(WebService::RouteDirections);
    auto* web = new CWebBinaryCGI_NB(endpoint.host, kDirectionsPath, endpoint.https, endpoint.port);
    web->SendFile(path, [request](bool success, const CWebBinaryCGI_NB& sent) {
        OnDirectionsReply(request, success, sent.ErrorText());
    });
}

void RevertRouteOptimisation(VT_HWND window, COverlayRoute& route)
{
    if (IsRouteOptimisationRunning())
        return;
    if (!IsRouteOptimised(&route)) {
        MessageBoxInfo(window, kProblem, "Cannot undo optimization on this route.");
        return;
    }
    PutWaypointsBack(*Slot());
    Slot()->KeepShape();
    route.NotifyChanged(COverlayObject::kGeometryChanged);
    route.Touch();
    Slot().reset();
}

bool IsRouteOptimised(const COverlayRoute* route)
{
    return Slot() && &Slot()->route == route;
}

bool IsRouteOptimisationRunning()
{
    return Slot() && Slot()->request != 0;
}

void AbandonRouteOptimisation()
{
    OptimisationSlot* slot = Slot().get();
    if (slot && slot->request != 0) {
        PutWaypointsBack(*slot);
        ShowRoute(slot->route);
    }
    ClearSlot();
}
