#pragma once

#include "core/channels/Listener.h"
#include "core/files/UnreadableFile.h"
#include "instruments/ownship/OwnShipData.h"
#include "overlays/base/OverlayObject.h"
#include "overlays/marks/GotoMark.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/marks/OverlayRoute.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class IOverlayView;
struct CTargetMark;

// The one owner of the user's marks and routes, of the default mark and the
// default route (with its one waypoint, the default waypoint) that new
// objects copy, of the route being drawn and of the navigation.
//
// Navigation: a goto steers for one mark from where the boat was when it
// started; following a route steers leg by leg, the leg chosen at every fix
// by where the boat is and which way it moves. At every fix while a target
// is set the navigation is published on Listener<CDataGotoMark>; distance
// and bearing to the target follow the WGS84 geodesic, the leg and the
// cross-track distance the target's flat frame.
//
// Alarms: at every fix, a standalone mark with a proximity radius raises
// its alert ("Mark proximity alarm") while the boat is nearer than that
// radius, or, with an anchor radius too, an "Anchor alarm" while the boat
// is between the anchor radius and the proximity radius; outside, the alert
// is cleared, and so it is when the mark is deleted, its proximity radius
// becomes 0 or the "notifications" setting is off.
//
// Files: marks and routes live in "marks.vttf" and "routes.vttf" in the
// data folder, each written only when it changed: during the run on the
// heartbeat (and a man-overboard or DSC mark at once), and at exit. Deleted
// objects stay as tombstones for 14 days after their last change, for cloud
// sync.
//
// One static object, reached through MarkManager(); user-interface thread
// only.
class CMarkManager final : public Listener<CDataGPSPosition>, public Listener<COverlayObject> {
public:
    class Persistant;
    class CMarksFile;
    class CRoutesFile;

    using Marks = std::list<std::unique_ptr<COverlayMark>>;
    using Routes = std::list<std::unique_ptr<COverlayRoute>>;

    static constexpr std::uint32_t kMarksFileTypeId = 0xCA2EAF82;
    static constexpr std::uint32_t kRoutesFileTypeId = 0xDA2EAF93;
    static constexpr const char* kMarksFileName = "/marks.vttf";
    static constexpr const char* kRoutesFileName = "/routes.vttf";
    // Deleted objects that may sync are kept this long after their last change.
    static constexpr double kTombstoneSeconds = 1'209'600.0;
    static constexpr const char* kRouteCreateHint = "Tap to add a series of waypoints. Tap \"Done\" to finish.";

    CMarkManager();
    ~CMarkManager();
    CMarkManager(const CMarkManager&) = delete;
    CMarkManager& operator=(const CMarkManager&) = delete;

    // ---- Objects ----------------------------------------------------------

    const Marks& GetMarks() const { return m_marks; }
    const Routes& GetRoutes() const { return m_routes; }

    // A new mark from the default mark (named "P1", "P2", ...) at the
    // position, after the pending Done action ran; with a view, the mark is
    // tapped there.
    COverlayMark* AddMark(IOverlayView* view, double lat, double lon);

    // The mark a man-overboard beacon or a DSC call asks for: the mark of
    // the name, made from the default mark when there is none, moved and
    // set up as asked; it becomes the navigation target when asked to (a
    // target already keeps the start of its leg). The marks file is saved
    // at once.
    COverlayMark* PlaceTargetMark(const CTargetMark& request);

    // A new route from the default route (named "R1", "R2", ...) without
    // waypoints, drawn tap by tap until the Done action. The first time,
    // the hint kRouteCreateHint shows in the window.
    COverlayRoute* StartRouteDrawing(VT_HWND window);
    // A new route being drawn with its first waypoint at the position,
    // tapped in the view. An empty name, or an automatic one, gives the
    // waypoint the name of the waypoint pattern; another is kept. The first time, the hint shows in the window.
    COverlayRoute* StartRouteAtMark(
        double lat, double lon, const std::string& name, IOverlayView& view, VT_HWND window = {});
    // Draws on in the route after the waypoint (at its end when the waypoint
    // is the last or not the route's): taps insert there until the Done
    // action, which ends the drawing and the active chart tool.
    void ContinueRouteAfter(COverlayRoute& route, const COverlayMark& waypoint);
    // The Done action of route drawing: no route is drawn any more.
    void FinishRouteDrawing();
    // Ends a route drawing under way through its Done action.
    void EndRouteDrawing();
    COverlayRoute* RouteBeingDrawn() const { return m_drawnRoute; }
    // The waypoint of the route being drawn before which taps insert; null
    // for the end.
    COverlayMark* InsertionPoint() const { return m_insertBefore; }
    void SetInsertionPoint(COverlayMark* waypoint) { m_insertBefore = waypoint; }

    // Adds a mark or a route made elsewhere (an import) to the end of its
    // list.
    COverlayMark& AppendMark(std::unique_ptr<COverlayMark> mark);
    COverlayRoute& AppendRoute(std::unique_ptr<COverlayRoute> route);

    // A standalone mark becomes a tombstone. A waypoint leaves its route;
    // a route of two waypoints or fewer is deleted instead.
    void DeleteMark(COverlayMark* mark);
    // The route becomes a tombstone without waypoints; navigation along it
    // and its drawing end.
    void DeleteRoute(COverlayRoute* route);
    // Destroys every mark and route, navigation forgotten without a word.
    void DeleteAll();
    // The clean-up after a cloud sync: destroys the marks (routes) for which
    // `erase` holds, letting go of them first as the navigation, the alarms
    // and the chart tool would at their deletion. The route being drawn, the
    // route followed and a route whose waypoints are aside are spared, as
    // the exit save's purge spares them. Returns how many went.
    std::size_t EraseMarksIf(const std::function<bool(const COverlayMark&)>& erase);
    std::size_t EraseRoutesIf(const std::function<bool(const COverlayRoute&)>& erase);
    // The mark (a standalone mark or a waypoint of a route) or the route of
    // the serial (CSyncable::Serial) while it is one of the manager's and
    // not deleted; else null. For what an action chosen earlier acts on.
    COverlayMark* FindMark(std::uint64_t serial) const;
    COverlayRoute* FindRoute(std::uint64_t serial) const;

    // A new route "<name>-split" after the waypoint: it starts with a copy
    // of the waypoint and takes the waypoints after it. Null when the
    // waypoint is not in the route.
    COverlayRoute* SplitRouteAt(COverlayRoute& route, COverlayMark& waypoint);
    // Moves the source's waypoints to the end of the destination and
    // deletes the source; nothing for a route joined with itself.
    void JoinRoutes(COverlayRoute& destination, COverlayRoute& source);
    // Gives every waypoint the template's icon and colour and, when the
    // template has a name, the name its pattern gives. On the default
    // route the template's name becomes the waypoint pattern.
    void ApplyWaypointTemplate(COverlayRoute& route, const COverlayMark& waypointTemplate);

    // A name the default mark's pattern gives: its text before '#', then
    // ASCII digits only ("P12"; not "Portsmouth" nor "P.J. Quay").
    bool IsAutomaticMarkName(const std::string& name) const;

    // The first mark, not deleted, of the name; null when none.
    COverlayMark* FindMarkByName(const std::string& name) const;
    // Visible marks (routes) by increasing distance from the position, at
    // most `count` but at least one; a route is as far as its nearest
    // waypoint.
    void FindNearestMarks(double lat, double lon, std::size_t count, std::vector<COverlayMark*>& found) const;
    void FindNearestRoutes(double lat, double lon, std::size_t count, std::vector<COverlayRoute*>& found) const;
    // Every object, not deleted, whose name or comment holds the text,
    // ignoring case.
    void ForEachMarkMatching(const std::string& text, const std::function<void(COverlayMark&)>& callback) const;
    void ForEachRouteMatching(const std::string& text, const std::function<void(COverlayRoute&)>& callback) const;
    // Hands every mark, and every route's waypoints followed by the route,
    // none deleted, to the listener with the state.
    void AnnounceAll(std::uint32_t state, Listener<COverlayObject>& listener);

    // ---- Templates --------------------------------------------------------

    COverlayMark& DefaultMark() { return *m_defaultMark; }
    COverlayRoute& DefaultRoute() { return *m_defaultRoute; }
    COverlayMark& DefaultWaypoint() { return *m_defaultRoute->waypoints.front(); }
    // What a new mark copies: the default mark, or the default waypoint
    // while a waypoint template scope lasts.
    const COverlayMark* NewMarkTemplate() const;
    const COverlayRoute* NewRouteTemplate() const { return m_defaultRoute.get(); }
    // New marks are waypoints while the returned scope lasts.
    class WaypointTemplateScope {
    public:
        explicit WaypointTemplateScope(CMarkManager& manager);
        ~WaypointTemplateScope();
        WaypointTemplateScope(const WaypointTemplateScope&) = delete;
        WaypointTemplateScope& operator=(const WaypointTemplateScope&) = delete;

    private:
        CMarkManager& m_manager;
    };
    [[nodiscard]] WaypointTemplateScope UseWaypointTemplate() { return WaypointTemplateScope(*this); }
    // A new waypoint from the default waypoint.
    std::unique_ptr<COverlayMark> NewWaypoint();
    // The settings' names, icons and colours for the templates; the icon
    // cache starts again.
    void ApplySettingsToTemplates();
    // Open the default mark's or route's edit dialog as a template; once
    // accepted, the files are saved as during a run (SaveChanges: an exit
    // save's purge would erase a route being edited).
    void EditDefaultMark(VT_HWND window);
    void EditDefaultRoute(VT_HWND window);

    // ---- Navigation -------------------------------------------------------

    const CDataGotoMark& Navigation() const { return m_navigation; }
    // Steers for the mark from the boat's next position.
    void GotoMark(COverlayMark* mark);
    // Follows the route; the leg is chosen at the next fix.
    void FollowRoute(COverlayRoute* route);
    void CancelNavigation();
    // Forgets target, route and next waypoint and clears their flags,
    // without publishing.
    void ResetGoto();

    // The leg to steer along for a position and velocity (knots east,
    // north): the waypoint at its end, the one before it, the metres after
    // it and the waypoint after it. Without legs nothing is chosen.
    struct LegMatch {
        COverlayMark* target = nullptr;
        COverlayMark* previous = nullptr;
        double distanceAfter = 0.0;
        COverlayMark* next = nullptr;
    };
    static LegMatch MatchRouteLeg(COverlayRoute& route, double lat, double lon, const UnitVector& velocity);

    // ---- Files ------------------------------------------------------------

    // Reads both files; true only when both were read. A file that cannot
    // be read whole leaves its list with the records before the damage
    // (empty for a missing file or one that is no such file) and is moved
    // aside to "<name>.unreadable" before a save replaces it.
    bool Load();
    // The exit save, also after an import, a cloud sync or a discard:
    // writes each file that changed since it was read or written; false when
    // a write failed (it is tried again at the next save), which is logged
    // and shown in the status line. Deleted objects past their 14 days and
    // routes of fewer than two waypoints (but the one drawn or followed) are
    // erased first.
    bool Save();
    // The save during a run: writes what Save would write, leaving those
    // objects out of the files but erasing nothing from memory (a route may
    // be empty for a moment while it is edited). A failure is logged and
    // shown in the status line.
    bool SaveChanges();
    bool MarksDirty() const { return m_marksDirty; }
    bool RoutesDirty() const { return m_routesDirty; }
    void SetMarksDirty() { m_marksDirty = true; }
    void SetRoutesDirty() { m_routesDirty = true; }
    // A route whose waypoints are away for a while (sent for optimisation,
    // the route emptied and hidden): until this is called again with null,
    // the routes file writes it visible with the waypoints kept aside.
    void SetWaypointsAside(COverlayRoute* route, COverlayRoute::Waypoints* waypoints);

    static std::string MarksFilePath();
    static std::string RoutesFilePath();

private:
    void OnUpdate(CDataGPSPosition& fix) override;
    void OnUpdate(COverlayObject& object) override;

    void FollowFix(const CDataGPSPosition& fix);
    void SteerFromFix(const CDataGPSPosition& fix);
    void CheckAlarms(const CDataGPSPosition& fix);
    void ClearAlarm(COverlayMark& mark);
    // Forgets the target (and the next waypoint) so that the next fix
    // chooses again.
    void ClearTarget();
    void PublishNavigation();
    void TargetMoved();

    std::unique_ptr<COverlayRoute> NewRoute();
    void StartDrawing(COverlayRoute* route);
    void ShowRouteHint(VT_HWND window);
    // Removes the object from its list and gives it to the caller.
    std::unique_ptr<COverlayRoute> TakeRoute(COverlayRoute* route);

    bool LoadList(CSerializable& file, const std::string& path, std::uint32_t typeId, CUnreadableFile& unreadable);
    bool SaveList(
        CSerializable& file, const std::string& path, std::uint32_t typeId, bool& dirty, CUnreadableFile& unreadable);
    // After loading: goto and following as the files say, every object
    // published once, nothing marked changed.
    void AfterLoading();
    // Writes the files that changed; with `purge` the objects the files
    // leave out are erased first. A failure is logged and shown in the
    // status line.
    bool SaveChangedFiles(bool purge);
    // Whether the files hold the route: not a deleted one past its time,
    // nor an incomplete one unless drawn or followed.
    bool KeepsRoute(const COverlayRoute& route, double now) const;
    // Objects the files leave out are erased before an exit save.
    void PurgeMarks();
    // Ends the navigation to the mark, its alarm and a chart tool editing it.
    void LetGoOf(COverlayMark& mark);
    void PurgeRoutes();

    Marks m_marks;
    Routes m_routes;
    CDataGotoMark m_navigation;
    COverlayRoute* m_drawnRoute = nullptr;
    COverlayMark* m_insertBefore = nullptr;
    bool m_marksDirty = false;
    // The route written with other waypoints, and those waypoints.
    COverlayRoute* m_routeAside = nullptr;
    COverlayRoute::Waypoints* m_waypointsAside = nullptr;
    bool m_routesDirty = false;
    // A file that could not be read is moved aside before it is written.
    CUnreadableFile m_unreadableMarks;
    CUnreadableFile m_unreadableRoutes;
    // While loading, changes do not mark the files changed.
    bool m_loading = false;
    int m_waypointTemplateDepth = 0;
    std::unique_ptr<COverlayMark> m_defaultMark;
    std::unique_ptr<COverlayRoute> m_defaultRoute;
};

// The program's mark manager, made on first use.
CMarkManager& MarkManager();
