#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <unordered_map>

// The key events of a window as the user pressed the keys: one action per
// press, however long a key is held. "main.qml" makes one for the main
// window; it sees each key event the window system sends the window before
// anything else does (an application-wide event filter), and
// - marks every repeat of a held key as a repeat (QKeyEvent::isAutoRepeat),
//   which the window's handlers pass over. An X server without detectable
//   auto-repeat sends each repeat as a release and a press of the same key
//   at the same server time, and Qt's xcb plugin flags the pair only when
//   the press is already queued as it handles the release: a press that
//   follows the key's release at the same time is a repeat, as is a press
//   of a key still down or one Qt flagged. A repeat's flagged release
//   passes nowhere: the key was never let go;
// - lets a held key's repeats and its release reach only the dialog, box
//   (pop-up) or window its press went to: once the focus is elsewhere they
//   reach nothing until the key is let go for good and pressed anew;
// - keeps the repeats of Space, Return, Enter and Select from buttons,
//   check boxes and combo boxes, which act on each press and release: they
//   act once, on the first press and its release;
// - while `locked`, lets no key through at all, and a key that went down
//   while locked does nothing once unlocked until it is pressed anew.
// Events that did not come from the window system (sent by the program)
// pass as they are, except while locked. A window that loses the focus
// forgets which keys are down: their releases go to another window.
class CKeyPresses : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool locked MEMBER m_locked NOTIFY lockedChanged)

public:
    explicit CKeyPresses(QObject* parent = nullptr);
    ~CKeyPresses() override;

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void windowChanged();
    void lockedChanged();

private:
    // Where a key's press went and whether it is held.
    struct Hold {
        QPointer<QObject> scope;
        bool down = false;
        bool released = false;
        std::uint64_t releasedAt = 0; // the window system's time, ms
    };

    // Whether the event is taken here, not passed on.
    bool TakePress(QKeyEvent& key);
    bool TakeRelease(const QKeyEvent& key);
    // The dialog, pop-up or window that the focus is in now; this object
    // while locked.
    QObject* Scope();

    QPointer<QQuickWindow> m_window;
    bool m_locked = false;
    // By the key's scan code, or by its key code where the event has none.
    std::unordered_map<std::uint64_t, Hold> m_holds;
};
