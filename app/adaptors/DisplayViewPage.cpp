/*
 * Joins a page to the QML item that shows it. Attaching makes this item the page's window, and
 * pointer and key input is then passed to the page. The selection properties are read from the
 * page when asked for, so QML only sees a change once selectionBoxChanged is emitted. The
 * arranging flag is a stored copy that Invalidate brings up to date.
 */
#include "app/adaptors/DisplayViewPage.h"

#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayItem.h"
#include "displayviews/DisplayView.h"
#include "displayviews/ItemCatalogue.h"
#include "displayviews/PageSet.h"
#include "shell/PointerInput.h"

#include <QQuickWindow>
#include <QScreen>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <QtGui/qpa/qplatformwindow.h>

#include <algorithm>
#include <utility>

CDisplayViewPage::CDisplayViewPage(QQuickItem* parent)
    : CViewAdaptor_q(parent)
{ }

CDisplayViewPage::~CDisplayViewPage()
{
    DetachPage();
}

void CDisplayViewPage::AttachPage(CDisplayView* page)
{
    if (page == m_page)
        return;
    DetachPage();
    if (!page)
        return;
    m_page = page;
    CDisplayViewArrangementSet* arrangementSet = page->PageSet() ? page->PageSet()->ArrangementSet() : nullptr;
    if (QQuickWindow* shownIn = window(); arrangementSet && shownIn && shownIn->screen())
        arrangementSet->SetScale(shownIn->screen()->physicalDotsPerInch());
    page->Show(this);
    setSafeAreaInsets();
    // Follows the scale, the window and the insets, so that all three are in place when the page
    // is laid out.
    page->OnWindowResized(false);
    Invalidate();
    update();
}

void CDisplayViewPage::DetachPage()
{
    // The member is null before Hide runs, so a call back into this item finds no page and a
    // second detach does nothing.
    if (CDisplayView* page = std::exchange(m_page, nullptr))
        page->Hide();
}

void CDisplayViewPage::DetachView()
{
    DetachPage();
}

void CDisplayViewPage::setSafeAreaInsets()
{
    QQuickWindow* shownIn = window();
    // A window has no handle until its platform window exists; the insets then stay as they were.
    if (!shownIn || !shownIn->handle())
        return;
    // Converts to device-independent pixels, the unit of the item geometry used below.
    const QMargins margins = QHighDpi::fromNativePixels(shownIn->handle()->safeAreaMargins(), shownIn);
    // Where the page rests in its parent, not where a slide has it now.
    const QQuickItem* resting = parentItem() ? parentItem() : this;
    const QRectF area = resting->mapRectToScene(QRectF(0, 0, width(), height()));
    ScreenInsets reported;
    // Only the part of a margin that reaches into the item counts: a left margin of 40 gives 30
    // for an item starting at 10, and 0 for one starting at 60. Right and bottom first take off
    // the gap between the item and the window's edge.
    reported.left = std::max(0.0, margins.left() - area.left());
    reported.top = std::max(0.0, margins.top() - area.top());
    reported.right = std::max(0.0, margins.right() - (shownIn->width() - area.right()));
    reported.bottom = std::max(0.0, margins.bottom() - (shownIn->height() - area.bottom()));
    SetInsets(reported);
}

void CDisplayViewPage::animationFinished()
{
    emit pageAnimationFinished();
}

void CDisplayViewPage::OnUpdate(CUnits&)
{
    if (m_page)
        m_page->CreateItems();
}

void CDisplayViewPage::Invalidate()
{
    emit selectionBoxChanged();
    // Compared with the stored flag so that arrangingChanged is emitted only on a real change.
    const bool editing = m_page && m_page->IsArranging();
    if (editing == m_arranging)
        return;
    m_arranging = editing;
    emit arrangingChanged();
}

QRectF CDisplayViewPage::selectionBox() const
{
    if (!m_page || !m_page->SelectedItem())
        return {};
    // The page gives edges and QRectF wants a size: edges 10, 20, 110, 70 become a box of 100 by
    // 50.
    const auto& [left, top, right, bottom] = m_page->SelectionBox();
    return QRectF(left, top, right - left, bottom - top);
}

bool CDisplayViewPage::selectedItemLocked() const
{
    return m_page && m_page->SelectedItem() && m_page->SelectedItem()->Settings().locked;
}

QString CDisplayViewPage::selectionName() const
{
    if (!m_page || !m_page->SelectedItem())
        return {};
    return QString::fromStdString(FindItemMenuRecordName(m_page->SelectedItem()->Settings()));
}

bool CDisplayViewPage::touchInterface() const
{
    return !IsMouseInput();
}

void CDisplayViewPage::onMouseDown(double x, double y)
{
    if (m_page && m_page->OnMouseDown(x, y))
        emit selectionBoxChanged();
}

void CDisplayViewPage::onMouseUp(double, double)
{
    if (m_page && m_page->OnMouseUp())
        emit selectionBoxChanged();
}

void CDisplayViewPage::onMouseDragged(double x, double y)
{
    if (m_page && m_page->OnMouseDragged(x, y))
        emit selectionBoxChanged();
}

void CDisplayViewPage::rightMouseDown(double x, double y)
{
    if (!m_page)
        return;
    m_page->rightMouseDown(x, y);
    // No result is tested here, so the selection is announced after every right press.
    emit selectionBoxChanged();
}

void CDisplayViewPage::onMouseHold(double x, double y)
{
    if (m_page && m_page->OnMouseHold(x, y))
        emit selectionBoxChanged();
}

bool CDisplayViewPage::onKeyPressed(int key, int modifiers)
{
    if (!m_page || !m_page->OnArrangeKey(key, static_cast<unsigned>(modifiers)))
        return false;
    emit selectionBoxChanged();
    return true;
}
