#pragma once

// The program clock: the wall clock plus an offset that shifts it to GPS
// time once a fix has arrived. Seconds since 1970-01-01 UTC.

double ProgramClockNow();

// The wall clock alone, from the installed source.
double WallClockNow();

double ProgramClockOffset();
void SetProgramClockOffset(double seconds);

// Where the wall clock is read; tests install their own. nullptr restores
// the system clock.
using WallClockSource = double (*)();
void SetWallClockSource(WallClockSource source);
