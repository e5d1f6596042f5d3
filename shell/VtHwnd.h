#pragma once

class QObject;

// The user-interface item that owns an asynchronous interaction, and the
// point in that item's coordinates where pop-ups opened for it appear.
// The point (0, 0) means no point.
struct VT_HWND {
    QObject* item = nullptr;
    double x = 0.0;
    double y = 0.0;
};
