#pragma once

#include "core/channels/Listener.h"
#include "core/geo/PlaneGeometry.h"
#include "overlays/base/OverlayToolItem.h"

#include <memory>
#include <string>

class COverlayMark;
class COverlayObject;
class COverlayRoute;
class COverlayTrack;
class CTrackSection;
class IOverlayView;
class QPainter;
class ScreenShape;

// The one active chart tool of the program: what edits a mark or a track,
// or draws a route, in one chart view, with its own item on the screen at
// a screen position of that view. The view draws the tool over the object
// it edits at every paint, hands it the drags of that object and moves it
// when the chart pans; taps that nothing takes end it. The tool listens to
// the overlays: a change of its object updates its label, and the object's
// deletion (or the removal of everything) ends it.
//
// User-interface thread only.
class COverlayTool : public Listener<COverlayObject> {
public:
    // Clears the status text the tool set and removes its item.
    virtual ~COverlayTool();
    COverlayTool(const COverlayTool&) = delete;
    COverlayTool& operator=(const COverlayTool&) = delete;

    // Makes the tool the active one; the one active before is ended first.
    static void Activate(std::unique_ptr<COverlayTool> tool);
    static COverlayTool* Active();

    // Destroys the active tool, if any, and clears the profile highlight.
    static void EndActiveTool();
    // Ends the active tool when it belongs to another view.
    static void EndIfOtherView(const IOverlayView& view);
    // The object the active tool edits; null without a tool.
    static COverlayObject* GetActiveObject();
    static bool IsActiveInView(const IOverlayView& view);
    // Shifts the active tool's screen position by a view offset (pixels);
    // its item follows.
    static void MoveScreenPosition(double dx, double dy);

    // Whether the active tool edits the mark, draws the route, inspects a
    // section of the track; false without a tool.
    static bool IsEditingMark(const COverlayMark& mark);
    static bool IsDrawingRoute(const COverlayRoute& route);
    static bool IsInspectingTrack(const COverlayTrack& track);

    // The chart view in which a mark or route was last tapped or chosen,
    // and the one in which a track was; null before, and once the view went.
    static IOverlayView* LastWorkedView();
    static void SetLastWorkedView(IOverlayView& view);
    static IOverlayView* LastTrackView();
    static void SetLastTrackView(IOverlayView& view);
    // A view going: the last views forget it.
    static void ForgetView(const IOverlayView& view);

    // A change of an overlay object: the tool's own object updates the
    // label; its deletion, or the removal of everything, ends the tool.
    void OnUpdate(COverlayObject& object) override;

    // The item's button: opens the edited object's action sheet.
    virtual void OpenActionSheet() { }
    // Places and draws the tool from the edited object's projected shape;
    // may end the tool.
    virtual void Place(QPainter& painter, const ScreenShape& shape) = 0;
    // Builds the label (and status text) again.
    virtual void UpdateInfo() { }
    // A drag of the edited object: the pointer relative to the tool's
    // screen position, view pixels.
    virtual void Drag(double x, double y) = 0;
    // The release that ends a drag from the chart.
    virtual void DragEnd() { }
    // What the tool works on; null for what it does not.
    virtual COverlayMark* EditedMark() const { return nullptr; }
    virtual COverlayRoute* DrawnRoute() const { return nullptr; }
    virtual CTrackSection* EditedTrackSection() const { return nullptr; }
    virtual COverlayTrack* InspectedTrack() const { return nullptr; }
    // The inspected point of the edited track section; -1 when none.
    virtual int InspectedPointIndex() const { return -1; }

    // The mark, else the track section, that the tool edits; null when it
    // edits none.
    virtual COverlayObject* EditedObject() const = 0;
    virtual bool IsRouteDrawing() const { return false; }

    const IOverlayView& View() const { return m_view; }
    PlanePoint ScreenPosition() const { return m_screen; }
    // The press that started the tool is still down: its tap belongs to
    // the tool's object.
    bool IsPressed() const { return m_pressed; }
    void SetPressed(bool pressed) { m_pressed = pressed; }
    IOverlayToolItem* Item() const { return m_item.get(); }

protected:
    explicit COverlayTool(const IOverlayView& view);

    // Whether the deletion of the object ends the tool: the edited object,
    // by default.
    virtual bool EndsWith(const COverlayObject& object) const;

    void SetScreenPosition(const PlanePoint& position) { m_screen = position; }
    // Moves the screen position by a drag step (view pixels) and gives the
    // position under it; a step without a georeference there, or to what
    // is not a finite latitude and longitude within their ranges, moves
    // nothing: false.
    bool StepTo(double dx, double dy, double& latitude, double& longitude);
    // The position the item was last placed for.
    PlanePoint Anchor() const { return m_anchor; }
    void SetItem(std::unique_ptr<IOverlayToolItem> item) { m_item = std::move(item); }
    // Places the item over the shape's screen point at the index, unless
    // the user drags it, and shows it locked or not. With no such point the
    // tool ends: false, and the tool is gone.
    bool PlaceAt(const ScreenShape& shape, int index, bool locked);
    // The next placing moves the item even where the position stayed.
    void ForceNextPlacing() { m_anchor.x = kForcePlacing; }
    // Sets the item's label; false when it was that already or there is no
    // item.
    bool SetLabel(const std::string& label);
    // Status text, cleared when the tool goes.
    void ShowStatus(const std::string& text);
    // After the screen position moved with the chart.
    virtual void OnScreenMoved() { }

private:
    static constexpr double kNotPlaced = -1000.0;
    static constexpr double kForcePlacing = -10000.0;
    // The item's top edge lies this far above its point (item pixels).
    static constexpr double kItemRise = 38.0;

    void MoveItemToAnchor();

    const IOverlayView& m_view;
    std::unique_ptr<IOverlayToolItem> m_item;
    PlanePoint m_screen { 0.0, 0.0 }; // view pixels
    PlanePoint m_anchor { kNotPlaced, kNotPlaced }; // where the item was placed for
    bool m_pressed = false;
    bool m_showsStatus = false;
};
