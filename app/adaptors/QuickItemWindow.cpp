/*
 * Carries out window calls such as placing, showing and destroying on a Qt Quick item supplied by
 * the derived class. Placing does the most: it moves and sizes the item, calls the placement hook,
 * and for an item that follows the safe area works out how far the page's insets reach into it.
 */
#include "app/adaptors/QuickItemWindow.h"

#include "app/adaptors/ViewAdaptor.h"

#include <QQuickItem>

#include <algorithm>

CQuickItemWindow::CQuickItemWindow(QQuickItem& item)
    : m_item(item)
{ }

ScreenInsets CQuickItemWindow::InsetsWithin(const ScreenInsets& parent, double parentWidth, double parentHeight,
    double left, double top, double width, double height)
{
    // The part of an inset beyond the gap between the window and that edge.
    const auto within = [](double inset, double gap) { return inset > gap ? inset - gap : 0.0; };
    // With a page 400 wide, a window at left 20 and 300 wide has a right gap of 80. Insets of 44
    // on both sides then leave 24 on the left and 0 on the right.
    const double right = parentWidth - (left + width);
    const double bottom = parentHeight - (top + height);
    ScreenInsets insets;
    insets.left = within(parent.left, left);
    insets.top = within(parent.top, top);
    insets.right = within(parent.right, right);
    insets.bottom = within(parent.bottom, bottom);
    // A corner is cleared as soon as either edge is far enough away, so the larger gap counts: 30
    // with gaps of 10 and 25 leaves 5.
    insets.topLeft = within(parent.topLeft, std::max(left, top));
    insets.topRight = within(parent.topRight, std::max(top, right));
    insets.bottomLeft = within(parent.bottomLeft, std::max(bottom, left));
    insets.bottomRight = within(parent.bottomRight, std::max(bottom, right));
    return insets;
}

void CQuickItemWindow::SetGeometry(double left, double top, double width, double height)
{
    m_item.setPosition(QPointF(left, top));
    m_item.setSize(QSizeF(width, height));
    // Called once position and size are both set, so an override reads the new geometry.
    NotifyPlaced();
    if (!FollowsSafeArea())
        return;
    insets = {};
    const auto* page = qobject_cast<const CViewAdaptor_q*>(m_item.parentItem());
    if (!page)
        return;
    insets = InsetsWithin(page->insets, page->width(), page->height(), left, top, width, height);
    NotifyInsetsChanged();
}

void CQuickItemWindow::NotifyPlaced()
{ }

void CQuickItemWindow::SetVisible(bool visible)
{
    m_item.setVisible(visible);
}

void CQuickItemWindow::GetSize(double& width, double& height) const
{
    width = m_item.width();
    height = m_item.height();
}

void CQuickItemWindow::GetPosition(double& left, double& top) const
{
    left = m_item.x();
    top = m_item.y();
}

void CQuickItemWindow::SetSize(double width, double height)
{
    m_item.setWidth(width);
    m_item.setHeight(height);
}

void CQuickItemWindow::SetZ(int layer)
{
    m_item.setZ(layer);
}

void CQuickItemWindow::DestroyWindow()
{
    // The item link goes first because the window lives on until the event loop deletes it, and a
    // paint or press may still arrive. The deferred delete also allows a call from within one of
    // the window's own events.
    ForgetDisplayItem();
    m_item.setParentItem(nullptr);
    m_item.setParent(nullptr);
    m_item.deleteLater();
}

VT_HWND CQuickItemWindow::GetHwnd()
{
    return VT_HWND { &m_item, 0.0, 0.0 };
}
