#include "standin/RateWindow.h"

#include <algorithm>

namespace ostrel::standin {

void RateWindow::Start(Time at, std::chrono::nanoseconds window)
{
    m_start = at;
    m_window = window;
    m_slots.clear();
}

void RateWindow::Add(Time at, qint64 bytes)
{
    if (bytes <= 0)
        return;
    // A slot that no window from now on holds is forgotten.
    while (!m_slots.empty() && m_slots.front().start + m_window <= at)
        m_slots.pop_front();
    if (m_slots.empty() || at - m_slots.back().start >= m_window / kSlots)
        m_slots.push_back({ at, 0 });
    m_slots.back().bytes += bytes;
}

RateWindow::Time RateWindow::FallsShort(qint64 least) const
{
    if (least <= 0)
        return Time::max();
    qint64 held = 0;
    for (const Slot& slot : m_slots)
        held += slot.bytes;
    // The window holds the slots that have not left it yet: they leave in
    // the order they came, each one window after its start.
    Time at = m_start + m_window;
    for (const Slot& slot : m_slots) {
        if (held < least)
            break;
        held -= slot.bytes;
        at = std::max(at, slot.start + m_window);
    }
    return at;
}

} // namespace ostrel::standin
