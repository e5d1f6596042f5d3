#pragma once

#include "charts/cache/CachedQuickChart.h"
#include "charts/quickchart/ChartGeoref.h"
#include "core/channels/Listener.h"
#include "core/geo/PlaneGeometry.h"
#include "core/geometry/Bounds.h"
#include "core/serialization/Serializable.h"
#include "instruments/ownship/OwnShipData.h"
#include "overlays/base/OverlayObject.h"
#include "overlays/base/OverlayView.h"
#include "overlays/base/ScreenShape.h"
#include "overlays/base/ScreenTransform.h"
#include "shell/OwnerLife.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QPainter;

// Orders the objects of a chart view: by kind word first (routes, track
// sections, marks, AIS targets, then the own ship), then by address. Drawing
// walks the objects in this order, hit tests walk it backwards.
struct OverlayKey {
    std::uint32_t kindWord = 0;
    std::uintptr_t address = 0;

    static OverlayKey Of(const COverlayObject& object)
    {
        return { object.KindWord(), reinterpret_cast<std::uintptr_t>(&object) };
    }
    auto operator<=>(const OverlayKey&) const = default;
};

// The chart view behind a chart display item: shows one chart through its
// tile cache, maps between chart pixels, view pixels and positions, chooses
// the installed map to open for a position and scale, follows the own
// ship, keeps the overlay objects it draws, and saves and restores its
// state (Serialize, one chunk).
//
// View coordinates are device pixels: the display item multiplies pointer
// positions by the device pixel ratio before it calls the input functions
// and scales its painter by the inverse before Paint. Scales are nautical
// miles per view pixel.
//
// Zoom level L shows one chart pixel as 2^-L view pixels; levels run from
// -2 to the maximum level (3, or 2 for a chart whose header flags hold 64).
//
// The display item drives the view:
//   - paint: SetDragThresholds, SetViewRect (0, 0, w, h), Paint (painter,
//     0, 0, w, h), in device pixels;
//   - every heartbeat tick (100 ms): AnimateStep;
//   - input: the functions under "Input" below.
//
// User-interface thread only, Paint included (the program keeps Qt Quick's
// basic render loop for that); tiles render on the chart's worker threads.
class CQuickChartView final : public CSerializable,
                              public IOverlayView,
                              public Listener<CDataGPSPosition>,
                              public Listener<COverlayObject> {
public:
    class Persistant;

    // Runs once an open has ended, also when nothing could be opened
    // (unless the view went first).
    using OpenDone = std::function<void(bool opened)>;
    using AssocFileDone = std::function<void(const std::string& path)>;
    using VisibleObjectMap = std::map<OverlayKey, ScreenShape>;

    static constexpr int kMinimumLevel = -2;
    // Header flag of charts that are not shown beyond level 2.
    static constexpr std::uint32_t kNoLevel3Flag = 64;
    // Check value at the start of the saved state.
    static constexpr std::uint32_t kStateCheck = 0x8E5672CE;
    // At most this many overlay objects are drawn in one paint.
    static constexpr int kMaximumDrawnObjects = 20000;
    // The hint about more maps shows at most once in this time.
    static constexpr double kZoomHintInterval = 172800.0; // seconds

    // Subscribes to the own ship and the overlays, and has the marks,
    // routes and tracks announced to it.
    explicit CQuickChartView(VT_HWND window);
    // Ends the active chart tool when it belongs to this view.
    ~CQuickChartView() override;
    CQuickChartView(const CQuickChartView&) = delete;
    CQuickChartView& operator=(const CQuickChartView&) = delete;

    // ---- Map and position -----------------------------------------------

    // Opens a chart file. The same file as shown fits the view to it again.
    // With keepCentre the position and scale under the centre point stay.
    void onOpen(VT_HWND window, const std::string& path, bool keepCentre, OpenDone done);
    // Opens the best installed map for the position and scale (0: the most
    // detailed), else the best free map of the map store.
    void OpenBestMapAt(VT_HWND window, double lat, double lon, double scale, OpenDone done);
    // Reopens at the remembered centre and scale when no chart is open.
    void RestoreCurrentMapView();
    // Downloads the map store's best free map for the position and opens it.
    void DownloadBestFreeMap(double lat, double lon, OpenDone done);
    // Opens the next more detailed (direction < 0) or less detailed map at
    // the middle of the view; false when there is none.
    bool ChangeMapScale(int direction);
    // Shows the box: the best map for it, at a scale that fits the item
    // (its "width" and "height" properties times the device pixel ratio).
    // Until the view is moved otherwise, a new size of the view shows the
    // box again at the scale that fits it.
    void GotoLocation(const CBounds& box);
    // Moves the position under the ship point, or with reset centres it at
    // level 0; another map is opened when the chart lacks the position.
    void GotoLocation(VT_HWND window, double lat, double lon, bool reset);
    // Follows the own ship, holding it at the middle of the view.
    void SetGPSLock(VT_HWND window, bool on);
    bool IsGPSLocked() const { return m_gpsLock; }

    // The file of the associated data `name` ("vtq": place names) of the
    // current map: beside it, else fetched through the map list.
    void GetAssocFileOfCurrentMap(VT_HWND window, const std::string& name, AssocFileDone done);

    // Drops every cached tile and decoded chunk and repaints.
    void FlushTiles() { m_cache.FlushTiles(); }

    // ---- Coordinates -----------------------------------------------------

    bool ScreenToLatLong(double x, double y, double& lat, double& lon) const;
    bool LatLongToScreen(double lat, double lon, double& x, double& y) const;
    // Nautical miles per view pixel at the middle of the view, as shown
    // (the zoom easing included); 0 without a usable chart.
    double GetScaleAtCentre() const;
    // The positions of the view rectangle shrunk by a quarter of its size on
    // every side; false without a usable chart.
    bool GetCentralViewBounds(CBounds& box) const;
    std::string GetCurrentMapPath() const;
    // Remembers the position and scale under the centre point.
    void UpdateCentreAndScale();

    // Zooms by `delta` levels about the anchor point; nothing beyond the
    // level range.
    void ChangeZoomLevel(int delta);
    // After every change of the transform: repaint, new visible rectangle,
    // overlays projected again at the next paint.
    void OnViewChanged();
    // The view's area in device pixels. The position under the middle stays
    // there; while locked the ship keeps its share of the area. An area
    // without width or height leaves the view as it was.
    void SetViewRect(double x, double y, double w, double h);

    // ---- Painting --------------------------------------------------------

    // Draws chart, overlays and the active chart tool into the area (device
    // pixels). Nothing while no chart is usable or an open is under way.
    // The painter's state is as before when it returns.
    void Paint(QPainter* painter, double x, double y, double w, double h);
    // One heartbeat step (100 ms): fling and zoom easing, and a repaint when
    // new tiles are ready.
    void AnimateStep();

    // ---- Input -----------------------------------------------------------
    // Positions in device pixels. A press becomes a drag once the pointer
    // has moved farther than the squared threshold from the press point; a
    // release without a drag is a tap.

    // Squared drag thresholds in device pixels, for every view; the display
    // item sets (9 x ratio)^2 and (15 x ratio)^2 at every paint.
    static void SetDragThresholds(double mouseSquared, double touchSquared);
    static double MouseDragThreshold();
    static double TouchDragThreshold();

    void onSingleTouchDown(double x, double y);
    void onSingleTouchMove(double x, double y);
    void onSingleTouchUp();
    void leftMouseDown(double x, double y);
    void onMouseDragged(double x, double y);
    void leftMouseUp();
    void middleMouseDown(double x, double y);
    void otherMouseUp();
    // An object's action sheet, else the "Maps at cursor" menu.
    void rightMouseDown(double x, double y);
    // One zoom level in (steps < 0) or out (steps > 0) about the point,
    // whatever the size of `steps`; past the level range another map.
    void SmoothZoomAtPoint(std::int32_t steps, double x, double y);
    // SmoothZoomAtPoint at the ship point while locked, else at the middle.
    void ZoomAtCentre(std::int32_t steps);
    // Moves the view by an offset; dx and dy become the offset applied.
    void Pan(double& dx, double& dy);
    // Two fingers: their centre and squared distance.
    void onPinchBegin(double x, double y, double distanceSquared);
    void onPinchMove(double x, double y, double distanceSquared);
    void onPinchEnd();
    // A tap within the squared radius; true when something handled it.
    bool onTap(double x, double y, double radiusSquared);
    // A mark at the own ship while locked on it, else at the middle.
    void AddMarkAtCentre();
    // A route: by touch from the middle of the view, by mouse tap by tap.
    void StartRoute();

    // ---- State -------------------------------------------------------------

    // The saved state: check value, map path, centre position and scale,
    // gps lock, ship point, a reserved path and the view size. Reading it
    // reopens the map, or the best map for the stored place.
    bool Serialize(IOStream& stream) override;

    // IOverlayView.
    const ScreenTransform& Transform() const override { return m_transform; }
    const CChartGeoref& Georef() const override { return m_georef; }
    void RotationAt(double chartX, double chartY, float& c, float& s) const override;

    // Own-ship fixes: opens a map for the first fix, follows while locked.
    void OnUpdate(CDataGPSPosition& fix) override;
    // Overlay changes keep the visible objects.
    void OnUpdate(COverlayObject& object) override;

    VT_HWND Window() const { return m_window; }
    int Level() const { return m_transform.level; }
    int MaximumLevel() const { return m_maximumLevel; }
    double ZoomAnimationFactor() const { return m_zoomFactor; }
    bool IsOpening() const { return m_opening; }
    bool IsAnimating() const { return m_animating; }
    // A chart is open and shown.
    bool IsChartUsable() const;
    const PlaneRect& ViewRect() const { return m_viewRect; }
    const PlanePoint& CentrePoint() const { return m_centrePoint; }
    const PlanePoint& ShipPoint() const { return m_shipPoint; }
    const PlanePoint& FlingVelocity() const { return m_velocity; }
    // The remembered position and scale (999 and 0 when none).
    double CentreLatitude() const { return m_centreLat; }
    double CentreLongitude() const { return m_centreLon; }
    double CentreScale() const { return m_centreScale; }
    const VisibleObjectMap& VisibleObjects() const { return m_objects; }
    // The tile cache, for tests and benchmarks that wait for its workers.
    const CCachedQuickChart& Cache() const { return m_cache; }

private:
    VT_HWND WindowOr(VT_HWND window) const;
    bool IsKnownFix() const { return m_fixLat <= 90.0; }

    void ShowBox(const CBounds& box);
    void OpenCompleted(bool ok, const OpenDone& done);
    void FitViewToMap();
    void SetLevel(int level);
    PlanePoint ViewMiddle() const;
    void ComputeCentreLatLon();
    void ProjectShape(ScreenShape& shape);
    // The entry of the object the active tool edits; the end when there is
    // none (the tool ends with its object, so the object is whole).
    VisibleObjectMap::iterator EditedEntry();
    void ShowZoomHint();
    // The one installed map, shown at its most detailed level.
    bool IsOnlyMapAtMostDetail() const;
    bool OpenZoomedMap(int direction);
    bool ZoomToNextMap(bool zoomsIn, bool zoomsOut);
    void StepInWhileFactorAbove(double limit);

    void DragStart(double x, double y);
    void PanStep(double dx, double dy);
    bool HitTestShape(ScreenShape& shape, double x, double y, double radiusSquared);
    OverlayPointer PointerAt(double x, double y) const;
    bool OfferTapBelow(VisibleObjectMap::iterator below, const OverlayPointer& tap, double radiusSquared);
    bool OfferTap(double x, double y, double radiusSquared);
    bool OfferTapToMarksOver(VisibleObjectMap::iterator edited, const OverlayPointer& tap, double radiusSquared);
    void ShowMapsAtCursor(const OverlayPointer& click);
    void PaintOverlays(QPainter& painter);

    CCachedQuickChart m_cache;
    VT_HWND m_window;
    CChartGeoref m_georef;
    double m_centreLat = 999.0;
    double m_centreLon = 999.0;
    double m_centreScale = 0.0;
    double m_fixLat = 999.0;
    double m_fixLon = 999.0;
    PlanePoint m_anchor { 0.0, 0.0 };
    PlanePoint m_press { 0.0, 0.0 };
    // Whether taps hit the icon boxes of marks: objects near the pointer are
    // looked for first, then icons that cover it.
    bool m_hitIcons = false;
    bool m_pressed = false;
    bool m_dragged = false;
    bool m_animating = false;
    bool m_opening = false;
    bool m_gpsLock = false;
    double m_pressTime = 0.0;
    PlanePoint m_velocity { 0.0, 0.0 }; // view pixels per tick
    std::int32_t m_pinchBase = 0; // squared finger distance; 0: no pinch
    double m_pinchFactorBase = 1.0;
    double m_zoomFactor = 1.0;
    VisibleObjectMap m_objects;
    COverlayObject* m_pressedObject = nullptr;
    ScreenTransform m_transform;
    PlaneRect m_viewRect { 0.0, 0.0, 2.0, 2.0 };
    PlanePoint m_centrePoint { -1.0, -1.0 };
    PlanePoint m_shipPoint { -1.0, -1.0 };
    // The box last asked to be shown, until the view moves otherwise.
    std::optional<CBounds> m_shownBox;
    std::string m_requestedPath;
    std::string m_reservedPath; // kept as read
    int m_maximumLevel = 3;
    // Menus and callbacks that may outlive the view end with it.
    OwnerLife m_life;
};
