// Taps, presses and choices of track sections: they start the track tool.

#include "charts/view/QuickChartView.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/tools/ChartTools.h"
#include "overlays/tools/TrackTool.h"
#include "overlays/tracks/TrackSection.h"

#include <memory>

bool CTrackSection::OnTap(IOverlayView& view, const OverlayPointer& tap)
{
    // The view is recorded even when no tool starts below.
    COverlayTool::SetLastTrackView(view);
    // The running tool ends before its successor is built.
    COverlayTool::EndActiveTool();
    // Without an owning track or a chart view no tool starts, yet the tap still counts as handled.
    if (CQuickChartView* chartView = ChartViewOf(view); chartView && m_owner)
        COverlayTool::Activate(std::make_unique<CTrackTool>(*chartView, *this, tap.latitude, tap.longitude));
    UpdateVariationAt(tap.latitude, tap.longitude);
    NotifyChanged(kGeometryChanged);
    return true;
}

bool CTrackSection::OnPress(IOverlayView& view, const OverlayPointer& press)
{
    // Only a track already under inspection takes the press; otherwise false leaves it unhandled.
    return m_owner && COverlayTool::IsInspectingTrack(*m_owner) && OnTap(view, press);
}

bool CTrackSection::OnSelect(IOverlayView& view)
{
    // Guards the read of the first point below.
    if (m_count == 0)
        return false;
    OverlayPointer first;
    first.latitude = m_points[0].latitude;
    first.longitude = m_points[0].longitude;
    // Without a chart view the screen position keeps its default.
    if (CQuickChartView* chartView = ChartViewOf(view))
        chartView->LatLongToScreen(first.latitude, first.longitude, first.screen.x, first.screen.y);
    return OnTap(view, first);
}
