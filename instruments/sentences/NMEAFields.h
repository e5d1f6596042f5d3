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

// The number at the start of a field, as atof and atoi read it (leading
// blanks and trailing characters ignored, an empty field reads as 0), but
// independent of the locale and without exponents, which NMEA fields never
// carry. Values beyond the type's range saturate (to infinity for floats).
double NMEAFieldDouble(const char* field);
float NMEAFieldFloat(const char* field);
std::int32_t NMEAFieldInt(const char* field);

// The value as a float, infinite beyond the float range.
float ClampToFloat(double value);

// The position of a latitude "ddmm.mmm" with hemisphere 'N' or 'S' and a
// longitude "dddmm.mmm" with 'E' or 'W', in degrees, south and west
// negative. False, with both 0.0, when either field is empty, too short or
// not in that form, its minutes pass 60, or the position is off the globe
// (IsOnGlobe): half a position is none, never one on the equator or the
// prime meridian. A position of exactly 0.0, 0.0 cannot be told from a
// missing one.
bool ParseNMEAPosition(
    const char* latitude, const char* north, const char* longitude, const char* east, double& lat, double& lon);

// The reverse: "ddmm.mmmm" and "dddmm.mmmm" of the magnitude, minutes to
// four decimals (a rounding up to 60 minutes carries into the degrees),
// with 'N' or 'S', 'E' or 'W' for the sign.
std::string FormatNMEALatitude(double degrees, char& hemisphere);
std::string FormatNMEALongitude(double degrees, char& hemisphere);
