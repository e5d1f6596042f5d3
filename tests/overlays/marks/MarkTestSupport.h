#pragma once

#include "core/channels/Listener.h"
#include "core/geo/LocalFrame.h"
#include "instruments/ownship/OwnShipData.h"
#include "overlays/base/OverlayObject.h"
#include "overlays/marks/MarkManager.h"
#include "tests/instruments/ownship/ChartViewFixture.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace ostrel::test {

// Every publication on the overlay channel, with what the object was then.
class ChangeLog final : public Listener<COverlayObject> {
public:
    struct Entry {
        const COverlayObject* object;
        std::uint32_t state;
        bool whole; // the object was still a mark or a route
    };
    void OnUpdate(COverlayObject& object) override
    {
        const bool whole = dynamic_cast<COverlayMark*>(&object) || dynamic_cast<COverlayRoute*>(&object);
        entries.push_back({ &object, object.ChangeState(), whole });
    }
    std::vector<std::uint32_t> StatesOf(const COverlayObject* object) const
    {
        std::vector<std::uint32_t> states;
        for (const Entry& entry : entries) {
            if (entry.object == object)
                states.push_back(entry.state);
        }
        return states;
    }
    std::vector<Entry> entries;
};

// The position `metres` east and `north` metres north of (lat, lon), in
// the flat frame there.
inline void Offset(double lat, double lon, double east, double north, double& outLat, double& outLon)
{
    CLocalFrame frame;
    frame.Init(lat, lon);
    frame.FromXY(east, north, outLat, outLon);
}

// A mark of the manager at the position, named.
inline COverlayMark* MarkAt(double lat, double lon, const std::string& name = {})
{
    COverlayMark* mark = MarkManager().AddMark(nullptr, lat, lon);
    if (!name.empty())
        mark->name = name;
    return mark;
}

struct Place {
    double lat;
    double lon;
};

// A route of the manager through the places, named.
inline COverlayRoute* RouteThrough(const std::vector<Place>& places, const std::string& name = {})
{
    CMarkManager& manager = MarkManager();
    COverlayRoute* route = manager.StartRouteDrawing({});
    manager.FinishRouteDrawing();
    for (const Place& place : places) {
        std::unique_ptr<COverlayMark> waypoint = manager.NewWaypoint();
        waypoint->latitude = place.lat;
        waypoint->longitude = place.lon;
        route->waypoints.push_back(std::move(waypoint));
    }
    route->AdoptWaypoints();
    std::int64_t number = 0;
    for (const auto& waypoint : route->waypoints)
        route->NameWaypoint(*waypoint, ++number);
    if (!name.empty())
        route->name = name;
    route->NotifyChanged(COverlayObject::kGeometryChanged);
    return route;
}

// The names of the route's waypoints in order.
inline std::vector<std::string> WaypointNames(const COverlayRoute& route)
{
    std::vector<std::string> names;
    for (const auto& waypoint : route.waypoints)
        names.push_back(waypoint->name);
    return names;
}

// A route whose waypoints lie at the given offsets (metres east, north)
// from (lat, lon), each along the WGS84 geodesic at the offset's bearing
// and distance, so that the route measures as the offsets do.
inline COverlayRoute* RouteAtOffsets(double lat, double lon, const std::vector<Place>& offsets)
{
    std::vector<Place> places;
    for (const Place& offset : offsets) {
        Place place {};
        const double bearing = std::atan2(offset.lat, offset.lon) * 180.0 / std::numbers::pi;
        GeographicLib::Geodesic::WGS84().Direct(
            lat, lon, bearing, std::hypot(offset.lat, offset.lon), place.lat, place.lon);
        places.push_back(place);
    }
    return RouteThrough(places);
}

// Keeps the navigation channel open and the last navigation seen.
class NavigationLog final : public Listener<CDataGotoMark> {
public:
    void OnUpdate(CDataGotoMark& navigation) override
    {
        last = navigation;
        ++count;
    }
    CDataGotoMark last;
    int count = 0;
};

} // namespace ostrel::test
