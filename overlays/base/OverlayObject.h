#pragma once

#include "core/geo/PlaneGeometry.h"
#include "shell/VtHwnd.h"

#include <cstdint>

class CChartGeoref;
class IOverlayView;
template <typename T> class Listener;
class QPainter;
class ScreenShape;

// Where a tap or press on a chart view landed.
struct OverlayPointer {
    PlanePoint screen; // view pixels
    PlanePoint chart; // chart pixels
    double latitude = 0.0;
    double longitude = 0.0;
};

// Base of everything drawn over a chart: marks, routes and their
// waypoints, track sections, the own ship and AIS targets. Each object has
// a kind, a flag word and the state of its last change; every change is
// published on the one overlay channel, Listener<COverlayObject>, so that
// chart views, lists and tools redraw. A chart view keeps one ScreenShape
// per object: it lets the object project itself into the shape with the
// chart's georeference, projects the shape to the screen, lets the object
// draw from the shape and hit-tests the shape before handing the object
// taps and presses.
//
// User-interface thread only.
class COverlayObject {
public:
    // The kind, in the top 4 bits of the kind word; the chart view orders
    // its objects by kind word, so they draw in this order.
    enum ObjectKind : std::uint32_t {
        kRoute = 2,
        kTrackSection = 4,
        kMark = 6,
        kAISTarget = 10,
        kOwnShip = 12,
    };

    // Flag words.
    enum FlagWords : std::uint32_t {
        kStandaloneMark = 0,
        kRouteFlag = 1,
        kTrackSectionFlag = 2,
        kAISTargetFlag = 3,
        kMovingTarget = 4,
        kRouteWaypoint = 5,
    };

    // Change states.
    enum ChangeStates : std::uint32_t {
        kUnchanged = 0,
        kGeometryChanged = 1, // geometry or content changed
        kAttributesChanged = 2, // attributes or navigation state changed
        kDeleted = 3, // final
        kAllRemoved = 4, // every mark, route and track was removed
    };

    COverlayObject(std::uint32_t kind, std::uint32_t flagWord);
    COverlayObject(const COverlayObject&) = delete;
    COverlayObject& operator=(const COverlayObject&) = delete;

    // Publishes kDeleted unless the object already did. Listeners then see
    // only the base; a derived class whose listeners need the whole object
    // calls NotifyChanged(kDeleted) in its own destructor.
    virtual ~COverlayObject();

    // Clears the shape and fills its world points, kind and point limit from
    // the georeference, ending with ScreenShape::ComputeBounds.
    virtual void Project(ScreenShape& shape, const CChartGeoref& georef) = 0;

    // Paints the object from the shape's screen points.
    virtual void Draw(QPainter& painter, IOverlayView& view, ScreenShape& shape) = 0;

    virtual bool IsVisible() const { return true; }

    // A tap on the object; true when handled.
    virtual bool OnTap(IOverlayView& view, const OverlayPointer& tap);

    // A press on the object; true when it takes the press and its drag.
    virtual bool OnPress(IOverlayView& view, const OverlayPointer& press);

    // The end of a press the object took.
    virtual void OnRelease(IOverlayView& view);

    // Whether a long press or right click at the point opens the object's
    // action sheet; the chart view asks before calling onMenuDown.
    virtual bool OffersMenuAt(IOverlayView& view, const OverlayPointer& press);

    // Shows the object's action sheet.
    virtual void onMenuDown(VT_HWND window);

    // The object was chosen from a list; true when handled.
    virtual bool OnSelect(IOverlayView& view);

    // Stores the state and publishes the object on the overlay channel;
    // nothing once the state is kDeleted.
    void NotifyChanged(std::uint32_t state);

    // Writes the state into the object (unless it is deleted) and hands
    // the object to the one listener alone, for a listener that wants to
    // learn every object there is.
    void Announce(std::uint32_t state, Listener<COverlayObject>& listener);

    std::uint32_t ChangeState() const { return m_changeState; }
    std::uint32_t KindWord() const { return m_kindWord; }
    std::uint32_t Kind() const { return m_kindWord >> 28; }
    std::uint32_t FlagWord() const { return m_flagWord; }
    // A mark that becomes a route's waypoint changes its flag word.
    void SetFlagWord(std::uint32_t flagWord) { m_flagWord = flagWord; }

private:
    std::uint32_t m_flagWord;
    std::uint32_t m_changeState = kUnchanged;
    std::uint32_t m_kindWord;
};
