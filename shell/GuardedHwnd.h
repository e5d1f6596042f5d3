#pragma once

#include "shell/VtHwnd.h"

#include <QObject>
#include <QPointer>

// A window handle kept over a wait (a request, a question, a sign-in): the
// item is watched, and once it was destroyed the handle has no item, so
// that what opens for it then opens at the main window.
class GuardedHwnd {
public:
    GuardedHwnd() = default;
    // Implicit: wherever a handle is kept, a guarded one may be.
    GuardedHwnd(const VT_HWND& hwnd) // NOLINT(google-explicit-constructor)
        : m_item(hwnd.item)
        , m_x(hwnd.x)
        , m_y(hwnd.y)
    { }

    // The handle as it was given; without an item once the item went.
    VT_HWND Get() const { return m_item ? VT_HWND { m_item.data(), m_x, m_y } : VT_HWND {}; }

private:
    QPointer<QObject> m_item;
    double m_x = 0.0;
    double m_y = 0.0;
};
