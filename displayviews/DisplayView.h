#pragma once

#include "core/serialization/Serializable.h"
#include "core/sync/RunSerial.h"

#include "shell/OwnerLife.h"
#include "shell/VtHwnd.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CDisplayViewPageSet;
struct CItemMenuRecord;

// A page: one screenful of display items placed on a grid (its
// CItemArrangement). A page is shown while it is attached to a page window,
// the page QML item; only then do its items have live halves and windows.
//
// Its Serialize reads or writes one page chunk of the page layout file:
// name, signature, grid chunk and items chunk. A single-page file (".dvpage")
// is this record saved with kPageFileTypeId.
class CDisplayView : public CSerializable {
public:
    class IWindow;
    class ITxtWindow;
    class CItemSettings;
    class CItem;
    class CItemText;
    class CItemMultilineText;
    class CItemDraw;
    class CItemButton;
    class CItemArrangement;

    // The type ids of the page's five largest items, 0 for none.
    using Signature = std::array<std::uint32_t, 5>;

    static constexpr std::uint32_t kPageFileTypeId = 0x71831AB9;
    // The background image, which never counts for the signature.
    static constexpr std::uint32_t kBackgroundImageTypeId = 120;

    explicit CDisplayView(CDisplayViewPageSet* pageSet);
    // A shown page hides itself first, so that its page window lets it go.
    ~CDisplayView() override;

    CDisplayView(const CDisplayView&) = delete;
    CDisplayView& operator=(const CDisplayView&) = delete;

    bool Serialize(IOStream& stream) override;

    CDisplayViewPageSet* PageSet() const { return m_pageSet; }
    void SetPageSet(CDisplayViewPageSet* pageSet) { m_pageSet = pageSet; }
    CItemArrangement& Arrangement() { return *m_arrangement; }
    const CItemArrangement& Arrangement() const { return *m_arrangement; }

    // Showing and hiding.

    // Attaches the page to its page window and creates the live items. The
    // page set's size is taken from the window when it has none yet, and a
    // page without a usable grid gets one from its page set.
    void Show(IWindow* window);
    // Forgets the window, which lets the page go (DetachView), deletes the
    // live items and forgets the selected item.
    void Hide();
    IWindow* Window() const { return m_window; }
    bool IsShown() const { return m_window != nullptr; }

    // Deletes the live items and creates them again from their settings,
    // laid out for the window's size (after a grid or units change).
    void CreateItems();

    // After the window changed size: copies the window's insets into the
    // page set, hides the page when the window has no area, else, when a
    // switch is allowed and no dialog is open, makes the page set nearest
    // the new size current. True when the page was hidden or another page
    // set became current (the caller then shows that set's page); false when
    // the page was laid out for the new size.
    bool OnWindowResized(bool allowSwitch);

    // Contents.

    // Recomputes and returns the signature.
    const Signature& ComputeSignature();
    // The signature as last computed or read.
    const Signature& GetSignature() const { return m_signature; }

    // The name, or a title made from the kinds of the two largest items:
    // "Empty page" for a page without items.
    std::string GetTitle();

    // The settings of the given kind with the largest area that is strictly
    // above `bestKey`, which is raised to it; null when there is none. The
    // key carries over between calls, so one search can span pages.
    CItemSettings* FindLargestItemOfType(std::uint32_t typeId, std::int64_t& bestKey);

    // Calls `visit` for every live item of the kind, back to front.
    void ForEachItemOfType(std::uint32_t typeId, const std::function<void(CItem&)>& visit);

    // The live item of the kind nearest to the cell (0 inside it); on equal
    // distance the one on the higher layer; null when there is none.
    CItem* FindNearestItemOfType(std::uint32_t typeId, int row, int column);

    // True when the grid is more than a sixteenth off the page set's size.
    bool NeedsRegrid() const;

    bool IsArranging() const;

    // Layout editing state.

    CItem* SelectedItem() const { return m_selectedItem; }
    // Forgets the selected item and zeroes the selection box.
    void ClearSelection();
    // Forgets the selected item when it is this one (it is going away).
    void ForgetSelectedItem(const CItem* item);
    // Left, top, right, bottom in pixels.
    const std::array<double, 4>& SelectionBox() const { return m_selectionBox; }
    // Set while "Add Item" rather than "Change Data" is in use: new items
    // then go above the item they are dropped on.
    bool addMode = false;

    // Layout editing: pointer positions are page pixels. Everything is
    // ignored unless the arrangement set is arranging; a locked item can be
    // selected and given menus but is not moved or resized.

    // A press selects the frontmost item under the pointer, or starts moving
    // the selected one, or resizing it near its bottom-right corner. True
    // when handled.
    bool OnMouseDown(double x, double y);
    // Moves or resizes the selection box with the pointer.
    bool OnMouseDragged(double x, double y);
    // Ends a drag (or a long press) by snapping the box to the grid; a short
    // click on the selected item selects the next one below it.
    bool OnMouseUp();
    // A press held long enough opens the cell menu when a mouse made it.
    bool OnMouseHold(double x, double y);
    // Opens the cell menu at the pointer; the following release is ignored.
    bool rightMouseDown(double x, double y);
    // The menu of the item at the cell (selecting it first), or the kind menu
    // over an empty cell; anchored at the handle. True when a menu was shown.
    bool rightMouseDownOnRowCol(std::int32_t row, std::int32_t column, VT_HWND handle);
    // Arrow keys move the selected item by one cell, or with any modifier
    // resize it. True when the key was used.
    bool OnArrangeKey(int key, unsigned modifiers);
    // Makes the live item the selected one and tells the page window.
    void SelectItem(CItem* item);
    // The menu of every catalogue kind, the current item's marked; a choice
    // replaces the selected item or, in add mode, adds one at the clicked
    // cell (ChooseKind).
    void ShowKindMenu(const CItem* current, VT_HWND handle);
    // Selects the item and shows the kind menu to replace it; the callback
    // runs after a kind other than the item's own was chosen.
    void ShowChangeDataMenu(CItem& item, VT_HWND handle, std::function<void()> callback);
    // Applies the selected item's cells after a change: an item less than a
    // cell wide or high is removed, any other is placed and separated.
    void ApplySelectedGeometry();
    // What choosing a kind in the kind menu does.
    void ChooseKind(const CItemMenuRecord& record);

    std::string name;

    // The page's number in this run (RunSerial); never another page's.
    std::uint64_t Serial() const { return m_serial.Value(); }

    // Set by every change that must reach the layout file; the save takes it.
    void MarkModified() { m_modified = true; }
    bool TakeModified();

private:
    // The cell under a point, clamped to the grid.
    std::int32_t RowAt(double y) const;
    std::int32_t ColumnAt(double x) const;
    // Sets the selection box to the selected item's rectangle (or zeroes it).
    void UpdateSelectionBox();
    void InvalidateWindow();
    void ShowCellMenu(VT_HWND handle);

    CDisplayViewPageSet* m_pageSet;
    std::unique_ptr<CItemArrangement> m_arrangement;
    IWindow* m_window = nullptr;
    CItem* m_selectedItem = nullptr;
    std::array<double, 4> m_selectionBox {};
    // The gesture under way.
    double m_pressX = 0.0;
    double m_pressY = 0.0;
    std::chrono::steady_clock::time_point m_pressTime;
    std::int32_t m_clickedRow = 0;
    std::int32_t m_clickedColumn = 0;
    bool m_moving = false;
    bool m_resizing = false;
    bool m_dragged = false;
    bool m_justSelected = false;
    bool m_hold = false;
    bool m_modified = false;
    Signature m_signature {};
    // The editing menus end with the page.
    OwnerLife m_life;
    RunSerial m_serial;
};
