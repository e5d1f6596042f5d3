#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The one reader of numbers in text: '.' is the decimal point whatever the
// locale, and each caller states the grammar it accepts. Every grammar
// takes an optional '-' and decimal digits; the rest is the caller's.
struct NumberGrammar {
    std::string_view blanks; // skipped before the number
    bool plusSign = false; // '+' as well as '-'
    bool fraction = false; // reals: a decimal point, "1.5", ".5" or "1."
    bool exponent = false; // reals: a power of ten, "1e3" or "2.5E-2"
    bool infinityAndNan = false; // reals: "inf", "infinity", "nan", in any case
    // "0x" hexadecimal ("0x1f"; reals with a fraction and a power of two,
    // "0x1.8p1"), and for integers also octal after a leading 0 ("017").
    bool basePrefixes = false;
};

// White space as the C library counts it.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// What scanf's "%lf" and "%i" read, without the locale.
inline constexpr NumberGrammar kScanfNumber { kWhiteSpace, true, true, true, true, true };

struct NumberRead {
    // Characters read, blanks included; 0 when no number was there (the
    // value is then left as it was).
    std::size_t length = 0;
    // False when the number lies beyond the type: the value is then ±HUGE_VAL
    // or ±0 for a real, the nearest 64-bit limit for an integer.
    bool inRange = true;

    explicit operator bool() const { return length > 0; }
};

// The longest number of the grammar at the start of `text`.
NumberRead ReadNumber(std::string_view text, const NumberGrammar& grammar, double& value);
NumberRead ReadNumber(std::string_view text, const NumberGrammar& grammar, std::int64_t& value);
