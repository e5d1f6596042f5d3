/*
 * Filters the key events of one window so that holding a key does not act like pressing it again.
 * eventFilter hands the window system's presses and releases to TakePress and TakeRelease, which
 * share one Hold per key in m_holds and compare the scope stored at the first press with the
 * present one. A repeat that came unflagged is swallowed and sent again as a flagged copy, which
 * re-enters the filter as a program event and passes.
 */
#include "app/dialogs/KeyPresses.h"

#include "app/dialogs/VTDialog.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace {

bool IsKeyEvent(const QEvent& event)
{
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease;
}

// A key identified by the window system's scan code; by its key code in
// events without one (those of tests).
std::uint64_t KeyIdentity(const QKeyEvent& key)
{
    // Scan codes fit in 32 bits, so bit 32 keeps the two kinds apart: Key_Space (0x20) becomes
    // 0x100000020 and cannot meet scan code 0x20.
    constexpr std::uint64_t kByKeyCode = std::uint64_t { 1 } << 32;
    return key.nativeScanCode() != 0 ? key.nativeScanCode() : kByKeyCode | static_cast<std::uint32_t>(key.key());
}

// A key that clicks a button, ticks a check box or opens a combo box's
// list, on each press and its release.
bool IsClickKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

bool ActsOnEveryPress(const QQuickItem* item)
{
    return item && (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox"));
}

} // namespace

CKeyPresses::CKeyPresses(QObject* parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

CKeyPresses::~CKeyPresses()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void CKeyPresses::setWindow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    m_window = window;
    m_holds.clear();
    emit windowChanged();
}

bool CKeyPresses::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_window || watched != m_window)
        return false;
    if (event->type() == QEvent::FocusOut) {
        m_holds.clear();
        return false;
    }
    if (!IsKeyEvent(*event) || !event->spontaneous())
        return m_locked && IsKeyEvent(*event);
    auto& key = static_cast<QKeyEvent&>(*event);
    return event->type() == QEvent::KeyPress ? TakePress(key) : TakeRelease(key);
}

bool CKeyPresses::TakePress(QKeyEvent& key)
{
    Hold& hold = m_holds[KeyIdentity(key)];
    // A release at 5000 followed by a press at 5000 is a repeat; a press at 5040 is a new one.
    const bool sameTimeAsRelease = hold.released && key.nativeScanCode() != 0 && key.timestamp() == hold.releasedAt;
    QObject* scope = Scope();
    if (!key.isAutoRepeat() && !hold.down && !sameTimeAsRelease) {
        // Replacing the whole entry also clears `released`. While locked the stored scope is this
        // object, which no longer matches after unlocking, so later repeats are taken.
        hold = Hold { scope, true };
        return m_locked;
    }
    hold.down = true;
    hold.released = false;
    // A repeat with no earlier entry, as after a FocusOut, has a null scope and is taken here too.
    if (m_locked || hold.scope != scope || (IsClickKey(key.key()) && ActsOnEveryPress(m_window->activeFocusItem())))
        return true;
    if (key.isAutoRepeat())
        return false;
    QKeyEvent repeat(QEvent::KeyPress, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
        key.nativeModifiers(), key.text(), true, key.count(), key.device());
    repeat.setTimestamp(key.timestamp());
    QCoreApplication::sendEvent(m_window, &repeat);
    // The sender of the original event sees whether the copy was accepted.
    key.setAccepted(repeat.isAccepted());
    return true;
}

bool CKeyPresses::TakeRelease(const QKeyEvent& key)
{
    if (key.isAutoRepeat())
        return true;
    Hold& hold = m_holds[KeyIdentity(key)];
    hold.down = false;
    hold.released = true;
    hold.releasedAt = key.timestamp();
    // Scope() is not null here, so the release of a key without a recorded press is taken.
    return m_locked || hold.scope != Scope();
}

QObject* CKeyPresses::Scope()
{
    if (m_locked)
        return this;
    // Walks up from the focused item, so the innermost dialog or pop-up wins.
    for (QQuickItem* item = m_window->activeFocusItem(); item; item = item->parentItem()) {
        if (qobject_cast<CVTDialog*>(item) || item->inherits("QQuickPopupItem"))
            return item;
    }
    return m_window;
}
