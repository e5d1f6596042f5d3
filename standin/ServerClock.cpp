#include "standin/ServerClock.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace ostrel::standin {

struct ServerClock::ManualState {
    struct Waiting {
        // The timers belong to connections, which go.
        QPointer<QTimer> timer;
        Time at;
    };

    // Afterwards no timer that has gone, nor this one, waits.
    void Forget(QTimer& timer)
    {
        std::erase_if(timers, [&timer](const Waiting& waiting) { return !waiting.timer || waiting.timer == &timer; });
    }

    Time now;
    std::vector<Waiting> timers;
};

ServerClock ServerClock::Manual()
{
    ServerClock clock;
    clock.m_manual = std::make_shared<ManualState>();
    return clock;
}

ServerClock::Time ServerClock::Now() const
{
    return m_manual ? m_manual->now : std::chrono::steady_clock::now();
}

void ServerClock::StartTimer(QTimer& timer, Time at) const
{
    using namespace std::chrono;
    if (!m_manual) {
        timer.start(std::max(ceil<milliseconds>(at - Now()), milliseconds(0)));
        return;
    }
    // A firing that Advance asked for and the event loop has not delivered
    // yet was for the time before.
    timer.stop();
    m_manual->Forget(timer);
    m_manual->timers.push_back({ &timer, at });
}

void ServerClock::StopTimer(QTimer& timer) const
{
    timer.stop();
    if (m_manual)
        m_manual->Forget(timer);
}

void ServerClock::Advance(std::chrono::nanoseconds by) const
{
    Q_ASSERT(m_manual);
    if (!m_manual)
        return;
    m_manual->now += by;
    auto& timers = m_manual->timers;
    const auto due = std::stable_partition(timers.begin(), timers.end(),
        [now = m_manual->now](const ManualState::Waiting& waiting) { return waiting.timer && waiting.at > now; });
    std::stable_sort(due, timers.end(),
        [](const ManualState::Waiting& one, const ManualState::Waiting& other) { return one.at < other.at; });
    for (auto firing = due; firing != timers.end(); ++firing) {
        if (firing->timer)
            firing->timer->start(0);
    }
    timers.erase(due, timers.end());
}

} // namespace ostrel::standin
