#include "overlays/base/OverlayTool.h"

#include <utility>

namespace {

std::unique_ptr<COverlayTool>& ActiveTool()
{
    static std::unique_ptr<COverlayTool> tool;
    return tool;
}

IOverlayView* g_lastWorkedView = nullptr;
IOverlayView* g_lastTrackView = nullptr;

} // namespace

COverlayTool::COverlayTool(const IOverlayView& view)
    : m_view(view)
{ }

COverlayTool::~COverlayTool() = default;

void COverlayTool::Activate(std::unique_ptr<COverlayTool> tool)
{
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
    tool->OnScreenMoved();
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
