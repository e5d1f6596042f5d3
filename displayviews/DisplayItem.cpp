/*
 * Implements both halves of a page item: the settings that are saved with the layout, and the live
 * item that drives a window. A live item asks the window factory for its window while being
 * constructed, then passes captions, values, labels and repaints on to it. Without a factory or a
 * page window the item still exists, and those calls do nothing. Destroying the item first clears
 * the page's selection of it and then destroys its window.
 */
#include "displayviews/DisplayItem.h"

#include "core/serialization/SerializableChunk.h"
#include "displayviews/DisplayWindow.h"
#include "displayviews/DisplayWindowFactory.h"
#include "shell/ActionSheetMenu.h"

#include <algorithm>
#include <memory>

bool CDisplayView::CItemSettings::Serialize(IOStream& stream)
{
    Chunk chunk(stream);
    // The layer is written in two forms: layer 7 goes out as 2 here and as 7 in the last field.
    std::int32_t legacyLayer = layer - kDefaultLayer;
    std::uint8_t lockedByte = locked ? 1 : 0;
    // Settings written before the layer field existed leave it 0.
    std::int32_t storedLayer = chunk.IsReading() ? 0 : layer;
    // The order of these calls is the stored format, and the first one that fails stops the rest.
    const bool transferred = chunk.Transfer(row) && chunk.Transfer(column) && chunk.Transfer(height)
        && chunk.Transfer(width) && chunk.Transfer(legacyLayer) && chunk.Transfer(lockedByte)
        && chunk.Transfer(storedLayer);
    if (transferred && chunk.IsReading()) {
        locked = lockedByte != 0;
        // A stored layer of 0 falls back to the older field, so 0 with a legacy value of 2 gives
        // 7. The sum is made in 64 bits so that an extreme value cannot overflow before it is
        // clamped; a stored 12 becomes 9.
        const std::int64_t read = storedLayer != 0 ? storedLayer : std::int64_t { legacyLayer } + kDefaultLayer;
        layer = static_cast<std::int32_t>(std::clamp<std::int64_t>(read, kMinLayer, kMaxLayer));
    }
    return transferred;
}

void CDisplayView::CItemSettings::SetIndex(std::uint32_t)
{ }

// The settings are held by reference and must outlive the item.
CDisplayView::CItem::CItem(CItemSettings& settings, bool isInteractive)
    : interactive(isInteractive)
    , m_settings(settings)
{ }

CDisplayView::CItem::~CItem()
{
    // The page keeps a plain pointer to the selected item, which would dangle if it were not told
    // here.
    if (page)
        page->ForgetSelectedItem(this);
    if (m_window)
        m_window->DestroyWindow();
}

void CDisplayView::CItem::addMenus(CActionSheetMenu&, VT_HWND)
{ }

void CDisplayView::CItem::addEditMenus(CActionSheetMenu&, VT_HWND)
{ }

void CDisplayView::CItem::OnRemove()
{ }

bool CDisplayView::CItem::onRightClick(int x, int y)
{
    // The handle is a copy, so writing the anchor point into it affects this menu only.
    VT_HWND window = GetItemHwnd();
    window.x = x;
    window.y = y;
    auto menu = std::make_unique<CMenuTree>(std::string(), this);
    menu->owner = Life();
    addMenus(*menu, window);
    // Counted before the popup call, which takes the menu away. The popup is called even when
    // nothing was added.
    const bool hasEntries = menu->root.ChildCount() > 0;
    CMenuTree::ShowPopup(std::move(menu), window);
    return hasEntries;
}

VT_HWND CDisplayView::CItem::GetItemHwnd() const
{
    return m_window ? m_window->GetHwnd() : VT_HWND {};
}

void CDisplayView::CItem::MarkPageModified()
{
    if (page)
        page->MarkModified();
}

CDisplayView::CItemText::CItemText(CItemSettings& settings, IWindow* pageWindow, bool isInteractive)
    : CItem(settings, isInteractive)
{
    if (IDisplayWindowFactory* factory = DisplayWindowFactory(); factory && pageWindow)
        SetTextWindow(factory->CreateTextWindow(*this, *pageWindow));
}

// Creates no window, so that a derived kind can create its own and hand it to SetTextWindow
// without a second one being made.
CDisplayView::CItemText::CItemText(CItemSettings& settings, bool isInteractive)
    : CItem(settings, isInteractive)
{ }

void CDisplayView::CItemText::SetTextWindow(ITxtWindow* window)
{
    // The same window is kept twice: here with its text interface, and in the base, which destroys
    // it. Setting only one would leave text calls or destruction without effect.
    m_textWindow = window;
    SetWindow(window);
}

void CDisplayView::CItemText::SetCaption(const std::string& caption, const std::string& detail)
{
    if (m_textWindow)
        m_textWindow->SetTitle(caption, detail);
}

void CDisplayView::CItemText::SetValue(const std::string& value)
{
    if (m_textWindow)
        m_textWindow->SetValue(value);
}

CDisplayView::CItemMultilineText::CItemMultilineText(CItemSettings& settings, IWindow* pageWindow, bool isInteractive)
    : CItemText(settings, isInteractive)
{
    if (IDisplayWindowFactory* factory = DisplayWindowFactory(); factory && pageWindow)
        SetTextWindow(factory->CreateMultilineTextWindow(*this, *pageWindow));
}

CDisplayView::CItemDraw::CItemDraw(CItemSettings& settings, IWindow* pageWindow, bool isInteractive)
    : CItem(settings, isInteractive)
{
    // This runs before the derived class is constructed, so the factory must not call Draw from
    // here; painting has to wait until construction is over.
    if (IDisplayWindowFactory* factory = DisplayWindowFactory(); factory && pageWindow)
        SetWindow(factory->CreatePaintWindow(*this, *pageWindow));
}

CDisplayView::CItemDraw::CItemDraw(CItemSettings& settings, bool isInteractive)
    : CItem(settings, isInteractive)
{ }

void CDisplayView::CItemDraw::Invalidate()
{
    if (Window())
        Window()->Invalidate();
}

// Passes false for interactive, so a button does not count as opening its own menu on a right
// click or long press.
CDisplayView::CItemButton::CItemButton(CItemSettings& settings, IWindow* pageWindow)
    : CItem(settings, false)
{
    if (IDisplayWindowFactory* factory = DisplayWindowFactory(); factory && pageWindow) {
        // The typed pointer serves the setters below; the base needs the same window to destroy
        // it.
        m_buttonWindow = factory->CreateButtonWindow(*this, *pageWindow);
        SetWindow(m_buttonWindow);
    }
}

void CDisplayView::CItemButton::SetLabel(const std::string& label)
{
    if (m_buttonWindow)
        m_buttonWindow->SetLabel(label);
}

void CDisplayView::CItemButton::SetColor(const QColor& colour)
{
    if (m_buttonWindow)
        m_buttonWindow->SetColor(colour);
}

void CDisplayView::CItemButton::SetIcon(const std::string& iconName, int iconWidth)
{
    if (m_buttonWindow)
        m_buttonWindow->SetIcon(iconName, iconWidth);
}

void CDisplayView::CItemButton::SetIcon(const QPixmap* pixmap)
{
    if (m_buttonWindow)
        m_buttonWindow->SetIcon(pixmap);
}

void CDisplayView::CItemButton::SetEnabled(bool enabled)
{
    if (m_buttonWindow)
        m_buttonWindow->SetEnabled(enabled);
}
