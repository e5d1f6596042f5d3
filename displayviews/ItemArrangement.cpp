/*
 * Keeps the items of one page on a grid of cells, in two lists: the settings, which are owned and
 * saved here, and the live items, which refer to them and are sorted by layer. CreateLiveItems
 * builds the second list from the first, Layout derives the cell size, and SetItemGeometry places
 * each window. Added items and layer changes go through ResolveOverlaps, which keeps items of one
 * layer apart by moving, shrinking or removing them. A live item must be destroyed before its
 * settings, and its layer must change through SetItemLayer so that the list stays sorted.
 */
#include "displayviews/ItemArrangement.h"

#include "core/serialization/SerializableChunk.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/DisplayWindow.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/PageSet.h"
#include "shell/StatusText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {

using Settings = CDisplayView::CItemSettings;

// A typed record is at least its 8-byte head.
constexpr std::uint64_t kRecordHeadBytes = 8;
// Page sets of this many units or fewer in either direction give no grid.
constexpr std::uint32_t kMinGridUnits = 50;
// Pixel position, left of and above the page, for the windows of items that are off the grid.
constexpr double kOutOfSight = -1000.0;
// Cell counts of damaged settings are cut to this before they are squared.
constexpr std::int64_t kMaxKeyCells = 1 << 20;

std::int64_t KeyCells(std::int32_t cells)
{
    // On a grid of one column the largest share is about 1.05e8 percent, whose square of 1.1e16
    // still fits 64 bits easily.
    return std::clamp<std::int64_t>(cells, -kMaxKeyCells, kMaxKeyCells);
}

std::int64_t Area(const Settings& settings)
{
    // Widened before multiplying, as the product of two damaged 32-bit spans could overflow.
    return std::int64_t { settings.height } * settings.width;
}

// A cell index or span of `oldCount` cells moved onto a grid of `newCount`.
std::int32_t Rescale(std::int32_t value, std::int32_t oldCount, std::int32_t newCount)
{
    // Adding a half before truncating rounds positive values to the nearest cell: column 5 of 40
    // on a grid of 60 gives 7.5 + 0.5 = 8. oldCount must not be 0, and the clamp keeps the cast
    // defined for damaged values.
    const double scaled = std::trunc(static_cast<double>(value) / oldCount * newCount + 0.5);
    return static_cast<std::int32_t>(
        std::clamp<double>(scaled, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Rows and columns for a page set of width x height units; false when the
// size is too small to give a grid.
bool GridForUnits(std::uint32_t width, std::uint32_t height, std::int32_t& rows, std::int32_t& columns)
{
    // The cut bounds the number of cells that a damaged page set size can ask for.
    width = std::min(width, CDisplayView::CItemArrangement::kMaxGridUnits);
    height = std::min(height, CDisplayView::CItemArrangement::kMaxGridUnits);
    // Rows and columns are left as they were on failure, so a caller can pass its current grid.
    if (width <= kMinGridUnits || height <= kMinGridUnits)
        return false;
    rows = static_cast<std::int32_t>(std::trunc(height * CDisplayView::CItemArrangement::kCellsPerUnit));
    columns = static_cast<std::int32_t>(std::trunc(width * CDisplayView::CItemArrangement::kCellsPerUnit));
    return true;
}

// Counts of occupied cells, summed over rectangles in constant time.
class Occupancy {
public:
    Occupancy(std::int32_t rows, std::int32_t columns)
        : m_rows(rows)
        , m_columns(columns)
        , m_cells(static_cast<std::size_t>(rows) * columns, 0)
    { }

    // Only cells inside the grid are marked, so an item hanging over an edge is harmless. The ends
    // are computed in 64 bits because start plus span may overflow.
    void Mark(const Settings& settings)
    {
        const std::int64_t rowEnd = std::min<std::int64_t>(std::int64_t { settings.row } + settings.height, m_rows);
        const std::int64_t columnEnd
            = std::min<std::int64_t>(std::int64_t { settings.column } + settings.width, m_columns);
        for (std::int64_t r = std::max(settings.row, 0); r < rowEnd; ++r) {
            for (std::int64_t c = std::max(settings.column, 0); c < columnEnd; ++c)
                m_cells[static_cast<std::size_t>(r * m_columns + c)] = 1;
        }
    }

    // Builds a table in which entry (r, c) counts the occupied cells above row r and left of
    // column c. The extra row and column of zeros spare the first cells a special case. It must
    // run after the last Mark, as IsFree reads only this table.
    void Sum()
    {
        const std::size_t stride = static_cast<std::size_t>(m_columns) + 1;
        m_sums.assign((static_cast<std::size_t>(m_rows) + 1) * stride, 0);
        for (std::int32_t r = 0; r < m_rows; ++r) {
            for (std::int32_t c = 0; c < m_columns; ++c) {
                // The counts above and to the left both include the part they share, so that part
                // is taken off once.
                m_sums[(r + 1) * stride + c + 1] = m_cells[static_cast<std::size_t>(r) * m_columns + c]
                    + m_sums[r * stride + c + 1] + m_sums[(r + 1) * stride + c] - m_sums[r * stride + c];
            }
        }
    }

    // There is no bounds check: the rectangle must lie wholly inside the grid.
    bool IsFree(std::int32_t row, std::int32_t column, std::int32_t height, std::int32_t width) const
    {
        const std::size_t stride = static_cast<std::size_t>(m_columns) + 1;
        const std::size_t r0 = row;
        const std::size_t r1 = static_cast<std::size_t>(row) + height;
        const std::size_t c0 = column;
        const std::size_t c1 = static_cast<std::size_t>(column) + width;
        // Takes the cells above and to the left off the total and adds back the corner removed
        // twice. With only cell (2, 3) occupied, the 2 by 2 rectangle from (1, 2) gives 1 - 0 - 0
        // + 0 = 1 and is not free.
        return m_sums[r1 * stride + c1] - m_sums[r0 * stride + c1] - m_sums[r1 * stride + c0] + m_sums[r0 * stride + c0]
            == 0;
    }

private:
    std::int32_t m_rows;
    std::int32_t m_columns;
    std::vector<std::uint8_t> m_cells;
    std::vector<std::int32_t> m_sums;
};

} // namespace

CDisplayView::CItemArrangement::CItemArrangement(CDisplayView& page)
    : m_page(page)
{ }

CDisplayView::CItemArrangement::~CItemArrangement()
{
    // Destroys the live items before the settings they refer to, whatever the order of the
    // members.
    Clear();
}

bool CDisplayView::CItemArrangement::Serialize(IOStream& stream)
{
    {
        // The enclosing braces end this chunk before the items chunk is opened on the same stream.
        Chunk grid(stream);
        if (grid.IsReading() && !grid.CanHold(3, sizeof(std::int32_t)))
            return false;
        if (!grid.Transfer(m_rows) || !grid.Transfer(m_columns) || !grid.Transfer(m_gap))
            return false;
    }
    // A damaged grid is replaced here because AreaKey and NumberingKey divide by its counts.
    if (stream.IsReading())
        EnsureUsableGrid();

    Chunk items(stream);
    if (items.IsWriting()) {
        auto count = static_cast<std::uint32_t>(m_settings.size());
        if (!items.Transfer(count))
            return false;
        for (const auto& settings : m_settings) {
            if (!stream.WriteObject(*settings))
                return false;
        }
        return true;
    }
    // The stream is neither writing nor reading; leaving before Clear keeps the present items.
    if (!items.IsReading())
        return false;
    Clear();
    // An items chunk without content is a valid page with no items.
    if (items.AtEnd())
        return true;
    std::uint32_t count = 0;
    // The count must also fit the bytes that are left: 100 records need at least 800.
    if (!items.Transfer(count) || count > kMaxItemCount || !items.CanHold(count, kRecordHeadBytes))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CSerializable> object(stream.ReadObject());
        // On a failed read the items read so far stay in the list, though the result is false.
        if (!stream.IsReading())
            return false;
        // An object of another kind is dropped and reading goes on, so a page may end up with
        // fewer items than the count says.
        if (auto* settings = dynamic_cast<CItemSettings*>(object.get())) {
            object.release();
            m_settings.emplace_back(settings);
        }
    }
    return true;
}

bool CDisplayView::CItemArrangement::HasUsableGrid() const
{
    // The upper limit also bounds the tables that FindFreePlace allocates.
    return m_rows >= 1 && m_rows <= kMaxCells && m_columns >= 1 && m_columns <= kMaxCells;
}

// Adds the squares of the width and height as whole percentages of the grid, which is not quite
// the area: an item of 100 % by 10 % scores 10100 and beats one of 70 % by 70 % with 9800. The
// grid must be usable, as its counts are divisors.
std::int64_t CDisplayView::CItemArrangement::AreaKey(const CItemSettings& settings) const
{
    const std::int64_t a = KeyCells(settings.width) * 100 / m_columns;
    const std::int64_t b = KeyCells(settings.height) * 100 / m_rows;
    return a * a + b * b;
}

std::int64_t CDisplayView::CItemArrangement::NumberingKey(const CItemSettings& settings) const
{
    const std::int64_t cells = std::int64_t { m_columns } * m_rows;
    const std::int64_t p = 100 - ((m_rows * KeyCells(settings.row) + KeyCells(settings.column)) * 100) / cells;
    return AreaKey(settings) + p * p;
}

void CDisplayView::CItemArrangement::Regrid(std::uint32_t width, std::uint32_t height)
{
    // The page holds a plain pointer to the selected item, which is about to be destroyed.
    m_page.ClearSelection();
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    if (GridForUnits(width, height, rows, columns)) {
        ClearLiveItems();
        // The old counts are the divisors for rescaling; without a usable old grid the cells are
        // left as they are.
        if (HasUsableGrid()) {
            for (const auto& settings : m_settings) {
                settings->column = Rescale(settings->column, m_columns, columns);
                // A span never rounds away: 1 of 100 columns on a grid of 40 gives 0, which is
                // raised to 1. SetItemGeometry would put an item without width out of sight.
                settings->width = std::max(Rescale(settings->width, m_columns, columns), 1);
                settings->row = Rescale(settings->row, m_rows, rows);
                settings->height = std::max(Rescale(settings->height, m_rows, rows), 1);
            }
        }
        m_rows = rows;
        m_columns = columns;
    }
    // Also reached when the size was too small for a grid; the old grid then stays and the items
    // are just made anew.
    if (m_page.IsShown()) {
        m_page.CreateItems();
        m_page.Window()->Invalidate();
    }
    m_page.MarkModified();
}

void CDisplayView::CItemArrangement::EnsureUsableGrid()
{
    if (HasUsableGrid())
        return;
    const CDisplayViewPageSet* pageSet = m_page.PageSet();
    // Without a page set, or with one too small, the fixed fallback grid is used.
    if (!pageSet || !GridForUnits(pageSet->width, pageSet->height, m_rows, m_columns)) {
        m_rows = kFallbackRows;
        m_columns = kFallbackColumns;
    }
}

// The reference stays valid when the list grows, since the list holds pointers; it ends with
// DeleteSettings or Clear. No live item is made here.
CDisplayView::CItemSettings& CDisplayView::CItemArrangement::AppendSettings(std::unique_ptr<CItemSettings> settings)
{
    m_settings.push_back(std::move(settings));
    return *m_settings.back();
}

void CDisplayView::CItemArrangement::CreateLiveItems(IWindow& pageWindow)
{
    double width = 0.0;
    double height = 0.0;
    pageWindow.GetSize(width, height);
    ClearLiveItems();
    for (std::size_t i = 0; i < m_settings.size(); ++i)
        AddLiveItem(*m_settings[i], &pageWindow);
    // Comes last because ClearLiveItems zeroed the cell size and new items have not been placed
    // yet.
    Layout(width, height);
}

// The new item is listed under its current layer but not placed; the caller does that. Null means
// the settings made no item.
CDisplayView::CItem* CDisplayView::CItemArrangement::AddLiveItem(CItemSettings& settings, IWindow* pageWindow)
{
    std::unique_ptr<CItem> item(settings.CreateItem(pageWindow));
    if (!item)
        return nullptr;
    // Set only after construction, so an item's constructor cannot use its page.
    item->page = &m_page;
    CItem* live = item.get();
    m_liveItems.emplace(settings.layer, std::move(item));
    return live;
}

void CDisplayView::CItemArrangement::Layout(double width, double height)
{
    m_totalWidth = width;
    m_totalHeight = height;
    const CDisplayViewPageSet* pageSet = m_page.PageSet();
    const ScreenInsets insets = pageSet ? pageSet->insets : ScreenInsets {};
    if (HasUsableGrid()) {
        // The cells share what the insets leave: 800 pixels less 20 on each side over 40 columns
        // gives cells of 19.
        m_cellWidth = (width - (insets.left + insets.right)) / m_columns;
        m_cellHeight = (height - (insets.top + insets.bottom)) / m_rows;
    } else {
        m_cellWidth = 0.0;
        m_cellHeight = 0.0;
    }
    for (const auto& [layer, item] : m_liveItems)
        SetItemGeometry(*item);
}

CDisplayView::CItemArrangement::Rect CDisplayView::CItemArrangement::ItemRect(const CItem& item) const
{
    const CItemSettings& settings = item.Settings();
    const CDisplayViewPageSet* pageSet = m_page.PageSet();
    const ScreenInsets insets = pageSet ? pageSet->insets : ScreenInsets {};
    Rect rect;
    // The gap is kept on each side, so neighbours are two gaps apart. With cells of 20, a gap of 2
    // and no insets, an item at column 2 of width 3 spans 42 to 98, and the next one starts at
    // 102.
    rect.left = settings.column * m_cellWidth + m_gap + insets.left;
    rect.top = settings.row * m_cellHeight + m_gap + insets.top;
    rect.right = rect.left + settings.width * m_cellWidth - 2 * m_gap;
    rect.bottom = rect.top + settings.height * m_cellHeight - 2 * m_gap;
    // An edge item covers the gap and the insets where it touches the border of the grid. The
    // right and bottom are already computed, so moving the left or top does not shift them.
    if (item.edge) {
        if (settings.column == 0)
            rect.left = 0.0;
        if (settings.row == 0)
            rect.top = 0.0;
        if (std::int64_t { settings.column } + settings.width == m_columns)
            rect.right = m_totalWidth;
        if (std::int64_t { settings.row } + settings.height == m_rows)
            rect.bottom = m_totalHeight;
    }
    return rect;
}

void CDisplayView::CItemArrangement::SetItemGeometry(CItem& item) const
{
    IWindow* window = item.Window();
    if (!window)
        return;
    const CItemSettings& settings = item.Settings();
    // Only the start has to be on the grid; an item reaching past the right or bottom is still
    // shown.
    const bool onGrid = settings.row >= 0 && settings.column >= 0 && settings.height > 0 && settings.width > 0
        && settings.row < m_rows && settings.column < m_columns;
    if (!onGrid) {
        // The window is parked without a size, while the settings stay and are still saved.
        window->SetGeometry(kOutOfSight, kOutOfSight, 0.0, 0.0);
        return;
    }
    const Rect rect = ItemRect(item);
    window->SetGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    window->SetZ(settings.layer);
}

// Cuts an item to the part that lies on the grid. On 10 columns, start -2 with span 5 becomes
// start 0 with span 3, and start 8 with span 5 keeps span 2. An item wholly outside gets span 0,
// which SetItemGeometry treats as off the grid.
void CDisplayView::CItemArrangement::ClampToGrid(CItemSettings& settings, std::int32_t columns, std::int32_t rows)
{
    const auto clamp = [](std::int32_t& start, std::int32_t& span, std::int32_t count) {
        const std::int64_t end = std::int64_t { start } + span;
        if (start < count && end > 0) {
            // Must precede the span, which is measured from the corrected start.
            start = std::max(start, 0);
            span = static_cast<std::int32_t>(std::min<std::int64_t>(count, end) - start);
        } else {
            span = 0;
        }
    };
    clamp(settings.row, settings.height, rows);
    clamp(settings.column, settings.width, columns);
}

// Searches from the highest layer down. With `behind` set, it skips everything up to and including
// that item, so passing the last result finds the next one below. Nothing is found when `behind`
// is not a live item.
CDisplayView::CItem* CDisplayView::CItemArrangement::ItemAtCell(
    std::int32_t row, std::int32_t column, const CItem* behind) const
{
    bool passed = behind == nullptr;
    for (auto it = m_liveItems.rbegin(); it != m_liveItems.rend(); ++it) {
        CItem* item = it->second.get();
        if (!passed) {
            passed = item == behind;
            continue;
        }
        if (item->Settings().Covers(row, column))
            return item;
    }
    return nullptr;
}

CDisplayView::CItem* CDisplayView::CItemArrangement::AddItemAt(const CItemMenuRecord& record, std::int32_t row,
    std::int32_t column, std::int32_t height, std::int32_t width, std::int32_t layer)
{
    if (m_settings.size() >= kMaxItemCount) {
        SetStatusText("A page holds at most " + std::to_string(kMaxItemCount) + " items");
        return nullptr;
    }
    std::unique_ptr<CSerializable> object(CSerializable::Type::Create(record.typeId));
    // An unknown type, or one that is not an item's settings, adds nothing, and the object is
    // freed.
    auto* created = dynamic_cast<CItemSettings*>(object.get());
    if (!created)
        return nullptr;
    object.release();
    std::unique_ptr<CItemSettings> settings(created);
    settings->row = row;
    settings->column = column;
    settings->height = height;
    settings->width = width;
    // A layer of 0 asks for the kind's own layer from the record.
    settings->layer = layer != 0 ? layer : record.layer;
    if (m_page.addMode) {
        // A kind of layer 3 dropped on an item of layer 5 goes to layer 6. At the highest layer
        // both share it, and ResolveOverlaps separates them.
        if (const CItem* below = ItemAtCell(row, column); below && settings->layer <= below->Settings().layer)
            settings->layer = std::min(below->Settings().layer + 1, CItemSettings::kMaxLayer);
    }
    CItemSettings& added = AppendSettings(std::move(settings));
    // The settings have been added by now, so a null result does not mean that the page is
    // unchanged.
    if (!m_page.IsShown())
        return nullptr;
    CItem* item = AddLiveItem(added, m_page.Window());
    if (!item)
        return nullptr;
    // Cut to the grid before the overlaps are measured, so that cells outside it do not count.
    ClampToGrid(added, m_columns, m_rows);
    SetItemGeometry(*item);
    ResolveOverlaps(*item);
    return item;
}

void CDisplayView::CItemArrangement::SetItemLayer(CItem& item, std::int32_t layer)
{
    // The list is sorted by the layer an item was inserted under, so the item is taken out and put
    // back under the new one. The object itself stays the same, and the caller's reference remains
    // valid.
    std::unique_ptr<CItem> taken = TakeLiveItem(item);
    if (!taken)
        return;
    item.Settings().layer = layer;
    m_liveItems.emplace(layer, std::move(taken));
    SetItemGeometry(item);
    ResolveOverlaps(item);
}

std::int64_t CDisplayView::CItemArrangement::OverlapArea(const CItemSettings& a, const CItemSettings& b) const
{
    const auto overlap = [](std::int64_t start1, std::int64_t span1, std::int64_t start2, std::int64_t span2) {
        // A distance between the spans counts as 0; otherwise two negative overlaps, say -3 and
        // -2, would multiply to an area of 6.
        return std::max<std::int64_t>(0, std::min(start1 + span1, start2 + span2) - std::max(start1, start2));
    };
    return overlap(a.row, a.height, b.row, b.height) * overlap(a.column, a.width, b.column, b.width);
}

// Separates the item from others on its own layer; items on different layers may overlap. Either
// the item gives way or the others do, and those without room are removed together with their
// settings. The item passed in is never removed.
void CDisplayView::CItemArrangement::ResolveOverlaps(CItem& item)
{
    const std::int32_t layer = item.Settings().layer;
    std::int64_t overlap = 0;
    const auto [first, last] = m_liveItems.equal_range(layer);
    for (auto it = first; it != last; ++it) {
        if (it->second.get() != &item)
            overlap += OverlapArea(item.Settings(), it->second->Settings());
    }
    if (overlap == 0)
        return;
    // The item itself gives way when at most 40 % of it is covered: for 10 by 10 cells an overlap
    // of 40 passes (200 <= 200) and 41 does not. A larger overlap, or no free place, pushes the
    // others instead.
    if (5 * overlap <= 2 * Area(item.Settings()) && FindFreePlace(item)) {
        SetItemGeometry(item);
        return;
    }

    std::vector<std::unique_ptr<CItem>> pushed;
    for (auto it = m_liveItems.lower_bound(layer); it != m_liveItems.end() && it->first == layer;) {
        if (it->second.get() != &item && OverlapArea(item.Settings(), it->second->Settings()) > 0) {
            // All overlapped items leave the list before any is placed, so their old cells count
            // as free during the search.
            pushed.push_back(std::move(it->second));
            it = m_liveItems.erase(it);
        } else {
            ++it;
        }
    }
    // The smallest are placed first; each one put back occupies its cells for those that follow.
    std::stable_sort(pushed.begin(), pushed.end(),
        [](const auto& a, const auto& b) { return Area(a->Settings()) < Area(b->Settings()); });
    std::string removed;
    for (auto& other : pushed) {
        if (FindFreePlace(*other)) {
            // Taken before the move, which leaves `other` empty.
            CItem& placed = *other;
            m_liveItems.emplace(layer, std::move(other));
            SetItemGeometry(placed);
            continue;
        }
        other->OnRemove();
        // The reference outlives the item, as the settings belong to m_settings; the item goes
        // first, then the settings.
        const CItemSettings& settings = other->Settings();
        removed += (removed.empty() ? "" : ", ") + ItemKindName(settings.GetTypeId());
        other.reset();
        DeleteSettings(settings);
    }
    // The user can still take the change back with Revert.
    if (!removed.empty())
        SetStatusText("Removed to make room: " + removed);
}

// Tries every position where the item's full size fits on the grid, cutting its height or width
// where other items of its layer are in the way, and takes the cheapest. On success only the
// settings change, so the caller must place the window; on failure nothing changes.
bool CDisplayView::CItemArrangement::FindFreePlace(CItem& item)
{
    if (!HasUsableGrid())
        return false;
    CItemSettings& settings = item.Settings();
    const std::int32_t h = settings.height;
    const std::int32_t w = settings.width;
    // Keeps every rectangle tested below inside the grid, as IsFree requires.
    if (h < 1 || w < 1 || h > m_rows || w > m_columns)
        return false;

    Occupancy occupancy(m_rows, m_columns);
    const auto [first, last] = m_liveItems.equal_range(settings.layer);
    for (auto it = first; it != last; ++it) {
        if (it->second.get() != &item)
            occupancy.Mark(it->second->Settings());
    }
    occupancy.Sum();

    const std::int64_t r0 = settings.row;
    const std::int64_t c0 = settings.column;
    const auto square = [](std::int64_t value) { return value * value; };
    std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
    std::int32_t best[4] = {};
    for (std::int32_t r = 0; r <= m_rows - h; ++r) {
        for (std::int32_t c = 0; c <= m_columns - w; ++c) {
            std::int32_t placedHeight = h;
            std::int32_t placedWidth = w;
            if (!occupancy.IsFree(r, c, h, w)) {
                // Counts the free rows from the top over the full width, and below the free
                // columns from the left over the full height.
                std::int32_t freeRows = 0;
                while (freeRows < h && occupancy.IsFree(r + freeRows, c, 1, w))
                    ++freeRows;
                std::int32_t freeColumns = 0;
                while (freeColumns < w && occupancy.IsFree(r, c + freeColumns, h, 1))
                    ++freeColumns;
                // A cut to less than half the size, rounded down, is refused: of 7 rows at least 3
                // must stay.
                if (freeRows < h / 2)
                    freeRows = 0;
                if (freeColumns < w / 2)
                    freeColumns = 0;
                // Makes the cut that loses fewer cells. For 4 rows by 6 columns with 3 rows or 3
                // columns free, cutting rows loses 6 cells and cutting columns 12, so the height
                // becomes 3. With neither free the width becomes 0 and the position is skipped.
                if (std::int64_t { h - freeRows } * w >= std::int64_t { w - freeColumns } * h)
                    placedWidth = freeColumns;
                else
                    placedHeight = freeRows;
                if (placedHeight < 1 || placedWidth < 1)
                    continue;
            }
            // The larger squared move of the top-left or bottom-right corner, plus twice the
            // squared shrinkage. Moving 3 columns at full size costs 9, while staying and losing 2
            // columns costs 4 + 8 = 12, so the move wins.
            const std::int64_t cost = std::max(square(r - r0) + square(c - c0),
                                          square(r + placedHeight - r0 - h) + square(c + placedWidth - c0 - w))
                + 2 * (square(placedWidth - w) + square(placedHeight - h));
            // On equal cost the first position found stays, the topmost and then the leftmost.
            if (cost < bestCost) {
                bestCost = cost;
                best[0] = r;
                best[1] = c;
                best[2] = placedHeight;
                best[3] = placedWidth;
            }
        }
    }
    if (bestCost == std::numeric_limits<std::int64_t>::max())
        return false;
    settings.row = best[0];
    settings.column = best[1];
    settings.height = best[2];
    settings.width = best[3];
    return true;
}

// Searches the whole list by address, so it finds the item even if its settings no longer carry
// the layer it was inserted under. The caller owns the result, and dropping it destroys the item.
std::unique_ptr<CDisplayView::CItem> CDisplayView::CItemArrangement::TakeLiveItem(const CItem& item)
{
    for (auto it = m_liveItems.begin(); it != m_liveItems.end(); ++it) {
        if (it->second.get() == &item) {
            std::unique_ptr<CItem> taken = std::move(it->second);
            m_liveItems.erase(it);
            return taken;
        }
    }
    return nullptr;
}

// The live item must already be gone, as it refers to these settings. Settings not in the list are
// ignored.
void CDisplayView::CItemArrangement::DeleteSettings(const CItemSettings& settings)
{
    const auto it = std::find_if(
        m_settings.begin(), m_settings.end(), [&](const auto& owned) { return owned.get() == &settings; });
    if (it != m_settings.end())
        m_settings.erase(it);
}

void CDisplayView::CItemArrangement::RemoveItem(CItem& item)
{
    // The item is told while it is still complete and in the list.
    item.OnRemove();
    std::unique_ptr<CItem> taken = TakeLiveItem(item);
    // Fetched before the item is destroyed on the next line; the caller's reference to the item is
    // dead from there on.
    const CItemSettings& settings = item.Settings();
    taken.reset();
    DeleteSettings(settings);
    if (CDisplayViewPageSet* pageSet = m_page.PageSet())
        pageSet->MarkModified();
}

void CDisplayView::CItemArrangement::RemoveItemBySettings(CItemSettings& settings)
{
    // A page that is not shown has no live items, so there only the settings are deleted.
    if (CItem* item = FindItem(settings)) {
        RemoveItem(*item);
        return;
    }
    DeleteSettings(settings);
    if (CDisplayViewPageSet* pageSet = m_page.PageSet())
        pageSet->MarkModified();
}

CDisplayView::CItem* CDisplayView::CItemArrangement::FindItem(const CItemSettings& settings) const
{
    for (const auto& [layer, item] : m_liveItems) {
        // Compared by address: two items with equal settings are still different items.
        if (&item->Settings() == &settings)
            return item.get();
    }
    return nullptr;
}

void CDisplayView::CItemArrangement::Clear()
{
    // Must come first, since live items may still read their settings while being destroyed, as a
    // chart does to save its state.
    ClearLiveItems();
    m_settings.clear();
}

void CDisplayView::CItemArrangement::ClearLiveItems()
{
    LiveItems doomed;
    // The member list is empty before the first destructor runs, so a call back into the
    // arrangement finds no half-destroyed item.
    doomed.swap(m_liveItems);
    doomed.clear();
    // Cell sizes are only valid between a Layout and this point.
    m_cellWidth = 0.0;
    m_cellHeight = 0.0;
}
