/*
 * Turns measurements into text in the units chosen in a CUnits object, and keeps the magnetic
 * variation that its bearings use. Most formatters multiply the input by a factor from a unit
 * table, then pick the number of decimals by size. The unit fields index those tables directly and
 * so must hold valid indices. Bearings depend on the variation's stored place: while it is invalid
 * they are shown as true, and UpdateMagneticVariation fills it in.
 */
#include "core/units/Units.h"

#include "core/geo/GeoTables.h"
#include "core/geo/MagneticModel.h"
#include "core/text/StringUtils.h"
#include "core/units/DefaultUnits.h"

#include "platform/Folders.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kSecondsPerHour = 3600.0;
constexpr double kVariationHeightMetres = 100.0;
// A distance at or below this in the distance unit is shown in the small unit.
constexpr float kSmallDistanceLimit = 0.1f;

struct DurationParts {
    double days;
    double hours;
    double seconds; // what is left after days and hours
};

// Adds half a second before each division, so that a time which would print as a full day or hour
// counts as one. 86399.7 s gives 1 day, 0 hours and -0.3 s; the seconds left can thus fall to
// -0.5, and callers must clamp them.
DurationParts SplitDays(double s)
{
    DurationParts parts;
    parts.days = std::floor((s + 0.5) / kSecondsPerDay);
    s -= parts.days * 24 * 3600;
    parts.hours = std::floor((s + 0.5) / kSecondsPerHour);
    parts.seconds = s - parts.hours * 3600;
    return parts;
}

// "1D 2h:03" or "12h:03"; minutes rounded up to 60 carry into the hours,
// and hours into the days.
void FormatDaysHoursMinutes(double days, double hours, double minutes, std::string& text)
{
    // The minutes carry first because they can push the hours to 24: 23 h and 60 min becomes 24 h
    // and 0 min, then "1D 0h:00".
    if (minutes >= 60) {
        minutes -= 60;
        hours += 1;
    }
    if (hours >= 24) {
        hours -= 24;
        days += 1;
    }
    if (days >= 1)
        text = FormatString("%.0fD %.0fh:%02.0f", days, hours, minutes);
    else
        text = FormatString("%.0fh:%02.0f", hours, minutes);
}

bool LocalTime(double secondsSince1970, std::tm& local)
{
    // Far beyond any clock, and where time_t conversion would overflow.
    if (!(std::fabs(secondsSince1970) < 1e15))
        return false;
    const std::time_t time = static_cast<std::time_t>(secondsSince1970);
    return localtime_r(&time, &local) != nullptr;
}

} // namespace

// A unit without a smaller partner is returned unchanged.
std::int32_t CUnits::SmallDistanceUnitFor(std::int32_t unit)
{
    switch (unit) {
    case kMiles:
        return kFeet;
    case kNauticalMiles:
        return kYards;
    case kKilometres:
        return kMetres;
    default:
        return unit;
    }
}

bool CUnits::ShowsMagneticBearings() const
{
    return bearingReference == kMagnetic && IsValidCoordinate(variationLatitude)
        && IsValidCoordinate(variationLongitude);
}

void CUnits::FormatBearing(float degreesTrue, std::string& text) const
{
    text.clear();
    // Above 900 means none; as far below is no bearing either.
    if (!IsValidAngle(degreesTrue) || !(degreesTrue >= -900.0f))
        return;
    float bearing = degreesTrue;
    // The variation counts east as positive, so it is subtracted to get from true to magnetic.
    if (ShowsMagneticBearings())
        bearing -= magneticVariation;
    if (!std::isfinite(bearing))
        return;
    // fmod keeps the sign of its input, so -10 stays -10 and needs the 360 added below.
    bearing = std::fmod(bearing, 360.0f);
    if (bearing < 0)
        bearing += 360.0f;
    // An exact half rounds down: 12.5 gives 12. 359.6 gives 360, which the next test turns into
    // "000".
    int whole = static_cast<int>(bearing + 0.4999f);
    if (whole >= 360)
        whole -= 360;
    text = FormatString("%03d", whole);
}

void CUnits::FormatBearingWithSuffix(float degreesTrue, std::string& text) const
{
    FormatBearing(degreesTrue, text);
    text += GetBearingSuffix();
}

const char* CUnits::GetBearingSuffix() const
{
    return ShowsMagneticBearings() ? "\xC2\xB0M" : "\xC2\xB0T";
}

void CUnits::FormatDistance(float metres, std::string& text, std::string& unitName) const
{
    const Unit* unit = &kDistanceUnits[distanceUnit];
    float value = metres * unit->factor;
    // With kilometres and metres chosen, 80 m is 0.08, at or below the limit, so it is shown as
    // "80.0" in metres. The decimals are picked before rounding, so 9.996 prints as "10.00".
    if (value <= kSmallDistanceLimit) {
        unit = &kDistanceUnits[smallDistanceUnit];
        value = metres * unit->factor;
    }
    unitName = unit->name;
    if (value >= 100)
        text = FormatString("%.0f", value);
    else if (value >= 10)
        text = FormatString("%.1f", value);
    else
        text = FormatString("%.2f", value);
}

void CUnits::FormatDistanceWithUnit(float metres, std::string& text) const
{
    std::string unitName;
    FormatDistance(metres, text, unitName);
    text += ' ';
    text += unitName;
}

void CUnits::FormatDistanceLargeUnit(float metres, std::string& text) const
{
    float value = metres * kDistanceUnits[distanceUnit].factor;
    // Tiny values become 0 because %.3g would write them with an exponent, such as 1e-05. Negative
    // distances become 0 too.
    if (value < 0.001f)
        value = 0;
    // %.3g would write 1234 as 1.23e+03, so large values are printed as whole numbers.
    text = FormatString(value >= 1000 ? "%.0f" : "%.3g", value);
}

void CUnits::FormatHeight(float metres, std::string& text) const
{
    if (!IsValidHeight(metres)) {
        text = "---";
        return;
    }
    float value = metres * kHeightUnits[heightUnit].factor;
    // Keeps a tiny negative height from printing as "-0.0".
    if (value > -0.01f && value < 0.01f)
        value = 0;
    text = FormatString(value >= 10 || value <= -10 ? "%.0f" : "%.1f", value);
}

void CUnits::FormatHeightWithUnit(float metres, std::string& text) const
{
    if (!IsValidHeight(metres)) {
        text = "---";
        return;
    }
    const float value = metres * kHeightUnits[heightUnit].factor;
    text = FormatString(value > -10 && value < 10 ? "%.1f" : "%.0f", value);
    text += kHeightUnits[heightUnit].name;
}

void CUnits::FormatSpeed(float knots, std::string& text) const
{
    const float value = knots * kSpeedUnits[speedUnit].factor;
    text = FormatString(std::fabs(value) < 1 ? "%.02f" : "%.01f", value);
}

void CUnits::FormatSpeedWithUnit(float knots, std::string& text) const
{
    FormatSpeed(knots, text);
    text += kSpeedUnits[speedUnit].name;
}

void CUnits::FormatTemperature(float celsius, std::string& text) const
{
    text = FormatString("%.1f", temperatureUnit == kFahrenheit ? celsius * 1.8 + 32 : celsius);
}

const char* CUnits::GetTemperatureUnit() const
{
    // The literals are split because F and C are hexadecimal digits: written in one piece, they
    // would be taken as part of the \xB0 escape.
    return temperatureUnit == kFahrenheit ? "\xC2\xB0"
                                            "F"
                                          : "\xC2\xB0"
                                            "C";
}

namespace {

// Durations that are not a number, or negative (both forms write a
// negative one with seconds). False when the duration is an ordinary one.
bool FormatUnusualDuration(double s, std::string& text)
{
    if (!std::isfinite(s)) {
        text = "---";
        return true;
    }
    if (s < 0) {
        // The negated value is positive and finite, so this call goes only one level deep.
        CUnits::FormatDuration(-s, text);
        text.insert(0, "Negative ");
        return true;
    }
    return false;
}

} // namespace

void CUnits::FormatDuration(double s, std::string& text)
{
    if (FormatUnusualDuration(s, text))
        return;
    DurationParts parts = SplitDays(s);
    // 3725 s leaves 125 s after the hour, so 2 minutes and 5 seconds: "1:02:05". With 59.7 s the
    // half second makes it 1 minute and leaves -0.3 s, which is clamped to 0: "1:00".
    double minutes = std::floor((parts.seconds + 0.5) / 60);
    const double seconds = std::max(parts.seconds - minutes * 60, 0.0);
    if (parts.days >= 1 || parts.hours >= 10) {
        // Seconds are not shown in this form, so more than 30 round the minute up: 45296 s is 12
        // h, 34 min and 56 s, shown as "12h:35". The minute may reach 60, which
        // FormatDaysHoursMinutes carries.
        if (seconds > 30)
            minutes += 1;
        FormatDaysHoursMinutes(parts.days, parts.hours, minutes, text);
    } else if (parts.hours >= 1) {
        text = FormatString("%.0f:%02.0f:%02.0f", parts.hours, minutes, seconds);
    } else if (minutes >= 1) {
        text = FormatString("%.0f:%02.0f", minutes, seconds);
    } else {
        text = FormatString("%.0fs", seconds);
    }
}

// Rounds to the nearest minute, halves to the even one in the default rounding mode: 90 s and 150
// s both give "0h:02", and 3570 s becomes 60 minutes and carries to "1h:00".
void CUnits::FormatDurationNoSeconds(double s, std::string& text)
{
    if (FormatUnusualDuration(s, text))
        return;
    DurationParts parts = SplitDays(s);
    // Rounded as printf rounds; never "-0" for a moment before the hour.
    double minutes = std::nearbyint(parts.seconds / 60);
    if (minutes <= 0)
        minutes = 0;
    FormatDaysHoursMinutes(parts.days, parts.hours, minutes, text);
}

void CUnits::FormatClockTime(double secondsSince1970, std::string& text)
{
    std::tm local;
    if (!LocalTime(secondsSince1970, local)) {
        text = "---";
        return;
    }
    const int hour = local.tm_hour;
    // Midnight and noon both show as 12, and 13 becomes 1.
    const int shown = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    text = FormatString("%d:%02d%s", shown, local.tm_min, hour >= 12 ? "pm" : "am");
}

void CUnits::FormatClockTimeSeconds(double secondsSince1970, std::string& text)
{
    std::tm local;
    if (!LocalTime(secondsSince1970, local)) {
        text = "---";
        return;
    }
    text = FormatString("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

// Finds a round length for a map scale bar, writes it to the label and returns the bar's width in
// pixels, at most maxPixels. It returns 0 when no bar can be drawn; for a scale out of range or
// not a number the label is left as it was.
int CUnits::ScaleBar(double nauticalMilesPerPixel, std::string& label, int maxPixels) const
{
    if (!(nauticalMilesPerPixel >= 1e-20 && nauticalMilesPerPixel <= 1e20))
        return 0;
    const Unit* unit = &kDistanceUnits[distanceUnit];
    double unitsPerPixel = unit->factor * nauticalMilesPerPixel * kMetresPerNauticalMile;
    // The length of the widest possible bar, not of one pixel, decides whether the small unit is
    // used.
    if (maxPixels * unitsPerPixel <= kSmallDistanceLimit) {
        unit = &kDistanceUnits[smallDistanceUnit];
        unitsPerPixel = unit->factor * nauticalMilesPerPixel * kMetresPerNauticalMile;
    }
    // r is the share of maxPixels that a bar of v units fills. Both are always scaled together, so
    // r stays true to v. A maxPixels of zero or less fails the range test below.
    double r = 1 / (maxPixels * unitsPerPixel);
    if (!(r >= 1e-5 && r <= 1e10)) {
        label.assign(1, '0');
        return 0;
    }
    double v = 1;
    while (r > 1) {
        r *= 0.1;
        v *= 0.1;
    }
    while (r < 0.1) {
        r *= 10;
        v *= 10;
    }
    // r now lies between 0.1 and 1, and the steps of 5 and 2 lengthen a short bar, leaving v at 1,
    // 2 or 5 times a power of ten. With 100 pixels at 0.03 units each, r is 0.333 and v is 1;
    // doubling gives 0.667 and 2, a bar of 66 pixels labelled 2.
    if (r < 0.2) {
        r *= 5;
        v *= 5;
    }
    if (r < 0.5) {
        r *= 2;
        v *= 2;
    }
    label = FormatString(v >= 1000 ? "%.0f %s" : "%.3g %s", v, unit->name);
    return static_cast<int>(maxPixels * r);
}

void CUnits::UpdateMagneticVariation(double latitude, double longitude, double secondsSince1970)
{
    if (!(std::fabs(latitude) <= 90.0) || !std::isfinite(longitude))
        return;
    if (IsValidCoordinate(variationLatitude) && IsValidCoordinate(variationLongitude)) {
        const double dLat = latitude - variationLatitude;
        const double dLon = longitude - variationLongitude;
        // Compares squared degrees, so a move shorter than one degree keeps the old variation
        // whatever the time: 0.6 both ways gives 0.72 and is kept, 0.8 both ways gives 1.28 and is
        // computed anew.
        if (dLat * dLat + dLon * dLon < 1)
            return;
    }
    ComputeMagneticVariation(latitude, longitude, secondsSince1970);
}

bool CUnits::ComputeMagneticVariation(double latitude, double longitude, double secondsSince1970)
{
    const std::optional<float> variation = CalcMagneticVariation(
        latitude, longitude, kVariationHeightMetres, secondsSince1970, GetBuiltinPath("WMM_COF", "txt"));
    if (!variation) {
        // magneticVariation keeps its old value, but without a valid place ShowsMagneticBearings
        // is false and FormatBearing does not use it.
        variationLatitude = kNoCoordinate;
        variationLongitude = kNoCoordinate;
        return false;
    }
    magneticVariation = *variation;
    variationLatitude = latitude;
    variationLongitude = longitude;
    variationTime = secondsSince1970;
    CDefaultUnits::Section().MarkChanged();
    return true;
}
