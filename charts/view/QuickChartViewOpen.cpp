// Opening charts: a given file, the best installed map for a place and
// scale, the next map in or out, a free map from the map store, and the
// associated data files of the current map.

#include "charts/view/QuickChartView.h"

#include "charts/drawing/DrawingHelpers.h"
#include "charts/maplist/ChartList.h"
#include "charts/maplist/MapStoreFolder.h"
#include "charts/quickchart/ChartLayout.h"
#include "charts/view/ChartViewServices.h"
#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/text/TextMatch.h"
#include "platform/FileSystem.h"

namespace {

// Positions outside these ranges open nothing.
constexpr double kLongitudeLimit = 400.0;

// Callers that don't need the outcome pass an empty done, as RestoreCurrentMapView and
// OpenZoomedMap do, so it is tested before the call.
void Report(const CQuickChartView::OpenDone& done, bool opened)
{
    if (done)
        done(opened);
}

} // namespace

void CQuickChartView::onOpen(VT_HWND window, const std::string& path, bool keepCentre, OpenDone done)
{
    m_shownBox.reset();
    window = WindowOr(window);
    // A chart that is already open is only refitted to the remembered centre. This path reports at
    // once and leaves m_opening as it was.
    if (m_cache.Chart() && m_cache.Chart()->FileName() == path) {
        FitViewToMap();
        UpdatePaintedItem(m_window);
        Report(done, true);
        return;
    }
    // Has to precede Close, so that the centre and scale are taken from the outgoing chart.
    if (keepCentre)
        UpdateCentreAndScale();
    m_cache.Close();
    // While this is set, Paint draws nothing, and FitViewToMap may run even if the chart doesn't
    // yet count as usable.
    m_opening = true;
    m_requestedPath = path;
    // Ends a drag, fling or zoom easing begun on the old chart; AnimateStep would otherwise carry
    // it on over the new one.
    m_pressed = false;
    m_animating = false;
    m_zoomFactor = 1.0;
    // A file that fails to open is left where it is: no folder is designated
    // whose maps could be removed for it.
    m_cache.Open(window, path.c_str(), [this, done](bool ok) { OpenCompleted(ok, done); });
}

void CQuickChartView::OpenCompleted(bool ok, const OpenDone& done)
{
    CQuickChart* chart = m_cache.Chart();
    if (!ok || !chart) {
        m_opening = false;
        Report(done, false);
        return;
    }
    // Comes before FitViewToMap, which converts the centre to pixels through m_georef.
    m_georef = chart->Georef();
    // The overlay objects outlive the chart, so their shapes are projected again for the new one.
    for (auto& [key, shape] : m_objects)
        ProjectShape(shape);
    m_maximumLevel = (chart->Header().Word(kWordFlags) & kNoLevel3Flag) ? 2 : 3;
    FitViewToMap();
    UpdatePaintedItem(m_window);
    // The lock is dropped only when a known fix lies off this chart; without a fix it stays on.
    if (m_gpsLock && IsKnownFix() && !m_cache.ContainsPosition(m_fixLat, m_fixLon))
        m_gpsLock = false;
    // Cleared before the callback, so that it may move the view at once.
    m_opening = false;
    Report(done, true);
}

void CQuickChartView::FitViewToMap()
{
    if (!IsChartUsable() && !m_opening)
        return;
    int insideX = 0;
    int insideY = 0;
    // A remembered latitude of 90 or more counts as no centre. Without one, or with one off this
    // chart, the view falls back to the middle of the chart.
    if (m_centreLat < 90.0 && m_georef.LatLongToPixelInside(m_centreLat, m_centreLon, insideX, insideY)) {
        double x = 0.0;
        double y = 0.0;
        m_georef.LatLongToPixelXY(m_centreLat, m_centreLon, x, y);
        int level = 0;
        if (m_centreScale != 0.0) {
            m_velocity = { 0.0, 0.0 };
            // The ratio of the chart's scale at level 0 to the wanted one. Each level down halves
            // it and each level up doubles it, until it lies between 0.75 and 1.5 or a level limit
            // stops it. A ratio of 4 goes to 2, then 1, giving level -2; 0.3 goes to 0.6, then
            // 1.2, giving level 2.
            double r = m_georef.LatitudeGradient(x, y) / m_centreScale;
            while (r > 1.5 && level >= kMinimumLevel + 1) {
                --level;
                r /= 2;
            }
            while (r < 0.75 && level < m_maximumLevel) {
                ++level;
                r *= 2;
            }
        }
        SetLevel(level);
        m_transform.SetOrigin(m_centrePoint.x, m_centrePoint.y, x, y);
        OnViewChanged();
        return;
    }
    m_centrePoint = ViewMiddle();
    SetLevel(m_maximumLevel - 1);
    m_transform.SetOrigin(m_centrePoint.x, m_centrePoint.y, m_cache.Width() / 2, m_cache.Height() / 2);
    OnViewChanged();
}

void CQuickChartView::OpenBestMapAt(VT_HWND window, double lat, double lon, double scale, OpenDone done)
{
    // Written as a negated range test so that NaN is refused too. Latitude 0 with longitude 0 is
    // taken as no position.
    if (!(lat >= -90.0 && lat <= 90.0 && lon >= -kLongitudeLimit && lon <= kLongitudeLimit)
        || (lat == 0.0 && lon == 0.0)) {
        Report(done, false);
        return;
    }
    // Set before opening because FitViewToMap reads them once the chart is loaded; keepCentre is
    // false below so that onOpen doesn't overwrite them.
    m_centreLat = lat;
    m_centreLon = lon;
    m_centreScale = scale;
    CChartList* list = CChartList::Instance();
    if (CChartOutline* map = list ? list->FindBestMap(lat, lon, scale, false) : nullptr)
        onOpen(window, map->path, false, std::move(done));
    else
        DownloadBestFreeMap(lat, lon, std::move(done));
}

void CQuickChartView::RestoreCurrentMapView()
{
    if (!m_cache.Chart() && m_centreLat < 90.0)
        OpenBestMapAt(m_window, m_centreLat, m_centreLon, m_centreScale, {});
}

bool CQuickChartView::ChangeMapScale(int direction)
{
    // Done even for direction 0, which thus only moves the remembered centre to the middle of the
    // view and returns false.
    m_centrePoint = ViewMiddle();
    ComputeCentreLatLon();
    return direction != 0 && OpenZoomedMap(direction);
}

// The next map in (direction < 0) or out at the remembered centre, opened
// at the scale shown under the centre point.
bool CQuickChartView::OpenZoomedMap(int direction)
{
    CChartList* list = CChartList::Instance();
    if (!list)
        return false;
    const double scale = m_cache.GetScaleAtCentre();
    CChartOutline* map = direction < 0 ? list->FindMoreDetailedMap(m_centreLat, m_centreLon, scale)
                                       : list->FindLessDetailedMap(m_centreLat, m_centreLon, scale);
    if (!map)
        return false;
    UpdateCentreAndScale();
    onOpen(m_window, map->path, false, {});
    // True means that opening has begun; it may still fail, and no callback tells the caller.
    return true;
}

void CQuickChartView::DownloadBestFreeMap(double lat, double lon, OpenDone done)
{
    m_opening = true;
    // Both callbacks may run after the view is gone, so each holds this watch and checks it before
    // touching a member.
    const LifeWatch alive = m_life;
    FindBestFreeMap(lat, lon, [this, alive, done](const std::string& name) {
        if (!alive.Lives())
            return;
        CChartList* list = CChartList::Instance();
        if (name.empty() || !list) {
            m_opening = false;
            Report(done, false);
            return;
        }
        list->DownloadMap(m_window, name.c_str(), [this, alive, done](bool ok, const std::string& path) {
            if (!alive.Lives())
                return;
            // Cleared before onOpen, whose early return for a chart already open would leave it
            // set and the view unpainted.
            m_opening = false;
            if (ok)
                onOpen({}, path, false, done);
            else
                Report(done, false);
        });
    });
}

void CQuickChartView::GetAssocFileOfCurrentMap(VT_HWND window, const std::string& name, AssocFileDone done)
{
    CQuickChart* chart = m_cache.Chart();
    if (!chart || !IsPlainFileName(name)) {
        done({});
        return;
    }
    const std::string& path = chart->FileName();
    const std::string chartName = chart->Header().WordString(kWordName);
    std::string candidate = ReplaceFileExtension(path, "." + name);
    // The second try is named after the chart name in the header. That is file content, so it must
    // be a plain file name before it becomes part of a path.
    if (!PathExists(candidate) && IsPlainFileName(chartName))
        candidate = GetFolder(path) + "/" + chartName + "." + name;
    if (PathExists(candidate)) {
        const std::string store = GetMapStoreFolder();
        // The added slash keeps a sibling folder from matching: with store /a/maps,
        // /a/maps/b/c.txt is written as b/c.txt, but /a/maps2/c.txt in full.
        const bool inStore = StartsWith(candidate, store + "/");
        WriteTextFile(DefaultRedirectFilePath(name), (inStore ? candidate.substr(store.size() + 1) : candidate) + "\n");
        done(candidate);
        return;
    }
    if (CChartList* list = CChartList::Instance())
        list->getAssocFile(WindowOr(window), chartName, name, std::move(done));
    else
        done({});
}
