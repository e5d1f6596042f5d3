#pragma once

// What the cloud sync tests share: the account they sign in with and the
// program clock they set.

#include "core/clock/ProgramClock.h"
#include "core/heartbeat/Heartbeat.h"

namespace ostrel::test {

inline constexpr double kStart = 1'750'000'000.0;
inline constexpr char kIdentity[] = "skipper@example.org";
inline constexpr char kPassword[] = "correct horse";

// The wall clock of the tests, for SetWallClockSource; SetClock moves it
// and the program clock with it.
inline double g_clock = kStart;
inline double TestClock()
{
    return g_clock;
}

inline void SetClock(double seconds)
{
    g_clock = seconds;
    CHeartbeat::Tick();
}

} // namespace ostrel::test
