#pragma once

#include "core/heartbeat/Heartbeat.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/ItemCatalogue.h"

#include "shell/VtHwnd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CQuickChartView;

// Opens the find place dialog at the window over the place-name file (an
// empty path when the map has none); installed by the application at
// start-up.
using FindPlaceHandler = std::function<void(VT_HWND window, const std::string& placeFilePath)>;
void SetFindPlaceHandler(FindPlaceHandler handler);

// Opens the map settings dialog at the window and runs `accepted` after the
// user accepted it; installed by the application at start-up.
using ChartMapSettingsHandler = std::function<void(VT_HWND window, std::function<void()> accepted)>;
void SetChartMapSettingsHandler(ChartMapSettingsHandler handler);

// The chart items of the page set's current page take the new map settings
// (their drawn tiles flushed), which are then saved; also without a page.
class CDisplayViewPageSet;
void ApplyMapSettingsToCurrentPage(CDisplayViewPageSet* pageSet);

// Opens the map list of the chart item at the window and runs `closed` when
// it closes; installed by the application at start-up.
class CDisplayViewQuickChart;
using MapListDialogHandler
    = std::function<void(CDisplayViewQuickChart& item, VT_HWND window, std::function<void()> closed)>;
void SetMapListDialogHandler(MapListDialogHandler handler);

// The chart on a page: an item that owns one chart view and shows it in its
// window, which passes it the user's pointer, touch, wheel and key input in
// device pixels. Every heartbeat tick (100 ms) it runs the view's easing
// step and keeps the window's scale bar up to date. Between runs the view's
// state (map, centre, scale, GPS lock) is kept in the data folder's
// "<number>.dvqc", the number being the one the page layout gives the chart
// items of its page set.
//
// User-interface thread only.
class CDisplayViewQuickChart final : public CDisplayView::CItemDraw, public CHeartbeat::Counter {
public:
    class CSettings;
    class IChartWindow;

    static constexpr std::uint32_t kTypeId = 111;
    // The scale bar is at most this long, and at most this share of the
    // window's width (pixels of the window).
    static constexpr int kScaleBarMaxPixels = 250;
    static constexpr double kScaleBarMaxShare = 0.4;

    // Makes the window under the page window, then the view, which reads
    // its state file.
    CDisplayViewQuickChart(CSettings& settings, CDisplayView::IWindow* pageWindow);
    // Lets the window go, then saves the view's state and closes it.
    ~CDisplayViewQuickChart() override;

    // Opens a chart file the user chose: makes the view when there is none
    // and ends its GPS lock first.
    void openMapFile(const std::string& path);

    // The search: asks the view for the place-name file ("vtq") of its map
    // and then opens the find place dialog at the window, also when the map
    // has none. Nothing without a view.
    void GetAssocAndFindPlace(VT_HWND window);

    // The maps button: the map list at the window, for this item's view;
    // `closed` runs when it closes. Nothing without a view or a handler.
    void ShowMapListDialog(VT_HWND window, std::function<void()> closed);

    // Writes the view's state file (only once the item has its number) and
    // closes the view: between this and ReopenAndLoadState the item has no
    // view and ignores input.
    void SaveStateAndClose();
    // Without a view: makes one, which reads the state file (number 0 while
    // the item has none) and reopens its map, and hands it the own ship's
    // last fix, so that a view locked on the GPS centres at once.
    void ReopenAndLoadState();

    // "Map Settings": accepted, every chart item of the current page shows
    // the new settings and they are saved.
    void addEditMenus(CActionSheetMenu& menu, VT_HWND window) override;
    // After the map settings changed: drops the cached tiles and draws the
    // scale bar anew.
    void ApplyMapSettings();

    // The easing step, then the scale bar, while there are a view and a
    // window.
    void OnHeartbeat() override;
    // Paints the view over the whole item; width and height in device pixels.
    void Draw(QPainter& painter, double width, double height) override;

    CQuickChartView* View() const { return m_view.get(); }
    IChartWindow* ChartWindow() const { return m_chartWindow; }
    // The path of the item's state file.
    std::string StatePath() const;

private:
    void UpdateScaleBar();
    void HideScaleBar();

    CSettings& m_settings;
    IChartWindow* m_chartWindow = nullptr;
    std::unique_ptr<CQuickChartView> m_view;
    // Nautical miles per window pixel and the bar's longest length (window
    // pixels) when the scale bar was last computed.
    double m_lastScale = 0.0;
    int m_lastMaxPixels = 0;
};

// The settings of a chart item: the common ones. The number of its state
// file is not stored with them; the page layout sets it after every load.
class CDisplayViewQuickChart::CSettings final : public CDisplayView::CItemSettings {
public:
    // Marks the "Other:Map" kind numbered each time it makes settings.
    static inline const CItemKindType<CSettings> cType { kTypeId, CItemKindType<CSettings>::Numbering::Numbered };

    std::uint32_t GetTypeId() const override { return kTypeId; }
    CDisplayView::CItem* CreateItem(CDisplayView::IWindow* pageWindow) override;
    void SetIndex(std::uint32_t index) override;

    // -1 until the page layout numbers the chart items.
    std::int32_t number = -1;
};

// The window of a chart item, made by the display window factory.
class CDisplayViewQuickChart::IChartWindow : public virtual CDisplayView::IWindow {
public:
    // Shows the scale bar `width` window pixels long with its label; a width
    // of 0 hides it.
    virtual void SetScaleBar(double width, const std::string& label) = 0;
    virtual double ScaleBarWidth() const = 0;
};
