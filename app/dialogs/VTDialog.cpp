/*
 * Runs the shared life of a dialog: opening state, accept checks, close, and the handling of
 * Return. NoteOpened takes a snapshot of the fields that UnacceptedEdits later compares with. Each
 * close goes through closeDialog, which may refuse an accept, then runs OnClose and signals the
 * frame; the frame answers with destroyDialog after its collapse. Two flags, m_closing and
 * m_destroyed, make each of these stages happen once.
 */
#include "app/dialogs/VTDialog.h"

#include "app/adaptors/ViewAdaptor.h"
#include "app/dialogs/DialogFields.h"
#include "app/dialogs/DialogPlacement.h"
#include "displayviews/ScreenInsets.h"
#include "shell/MainWindowHooks.h"
#include "shell/OpenDialogs.h"

#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

namespace {

// Null when there is no page item or it is of another type; callers treat both as having no page.
CViewAdaptor_q* PageItem()
{
    return qobject_cast<CViewAdaptor_q*>(MainWindowPageItem());
}

// The page's insets, the corners taken by the long sides: the left and
// right in landscape, the top and bottom in portrait. None without a page.
ScreenInsets SafeAreaInsets()
{
    const CViewAdaptor_q* page = PageItem();
    if (!page)
        return {};
    ScreenInsets insets { page->safeAreaTop(), page->safeAreaBottom(), page->safeAreaLeft(), page->safeAreaRight() };
    if (IsMainWindowLandscape()) {
        // With a left inset of 0 and left corners of 20 and 30, the left inset becomes 30.
        insets.left = std::max({ insets.left, page->safeAreaTopLeft(), page->safeAreaBottomLeft() });
        insets.right = std::max({ insets.right, page->safeAreaTopRight(), page->safeAreaBottomRight() });
    } else {
        insets.top = std::max({ insets.top, page->safeAreaTopLeft(), page->safeAreaTopRight() });
        insets.bottom = std::max({ insets.bottom, page->safeAreaBottomLeft(), page->safeAreaBottomRight() });
    }
    return insets;
}

// A control that keeps Return and Enter from the dialog: a button or check
// box, which some desktops' themes click with them, or a combo box with its
// list closed, which takes them all the same.
bool TakesReturnForItself(const QQuickItem& control)
{
    // The controls are matched by class name because Qt keeps these C++ classes private.
    if (control.inherits("QQuickAbstractButton"))
        return true;
    if (!control.inherits("QQuickComboBox"))
        return false;
    const auto* list = control.property("popup").value<QObject*>();
    // An open list needs Return to choose its entry, so only a closed one, or a combo box without
    // a popup, counts.
    return !list || !list->property("visible").toBool();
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
    return SafeAreaInsets().left;
}

double CVTDialog::safeAreaTop() const
{
    return SafeAreaInsets().top;
}

double CVTDialog::safeAreaRight() const
{
    return SafeAreaInsets().right;
}

double CVTDialog::safeAreaBottom() const
{
    return SafeAreaInsets().bottom;
}

void CVTDialog::setChangedPosition(bool changed)
{
    if (changed == m_changedPosition)
        return;
    m_changedPosition = changed;
    emit changedPositionChanged();
}

// A variable-size frame wins at once, whatever the order of the children; a fixed one is only
// remembered until all have been looked at.
QQuickItem* CVTDialog::Frame() const
{
    QQuickItem* fixed = nullptr;
    for (QQuickItem* child : childItems()) {
        if (child->objectName() == QLatin1String("dlgVariableSize"))
            return child;
        if (child->objectName() == QLatin1String("dlgFixedSize"))
            fixed = child;
    }
    return fixed;
}

QString CVTDialog::Title() const
{
    const QQuickItem* frame = Frame();
    return frame ? frame->property("title").toString() : QString();
}

CVTDialog::Edits CVTDialog::UnacceptedEdits() const
{
    const QQuickItem* frame = Frame();
    if (m_closing || !frame)
        return Edits::kNone;
    const bool acceptShown = frame->property("showAcceptButton").toBool();
    // The state at opening counts as well, since an unparsable field can hide the accept button.
    // Such edits are then reported as unacceptable, not as none.
    if (!(acceptShown || m_acceptShownAtOpening) || ReadDialogFields(*this) == m_openedFields)
        return Edits::kNone;
    return acceptShown && AcceptsFields() ? Edits::kAcceptable : Edits::kUnacceptable;
}

void CVTDialog::Accept()
{
    if (QQuickItem* frame = Frame())
        QMetaObject::invokeMethod(frame, "accept");
}

bool CVTDialog::refusesAccept()
{
    if (AcceptsFields())
        return false;
    OnAcceptRefused();
    return true;
}

// Must run after the dialog is filled, or the initial values would count as the user's edits.
void CVTDialog::NoteOpened()
{
    const QQuickItem* frame = Frame();
    m_acceptShownAtOpening = frame && frame->property("showAcceptButton").toBool();
    m_openedFields = ReadDialogFields(*this);
}

void CVTDialog::closeDialog(int code)
{
    if (m_closing)
        return;
    // Checked before m_closing is set, so a refused accept leaves the dialog able to close later.
    if (code == 0 && refusesAccept())
        return;
    // Set before OnClose runs, so a close requested from within the handler returns at once.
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
    // Deferred because the call comes from the frame, a child that would be deleted while its own
    // code is still running.
    deleteLater();
}

void CVTDialog::onHelp(const QString& tag)
{
    ShowHelpForTag(tag.toStdString());
}

void CVTDialog::OnClose(int)
{ }

bool CVTDialog::AcceptsFields() const
{
    return true;
}

void CVTDialog::OnAcceptRefused()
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

// Moves the key filter along with the dialog: off the old window, onto the new one. The window is
// null when the dialog leaves the scene, and the guarded pointer clears itself if the window is
// destroyed first.
void CVTDialog::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange) {
        if (m_keyWindow)
            m_keyWindow->removeEventFilter(this);
        m_keyWindow = value.window;
        if (m_keyWindow)
            m_keyWindow->installEventFilter(this);
    }
    QQuickItem::itemChange(change, value);
}

bool CVTDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    const QQuickItem* focus = static_cast<QQuickWindow*>(watched)->activeFocusItem();
    QQuickItem* frame = Frame();
    // Focus must lie inside this dialog, because other open dialogs can filter the same window's
    // keys.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !frame || !focus || !isAncestorOf(focus)
        || !TakesReturnForItself(*focus))
        return false;
    event->accept();
    QCoreApplication::sendEvent(frame, event);
    // If the frame ignores the key, false lets the window deliver it to the focused control as
    // usual; if it accepts, the control never sees it.
    return event->isAccepted();
}
