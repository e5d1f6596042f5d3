/*
 * Inspects a track point by point: the tool keeps a section and a point index, marks that point
 * and labels it. The constructor picks the point nearest to the given position, Drag picks again
 * as the pointer moves, and DragEnd brings the tool back onto the chosen point. UpdateInfo follows
 * each new choice to refresh the status, label and profile highlight, while Place draws from the
 * screen points it is handed. A negative index means that no point is chosen.
 */
#include "overlays/tools/TrackTool.h"

#include "charts/drawing/ColouredIcon.h"
#include "charts/drawing/DrawingHelpers.h"
#include "charts/view/QuickChartView.h"
#include "core/units/Units.h"
#include "overlays/base/ProfileHighlight.h"
#include "overlays/base/ScreenShape.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackSection.h"
#include "platform/Clock.h"
#include "shell/MainWindowHooks.h"

namespace {

constexpr char kMarkerIcon[] = "Dot.png";

} // namespace

CTrackTool::CTrackTool(CQuickChartView& view, CTrackSection& section, double latitude, double longitude)
    : COverlayTool(view)
    , m_chartView(view)
    , m_section(&section)
{
    SetItem(CreateOverlayToolItem(view.Window(), *this));
    // The frame stays centred on this first position, and later drags search in it as well.
    m_frame.Init(latitude, longitude);
    if (const COverlayTrack* track = section.Owner())
        m_index = track->FindNearestPoint(m_frame, latitude, longitude, m_section);
    if (m_index >= 0) {
        const TrackPoint& point = m_section->Point(m_index);
        double x = 0.0;
        double y = 0.0;
        if (view.LatLongToScreen(point.latitude, point.longitude, x, y))
            SetScreenPosition({ x, y });
    }
    if (const COverlayTrack* track = section.Owner()) {
        bool tinted = false;
        // Without an owning track the pixmap stays null, and Place then draws no marker.
        m_marker = GetColouredIconPixmap(kMarkerIcon, track->colour, tinted);
        GetPixmapLogicalSize(m_marker, m_halfWidth, m_halfHeight);
        m_halfWidth /= 2;
        m_halfHeight /= 2;
    }
    // Comes last because it needs the item and the chosen index, and returns early without an
    // item.
    UpdateInfo();
}

COverlayTrack* CTrackTool::InspectedTrack() const
{
    return m_section->Owner();
}

COverlayObject* CTrackTool::EditedObject() const
{
    return m_section;
}

void CTrackTool::OpenActionSheet()
{
    const double ratio = DevicePixelRatio();
    VT_HWND window = m_chartView.Window();
    // The anchor is in device pixels and the menu position is not: at a ratio of 2, an anchor of
    // (300, 200) opens the sheet at (150, 100). Only the local copy of the handle is changed.
    window.x = Anchor().x / ratio;
    window.y = Anchor().y / ratio;
    m_section->onMenuDown(window);
}

void CTrackTool::Place(QPainter& painter, const ScreenShape& shape)
{
    // The index belongs to the section, so it is checked against the shape's own point count
    // before use.
    if (m_index >= 0 && static_cast<std::size_t>(m_index) < shape.screenPoints.size() && !m_marker.isNull()) {
        const PlanePoint& point = shape.screenPoints[static_cast<std::size_t>(m_index)];
        DrawPixmapAt(
            painter, static_cast<float>(point.x - m_halfWidth), static_cast<float>(point.y - m_halfHeight), m_marker);
    }
    PlaceAt(shape, m_index, false);
}

void CTrackTool::Drag(double x, double y)
{
    double latitude = 0.0;
    double longitude = 0.0;
    const COverlayTrack* track = m_section->Owner();
    if (!track || !StepTo(x, y, latitude, longitude))
        return;
    m_index = track->FindNearestPoint(m_frame, latitude, longitude, m_section);
    UpdateInfo();
    m_section->NotifyChanged(COverlayObject::kGeometryChanged);
}

void CTrackTool::DragEnd()
{
    if (m_index >= 0 && m_index < m_section->Count()) {
        const TrackPoint& point = m_section->Point(m_index);
        double x = 0.0;
        double y = 0.0;
        // Dragging moves the tool with the pointer, which may rest away from the track, so its
        // position is set back to the chosen point. If the point has no screen position, the old
        // one stays.
        if (m_chartView.LatLongToScreen(point.latitude, point.longitude, x, y))
            SetScreenPosition({ x, y });
        ForceNextPlacing();
    }
    m_section->NotifyChanged(COverlayObject::kGeometryChanged);
}

void CTrackTool::UpdateInfo()
{
    COverlayTrack* track = m_section->Owner();
    if (!Item() || !track)
        return;
    std::string distance;
    g_units->FormatDistanceWithUnit(static_cast<float>(track->GetDistance()), distance);
    ShowStatus("Track: " + track->name + " (" + FormatDate(track->created) + ")\nDistance: " + distance);
    double fromStart = 0.0;
    const std::string text = track->GetPointInfoText(m_section, m_index, fromStart);
    // The text call above fills in `fromStart`, so the highlight has to be set after it.
    SetProfileHighlight(*track, fromStart, track->GetDistance());
    if (SetLabel(text))
        RequestInteractive();
}
