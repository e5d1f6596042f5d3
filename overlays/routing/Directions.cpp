/*
 * Writes a route's points as a binary request for directions and turns the XML reply back into
 * waypoints. ParseDirections checks the status first, then walks the steps of the first leg, and
 * AppendStep decodes, thins and appends each one to the route. Name, addresses and comment are set
 * only after all steps have passed, so a failed reply leaves the route's name and comment alone.
 */
#include "overlays/routing/Directions.h"

#include "core/serialization/TypeFile.h"
#include "core/xml/XmlNode.h"
#include "overlays/routing/Polyline.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/RouteConversion.h"

#include <QColor>

#include <cstdint>
#include <vector>

namespace {

const char* const kCorruptResponse = "Corrupt response";
const QColor kFlagColour { 0, 200, 0 };

// The pixmap is dropped last because it may still show the former icon and colour.
void MarkAsFlag(COverlayMark& waypoint)
{
    waypoint.iconName = "Flag";
    waypoint.colour = kFlagColour;
    waypoint.DropIconPixmap();
}

std::string ChildText(const XmlNode* node, std::string_view name)
{
    std::string text;
    if (node)
        node->GetChildText(name, text);
    return text;
}

// Appends the step's thinned points to the route in place of its last
// waypoint; false when the step has no valid points or more than a route
// may take.
bool AppendStep(const XmlNode& step, COverlayRoute& route)
{
    std::vector<PlanePoint> points;
    std::string encoded;
    const XmlNode* polyline = step.FindChild("polyline");
    // All checks come before the route is touched, so a rejected step leaves its last waypoint in
    // place.
    if (!polyline || !polyline->GetChildText("points", encoded) || !DecodePolyline(encoded, points)
        || points.size() > kMaxDirectionsWaypoints)
        return false;

    // The track only carries the points to AppendTrackWaypoints, whose tolerance of 256 square
    // metres means a distance of 16 m.
    COverlayTrack track;
    for (const PlanePoint& point : points) {
        TrackPoint trackPoint;
        trackPoint.latitude = point.y;
        trackPoint.longitude = point.x;
        trackPoint.time = 0.0;
        track.AddPoint(trackPoint, false);
    }
    // A step begins where the one before ended, so the shared point is kept once: steps thinned to
    // 3 and 4 points give 3 + 4 - 1 = 6 waypoints.
    if (!route.waypoints.empty())
        route.waypoints.pop_back();
    COverlayMark* first = AppendTrackWaypoints(track, kDirectionsSquaredTolerance, route);
    if (!first)
        return true;
    // The loop covers the step's first waypoint too, so its maneuver name and flag have to be set
    // afterwards.
    for (auto it = route.Find(first); it != route.waypoints.end(); ++it) {
        COverlayMark& waypoint = **it;
        waypoint.name.clear();
        waypoint.iconName = "None";
        waypoint.colour = QColor(0, 0, 0);
        waypoint.DropIconPixmap();
    }
    std::string maneuver;
    if (step.GetChildText("maneuver", maneuver))
        first->name = maneuver;
    MarkAsFlag(*first);
    return true;
}

} // namespace

bool WriteDirectionsRequest(const std::string& path, const std::string& mode, const COverlayRoute::Waypoints& waypoints)
{
    CTypeFileOut file(path);
    // Must precede WriteString, so that the mode is stored as single bytes: "driving" and two
    // points take 4 + 7 + 4 + 2 * 16 = 47 bytes.
    file.SetWide(false);
    file.WriteString(mode);
    auto count = static_cast<std::uint32_t>(waypoints.size());
    file.Transfer(count);
    for (const auto& waypoint : waypoints) {
        double longitude = waypoint->longitude;
        double latitude = waypoint->latitude;
        file.Transfer(longitude);
        file.Transfer(latitude);
    }
    return file.IsOk() && file.Close();
}

bool ParseDirections(const std::string& path, COverlayRoute& route, std::string& error)
{
    const std::unique_ptr<XmlDocument> document = XmlNode::LoadFile(path);
    XmlNode* root = document ? document->FindDescendant("DirectionsResponse") : nullptr;
    if (!root) {
        error = kCorruptResponse;
        return false;
    }
    const std::string status = ChildText(root, "status");
    if (status != "OK") {
        error = "Status: " + status;
        std::string message;
        if (root->GetChildText("error_message", message))
            error += " " + message;
        return false;
    }

    const XmlNode* directions = root->FindChild("route");
    const XmlNode* leg = directions ? directions->FindChild("leg") : nullptr;
    if (leg) {
        XmlNode* position = nullptr;
        while (const XmlNode* step = leg->FindNextChild("step", position)) {
            // The total is checked after every step, which ends an overlong reply early; waypoints
            // appended until then stay in the route.
            if (!AppendStep(*step, route) || route.waypoints.size() > kMaxDirectionsWaypoints) {
                error = kCorruptResponse;
                return false;
            }
        }
    }
    if (route.waypoints.size() < 2) {
        error = kCorruptResponse;
        return false;
    }
    route.AdoptWaypoints();

    const std::string summary = ChildText(directions, "summary");
    if (!summary.empty())
        route.name = summary;

    // Two waypoints or more came from the leg's steps.
    std::string address;
    // Replaces the name that the first step's maneuver may have given.
    if (leg->GetChildText("start_address", address))
        route.waypoints.front()->name = address;
    COverlayMark& last = *route.waypoints.back();
    address.clear();
    if (leg->GetChildText("end_address", address))
        last.name = address;
    // AppendStep flags only the first waypoint of a step, so the destination gets its flag here.
    MarkAsFlag(last);
    const XmlNode* duration = leg->FindChild("duration");
    std::string text;
    if (duration && duration->GetChildText("text", text))
        route.comment = "Duration " + text;
    route.Touch();
    return true;
}
