#pragma once

// How long the event loop goes without a turn while a job runs on it.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>

// Nanoseconds the thread that made it has waited for a CPU so far, from
// the kernel's scheduler statistics; 0 where the kernel keeps none.
class RunQueueWait {
public:
    RunQueueWait()
        : m_stats(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC))
    { }
    ~RunQueueWait()
    {
        if (m_stats >= 0)
            ::close(m_stats);
    }
    RunQueueWait(const RunQueueWait&) = delete;
    RunQueueWait& operator=(const RunQueueWait&) = delete;

    std::int64_t Nanoseconds() const
    {
        char text[96] = {};
        if (m_stats < 0 || ::pread(m_stats, text, sizeof text - 1, 0) <= 0)
            return 0;
        long long running = 0;
        long long waiting = 0;
        return std::sscanf(text, "%lld %lld", &running, &waiting) == 2 ? waiting : 0;
    }

private:
    int m_stats;
};

// Runs the event loop until `done`, turning at least every millisecond;
// the longest time between two turns, less the time the thread waited for
// a CPU that other programs held (raw, that wait is included).
struct LoopGaps {
    double largest = 0;
    double largestRaw = 0;
};
inline LoopGaps RunUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QElapsedTimer sinceTurn;
    const RunQueueWait runQueue;
    std::int64_t waitAtTurn = runQueue.Nanoseconds();
    LoopGaps gaps;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto elapsed = static_cast<double>(sinceTurn.nsecsElapsed());
        const std::int64_t wait = runQueue.Nanoseconds();
        gaps.largestRaw = std::max(gaps.largestRaw, elapsed / 1e6);
        gaps.largest = std::max(gaps.largest, (elapsed - static_cast<double>(wait - waitAtTurn)) / 1e6);
        sinceTurn.restart();
        waitAtTurn = wait;
        if (done())
            loop.quit();
    });
    sinceTurn.start();
    tick.start();
    loop.exec();
    return gaps;
}
