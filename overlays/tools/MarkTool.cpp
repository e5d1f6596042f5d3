/*
 * Moves a mark or waypoint by dragging on a chart view and labels it with its distance and bearing
 * from a reference point. The constructor picks the reference: a neighbouring waypoint in a route,
 * or the own ship for a standalone mark when its fix is live. Reference and mark are held as plane
 * coordinates in one local frame, which must be kept in step with the mark's latitude and
 * longitude. Drags, fixes and elevation changes all end in UpdateInfo, which rebuilds the label.
 */
#include "overlays/tools/MarkTool.h"

#include "charts/drawing/DrawingHelpers.h"
#include "charts/view/QuickChartView.h"
#include "core/geo/TableTrig.h"
#include "core/text/StringUtils.h"
#include "core/units/PositionFormat.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/base/ProfileHighlight.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/marks/OverlayRoute.h"
#include "shell/MainWindowHooks.h"

#include <cmath>

namespace {

// Terrain heights in labels come from tiles of this zoom level.
constexpr int kElevationZoom = 12;
// Closer than this (metres) to its reference a mark shows no bearing.
constexpr double kShortestBearingDistance = 0.1;

bool IsLiveFix(const CDataGPSPosition& fix)
{
    return fix.fixType != CDataGPSPosition::kNoFix && fix.HasPosition();
}

void AppendLine(std::string& label, const std::string& line)
{
    if (!label.empty())
        label += '\n';
    label += line;
}

std::string DistanceText(double metres)
{
    std::string text;
    g_units->FormatDistanceWithUnit(static_cast<float>(metres), text);
    return text;
}

} // namespace

CMarkTool::CMarkTool(CQuickChartView& view, COverlayMark& mark)
    : COverlayTool(view)
    , m_chartView(view)
    , m_mark(mark)
{
    SetItem(CreateOverlayToolItem(view.Window(), *this));
    double x = 0.0;
    double y = 0.0;
    if (view.LatLongToScreen(mark.latitude, mark.longitude, x, y))
        SetScreenPosition({ x, y });
    if (COverlayRoute* route = mark.route) {
        // The first waypoint has no predecessor, so the next one serves and the bearing is turned
        // round later. A route of one waypoint has no reference, and its label shows the position
        // instead.
        const COverlayMark* reference = route->PreviousWaypoint(&mark);
        if (!reference) {
            reference = route->NextWaypoint(&mark);
            m_reversed = true;
        }
        if (reference)
            SetReferenceFrame(reference->latitude, reference->longitude);
    } else if (IsLiveFix(OwnShip())) {
        SetReferenceFrame(OwnShip().latitude, OwnShip().longitude);
    }
    UpdateInfo();
}

void CMarkTool::SetReferenceFrame(double latitude, double longitude)
{
    // The reference becomes the frame's origin, hence (0, 0) below. The mark has to be converted
    // again, as its old coordinates belong to the previous frame.
    m_frame.Init(latitude, longitude);
    m_hasReference = true;
    m_reference = { 0.0, 0.0 };
    PutMarkIntoFrame();
}

void CMarkTool::PutMarkIntoFrame()
{
    m_frame.ToXY(m_mark.latitude, m_mark.longitude, m_markPoint.x, m_markPoint.y);
}

COverlayObject* CMarkTool::EditedObject() const
{
    return &m_mark;
}

bool CMarkTool::EndsWith(const COverlayObject& object) const
{
    // The tool holds a plain reference to the mark, so for a waypoint it has to end with the route
    // as well.
    return &object == &m_mark || (m_mark.route && &object == m_mark.route);
}

bool CMarkTool::IsLocked() const
{
    return m_mark.locked || (m_mark.route && m_mark.route->locked);
}

void CMarkTool::OnUpdate(CDataGPSPosition& fix)
{
    // A waypoint keeps its neighbour as reference, so fixes matter only to standalone marks.
    if (m_mark.IsWaypoint() || !IsLiveFix(fix))
        return;
    // Without a live fix at the start, the first one to arrive sets up the frame. Later fixes only
    // move the reference within it, so the mark's own coordinates stay valid.
    if (!m_hasReference) {
        m_frame.Init(fix.latitude, fix.longitude);
        m_hasReference = true;
        PutMarkIntoFrame();
    }
    m_frame.ToXY(fix.latitude, fix.longitude, m_reference.x, m_reference.y);
    UpdateInfo();
}

void CMarkTool::OnUpdate(MZElevationData&)
{
    UpdateInfo();
}

void CMarkTool::OpenActionSheet()
{
    const double ratio = DevicePixelRatio();
    VT_HWND window = m_chartView.Window();
    // The anchor is in device pixels and the window position in logical ones: with a ratio of 2,
    // an anchor at 300 becomes 150.
    window.x = Anchor().x / ratio;
    window.y = Anchor().y / ratio;
    m_mark.onMenuDown(window);
}

void CMarkTool::Place(QPainter&, const ScreenShape& shape)
{
    PlaceAt(shape, 0, IsLocked());
}

void CMarkTool::Drag(double x, double y)
{
    if (IsLocked())
        return;
    double latitude = 0.0;
    double longitude = 0.0;
    if (!StepTo(x, y, latitude, longitude))
        return;
    m_mark.latitude = latitude;
    m_mark.longitude = longitude;
    if (m_hasReference)
        PutMarkIntoFrame();
    // A waypoint's move is published through its route, whose shape and length change with it. The
    // undo slot of the route optimisation compares waypoint places on such a notice and forgets
    // the route.
    if (COverlayRoute* route = m_mark.route) {
        route->Touch();
        route->NotifyChanged(COverlayObject::kGeometryChanged);
    } else {
        m_mark.Touch();
        m_mark.NotifyChanged(COverlayObject::kGeometryChanged);
    }
    UpdateInfo();
}

std::string CMarkTool::BuildLabel()
{
    std::string label = m_mark.name;
    // The name is cut only when a distance line may follow. Lengths are in characters, not bytes,
    // so that a multi-byte character is not split.
    if (m_hasReference && Utf8CharacterCount(label) > kLongestName) {
        KeepUtf8Characters(label, kShortenedName);
        label += "...";
    }
    if (m_hasReference) {
        const double east = m_markPoint.x - m_reference.x;
        const double north = m_markPoint.y - m_reference.y;
        const double distance = std::hypot(east, north);
        // Also keeps the divisions below away from zero when the mark lies on its reference.
        if (distance > kShortestBearingDistance) {
            float bearing = TableAtan2Deg(static_cast<float>(north / distance), static_cast<float>(east / distance));
            // Measured from the next waypoint, the bearing points backwards along the route; half
            // a turn corrects it, so 90 degrees becomes 270.
            if (m_reversed)
                bearing += 180.0f;
            std::string bearingText;
            g_units->FormatBearingWithSuffix(bearing, bearingText);
            std::string line = " ";
            line += DistanceText(distance);
            line += ' ';
            line += bearingText;
            AppendLine(label, line);
        }
    } else {
        std::string position;
        g_units->positionFormat->Format(m_mark.latitude, m_mark.longitude, position);
        AppendLine(label, position);
    }
    if (COverlayRoute* route = m_mark.route; route && m_hasReference) {
        const double fromStart = route->DistanceFromStart(&m_mark);
        // At a distance of 0 neither the line nor the profile highlight is set.
        if (fromStart > 0.0) {
            label += "\nFrom start: " + DistanceText(fromStart);
            SetProfileHighlight(*route, fromStart, route->GetLength());
        }
    }
    if (MZElevationData* terrain = MZElevationData::Shared()) {
        float height = 0.0f;
        if (terrain->GetElevation(m_mark.latitude, m_mark.longitude, height, kElevationZoom) != 0) {
            std::string heightText;
            g_units->FormatHeightWithUnit(height, heightText);
            label += "\nElevation " + heightText;
        }
    }
    return label;
}

void CMarkTool::UpdateInfo()
{
    if (!Item())
        return;
    // An interactive redraw is requested only when SetLabel returns true.
    if (SetLabel(BuildLabel()))
        RequestInteractive();
    if (COverlayRoute* route = m_mark.route)
        ShowStatus("Route " + route->name + "\nTotal distance: " + DistanceText(route->ComputeLength()));
}
