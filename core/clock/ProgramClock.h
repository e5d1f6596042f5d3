#pragma once

// The program clock: the wall clock plus an offset that shifts it to GPS
// time once fixes agree on it. Seconds since 1970-01-01 UTC.

double ProgramClockNow();

// The wall clock alone, from the installed source.
double WallClockNow();

double ProgramClockOffset();
// Sets the offset and forgets any GPS time not yet agreed on.
void SetProgramClockOffset(double seconds);

// The most one fix may move the program clock, seconds: more than the
// whole second an RMC drops and the delay of a slow link.
inline constexpr double kGPSClockStep = 5.0;
// Fixes in a row that must agree on a GPS time farther off than that
// before the clock takes it.
inline constexpr int kAgreeingGPSFixes = 3;

// Offers the GPS time of a fix (seconds since 1970) to the program clock.
// A time within kGPSClockStep of the program clock is taken at once; one
// farther off only once kAgreeingGPSFixes fixes in a row agreed on it,
// each within kGPSClockStep of the one before (measured against the wall
// clock), so that no one sentence throws the clock. Times before 2000 are
// no GPS time (a receiver without its date) and never count. True when the
// program clock now runs on the offered time, so that the fix may carry it.
bool FollowGPSTime(double gpsTime);

// Seconds on a clock that only runs forward, at the pace of real time: no
// GPS time and no setting of the computer's clock moves it. Its zero is
// arbitrary, so it measures ages and time-outs, never dates.
double MonotonicNow();

// Where the wall clock and the monotonic clock are read; tests install
// their own. nullptr restores the system's clocks.
using WallClockSource = double (*)();
void SetWallClockSource(WallClockSource source);
using MonotonicClockSource = double (*)();
void SetMonotonicClockSource(MonotonicClockSource source);
