#pragma once

#include <QObject>
#include <QPointer>

// The user-interface item that owns an asynchronous interaction, and the
// point in that item's coordinates where pop-ups opened for it appear.
// The point (0, 0) means no point.
//
// The item is guarded: once it was destroyed, every copy of the handle,
// wherever it is kept, has no item, and what opens for a handle without an
// item opens at the main window. User-interface thread only.
struct VT_HWND {
    QPointer<QObject> item;
    double x = 0.0;
    double y = 0.0;
};
