/*
 * Compares, matches and searches 8-bit text in place, without building upper-cased copies: Upper
 * folds one character at a time as the loops reach it. CompareNatural walks both texts together
 * and hands digit runs to DigitRun and CompareNumbers, while WildcardMatch keeps one backtracking
 * point. StartsWith is the exception that compares bytes exactly.
 */
#include "core/text/TextMatch.h"

#include "core/text/StringUtils.h"

namespace {

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Length of the digit run at the start of the text.
std::size_t DigitRun(std::string_view text)
{
    std::size_t length = 0;
    while (length < text.size() && IsDigit(text[length]))
        ++length;
    return length;
}

// Compares two digit runs as numbers without converting them, so that runs
// of any length compare correctly.
int CompareNumbers(std::string_view a, std::string_view b)
{
    // One digit is always left, so "00" and "0" both become "0" and compare equal.
    while (a.size() > 1 && a.front() == '0')
        a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0')
        b.remove_prefix(1);
    // Without leading zeros the longer run is the larger number, and runs of equal length order
    // like text: "007" against "10" is 1 digit against 2, giving -1.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace

int CompareNaturalChars(const char* a, const char* b)
{
    return CompareNatural(a ? a : "", b ? b : "");
}

int CompareNatural(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        // Stops at a pair of digits even when they are equal, so that whole runs are compared.
        // Skipping the 2 of "21" and "201" would leave "1" against "01", which count as equal.
        while (i < a.size() && j < b.size() && Upper(a[i]) == Upper(b[j]) && !(IsDigit(a[i]) && IsDigit(b[j]))) {
            ++i;
            ++j;
        }
        if (i == a.size() || j == b.size())
            break;
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t runA = DigitRun(a.substr(i));
            const std::size_t runB = DigitRun(b.substr(j));
            const int order = CompareNumbers(a.substr(i, runA), b.substr(j, runB));
            if (order != 0)
                return order;
            i += runA;
            j += runB;
            continue;
        }
        // Compared as unsigned so that bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        return static_cast<unsigned char>(Upper(a[i])) < static_cast<unsigned char>(Upper(b[j])) ? -1 : 1;
    }
    if (i == a.size() && j == b.size())
        return 0;
    return i == a.size() ? -1 : 1;
}

bool WildcardMatch(std::string_view text, std::string_view pattern)
{
    // Greedy matching that backtracks to the last '*': linear in practice
    // and never exponential, with the same answers as the recursive form.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starText = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(text[t]))) {
            ++p;
            ++t;
        } else if (starPattern != std::string_view::npos) {
            // Lets the last '*' take one more character and retries what follows it. For "abcbd"
            // and "a*bd", the first "b" fails at "c", so the star grows to "bc" and "bd" then
            // matches. Earlier stars need no retry, as the last one can absorb any extra text.
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the text match nothing and are allowed; any other remainder
    // fails.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::size_t FindNoCase(std::string_view text, std::string_view upperPattern)
{
    if (upperPattern.size() > text.size())
        return std::string_view::npos;
    for (std::size_t start = 0; start + upperPattern.size() <= text.size(); ++start) {
        std::size_t k = 0;
        // Only the text is folded, so a lower-case letter in the pattern would never match. An
        // empty pattern is found at 0.
        while (k < upperPattern.size() && Upper(text[start + k]) == upperPattern[k])
            ++k;
        if (k == upperPattern.size())
            return start;
    }
    return std::string_view::npos;
}

bool ContainsNoCase(std::string_view text, std::string_view upperPattern)
{
    return FindNoCase(text, upperPattern) != std::string_view::npos;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    // Keeps the unsigned subtraction below from wrapping round.
    if (suffix.size() > text.size())
        return false;
    const std::string_view end = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (Upper(end[i]) != Upper(suffix[i]))
            return false;
    }
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr shortens the count to what the text holds, so a text shorter than the prefix simply
    // compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}
