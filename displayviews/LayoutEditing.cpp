/*
 * Turns presses, drags, right clicks and arrow keys into changes to a page's items while its
 * layout is being arranged. A press settles which item is selected and whether it moves or
 * resizes, a drag changes just the pixel box in m_selectionBox, and the release rounds that box to
 * grid lines in the item's settings. Releases and arrow keys both end in ApplySelectedGeometry,
 * which fits the settings to the grid and hands them to the arrangement. The menus work in two
 * steps: ShowKindMenu stores the clicked cell, and ChooseKind later combines it with
 * m_selectedItem and addMode to replace or add an item.
 */
#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/DisplayView.h"
#include "displayviews/DisplayWindow.h"
#include "displayviews/ItemArrangement.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/LayoutEditMenus.h"
#include "displayviews/PageSet.h"
#include "shell/MainWindowHooks.h"
#include "shell/MessageBoxes.h"
#include "shell/PointerInput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr int kKeyLeft = 0x01000012;
constexpr int kKeyUp = 0x01000013;
constexpr int kKeyRight = 0x01000014;
constexpr int kKeyDown = 0x01000015;
// Arrow keys of a keypad carry this modifier; it does not make them resize.
constexpr unsigned kKeypadModifier = 0x20000000;

// Pointer travel (squared pixels) that makes a press a drag.
constexpr double kTouchDragDistance = 500.0;
// Being squared, 100 means more than 10 pixels of travel: (6, 8) gives exactly 100 and is still a
// click, (7, 8) gives 113 and is a drag.
constexpr double kMouseDragDistance = 100.0;
// A press this near the box's bottom-right corner (horizontal plus
// vertical pixels) resizes.
constexpr double kTouchCornerSize = 40.0;
constexpr double kMouseCornerSize = 30.0;
// A press held longer than this snaps the box to the grid on release.
constexpr auto kLongPress = std::chrono::milliseconds(500);
// The smallest box a resize leaves, in pixels.
constexpr double kMinResizePixels = 45.0;

// Run after a kind was chosen in a kind menu opened by ShowChangeDataMenu.
std::function<void()> g_kindChosenCallback;

// The cell of a pixel position along one direction of the grid.
std::int32_t CellAt(double position, double inset, double cellSize, std::int32_t count)
{
    // Written as a negation so that a NaN cell size is caught along with zero and negative ones.
    if (!(cellSize > 0.0) || count < 1)
        return 0;
    // Position 250 with inset 20 and cells of 100 gives 2.3, so cell 2. A position outside the
    // grid goes to the nearest end cell through the clamp.
    const double cell = std::trunc((position - inset) / cellSize);
    return static_cast<std::int32_t>(std::clamp<double>(cell, 0.0, count - 1));
}

// The cells a default size of `pixels` takes, at least one.
std::int32_t CellsFor(std::int32_t pixels, double cellSize, std::int32_t count)
{
    if (!(cellSize > 0.0))
        return 1;
    // Rounds up for whole pixel sizes: with cells of 100, 200 pixels give 2.99 and so 2 cells,
    // while 201 give 3. The upper bound is at least 1 because std::clamp needs its bounds in
    // order.
    const double cells = std::trunc((pixels - 1) / cellSize + 1);
    return static_cast<std::int32_t>(std::clamp<double>(cells, 1.0, std::max(count, 1)));
}

// The grid line nearest to a box edge.
std::int32_t NearestLine(double edge, double inset, double cellSize)
{
    if (!(cellSize > 0.0))
        return 0;
    const double line = std::trunc((edge - inset + cellSize / 2) / cellSize);
    // The limits keep the cast within range, and also the difference of two lines that OnMouseUp
    // takes: at most 2e9, which fits an int32.
    return static_cast<std::int32_t>(std::clamp<double>(line, -1e9, 1e9));
}

} // namespace

// Keeps references to the record and the page, so both must outlive the menu entry.
CActionSheetItemDV::CActionSheetItemDV(const CItemMenuRecord& record, CDisplayView& page, bool current)
    : CMenuTree::CItem(record.path, current ? Appearance::kCurrent : Appearance::kPlain)
    , m_record(record)
    , m_page(page)
{ }

void CActionSheetItemDV::Run()
{
    m_page.ChooseKind(m_record);
}

CActionSheetLevelItem::CActionSheetLevelItem(std::int32_t layer, CDisplayView& page, bool current)
    : CActionSheetItem("Layer:" + std::to_string(layer), current ? Appearance::kCurrent : Appearance::kPlain)
    , m_layer(layer)
    , m_page(page)
{ }

// Looks up the selection when the entry is chosen, not when the menu is built, and does nothing if
// there is none by then. SelectItem is called on the item already selected for its side effects:
// it recomputes the selection box and repaints.
void CActionSheetLevelItem::Run()
{
    if (CDisplayView::CItem* item = m_page.SelectedItem()) {
        m_page.Arrangement().SetItemLayer(*item, m_layer);
        m_page.SelectItem(item);
        m_page.MarkModified();
    }
}

// Arranging is switched on before the hint is considered, so the early return skips just the hint.
// The hint counts as shown whichever button is pressed, and that is saved at once.
void CDisplayViewArrangementSet::EditLayout(VT_HWND owner)
{
    arranging = true;
    Persistant& section = Section();
    if (section.shownLayoutHint)
        return;
    MessageBox3(
        owner, "Hint", "We recommend you read the manual or watch the instructional video on editing the layout",
        [](int button) {
            if (button == 0)
                ShowHelpForTag("gettingStarted_pages");
        },
        "Show me...", " Got it! ");
    section.shownLayoutHint = true;
    section.MarkChanged();
    PersistantData::SaveAll();
}

std::int32_t CDisplayView::RowAt(double y) const
{
    const double inset = m_pageSet ? m_pageSet->insets.top : 0.0;
    return CellAt(y, inset, m_arrangement->CellHeight(), m_arrangement->Rows());
}

std::int32_t CDisplayView::ColumnAt(double x) const
{
    const double inset = m_pageSet ? m_pageSet->insets.left : 0.0;
    return CellAt(x, inset, m_arrangement->CellWidth(), m_arrangement->Columns());
}

// Recomputes the box from the item's stored cells, which discards pixel changes made by a drag.
// The order left, top, right, bottom is relied on by the code that indexes or unpacks the box.
void CDisplayView::UpdateSelectionBox()
{
    if (!m_selectedItem) {
        m_selectionBox = {};
        return;
    }
    const CItemArrangement::Rect rect = m_arrangement->ItemRect(*m_selectedItem);
    m_selectionBox = { rect.left, rect.top, rect.right, rect.bottom };
}

void CDisplayView::InvalidateWindow()
{
    if (m_window)
        m_window->Invalidate();
}

// Null clears the selection. Outside arranging the call has no effect.
void CDisplayView::SelectItem(CItem* item)
{
    if (!IsArranging())
        return;
    m_selectedItem = item;
    UpdateSelectionBox();
    InvalidateWindow();
}

bool CDisplayView::OnMouseDown(double x, double y)
{
    // The press point and time are stored even when the press is not handled; later drags,
    // releases and the kind menu measure from them.
    m_pressX = x;
    m_pressY = y;
    m_pressTime = std::chrono::steady_clock::now();
    m_moving = m_resizing = m_dragged = m_justSelected = m_hold = false;
    if (!IsArranging() || !m_window)
        return false;
    const std::int32_t row = RowAt(y);
    const std::int32_t column = ColumnAt(x);
    // The selected item is tested before ItemAtCell is asked, so an item in a stack keeps the
    // selection when pressed again and can be dragged.
    if (m_selectedItem && m_selectedItem->Settings().Covers(row, column)) {
        const double corner = IsTouchInput() ? kTouchCornerSize : kMouseCornerSize;
        // With the corner at (300, 200), a mouse press at (290, 185) is 10 + 15 = 25 away and
        // resizes; one at (280, 185) is 35 away and moves.
        if ((m_selectionBox[2] - x) + (m_selectionBox[3] - y) < corner)
            m_resizing = true;
        else
            m_moving = true;
        return true;
    }
    m_selectedItem = m_arrangement->ItemAtCell(row, column);
    UpdateSelectionBox();
    // m_justSelected tells OnMouseUp that this press made the selection, so the release does not
    // step on to another item at the same cell.
    m_justSelected = m_moving = m_selectedItem != nullptr;
    InvalidateWindow();
    return true;
}

bool CDisplayView::OnMouseDragged(double x, double y)
{
    if (!IsArranging() || !m_selectedItem)
        return false;
    const double dx = x - m_pressX;
    const double dy = y - m_pressY;
    // The flag stays set until the next press, so dragging back to the starting point still counts
    // as a drag.
    if (dx * dx + dy * dy > (IsTouchInput() ? kTouchDragDistance : kMouseDragDistance))
        m_dragged = true;
    if (m_selectedItem->Settings().locked)
        return false;
    // dx and dy are the whole travel since the press, so the box must start again from the stored
    // cells; otherwise the travel would be added anew with each pointer event.
    UpdateSelectionBox();
    auto& [left, top, right, bottom] = m_selectionBox;
    if (m_moving) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    } else if (m_resizing) {
        const double gaps = 2.0 * m_arrangement->Gap();
        // The limit is one cell less its gaps, or 45 pixels if that is larger: cells of 100 with a
        // gap of 5 give 90, cells of 40 give 45. Since right is held at left plus this width, the
        // box cannot turn inside out.
        const double minWidth = std::trunc(std::max(kMinResizePixels, m_arrangement->CellWidth() - gaps));
        const double minHeight = std::trunc(std::max(kMinResizePixels, m_arrangement->CellHeight() - gaps));
        right = std::max(right + dx, left + minWidth);
        bottom = std::max(bottom + dy, top + minHeight);
    }
    InvalidateWindow();
    return true;
}

bool CDisplayView::OnMouseUp()
{
    m_moving = false;
    // m_hold is set when a right click or hold went to the menus; its release must not move the
    // item or change the selection.
    if (!IsArranging() || !m_selectedItem || m_hold)
        return false;
    const bool longPress = std::chrono::steady_clock::now() - m_pressTime > kLongPress;
    if (m_dragged || longPress) {
        if (!m_selectedItem->Settings().locked) {
            const ScreenInsets insets = m_pageSet ? m_pageSet->insets : ScreenInsets {};
            const double gap = m_arrangement->Gap();
            const double cellWidth = m_arrangement->CellWidth();
            const double cellHeight = m_arrangement->CellHeight();
            const auto& [left, top, right, bottom] = m_selectionBox;
            const std::int32_t row = NearestLine(top - gap, insets.top, cellHeight);
            const std::int32_t bottomRow = NearestLine(bottom + gap, insets.top, cellHeight);
            const std::int32_t column = NearestLine(left - gap, insets.left, cellWidth);
            const std::int32_t rightColumn = NearestLine(right + gap, insets.left, cellWidth);
            CItemSettings& settings = m_selectedItem->Settings();
            settings.row = row;
            settings.column = column;
            settings.height = bottomRow - row;
            settings.width = rightColumn - column;
            ApplySelectedGeometry();
        }
    } else if (!m_justSelected) {
        const std::int32_t row = RowAt(m_pressY);
        const std::int32_t column = ColumnAt(m_pressX);
        // A short click on an item that was already selected passes that item to ItemAtCell to
        // step on to another one at the cell, and falls back to the plain lookup when that yields
        // null.
        CItem* next = m_arrangement->ItemAtCell(row, column, m_selectedItem);
        m_selectedItem = next ? next : m_arrangement->ItemAtCell(row, column);
        UpdateSelectionBox();
        InvalidateWindow();
    }
    return true;
}

bool CDisplayView::OnMouseHold(double x, double y)
{
    return IsMouseInput() && rightMouseDown(x, y);
}

bool CDisplayView::rightMouseDown(double x, double y)
{
    // ShowKindMenu derives the clicked cell from this point, so it must be stored before a menu
    // opens.
    m_pressX = x;
    m_pressY = y;
    m_hold = true;
    if (!m_window)
        return false;
    VT_HWND handle = m_window->GetHwnd();
    handle.x = x;
    handle.y = y;
    return rightMouseDownOnRowCol(RowAt(y), ColumnAt(x), handle);
}

bool CDisplayView::rightMouseDownOnRowCol(std::int32_t row, std::int32_t column, VT_HWND handle)
{
    if (!IsArranging())
        return false;
    // A selected item that covers the cell is kept, so the menu acts on it even where items
    // overlap. On an empty cell the kind menu opens with no current item, and ChooseKind then adds
    // one without removing any.
    if (!m_selectedItem || !m_selectedItem->Settings().Covers(row, column)) {
        m_selectedItem = m_arrangement->ItemAtCell(row, column);
        UpdateSelectionBox();
    }
    if (!m_selectedItem) {
        addMode = false;
        ShowKindMenu(nullptr, handle);
    } else {
        ShowCellMenu(handle);
    }
    return true;
}

bool CDisplayView::OnArrangeKey(int key, unsigned modifiers)
{
    if (!IsArranging() || !m_selectedItem || m_selectedItem->Settings().locked)
        return false;
    if (key != kKeyLeft && key != kKeyUp && key != kKeyRight && key != kKeyDown)
        return false;
    CItemSettings& settings = m_selectedItem->Settings();
    // Moving and growing both push the far edge out by one cell, so one test serves both: with 4
    // columns, column 1 and width 2 give 3 and may go on, column 2 gives 4 and may not. The sum is
    // 64-bit so that it cannot overflow.
    const bool fitsRight = std::int64_t { settings.column } + settings.width < m_arrangement->Columns();
    const bool fitsBelow = std::int64_t { settings.row } + settings.height < m_arrangement->Rows();
    // With a modifier the keys move the right and bottom edges only.
    const bool resize = (modifiers & ~kKeypadModifier) != 0;
    std::int32_t& horizontal = resize ? settings.width : settings.column;
    std::int32_t& vertical = resize ? settings.height : settings.row;
    // The bound of 0 lets a resize take a width from 1 to 0; ApplySelectedGeometry removes an item
    // whose size is below one after clamping.
    if (key == kKeyLeft && horizontal > 0)
        --horizontal;
    else if (key == kKeyUp && vertical > 0)
        --vertical;
    else if (key == kKeyRight && fitsRight)
        ++horizontal;
    else if (key == kKeyDown && fitsBelow)
        ++vertical;
    ApplySelectedGeometry();
    return true;
}

// Needs a selected item. The actions run later, so they read m_selectedItem again instead of
// capturing the item, which may be gone by then; the handle is captured by value.
void CDisplayView::ShowCellMenu(VT_HWND handle)
{
    CItem& item = *m_selectedItem;
    const CItemSettings& settings = item.Settings();
    auto menu = std::make_unique<CMenuTree>(FindItemMenuRecordName(settings), this);
    menu->owner = m_life;
    item.addEditMenus(*menu, handle);
    menu->AddFunc("Change Data", [this, handle] {
        addMode = false;
        ShowKindMenu(m_selectedItem, handle);
    });
    menu->AddFunc("Add Item", [this, handle] {
        addMode = true;
        ShowKindMenu(m_selectedItem, handle);
    });
    for (std::int32_t layer = CItemSettings::kMinLayer; layer <= CItemSettings::kMaxLayer; ++layer)
        menu->AddItem(new CActionSheetLevelItem(layer, *this, layer == settings.layer));
    menu->AddFunc(settings.locked ? "Unlock" : "Lock", [this] {
        if (!m_selectedItem)
            return;
        m_selectedItem->Settings().locked = !m_selectedItem->Settings().locked;
        MarkModified();
        InvalidateWindow();
    });
    menu->AddFunc("Remove item", Appearance::kCaution, [this] {
        if (!m_selectedItem)
            return;
        // The selection is cleared right after the removal so that nothing goes on using the
        // removed item. Unlike locking, a removal is saved at once if the page belongs to an
        // arrangement set.
        m_arrangement->RemoveItem(*m_selectedItem);
        ClearSelection();
        MarkModified();
        InvalidateWindow();
        if (CDisplayViewArrangementSet* arrangementSet = m_pageSet ? m_pageSet->ArrangementSet() : nullptr)
            arrangementSet->Save();
    });
    CMenuTree::ShowPopup(std::move(menu), handle);
}

void CDisplayView::ShowKindMenu(const CItem* current, VT_HWND handle)
{
    // Drops a callback left from an earlier menu that was closed without a choice, so that it
    // cannot run for this one.
    g_kindChosenCallback = nullptr;
    auto menu = std::make_unique<CMenuTree>("Change Data", this);
    menu->owner = m_life;
    m_clickedRow = RowAt(m_pressY);
    m_clickedColumn = ColumnAt(m_pressX);
    const std::uint32_t currentKind = current ? current->Settings().GetTypeId() : 0;
    for (const CItemMenuRecord* record = FirstItemMenuRecord(); record; record = record->Next())
        menu->AddItem(new CActionSheetItemDV(*record, *this, current && record->typeId == currentKind));
    CMenuTree::ShowPopup(std::move(menu), handle);
}

void CDisplayView::ShowChangeDataMenu(CItem& item, VT_HWND handle, std::function<void()> callback)
{
    m_selectedItem = &item;
    UpdateSelectionBox();
    addMode = false;
    // The callback is stored after this call because ShowKindMenu clears it.
    ShowKindMenu(&item, handle);
    g_kindChosenCallback = std::move(callback);
}

void CDisplayView::ApplySelectedGeometry()
{
    if (!m_selectedItem)
        return;
    CItem& item = *m_selectedItem;
    CItemSettings& settings = item.Settings();
    // Clamping comes first so that the size test and the overlap handling see the cells the item
    // will really have.
    CItemArrangement::ClampToGrid(settings, m_arrangement->Columns(), m_arrangement->Rows());
    if (settings.width < 1 || settings.height < 1) {
        m_arrangement->RemoveItem(item);
        ClearSelection();
    } else {
        m_arrangement->SetItemGeometry(item);
        m_arrangement->ResolveOverlaps(item);
        UpdateSelectionBox();
    }
    InvalidateWindow();
    MarkModified();
}

void CDisplayView::ChooseKind(const CItemMenuRecord& record)
{
    const std::int32_t rows = m_arrangement->Rows();
    const std::int32_t columns = m_arrangement->Columns();
    std::int32_t height = CellsFor(record.height, m_arrangement->CellHeight(), rows);
    std::int32_t width = CellsFor(record.width, m_arrangement->CellWidth(), columns);
    std::int32_t row = m_clickedRow;
    std::int32_t column = m_clickedColumn;
    // Shifts a default-sized item back onto the grid: with 10 rows, a click in row 8 and height 4,
    // the item starts at row 6.
    if (std::int64_t { row } + height > rows)
        row = std::max(0, rows - height);
    if (std::int64_t { column } + width > columns)
        column = std::max(0, columns - width);
    std::int32_t layer = 0;
    if (!addMode) {
        if (m_selectedItem) {
            const CItemSettings& replaced = m_selectedItem->Settings();
            if (replaced.GetTypeId() == record.typeId)
                return;
            // The new item takes over the cells and layer of the one it replaces. They are copied
            // before RemoveItem, as replaced refers into the item being removed.
            row = replaced.row;
            column = replaced.column;
            height = replaced.height;
            width = replaced.width;
            layer = replaced.layer;
            m_arrangement->RemoveItem(*m_selectedItem);
        }
        ClearSelection();
    }
    m_selectedItem = m_arrangement->AddItemAt(record, row, column, height, width, layer);
    if (IsArranging()) {
        UpdateSelectionBox();
        InvalidateWindow();
    }
    MarkModified();
    // The exchange empties the global before the call, so the callback runs once and may itself
    // open another kind menu with a new callback.
    if (const std::function<void()> callback = std::exchange(g_kindChosenCallback, nullptr))
        callback();
}
