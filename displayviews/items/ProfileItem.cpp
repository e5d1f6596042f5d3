/*
 * Draws a stack of curves and keeps one cursor on them in step with the charts. A profile enters
 * through AddProfile, and each change in the number of profiles runs through RebuildAll or
 * HideAll, since the bands share one height. A press picks the band, then OnDragged and SnapCursor
 * move the cursor to a curve point; the chart tools instead come in through SetHighlight on the
 * item in g_current. The cursor refers to a profile and its curve, so it is cleared after a
 * rebuild or removal. The window is optional, so its pointer is tested before use.
 */
#include "displayviews/items/ProfileItem.h"

#include "charts/drawing/DrawingHelpers.h"
#include "displayviews/DisplayWindowFactory.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/ItemCatalogue.h"
#include "overlays/base/LatLongHighlight.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/base/ProfileHighlight.h"
#include "overlays/tools/ProfileRequests.h"
#include "shell/ActionSheetMenu.h"
#include "shell/PointerInput.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Not owned: set by the constructor and by a press, and emptied when that item is destroyed,
// without passing to another live item.
CDisplayProfileItem* g_current = nullptr;

ProfileItemPlacement& Placement()
{
    static ProfileItemPlacement placement;
    return placement;
}

// A new item is about this high (pixels): as many rows as fit, at least one.
constexpr double kNewItemPixels = 120.0;

// Cells of 50 pixels give 120 / 50 = 2.4, cut to 2 rows. A height near zero would make the count
// huge or the division meaningless, so below 1 the answer is one row.
std::int32_t RowsForNewItem(double cellHeight)
{
    if (cellHeight < 1.0 || cellHeight >= kNewItemPixels)
        return 1;
    return static_cast<std::int32_t>(kNewItemPixels / cellHeight);
}

template <class Profile, class Object> void ShowProfileOf(Object& object)
{
    if (CDisplayProfileItem* item = FindOrAddProfileItem())
        item->AddProfile(std::make_unique<Profile>(*item, object));
}

} // namespace

CDisplayProfileItem::CDisplayProfileItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemDraw(settings, false)
{
    if (IDisplayWindowFactory* factory = DisplayWindowFactory(); factory && pageWindow) {
        m_profileWindow = factory->CreateProfileWindow(*this, *pageWindow);
        SetWindow(m_profileWindow);
    }
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(kRebuildDelayMs);
    QObject::connect(&m_rebuildTimer, &QTimer::timeout, [this] { RebuildAll(); });
    g_current = this;
    ClearHighlight();
    Invalidate();
}

CDisplayProfileItem::~CDisplayProfileItem()
{
    if (g_current == this)
        g_current = nullptr;
    // Both pointers are emptied before the window is destroyed, so a call back into the item
    // meanwhile finds no window to notify.
    if (CDisplayView::IWindow* window = Window()) {
        SetWindow(nullptr);
        m_profileWindow = nullptr;
        window->DestroyWindow();
    }
    m_profiles.clear();
}

CDisplayProfileItem* CDisplayProfileItem::Current()
{
    return g_current;
}

QSizeF CDisplayProfileItem::WindowSize() const
{
    double width = 0.0;
    double height = 0.0;
    if (Window())
        Window()->GetSize(width, height);
    return { width, height };
}

double CDisplayProfileItem::BandHeight() const
{
    if (m_profiles.empty() || !(m_drawnHeight > kTopMargin))
        return 0.0;
    return (m_drawnHeight - kTopMargin) / static_cast<double>(m_profiles.size());
}

void CDisplayProfileItem::AddProfile(std::unique_ptr<COverlayProfile> profile)
{
    COverlayTool::EndActiveTool();
    ClearHighlight();
    m_profiles.push_back(std::move(profile));
    RebuildAll();
}

void CDisplayProfileItem::RebuildAll()
{
    // Until the first paint, the window's size.
    if (m_drawnWidth == 0.0 && m_drawnHeight == 0.0 && Window())
        Window()->GetSize(m_drawnWidth, m_drawnHeight);
    const double band = BandHeight();
    // All curves are sampled again, as adding or removing one profile changes the height of every
    // band.
    for (const auto& profile : m_profiles)
        profile->Rebuild(m_drawnWidth, band);
    ClearHighlight();
    Invalidate();
    UpdateInteractive();
}

void CDisplayProfileItem::RebuildProfile(COverlayProfile& profile)
{
    profile.Rebuild(m_drawnWidth, BandHeight());
    ClearHighlight();
    Invalidate();
    UpdateInteractive();
}

void CDisplayProfileItem::UpdateInteractive()
{
    const bool hasProfiles = !m_profiles.empty();
    if (hasProfiles == m_interactive)
        return;
    m_interactive = hasProfiles;
    if (m_profileWindow)
        m_profileWindow->InteractiveChanged();
}

void CDisplayProfileItem::ClearHighlight()
{
    // The fields are reset before each call, so the window reads the new state when told.
    if (m_profileWindow) {
        m_selectedBand = -1;
        m_clickedX = -1.0;
        m_profileWindow->CursorMoved();
        Invalidate();
        m_showMenu = false;
        m_profileWindow->MenuChanged();
    }
    // m_pressedProfile may point at a profile just erased, so these are cleared even without a
    // window.
    m_highlighted = nullptr;
    m_pressedProfile = nullptr;
    ClearProfileCursor();
}

void CDisplayProfileItem::SetHighlight(const CSyncable& subject, double distance, double totalLength)
{
    if (!m_profileWindow || !(totalLength > 0.0))
        return;
    m_highlighted = &subject;
    m_pressedProfile = nullptr;
    // One pixel stays free on each side: in a window 402 pixels wide, half the length gives 400 *
    // 0.5 + 1 = 201.
    m_clickedX = (WindowSize().width() - 2.0) * (distance / totalLength) + 1.0;
    Invalidate();
}

bool CDisplayProfileItem::CarriesCursor(const COverlayProfile& profile) const
{
    if (m_pressedProfile)
        return &profile == m_pressedProfile;
    return m_highlighted && &profile.Subject() == m_highlighted;
}

COverlayProfile* CDisplayProfileItem::HighlightedProfile() const
{
    const auto found = std::find_if(
        m_profiles.begin(), m_profiles.end(), [this](const auto& profile) { return CarriesCursor(*profile); });
    return found == m_profiles.end() ? nullptr : found->get();
}

// Moves the cursor onto a curve point by walking from the point it last stood on, so a short drag
// takes few steps. The walk relies on the curve points coming first in the polygon with x
// ascending. With points at 0, 10 and 20 and a cursor at 18, x is 17: the index stops at 1 and the
// cursor goes back to 10 + 1 = 11.
void CDisplayProfileItem::SnapCursor()
{
    COverlayProfile* profile = HighlightedProfile();
    if (!profile)
        return;
    const std::vector<QPointF>& polygon = profile->Polygon();
    const int n = profile->CurvePointCount();
    if (n < 1) {
        // No curve: no cursor.
        m_clickedX = -1.0;
        return;
    }
    const double x = m_clickedX - 1.0;
    int i = profile->cursorIndex;
    if (i < 0 || i >= n)
        i = 0;
    while (i < n - 1 && x > polygon[static_cast<std::size_t>(i + 1)].x())
        ++i;
    while (i > 0 && polygon[static_cast<std::size_t>(i)].x() > x)
        --i;
    profile->cursorIndex = i;
    m_clickedX = polygon[static_cast<std::size_t>(i)].x() + 1.0;
    profile->ShowPoint(i);
}

bool CDisplayProfileItem::OnPressed(int button, double x, double y)
{
    // Comes before the checks, so a left press ends the tool even on an empty item.
    if (button == Qt::LeftButton)
        COverlayTool::EndActiveTool();
    const double height = WindowSize().height();
    if (!m_profileWindow || m_profiles.empty() || !(height > 0.0))
        return false;
    const int count = static_cast<int>(m_profiles.size());
    // y grows downwards while bands count from the bottom. With three profiles in 120 pixels, y =
    // 30 gives floor(3 * 90 / 120) = 2, the top band; y = 0 gives 3, which the clamp brings back
    // to 2.
    const double band = std::floor(count * (height - y) / height);
    m_selectedBand = static_cast<int>(std::clamp(band, 0.0, static_cast<double>(count - 1)));
    const COverlayProfile& pressed = *m_profiles[static_cast<std::size_t>(m_selectedBand)];
    m_highlighted = &pressed.Subject();
    m_pressedProfile = &pressed;
    // Clearing the other item also removes the charts' highlight, so it has to happen before
    // OnDragged sets the new one.
    if (g_current && g_current != this)
        g_current->ClearHighlight();
    g_current = this;
    if (IsTouchInput())
        SetShowMenu(true);
    else if (button == Qt::RightButton)
        return onRightClick(static_cast<int>(x), static_cast<int>(y));
    if (button == Qt::LeftButton)
        OnDragged(x);
    return true;
}

void CDisplayProfileItem::OnDragged(double x)
{
    if (!m_profileWindow)
        return;
    // The window is told after the snap, so it reads the x of the curve point and not that of the
    // pointer.
    m_clickedX = x;
    SnapCursor();
    m_profileWindow->CursorMoved();
    Invalidate();
}

void CDisplayProfileItem::SetClickedX(double x)
{
    if (x == m_clickedX)
        return;
    m_clickedX = x;
    if (m_profileWindow)
        m_profileWindow->CursorMoved();
}

void CDisplayProfileItem::SetShowMenu(bool shown)
{
    if (shown == m_showMenu)
        return;
    m_showMenu = shown;
    if (m_profileWindow)
        m_profileWindow->MenuChanged();
}

void CDisplayProfileItem::SetLabel(const std::string& label)
{
    if (label == m_label)
        return;
    m_label = label;
    if (m_profileWindow)
        m_profileWindow->LabelChanged();
}

void CDisplayProfileItem::ShowMenuAt(VT_HWND button)
{
    button.x = 0.0;
    button.y = 0.0;
    auto menu = std::make_unique<CMenuTree>(std::string(), this);
    // The actions added next hold a bare this, so the menu needs the item's life as its owner.
    menu->owner = Life();
    addMenus(*menu, button);
    CMenuTree::ShowPopup(std::move(menu), button);
}

void CDisplayProfileItem::addMenus(CActionSheetMenu& menu, VT_HWND)
{
    if (!m_interactive)
        return;
    // The menu is the item's own (ShowMenuAt) or its display item's, both
    // ending with it.
    if (m_profiles.size() > 1)
        menu.AddFunc("Remove profile", [this] { RemoveSelected(); });
    menu.AddFunc(m_profiles.size() == 1 ? "Hide" : "Hide All", [this] { HideAll(); });
}

void CDisplayProfileItem::RemoveSelected()
{
    // The selection can be cleared while the menu is open, by a rebuild for instance; then nothing
    // is removed.
    if (m_selectedBand < 0 || m_selectedBand >= static_cast<int>(m_profiles.size()))
        return;
    m_profiles.erase(m_profiles.begin() + m_selectedBand);
    m_selectedBand = -1;
    RebuildAll();
}

void CDisplayProfileItem::HideAll()
{
    m_profiles.clear();
    ClearHighlight();
    Invalidate();
    UpdateInteractive();
}

void CDisplayProfileItem::Draw(QPainter& painter, double width, double height)
{
    if (!m_profileWindow || m_profiles.empty())
        return;
    // Each change of size starts the single-shot timer afresh, so a run of quick changes samples
    // the curves once, after the last. Until then the old curves are drawn in bands of the new
    // height.
    if (width != m_drawnWidth || height != m_drawnHeight) {
        m_drawnWidth = width;
        m_drawnHeight = height;
        m_rebuildTimer.start();
    }
    FillRectNoPen(painter, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), kBackground);
    const double band = BandHeight();
    if (!(band > 0.0))
        return;
    // Bands are laid upwards from here: at a height of 130 with bands of 40, the bottoms lie at
    // 130, 90 and 50, leaving 10 free.
    double bottom = height;
    for (const auto& profile : m_profiles) {
        const std::vector<QPointF>& polygon = profile->Polygon();
        if (polygon.size() >= 2) {
            painter.save();
            painter.translate(1.0, bottom - band);
            painter.setPen(QPen(kCurveLine));
            painter.setRenderHint(QPainter::Antialiasing, true);
            SetPainterBrushColor(painter, kCurveFill);
            painter.drawPolygon(polygon.data(), static_cast<int>(polygon.size()), Qt::OddEvenFill);
            painter.restore();
        }
        const auto line = [&painter, bottom, band](double x, const QColor& colour) {
            painter.setPen(QPen(colour));
            const int at = static_cast<int>(x);
            painter.drawLine(at, static_cast<int>(bottom), at, static_cast<int>(bottom - band));
        };
        // Without a curve m_clickedX is -1, which puts the line outside the left edge.
        if (CarriesCursor(*profile))
            line(m_clickedX, kCurveLine);
        if (m_followedRoute && &profile->Subject() == m_followedRoute)
            line(m_routeMarkX, kRouteMark);
        bottom -= band;
    }
}

// Only a change of geometry samples a curve again; other changes to a shown object just clear the
// cursor and redraw. An object no profile follows leaves the cursor alone.
void CDisplayProfileItem::OnUpdate(COverlayObject& object)
{
    bool matched = false;
    for (std::size_t i = 0; i < m_profiles.size();) {
        COverlayProfile& profile = *m_profiles[i];
        const COverlayProfile::Followed followed = profile.Follow(object);
        if (followed == COverlayProfile::Followed::kNo) {
            ++i;
            continue;
        }
        matched = true;
        if (followed == COverlayProfile::Followed::kChanged) {
            if (object.ChangeState() == COverlayObject::kGeometryChanged)
                profile.Rebuild(m_drawnWidth, BandHeight());
            ++i;
            continue;
        }
        // The next profile slides into this index, so i is not advanced; the others are sampled
        // again for their larger bands.
        RemoveProfile(i);
        RebuildAll();
    }
    if (matched)
        ProfilesChanged();
}

void CDisplayProfileItem::OnUpdate(SyncableDestroyed& gone)
{
    if (m_highlighted == gone.object)
        m_highlighted = nullptr;
    bool removed = false;
    // Going backwards, an erase shifts only profiles already looked at, so several of one track
    // all go.
    for (std::size_t i = m_profiles.size(); i-- > 0;) {
        if (&m_profiles[i]->Subject() == gone.object) {
            RemoveProfile(i);
            removed = true;
        }
    }
    if (!removed)
        return;
    RebuildAll();
    ProfilesChanged();
}

void CDisplayProfileItem::RemoveProfile(std::size_t index)
{
    // Read before the erase, which destroys the profile. If the route has another profile, the
    // next navigation record sets the mark again.
    if (m_followedRoute && &m_profiles[index]->Subject() == m_followedRoute)
        m_followedRoute = nullptr;
    m_profiles.erase(m_profiles.begin() + static_cast<std::ptrdiff_t>(index));
}

void CDisplayProfileItem::ProfilesChanged()
{
    ClearHighlight();
    Invalidate();
    UpdateInteractive();
}

void CDisplayProfileItem::OnUpdate(CDataGotoMark& navigation)
{
    if (!m_profileWindow)
        return;
    COverlayRoute* route = navigation.route;
    const bool shown = route && std::any_of(m_profiles.begin(), m_profiles.end(), [route](const auto& profile) {
        return &profile->Subject() == route;
    });
    const double length = shown ? route->GetLength() : 0.0;
    if (!(length > 0.0)) {
        if (std::exchange(m_followedRoute, nullptr))
            Invalidate();
        return;
    }
    // With 250 left of a length of 1000 in a window 402 wide, x is 400 * 0.75 + 1 = 301.
    const double remaining = static_cast<double>(navigation.distance) + navigation.distanceAfterTarget;
    const double x = (WindowSize().width() - 2.0) * ((length - remaining) / length) + 1.0;
    // The comparison is with the mark last set, so steps under a pixel add up until they move it.
    if (m_followedRoute == route && std::fabs(x - m_routeMarkX) < 1.0)
        return;
    m_followedRoute = route;
    m_routeMarkX = x;
    Invalidate();
}

// Finding, adding and the hooks of the sheets and chart tools.

CDisplayProfileItem* FindOrAddProfileItem()
{
    const ProfileItemPlacement& placement = Placement();
    // Before InstallProfileItem both functions are empty, and calling an empty std::function
    // throws.
    if (placement.findOnCurrentPage) {
        if (auto* found = dynamic_cast<CDisplayProfileItem*>(placement.findOnCurrentPage()))
            return found;
    }
    CDisplayView* page = placement.currentPage ? placement.currentPage() : nullptr;
    const CItemMenuRecord* record = FindItemMenuRecord(CDisplayProfileItem::kTypeId);
    if (!page || !record)
        return nullptr;
    CDisplayView::CItemArrangement& grid = page->Arrangement();
    CDisplayView::CItem* added
        = grid.AddItemAt(*record, 0, 0, RowsForNewItem(grid.CellHeight()), grid.Columns(), CDisplayProfileItem::kLayer);
    page->MarkModified();
    return dynamic_cast<CDisplayProfileItem*>(added);
}

void ShowElevationProfile(COverlayRoute& route)
{
    ShowProfileOf<CRouteElevationProfile>(route);
}

void ShowAltitudeProfile(COverlayTrack& track)
{
    if (!track.Sections().empty())
        ShowProfileOf<CTrackAltitudeProfile>(track);
}

void ShowSpeedProfile(COverlayTrack& track)
{
    if (!track.Sections().empty())
        ShowProfileOf<CTrackSpeedProfile>(track);
}

void InstallProfileItem(ProfileItemPlacement placement)
{
    Placement() = std::move(placement);
    SetProfileRequestHandlers({ ShowElevationProfile, ShowAltitudeProfile, ShowSpeedProfile });
    // The handlers look the item up at each call, so they keep working as items come and go, and
    // do nothing when there is none.
    SetProfileHighlightHandlers({
        [](const CSyncable& object, double distance, double totalLength) {
            if (CDisplayProfileItem* item = CDisplayProfileItem::Current())
                item->SetHighlight(object, distance, totalLength);
        },
        [] {
            if (CDisplayProfileItem* item = CDisplayProfileItem::Current())
                item->ClearHighlight();
        },
    });
}
