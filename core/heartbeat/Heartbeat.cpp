/*
 * Counts every registered counter down once per timer tick and runs those that are due. The
 * channel's publish time is reset before the walk, and HeartbeatNow returns it as long as a
 * channel exists; otherwise it reads the program clock.
 */
#include "core/heartbeat/Heartbeat.h"

#include "core/clock/ProgramClock.h"

#include <cmath>
#include <cstdlib>
#include <limits>

CHeartbeat::Counter::Counter(std::int32_t periodTicks)
    : countdown(periodTicks)
    , period(periodTicks)
{
    // A period of 5 starts at 1 to 5. Below 1 the modulo is skipped, as 0 would divide by zero.
    if (period >= 1)
        countdown = (std::rand() & 0x7FFF) % period + 1;
}

void CHeartbeat::Counter::SyncToClock(std::int32_t ratePerSecond)
{
    if (ratePerSecond == 0)
        return;
    const double x = HeartbeatNow() * ratePerSecond;
    // Rate 2 at 10.35 s: x is 20.7, its fraction 0.7 is 0.35 s, so the countdown is 3.
    countdown = static_cast<std::int32_t>((x - std::floor(x)) / ratePerSecond * 10.0);
}

CHeartbeat::Counter* CHeartbeat::Counter::FromSubscription(CListenerSubscription& subscription)
{
    return static_cast<Counter*>(Listener<CHeartbeat>::FromSubscription(subscription));
}

void CHeartbeat::Tick()
{
    CListenerChannel* channel = Listener<CHeartbeat>::Channel();
    if (!channel)
        return;
    channel->ResetPublishTime();
    channel->Walk(
        [](CListenerSubscription& subscription) {
            Counter* counter = Counter::FromSubscription(subscription);
            if (--counter->countdown < 1) {
                // Reloaded before the call, so that a countdown set inside OnHeartbeat is kept.
                counter->countdown = counter->period;
                counter->OnHeartbeat();
            }
        },
        [] { return true; });
}

double HeartbeatNow()
{
    if (CListenerChannel* channel = Listener<CHeartbeat>::Channel())
        return channel->PublishTime();
    return ProgramClockNow();
}

double AgeingClockNow()
{
    const double now = HeartbeatNow();
    return ProgramClockVouched() ? now : -std::numeric_limits<double>::infinity();
}

RunHeartbeatUntilShutdown::RunHeartbeatUntilShutdown()
{
    startTimer(CHeartbeat::kTickMilliseconds, Qt::CoarseTimer);
}

void RunHeartbeatUntilShutdown::timerEvent(QTimerEvent*)
{
    CHeartbeat::Tick();
}
