#pragma once

#include "app/Startup.h"
#include "tests/support/TestEnvironment.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace ostrel::test {

// Runs the program's main window and hands it to `onShown` once it exists;
// `onShown` ends the run. The poll stops before `onShown` runs and goes with
// the run, so that it never hands a later run's window to this one.
inline int RunMainWindowWith(const std::function<void(QQuickWindow*)>& onShown, const CommandLine& commandLine = {})
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&poll, &onShown] {
        const auto windows = QGuiApplication::topLevelWindows();
        if (windows.isEmpty())
            return;
        poll.stop();
        onShown(qobject_cast<QQuickWindow*>(windows.first()));
    });
    poll.start(10);
    return RunMainWindow(commandLine);
}

// The text a dialog's QML shows in the item of that name.
inline QString ShownText(QQuickItem* dialog, const char* name)
{
    auto* item = dialog->findChild<QQuickItem*>(name);
    return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
}

// Clicks the item of that name in a fixed-size dialog as a user would,
// once the dialog has opened.
inline void ClickDialogItem(QQuickWindow* window, QQuickItem* dialog, const char* name)
{
    auto* item = dialog->findChild<QQuickItem*>(name);
    auto* frame = dialog->findChild<QQuickItem*>("dlgFixedSize");
    ASSERT_NE(item, nullptr) << name;
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitUntil([item, frame] {
        return item->width() > 0 && item->height() > 0 && !frame->property("isTransitioning").toBool();
    }));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace ostrel::test
