#pragma once

#include <cmath>

// The program clock: the wall clock plus an offset that shifts it to GPS
// time once fixes agree on it. Seconds since 1970-01-01 UTC.
//
// Every reading compares the wall clock with the monotonic clock. A step of
// the wall clock (the computer's clock set while the program runs) is taken
// back into the offset at once while the program clock runs on GPS time, so
// that it goes on without a jump; on the wall clock alone it follows the
// new setting.

double ProgramClockNow();

// The wall clock alone, from the installed source.
double WallClockNow();

double ProgramClockOffset();
// Runs the program clock `seconds` ahead of the wall clock, as on a GPS time
// (0: on the wall clock alone), and forgets any GPS time not yet agreed on.
void SetProgramClockOffset(double seconds);

// The most one fix may move the program clock, seconds: more than the
// whole second an RMC drops and the delay of a slow link.
inline constexpr double kGPSClockStep = 5.0;
// Fixes that must agree on a GPS time farther off than that before the
// clock takes it.
inline constexpr int kAgreeingGPSFixes = 3;

// No true time lies before this: a wall clock earlier is a computer that
// lost its time (one without a clock of its own starts in 1970 or 2000), a
// GPS time earlier a receiver that lost its date or its week count.
inline constexpr double kEarliestTrueTime = 1451606400.0; // 2016-01-01 UTC

// Offers the GPS time of a fix (seconds since 1970) to the program clock.
// A time within kGPSClockStep of the program clock is taken at once. One
// farther off is taken once kAgreeingGPSFixes fixes agreed on it more than
// fixes confirmed the program clock meanwhile: fixes that count lie a
// second apart in real (monotonic) time and are as far apart as their own
// times say, so that no burst of sentences and no one sentence now and
// then throws the clock. Times before kEarliestTrueTime never count. True
// when the program clock now runs on the offered time, so that the fix may
// carry it.
bool FollowGPSTime(double gpsTime);

// Whether the program clock can be vouched for: it runs on GPS time that
// fixes agreed on, or on a wall clock of a possible date that no GPS time
// contradicts.
bool ProgramClockVouched();

// The time of an event or a fix that has none: no time at all.
inline constexpr double kNoTime = 0.0;
inline bool IsKnownTime(double seconds)
{
    return seconds > kNoTime && std::isfinite(seconds);
}

// A reading of the program clock when the clock can be vouched for, else
// kNoTime.
double VouchedClockTime(double programClockReading);

// Seconds on a clock that only runs forward, at the pace of real time (the
// time the computer sleeps included): no GPS time and no setting of the
// computer's clock moves it. Its zero is arbitrary, so it measures ages and
// time-outs, never dates.
double MonotonicNow();

// Where the wall clock and the monotonic clock are read; tests install
// their own. nullptr restores the system's clocks. A new source is a new
// clock: no step is seen between the old one and it.
using WallClockSource = double (*)();
void SetWallClockSource(WallClockSource source);
using MonotonicClockSource = double (*)();
void SetMonotonicClockSource(MonotonicClockSource source);
