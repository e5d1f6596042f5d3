#pragma once

#include <string>

// Times in XML files, as UTC "2020-02-29T12:00:00Z".

// Whole seconds (the fraction dropped) of a time in seconds since 1970.
std::string FormatXmlTime(double seconds);

// Seconds since 1970 of "%d-%d-%dT%d:%d:%d" (UTC); a fraction and a zone
// suffix are ignored. 0 unless all six numbers are there and name a real
// date.
double ParseXmlTime(const std::string& text);
