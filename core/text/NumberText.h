#pragma once

#include <cstdint>
#include <string_view>

// Number parsing with '.' as the decimal point, whatever the locale.
// Both read the longest number at the start of the text after leading
// white space, as scanf does, and fail when no number is there.

// Like "%i": decimal, "0x" hexadecimal or leading-0 octal. The value wraps
// to 32 bits, so "0xffffffff" reads as -1.
bool ParseInt32(std::string_view text, std::int32_t& value);

// Like "%lf".
bool ParseDouble(std::string_view text, double& value);
