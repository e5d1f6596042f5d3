#pragma once

// Keys sent to a window through Qt's window system interface, as a
// platform plugin hands them on, with the X server's key codes and times:
// what Qt's xcb plugin delivers for a key held on an X server without
// detectable auto-repeat. The server sends each repeat as a release and a
// press of the same time; the plugin marks the pair as a repeat only when
// it finds the press already queued as it handles the release, so that on
// a busy machine some pairs come unmarked.

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <utility>

namespace ostrel::test {

class WindowSystemKey {
public:
    // The key with its X key code (36 Return, 9 Escape, 65 space, 46 l).
    WindowSystemKey(QWindow& window, Qt::Key key, unsigned scanCode, QString text)
        : m_window(&window)
        , m_key(key)
        , m_scanCode(scanCode)
        , m_text(std::move(text))
    { }

    void Press() { Send(QEvent::KeyPress, false, Advance(kBetweenPresses)); }
    void Release() { Send(QEvent::KeyRelease, false, Advance(kBetweenPresses)); }
    // A repeat of the key held down: a release and a press at one time,
    // marked as a repeat or not.
    void Repeat(bool marked)
    {
        const unsigned long time = Advance(kRepeatInterval);
        Send(QEvent::KeyRelease, marked, time);
        Send(QEvent::KeyPress, marked, time);
    }
    // Repeats of a hold: every other one unmarked, the first among them.
    void Repeats(int count)
    {
        for (int i = 0; i < count; ++i)
            Repeat(i % 2 == 1);
    }

private:
    static constexpr unsigned long kRepeatInterval = 40; // ms
    static constexpr unsigned long kBetweenPresses = 200; // ms

    // The server's clock, on from any earlier key's time.
    static unsigned long Advance(unsigned long ms)
    {
        static unsigned long now = 100'000;
        return now += ms;
    }

    void Send(QEvent::Type type, bool marked, unsigned long time)
    {
        if (!m_window)
            return;
        QWindowSystemInterface::handleExtendedKeyEvent(
            m_window, time, type, m_key, Qt::NoModifier, m_scanCode, 0, 0, m_text, marked);
        QWindowSystemInterface::flushWindowSystemEvents();
    }

    QPointer<QWindow> m_window;
    Qt::Key m_key;
    unsigned m_scanCode;
    QString m_text;
};

} // namespace ostrel::test
