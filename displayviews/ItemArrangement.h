#pragma once

#include "displayviews/DisplayView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct CItemMenuRecord;

// The grid of a page with its item settings and, while the page is shown,
// the live items. Turns cells into window rectangles, keeps items of one
// layer apart by moving, shrinking or dropping them, and finds, adds,
// re-layers and removes items.
//
// Stored as two chunks of the page record: grid (rows, columns, gap) and
// items (count, then one typed record per settings object).
class CDisplayView::CItemArrangement : public CSerializable {
public:
    // A window rectangle in pixels.
    struct Rect {
        double left = 0.0;
        double top = 0.0;
        double right = 0.0;
        double bottom = 0.0;
    };

    // Grids are 1 to kMaxCells rows and columns; a page-set size of
    // kMaxCells / kCellsPerUnit units gives the largest.
    static constexpr std::int32_t kMaxCells = 1000;
    static constexpr double kCellsPerUnit = 0.08;
    static constexpr std::uint32_t kMaxGridUnits = 12'500;
    // The grid of a page whose page set gives none.
    static constexpr std::int32_t kFallbackRows = 25;
    static constexpr std::int32_t kFallbackColumns = 51;
    // The most items a page holds: a page of more is refused when read, and
    // no item is added beyond it.
    static constexpr std::uint32_t kMaxItemCount = 500;

    explicit CItemArrangement(CDisplayView& page);
    ~CItemArrangement() override;

    CItemArrangement(const CItemArrangement&) = delete;
    CItemArrangement& operator=(const CItemArrangement&) = delete;

    bool Serialize(IOStream& stream) override;

    std::int32_t Rows() const { return m_rows; }
    std::int32_t Columns() const { return m_columns; }
    std::int32_t Gap() const { return m_gap; }
    double CellWidth() const { return m_cellWidth; }
    double CellHeight() const { return m_cellHeight; }
    double TotalWidth() const { return m_totalWidth; }
    double TotalHeight() const { return m_totalHeight; }
    // True when rows and columns are both 1 to kMaxCells.
    bool HasUsableGrid() const;

    // How much of the page the settings cover, for ordering items by size:
    // (width x 100 / columns)^2 + (height x 100 / rows)^2 in whole numbers.
    // Needs a usable grid.
    std::int64_t AreaKey(const CItemSettings& settings) const;
    // The area key plus p^2, p = 100 - ((rows x row + column) x 100) /
    // (columns x rows), which puts items nearer the top left first among
    // equals; orders the items of numbered kinds.
    std::int64_t NumberingKey(const CItemSettings& settings) const;

    // Sets the grid from the page set's size in scaled units (clamped to
    // kMaxGridUnits) when both exceed 50, rescaling every item's cells; then
    // re-creates the live items of a shown page and marks the page modified.
    void Regrid(std::uint32_t width, std::uint32_t height);
    // Gives a page without a usable grid (a new or damaged page) the grid of
    // its page set, else kFallbackRows x kFallbackColumns; cells are kept.
    void EnsureUsableGrid();

    // The settings in the order they were added or read.
    const std::vector<std::unique_ptr<CItemSettings>>& Settings() const { return m_settings; }
    // Appends settings without creating a live item.
    CItemSettings& AppendSettings(std::unique_ptr<CItemSettings> settings);

    // The live items by layer, back to front; equal layers in creation order.
    using LiveItems = std::multimap<std::int32_t, std::unique_ptr<CItem>>;
    const LiveItems& LiveItemsByLayer() const { return m_liveItems; }

    // Deletes the live items and creates them again from the settings under
    // the page window, laid out for its size.
    void CreateLiveItems(IWindow& pageWindow);

    // Recomputes the cell size for a window of w x h pixels and places every
    // live item's window.
    void Layout(double width, double height);
    // Places the item's window at its cells, or out of sight (-1000, -1000,
    // no size) when its cells are not on the grid.
    void SetItemGeometry(CItem& item) const;
    Rect ItemRect(const CItem& item) const;

    // Cuts the settings' cells to the grid; an item wholly off the grid gets
    // height or width 0.
    static void ClampToGrid(CItemSettings& settings, std::int32_t columns, std::int32_t rows);

    // The frontmost live item covering the cell; with `behind`, the first
    // such item below that one (none when it is not a live item).
    CItem* ItemAtCell(std::int32_t row, std::int32_t column, const CItem* behind = nullptr) const;

    // Adds an item of the record's kind at the cells (layer 0: the record's
    // layer) and, on a shown page, creates, places and separates it. Returns
    // the live item, or null when the page is not shown or the kind gave
    // none (the settings stay). Marks nothing modified.
    CItem* AddItemAt(const CItemMenuRecord& record, std::int32_t row, std::int32_t column, std::int32_t height,
        std::int32_t width, std::int32_t layer);

    // Moves a live item to another layer and separates it there.
    void SetItemLayer(CItem& item, std::int32_t layer);

    // Separates a newly placed item from the others of its layer: an item
    // overlapping at most 40 % of its area moves itself; otherwise the items
    // it overlaps move away, or are removed when there is no room for them;
    // the status line names the items removed.
    void ResolveOverlaps(CItem& item);

    // Moves, and if need be shrinks, the item to the cheapest free place on
    // its layer; false (nothing changed) when there is none.
    bool FindFreePlace(CItem& item);

    // Removes the live item and its settings; marks the page set modified.
    void RemoveItem(CItem& item);
    // The same for the live item of the settings, or the settings alone on a
    // page that is not shown.
    void RemoveItemBySettings(CItemSettings& settings);

    // The live item made from the settings; null when there is none.
    CItem* FindItem(const CItemSettings& settings) const;

    // Deletes the live items and the settings.
    void Clear();
    // Deletes the live items and zeroes the cell size.
    void ClearLiveItems();

private:
    CItem* AddLiveItem(CItemSettings& settings, IWindow* pageWindow);
    std::unique_ptr<CItem> TakeLiveItem(const CItem& item);
    void DeleteSettings(const CItemSettings& settings);
    std::int64_t OverlapArea(const CItemSettings& a, const CItemSettings& b) const;

    CDisplayView& m_page;
    std::int32_t m_rows = -1;
    std::int32_t m_columns = -1;
    std::int32_t m_gap = 3;
    double m_cellWidth = -1.0;
    double m_cellHeight = -1.0;
    double m_totalWidth = 0.0;
    double m_totalHeight = 0.0;
    std::vector<std::unique_ptr<CItemSettings>> m_settings;
    LiveItems m_liveItems;
};
