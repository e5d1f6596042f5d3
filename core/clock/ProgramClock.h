#pragma once

#include <cmath>
#include <cstdint>

// The program clock: the wall clock plus an offset that shifts it to GPS
// time once fixes agree on it. Seconds since 1970-01-01 UTC.
//
// It runs on one of three: the wall clock alone; the GPS time of day that
// GGA fixes agree on, dated from the wall clock; or the GPS time that RMC
// fixes (or the location service) agree on. Every reading compares the wall
// clock with the monotonic clock. A step of the wall clock (the computer's
// clock set while the program runs) is taken back into the offset at once
// while the program clock runs on GPS time, so that it goes on without a
// jump; on the wall clock alone it follows the new setting, and on a GPS
// time of day it follows the new setting's date, unless that is no
// possible date (then it goes on with the date it had).

double ProgramClockNow();

// The wall clock alone, from the installed source.
double WallClockNow();

double ProgramClockOffset();
// Runs the program clock `seconds` ahead of the wall clock, as on a GPS time
// (0: on the wall clock alone), and forgets every time not yet agreed on.
void SetProgramClockOffset(double seconds);

// How far apart the offsets of fixes that agree on one GPS time may lie,
// seconds: the whole second an RMC drops and what a buffering link holds
// sentences back.
inline constexpr double kGPSTimeTolerance = 3.0;
// The fewest fixes of a source that agree on a GPS time the clock takes.
inline constexpr int kAgreeingGPSFixes = 3;

// No true time lies before this: a wall clock earlier is a computer that
// lost its time (one without a clock of its own starts in 1970 or 2000), a
// GPS time earlier a receiver that lost its date or its week count.
inline constexpr double kEarliestTrueTime = 1451606400.0; // 2016-01-01 UTC
// Nor after this, the last day an RMC's two-digit year can name: a wall
// clock later was set wrong.
inline constexpr double kLatestTrueTime = 3471292800.0; // 2080-01-01 UTC

// Who offers times to the program clock: a data connection, by the run
// serial it was given (kNoTimeSource for sentences of none). Each source
// has one vote, however often it sends.
using TimeSource = std::uint64_t;
inline constexpr TimeSource kNoTimeSource = 0;

// How the program clock takes the times of fixes. Each fix gives an offset,
// its GPS time less the monotonic time it came, to its source. A source's
// recent fixes are those of its last ten moments (fixes that came within
// half a second of the first of them, a burst among them, share one), none
// older than three minutes: so a receiver sending one fix in 10 s or a link
// flushing every 11 s votes with as many fixes as a 1 Hz receiver does.
// A source votes for the offset that more than half its recent fixes, at
// least kAgreeingGPSFixes that came over more than 1.5 s, agree on within
// kGPSTimeTolerance (the median of its moments, each by its newest fix, as
// a link only holds fixes back); while the clock runs on a time two of its
// fixes in five still agree with, it votes for that. The clock takes the
// time that more sources vote for than dispute it (a source without a vote
// disputes a time its fixes do not back), the latest of the votes for it;
// on a tie, the one it runs on, else the one the wall clock agrees with.
// Times before kEarliestTrueTime or from kLatestTrueTime on never count.

// The time of an event or a fix that has none: no time at all.
inline constexpr double kNoTime = 0.0;
inline bool IsKnownTime(double seconds)
{
    return seconds > kNoTime && std::isfinite(seconds);
}

// Whether the program clock can be vouched for: it runs on GPS time that
// fixes agreed on, on a GPS time of day dated from a possible date, or on a
// wall clock of a possible date that two sources in five, if any sent a
// time, back.
bool ProgramClockVouched();

// A reading of the program clock when the clock can be vouched for, else
// kNoTime.
double VouchedClockTime(double programClockReading);

// The time a fix of `source` carries. Its GPS time is offered to the
// program clock and carried when the clock agrees with it; a fix whose GPS
// time the clock does not agree with carries none. A fix without a GPS
// time (kNoTime), or with one that is no possible time, carries the time it
// came, a reading of the program clock, when the clock can be vouched for.
double FixTimeOf(double gpsTime, double came, TimeSource source);

// The time a fix of `source` with only a UTC time of day (a GGA's, seconds
// since midnight) carries. The time of day is offered to the program
// clock, which may correct its own time within the day by it but never its
// date; the fix carries it, dated from the program clock, when the clock
// runs on the time of day it agrees with and has a date it can vouch for.
double FixTimeOfDay(double secondsOfDay, TimeSource source);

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
