#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Comparisons and searches on 8-bit text. Case is ignored for ASCII letters
// only; other bytes compare as they are.

// Natural order ignoring case: where both texts have a digit at the first
// difference, the digit runs compare as numbers (of any length), and equal
// numbers are skipped. -1, 0 or 1.
int CompareNaturalChars(const char* a, const char* b);
int CompareNatural(std::string_view a, std::string_view b);

// '?' matches one character, '*' any run of characters (including none);
// everything else matches ignoring case.
bool WildcardMatch(std::string_view text, std::string_view pattern);

// The position of the pattern in the text, or npos. The pattern is given in
// upper case; a lower-case letter of the text matches its upper-case letter.
std::size_t FindNoCase(std::string_view text, std::string_view upperPattern);
bool ContainsNoCase(std::string_view text, std::string_view upperPattern);

bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// Case-sensitive; true for an empty prefix.
bool StartsWith(std::string_view text, std::string_view prefix);
