#pragma once

// Waiting for dialogs of the dialog framework to open and to go.

#include "tests/support/TestEnvironment.h"

#include <QLatin1String>
#include <QPointer>
#include <QQuickItem>
#include <QString>

namespace ostrel::test {

inline QQuickItem* FrameOf(QQuickItem* dialog)
{
    if (auto* variable = dialog->findChild<QQuickItem*>(QStringLiteral("dlgVariableSize")))
        return variable;
    return dialog->findChild<QQuickItem*>(QStringLiteral("dlgFixedSize"));
}

// The dialog has grown to its place.
inline bool WaitOpen(QQuickItem* dialog)
{
    QQuickItem* frame = FrameOf(dialog);
    return frame && WaitUntil([frame] {
        return frame->property("state").toString() == QLatin1String("expanded")
            && !frame->property("isTransitioning").toBool();
    });
}

inline bool WaitGone(const QPointer<QQuickItem>& dialog)
{
    return WaitUntil([&dialog] { return dialog.isNull(); });
}

// Closes the dialog through its frame, as the frame's buttons do (0
// accepts, anything else rejects), and waits until it has gone.
inline bool CloseThroughFrame(QQuickItem* dialog, int code)
{
    const QPointer<QQuickItem> closing(dialog);
    QQuickItem* frame = FrameOf(dialog);
    return frame && QMetaObject::invokeMethod(frame, code == 0 ? "accept" : "reject") && WaitGone(closing);
}

} // namespace ostrel::test
