/*
 * Holds the one active chart tool in an owning slot and does the placing that its derived kinds
 * share. Ending a tool destroys it, so code that may end it, such as OnUpdate or PlaceAt, must not
 * touch members afterwards. Placing works with two positions: m_screen is where the tool points,
 * m_anchor where its item was last put, and PlaceAt moves the item when they differ. The last
 * worked and last track views are remembered apart from the tool and outlast it.
 */
#include "overlays/base/OverlayTool.h"

#include "charts/quickchart/ChartGeoref.h"
#include "overlays/base/OverlayObject.h"
#include "overlays/base/OverlayView.h"
#include "overlays/base/ProfileHighlight.h"
#include "overlays/base/ScreenShape.h"
#include "overlays/base/ScreenTransform.h"
#include "shell/StatusText.h"

#include <cmath>
#include <utility>

namespace {

std::unique_ptr<COverlayTool>& ActiveTool()
{
    static std::unique_ptr<COverlayTool> tool;
    return tool;
}

// Plain pointers that own nothing: ForgetView has to run before a view is destroyed, or they would
// dangle.
IOverlayView* g_lastWorkedView = nullptr;
IOverlayView* g_lastTrackView = nullptr;

} // namespace

COverlayTool::COverlayTool(const IOverlayView& view)
    : m_view(view)
{ }

COverlayTool::~COverlayTool()
{
    // Only a tool that showed a status text clears it, so ending another leaves the text alone.
    if (m_showsStatus)
        ClearStatusText();
}

void COverlayTool::Activate(std::unique_ptr<COverlayTool> tool)
{
    // The new tool already exists while the old one is destroyed, so it should show its status
    // text after this call: the old tool's destructor may clear the text.
    EndActiveTool();
    ActiveTool() = std::move(tool);
}

COverlayTool* COverlayTool::Active()
{
    return ActiveTool().get();
}

void COverlayTool::EndActiveTool()
{
    // Out of the slot first: a tool's destructor may ask for the active tool.
    std::unique_ptr<COverlayTool> ended = std::move(ActiveTool());
    ended.reset();
    ClearProfileHighlight();
}

void COverlayTool::EndIfOtherView(const IOverlayView& view)
{
    if (Active() && &Active()->m_view != &view)
        EndActiveTool();
}

COverlayObject* COverlayTool::GetActiveObject()
{
    return Active() ? Active()->EditedObject() : nullptr;
}

bool COverlayTool::IsActiveInView(const IOverlayView& view)
{
    return Active() && &Active()->m_view == &view;
}

void COverlayTool::MoveScreenPosition(double dx, double dy)
{
    COverlayTool* tool = Active();
    if (!tool)
        return;
    tool->m_screen.x += dx;
    tool->m_screen.y += dy;
    // With the anchor level with the new position, the next PlaceAt finds no difference and does
    // not move the item again unless the object's point lies elsewhere.
    tool->m_anchor = tool->m_screen;
    tool->MoveItemToAnchor();
    tool->OnScreenMoved();
}

bool COverlayTool::IsEditingMark(const COverlayMark& mark)
{
    return Active() && Active()->EditedMark() == &mark;
}

bool COverlayTool::IsDrawingRoute(const COverlayRoute& route)
{
    return Active() && Active()->DrawnRoute() == &route;
}

bool COverlayTool::IsInspectingTrack(const COverlayTrack& track)
{
    return Active() && Active()->InspectedTrack() == &track;
}

IOverlayView* COverlayTool::LastWorkedView()
{
    return g_lastWorkedView;
}

void COverlayTool::SetLastWorkedView(IOverlayView& view)
{
    g_lastWorkedView = &view;
}

IOverlayView* COverlayTool::LastTrackView()
{
    return g_lastTrackView;
}

void COverlayTool::SetLastTrackView(IOverlayView& view)
{
    g_lastTrackView = &view;
}

void COverlayTool::ForgetView(const IOverlayView& view)
{
    if (g_lastWorkedView == &view)
        g_lastWorkedView = nullptr;
    if (g_lastTrackView == &view)
        g_lastTrackView = nullptr;
}

void COverlayTool::OnUpdate(COverlayObject& object)
{
    // A tool not yet in the slot, or already taken out of it by EndActiveTool, ignores changes.
    if (Active() != this)
        return;
    const std::uint32_t state = object.ChangeState();
    if (state == COverlayObject::kAllRemoved || (state == COverlayObject::kDeleted && EndsWith(object))) {
        EndActiveTool(); // this tool is gone
        return;
    }
    if (&object == EditedObject())
        UpdateInfo();
}

bool COverlayTool::EndsWith(const COverlayObject& object) const
{
    return &object == EditedObject();
}

bool COverlayTool::PlaceAt(const ScreenShape& shape, int index, bool locked)
{
    if (index < 0 || static_cast<std::size_t>(index) >= shape.screenPoints.size()) {
        EndActiveTool(); // the point is off the screen, or gone
        return false;
    }
    // During a drag the position comes from the drag steps; taking the shape's point here would
    // pull the tool back to it.
    if (!m_item || !m_item->IsDragging())
        m_screen = shape.screenPoints[static_cast<std::size_t>(index)];
    if (m_item) {
        // The anchor starts at -1000, and ForceNextPlacing sets its x to -10000, so that this
        // comparison normally fails to match and the item is placed.
        if (m_screen.x != m_anchor.x || m_screen.y != m_anchor.y) {
            m_anchor = m_screen;
            MoveItemToAnchor();
        }
        m_item->SetLocked(locked);
    }
    return true;
}

void COverlayTool::MoveItemToAnchor()
{
    if (!m_item)
        return;
    // The anchor is in view pixels, the item in its own units. With ratio 2, anchor (400, 300) and
    // width 100, the item goes to x = 200 - 50 = 150 and y = 150 - 38 = 112, centred over the
    // point.
    const double ratio = m_item->DevicePixelRatio();
    m_item->MoveTo(m_anchor.x / ratio - m_item->Width() / 2, m_anchor.y / ratio - kItemRise);
}

bool COverlayTool::StepTo(double dx, double dy, double& latitude, double& longitude)
{
    const PlanePoint moved { m_screen.x + dx, m_screen.y + dy };
    const CChartGeoref& georef = m_view.Georef();
    if (!georef.IsValid())
        return false;
    const PlanePoint chart = m_view.Transform().ScreenToWorld(moved.x, moved.y);
    georef.PixelToLatLong(chart.x, chart.y, latitude, longitude);
    // The finite checks are needed beside the ranges, since NaN compares false with both limits.
    // On this return latitude and longitude may already be overwritten, so callers must use them
    // only after true.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90.0
        || std::fabs(longitude) > 180.0)
        return false;
    // Stored only once the step has passed every check, so a refused step leaves the tool where it
    // was.
    m_screen = moved;
    return true;
}

bool COverlayTool::SetLabel(const std::string& label)
{
    return m_item && m_item->SetLabel(label);
}

void COverlayTool::ShowStatus(const std::string& text)
{
    m_showsStatus = true;
    SetStatusText(text);
}
