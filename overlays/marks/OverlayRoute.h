#pragma once

#include "core/geo/LocalFrame.h"
#include "core/geo/PlaneGeometry.h"
#include "core/serialization/Serializable.h"
#include "core/sync/Syncable.h"
#include "overlays/base/OverlayObject.h"
#include "overlays/marks/OverlayMark.h"

#include <QColor>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

// One sample of a route's terrain profile.
struct RouteProfileSample {
    double longitude = 0.0; // degrees
    double latitude = 0.0; // degrees
    double distance = 0.0; // metres along the route
    double height = 0.0; // metres of terrain
};

// An ordered list of waypoints, each a mark the route owns, drawn as a line
// through them. The route measures itself in legs: pairs of consecutive
// waypoints more than 5 m apart, their lengths along the WGS84 geodesic and
// their directions in a flat frame centred on the route, built on demand and
// dropped with every change of geometry.
//
// Record in the routes file (one chunk): name, a style chunk (colour,
// line width f32, line pattern u32), the waypoint count (u32) and the
// waypoints' mark records without sync parts, comment, following (u8),
// the sync part and the category.
//
// User-interface thread only.
class COverlayRoute final : public COverlayObject, public CSyncable {
public:
    using Waypoints = std::list<std::unique_ptr<COverlayMark>>;

    // A kept pair of consecutive waypoints: ends and direction in the
    // route's frame (metres, x east, y north), lengths along the geodesic.
    struct Leg {
        COverlayMark* end = nullptr; // the waypoint at the end of the leg
        PlanePoint direction { 0.0, 0.0 }; // unit vector
        PlanePoint start { 0.0, 0.0 };
        PlanePoint finish { 0.0, 0.0 };
        double length = 0.0;
        double crossTrack = 0.0; // squared distance of the boat from the leg's line, by leg matching
        double distanceAfter = 0.0; // from the end of this leg to the end of the route
        bool beside = false; // set by leg matching
    };

    static constexpr std::uint32_t kTypeId = kRouteTypeId;
    static inline const CSerializable::TypeFor<COverlayRoute> cType { kTypeId };
    // Waypoints this close or closer make no leg.
    static constexpr double kMinimumLegLength = 5.0; // metres

    // Colour, line width, pattern and do-not-sync from the default route.
    COverlayRoute();
    explicit COverlayRoute(COverlayMark::NoTemplate);
    // Publishes SyncableDestroyed, kDeleted for the route and then for every
    // waypoint, while all are whole, then destroys the waypoints.
    ~COverlayRoute() override;

    // Every waypoint's chart pixel, (-1, -1) where it has none; kind kNone,
    // or kEverywhere for the route being drawn, which takes every tap.
    void Project(ScreenShape& shape, const CChartGeoref& georef) override;
    // The line through the waypoints in the route's colour, width and pattern.
    void Draw(QPainter& painter, IOverlayView& view, ScreenShape& shape) override;
    bool IsVisible() const override { return visible; }
    // The route being drawn adds a waypoint at the tap; other routes take
    // none. Defined with the chart tools, as OnPress and OnRelease.
    bool OnTap(IOverlayView& view, const OverlayPointer& tap) override;
    // The action sheet of the last waypoint; nothing without waypoints.
    // Defined with the chart tools.
    void onMenuDown(VT_HWND window) override;
    // A pen, or a mouse with Control held, on the route being drawn starts
    // freehand drawing: a waypoint at the press and at every move.
    bool OnPress(IOverlayView& view, const OverlayPointer& press) override;
    // The end of a freehand stroke: its waypoints thinned to 2 pixels.
    void OnRelease(IOverlayView& view) override;
    // Chosen from a list: as its last waypoint; false without waypoints.
    // Defined with the chart tools.
    bool OnSelect(IOverlayView& view) override;

    // The route record; a waypoint read whole whose position is none is left
    // out (COverlayMark::SerializeRecord).
    bool Serialize(IOStream& stream) override;
    std::uint32_t GetTypeId() const override { return kTypeId; }
    // Every waypoint; false without waypoints.
    bool GrowBounds(CBounds& bounds) const override;
    // Creation date, length and number of points.
    std::string GetDescription(const CLocalFrame& frame) const override;
    // The "rte" element with its waypoints; defined with the other GPX
    // writers.
    bool WriteGpxElement(std::FILE* file) const override;

    // Opens the route's edit dialog (CObjectEditor) at the window's point;
    // isTemplate only for the default route.
    void EditProperties(VT_HWND where, const std::function<void(int)>& done, bool isTemplate = false);

    // The route and then every waypoint are published with the state; a
    // change of geometry drops the legs first.
    void NotifyChanged(std::uint32_t state);

    // Builds the legs when there are none; their number.
    std::size_t BuildLegCache();
    // The legs, built when missing; leg matching writes into them.
    std::vector<Leg>& Legs();
    void DropLegs() { m_legs.clear(); }
    // The route's frame, centred on the middle of its waypoints when the
    // legs were built.
    const CLocalFrame& Frame() const { return m_frame; }

    // Metres along the legs; 0 without legs.
    double GetLength();
    // Metres between all consecutive waypoints, however close, along the
    // geodesic.
    double ComputeLength() const;
    // "Total distance: " and that length as the status text.
    void ShowTotalDistance() const;
    // Climb, fall and highest terrain height (metres) along the legs up to
    // the end of the leg ending at `limit` (null: the whole route), sampled
    // from the program's terrain store at the first waypoint, at every leg
    // end and, on a leg longer than the step (50 m, or a thousandth of a
    // route over 50 km), at equal steps between; a sample between ends that
    // has no height repeats the one before. False without the store, with
    // fewer than two waypoints, when the limit is the first waypoint or
    // when a height at a waypoint is missing.
    bool GetElevationStats(double& ascent, double& descent, double& highest, const COverlayMark* limit = nullptr);
    // Fills the profile, sized by the caller to N samples, with the terrain
    // height at N equal steps along the legs from the start, the last one
    // at the last waypoint; cut to the samples written. A height the store
    // does not have yet repeats the one before (0 at first). Emptied without
    // the terrain store, with fewer than two waypoints or no length; left as
    // it is below two samples.
    void SampleElevationProfile(std::vector<RouteProfileSample>& profile);
    // Metres from the start to the waypoint along the legs; 0 for the first
    // waypoint and for a waypoint that ends no leg.
    double DistanceFromStart(const COverlayMark* waypoint);
    // (longitude, latitude) of every waypoint in route order.
    void WaypointPositions(std::vector<PlanePoint>& points) const;
    // The neighbours in route order; null at the ends and for a mark that
    // is not a waypoint of the route.
    COverlayMark* NextWaypoint(const COverlayMark* waypoint) const;
    COverlayMark* PreviousWaypoint(const COverlayMark* waypoint) const;
    Waypoints::iterator Find(const COverlayMark* waypoint);

    // A new waypoint from the default waypoint at the position, inserted
    // before the insertion point of the route being drawn (the end for
    // any other route). One within 18 pixels (times the screen's pixel
    // ratio) of the waypoint before it on the screen gets no name and the
    // icon "None", any other the waypoint name pattern's. An insertion
    // before the end ends the drawing, unless a drawing tool is at work.
    // Shows the route's total length as
    // the status text.
    COverlayMark* AddWaypointAt(IOverlayView& view, const PlanePoint& screen, double lat, double lon);

    // Names the waypoint by the default waypoint's pattern ("%RP#": this
    // route's name and the number), with its icon and colour.
    void NameWaypoint(COverlayMark& waypoint, std::int64_t number);

    // Reverses the waypoints; a name "A to B" becomes "B to A" at its first
    // " to ". Ends a route drawing under way.
    void Reverse();
    // "<first waypoint> to <last waypoint>", with two waypoints or more.
    void NameRouteFromEnds();

    // Thins the waypoints strictly between `from` and `to` (which stay):
    // one goes when it lies within the squared tolerance (m²) of the line
    // through its neighbours, by repeated passes. False when `from` is not
    // a waypoint, `to` does not follow it or none went. Defined with the
    // chart tools.
    bool SimplifyBetween(const COverlayMark* from, const COverlayMark* to, double squaredTolerance);

    // Makes the waypoints this route's, with the waypoint flag word.
    void AdoptWaypoints();

    Waypoints waypoints;
    QColor colour { 0, 0, 0 };
    float lineWidth = 2.0f; // device-independent pixels
    std::uint32_t linePattern = 0; // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    bool following = false; // the route being followed

private:
    std::vector<Leg> m_legs;
    CLocalFrame m_frame;
};
