// Pointer input of the chart view: presses, drags, taps, wheel and pinch
// zoom, the action sheets of the right button, and the commands that create
// marks and routes at the view.

#include "charts/view/QuickChartView.h"

#include "charts/drawing/DrawingHelpers.h"
#include "charts/maplist/ChartList.h"
#include "charts/view/ChartViewServices.h"
#include "charts/view/ChartViewSettings.h"
#include "core/clock/ProgramClock.h"
#include "overlays/base/OverlayTool.h"
#include "shell/ActionSheetMenu.h"
#include "shell/MessageBoxes.h"
#include "shell/PointerInput.h"
#include "shell/StatusText.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

double g_mouseThreshold = 16.0; // squared device pixels
double g_touchThreshold = 400.0;

// A fling's velocity is measured once the press is this old.
constexpr double kFlingMeasureSeconds = 0.1; // one heartbeat tick
// A pinch beyond this factor zooms in a level while it goes on.
constexpr double kPinchStepFactor = 1.75;
// A pinch ending below this factor opens the next map out.
constexpr double kPinchOutFactor = 0.7;
// At its end a pinch settles to whole levels beyond these factors...
constexpr double kSettleAbove = 1.01;
constexpr double kSettleBelow = 0.99;
// ...and eases the remaining factor from within these.
constexpr double kLargestEasedFactor = 2.0;
constexpr double kSmallestEasedFactor = 0.5;
constexpr double kZoomInFactor = 0.75;
constexpr double kZoomOutFactor = 1.5;

const char* const kZoomHint = "To view additional maps, tap the Maps button, then \"Tolvane\".\n\n"
                              "Sign-in or Create an Account when prompted.";

// Squared distance in single precision, as the thresholds are compared.
float SquaredDistanceF(double x0, double y0, double x1, double y1)
{
    const float dx = static_cast<float>(x1 - x0);
    const float dy = static_cast<float>(y1 - y0);
    return dx * dx + dy * dy;
}

} // namespace

void CQuickChartView::SetDragThresholds(double mouseSquared, double touchSquared)
{
    g_mouseThreshold = mouseSquared;
    g_touchThreshold = touchSquared;
}

double CQuickChartView::MouseDragThreshold()
{
    return g_mouseThreshold;
}

double CQuickChartView::TouchDragThreshold()
{
    return g_touchThreshold;
}

OverlayPointer CQuickChartView::PointerAt(double x, double y) const
{
    OverlayPointer pointer;
    pointer.screen = { x, y };
    pointer.chart = m_transform.ScreenToWorld(x, y);
    ScreenToLatLong(x, y, pointer.latitude, pointer.longitude);
    return pointer;
}

bool CQuickChartView::HitTestShape(ScreenShape& shape, double x, double y, double radiusSquared)
{
    return shape.Project(m_transform)
        && shape.HitTest(static_cast<float>(x), static_cast<float>(y), static_cast<float>(radiusSquared), m_hitIcons);
}

// ---- Drags -------------------------------------------------------------------

void CQuickChartView::DragStart(double x, double y)
{
    COverlayTool::EndIfOtherView(*this);
    m_pressed = true;
    m_dragged = false;
    m_animating = true;
    // A touch stops a fling; a drag too short to measure starts none.
    m_velocity = { 0.0, 0.0 };
    m_pressTime = MonotonicNow();
    m_anchor = { x, y };
    m_press = { x, y };
}

void CQuickChartView::Pan(double& dx, double& dy)
{
    m_shownBox.reset();
    m_transform.SnapOrigin(dx, dy);
    if (m_gpsLock) {
        m_shipPoint.x += dx;
        m_shipPoint.y += dy;
        if (!RectContainsPoint(m_viewRect, m_shipPoint))
            m_gpsLock = false;
    }
    OnViewChanged();
    if (COverlayTool::IsActiveInView(*this))
        COverlayTool::MoveScreenPosition(dx, dy);
}

void CQuickChartView::PanStep(double dx, double dy)
{
    Pan(dx, dy);
    m_anchor.x += dx;
    m_anchor.y += dy;
}

void CQuickChartView::onSingleTouchDown(double x, double y)
{
    DragStart(x, y);
}

void CQuickChartView::onSingleTouchMove(double x, double y)
{
    if (!m_pressed)
        return;
    if (!m_dragged && SquaredDistanceF(m_press.x, m_press.y, x, y) > g_touchThreshold)
        m_dragged = true;
    const double dx = x - m_anchor.x;
    const double dy = y - m_anchor.y;
    const double elapsed = MonotonicNow() - m_pressTime;
    if (elapsed >= kFlingMeasureSeconds)
        m_velocity = { dx * (kFlingMeasureSeconds / elapsed), dy * (kFlingMeasureSeconds / elapsed) };
    PanStep(dx, dy);
}

void CQuickChartView::onSingleTouchUp()
{
    m_pressed = false;
    if (!m_dragged)
        onTap(m_anchor.x, m_anchor.y, g_touchThreshold);
}

void CQuickChartView::leftMouseDown(double x, double y)
{
    m_anchor = { x, y };
    m_press = { x, y };
    m_pressed = true;
    m_dragged = false;
    COverlayTool::EndIfOtherView(*this);
    const OverlayPointer press = PointerAt(x, y);
    for (const bool icons : { false, true }) {
        m_hitIcons = icons;
        if (const auto entry = EditedEntry();
            entry != m_objects.end() && HitTestShape(entry->second, x, y, g_mouseThreshold)) {
            m_pressedObject = entry->second.object;
            m_hitIcons = false;
            return;
        }
        for (auto entry = m_objects.rbegin(); entry != m_objects.rend(); ++entry) {
            ScreenShape& shape = entry->second;
            if (HitTestShape(shape, x, y, g_mouseThreshold) && shape.object->OnPress(*this, press)) {
                m_pressedObject = shape.object;
                m_hitIcons = false;
                return;
            }
        }
    }
    m_hitIcons = false;
    DragStart(x, y);
}

void CQuickChartView::onMouseDragged(double x, double y)
{
    if (!m_dragged && SquaredDistanceF(m_press.x, m_press.y, x, y) > g_mouseThreshold)
        m_dragged = true;
    if (m_pressedObject && COverlayTool::IsActiveInView(*this)) {
        if (m_dragged) {
            const PlanePoint tool = COverlayTool::Active()->ScreenPosition();
            COverlayTool::Active()->Drag(x - tool.x, y - tool.y);
        }
        return;
    }
    onSingleTouchMove(x, y);
}

void CQuickChartView::leftMouseUp()
{
    m_pressed = false;
    if (!m_dragged)
        onTap(m_anchor.x, m_anchor.y, g_mouseThreshold);
    else if (m_pressedObject && COverlayTool::IsActiveInView(*this))
        COverlayTool::Active()->DragEnd();
    if (COverlayTool::IsActiveInView(*this))
        COverlayTool::Active()->SetPressed(false);
    // The tap may have deleted the object, which cleared it.
    if (COverlayObject* object = m_pressedObject) {
        m_pressedObject = nullptr;
        object->OnRelease(*this);
    }
}

void CQuickChartView::middleMouseDown(double x, double y)
{
    DragStart(x, y);
}

void CQuickChartView::otherMouseUp()
{
    m_pressed = false;
}

// ---- Taps and menus ----------------------------------------------------------

// Offers the tap to the objects from `below` down to the first.
bool CQuickChartView::OfferTapBelow(VisibleObjectMap::iterator below, const OverlayPointer& tap, double radiusSquared)
{
    for (auto entry = std::make_reverse_iterator(below); entry != m_objects.rend(); ++entry) {
        ScreenShape& shape = entry->second;
        if (HitTestShape(shape, tap.screen.x, tap.screen.y, radiusSquared) && shape.object->OnTap(*this, tap))
            return true;
    }
    return false;
}

// Offers the tap to the marks drawn over the edited object (a mark on a
// track), which win over it.
bool CQuickChartView::OfferTapToMarksOver(
    VisibleObjectMap::iterator edited, const OverlayPointer& tap, double radiusSquared)
{
    if (edited->second.object->Kind() == COverlayObject::kMark)
        return false;
    for (auto entry = m_objects.begin(); entry != m_objects.end(); ++entry) {
        ScreenShape& shape = entry->second;
        if (shape.object->Kind() == COverlayObject::kMark
            && HitTestShape(shape, tap.screen.x, tap.screen.y, radiusSquared) && shape.object->OnTap(*this, tap))
            return true;
    }
    return false;
}

bool CQuickChartView::onTap(double x, double y, double radiusSquared)
{
    if (!IsChartUsable() && !m_opening)
        return false;
    for (const bool icons : { false, true }) {
        m_hitIcons = icons;
        const bool taken = OfferTap(x, y, radiusSquared);
        m_hitIcons = false;
        if (taken)
            return true;
    }
    COverlayTool::EndActiveTool();
    ClearStatusText();
    const OverlayPointer tap = PointerAt(x, y);
    CChartList* list = CChartList::Instance();
    if (!list || !IsChartUsable() || m_cache.ContainsPosition(tap.latitude, tap.longitude))
        return false;
    CChartOutline* map = list->FindBestMap(tap.latitude, tap.longitude, m_cache.GetScaleAtCentre(), true);
    if (!map)
        return false;
    onOpen(m_window, map->path, true, {});
    return true;
}

// Offers the tap to the objects under it; true when one took it.
bool CQuickChartView::OfferTap(double x, double y, double radiusSquared)
{
    const OverlayPointer tap = PointerAt(x, y);
    const COverlayTool* tool = COverlayTool::Active();
    const auto editedEntry = EditedEntry();
    // The tap that ends the press which started the tool is its object's.
    if (editedEntry != m_objects.end() && !tool->IsRouteDrawing() && !tool->IsPressed()
        && HitTestShape(editedEntry->second, x, y, radiusSquared)) {
        // A tap on the edited object reaches a mark over it, what lies
        // under it, else the object itself.
        if (OfferTapToMarksOver(editedEntry, tap, radiusSquared) || OfferTapBelow(editedEntry, tap, radiusSquared))
            return true;
        if (const auto entry = EditedEntry(); entry != m_objects.end() && entry->second.object->OnTap(*this, tap))
            return true;
    } else if (m_pressedObject) {
        const auto entry = m_objects.find(OverlayKey::Of(*m_pressedObject));
        if (entry != m_objects.end() && HitTestShape(entry->second, x, y, radiusSquared)
            && m_pressedObject->OnTap(*this, tap))
            return true;
    } else if (OfferTapBelow(m_objects.end(), tap, radiusSquared)) {
        return true;
    }
    return false;
}

void CQuickChartView::rightMouseDown(double x, double y)
{
    COverlayTool::EndIfOtherView(*this);
    const OverlayPointer click = PointerAt(x, y);
    const double ratio = DevicePixelRatio();
    m_window.x = x / ratio;
    m_window.y = y / ratio;
    for (const bool icons : { false, true }) {
        m_hitIcons = icons;
        for (auto entry = m_objects.rbegin(); entry != m_objects.rend(); ++entry) {
            ScreenShape& shape = entry->second;
            if (HitTestShape(shape, x, y, g_mouseThreshold) && shape.object->OffersMenuAt(*this, click)) {
                m_hitIcons = false;
                shape.object->onMenuDown(m_window);
                return;
            }
        }
    }
    m_hitIcons = false;
    m_centrePoint = { x, y };
    ShowMapsAtCursor(click);
}

// "Maps at cursor": every shown map covering the point, the current one
// highlighted; a choice opens that map centred on the point.
void CQuickChartView::ShowMapsAtCursor(const OverlayPointer& click)
{
    CChartList* list = CChartList::Instance();
    if (!list || !m_georef.IsValid())
        return;
    std::vector<CChartOutline*> maps;
    list->ListMapsAt(click.latitude, click.longitude, maps);
    const std::string current = GetCurrentMapPath();
    const CChartOutline* currentEntry = current.empty() ? nullptr : list->AddMap(current, 0);
    auto menu = std::make_unique<CMenuTree>("Maps at cursor", this);
    menu->owner = m_life;
    menu->separator = 0; // names are shown whole
    for (const CChartOutline* map : maps) {
        if (!CChartList::IsMapTypeShown(*map))
            continue;
        const int appearance = map == currentEntry ? Appearance::kCurrent : Appearance::kPlain;
        menu->AddFunc(map->name, appearance, [this, path = map->path] { onOpen({}, path, true, {}); });
    }
    CMenuTree::ShowPopup(std::move(menu), m_window);
}

// ---- Zoom --------------------------------------------------------------------

void CQuickChartView::ShowZoomHint()
{
    ChartViewSettings& settings = QuickChartViewSettings();
    const double now = WallClockNow();
    if (now - settings.timeOfLastZoomHint <= kZoomHintInterval)
        return;
    settings.timeOfLastZoomHint = now;
    SaveQuickChartViewSettings();
    MessageBoxHint(m_window, kZoomHint);
}

bool CQuickChartView::IsOnlyMapAtMostDetail() const
{
    const CChartList* list = CChartList::Instance();
    return list && list->Count() == 1 && m_transform.level == kMinimumLevel;
}

// Zooming past the level range about the anchor: opens the next map in or
// out there, or, zooming in on the one map at its most detail, shows the
// hint. True when a map opens.
bool CQuickChartView::ZoomToNextMap(bool zoomsIn, bool zoomsOut)
{
    m_centrePoint = m_anchor;
    ComputeCentreLatLon();
    if ((zoomsIn || zoomsOut) && OpenZoomedMap(zoomsIn ? -1 : 1)) {
        UpdatePaintedItem(m_window);
        return true;
    }
    if (zoomsIn && IsOnlyMapAtMostDetail())
        ShowZoomHint();
    return false;
}

// Zooms in a level at a time, halving the factor, while it is above the
// limit and a level is left.
void CQuickChartView::StepInWhileFactorAbove(double limit)
{
    while (m_zoomFactor > limit && m_transform.level >= kMinimumLevel + 1) {
        m_zoomFactor /= 2;
        m_pinchFactorBase /= 2;
        ChangeZoomLevel(-1);
    }
}

void CQuickChartView::SmoothZoomAtPoint(std::int32_t steps, double x, double y)
{
    m_anchor = { x, y };
    m_pressed = false;
    m_animating = true;
    m_pinchBase = 0;
    if (QuickChartViewSettings().changeScaleByZooming) {
        const int level = m_transform.level;
        if (ZoomToNextMap(steps < 0 && level <= kMinimumLevel + 1, steps > 0 && level >= m_maximumLevel - 1))
            return;
    }
    if (steps < 0 && m_transform.level > kMinimumLevel) {
        m_zoomFactor *= kZoomInFactor;
        ChangeZoomLevel(-1);
    } else if (steps > 0 && m_transform.level < m_maximumLevel) {
        m_zoomFactor *= kZoomOutFactor;
        ChangeZoomLevel(+1);
    }
    UpdatePaintedItem(m_window);
}

void CQuickChartView::ZoomAtCentre(std::int32_t steps)
{
    if (m_gpsLock) {
        SmoothZoomAtPoint(steps, m_shipPoint.x, m_shipPoint.y);
        return;
    }
    m_centrePoint = ViewMiddle();
    SmoothZoomAtPoint(steps, m_centrePoint.x, m_centrePoint.y);
}

void CQuickChartView::onPinchBegin(double x, double y, double distanceSquared)
{
    DragStart(x, y);
    // Whole squared pixels; nothing that is not a positive distance.
    m_pinchBase = distanceSquared >= 1.0
        ? static_cast<std::int32_t>(std::min(distanceSquared, static_cast<double>(INT_MAX)))
        : 0;
    m_pinchFactorBase = 1.0;
}

void CQuickChartView::onPinchMove(double x, double y, double distanceSquared)
{
    if (m_pinchBase == 0) {
        onPinchBegin(x, y, distanceSquared);
        return;
    }
    onSingleTouchMove(x, y);
    // A distance of 0 or less keeps the factor it had.
    if (distanceSquared > 0.0) {
        m_zoomFactor = std::sqrt(distanceSquared / m_pinchBase) * m_pinchFactorBase;
        StepInWhileFactorAbove(kPinchStepFactor);
    }
    UpdatePaintedItem(m_window);
}

void CQuickChartView::onPinchEnd()
{
    m_pressed = false;
    m_pinchBase = 0;
    if (QuickChartViewSettings().changeScaleByZooming) {
        const int level = m_transform.level;
        const bool zoomsOut = m_zoomFactor < kPinchOutFactor && level >= m_maximumLevel - 1;
        const bool zoomsIn = !zoomsOut && m_zoomFactor > kPinchStepFactor && level <= kMinimumLevel + 1;
        if (ZoomToNextMap(zoomsIn, zoomsOut))
            return;
    }
    if (m_zoomFactor > kSettleAbove) {
        StepInWhileFactorAbove(kSettleAbove);
        m_zoomFactor = std::min(m_zoomFactor, kLargestEasedFactor);
    } else if (m_zoomFactor < kSettleBelow) {
        while (m_zoomFactor < kSettleBelow && m_transform.level < m_maximumLevel) {
            m_zoomFactor *= 2;
            m_pinchFactorBase *= 2;
            ChangeZoomLevel(+1);
        }
        m_zoomFactor = std::max(m_zoomFactor, kSmallestEasedFactor);
    }
    UpdatePaintedItem(m_window);
}

// ---- Creating at the view ----------------------------------------------------

void CQuickChartView::AddMarkAtCentre()
{
    double lat = 999.0;
    double lon = 999.0;
    if (m_gpsLock && m_shipPoint.x == m_centrePoint.x && m_shipPoint.y == m_centrePoint.y) {
        lat = m_fixLat;
        lon = m_fixLon;
    } else if (IsChartUsable() || m_opening) {
        const PlanePoint middle = ViewMiddle();
        if (!ScreenToLatLong(middle.x, middle.y, lat, lon))
            lat = 999.0;
    }
    if (lat < 90.0)
        AddMark(*this, lat, lon);
}

void CQuickChartView::StartRoute()
{
    if (!IsTouchInput()) {
        StartRouteDrawing(m_window);
        return;
    }
    if (!IsChartUsable() && !m_opening)
        return;
    const PlanePoint middle = ViewMiddle();
    double lat = 999.0;
    double lon = 999.0;
    if (ScreenToLatLong(middle.x, middle.y, lat, lon) && lat < 90.0)
        StartRouteAtMark(lat, lon, std::string(), *this);
}
