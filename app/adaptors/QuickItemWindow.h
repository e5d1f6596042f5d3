#pragma once

#include "displayviews/DisplayWindow.h"

class QQuickItem;

// The window operations of a QML item, shared by the adaptors: geometry,
// visibility, stacking, the window handle and deletion. An item that
// follows the safe area takes, with every new geometry, the part of its
// page's insets that reaches into it.
class CQuickItemWindow : public virtual CDisplayView::IWindow {
public:
    void SetGeometry(double left, double top, double width, double height) override;
    void SetVisible(bool visible) override;
    void GetSize(double& width, double& height) const override;
    void GetPosition(double& left, double& top) const override;
    void SetSize(double width, double height) override;
    void SetZ(int layer) override;
    void DestroyWindow() override;
    VT_HWND GetHwnd() override;

    // The insets, as the adaptors' safe-area properties read them.
    double safeAreaLeft() const { return insets.left; }
    double safeAreaTop() const { return insets.top; }
    double safeAreaRight() const { return insets.right; }
    double safeAreaBottom() const { return insets.bottom; }
    double safeAreaTopLeft() const { return insets.topLeft; }
    double safeAreaTopRight() const { return insets.topRight; }
    double safeAreaBottomLeft() const { return insets.bottomLeft; }
    double safeAreaBottomRight() const { return insets.bottomRight; }

    // The part of the parent's insets that reaches into a window at
    // (left, top) of width x height inside a parent of parentWidth x
    // parentHeight.
    static ScreenInsets InsetsWithin(const ScreenInsets& parent, double parentWidth, double parentHeight, double left,
        double top, double width, double height);

protected:
    explicit CQuickItemWindow(QQuickItem& item);
    ~CQuickItemWindow() override = default;

    // Forgets the display item, which must not be called any more.
    virtual void ForgetDisplayItem() = 0;
    // True when a display item is attached and follows the safe area.
    virtual bool FollowsSafeArea() const = 0;
    // Tells QML that the insets changed.
    virtual void NotifyInsetsChanged() = 0;
    // Tells QML that the window has its place on the page; the base does
    // nothing.
    virtual void NotifyPlaced();

private:
    QQuickItem& m_item;
};
