/*
 * Exposes a profile item to QML as properties and slots, and passes presses and drags on to it.
 * The window keeps no copies: getters ask the item each time, and a null item gives neutral
 * answers. The same item is held twice, typed here and as a painted item in the base class, so
 * both links are set and cleared together.
 */
#include "app/adaptors/ProfileWindow.h"

#include "displayviews/items/ProfileItem.h"

CDVI_ProfileWindow::CDVI_ProfileWindow(QQuickItem* parent)
    : CPaintAdaptor_q(parent)
{
    // The QML file's mouse area takes the input.
    setAcceptedMouseButtons(Qt::NoButton);
}

void CDVI_ProfileWindow::AttachProfileItem(CDisplayProfileItem* item)
{
    m_item = item;
    AttachDisplayItem(item);
}

void CDVI_ProfileWindow::ForgetDisplayItem()
{
    m_item = nullptr;
    // The base's pointer must go too, or paint would still draw through it.
    CPaintAdaptor_q::ForgetDisplayItem();
}

bool CDVI_ProfileWindow::interactive() const
{
    return m_item && m_item->IsInteractive();
}

bool CDVI_ProfileWindow::showMenu() const
{
    return m_item && m_item->ShowsMenu();
}

void CDVI_ProfileWindow::setShowMenu(bool shown)
{
    // No signal is sent from here; QML hears of the change through MenuChanged().
    if (m_item)
        m_item->SetShowMenu(shown);
}

double CDVI_ProfileWindow::clickedX() const
{
    return m_item ? m_item->ClickedX() : -1.0;
}

void CDVI_ProfileWindow::setClickedX(double x)
{
    if (m_item)
        m_item->SetClickedX(x);
}

QString CDVI_ProfileWindow::label() const
{
    return m_item ? QString::fromStdString(m_item->Label()) : QString();
}

bool CDVI_ProfileWindow::onPressed(int button, double mouse_x, double mouse_y)
{
    return m_item && m_item->OnPressed(button, mouse_x, mouse_y);
}

void CDVI_ProfileWindow::onMouseDragged(double mouse_x, double)
{
    if (m_item)
        m_item->OnDragged(mouse_x);
}

void CDVI_ProfileWindow::menuButtonClicked(QQuickItem* button)
{
    if (m_item)
        m_item->ShowMenuAt(VT_HWND { button, 0.0, 0.0 });
}
