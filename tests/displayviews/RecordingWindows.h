#pragma once

// Display windows that record what the items and pages do to them, for
// tests of the display views without a user interface.

#include "displayviews/DisplayItem.h"
#include "displayviews/DisplayWindow.h"
#include "displayviews/DisplayWindowFactory.h"

#include <QColor>

#include <memory>
#include <string>
#include <vector>

namespace ostrel::test {

// One window class for pages and all kinds of items.
class RecordingWindow : public CDisplayView::ITxtWindow, public CDisplayView::CItemButton::IButtonWindow {
public:
    enum class Kind { Page, Text, MultilineText, Button, Painted };

    explicit RecordingWindow(Kind windowKind, double pageWidth = 0.0, double pageHeight = 0.0)
        : kind(windowKind)
        , width(pageWidth)
        , height(pageHeight)
    { }
    // As the page item does, a page window lets its page go when it goes.
    ~RecordingWindow() override { DetachView(); }

    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    void Invalidate() override { ++invalidations; }
    void SetGeometry(double newX, double newY, double newWidth, double newHeight) override
    {
        x = newX;
        y = newY;
        width = newWidth;
        height = newHeight;
    }
    void SetVisible(bool isVisible) override { visible = isVisible; }
    void GetSize(double& w, double& h) const override
    {
        w = width;
        h = height;
    }
    void GetPosition(double& px, double& py) const override
    {
        px = x;
        py = y;
    }
    void SetSize(double w, double h) override
    {
        width = w;
        height = h;
    }
    void SetZ(int layer) override { z = layer; }
    void DestroyWindow() override { destroyed = true; }
    // As the page item does: forgets its page and hides it.
    void DetachView() override
    {
        if (CDisplayView* page = std::exchange(shownPage, nullptr))
            page->Hide();
    }
    VT_HWND GetHwnd() override { return {}; }

    void SetTitle(const std::string& caption, const std::string& detail) override
    {
        title = detail.empty() ? caption : caption + " / " + detail;
        visible = true;
    }
    void SetValue(const std::string& text) override { value = text; }

    void SetLabel(const std::string& text) override { label = text; }
    void SetColor(const QColor& colour) override { color = colour; }
    void SetIcon(const std::string& name, int widthPixels) override
    {
        icon = name;
        iconWidth = widthPixels;
    }
    void SetIcon(const QPixmap*) override { icon = "pixmap"; }
    void SetEnabled(bool isEnabled) override { enabled = isEnabled; }

    // Shows the page in this window, as the page item does.
    void Attach(CDisplayView& page)
    {
        shownPage = &page;
        page.Show(this);
    }

    const Kind kind;
    CDisplayView* shownPage = nullptr;
    CDisplayView::CItem* item = nullptr;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    int z = 0;
    bool visible = false;
    bool destroyed = false;
    int invalidations = 0;
    std::string title;
    std::string value;
    std::string label;
    QColor color;
    std::string icon;
    int iconWidth = 0;
    bool enabled = true;
};

// Makes recording windows and keeps every one it made, destroyed or not.
// Installed while it lives.
class RecordingWindowFactory : public IDisplayWindowFactory {
public:
    RecordingWindowFactory() { SetDisplayWindowFactory(this); }
    ~RecordingWindowFactory() override { SetDisplayWindowFactory(nullptr); }

    RecordingWindowFactory(const RecordingWindowFactory&) = delete;
    RecordingWindowFactory& operator=(const RecordingWindowFactory&) = delete;

    CDisplayView::ITxtWindow* CreateTextWindow(CDisplayView::CItem& item, CDisplayView::IWindow&) override
    {
        return Make(RecordingWindow::Kind::Text, item);
    }
    CDisplayView::ITxtWindow* CreateMultilineTextWindow(CDisplayView::CItem& item, CDisplayView::IWindow&) override
    {
        return Make(RecordingWindow::Kind::MultilineText, item);
    }
    CDisplayView::CItemButton::IButtonWindow* CreateButtonWindow(
        CDisplayView::CItemButton& item, CDisplayView::IWindow&) override
    {
        return Make(RecordingWindow::Kind::Button, item);
    }
    CDisplayView::IWindow* CreatePaintWindow(CDisplayView::CItemDraw& item, CDisplayView::IWindow&) override
    {
        return Make(RecordingWindow::Kind::Painted, item);
    }

    // The windows not destroyed yet, in creation order.
    std::vector<RecordingWindow*> LiveWindows() const
    {
        std::vector<RecordingWindow*> live;
        for (const auto& window : windows) {
            if (!window->destroyed)
                live.push_back(window.get());
        }
        return live;
    }

    // The live window of the item.
    RecordingWindow* WindowOf(const CDisplayView::CItem& item) const
    {
        for (const auto& window : windows) {
            if (!window->destroyed && window->item == &item)
                return window.get();
        }
        return nullptr;
    }

    std::vector<std::unique_ptr<RecordingWindow>> windows;

private:
    RecordingWindow* Make(RecordingWindow::Kind kind, CDisplayView::CItem& item)
    {
        windows.push_back(std::make_unique<RecordingWindow>(kind));
        windows.back()->item = &item;
        return windows.back().get();
    }
};

} // namespace ostrel::test
