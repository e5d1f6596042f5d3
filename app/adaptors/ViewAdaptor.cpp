/*
 * Ties a QML item to the display item it serves. AttachDisplayItem sets the pointer and
 * ForgetDisplayItem clears it; the queries and the right click test it first and answer false
 * without one. Changes of the link, the insets and the placing reach QML as signals.
 */
#include "app/adaptors/ViewAdaptor.h"

#include "displayviews/DisplayItem.h"

#include <algorithm>
#include <cmath>
#include <limits>

int TruncatedPixel(double coordinate)
{
    // Clamping would let a NaN through, and converting that to int is undefined. Infinities give 0
    // too, not the int limits.
    if (!std::isfinite(coordinate))
        return 0;
    // -3.7 becomes -3, and 1e12 becomes the largest int.
    return static_cast<int>(
        std::clamp<double>(std::trunc(coordinate), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

CViewAdaptor_q::CViewAdaptor_q(QQuickItem* parent)
    : QQuickItem(parent)
    , CQuickItemWindow(static_cast<QQuickItem&>(*this))
{ }

CViewAdaptor_q::~CViewAdaptor_q() = default;

void CViewAdaptor_q::AttachDisplayItem(CDisplayView::CItem* item)
{
    m_displayItem = item;
    emit interactiveChanged();
}

bool CViewAdaptor_q::interactive() const
{
    return m_displayItem && m_displayItem->interactive;
}

void CViewAdaptor_q::SetInsets(const ScreenInsets& newInsets)
{
    if (newInsets == insets)
        return;
    insets = newInsets;
    emit safeAreaInsetsChanged();
}

bool CViewAdaptor_q::onRightClick(double x, double y)
{
    return m_displayItem && m_displayItem->onRightClick(TruncatedPixel(x), TruncatedPixel(y));
}

void CViewAdaptor_q::Invalidate()
{ }

void CViewAdaptor_q::DetachView()
{ }

void CViewAdaptor_q::ForgetDisplayItem()
{
    m_displayItem = nullptr;
    emit interactiveChanged();
}

bool CViewAdaptor_q::FollowsSafeArea() const
{
    return m_displayItem && m_displayItem->followsSafeArea;
}

void CViewAdaptor_q::NotifyInsetsChanged()
{
    emit safeAreaInsetsChanged();
}

void CViewAdaptor_q::NotifyPlaced()
{
    // The flag is not set back, so later placings emit nothing.
    if (m_placed)
        return;
    m_placed = true;
    emit placedChanged();
}
