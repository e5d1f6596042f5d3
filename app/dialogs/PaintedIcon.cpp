/*
 * Draws an icon from the marks' icon cache: each setter stores a changed value, signals it and
 * calls updateIcon, which keeps the pixmap that paint stretches over the item.
 */
#include "app/dialogs/PaintedIcon.h"

#include "overlays/marks/IconCache.h"

#include <QPainter>

CPaintedIcon::CPaintedIcon(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{ }

void CPaintedIcon::setIconName(const QString& name)
{
    if (name == m_iconName)
        return;
    m_iconName = name;
    emit iconNameChanged();
    updateIcon();
}

void CPaintedIcon::setIconColor(const QColor& colour)
{
    if (colour == m_iconColor)
        return;
    m_iconColor = colour;
    emit colorchanged();
    updateIcon();
}

void CPaintedIcon::updateIcon()
{
    // A name set before the first valid colour waits here; setIconColor then fetches the image
    // with both.
    if (!m_iconColor.isValid())
        return;
    // A copy: the cache's entries go when it is reset.
    m_image = GetCachedIconPixmap(m_iconName.toStdString(), m_iconColor).pixmap;
    update();
}

void CPaintedIcon::paint(QPainter* painter)
{
    if (!m_image.isNull())
        painter->drawPixmap(QRectF(0.0, 0.0, width(), height()), m_image, QRectF(m_image.rect()));
}
