#pragma once

#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/items/ItemKinds.h"

#include <cstdint>
#include <functional>
#include <string>

class CDisplayViewQuickChart;
class CQuickChartView;

// The chart toolbar: buttons that act on the chart item nearest to them on
// their page (zoom, a more or less detailed map, search, a new mark or
// route), and the button that locks the screen. A page with two charts
// gets a toolbar for each by placing buttons beside each chart. The
// buttons are always enabled and never change their label or icon.
//
// User-interface thread only.

// Locks the screen; installed by the application. Without it the lock
// button does nothing.
using ScreenLockHandler = std::function<void()>;
void SetScreenLockHandler(ScreenLockHandler handler);

// A button labelled with its icon beside, acting on the nearest chart.
class CChartToolbarButton : public CDisplayView::CItemButton {
public:
    CChartToolbarButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow,
        const std::string& label, const std::string& icon);

protected:
    // The chart item of the page nearest to the button's top left cell (0
    // inside it; on equal distance the higher layer, then the first); null
    // without one.
    CDisplayViewQuickChart* TargetChart() const;
    // That chart's view; null without a chart or while it has no view.
    CQuickChartView* TargetView() const;
};

// One zoom level in about the view's middle (the ship while following it).
class ZoomInButton final : public CChartToolbarButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 123;
    ZoomInButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;
};

class ZoomOutButton final : public CChartToolbarButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 124;
    ZoomOutButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;
};

// The place-name search of the chart's map, over the button.
class FindPlaceButton final : public CChartToolbarButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 125;
    FindPlaceButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;
};

// A mark at the own ship while the view follows it, else at the middle.
class AddMarkButton final : public CChartToolbarButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 126;
    AddMarkButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;
};

class AddRouteButton final : public CChartToolbarButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 127;
    AddRouteButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;
};

// Needs no chart.
class LockScreenButton final : public CChartToolbarButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 129;
    LockScreenButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;
};

// The next more detailed map at the view's middle; nothing on the most
// detailed one.
class ScaleInButton final : public CChartToolbarButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 135;
    ScaleInButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;
};

// The next less detailed map at the view's middle.
class ScaleOutButton final : public CChartToolbarButton {
public:
    class CSettings;
    static constexpr std::uint32_t kTypeId = 136;
    ScaleOutButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow);
    void OnClick() override;
};

#define OSTREL_TOOLBAR_KIND_SETTINGS(Item)                                                                             \
    class Item::CSettings final : public CKindSettings<Item> {                                                         \
    public:                                                                                                            \
        static inline const CItemKindType<CSettings> cType { kTypeId };                                                \
    }

OSTREL_TOOLBAR_KIND_SETTINGS(ZoomInButton);
OSTREL_TOOLBAR_KIND_SETTINGS(ZoomOutButton);
OSTREL_TOOLBAR_KIND_SETTINGS(FindPlaceButton);
OSTREL_TOOLBAR_KIND_SETTINGS(AddMarkButton);
OSTREL_TOOLBAR_KIND_SETTINGS(AddRouteButton);
OSTREL_TOOLBAR_KIND_SETTINGS(LockScreenButton);
OSTREL_TOOLBAR_KIND_SETTINGS(ScaleInButton);
OSTREL_TOOLBAR_KIND_SETTINGS(ScaleOutButton);

#undef OSTREL_TOOLBAR_KIND_SETTINGS
