#include "instruments/sentences/NMEAFilter.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool PatternMatches(const char* pattern, const char* address)
{
    // An empty pattern skips the loop and matches every address.
    for (; *pattern; ++pattern, ++address) {
        if (*address == '\0')
            return false;
        if (*pattern != '?' && *pattern != *address)
            return false;
    }
    return true;
}

} // namespace

void AddNMEAFilter(NMEAFilter& filter, const char* line)
{
    NMEAFilterEntry& entry = filter.emplace_back();
    const char* p = line;
    while (IsBlank(*p))
        ++p;
    entry.accept = (*p == 'A' || *p == 'a') ? 1 : 0;
    while (*p && !IsBlank(*p))
        ++p;
    while (IsBlank(*p))
        ++p;
    // Six at most, so the seventh character stays the NUL that PatternMatches stops at.
    for (int i = 0; i < 6 && *p && *p != '*' && !IsBlank(*p); ++i)
        entry.pattern[i] = *p++;
}

void ApplyNMEAFilter(const NMEAFilter& filter, const char* sentence, bool& verdict)
{
    if (*sentence == '\0')
        return;
    const char* address = sentence + 1;
    for (const NMEAFilterEntry& entry : filter) {
        const bool accepts = entry.accept != 0;
        if (accepts != verdict && PatternMatches(entry.pattern, address))
            verdict = accepts;
    }
}
