#pragma once

#include <string>

// Times in XML files, as UTC "2020-02-29T12:00:00Z".

// A time in seconds since 1970, to the millisecond: whole seconds without a
// fraction, others with three digits ("2020-02-29T12:00:00.250Z").
std::string FormatXmlTime(double seconds);

// Seconds since 1970 of "%d-%d-%dT%d:%d:%d" (or a blank for the "T"), with
// an optional fraction of the second and an optional zone: "Z", "+hh:mm",
// "-hh:mm", "+hhmm" or "+hh" (the time is local to that zone); without a
// zone the time is UTC. 0 unless all six numbers are there and name a real
// date and time of day (second 60 is a leap second) in a zone within
// +-14:00.
double ParseXmlTime(const std::string& text);
