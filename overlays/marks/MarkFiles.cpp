// The marks and routes files: "marks.vttf" and "routes.vttf" in the data
// folder. Each is an object file holding one chunk: the u32 count of
// records (at most 10,000,000), the records, then the record of the
// default object (the default mark; the default route with the default
// waypoint).

#include "core/files/FileUtils.h"
#include "core/heartbeat/Heartbeat.h"
#include "core/serialization/SerializableChunk.h"
#include "overlays/marks/IconCache.h"
#include "overlays/marks/MarkManager.h"
#include "platform/Folders.h"
#include "shell/StatusText.h"

#include <QDebug>

#include <algorithm>

namespace {

constexpr std::uint32_t kMaxRecords = 10'000'000;

// A deleted object that may sync stays while it changed within 14 days
// (AgeingClockNow).
bool KeepsTombstone(const CSyncable& object, double now)
{
    return object.IsModifiedSince(0.0) && now - object.modified < CMarkManager::kTombstoneSeconds;
}

bool KeepsMark(const COverlayMark& mark, double now)
{
    return !mark.deleted || KeepsTombstone(mark, now);
}

// The chunk of a file: the count, the records of the list that `keeps`
// (the others are left out, not erased), then the record of the default
// object, each written and read by `record`. Reading makes each object with
// `make`, drops a record that fails on a readable stream, and hands a
// default object that reads to `takeDefault`; a count beyond the limit or
// beyond what the chunk holds fails the list.
template <typename Object, typename Keeps, typename Make, typename Record, typename TakeDefault>
bool SerializeList(CSerializable::IOStream& stream, std::list<std::unique_ptr<Object>>& list, Object& defaultObject,
    Keeps keeps, Make make, Record record, TakeDefault takeDefault)
{
    CSerializable::Chunk chunk(stream);
    if (stream.IsWriting()) {
        auto count = static_cast<std::uint32_t>(
            std::count_if(list.begin(), list.end(), [&keeps](const auto& object) { return keeps(*object); }));
        if (!chunk.Transfer(count))
            return false;
        for (const auto& object : list) {
            if (keeps(*object) && !record(*object))
                return false;
        }
        return record(defaultObject) && stream.IsWriting();
    }
    list.clear();
    if (chunk.AtEnd())
        return true;
    std::uint32_t count = 0;
    if (!chunk.Transfer(count) || count > kMaxRecords || !chunk.CanHold(count, CSerializable::Chunk::kMinimumBytes))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<Object> object = make();
        if (record(*object))
            list.push_back(std::move(object));
        else if (!stream.IsReading())
            return false;
    }
    if (!chunk.AtEnd()) {
        std::unique_ptr<Object> object = make();
        if (record(*object))
            takeDefault(std::move(object));
    }
    return stream.IsReading();
}

} // namespace

// ---- The files as objects ---------------------------------------------------

// Written with the objects that the purge before an exit save keeps; the
// purge itself, which erases the others from memory, only when asked.
class CMarkManager::CMarksFile final : public CSerializable {
public:
    CMarksFile(CMarkManager& manager, bool purge)
        : m_manager(manager)
        , m_purge(purge)
    { }

    bool Serialize(IOStream& stream) override
    {
        const double now = AgeingClockNow();
        if (stream.IsWriting() && m_purge)
            m_manager.PurgeMarks();
        return SerializeList(
            stream, m_manager.m_marks, *m_manager.m_defaultMark,
            [now](const COverlayMark& mark) { return KeepsMark(mark, now); },
            [] { return std::make_unique<COverlayMark>(); },
            [&stream](COverlayMark& mark) { return mark.SerializeRecord(stream, true); },
            [this](std::unique_ptr<COverlayMark> defaultMark) {
                defaultMark->gotoActive = false;
                m_manager.m_defaultMark = std::move(defaultMark);
            });
    }

private:
    CMarkManager& m_manager;
    bool m_purge;
};

namespace {

// Puts a route's waypoints kept aside back in place, visible, for as long
// as it lives.
class WaypointsAside {
public:
    WaypointsAside(COverlayRoute* route, COverlayRoute::Waypoints* waypoints)
        : m_route(route)
        , m_waypoints(waypoints)
    {
        if (!m_route)
            return;
        m_visible = m_route->visible;
        m_route->visible = true;
        m_route->waypoints.swap(*m_waypoints);
    }
    ~WaypointsAside()
    {
        if (!m_route)
            return;
        m_route->waypoints.swap(*m_waypoints);
        m_route->visible = m_visible;
    }
    WaypointsAside(const WaypointsAside&) = delete;
    WaypointsAside& operator=(const WaypointsAside&) = delete;

private:
    COverlayRoute* m_route;
    COverlayRoute::Waypoints* m_waypoints;
    bool m_visible = true;
};

} // namespace

class CMarkManager::CRoutesFile final : public CSerializable {
public:
    CRoutesFile(CMarkManager& manager, bool purge)
        : m_manager(manager)
        , m_purge(purge)
    { }

    bool Serialize(IOStream& stream) override
    {
        const double now = AgeingClockNow();
        const WaypointsAside aside(stream.IsWriting() ? m_manager.m_routeAside : nullptr, m_manager.m_waypointsAside);
        if (stream.IsWriting() && m_purge)
            m_manager.PurgeRoutes();
        return SerializeList(
            stream, m_manager.m_routes, *m_manager.m_defaultRoute,
            [this, now](const COverlayRoute& route) { return m_manager.KeepsRoute(route, now); },
            [] { return std::make_unique<COverlayRoute>(); },
            [&stream](COverlayRoute& route) { return route.Serialize(stream); },
            [this](std::unique_ptr<COverlayRoute> defaultRoute) {
                defaultRoute->following = false;
                // Exactly one waypoint: the default waypoint.
                if (defaultRoute->waypoints.empty())
                    defaultRoute->waypoints.push_back(m_manager.NewWaypoint());
                defaultRoute->waypoints.resize(1);
                defaultRoute->AdoptWaypoints();
                m_manager.m_defaultRoute = std::move(defaultRoute);
            });
    }

private:
    CMarkManager& m_manager;
    bool m_purge;
};

// ---- Loading and saving -----------------------------------------------------

std::string CMarkManager::MarksFilePath()
{
    return GetAppDataPath() + kMarksFileName;
}

std::string CMarkManager::RoutesFilePath()
{
    return GetAppDataPath() + kRoutesFileName;
}

bool CMarkManager::LoadList(
    CSerializable& file, const std::string& path, std::uint32_t typeId, CUnreadableFile& unreadable)
{
    const bool loaded = file.LoadPath(path, {}, typeId);
    unreadable.AfterLoad(path, loaded);
    return loaded;
}

bool CMarkManager::Load()
{
    m_loading = true;
    CMarksFile marksFile(*this, false);
    CRoutesFile routesFile(*this, false);
    // A damaged file keeps the records read before the damage; a missing
    // one, or one of another kind, none.
    m_marks.clear();
    m_routes.clear();
    const bool marksLoaded = LoadList(marksFile, MarksFilePath(), kMarksFileTypeId, m_unreadableMarks);
    const bool routesLoaded = LoadList(routesFile, RoutesFilePath(), kRoutesFileTypeId, m_unreadableRoutes);
    AfterLoading();
    m_loading = false;
    m_marksDirty = false;
    m_routesDirty = false;
    return marksLoaded && routesLoaded;
}

void CMarkManager::AfterLoading()
{
    for (const auto& mark : m_marks) {
        mark->iconName = NormaliseIconName(mark->iconName);
        mark->DropIconPixmap();
        if (mark->gotoActive && !mark->deleted)
            GotoMark(mark.get());
        else
            mark->gotoActive = false;
    }
    for (const auto& route : m_routes) {
        for (const auto& waypoint : route->waypoints) {
            waypoint->iconName = NormaliseIconName(waypoint->iconName);
            waypoint->gotoActive = false;
        }
        if (!route->waypoints.empty() && route->waypoints.front()->created < route->created)
            route->created = route->waypoints.front()->created;
        if (route->following && !route->deleted)
            FollowRoute(route.get());
        else
            route->following = false;
    }
    for (const auto& mark : m_marks) {
        if (!mark->deleted)
            mark->NotifyChanged(COverlayObject::kGeometryChanged);
    }
    for (const auto& route : m_routes) {
        if (!route->deleted)
            route->NotifyChanged(COverlayObject::kGeometryChanged);
    }
}

bool CMarkManager::SaveList(
    CSerializable& file, const std::string& path, std::uint32_t typeId, bool& dirty, CUnreadableFile& unreadable)
{
    if (!dirty)
        return true;
    if (!unreadable.BeforeSave(path) || !file.SavePath(path, {}, typeId))
        return false;
    dirty = false;
    return true;
}

bool CMarkManager::SaveChangedFiles(bool purge)
{
    CMarksFile marksFile(*this, purge);
    CRoutesFile routesFile(*this, purge);
    const bool marksSaved = SaveList(marksFile, MarksFilePath(), kMarksFileTypeId, m_marksDirty, m_unreadableMarks);
    const bool routesSaved
        = SaveList(routesFile, RoutesFilePath(), kRoutesFileTypeId, m_routesDirty, m_unreadableRoutes);
    if (marksSaved && routesSaved)
        return true;
    ReportSaveFailure("The marks and routes");
    return false;
}

bool CMarkManager::Save()
{
    return SaveChangedFiles(true);
}

bool CMarkManager::SaveChanges()
{
    return SaveChangedFiles(false);
}

void CMarkManager::SetWaypointsAside(COverlayRoute* route, COverlayRoute::Waypoints* waypoints)
{
    m_routeAside = waypoints ? route : nullptr;
    m_waypointsAside = route ? waypoints : nullptr;
}

bool CMarkManager::KeepsRoute(const COverlayRoute& route, double now) const
{
    if (&route == m_drawnRoute || &route == m_navigation.route)
        return true;
    const bool complete = !route.deleted && route.waypoints.size() >= 2;
    return complete || KeepsTombstone(route, now);
}

void CMarkManager::PurgeMarks()
{
    const double now = AgeingClockNow();
    m_marks.remove_if([now](const auto& mark) { return !KeepsMark(*mark, now); });
}

void CMarkManager::PurgeRoutes()
{
    const double now = AgeingClockNow();
    m_routes.remove_if([this, now](const auto& route) {
        const bool removed = !KeepsRoute(*route, now);
        if (removed && !route->deleted)
            qInfo("The incomplete route \"%s\" was removed", route->name.c_str());
        return removed;
    });
}
