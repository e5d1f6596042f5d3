#pragma once

#include <QtGlobal>

#include <chrono>
#include <deque>

namespace ostrel::standin {

// The bytes that one direction of a connection moved over the last window
// of time, so that a client is judged by its recent rate: bytes that a
// kernel's buffers took at the start count for one window only. They are
// kept in slots of a sixteenth of the window, each counted as of its start.
class RateWindow {
public:
    using Time = std::chrono::steady_clock::time_point;

    // Counts from `at` afresh, over windows of this length.
    void Start(Time at, std::chrono::nanoseconds window);
    void Add(Time at, qint64 bytes);
    // The first time, from one window after the start on, at which the
    // bytes of the window before it fall short of `least` if no more come
    // (Time::max() when `least` is none).
    Time FallsShort(qint64 least) const;

private:
    struct Slot {
        Time start;
        qint64 bytes = 0;
    };

    static constexpr int kSlots = 16;

    Time m_start;
    std::chrono::nanoseconds m_window {};
    std::deque<Slot> m_slots;
};

} // namespace ostrel::standin
