#include "overlays/marks/MarkManager.h"

#include "charts/quickchart/ChartGeoref.h"
#include "core/geo/Angles.h"
#include "core/geo/Geodesic.h"
#include "core/settings/PersistantData.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "instruments/alerts/UserNotificationManager.h"
#include "instruments/targets/TargetMark.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/base/OverlayView.h"
#include "overlays/base/ScreenTransform.h"
#include "overlays/marks/IconCache.h"
#include "overlays/marks/MarkSettings.h"
#include "overlays/names/NameTemplates.h"
#include "shell/DoneButton.h"
#include "shell/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>
#include <unordered_set>

namespace {

// Erases the objects of the list that `goes` picks, `letGo` called for each
// of them first; how many went. All are picked before any is let go of, as
// letting go may change them.
template <typename List, typename Goes, typename LetGo> std::size_t EraseChosen(List& list, Goes goes, LetGo letGo)
{
    std::unordered_set<const typename List::value_type::element_type*> going;
    for (const auto& object : list) {
        if (goes(*object))
            going.insert(object.get());
    }
    for (const auto& object : list) {
        if (going.contains(object.get()))
            letGo(*object);
    }
    return std::erase_if(list, [&going](const auto& object) { return going.contains(object.get()); });
}

constexpr const char* kDefaultMarkName = "P#";
constexpr const char* kDefaultRouteName = "R#";
constexpr const char* kDefaultWaypointName = "%RP#";
constexpr const char* kSplitSuffix = "-split";
constexpr const char* kProximityAlarmTitle = "Mark proximity alarm";
constexpr const char* kAnchorAlarmTitle = "Anchor alarm";
// Auto-reverse: near the last waypoint, heading back.
constexpr double kReverseLegFraction = 0.2;
constexpr float kReverseAngle = 135.0f; // degrees
// Leg matching: a leg against the boat's motion scores 4 d² + 900.
constexpr double kAgainstFactor = 4.0;
constexpr double kAgainstPenalty = 900.0;
constexpr double kNoRouteDistance = 1e10; // metres

// The chart view's pointer at a position: its chart and screen pixels.
OverlayPointer PointerAt(const IOverlayView& view, double lat, double lon)
{
    OverlayPointer pointer;
    pointer.latitude = lat;
    pointer.longitude = lon;
    double pixel[2];
    if (view.Georef().LatLongToPixel(lat, lon, pixel)) {
        pointer.chart = { pixel[0], pixel[1] };
        pointer.screen = view.Transform().WorldToScreen(pixel[0], pixel[1]);
    }
    return pointer;
}

double Dot(const PlanePoint& a, const PlanePoint& b)
{
    return a.x * b.x + a.y * b.y;
}

PlanePoint Minus(const PlanePoint& a, const PlanePoint& b)
{
    return { a.x - b.x, a.y - b.y };
}

// The objects of the `count` smallest distances, at least one, nearest
// first; equal distances keep their order.
template <typename Object>
void TakeNearest(std::vector<std::pair<double, Object*>>& byDistance, std::size_t count, std::vector<Object*>& found)
{
    std::stable_sort(
        byDistance.begin(), byDistance.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    found.clear();
    for (std::size_t i = 0; i < byDistance.size() && i < std::max<std::size_t>(count, 1); ++i)
        found.push_back(byDistance[i].second);
}

std::string UpperCopy(std::string text)
{
    MakeUpper(text);
    return text;
}

} // namespace

// ---- Settings ---------------------------------------------------------------

class CMarkManager::Persistant final : public PersistantData {
public:
    Persistant()
        : PersistantData("CMarkManager")
    { }

    void Transfer() override
    {
        CMarkSettings& s = MarkSettings();
        TransferBool("route_create_hint", s.routeCreateHint);
        TransferBool("route_hint", s.routeHint);
        TransferBool("optimize_route_tip", s.optimizeRouteTip);
        TransferString("default_mark_icon", s.defaultMarkIcon);
        TransferString("default_wp_icon", s.defaultWaypointIcon);
        TransferColor("default_mark_color2", s.defaultMarkColour);
        TransferColor("default_wp_color2", s.defaultWaypointColour);
        TransferBool("notifications", s.notifications);
        TransferInt("sync_mode", s.syncMode);
        TransferBool("auto_reverse", s.autoReverse);
        TransferFloat("horiz_speed", s.horizontalSpeed);
        TransferFloat("ascent_sec_per_meter", s.ascentSecondsPerMetre);
        TransferFloat("descent_sec_per_meter", s.descentSecondsPerMetre);
        if (!IsWriting())
            MarkManager().ApplySettingsToTemplates();
    }
};

namespace {

CMarkManager::Persistant g_section;

} // namespace

CMarkSettings& MarkSettings()
{
    static CMarkSettings settings;
    return settings;
}

bool SaveMarkSettings()
{
    g_section.MarkChanged();
    return PersistantData::SaveAll();
}

CMarkManager& MarkManager()
{
    static CMarkManager manager;
    return manager;
}

// ---- Life -------------------------------------------------------------------

CMarkManager::CMarkManager()
    : m_defaultMark(std::make_unique<COverlayMark>(COverlayMark::NoTemplate {}))
    , m_defaultRoute(std::make_unique<COverlayRoute>(COverlayMark::NoTemplate {}))
{
    // Alerts of marks are cleared as the marks go, so the registry must
    // outlive the manager.
    UserNotifications();
    ApplySettingsToTemplates();
}

CMarkManager::~CMarkManager()
{
    m_navigation.target = nullptr;
    m_navigation.route = nullptr;
    m_navigation.next = nullptr;
    m_drawnRoute = nullptr;
    m_marks.clear();
    m_routes.clear();
    m_defaultRoute.reset();
    m_defaultMark.reset();
}

CMarkManager::WaypointTemplateScope::WaypointTemplateScope(CMarkManager& manager)
    : m_manager(manager)
{
    ++m_manager.m_waypointTemplateDepth;
}

CMarkManager::WaypointTemplateScope::~WaypointTemplateScope()
{
    --m_manager.m_waypointTemplateDepth;
}

const COverlayMark* CMarkManager::NewMarkTemplate() const
{
    if (m_waypointTemplateDepth == 0)
        return m_defaultMark.get();
    return m_defaultRoute && !m_defaultRoute->waypoints.empty() ? m_defaultRoute->waypoints.front().get() : nullptr;
}

std::unique_ptr<COverlayMark> CMarkManager::NewWaypoint()
{
    const WaypointTemplateScope scope(*this);
    auto waypoint = std::make_unique<COverlayMark>();
    waypoint->SetFlagWord(COverlayObject::kRouteWaypoint);
    return waypoint;
}

void CMarkManager::EditDefaultMark(VT_HWND window)
{
    m_defaultMark->EditMarkProperties(
        window,
        [this](int code) {
            if (code != 0)
                return;
            m_marksDirty = true;
            SaveChanges();
        },
        true);
}

void CMarkManager::EditDefaultRoute(VT_HWND window)
{
    m_defaultRoute->EditProperties(
        window,
        [this](int code) {
            if (code != 0)
                return;
            m_routesDirty = true;
            SaveChanges();
        },
        true);
}

void CMarkManager::ApplySettingsToTemplates()
{
    const CMarkSettings& settings = MarkSettings();
    m_defaultMark->name = kDefaultMarkName;
    m_defaultMark->iconName = settings.defaultMarkIcon;
    m_defaultMark->colour = settings.defaultMarkColour;
    m_defaultRoute->name = kDefaultRouteName;
    m_defaultRoute->colour = settings.defaultWaypointColour;
    if (m_defaultRoute->waypoints.empty()) {
        auto waypoint = std::make_unique<COverlayMark>(COverlayMark::NoTemplate {});
        waypoint->name = kDefaultWaypointName;
        waypoint->iconName = settings.defaultWaypointIcon;
        waypoint->colour = settings.defaultWaypointColour;
        m_defaultRoute->waypoints.push_back(std::move(waypoint));
        m_defaultRoute->AdoptWaypoints();
    }
    ResetIconCache();
}

// ---- Objects ----------------------------------------------------------------

COverlayMark* CMarkManager::AddMark(IOverlayView* view, double lat, double lon)
{
    RunDoneButtonAction();
    auto made = std::make_unique<COverlayMark>(*m_defaultMark, MakeUniqueName(m_defaultMark->name, m_marks));
    COverlayMark* mark = made.get();
    mark->latitude = lat;
    mark->longitude = lon;
    m_marks.push_back(std::move(made));
    m_marksDirty = true;
    mark->NotifyChanged(COverlayObject::kGeometryChanged);
    if (view)
        mark->OnTap(*view, PointerAt(*view, lat, lon));
    return mark;
}

COverlayMark* CMarkManager::PlaceTargetMark(const CTargetMark& request)
{
    COverlayMark* mark = FindMarkByName(request.name);
    if (!mark) {
        m_marks.push_back(std::make_unique<COverlayMark>());
        mark = m_marks.back().get();
    }
    mark->latitude = request.latitude;
    mark->longitude = request.longitude;
    mark->name = request.name;
    mark->Touch();
    mark->iconName = request.icon;
    if (request.comment)
        mark->comment = *request.comment;
    if (request.colour)
        mark->colour = *request.colour;
    mark->DropIconPixmap();
    mark->NotifyChanged(COverlayObject::kGeometryChanged);
    // A beacon reports again and again: its leg keeps its start.
    if (request.navigate && m_navigation.target != mark)
        GotoMark(mark);
    // A person in the water must not be lost with the next power cut.
    SaveChanges();
    return mark;
}

COverlayMark& CMarkManager::AppendMark(std::unique_ptr<COverlayMark> mark)
{
    m_marks.push_back(std::move(mark));
    m_marksDirty = true;
    return *m_marks.back();
}

COverlayRoute& CMarkManager::AppendRoute(std::unique_ptr<COverlayRoute> route)
{
    m_routes.push_back(std::move(route));
    m_routesDirty = true;
    return *m_routes.back();
}

std::unique_ptr<COverlayRoute> CMarkManager::NewRoute()
{
    auto route = std::make_unique<COverlayRoute>();
    route->name = MakeUniqueName(m_defaultRoute->name, m_routes);
    route->category = ExpandCategoryTemplate(m_defaultRoute->category);
    return route;
}

void CMarkManager::StartDrawing(COverlayRoute* route)
{
    m_drawnRoute = route;
    m_insertBefore = nullptr;
    SetDoneButtonAction([this] { FinishRouteDrawing(); });
}

void CMarkManager::ShowRouteHint(VT_HWND window)
{
    CMarkSettings& settings = MarkSettings();
    if (settings.routeCreateHint)
        return;
    MessageBoxHint(window, kRouteCreateHint);
    settings.routeCreateHint = true;
    SaveMarkSettings();
}

COverlayRoute* CMarkManager::StartRouteDrawing(VT_HWND window)
{
    RunDoneButtonAction();
    m_routes.push_back(NewRoute());
    COverlayRoute* route = m_routes.back().get();
    StartDrawing(route);
    route->NotifyChanged(COverlayObject::kGeometryChanged);
    ShowRouteHint(window);
    return route;
}

COverlayRoute* CMarkManager::StartRouteAtMark(
    double lat, double lon, const std::string& name, IOverlayView& view, VT_HWND window)
{
    RunDoneButtonAction();
    m_routes.push_back(NewRoute());
    COverlayRoute* route = m_routes.back().get();
    std::unique_ptr<COverlayMark> made = NewWaypoint();
    COverlayMark* waypoint = made.get();
    waypoint->latitude = lat;
    waypoint->longitude = lon;
    if (name.empty() || IsAutomaticMarkName(name))
        waypoint->name = ReplaceLastHash(ReplaceRouteName(DefaultWaypoint().name, route->name), 1);
    else
        waypoint->name = name;
    route->waypoints.push_back(std::move(made));
    route->AdoptWaypoints();
    StartDrawing(route);
    route->NotifyChanged(COverlayObject::kGeometryChanged);
    waypoint->OnTap(view, PointerAt(view, lat, lon));
    ShowRouteHint(window);
    return route;
}

void CMarkManager::ContinueRouteAfter(COverlayRoute& route, const COverlayMark& waypoint)
{
    RunDoneButtonAction();
    m_drawnRoute = &route;
    m_insertBefore = route.NextWaypoint(&waypoint);
    SetDoneButtonAction([this] {
        FinishRouteDrawing();
        COverlayTool::EndActiveTool();
    });
    route.NotifyChanged(COverlayObject::kGeometryChanged);
}

bool CMarkManager::IsAutomaticMarkName(const std::string& name) const
{
    const std::string& pattern = m_defaultMark->name;
    const std::string_view prefix = std::string_view(pattern).substr(0, pattern.find('#'));
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
        [](char c) { return c >= '0' && c <= '9'; });
}

void CMarkManager::FinishRouteDrawing()
{
    COverlayRoute* route = std::exchange(m_drawnRoute, nullptr);
    m_insertBefore = nullptr;
    if (route)
        route->NotifyChanged(COverlayObject::kGeometryChanged);
}

void CMarkManager::EndRouteDrawing()
{
    if (!m_drawnRoute)
        return;
    RunDoneButtonAction();
    FinishRouteDrawing();
}

std::unique_ptr<COverlayRoute> CMarkManager::TakeRoute(COverlayRoute* route)
{
    const auto it = std::find_if(m_routes.begin(), m_routes.end(), [route](const auto& r) { return r.get() == route; });
    if (it == m_routes.end())
        return nullptr;
    std::unique_ptr<COverlayRoute> taken = std::move(*it);
    m_routes.erase(it);
    return taken;
}

void CMarkManager::DeleteMark(COverlayMark* mark)
{
    if (!mark)
        return;
    COverlayRoute* route = mark->route;
    if (!route) {
        mark->MarkDeleted();
        mark->Clear();
        mark->NotifyChanged(COverlayObject::kGeometryChanged);
        return;
    }
    if (route->waypoints.size() <= 2) {
        DeleteRoute(route);
        return;
    }
    const auto it = route->Find(mark);
    if (it == route->waypoints.end())
        return;
    if (m_insertBefore == mark)
        m_insertBefore = std::next(it) == route->waypoints.end() ? nullptr : std::next(it)->get();
    std::unique_ptr<COverlayMark> removed = std::move(*it);
    route->waypoints.erase(it);
    removed.reset();
    route->Touch();
    route->NotifyChanged(COverlayObject::kGeometryChanged);
}

void CMarkManager::DeleteRoute(COverlayRoute* route)
{
    if (!route)
        return;
    if (m_navigation.route == route)
        CancelNavigation();
    if (m_drawnRoute == route)
        FinishRouteDrawing();
    route->MarkDeleted();
    route->DropLegs();
    route->waypoints.clear();
    route->name.clear();
    route->comment.clear();
    route->category.clear();
    route->NotifyChanged(COverlayObject::kGeometryChanged);
}

void CMarkManager::DeleteAll()
{
    m_navigation.target = nullptr;
    m_navigation.route = nullptr;
    m_navigation.next = nullptr;
    m_marks.clear();
    m_routes.clear();
}

void CMarkManager::LetGoOf(COverlayMark& mark)
{
    if (m_navigation.target == &mark || m_navigation.next == &mark)
        CancelNavigation();
    ClearAlarm(mark);
    if (COverlayTool::IsEditingMark(mark))
        COverlayTool::EndActiveTool();
}

std::size_t CMarkManager::EraseMarksIf(const std::function<bool(const COverlayMark&)>& erase)
{
    const std::size_t erased = EraseChosen(m_marks, erase, [this](COverlayMark& mark) { LetGoOf(mark); });
    if (erased > 0)
        m_marksDirty = true;
    return erased;
}

std::size_t CMarkManager::EraseRoutesIf(const std::function<bool(const COverlayRoute&)>& erase)
{
    const auto goes = [this, &erase](const COverlayRoute& route) {
        const bool inUse = &route == m_drawnRoute || &route == m_navigation.route || &route == m_routeAside;
        return !inUse && erase(route);
    };
    const std::size_t erased = EraseChosen(m_routes, goes, [this](COverlayRoute& route) {
        if (COverlayTool::IsDrawingRoute(route))
            COverlayTool::EndActiveTool();
        for (const auto& waypoint : route.waypoints)
            LetGoOf(*waypoint);
    });
    if (erased > 0)
        m_routesDirty = true;
    return erased;
}

COverlayMark* CMarkManager::FindMark(std::uint64_t serial) const
{
    for (const auto& standalone : m_marks) {
        if (standalone->Serial() == serial)
            return standalone->deleted ? nullptr : standalone.get();
    }
    for (const auto& route : m_routes) {
        if (route->deleted)
            continue;
        for (const auto& waypoint : route->waypoints) {
            if (waypoint->Serial() == serial)
                return waypoint->deleted ? nullptr : waypoint.get();
        }
    }
    return nullptr;
}

COverlayRoute* CMarkManager::FindRoute(std::uint64_t serial) const
{
    const auto found = std::find_if(
        m_routes.begin(), m_routes.end(), [serial](const auto& listed) { return listed->Serial() == serial; });
    return found != m_routes.end() && !(*found)->deleted ? found->get() : nullptr;
}

COverlayRoute* CMarkManager::SplitRouteAt(COverlayRoute& route, COverlayMark& waypoint)
{
    const auto at = route.Find(&waypoint);
    if (at == route.waypoints.end())
        return nullptr;
    if (m_drawnRoute == &route)
        EndRouteDrawing();
    std::unique_ptr<COverlayRoute> made = NewRoute();
    COverlayRoute* split = made.get();
    split->name = route.name + kSplitSuffix;
    split->colour = route.colour;
    split->lineWidth = route.lineWidth;
    split->linePattern = route.linePattern;
    split->category = route.category;
    auto copy = std::make_unique<COverlayMark>(waypoint, MakeUniqueName(waypoint.name, m_marks));
    copy->latitude = waypoint.latitude;
    copy->longitude = waypoint.longitude;
    copy->comment = waypoint.comment;
    split->waypoints.push_back(std::move(copy));
    split->waypoints.splice(split->waypoints.end(), route.waypoints, std::next(at), route.waypoints.end());
    split->AdoptWaypoints();
    m_routes.push_back(std::move(made));
    route.Touch();
    route.NotifyChanged(COverlayObject::kGeometryChanged);
    split->NotifyChanged(COverlayObject::kGeometryChanged);
    return split;
}

void CMarkManager::JoinRoutes(COverlayRoute& destination, COverlayRoute& source)
{
    if (&destination == &source)
        return;
    EndRouteDrawing();
    if (source.waypoints.empty())
        return;
    destination.waypoints.splice(destination.waypoints.end(), source.waypoints);
    destination.AdoptWaypoints();
    DeleteRoute(&source);
    destination.Touch();
    destination.NotifyChanged(COverlayObject::kGeometryChanged);
}

void CMarkManager::ApplyWaypointTemplate(COverlayRoute& route, const COverlayMark& waypointTemplate)
{
    std::int64_t number = 0;
    for (const auto& waypoint : route.waypoints) {
        waypoint->iconName = waypointTemplate.iconName;
        waypoint->colour = waypointTemplate.colour;
        waypoint->DropIconPixmap();
        waypoint->Touch();
        ++number;
        if (&route != m_defaultRoute.get() && !waypointTemplate.name.empty())
            waypoint->name = ReplaceLastHash(ReplaceRouteName(waypointTemplate.name, route.name), number);
    }
    if (&route == m_defaultRoute.get()) {
        if (!waypointTemplate.name.empty())
            DefaultWaypoint().name = waypointTemplate.name;
        m_routesDirty = true;
        return;
    }
    route.NotifyChanged(COverlayObject::kAttributesChanged);
}

COverlayMark* CMarkManager::FindMarkByName(const std::string& name) const
{
    for (const auto& mark : m_marks) {
        if (!mark->deleted && mark->name == name)
            return mark.get();
    }
    return nullptr;
}

void CMarkManager::FindNearestMarks(double lat, double lon, std::size_t count, std::vector<COverlayMark*>& found) const
{
    CLocalFrame frame;
    frame.Init(lat, lon);
    std::vector<std::pair<double, COverlayMark*>> byDistance;
    for (const auto& mark : m_marks) {
        if (mark->IsVisible())
            byDistance.emplace_back(frame.DistanceSquared(mark->latitude, mark->longitude), mark.get());
    }
    TakeNearest(byDistance, count, found);
}

void CMarkManager::FindNearestRoutes(
    double lat, double lon, std::size_t count, std::vector<COverlayRoute*>& found) const
{
    CLocalFrame frame;
    frame.Init(lat, lon);
    std::vector<std::pair<double, COverlayRoute*>> byDistance;
    for (const auto& route : m_routes) {
        if (!route->IsVisible())
            continue;
        double nearest = kNoRouteDistance * kNoRouteDistance;
        for (const auto& waypoint : route->waypoints)
            nearest = std::min(nearest, frame.DistanceSquared(waypoint->latitude, waypoint->longitude));
        byDistance.emplace_back(nearest, route.get());
    }
    TakeNearest(byDistance, count, found);
}

void CMarkManager::ForEachMarkMatching(
    const std::string& text, const std::function<void(COverlayMark&)>& callback) const
{
    const std::string upper = UpperCopy(text);
    for (const auto& mark : m_marks) {
        if (!mark->deleted && mark->MatchesText(upper))
            callback(*mark);
    }
}

void CMarkManager::ForEachRouteMatching(
    const std::string& text, const std::function<void(COverlayRoute&)>& callback) const
{
    const std::string upper = UpperCopy(text);
    for (const auto& route : m_routes) {
        if (!route->deleted && route->MatchesText(upper))
            callback(*route);
    }
}

void CMarkManager::AnnounceAll(std::uint32_t state, Listener<COverlayObject>& listener)
{
    for (const auto& mark : m_marks) {
        if (!mark->deleted)
            mark->Announce(state, listener);
    }
    for (const auto& route : m_routes) {
        if (route->deleted)
            continue;
        for (const auto& waypoint : route->waypoints)
            waypoint->Announce(state, listener);
        route->Announce(state, listener);
    }
}

// ---- Navigation -------------------------------------------------------------

void CMarkManager::PublishNavigation()
{
    Listener<CDataGotoMark>::Publish(m_navigation);
}

void CMarkManager::ResetGoto()
{
    COverlayMark* target = std::exchange(m_navigation.target, nullptr);
    COverlayRoute* route = std::exchange(m_navigation.route, nullptr);
    m_navigation.next = nullptr;
    m_navigation.measured = false;
    m_navigation.distanceAfterTarget = 0.0f;
    m_navigation.bearing = kNoAngle;
    m_navigation.frame = CLocalFrame();
    m_navigation.legNormalX = 0.0f;
    m_navigation.legNormalY = 0.0f;
    // A deleted object is not published again: later listeners of the
    // deletion under way would see this state instead of the deletion.
    if (target) {
        target->gotoActive = false;
        if (!target->deleted)
            target->NotifyChanged(COverlayObject::kAttributesChanged);
    }
    if (route) {
        route->following = false;
        if (!route->deleted)
            route->NotifyChanged(COverlayObject::kAttributesChanged);
    }
}

void CMarkManager::ClearTarget()
{
    m_navigation.target = nullptr;
    m_navigation.next = nullptr;
    m_navigation.frame = CLocalFrame();
    m_navigation.legNormalX = 0.0f;
    m_navigation.legNormalY = 0.0f;
}

void CMarkManager::GotoMark(COverlayMark* mark)
{
    ResetGoto();
    if (!mark)
        return;
    m_navigation.target = mark;
    m_navigation.frame.Init(mark->latitude, mark->longitude);
    mark->gotoActive = true;
    PublishNavigation();
    mark->NotifyChanged(COverlayObject::kAttributesChanged);
}

void CMarkManager::FollowRoute(COverlayRoute* route)
{
    ResetGoto();
    PublishNavigation();
    if (!route)
        return;
    m_navigation.route = route;
    route->following = true;
    route->NotifyChanged(COverlayObject::kAttributesChanged);
}

void CMarkManager::CancelNavigation()
{
    ResetGoto();
    PublishNavigation();
}

CMarkManager::LegMatch CMarkManager::MatchRouteLeg(
    COverlayRoute& route, double lat, double lon, const UnitVector& velocity)
{
    LegMatch match;
    if (route.BuildLegCache() == 0)
        return match;
    std::vector<COverlayRoute::Leg>& legs = route.Legs();
    PlanePoint boat { 0.0, 0.0 };
    route.Frame().ToXY(lat, lon, boat.x, boat.y);

    for (std::size_t i = 0; i < legs.size(); ++i) {
        COverlayRoute::Leg& leg = legs[i];
        PlanePoint bisector = leg.direction;
        if (i > 0)
            bisector = { bisector.x + legs[i - 1].direction.x, bisector.y + legs[i - 1].direction.y };
        leg.beside = Dot(Minus(leg.finish, leg.start), bisector) * Dot(Minus(leg.start, boat), bisector) <= 0.0;
        if (leg.beside) {
            const PlanePoint offset = Minus(boat, leg.start);
            const double across = offset.x * leg.direction.y - offset.y * leg.direction.x;
            leg.crossTrack = across * across;
        }
    }

    double best = SquaredDistance2D(boat, legs.front().start);
    std::size_t chosen = legs.size();
    const PlanePoint moving { velocity.east, velocity.north };
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const COverlayRoute::Leg& leg = legs[i];
        if (!leg.beside || (i + 1 < legs.size() && legs[i + 1].beside))
            continue;
        double score = leg.crossTrack;
        if (Dot(moving, leg.direction) < 0.0)
            score = score * kAgainstFactor + kAgainstPenalty;
        if (score < best) {
            best = score;
            chosen = i;
        }
    }

    if (chosen == legs.size()) {
        match.target = route.waypoints.front().get();
        match.distanceAfter = route.GetLength();
        match.next = legs.front().end;
        return match;
    }
    match.target = legs[chosen].end;
    match.previous = chosen == 0 ? route.waypoints.front().get() : legs[chosen - 1].end;
    match.distanceAfter = legs[chosen].distanceAfter;
    match.next = chosen + 1 < legs.size() ? legs[chosen + 1].end : nullptr;
    return match;
}

void CMarkManager::FollowFix(const CDataGPSPosition& fix)
{
    COverlayRoute& route = *m_navigation.route;
    if (MarkSettings().autoReverse && m_navigation.HasTarget() && !route.waypoints.empty()
        && m_navigation.target == route.waypoints.back().get()
        && m_navigation.distance < kReverseLegFraction * m_navigation.legLength) {
        const float course = fix.GetDirection();
        if (IsValidAngle(course) && IsValidAngle(m_navigation.bearing)) {
            float angle = std::fabs(m_navigation.bearing - course);
            if (angle > 180.0f)
                angle = 360.0f - angle;
            if (angle > kReverseAngle)
                route.Reverse();
        }
    }
    if (!m_navigation.route)
        return;

    const float speed = fix.GetSpeed();
    const UnitVector velocity { fix.selectedDirection.east * speed, fix.selectedDirection.north * speed };
    const LegMatch match = MatchRouteLeg(route, fix.latitude, fix.longitude, velocity);
    if (!match.target)
        return;
    m_navigation.next = match.next;
    m_navigation.distanceAfterTarget = static_cast<float>(match.distanceAfter);
    if (match.target == m_navigation.target)
        return;
    m_navigation.target = match.target;
    m_navigation.legNormalX = 0.0f;
    m_navigation.legNormalY = 0.0f;
    m_navigation.frame.Init(match.target->latitude, match.target->longitude);
    if (match.previous)
        m_navigation.UpdateLegVector(match.previous->latitude, match.previous->longitude);
}

void CMarkManager::SteerFromFix(const CDataGPSPosition& fix)
{
    CDataGotoMark& nav = m_navigation;
    nav.frame.ToXY(fix.latitude, fix.longitude, nav.boatX, nav.boatY);
    double metres = 0.0;
    double azimuth = 0.0;
    GeodesicDistanceAndBearing(
        fix.latitude, fix.longitude, nav.target->latitude, nav.target->longitude, metres, azimuth);
    nav.distance = static_cast<float>(metres);
    nav.measured = true;
    if (!(metres > CDataGotoMark::kMinimumLegLength))
        return;
    // The direction of the geodesic, as the bearing: the target's flat
    // frame bends it on long legs.
    const double radians = azimuth * std::numbers::pi / 180.0;
    nav.toTargetX = static_cast<float>(std::sin(radians));
    nav.toTargetY = static_cast<float>(std::cos(radians));
    nav.bearing = WrapDegrees(static_cast<float>(std::round(azimuth)));
    if (!nav.HasLeg())
        nav.UpdateLegVector(fix.latitude, fix.longitude);
    nav.crossTrack = static_cast<float>(nav.boatX * nav.legNormalX + nav.boatY * nav.legNormalY);
}

void CMarkManager::OnUpdate(CDataGPSPosition& fix)
{
    if (!fix.HasPosition() || !IsValidPosition(fix.latitude, fix.longitude))
        return;
    if (Listener<CDataGotoMark>::Channel()) {
        if (m_navigation.route)
            FollowFix(fix);
        if (m_navigation.HasTarget() && m_navigation.target) {
            SteerFromFix(fix);
            PublishNavigation();
        }
    }
    CheckAlarms(fix);
}

// ---- Alarms -----------------------------------------------------------------

void CMarkManager::ClearAlarm(COverlayMark& mark)
{
    if (!mark.alarmRaised)
        return;
    mark.alarmRaised = false;
    UserNotifications().ClearNotification(mark.AlertId());
}

void CMarkManager::CheckAlarms(const CDataGPSPosition& fix)
{
    const bool on = MarkSettings().notifications;
    for (const auto& mark : m_marks) {
        if (!on || !(mark->proximityRadius > 0.0f)) {
            ClearAlarm(*mark);
            continue;
        }
        const double distance = fix.frame.DistanceTo(mark->latitude, mark->longitude);
        if (distance >= mark->anchorRadius && distance < mark->proximityRadius) {
            std::string distanceText;
            g_units->FormatDistanceWithUnit(static_cast<float>(distance), distanceText);
            mark->alarmRaised = true;
            UserNotifications().RaiseNotification(mark->AlertId(),
                mark->anchorRadius > 0.0f ? kAnchorAlarmTitle : kProximityAlarmTitle,
                FormatString("%s is %s away", mark->name.c_str(), distanceText.c_str()));
        } else {
            ClearAlarm(*mark);
        }
    }
}

// ---- Changes of objects -----------------------------------------------------

void CMarkManager::TargetMoved()
{
    CDataGotoMark& nav = m_navigation;
    double startLatitude = 0.0;
    double startLongitude = 0.0;
    nav.frame.FromXY(nav.legStartX, nav.legStartY, startLatitude, startLongitude);
    nav.frame.Init(nav.target->latitude, nav.target->longitude);
    nav.UpdateLegVector(startLatitude, startLongitude);
}

void CMarkManager::OnUpdate(COverlayObject& object)
{
    const std::uint32_t state = object.ChangeState();
    const bool isMark = object.Kind() == COverlayObject::kMark;
    const bool isRoute = object.Kind() == COverlayObject::kRoute;
    const bool deleted = state == COverlayObject::kDeleted || (isMark && static_cast<COverlayMark&>(object).deleted)
        || (isRoute && static_cast<COverlayRoute&>(object).deleted);

    if (&object == m_navigation.target) {
        if (deleted && m_navigation.route) {
            ClearTarget();
        } else if (deleted) {
            CancelNavigation();
        } else if (state == COverlayObject::kGeometryChanged && m_navigation.HasLeg()) {
            TargetMoved();
        }
    }
    if (&object == m_navigation.next && state == COverlayObject::kDeleted)
        m_navigation.next = nullptr;
    if (&object == m_navigation.route) {
        if (deleted) {
            CancelNavigation();
        } else if (state == COverlayObject::kGeometryChanged) {
            m_navigation.route->DropLegs();
            ClearTarget();
        }
    }
    if (&object == m_drawnRoute && state == COverlayObject::kDeleted) {
        m_drawnRoute = nullptr;
        m_insertBefore = nullptr;
    }
    if (&object == m_insertBefore && state == COverlayObject::kDeleted)
        m_insertBefore = nullptr;
    if (isMark && deleted)
        ClearAlarm(static_cast<COverlayMark&>(object));
    if (state == COverlayObject::kAllRemoved) {
        CancelNavigation();
        m_drawnRoute = nullptr;
        m_insertBefore = nullptr;
        m_marksDirty = true;
        m_routesDirty = true;
    }
    if (m_loading)
        return;
    if (object.FlagWord() == COverlayObject::kStandaloneMark && isMark)
        m_marksDirty = true;
    else if (object.FlagWord() == COverlayObject::kRouteFlag || object.FlagWord() == COverlayObject::kRouteWaypoint)
        m_routesDirty = true;
}
