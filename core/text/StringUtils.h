#pragma once

#include "shell/VtHwnd.h"

#include <cstdarg>
#include <string>
#include <string_view>

#define OSTREL_PRINTF(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))

// printf-style formatting into 8-bit strings. One call produces at most
// kMaxFormattedLength characters; longer output is cut there. Numbers are
// written with '.' as the decimal point whatever the process locale, so
// files and sentences read back the same everywhere.
inline constexpr std::size_t kMaxFormattedLength = 999;

std::string FormatString(const char* format, ...) OSTREL_PRINTF(1, 2);
std::string FormatStringV(const char* format, va_list args) OSTREL_PRINTF(1, 0);
void AppendFormat(std::string& text, const char* format, ...) OSTREL_PRINTF(2, 3);

// Formats a text and shows it in an information message box titled
// "Message". Returns 0.
int FormatMessageBox(VT_HWND window, const char* format, ...) OSTREL_PRINTF(2, 3);

// The path with its extension replaced. The extension starts at the last
// '.' after the last folder separator; a path without one is taken whole.
std::string ChangeExtension(std::string_view path, std::string_view extension);

void ClearString(std::string& text);

// Upper-cases the ASCII letters in place.
void MakeUpper(std::string& text);

// Lower-cases the ASCII letters in place, or in a copy.
void MakeLower(std::string& text);
std::string ToLowerCopy(std::string_view text);

// Removes spaces, tabs, LF and CR from both ends, in place.
void TrimWhitespace(std::string& text);

// Cuts the text to at most `maxBytes` bytes without splitting a UTF-8
// character: the continuation bytes at the cut go with the byte that
// leads them.
void CutUtf8(std::string& text, std::size_t maxBytes);
// The characters of UTF-8 text: its bytes that do not continue a character.
std::size_t Utf8CharacterCount(std::string_view text);
// Keeps the first `count` characters of UTF-8 text.
void KeepUtf8Characters(std::string& text, std::size_t count);

// A copy without spaces, tabs, LF and CR at either end.
std::string TrimmedCopy(std::string_view text);

// A copy of the text with one character appended.
std::string AppendChar(std::string_view text, char c);

// "" for one, "s" for any other count.
const char* PluralSuffix(long long count);

// True for a decimal digit.
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True for a hexadecimal digit of either case.
bool IsHexDigit(char c);

// The value of a hexadecimal digit of either case; 0 for any other character.
int HexDigitValue(char c);
