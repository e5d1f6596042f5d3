/*
 * Reads a number from the start of a text as far as a grammar allows and reports how many
 * characters it took, blanks and sign included. Both overloads take the sign first, collect an
 * unsigned magnitude and apply the sign last. Without a number they return a default result and
 * leave the value untouched. A number out of range is still consumed whole, flagged, and replaced
 * by the nearest limit, or by zero when a double is too small.
 */
#include "core/text/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Where the sign and digits of a number start and end.
struct Cursor {
    std::string_view text;
    std::size_t at = 0;

    bool AtEnd() const { return at >= text.size(); }
    // Gives NUL past the end, which is neither digit nor sign, so callers can look ahead without
    // checking the length.
    char Peek(std::size_t ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
};

bool IsDigitOf(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0' < base;
    // Setting bit 0x20 turns an ASCII capital into its small letter.
    const char lower = static_cast<char>(c | 0x20);
    return base == 16 && lower >= 'a' && lower <= 'f';
}

int DigitValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// Skips the blanks and the sign; true for a minus.
bool ReadSign(Cursor& cursor, const NumberGrammar& grammar)
{
    while (!cursor.AtEnd() && grammar.blanks.find(cursor.Peek()) != std::string_view::npos)
        ++cursor.at;
    const bool negative = cursor.Peek() == '-';
    if (negative || (grammar.plusSign && cursor.Peek() == '+'))
        ++cursor.at;
    return negative;
}

bool StartsWithHexPrefix(const Cursor& cursor, bool fraction)
{
    if (cursor.Peek() != '0' || (cursor.Peek(1) | 0x20) != 'x')
        return false;
    // A digit must follow the prefix; otherwise "0x" is read as the number 0 and the 'x' is left
    // over.
    return IsDigitOf(cursor.Peek(2), 16) || (fraction && cursor.Peek(2) == '.' && IsDigitOf(cursor.Peek(3), 16));
}

bool StartsWithWord(const Cursor& cursor, std::string_view word)
{
    if (cursor.text.size() - cursor.at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Only the text is folded to lower case, so the word must be given in lower case.
        if ((cursor.text[cursor.at + i] | 0x20) != word[i])
            return false;
    }
    return true;
}

// A number beyond the range of a double: whether it is too large rather
// than too small, from the place of the mantissa's first significant digit
// and the exponent. A digit is worth `digitPower` powers of the exponent's
// base (1 for decimal numbers, 4 for hexadecimal ones with a power of two).
bool IsTooLarge(std::string_view mantissa, long long exponent, int digitPower)
{
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos)
        return false;
    // Digits before the point from the first significant one; negative
    // for the zeros after the point before it.
    const long long place
        = first < point ? static_cast<long long>(point - first) : -static_cast<long long>(first - point - 1);
    // Only the sign of the sum matters, as a number out of range lies far from 1. "1e400" gives 1
    // + 400, too large; "0.001e-400" gives -2 - 400, too small.
    return place * digitPower + exponent > 0;
}

// The exponent's value, saturated well beyond any double's.
long long ExponentValue(std::string_view digits)
{
    long long value = 0;
    bool negative = false;
    // Other characters are skipped, so the digits may still carry their leading 'e' or a plus
    // sign.
    for (const char c : digits) {
        if (c == '-')
            negative = true;
        else if (c >= '0' && c <= '9')
            value = std::min(value * 10 + (c - '0'), 1000000LL);
    }
    return negative ? -value : value;
}

} // namespace

NumberRead ReadNumber(std::string_view text, const NumberGrammar& grammar, double& value)
{
    Cursor cursor { text };
    const bool negative = ReadSign(cursor, grammar);
    const std::size_t start = cursor.at;
    const char* begin = text.data() + start;
    const char* end = text.data() + text.size();
    double magnitude = 0;
    NumberRead read;

    if (grammar.basePrefixes && StartsWithHexPrefix(cursor, grammar.fraction)) {
        // from_chars does not accept the "0x" itself, so it starts behind it.
        const char* digits = begin + 2;
        const auto [stop, error] = std::from_chars(digits, end, magnitude, std::chars_format::hex);
        read.length = static_cast<std::size_t>(stop - text.data());
        if (error == std::errc::result_out_of_range) {
            const std::string_view number(digits, static_cast<std::size_t>(stop - digits));
            // Without a 'p' the whole number is mantissa, and the empty remainder gives exponent
            // 0.
            const std::size_t p = std::min(number.find_first_of("pP"), number.size());
            read.inRange = false;
            magnitude = IsTooLarge(number.substr(0, p), ExponentValue(number.substr(std::min(p + 1, number.size()))), 4)
                ? HUGE_VAL
                : 0.0;
        }
    } else if (grammar.infinityAndNan && (StartsWithWord(cursor, "inf") || StartsWithWord(cursor, "nan"))) {
        const auto [stop, error] = std::from_chars(begin, end, magnitude);
        if (error != std::errc())
            return {};
        read.length = static_cast<std::size_t>(stop - text.data());
    } else {
        // Digits, a fraction and an exponent as far as the grammar allows.
        const auto digits = [&cursor] {
            const std::size_t from = cursor.at;
            while (IsDigitOf(cursor.Peek(), 10))
                ++cursor.at;
            return cursor.at - from;
        };
        std::size_t count = digits();
        // A point needs a digit on at least one side: "5." and ".5" are numbers, "." is not.
        if (grammar.fraction && cursor.Peek() == '.' && (count > 0 || IsDigitOf(cursor.Peek(1), 10))) {
            ++cursor.at;
            count += digits();
        }
        if (count == 0)
            return {};
        const std::size_t mantissaEnd = cursor.at;
        if (grammar.exponent && (cursor.Peek() | 0x20) == 'e') {
            const std::size_t sign = cursor.Peek(1) == '+' || cursor.Peek(1) == '-' ? 1 : 0;
            // An 'e' without digits behind it is not part of the number: "3e+" reads as 3 with
            // length 1.
            if (IsDigitOf(cursor.Peek(1 + sign), 10)) {
                cursor.at += 1 + sign;
                digits();
            }
        }
        const char* stop = text.data() + cursor.at;
        // Converts only up to the stop found above, not to the end of the text, so from_chars
        // cannot take a fraction or exponent that the grammar excludes.
        if (std::from_chars(begin, stop, magnitude).ec == std::errc::result_out_of_range) {
            read.inRange = false;
            const std::string_view number(begin, static_cast<std::size_t>(stop - begin));
            const std::size_t mantissa = mantissaEnd - start;
            magnitude
                = IsTooLarge(number.substr(0, mantissa), ExponentValue(number.substr(mantissa)), 1) ? HUGE_VAL : 0.0;
        }
        read.length = cursor.at;
    }
    // Negating the magnitude last also keeps the sign of a zero, so "-0" gives negative zero.
    value = negative ? -magnitude : magnitude;
    return read;
}

NumberRead ReadNumber(std::string_view text, const NumberGrammar& grammar, std::int64_t& value)
{
    Cursor cursor { text };
    const bool negative = ReadSign(cursor, grammar);
    int base = 10;
    if (grammar.basePrefixes && cursor.Peek() == '0') {
        if ((cursor.Peek(1) | 0x20) == 'x' && IsDigitOf(cursor.Peek(2), 16)) {
            base = 16;
            cursor.at += 2;
        } else {
            // The leading 0 is left in place and counts as a digit, so a lone "0" is a number.
            // "017" gives 15, and "09" stops after the 0.
            base = 8;
        }
    }
    // The negative range reaches one further, to 2^63.
    const std::uint64_t limit = negative ? std::uint64_t { 1 } << 63 : (std::uint64_t { 1 } << 63) - 1;
    std::uint64_t magnitude = 0;
    bool beyond = false;
    const std::size_t first = cursor.at;
    for (; IsDigitOf(cursor.Peek(), base); ++cursor.at) {
        const auto digit = static_cast<std::uint64_t>(DigitValue(cursor.Peek()));
        // Dividing the limit instead of multiplying the magnitude tests for overflow without
        // causing it. The loop goes on after an overflow so that the length covers all digits; the
        // magnitude is then replaced by the limit.
        if (magnitude > (limit - digit) / static_cast<std::uint64_t>(base))
            beyond = true;
        else
            magnitude = magnitude * static_cast<std::uint64_t>(base) + digit;
    }
    if (cursor.at == first)
        return {};
    if (beyond)
        magnitude = limit;
    // Subtracting while still unsigned lets 2^63 become the smallest int64, which has no positive
    // counterpart to negate.
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return { cursor.at, !beyond };
}
