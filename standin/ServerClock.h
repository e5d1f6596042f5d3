#pragma once

#include <chrono>
#include <memory>

class QTimer;

namespace ostrel::standin {

// The clock a server's deadlines run on: the steady clock, or for a test a
// clock that stands still until the test moves it on, so that the minutes
// a slow client takes pass in as many steps as the test makes, however
// long each takes in real time. Copies share their time and timers: a test
// paces its clients by a copy of the server's clock.
class ServerClock {
public:
    using Time = std::chrono::steady_clock::time_point;

    // The steady clock.
    ServerClock() = default;
    // A clock that shows its start until Advance moves it on.
    static ServerClock Manual();

    Time Now() const;
    // Starts the single-shot timer to fire once the clock shows `at` (at
    // once when it has passed); on a manual clock, once Advance reaches it.
    void StartTimer(QTimer& timer, Time at) const;
    void StopTimer(QTimer& timer) const;
    // Moves a manual clock on, and fires from the event loop every timer
    // that is due by then.
    void Advance(std::chrono::nanoseconds by) const;

private:
    // The time of a manual clock and its timers that have not fired.
    struct ManualState;

    std::shared_ptr<ManualState> m_manual;
};

} // namespace ostrel::standin
