#pragma once

#include "displayviews/DisplayView.h"
#include "displayviews/ScreenInsets.h"
#include "shell/VtHwnd.h"

#include <string>

// The window of a display item, or of a page: the user-interface item that
// the display views drive. Items never touch the toolkit; the adaptors of
// the application implement these interfaces. Positions and sizes are in
// pixels of the parent (the page) item.
class CDisplayView::IWindow {
public:
    virtual ~IWindow() = default;

    // Repaints a painted window; text and button windows ignore it. A page
    // window shows the page's editing state again.
    virtual void Invalidate() = 0;
    // Moves and sizes the window; an item that follows the safe area then
    // takes its own insets from the page's.
    virtual void SetGeometry(double x, double y, double width, double height) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void GetSize(double& width, double& height) const = 0;
    virtual void GetPosition(double& x, double& y) const = 0;
    virtual void SetSize(double width, double height) = 0;
    // Stacking order; items pass their layer.
    virtual void SetZ(int layer) = 0;
    // Forgets the item, takes the window out of the page and deletes it
    // later; the window must not be used afterwards.
    virtual void DestroyWindow() = 0;
    // Only a page window does something: it lets its page go and hides it.
    virtual void DetachView() = 0;
    // The window as the owner of pop-ups and dialogs, anchored at (0, 0).
    virtual VT_HWND GetHwnd() = 0;

    // Where the screen's unsafe border reaches into the window.
    ScreenInsets insets;
};

// A window showing a caption and a value.
class CDisplayView::ITxtWindow : public virtual CDisplayView::IWindow {
public:
    // The title becomes the caption, or "caption / detail" when there is a
    // detail; the window is then made visible.
    virtual void SetTitle(const std::string& caption, const std::string& detail) = 0;
    virtual void SetValue(const std::string& value) = 0;
};
