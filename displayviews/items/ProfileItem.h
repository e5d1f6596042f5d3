#pragma once

#include "core/channels/Listener.h"
#include "core/sync/SyncableDestroyed.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/ProfileWindow.h"
#include "displayviews/items/ItemKinds.h"
#include "displayviews/items/Profiles.h"
#include "overlays/base/OverlayObject.h"
#include "overlays/marks/GotoMark.h"

#include <QSizeF>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSyncable;

// The profiles of routes and tracks, stacked in bands from the bottom up in
// the order they were added, with 10 pixels free at the top. A press on a
// band puts a cursor on its curve: the label shows the value there and the
// charts highlight the position. The chart tools move the cursor to the
// point they inspect; a red line marks the boat's progress along a route
// being followed. Profiles go with their route or track, deleted or
// destroyed by any path, and are not kept: a page shows its profile item
// empty again.
//
// The item pressed last, or made last, is the current one, which the chart
// tools and the sheets of routes and tracks address. Resizes rebuild the
// curves once, 100 ms after the last change of size.
//
// User-interface thread only.
class CDisplayProfileItem final : public CDisplayView::CItemDraw,
                                  public Listener<COverlayObject>,
                                  public Listener<CDataGotoMark>,
                                  public Listener<SyncableDestroyed> {
public:
    class CSettings;
    using Profiles = std::vector<std::unique_ptr<COverlayProfile>>;

    static constexpr std::uint32_t kTypeId = 133;
    static constexpr std::int32_t kLayer = 6;
    // Free above the bands.
    static constexpr double kTopMargin = 10.0;
    static constexpr int kRebuildDelayMs = 100;
    static inline const QColor kBackground { 255, 255, 200, 128 };
    static inline const QColor kCurveFill { 189, 255, 184, 200 };
    static inline const QColor kCurveLine { 0, 0, 128 };
    static inline const QColor kRouteMark { 255, 0, 0 };

    CDisplayProfileItem(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    ~CDisplayProfileItem() override;

    // The item the chart tools and sheets address; null when there is none.
    static CDisplayProfileItem* Current();

    // Ends the active chart tool and adds the profile as the top band.
    void AddProfile(std::unique_ptr<COverlayProfile> profile);
    // Bottom band first.
    const Profiles& GetProfiles() const { return m_profiles; }

    // The height of each band: the drawn height less the free top, shared;
    // 0 without profiles or room.
    double BandHeight() const;
    // True while the item has profiles.
    bool IsInteractive() const { return m_interactive; }
    // The band last pressed, 0 at the bottom; -1 none.
    int SelectedBand() const { return m_selectedBand; }
    // The cursor's x in window pixels; -1 none.
    double ClickedX() const { return m_clickedX; }
    // The boat's x on the followed route's band; -1 none.
    double RouteMarkX() const { return m_routeMarkX; }
    const std::string& Label() const { return m_label; }
    bool ShowsMenu() const { return m_showMenu; }
    IProfileWindow* ProfileWindow() const { return m_profileWindow; }

    // A press of a mouse button (Qt's code) at (x, y) in window pixels: the
    // band under it gets the cursor; true when taken. A left press ends the
    // active chart tool first; a right one opens the item's menu, or after
    // touch input the menu button shows.
    bool OnPressed(int button, double x, double y);
    // The pointer moved with a button down: the cursor follows it.
    void OnDragged(double x);
    // Opens the item's menu at the button.
    void ShowMenuAt(VT_HWND button);

    // Written by the window; each tells the window only of a change.
    void SetClickedX(double x);
    void SetShowMenu(bool shown);
    void SetLabel(const std::string& label);

    // The chart tools' highlight: the cursor at the distance along the
    // route or track out of its length, without label or signal.
    void SetHighlight(const CSyncable& subject, double distance, double totalLength);
    // Removes the cursor, the menu button and the charts' highlight.
    void ClearHighlight();
    // The profile sampled again at the band's size, the cursor cleared.
    void RebuildProfile(COverlayProfile& profile);

    // "Remove profile" with two profiles or more, "Hide" or "Hide All".
    void addMenus(CActionSheetMenu& menu, VT_HWND window) override;
    void Draw(QPainter& painter, double width, double height) override;
    void OnUpdate(COverlayObject& object) override;
    // Moves the boat's mark on the band of the followed route.
    void OnUpdate(CDataGotoMark& navigation) override;
    // Drops the profiles of a destroyed route or track.
    void OnUpdate(SyncableDestroyed& gone) override;

private:
    void RebuildAll();
    // Removes the profile at the index and what points at its subject.
    void RemoveProfile(std::size_t index);
    // After a profile changed or went: no cursor, drawn again.
    void ProfilesChanged();
    void UpdateInteractive();
    void SnapCursor();
    void RemoveSelected();
    void HideAll();
    // The profile pressed, else the first showing the highlighted route or
    // track.
    COverlayProfile* HighlightedProfile() const;
    bool CarriesCursor(const COverlayProfile& profile) const;
    // Of the window; empty without one.
    QSizeF WindowSize() const;

    IProfileWindow* m_profileWindow = nullptr;
    Profiles m_profiles;
    const CSyncable* m_highlighted = nullptr;
    // The band pressed: of two profiles of one track, only its own.
    const COverlayProfile* m_pressedProfile = nullptr;
    const COverlayRoute* m_followedRoute = nullptr;
    double m_drawnWidth = 0.0;
    double m_drawnHeight = 0.0;
    int m_selectedBand = -1;
    double m_clickedX = -1.0;
    double m_routeMarkX = -1.0;
    std::string m_label;
    bool m_showMenu = false;
    bool m_interactive = false;
    QTimer m_rebuildTimer;
};

class CDisplayProfileItem::CSettings final : public CKindSettings<CDisplayProfileItem> {
public:
    static inline const CItemKindType<CSettings> cType { kTypeId };
};

// How the profile item of the current page is found, and the page to add
// one to: installed by the application.
struct ProfileItemPlacement {
    // The largest live profile item of the current page; null when none.
    std::function<CDisplayView::CItem*()> findOnCurrentPage;
    // The current page of the current page set; null when none.
    std::function<CDisplayView*()> currentPage;
};

// Installs the placement, the profile requests of the route and track
// sheets and the chart tools' highlight in the current profile item.
void InstallProfileItem(ProfileItemPlacement placement);

// The current page's profile item, else a new one across the top of the
// page, layer 6, about 120 pixels high; null when none can be shown.
CDisplayProfileItem* FindOrAddProfileItem();

// The profiles the sheets open, in the current page's profile item: a
// route's terrain, a track's altitude or speed. Nothing for a track without
// sections, or without a profile item.
void ShowElevationProfile(COverlayRoute& route);
void ShowAltitudeProfile(COverlayTrack& track);
void ShowSpeedProfile(COverlayTrack& track);
