#pragma once

#include <cstdint>
#include <string>

// Field-level helpers shared by every sentence class. Sentences are parsed
// in place: SplitNMEAFields cuts the text into NUL-terminated fields, and
// the readers below never look past a field's terminating NUL.

inline bool IsNMEADigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of the `count` digits (at most nine) that `text` starts with;
// -1 when it does not start with that many digits.
std::int32_t NMEADigits(const char* text, int count);

// Cuts `text` into `count` fields at commas. Field 0 is the address field
// with its start character. A '*' ends the last real field; every field
// after it, or after the end of the text, is the empty string.
void SplitNMEAFields(char* text, int count, char** fields);

// The number a field holds, read without the locale: a sign, decimals and
// for reals a fraction ("12.5", "-3", "+.5", "7."), blanks before and after
// it allowed, never an exponent. True only when that is all the field holds
// and the number is finite within the type. Anything else is no reading:
// an empty field, text such as "NaN", "---" or "-.-", "7.5M", a fraction
// for an integer, a number beyond the type. Then the result is false and
// the value is left as it was.
bool ReadNMEANumber(const char* field, double& value);
bool ReadNMEANumber(const char* field, float& value);
bool ReadNMEANumber(const char* field, std::int32_t& value);

// The number of a field that may be left empty: true for an empty field
// (the value left as it was) and for a number; false for anything else.
template <typename T> bool ReadOptionalNMEANumber(const char* field, T& value)
{
    return field[0] == '\0' || ReadNMEANumber(field, value);
}

// The number a field holds, or `none` when it holds no reading.
template <typename T> T NMEANumberOr(const char* field, T none)
{
    T value = none;
    ReadNMEANumber(field, value);
    return value;
}

// An angle from 0 to 180 degrees with its east/west letter, west negative;
// 0 when the value holds no such angle (none given).
template <typename T> T NMEAEastPositive(const char* value, const char* hemisphere)
{
    T magnitude {};
    if (!ReadNMEANumber(value, magnitude) || !(magnitude >= 0 && magnitude <= 180))
        return T {};
    return hemisphere[0] == 'W' ? -magnitude : magnitude;
}

// A whole number from 0 to `maximum`; 0 for anything else. For counts,
// codes and satellite values whose "none" is 0.
std::uint32_t NMEACountField(const char* field, std::uint32_t maximum);

// A direction in degrees from 0 to 360, 360 read as 0; false (the degrees
// left as they were) when the field holds no number or one outside that
// range, which no instrument means by a direction.
bool ReadNMEADirection(const char* field, double& degrees);
bool ReadNMEADirection(const char* field, float& degrees);

// A direction in degrees as above, from a number already read.
bool IsNMEADirection(double degrees);

// Latitude "ddmm.mmm" with hemisphere "N" or "S", longitude "dddmm.mmm"
// with "E" or "W", in degrees, south and west negative. True only for a
// place on the globe: whole degrees, minutes below 60 with their decimal
// point after two digits, at most 90 and 180 degrees, and the hemisphere
// letter given. Otherwise false, and the degrees are left as they were.
bool ParseNMEALatitude(const char* value, const char* hemisphere, double& degrees);
bool ParseNMEALongitude(const char* value, const char* hemisphere, double& degrees);

// A position from its four fields (latitude, N/S, longitude, E/W). Four
// empty fields are no position, which a receiver without a fix sends:
// `has` false, latitude and longitude 0.0. Anything else must be a place on
// the globe; false when it is not.
bool ReadNMEAPosition(char* const* fields, double& latitude, double& longitude, bool& has);

// The reverse: "ddmm.mmmm" and "dddmm.mmmm" of the magnitude, minutes to
// four decimals (a rounding up to 60 minutes carries into the degrees),
// with 'N' or 'S', 'E' or 'W' for the sign.
std::string FormatNMEALatitude(double degrees, char& hemisphere);
std::string FormatNMEALongitude(double degrees, char& hemisphere);
