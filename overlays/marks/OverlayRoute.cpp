/*
 * Implements a route: an ordered list of waypoints it owns, with the lengths, elevations and file
 * record derived from them. Most measurements use a cache of legs in a flat local frame, built on
 * first use and dropped when the geometry changes; const methods measure the waypoints directly
 * instead. Code that changes the waypoints has to drop the legs before anything measures the route
 * again. Editing also works with the mark manager, which knows the route being drawn and the
 * insertion point.
 */
#include "overlays/marks/OverlayRoute.h"

#include "charts/drawing/DrawingHelpers.h"
#include "charts/quickchart/ChartGeoref.h"
#include "core/geo/ElevationData.h"
#include "core/geo/Geodesic.h"
#include "core/geo/Longitude.h"
#include "core/geometry/Bounds.h"
#include "core/serialization/SerializableChunk.h"
#include "core/sync/SyncableDestroyed.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "overlays/base/ObjectEditor.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/base/OverlayView.h"
#include "overlays/base/ScreenShape.h"
#include "overlays/base/ScreenTransform.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/names/NameTemplates.h"
#include "platform/Clock.h"
#include "shell/StatusText.h"

#include <algorithm>
#include <cmath>

namespace {

// Bounds the count read from a file before any waypoint is made.
constexpr std::uint32_t kMaxWaypoints = 10'000'000;
// A new waypoint this close to the one before it on the screen is unnamed.
constexpr double kNearWaypointPixels = 18.0;
constexpr char kRouteNameJoint[] = " to ";

// The middle of the waypoints' extent; longitudes are taken relative to the
// first waypoint, so that a route across the antimeridian has its middle
// there.
void MiddleOf(const COverlayRoute::Waypoints& waypoints, double& latitude, double& longitude)
{
    // Needs at least one waypoint; BuildLegCache calls this with two or more.
    const double firstLongitude = waypoints.front()->longitude;
    CBounds bounds;
    // From 179 to -179 degrees the difference of -358 becomes 2, so the extent runs from 179 to
    // 181 and its middle is 180, not 0.
    for (const auto& waypoint : waypoints)
        bounds.Include(waypoint->latitude, firstLongitude + NormalizedLongitude(waypoint->longitude - firstLongitude));
    latitude = (bounds.minLat + bounds.maxLat) / 2;
    longitude = NormalizedLongitude((bounds.minLon + bounds.maxLon) / 2);
}

// Metres between two waypoints along the WGS84 geodesic; 0 when either
// has no position (a latitude beyond +-90).
double WaypointDistance(const COverlayMark& from, const COverlayMark& to)
{
    const double metres = GeodesicDistance(from.latitude, from.longitude, to.latitude, to.longitude);
    return std::isnan(metres) ? 0.0 : metres;
}

PlanePoint InFrame(const CLocalFrame& frame, const COverlayMark& mark)
{
    PlanePoint point { 0.0, 0.0 };
    frame.ToXY(mark.latitude, mark.longitude, point.x, point.y);
    return point;
}

} // namespace

COverlayRoute::COverlayRoute()
    : COverlayRoute(COverlayMark::NoTemplate {})
{
    // Only the style and the do-not-sync flag are taken over; name and waypoints start empty.
    if (const COverlayRoute* source = MarkManager().NewRouteTemplate()) {
        colour = source->colour;
        lineWidth = source->lineWidth;
        linePattern = source->linePattern;
        doNotSync = source->doNotSync;
    }
}

COverlayRoute::COverlayRoute(COverlayMark::NoTemplate)
    : COverlayObject(kRoute, kRouteFlag)
{ }

COverlayRoute::~COverlayRoute()
{
    SyncableDestroyed::Publish(*this);
    // Sent while name and waypoints are intact, and passed on to each waypoint by the override
    // below. Clearing the list afterwards destroys the waypoints.
    NotifyChanged(kDeleted);
    name.clear();
    comment.clear();
    category.clear();
    waypoints.clear();
}

void COverlayRoute::EditProperties(VT_HWND where, const std::function<void(int)>& done, bool isTemplate)
{
    CObjectEditor<COverlayRoute>::Open(*this, where, done, isTemplate);
}

void COverlayRoute::NotifyChanged(std::uint32_t state)
{
    // The legs go before the listeners are told, so one that asks for the length gets the new one.
    if (state == kGeometryChanged)
        DropLegs();
    COverlayObject::NotifyChanged(state);
    // Waypoints are drawn and listed as objects of their own, so a change of the route is
    // published for each of them as well.
    for (const auto& waypoint : waypoints)
        waypoint->COverlayObject::NotifyChanged(state);
}

// Sets the back pointer and flag word that make a mark a waypoint. Until then IsWaypoint is false
// and its visibility does not follow the route.
void COverlayRoute::AdoptWaypoints()
{
    for (const auto& waypoint : waypoints) {
        waypoint->route = this;
        waypoint->SetFlagWord(kRouteWaypoint);
    }
}

void COverlayRoute::Project(ScreenShape& shape, const CChartGeoref& georef)
{
    shape.Clear();
    for (const auto& waypoint : waypoints) {
        // A waypoint that does not map still adds a point, (-1, -1), so that point i of the shape
        // belongs to waypoint i.
        double pixel[2];
        if (georef.LatLongToPixel(waypoint->latitude, waypoint->longitude, pixel))
            shape.worldPoints.push_back({ pixel[0], pixel[1] });
        else
            shape.worldPoints.push_back({ -1.0, -1.0 });
    }
    if (MarkManager().RouteBeingDrawn() == this)
        shape.kind = ScreenShape::kEverywhere;
    shape.ComputeBounds();
}

void COverlayRoute::Draw(QPainter& painter, IOverlayView&, ScreenShape& shape)
{
    if (shape.screenPoints.size() < 2)
        return;
    DrawScreenPolyline(
        painter, shape.screenPoints, colour, lineWidth * DevicePixelRatio(), static_cast<int>(linePattern));
}

bool COverlayRoute::GrowBounds(CBounds& bounds) const
{
    for (const auto& waypoint : waypoints)
        bounds.Include(waypoint->latitude, waypoint->longitude);
    // An empty route adds nothing to the bounds and says so with false.
    return !waypoints.empty();
}

std::string COverlayRoute::GetDescription(const CLocalFrame&) const
{
    std::string length;
    g_units->FormatDistanceWithUnit(static_cast<float>(ComputeLength()), length);
    return FormatDate(created) + " " + length + FormatString(", %zu points", waypoints.size());
}

std::size_t COverlayRoute::BuildLegCache()
{
    // An empty cache means not built, so a filled one is returned as it is. Fewer than two
    // waypoints make no leg.
    if (!m_legs.empty() || waypoints.size() < 2)
        return m_legs.size();
    double middleLatitude = 0.0;
    double middleLongitude = 0.0;
    MiddleOf(waypoints, middleLatitude, middleLongitude);
    m_frame.Init(middleLatitude, middleLongitude);

    const COverlayMark* from = waypoints.front().get();
    PlanePoint start = InFrame(m_frame, *from);
    for (auto it = std::next(waypoints.begin()); it != waypoints.end(); ++it) {
        const double length = WaypointDistance(*from, **it);
        // A waypoint too close to the last one kept ends no leg, and the start stays where it was:
        // if the second of three is too close to the first, the only leg runs from first to third.
        // This also keeps near-zero lengths out of the division below.
        if (!(length > kMinimumLegLength))
            continue;
        const PlanePoint finish = InFrame(m_frame, **it);
        // The flat length serves only to scale the direction to 1; the leg's own length is the
        // geodesic one.
        const double flatLength = std::hypot(finish.x - start.x, finish.y - start.y);
        Leg leg;
        leg.end = it->get();
        leg.direction = { (finish.x - start.x) / flatLength, (finish.y - start.y) / flatLength };
        leg.start = start;
        leg.finish = finish;
        leg.length = length;
        m_legs.push_back(leg);
        from = it->get();
        start = finish;
    }
    // Summed from the end backwards: legs of 100, 200 and 300 m get 500, 300 and 0 m after them.
    double after = 0.0;
    for (auto leg = m_legs.rbegin(); leg != m_legs.rend(); ++leg) {
        leg->distanceAfter = after;
        after += leg->length;
    }
    return m_legs.size();
}

// The reference leads to the cache itself, so its contents last only until the legs are dropped.
std::vector<COverlayRoute::Leg>& COverlayRoute::Legs()
{
    BuildLegCache();
    return m_legs;
}

double COverlayRoute::GetLength()
{
    const std::vector<Leg>& legs = Legs();
    // The first leg plus all that follows it is the whole: 100 + 500 = 600 m in the example above.
    return legs.empty() ? 0.0 : legs.front().length + legs.front().distanceAfter;
}

// Leaves the cache alone, which makes it usable from const methods. It adds up every hop, also
// those too short to be a leg, so it can differ slightly from GetLength.
double COverlayRoute::ComputeLength() const
{
    double length = 0.0;
    const COverlayMark* previous = nullptr;
    for (const auto& waypoint : waypoints) {
        if (previous)
            length += WaypointDistance(*previous, *waypoint);
        previous = waypoint.get();
    }
    return length;
}

// Walks the legs in steps, adding each rise to the ascent and each drop to the descent, up to the
// limit waypoint or, with a null limit, to the end. The results count only when it returns true; a
// failure on the way leaves partial sums in them.
bool COverlayRoute::GetElevationStats(double& ascent, double& descent, double& highest, const COverlayMark* limit)
{
    MZElevationData* terrain = MZElevationData::Shared();
    // With the first waypoint as the limit there is no stretch to measure.
    if (!terrain || waypoints.size() < 2 || limit == waypoints.front().get())
        return false;
    const double length = GetLength();
    // Long routes are held to about 1000 samples: 80 km gives steps of 80 m, 30 km steps of 50 m.
    // Both rules give 50 m at 50 km.
    const double step = length > 50'000.0 ? length / 1000.0 : 50.0;
    const COverlayMark& first = *waypoints.front();
    const int zoom = MZElevationData::ZoomForResolution(first.latitude, step / 3.0);
    float height = 0.0f;
    if (terrain->GetElevation(first.latitude, first.longitude, height, zoom) == 0)
        return false;
    ascent = 0.0;
    descent = 0.0;
    highest = height;
    double previous = height;
    // Heights 10, 15 and 12 give an ascent of 5, a descent of 3 and a highest of 15.
    const auto add = [&](double sample) {
        if (sample > previous)
            ascent += sample - previous;
        else
            descent += previous - sample;
        highest = std::max(highest, sample);
        previous = sample;
    };
    const COverlayMark* from = &first;
    for (const Leg& leg : Legs()) {
        // Rounds up so that no part exceeds the step: a 120 m leg with a step of 50 m has 3 parts
        // of 40 m. The loop takes the inner points, and the leg's end is sampled after it.
        const int steps = leg.length > step ? static_cast<int>(leg.length / step) + 1 : 1;
        for (int i = 1; i < steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double lat = from->latitude + (leg.end->latitude - from->latitude) * t;
            const double lon = from->longitude + (leg.end->longitude - from->longitude) * t;
            // A gap in the terrain between waypoints counts as level ground, but a waypoint
            // without a height ends the calculation with false.
            add(terrain->GetElevation(lat, lon, height, zoom) != 0 ? height : previous);
        }
        if (terrain->GetElevation(leg.end->latitude, leg.end->longitude, height, zoom) == 0)
            return false;
        add(height);
        if (leg.end == limit)
            break;
        from = leg.end;
    }
    return true;
}

// The size of the vector on entry is the number of samples wanted. They are spread evenly from
// start to end, and the vector comes back with those written, or empty when there is no terrain,
// length or zoom.
void COverlayRoute::SampleElevationProfile(std::vector<RouteProfileSample>& profile)
{
    MZElevationData* terrain = MZElevationData::Shared();
    const double length = terrain && waypoints.size() >= 2 ? GetLength() : 0.0;
    if (!(length > 0.0)) {
        profile.clear();
        return;
    }
    const std::size_t wanted = profile.size();
    if (wanted < 2)
        return;
    // Five samples over 1000 m lie 250 m apart, since both ends count.
    const double step = length / static_cast<double>(wanted - 1);
    const int zoom = MZElevationData::ZoomForResolution(waypoints.front()->latitude, step * 0.25);
    if (zoom == 0) {
        profile.clear();
        return;
    }
    std::size_t written = 0;
    double previous = 0.0;
    // Where the terrain has no height the last known one is repeated, or 0 before the first.
    const auto heightAt = [&](double latitude, double longitude) {
        float height = 0.0f;
        if (terrain->GetElevation(latitude, longitude, height, zoom) != 0)
            previous = height;
        return previous;
    };
    // From the start of the current leg to the next sample.
    double offset = 0.0;
    double legStart = 0.0;
    // The legs are read directly, as GetLength above has already built them.
    for (const Leg& leg : m_legs) {
        // With legs of 300 and 700 m and a step of 250 m, the first leg gives 0 and 250. The
        // offset 500 then becomes 200 in the second leg, which gives 500 and 750. The margin of
        // 0.001 keeps a sample that rounding puts just before a leg's end out of that leg.
        for (; written < wanted && offset < leg.length - 0.001; offset += step) {
            double latitude = 0.0;
            double longitude = 0.0;
            m_frame.FromXY(
                leg.start.x + leg.direction.x * offset, leg.start.y + leg.direction.y * offset, latitude, longitude);
            profile[written++] = { longitude, latitude, legStart + offset, heightAt(latitude, longitude) };
        }
        offset -= leg.length;
        legStart += leg.length;
    }
    // The loop stops short of the route's end, so the last sample is taken from the last waypoint
    // itself, at 1000 m in the example.
    if (written < wanted) {
        const COverlayMark& last = *waypoints.back();
        const double distance = static_cast<double>(written) * step;
        profile[written++] = { last.longitude, last.latitude, distance, heightAt(last.latitude, last.longitude) };
    }
    profile.resize(written);
}

// With legs of 100, 200 and 300 m the end of the second lies at 600 - 300 = 300 m. The first
// waypoint, and any other that ends no leg, gives 0.
double COverlayRoute::DistanceFromStart(const COverlayMark* waypoint)
{
    const double length = GetLength();
    for (const Leg& leg : m_legs) {
        if (leg.end == waypoint)
            return length - leg.distanceAfter;
    }
    return 0.0;
}

void COverlayRoute::WaypointPositions(std::vector<PlanePoint>& points) const
{
    points.clear();
    // Longitude is x and latitude is y, the reverse of the usual argument order here.
    for (const auto& waypoint : waypoints)
        points.push_back({ waypoint->longitude, waypoint->latitude });
}

// Gives end() for null or a mark of another route; AddWaypointAt relies on this to append.
COverlayRoute::Waypoints::iterator COverlayRoute::Find(const COverlayMark* waypoint)
{
    return std::find_if(waypoints.begin(), waypoints.end(), [waypoint](const auto& w) { return w.get() == waypoint; });
}

COverlayMark* COverlayRoute::NextWaypoint(const COverlayMark* waypoint) const
{
    for (auto it = waypoints.begin(); it != waypoints.end(); ++it) {
        if (it->get() == waypoint)
            return std::next(it) == waypoints.end() ? nullptr : std::next(it)->get();
    }
    // Null stands both for the last waypoint and for a mark that is not in the route.
    return nullptr;
}

COverlayMark* COverlayRoute::PreviousWaypoint(const COverlayMark* waypoint) const
{
    for (auto it = waypoints.begin(); it != waypoints.end(); ++it) {
        if (it->get() == waypoint)
            return it == waypoints.begin() ? nullptr : std::prev(it)->get();
    }
    return nullptr;
}

void COverlayRoute::NameWaypoint(COverlayMark& waypoint, std::int64_t number)
{
    const COverlayMark& pattern = MarkManager().DefaultWaypoint();
    // The route's name goes into the pattern first, then the number takes the place of the last
    // hash.
    waypoint.name = ReplaceLastHash(ReplaceRouteName(pattern.name, name), number);
    waypoint.iconName = pattern.iconName;
    waypoint.colour = pattern.colour;
    waypoint.DropIconPixmap();
    waypoint.Touch();
    waypoint.COverlayObject::NotifyChanged(kAttributesChanged);
}

COverlayMark* COverlayRoute::AddWaypointAt(IOverlayView& view, const PlanePoint& screen, double lat, double lon)
{
    CMarkManager& manager = MarkManager();
    // The insertion point counts only for the route being drawn. Otherwise the search is for null,
    // and the waypoint goes to the end.
    const auto before = Find(manager.RouteBeingDrawn() == this ? manager.InsertionPoint() : nullptr);
    std::unique_ptr<COverlayMark> made = manager.NewWaypoint();
    COverlayMark* waypoint = made.get();
    waypoint->latitude = lat;
    waypoint->longitude = lon;
    waypoint->route = this;
    waypoint->SetFlagWord(kRouteWaypoint);

    bool nearPrevious = false;
    if (before != waypoints.begin()) {
        const COverlayMark& previous = **std::prev(before);
        double pixel[2];
        if (view.Georef().LatLongToPixel(previous.latitude, previous.longitude, pixel)) {
            const PlanePoint onScreen = view.Transform().WorldToScreen(pixel[0], pixel[1]);
            // Compared as squares to save the root: at a pixel ratio of 2 the limit is 18 and the
            // distance that counts as near is 36 pixels.
            const double limit = kNearWaypointPixels / 2 * DevicePixelRatio();
            nearPrevious = SquaredDistance2D(onScreen, screen) < 4 * limit * limit;
        }
    }
    const bool atEnd = before == waypoints.end();
    // Ownership moves to the list here; the raw pointer taken earlier stays valid for the rest of
    // the method.
    waypoints.insert(before, std::move(made));
    if (nearPrevious) {
        waypoint->name.clear();
        waypoint->iconName = "None";
        waypoint->DropIconPixmap();
    } else {
        // The size already includes the new waypoint, so the third one gets number 3, wherever it
        // was inserted.
        NameWaypoint(*waypoint, static_cast<std::int64_t>(waypoints.size()));
    }
    const bool toolDraws = COverlayTool::Active() && COverlayTool::Active()->IsRouteDrawing();
    // Placing a waypoint in the middle ends the drawing mode, unless a drawing tool is at work and
    // adds more.
    if (!atEnd && manager.RouteBeingDrawn() == this && !toolDraws)
        manager.EndRouteDrawing();

    Touch();
    // Needed because the calls below go to the base class and bypass the override that drops the
    // legs. In return only the new waypoint and the route are published, not every waypoint at
    // each point of a stroke.
    DropLegs();
    waypoint->COverlayObject::NotifyChanged(kGeometryChanged);
    COverlayObject::NotifyChanged(kGeometryChanged);
    // A freehand stroke shows its length once, when it ends: measuring the
    // whole route at every move would slow the stroke as it grows.
    if (!toolDraws)
        ShowTotalDistance();
    return waypoint;
}

void COverlayRoute::ShowTotalDistance() const
{
    std::string length;
    g_units->FormatDistanceWithUnit(static_cast<float>(ComputeLength()), length);
    SetStatusText("Total distance: " + length);
}

void COverlayRoute::Reverse()
{
    MarkManager().EndRouteDrawing();
    DropLegs();
    waypoints.reverse();
    // Swaps the name around the first joint: "Cove to Bay" becomes "Bay to Cove". The sizeof
    // counts the closing zero, hence the - 1.
    if (const std::size_t joint = name.find(kRouteNameJoint); joint != std::string::npos)
        name = name.substr(joint + sizeof kRouteNameJoint - 1) + kRouteNameJoint + name.substr(0, joint);
    Touch();
    NotifyChanged(kGeometryChanged);
}

void COverlayRoute::NameRouteFromEnds()
{
    // With fewer than two waypoints the name stays. The route is neither touched nor published
    // here.
    if (waypoints.size() >= 2)
        name = waypoints.front()->name + kRouteNameJoint + waypoints.back()->name;
}

// Reads or writes the name, a nested style chunk, the count, one record for each waypoint, then
// comment, following flag, sync part and category. Both directions share this order.
bool COverlayRoute::Serialize(IOStream& stream)
{
    Chunk chunk(stream);
    if (!chunk.TransferString(name))
        return false;
    // A record that ends after the name has no style, and the colour and line the route was made
    // with remain.
    if (stream.IsWriting() || !chunk.AtEnd()) {
        Chunk style(stream);
        if (!style.TransferColor(colour) || !style.Transfer(lineWidth) || !style.Transfer(linePattern))
            return false;
    }
    auto count = static_cast<std::uint32_t>(waypoints.size());
    if (!chunk.Transfer(count))
        return false;
    if (stream.IsWriting()) {
        for (const auto& waypoint : waypoints) {
            if (!waypoint->SerializeRecord(stream, false))
                return false;
        }
    } else if (!chunk.AtEnd()) {
        // Checked before the loop: a count that the rest of the chunk cannot hold, even with the
        // smallest records, is refused.
        if (count > kMaxWaypoints || !chunk.CanHold(count, CSerializable::Chunk::kMinimumBytes))
            return false;
        waypoints.clear();
        // Held through the loop, so that each mark made there starts from the default waypoint.
        const auto waypointTemplate = MarkManager().UseWaypointTemplate();
        for (std::uint32_t i = 0; i < count; ++i) {
            auto waypoint = std::make_unique<COverlayMark>();
            // A record without a usable position fails but leaves the stream reading; it is left
            // out and the loop goes on, so the route can end up with fewer waypoints than the
            // count.
            if (waypoint->SerializeRecord(stream, false))
                waypoints.push_back(std::move(waypoint));
            else if (!stream.IsReading())
                return false;
        }
    }
    if (!chunk.TransferString(comment) || !chunk.TransferFlag(following))
        return false;
    if (!SerializeSyncIn(chunk) || !chunk.TransferString(category))
        return false;
    // The waypoints read have no owner until this call.
    if (stream.IsReading())
        AdoptWaypoints();
    return stream.IsReading() || stream.IsWriting();
}
