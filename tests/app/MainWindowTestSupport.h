#pragma once

#include "app/Startup.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <functional>

namespace ostrel::test {

// Runs the program's main window and hands it to `onShown` once it exists;
// `onShown` ends the run.
inline int RunMainWindowWith(const std::function<void(QQuickWindow*)>& onShown, const CommandLine& commandLine = {})
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, onShown] {
        const auto windows = QGuiApplication::topLevelWindows();
        if (windows.isEmpty())
            return;
        poll->deleteLater();
        onShown(qobject_cast<QQuickWindow*>(windows.first()));
    });
    poll->start(10);
    return RunMainWindow(commandLine);
}

} // namespace ostrel::test
