#pragma once

#include <chrono>

class QTimer;

namespace ostrel::standin {

// The clock a server's deadlines run on: the steady clock, or for a test
// the steady clock run a whole number of times faster, its timers waiting
// the real time that makes its time pass; so that minutes of a slow client
// pass in seconds. Copies share their origin: a test paces its clients by
// a copy of the server's clock.
class ServerClock {
public:
    using Time = std::chrono::steady_clock::time_point;

    explicit ServerClock(int speed = 1);

    Time Now() const;
    // Starts the single-shot timer to fire once the clock shows `at` (at
    // once when it has passed).
    void StartTimer(QTimer& timer, Time at) const;

private:
    int m_speed;
    Time m_origin;
};

} // namespace ostrel::standin
