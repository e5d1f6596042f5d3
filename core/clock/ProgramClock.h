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

// How far apart the offsets of fixes that agree on one GPS time may lie,
// seconds: the whole second an RMC drops and what a buffering link holds
// sentences back.
inline constexpr double kGPSTimeTolerance = 3.0;
// The fewest fixes that agree on a GPS time the clock takes.
inline constexpr int kAgreeingGPSFixes = 3;

// No true time lies before this: a wall clock earlier is a computer that
// lost its time (one without a clock of its own starts in 1970 or 2000), a
// GPS time earlier a receiver that lost its date or its week count.
inline constexpr double kEarliestTrueTime = 1451606400.0; // 2016-01-01 UTC

// Offers the GPS time of a fix (seconds since 1970) to the program clock.
// Each fix gives an offset, its GPS time less the monotonic time it came;
// the fixes of the last few seconds vote with them. The clock takes a GPS
// time only when more than half of them, at least kAgreeingGPSFixes and
// not all of one burst, agree on its offset within kGPSTimeTolerance, and
// then runs on their median. It keeps the GPS time it runs on while two
// fixes in five still agree with it, so that another needs clearly more
// fixes than the real GPS to win. Times before kEarliestTrueTime never
// count. True when the fix agrees with a program clock that can be
// vouched for, so that it may carry its time.
bool FollowGPSTime(double gpsTime);

// Whether the program clock can be vouched for: it runs on GPS time that
// fixes agreed on, or on a wall clock of a possible date that two fixes in
// five of the last few seconds, if any came, agree with.
bool ProgramClockVouched();

// The time nearest `near` at the UTC time of day `secondsOfDay`: a time of
// day dated from a clock, across midnight too.
double NearestTimeOfDay(double secondsOfDay, double near);

// The time of an event or a fix that has none: no time at all.
inline constexpr double kNoTime = 0.0;
inline bool IsKnownTime(double seconds)
{
    return seconds > kNoTime && std::isfinite(seconds);
}

// A reading of the program clock when the clock can be vouched for, else
// kNoTime.
double VouchedClockTime(double programClockReading);

// The time a fix carries. Its GPS time is offered to the program clock and
// carried when the clock agrees with it; a fix whose GPS time the clock
// does not agree with carries none. A fix without a GPS time (kNoTime), or
// with one before kEarliestTrueTime, carries the time it came, a reading of
// the program clock, when the clock can be vouched for.
double FixTimeOf(double gpsTime, double came);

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
