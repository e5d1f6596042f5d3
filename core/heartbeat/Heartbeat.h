#pragma once

#include "core/channels/Listener.h"

#include <QObject>

#include <cstdint>

// The program's periodic driver: every 100 ms tick counts down each
// registered counter and runs those whose time has come. Its channel is the
// list of counters.
class CHeartbeat {
public:
    static constexpr int kTickMilliseconds = 100;

    // A periodic task, run every `period` ticks (every tick when the period
    // is below 1). Counters of one period are spread over its ticks by a
    // random first phase. Only counters may subscribe to CHeartbeat.
    class Counter : public Listener<CHeartbeat> {
    public:
        explicit Counter(std::int32_t period);

        void OnUpdate(CHeartbeat&) final { }
        virtual void OnHeartbeat() = 0;

        // Sets the countdown to the whole tenths of a second that have passed
        // on the program clock since its last whole multiple of 1/rate
        // seconds (at such a multiple the counter runs on the next tick).
        // Rate 0 does nothing.
        void SyncToClock(std::int32_t ratePerSecond);

        // The counter whose subscription this is.
        static Counter* FromSubscription(CListenerSubscription& subscription);

        std::int32_t countdown;
        std::int32_t period;

    protected:
        ~Counter() = default;
    };

    // One tick over all counters.
    static void Tick();
};

// The program clock in seconds: read once per tick while counters exist,
// on every call otherwise.
double HeartbeatNow();

// HeartbeatNow for telling what is old enough to go (a tombstone kept for
// a time): minus infinity, so that nothing is, while the program clock
// cannot be vouched for.
double AgeingClockNow();

// Drives the heartbeat from a coarse 100 ms timer while it lives.
class RunHeartbeatUntilShutdown : public QObject {
    Q_OBJECT
public:
    RunHeartbeatUntilShutdown();

protected:
    void timerEvent(QTimerEvent* event) override;
};
