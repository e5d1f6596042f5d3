#pragma once

#include <string>

// Wall clock in seconds since 1970-01-01 UTC, with millisecond resolution.
double NowSeconds();

// Seconds of real time since an arbitrary start, counting the time the
// computer was suspended; no setting of the wall clock moves it.
double ElapsedSeconds();

// The local calendar date of a moment (seconds since the epoch) as text,
// for example "Sat Dec 12 2026"; empty for a moment that is no number or
// lies more than a million years away.
std::string FormatDate(double seconds);

// Seconds since the epoch at 00:00 UTC of the given day; NaN when the
// year, month and day do not name a real date.
double DateToSeconds(int year, int month, int day);
