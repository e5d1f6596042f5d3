#pragma once

#include <vector>

// One line of a connection's sentence filter: a verdict and an address
// pattern of up to six characters in which '?' matches any character.
struct NMEAFilterEntry {
    char accept = 0;
    char pattern[7] = {};
};
static_assert(sizeof(NMEAFilterEntry) == 8);

using NMEAFilter = std::vector<NMEAFilterEntry>;

// Appends the entry of a configuration line such as "Accept GPRMC",
// "allow ??RMC", "Reject GP" or "A VD*": a first word beginning with 'A' or
// 'a' accepts, any other rejects; the pattern ends at the line's end, at
// '*' or after six characters.
void AddNMEAFilter(NMEAFilter& filter, const char* line);

// Runs `verdict` through the entries in order: an entry whose verdict
// differs and whose pattern matches the start of the text after the start
// character sets the verdict, so the last matching entry decides.
void ApplyNMEAFilter(const NMEAFilter& filter, const char* sentence, bool& verdict);
