#include "app/dialogs/VTDialog.h"

#include "app/adaptors/ViewAdaptor.h"
#include "app/dialogs/DialogPlacement.h"
#include "shell/MainWindowHooks.h"
#include "shell/OpenDialogs.h"

#include <algorithm>

namespace {

CViewAdaptor_q* PageItem()
{
    return qobject_cast<CViewAdaptor_q*>(MainWindowPageItem());
}

} // namespace

CVTDialog::CVTDialog(QQuickItem* parent)
    : QQuickItem(parent)
{
    NoteDialogOpened();
}

CVTDialog::~CVTDialog()
{
    NoteDialogClosed();
}

void CVTDialog::SetOrigin(QPointF origin)
{
    if (origin == m_origin)
        return;
    m_origin = origin;
    emit originChanged();
}

double CVTDialog::safeAreaLeft() const
{
    const CViewAdaptor_q* page = PageItem();
    if (!page)
        return 0.0;
    if (IsMainWindowLandscape())
        return std::max({ page->safeAreaLeft(), page->safeAreaTopLeft(), page->safeAreaBottomLeft() });
    return page->safeAreaLeft();
}

double CVTDialog::safeAreaTop() const
{
    const CViewAdaptor_q* page = PageItem();
    if (!page)
        return 0.0;
    if (IsMainWindowLandscape())
        return page->safeAreaTop();
    return std::max({ page->safeAreaTop(), page->safeAreaTopLeft(), page->safeAreaTopRight() });
}

double CVTDialog::safeAreaRight() const
{
    const CViewAdaptor_q* page = PageItem();
    if (!page)
        return 0.0;
    if (IsMainWindowLandscape())
        return std::max({ page->safeAreaRight(), page->safeAreaTopRight(), page->safeAreaBottomRight() });
    return page->safeAreaRight();
}

double CVTDialog::safeAreaBottom() const
{
    const CViewAdaptor_q* page = PageItem();
    if (!page)
        return 0.0;
    if (IsMainWindowLandscape())
        return page->safeAreaBottom();
    return std::max({ page->safeAreaBottom(), page->safeAreaBottomLeft(), page->safeAreaBottomRight() });
}

void CVTDialog::setChangedPosition(bool changed)
{
    if (changed == m_changedPosition)
        return;
    m_changedPosition = changed;
    emit changedPositionChanged();
}

void CVTDialog::closeDialog(int code)
{
    if (m_closing)
        return;
    m_closing = true;
    if (m_changedPosition)
        SavePlacement(*this);
    OnClose(code);
    emit removeDialog();
}

void CVTDialog::destroyDialog()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    setVisible(false);
    FocusTopDialogOrPage();
    deleteLater();
}

void CVTDialog::onHelp(const QString& tag)
{
    ShowHelpForTag(tag.toStdString());
}

void CVTDialog::OnClose(int)
{ }

// The insets follow the page (its insets, and the side it is longer on).
void CVTDialog::componentComplete()
{
    QQuickItem::componentComplete();
    CViewAdaptor_q* page = PageItem();
    if (!page)
        return;
    connect(page, &CViewAdaptor_q::safeAreaInsetsChanged, this, &CVTDialog::safeAreaChanged);
    connect(page, &QQuickItem::widthChanged, this, &CVTDialog::safeAreaChanged);
    connect(page, &QQuickItem::heightChanged, this, &CVTDialog::safeAreaChanged);
}
