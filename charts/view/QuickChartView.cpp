#include "charts/view/QuickChartView.h"

#include "charts/drawing/DrawingHelpers.h"
#include "charts/maplist/ChartList.h"
#include "charts/tiles/VisibleTiles.h"
#include "charts/view/ChartViewServices.h"
#include "charts/view/ChartViewSettings.h"
#include "core/geo/LocalFrame.h"
#include "overlays/base/OverlayTool.h"

#include <QObject>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// Chart pixels added on every side of the view to the visible rectangle.
constexpr double kVisibleMargin = 50.0;
// Nautical miles per metre, with a margin of one half.
constexpr double kBoxScalePerMetre = 1.5 / 1852.0;
// The scale tried at the default position when no map covers the fix.
constexpr double kDefaultPositionScale = 0.18274;
// Closer to (0, 0) than this (|lat| + |lon|) a fix counts as none.
constexpr double kNullIslandDegrees = 0.001;

bool IsKnownLatitude(double lat)
{
    return lat <= 90.0; // 999 means none; NaN is none as well
}

double ItemSide(QObject* item, const char* property)
{
    if (!item)
        return 0.0;
    const double side = item->property(property).toDouble();
    return std::isfinite(side) && side > 0.0 ? side : 0.0;
}

// Nautical miles per pixel that show the box in a view of the size (pixels),
// with a margin: its east-west extent over the width, its north-south
// extent over the height; a side of 0 leaves its extent out.
double ScaleToShow(const CBounds& box, double width, double height)
{
    CLocalFrame frame;
    frame.Init((box.minLat + box.maxLat) / 2, (box.minLon + box.maxLon) / 2);
    const double a = width > 0 ? (box.maxLon - box.minLon) * frame.MetresPerDegreeLongitude() / width : 0.0;
    const double b = height > 0 ? (box.maxLat - box.minLat) * frame.MetresPerDegreeLatitude() / height : 0.0;
    return std::max(a, b) * kBoxScalePerMetre;
}

// The point at the share of `to` that `point` has of `from`; a share not
// strictly between 0 and 1 (the point outside, an empty rectangle) is a
// half. Not rounded to whole pixels, so that a share passed through a
// rectangle of a few pixels comes back whole.
PlanePoint AtSameShare(const PlanePoint& point, const PlaneRect& from, const PlaneRect& to)
{
    const auto share = [](double at, double start, double end) {
        const double part = (at - start) / (end - start);
        return part > 0.0 && part < 1.0 ? part : 0.5;
    };
    return { to.left + (to.right - to.left) * share(point.x, from.left, from.right),
        to.top + (to.bottom - to.top) * share(point.y, from.top, from.bottom) };
}

} // namespace

CQuickChartView::CQuickChartView(VT_HWND window)
    : m_cache(window)
    , m_window(window)
{
    m_transform.level = 1;
    m_transform.scale = 0.5;
    AnnounceAllMarks(COverlayObject::kGeometryChanged, *this);
    AnnounceAllTracks(COverlayObject::kGeometryChanged, *this);
}

CQuickChartView::~CQuickChartView()
{
    if (COverlayTool::IsActiveInView(*this))
        COverlayTool::EndActiveTool();
}

VT_HWND CQuickChartView::WindowOr(VT_HWND window) const
{
    return window.item ? window : m_window;
}

bool CQuickChartView::IsChartUsable() const
{
    return m_cache.Chart() && m_cache.Chart()->IsOpen();
}

std::string CQuickChartView::GetCurrentMapPath() const
{
    return m_cache.Chart() ? m_cache.Chart()->FileName() : std::string();
}

void CQuickChartView::RotationAt(double chartX, double chartY, float& c, float& s) const
{
    const CChartGeoref::PointF north = m_georef.NorthVector(chartX, chartY);
    c = north.x;
    s = north.y;
}

// ---- Coordinates -------------------------------------------------------------

bool CQuickChartView::ScreenToLatLong(double x, double y, double& lat, double& lon) const
{
    const PlanePoint chart = m_transform.ScreenToWorld(x, y);
    m_georef.PixelToLatLong(chart.x, chart.y, lat, lon);
    return m_georef.IsValid();
}

bool CQuickChartView::LatLongToScreen(double lat, double lon, double& x, double& y) const
{
    double chartX = 0.0;
    double chartY = 0.0;
    m_georef.LatLongToPixelXY(lat, lon, chartX, chartY);
    const PlanePoint screen = m_transform.WorldToScreen(chartX, chartY);
    x = screen.x;
    y = screen.y;
    return m_georef.IsValid();
}

double CQuickChartView::GetScaleAtCentre() const
{
    if (!IsChartUsable() || m_opening)
        return 0.0;
    const PlanePoint middle = ViewMiddle();
    const PlanePoint chart = m_transform.ScreenToWorld(middle.x, middle.y);
    return m_cache.GetScaleAt(chart.x, chart.y) / DisplayScale(m_transform.level) / m_zoomFactor;
}

void CQuickChartView::ComputeCentreLatLon()
{
    double lat = 0.0;
    double lon = 0.0;
    if (ScreenToLatLong(m_centrePoint.x, m_centrePoint.y, lat, lon)) {
        m_centreLat = lat;
        m_centreLon = lon;
    }
}

void CQuickChartView::UpdateCentreAndScale()
{
    if ((!IsChartUsable() && !m_opening) || !m_georef.IsValid())
        return;
    ComputeCentreLatLon();
    const PlanePoint chart = m_transform.ScreenToWorld(m_centrePoint.x, m_centrePoint.y);
    m_centreScale = m_georef.LatitudeGradient(chart.x, chart.y) / DisplayScale(m_transform.level);
}

bool CQuickChartView::GetCentralViewBounds(CBounds& box) const
{
    box = { 1e300, -1e300, 1e300, -1e300 };
    if (!IsChartUsable())
        return false;
    const double dx = (m_viewRect.right - m_viewRect.left) / 4;
    const double dy = (m_viewRect.bottom - m_viewRect.top) / 4;
    const double xs[2] = { m_viewRect.left + dx, m_viewRect.right - dx };
    const double ys[2] = { m_viewRect.top + dy, m_viewRect.bottom - dy };
    for (const double x : xs) {
        for (const double y : ys) {
            double lat = 0.0;
            double lon = 0.0;
            ScreenToLatLong(x, y, lat, lon);
            box.Include(lat, lon);
        }
    }
    return true;
}

PlanePoint CQuickChartView::ViewMiddle() const
{
    return { (m_viewRect.left + m_viewRect.right) / 2, (m_viewRect.top + m_viewRect.bottom) / 2 };
}

// ---- Transform ---------------------------------------------------------------

void CQuickChartView::SetLevel(int level)
{
    m_transform.level = level;
    m_transform.scale = DisplayScale(level);
}

void CQuickChartView::ChangeZoomLevel(int delta)
{
    const int level = m_transform.level + delta;
    if (delta == 0 || level < kMinimumLevel || level > m_maximumLevel)
        return;
    m_shownBox.reset();
    const PlanePoint anchor = m_transform.ScreenToWorld(m_anchor.x, m_anchor.y);
    const PlanePoint ship = m_transform.ScreenToWorld(m_shipPoint.x, m_shipPoint.y);
    SetLevel(level);
    m_transform.SetOrigin(m_anchor.x, m_anchor.y, anchor.x, anchor.y);
    if (m_gpsLock) {
        m_shipPoint = m_transform.WorldToScreen(ship.x, ship.y);
        if (!RectContainsPoint(m_viewRect, m_shipPoint))
            m_gpsLock = false;
    }
    OnViewChanged();
}

void CQuickChartView::OnViewChanged()
{
    UpdatePaintedItem(m_window);
    const PlaneRect visible = m_transform.ScreenRectToWorld(m_viewRect);
    m_transform.visible = { visible.left - kVisibleMargin, visible.top - kVisibleMargin, visible.right + kVisibleMargin,
        visible.bottom + kVisibleMargin };
    for (auto& [key, shape] : m_objects)
        shape.InvalidateScreenPoints();
}

void CQuickChartView::SetViewRect(double x, double y, double w, double h)
{
    const PlaneRect rect { x, y, x + w, y + h };
    const PlaneRect old = m_viewRect;
    // A view without area (a window not yet or no longer shown) shows
    // nothing: it keeps the last one.
    if (!(w > 0.0 && h > 0.0))
        return;
    if (rect.left == old.left && rect.top == old.top && rect.right == old.right && rect.bottom == old.bottom)
        return;
    const PlanePoint oldMiddle = ViewMiddle();
    m_viewRect = rect;
    m_centrePoint = ViewMiddle();
    // Locked, the ship keeps its share of the view, also before the first
    // fix and while a map opens: the sizes a window passes through before
    // it has its own (0 x 0, the one it is mapped at) leave no trace.
    if (m_gpsLock)
        m_shipPoint = AtSameShare(m_shipPoint, old, rect);
    else if (!RectContainsPoint(m_viewRect, m_shipPoint))
        m_shipPoint = m_centrePoint;
    if (m_opening) {
        // The open under way fits the view at the remembered scale.
        if (m_shownBox)
            m_centreScale = ScaleToShow(*m_shownBox, w, h);
        return;
    }
    if (m_shownBox) {
        ShowBox(*m_shownBox);
        return;
    }
    if (m_gpsLock && IsKnownFix()) {
        GotoLocation(m_window, m_fixLat, m_fixLon, false);
        OnViewChanged();
        return;
    }
    const PlanePoint chart = m_transform.ScreenToWorld(oldMiddle.x, oldMiddle.y);
    m_transform.SetOrigin(m_centrePoint.x, m_centrePoint.y, chart.x, chart.y);
    OnViewChanged();
}

// ---- Going places ------------------------------------------------------------

void CQuickChartView::GotoLocation(const CBounds& box)
{
    const double ratio = DevicePixelRatio();
    const double width = std::trunc(ItemSide(m_window.item, "width") * ratio);
    const double height = std::trunc(ItemSide(m_window.item, "height") * ratio);
    m_viewRect = { 0.0, 0.0, width, height };
    m_centrePoint = ViewMiddle();
    m_gpsLock = false;
    ShowBox(box);
}

// The item may not have its own size yet (a window being sized by the
// window manager): the box is kept for the next size.
void CQuickChartView::ShowBox(const CBounds& box)
{
    const double width = m_viewRect.right - m_viewRect.left;
    const double height = m_viewRect.bottom - m_viewRect.top;
    OpenBestMapAt(
        m_window, (box.minLat + box.maxLat) / 2, (box.minLon + box.maxLon) / 2, ScaleToShow(box, width, height), {});
    m_shownBox = box;
}

void CQuickChartView::GotoLocation(VT_HWND window, double lat, double lon, bool reset)
{
    if (m_opening || !IsKnownLatitude(lat))
        return;
    m_shownBox.reset();
    window = WindowOr(window);
    if (IsChartUsable()) {
        if (!m_cache.ContainsPosition(lat, lon)) {
            UpdateCentreAndScale();
            OpenBestMapAt(window, lat, lon, m_centreScale, {});
            return;
        }
        double x = 0.0;
        double y = 0.0;
        m_georef.LatLongToPixelXY(lat, lon, x, y);
        if (!reset) {
            m_transform.SetOrigin(m_shipPoint.x, m_shipPoint.y, x, y);
            OnViewChanged();
            return;
        }
        m_centrePoint = ViewMiddle();
        m_gpsLock = false;
        m_transform.SetOrigin(m_centrePoint.x, m_centrePoint.y, x, y);
        m_anchor = m_centrePoint;
        ChangeZoomLevel(-m_transform.level);
        OnViewChanged();
        return;
    }
    if (!m_cache.Chart())
        OpenBestMapAt(window, lat, lon, m_centreScale, {});
}

void CQuickChartView::SetGPSLock(VT_HWND window, bool on)
{
    m_shownBox.reset();
    m_gpsLock = on;
    if (!on)
        return;
    m_velocity = { 0.0, 0.0 };
    m_centrePoint = ViewMiddle();
    m_shipPoint = m_centrePoint;
    if (IsKnownLatitude(m_fixLat))
        GotoLocation(window, m_fixLat, m_fixLon, false);
}

// ---- Listeners ---------------------------------------------------------------

void CQuickChartView::OnUpdate(CDataGPSPosition& fix)
{
    m_fixLat = fix.latitude;
    m_fixLon = fix.longitude;
    if (!IsKnownLatitude(m_fixLat))
        return;
    if (!m_cache.Chart() && !m_opening) {
        const ChartViewSettings& settings = QuickChartViewSettings();
        const bool nowhere = std::fabs(m_fixLat) + std::fabs(m_fixLon) < kNullIslandDegrees;
        m_centreLat = nowhere ? settings.appDefaultLat : m_fixLat;
        m_centreLon = nowhere ? settings.appDefaultLon : m_fixLon;
        m_centreScale = 0.0;
        if (!IsKnownLatitude(m_centreLat) || !(m_centreLon <= 360.0))
            return;
        CChartList* list = CChartList::Instance();
        CChartOutline* map = list ? list->FindBestMap(m_centreLat, m_centreLon, 0.0, false) : nullptr;
        if (!map && list) {
            map = list->FindBestMap(settings.appDefaultLat, settings.appDefaultLon, kDefaultPositionScale, false);
            if (map) {
                m_centreLat = settings.appDefaultLat;
                m_centreLon = settings.appDefaultLon;
                m_centreScale = kDefaultPositionScale;
                m_gpsLock = false;
            }
        }
        if (!map) {
            DownloadBestFreeMap(m_centreLat, m_centreLon, {});
            return;
        }
        onOpen(m_window, map->path, false, {});
    } else if (m_cache.Chart() && !IsChartUsable() && !m_opening) {
        return;
    }
    if (m_gpsLock)
        GotoLocation(m_window, m_fixLat, m_fixLon, false);
}

void CQuickChartView::ProjectShape(ScreenShape& shape)
{
    if (m_georef.IsValid())
        shape.object->Project(shape, m_georef);
    else
        shape.Clear();
}

CQuickChartView::VisibleObjectMap::iterator CQuickChartView::EditedEntry()
{
    const COverlayObject* edited = COverlayTool::GetActiveObject();
    return edited ? m_objects.find(OverlayKey::Of(*edited)) : m_objects.end();
}

void CQuickChartView::OnUpdate(COverlayObject& object)
{
    const std::uint32_t state = object.ChangeState();
    if (state == COverlayObject::kAllRemoved) {
        m_objects.clear();
        m_pressedObject = nullptr;
    } else if (state == COverlayObject::kDeleted || !object.IsVisible()) {
        // A deleted object is only its base by now: nothing virtual above.
        m_objects.erase(OverlayKey::Of(object));
        if (state == COverlayObject::kDeleted && &object == m_pressedObject)
            m_pressedObject = nullptr;
    } else if (state == COverlayObject::kGeometryChanged) {
        ScreenShape& shape = m_objects[OverlayKey::Of(object)];
        shape.object = &object;
        ProjectShape(shape);
    }
    UpdatePaintedItem(m_window);
}
