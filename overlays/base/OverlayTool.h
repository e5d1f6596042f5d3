#pragma once

#include "core/geo/PlaneGeometry.h"

#include <memory>

class COverlayMark;
class COverlayObject;
class COverlayRoute;
class CTrackSection;
class IOverlayView;
class QPainter;
class ScreenShape;

// The one active chart tool of the program: what edits a mark or a track,
// or draws a route, in one chart view, with its own item on the screen at
// a screen position of that view. The view draws the tool over the object
// it edits at every paint, hands it the drags of that object and moves it
// when the chart pans; taps that nothing takes end it.
//
// User-interface thread only.
class COverlayTool {
public:
    virtual ~COverlayTool();
    COverlayTool(const COverlayTool&) = delete;
    COverlayTool& operator=(const COverlayTool&) = delete;

    // Makes the tool the active one; the one active before is ended first.
    static void Activate(std::unique_ptr<COverlayTool> tool);
    static COverlayTool* Active();

    // Destroys the active tool, if any.
    static void EndActiveTool();
    // Ends the active tool when it belongs to another view.
    static void EndIfOtherView(const IOverlayView& view);
    // The object the active tool edits; null without a tool.
    static COverlayObject* GetActiveObject();
    static bool IsActiveInView(const IOverlayView& view);
    // Shifts the active tool's screen position by a view offset (pixels).
    static void MoveScreenPosition(double dx, double dy);

    // The chart view in which a mark or route was last tapped or chosen,
    // and the one in which a track was; null before, and once the view went.
    static IOverlayView* LastWorkedView();
    static void SetLastWorkedView(IOverlayView& view);
    static IOverlayView* LastTrackView();
    static void SetLastTrackView(IOverlayView& view);
    // A view going: the last views forget it.
    static void ForgetView(const IOverlayView& view);

    // The item's button: opens the edited object's action sheet.
    virtual void OpenActionSheet() { }
    // What the tool works on; null for what it does not.
    virtual COverlayMark* EditedMark() const { return nullptr; }
    virtual COverlayRoute* DrawnRoute() const { return nullptr; }
    virtual CTrackSection* EditedTrackSection() const { return nullptr; }
    // The inspected point of the edited track section; -1 when none.
    virtual int InspectedPointIndex() const { return -1; }

    // The mark, else the track, that the tool edits; null when it edits none.
    virtual COverlayObject* EditedObject() const = 0;
    // Places and draws the tool from the edited object's projected shape.
    virtual void Place(QPainter& painter, const ScreenShape& shape) = 0;
    // A drag of the edited object: the pointer relative to the tool's
    // screen position, view pixels.
    virtual void Drag(double x, double y) = 0;
    virtual bool IsRouteDrawing() const { return false; }

    const IOverlayView& View() const { return m_view; }
    PlanePoint ScreenPosition() const { return m_screen; }

protected:
    explicit COverlayTool(const IOverlayView& view);

    void SetScreenPosition(const PlanePoint& position) { m_screen = position; }
    // After the screen position moved with the chart: the tool's item follows.
    virtual void OnScreenMoved() { }

private:
    const IOverlayView& m_view;
    PlanePoint m_screen { 0.0, 0.0 }; // view pixels
};
