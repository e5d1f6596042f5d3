/*
 * Lets a display item paint itself inside a Qt Quick scene and offers it right presses. Mouse
 * events pass through the virtual onPressed, so a derived window can change what a press does
 * without touching the event code. The item pointer is not owned; while it is null nothing is
 * drawn and presses go unused.
 */
#include "app/adaptors/PaintAdaptor.h"

#include "app/adaptors/ViewAdaptor.h"
#include "displayviews/DisplayItem.h"

#include <QMouseEvent>

CPaintAdaptor_q::CPaintAdaptor_q(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , CQuickItemWindow(static_cast<QQuickItem&>(*this))
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::AllButtons);
}

void CPaintAdaptor_q::AttachDisplayItem(CDisplayView::CItemDraw* item)
{
    m_displayItem = item;
}

void CPaintAdaptor_q::paint(QPainter* painter)
{
    if (!m_displayItem)
        return;
    double w = 0.0;
    double h = 0.0;
    GetSize(w, h);
    m_displayItem->Draw(*painter, w, h);
}

void CPaintAdaptor_q::Invalidate()
{
    // Only schedules a paint, so several calls before the next frame cost one repaint.
    update();
}

void CPaintAdaptor_q::DetachView()
{ }

bool CPaintAdaptor_q::onPressed(int button, double x, double y)
{
    return button == Qt::RightButton && m_displayItem
        && m_displayItem->onRightClick(TruncatedPixel(x), TruncatedPixel(y));
}

void CPaintAdaptor_q::onPressAndHold(int, double, double)
{ }

void CPaintAdaptor_q::mousePressEvent(QMouseEvent* event)
{
    const QPointF position = event->position();
    // Ignoring an unused press lets Qt offer it to the items beneath.
    if (!onPressed(event->button(), position.x(), position.y()))
        event->ignore();
}

void CPaintAdaptor_q::ForgetDisplayItem()
{
    m_displayItem = nullptr;
}

bool CPaintAdaptor_q::FollowsSafeArea() const
{
    return m_displayItem && m_displayItem->followsSafeArea;
}

void CPaintAdaptor_q::NotifyInsetsChanged()
{
    emit safeAreaInsetsChanged();
}
