#pragma once

#include "displayviews/DisplayView.h"
#include "displayviews/DisplayWindow.h"
#include "shell/OwnerLife.h"
#include "shell/VtHwnd.h"

#include <cstdint>
#include <string>

class CActionSheetMenu;
class QColor;
class QPainter;
class QPixmap;

// Where an item sits on its page's grid, and what its kind remembers. The
// settings belong to the page and are saved with the layout; every kind
// derives its own settings class with a registered factory (CItemKindType)
// and its own GetTypeId.
//
// Stored as one chunk: row, column, height, width, legacy layer (layer - 5),
// locked byte, layer; a kind with fields of its own stores them in a second
// chunk (override Serialize, call the base first and go on only when it
// succeeded).
class CDisplayView::CItemSettings : public CSerializable {
public:
    static constexpr std::int32_t kDefaultLayer = 5;
    static constexpr std::int32_t kMinLayer = 1;
    static constexpr std::int32_t kMaxLayer = 9;

    bool Serialize(IOStream& stream) override;

    // Creates the live item of this kind under the page window; the caller
    // owns it. Null when the kind shows nothing.
    virtual CItem* CreateItem(IWindow* pageWindow) = 0;

    // A sequence number among the page set's items of this kind, for kinds
    // whose items are numbered; the base ignores it.
    virtual void SetIndex(std::uint32_t index);

    // Cells from (0, 0) at the top left; -1 until placed.
    std::int32_t row = -1;
    std::int32_t column = -1;
    std::int32_t height = -1;
    std::int32_t width = -1;
    // 1 (back) to 9 (front).
    std::int32_t layer = kDefaultLayer;
    // Not moved or resized while the layout is edited.
    bool locked = false;

    // True when the cell is one of the item's.
    bool Covers(std::int32_t cellRow, std::int32_t cellColumn) const
    {
        return cellRow >= row && std::int64_t { cellRow } < std::int64_t { row } + height && cellColumn >= column
            && std::int64_t { cellColumn } < std::int64_t { column } + width;
    }

    // The settings' number in this run (RunSerial); never another's.
    std::uint64_t Serial() const { return m_serial.Value(); }

private:
    RunSerial m_serial;
};

// The live half of an item: exists while its page is shown, formats its
// data and drives its window. Deleting it destroys its window.
class CDisplayView::CItem {
public:
    CItem(CItemSettings& settings, bool interactive);
    virtual ~CItem();

    CItem(const CItem&) = delete;
    CItem& operator=(const CItem&) = delete;

    // Entries of the item's own menu (right click or long press).
    virtual void addMenus(CActionSheetMenu& menu, VT_HWND window);
    // Entries of the item's menu while the layout is edited.
    virtual void addEditMenus(CActionSheetMenu& menu, VT_HWND window);
    // Called just before the item and its settings leave the page.
    virtual void OnRemove();

    // Shows the item's own menu anchored at (x, y) in window pixels; true
    // when the menu has entries.
    virtual bool onRightClick(int x, int y);

    CItemSettings& Settings() const { return m_settings; }
    IWindow* Window() const { return m_window; }

    // The window as the owner of dialogs and menus; empty without a window.
    VT_HWND GetItemHwnd() const;
    // The item's life, which its menus share, for what keeps the item over
    // a wait.
    LifeWatch Life() const { return m_life; }

    // Marks the page changed after the item changed its own settings.
    void MarkPageModified();

    // The page showing the item; set by the page right after CreateItem.
    CDisplayView* page = nullptr;
    // Set when the item opens its menu on a right click or long press.
    const bool interactive;
    // Set when the window reaches the page border wherever the item's cells
    // touch the grid's border.
    bool edge = false;
    // Set when the window takes its share of the page's safe-area insets.
    bool followsSafeArea = false;

protected:
    // Called by the base classes with the window they created (or null).
    void SetWindow(IWindow* window) { m_window = window; }

private:
    CItemSettings& m_settings;
    IWindow* m_window = nullptr;
    // The item's menus end with it.
    OwnerLife m_life;
};

// An item showing a caption and a value.
class CDisplayView::CItemText : public CDisplayView::CItem {
public:
    CItemText(CItemSettings& settings, IWindow* pageWindow, bool interactive);

    void SetCaption(const std::string& caption, const std::string& detail);
    void SetValue(const std::string& value);

protected:
    CItemText(CItemSettings& settings, bool interactive);
    void SetTextWindow(ITxtWindow* window);

private:
    ITxtWindow* m_textWindow = nullptr;
};

// An item showing a value of several lines and no caption.
class CDisplayView::CItemMultilineText : public CDisplayView::CItemText {
public:
    CItemMultilineText(CItemSettings& settings, IWindow* pageWindow, bool interactive);
};

// An item that paints itself.
class CDisplayView::CItemDraw : public CDisplayView::CItem {
public:
    CItemDraw(CItemSettings& settings, IWindow* pageWindow, bool interactive);

    // Paints the item at its window's size; called by the window.
    virtual void Draw(QPainter& painter, double width, double height) = 0;

    // Asks the window for a repaint.
    void Invalidate();

protected:
    // For kinds that make a window of their own.
    CItemDraw(CItemSettings& settings, bool interactive);
};

// A button.
class CDisplayView::CItemButton : public CDisplayView::CItem {
public:
    class IButtonWindow;

    CItemButton(CItemSettings& settings, IWindow* pageWindow);

    // The button's action.
    virtual void OnClick() = 0;

    void SetLabel(const std::string& label);
    void SetColor(const QColor& colour);
    void SetIcon(const std::string& iconName, int iconWidth);
    void SetIcon(const QPixmap* pixmap);
    void SetEnabled(bool enabled);

private:
    IButtonWindow* m_buttonWindow = nullptr;
};

// The window of a button.
class CDisplayView::CItemButton::IButtonWindow : public virtual CDisplayView::IWindow {
public:
    virtual void SetLabel(const std::string& label) = 0;
    // The label's colour.
    virtual void SetColor(const QColor& colour) = 0;
    // An icon by image source, shown `width` pixels wide.
    virtual void SetIcon(const std::string& iconName, int width) = 0;
    // An icon from a pixmap; none clears the icon.
    virtual void SetIcon(const QPixmap* pixmap) = 0;
    virtual void SetEnabled(bool enabled) = 0;
};
