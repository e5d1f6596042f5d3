#include "app/adaptors/DisplayViewPage.h"

#include "displayviews/ArrangementSet.h"
#include "displayviews/DisplayView.h"
#include "displayviews/PageSet.h"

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
    page->OnWindowResized(false);
    Invalidate();
    update();
}

void CDisplayViewPage::DetachPage()
{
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
    if (!shownIn || !shownIn->handle())
        return;
    const QMargins margins = QHighDpi::fromNativePixels(shownIn->handle()->safeAreaMargins(), shownIn);
    // Where the page rests in its parent, not where a slide has it now.
    const QQuickItem* resting = parentItem() ? parentItem() : this;
    const QRectF area = resting->mapRectToScene(QRectF(0, 0, width(), height()));
    ScreenInsets reported;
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
    const bool editing = m_page && m_page->IsArranging();
    if (editing == m_arranging)
        return;
    m_arranging = editing;
    emit arrangingChanged();
}
