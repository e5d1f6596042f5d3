#pragma once

// Keys as a user's come: the test runs on a virtual X display (xvfb-run)
// with Qt's xcb platform, a window manager (openbox) manages the window and
// gives it the focus, and xdotool presses and holds keys through XTest, so
// that the X server's own auto-repeat sends a held key's repeats.

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWindow>

#include <chrono>

namespace ostrel::test {

inline bool OnAnXDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Runs the program to its end, the event loop running meanwhile; its
// standard output, or nothing when it failed.
inline QString RunToEnd(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted() || !WaitUntil([&process] { return process.state() == QProcess::NotRunning; })
        || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

inline bool XDoTool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(OSTREL_XDOTOOL), arguments);
    return process.waitForStarted() && WaitUntil([&process] { return process.state() == QProcess::NotRunning; })
        && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// openbox on the display for the life of the object.
class WindowManager {
public:
    WindowManager() { m_process.start(QStringLiteral(OSTREL_OPENBOX), { QStringLiteral("--sm-disable") }); }
    ~WindowManager()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Started() { return m_process.waitForStarted(); }

private:
    QProcess m_process;
};

// Whether the window manager made the window the active one, which has the
// keyboard; waits for it.
inline bool WaitActive(QWindow& window)
{
    const QString id = QString::number(window.winId());
    return WaitUntil([&] {
        if (!window.isActive())
            window.requestActivate();
        return window.isActive()
            && RunToEnd(QStringLiteral(OSTREL_XDOTOOL), { QStringLiteral("getactivewindow") }) == id;
    });
}

// The key events of the window that came from the window system, as they
// came (an application-wide filter installed last sees them first): how
// many presses, whether the last was a release, and when the last came.
class WindowKeyEvents : public QObject {
public:
    WindowKeyEvents(QWindow& window, int key)
        : m_window(&window)
        , m_key(key)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            && event->spontaneous() && static_cast<QKeyEvent*>(event)->key() == m_key) {
            presses += event->type() == QEvent::KeyPress ? 1 : 0;
            released = event->type() == QEvent::KeyRelease;
            last = std::chrono::steady_clock::now();
        }
        return false;
    }

    int presses = 0;
    bool released = false;
    std::chrono::steady_clock::time_point last;

private:
    QPointer<QWindow> m_window;
    int m_key;
};

// Holds the key down for the time through XTest (an X key name: "Return",
// "Escape", "space"), the event loop running, and lets it go; true once the
// window had the release. The number of presses the window had, the
// server's repeats among them, goes to `presses`.
inline bool HoldKey(QWindow& window, const char* name, int key, std::chrono::milliseconds held, int& presses)
{
    WindowKeyEvents events(window, key);
    if (!XDoTool({ QStringLiteral("keydown"), QLatin1String(name) }))
        return false;
    const auto until = std::chrono::steady_clock::now() + held;
    WaitUntil([&] { return std::chrono::steady_clock::now() >= until; }, static_cast<int>(held.count()) + 1000);
    // A repeat may arrive as a release and a press: the release is the last
    // once the events have stopped.
    const bool released = XDoTool({ QStringLiteral("keyup"), QLatin1String(name) }) && WaitUntil([&events] {
        return events.released && std::chrono::steady_clock::now() - events.last > std::chrono::milliseconds(200);
    });
    presses = events.presses;
    return released;
}

} // namespace ostrel::test
