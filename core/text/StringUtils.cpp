/*
 * Formats printf-style text and makes small edits to 8-bit strings: case, trimming, path
 * extensions, UTF-8 cuts and hexadecimal digits. The variadic functions collect their arguments
 * and hand them to FormatStringV, the one place that sets the decimal point and the length limit.
 * ToLowerCopy and TrimmedCopy run the in-place function on a fresh string, so both forms follow
 * the same rules.
 */
#include "core/text/StringUtils.h"

#include "core/text/CNumericLocale.h"
#include "shell/MessageBoxes.h"

#include <algorithm>
#include <cstdio>

std::string FormatStringV(const char* format, va_list args)
{
    // Must stay alive across the vsnprintf call, which takes its decimal point from the numeric
    // locale.
    const ScopedCNumericLocale numbersWithAPoint;
    char buffer[kMaxFormattedLength + 1];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0)
        return {};
    // vsnprintf returns the length the whole output would have had: for 1500 characters the buffer
    // holds 999 and a terminator, so the smaller value keeps the copy inside it.
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), kMaxFormattedLength));
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

void AppendFormat(std::string& text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    text += FormatStringV(format, args);
    va_end(args);
}

int FormatMessageBox(VT_HWND window, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    MessageBoxInfoStr(window, "Message", text);
    return 0;
}

std::string ChangeExtension(std::string_view path, std::string_view extension)
{
    const auto dot = path.find_last_of('.');
    const auto separator = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder name: "maps.v2/list" has no extension,
    // so "txt" gives "maps.v2/list.txt".
    const bool hasExtension = dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator);

    std::string result { hasExtension ? path.substr(0, dot) : path };
    if (extension.empty() || extension.front() != '.')
        result += '.';
    result += extension;
    return result;
}

void ClearString(std::string& text)
{
    text.clear();
}

void MakeUpper(std::string& text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

void MakeLower(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

std::string ToLowerCopy(std::string_view text)
{
    std::string copy(text);
    MakeLower(copy);
    return copy;
}

std::string TrimmedCopy(std::string_view text)
{
    std::string copy(text);
    TrimWhitespace(copy);
    return copy;
}

std::string AppendChar(std::string_view text, char c)
{
    std::string copy(text);
    copy += c;
    return copy;
}

const char* PluralSuffix(long long count)
{
    return count == 1 ? "" : "s";
}

void TrimWhitespace(std::string& text)
{
    constexpr std::string_view kWhitespace = " \t\n\r";
    const auto last = text.find_last_not_of(kWhitespace);
    // Blank text has no last character to keep and is erased from 0; the second erase then works
    // on an empty string and changes nothing.
    text.erase(last == std::string::npos ? 0 : last + 1);
    text.erase(0, text.find_first_not_of(kWhitespace));
}

void CutUtf8(std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return;
    const auto continues = [&text](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    // A character is at most four bytes: back over at most three
    // continuation bytes (10xxxxxx) to the byte that leads them. Bytes that
    // are not UTF-8 are cut where asked.
    std::size_t end = maxBytes;
    // With the bytes 61 C3 A9 and a limit of 2, the first byte to drop is A9, a continuation; one
    // step back reaches C3, so only 61 is kept.
    for (int i = 0; i < 3 && end > 0 && continues(end); ++i)
        --end;
    text.resize(continues(end) ? maxBytes : end);
}

namespace {

bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::size_t Utf8CharacterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !IsUtf8Continuation(c); }));
}

void KeepUtf8Characters(std::string& text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The counter moves on lead bytes only. For 61 C3 A9 62 and a count of 2, the third lead
        // byte is at 3, so three bytes stay; shorter text runs off the loop unchanged.
        if (!IsUtf8Continuation(text[at]) && characters++ == count) {
            text.resize(at);
            return;
        }
    }
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}
