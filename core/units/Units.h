#pragma once

#include "core/geo/NoValue.h"

#include <array>
#include <cstdint>
#include <string>

// The user's units and the formatting of raw values for display. Raw values
// are in base units: metres, knots, degrees true, degrees Celsius, seconds,
// seconds since 1970 UTC. There is one record, the default units, reached
// through g_units; it changes through the "Units" menu, the "CDefaultUnits"
// settings section and the magnetic-variation update, and every change made
// by the user is published on the Listener<CUnits> channel.
struct CUnits {
    class PositionFormatType;
    class PosFmtLatLon;
    class PosFmtDeg;
    class PosFmtDegMin;
    class PosFmtDegMinSec;
    class CUnitSettingsType;

    struct Unit {
        const char* name;
        float factor; // display units per base unit
    };
    static constexpr std::array<Unit, 6> kDistanceUnits { { { "Mi", 0.000621371204f }, { "NM", 0.000539956789f },
        { "km", 0.001f }, { "m", 1.0f }, { "ft", 3.281f }, { "yds", 1.0936f } } };
    static constexpr std::array<Unit, 4> kSpeedUnits { { { "mph", 1.15077949f }, { "kts", 1.0f }, { "km/h", 1.852f },
        { "m/s", 0.51444447f } } };
    static constexpr std::array<Unit, 3> kHeightUnits { { { "ft", 3.281f }, { "m", 1.0f },
        { "fathom", 0.546833336f } } };

    enum DistanceUnit : std::int32_t { kMiles, kNauticalMiles, kKilometres, kMetres, kFeet, kYards };
    enum SpeedUnit : std::int32_t { kMph, kKnots, kKmh, kMetresPerSecond };
    enum HeightUnit : std::int32_t { kHeightFeet, kHeightMetres, kFathoms };
    enum BearingReference : std::int32_t { kTrueNorth, kMagnetic };
    enum TemperatureUnit : std::int32_t { kCelsius, kFahrenheit };

    // The unit used for short distances with a distance unit.
    static std::int32_t SmallDistanceUnitFor(std::int32_t distanceUnit);
    static bool IsDistanceUnit(std::int32_t unit) { return unit >= 0 && unit < std::int32_t(kDistanceUnits.size()); }
    static bool IsSpeedUnit(std::int32_t unit) { return unit >= 0 && unit < std::int32_t(kSpeedUnits.size()); }
    static bool IsHeightUnit(std::int32_t unit) { return unit >= 0 && unit < std::int32_t(kHeightUnits.size()); }

    PositionFormatType* positionFormat = DefaultPositionFormat();
    std::int32_t distanceUnit = kMiles;
    std::int32_t smallDistanceUnit = kFeet;
    std::int32_t speedUnit = kMph;
    std::int32_t heightUnit = kHeightFeet;
    std::int32_t bearingReference = kTrueNorth;
    std::int32_t temperatureUnit = kFahrenheit;
    float magneticVariation = 0.0f; // degrees, east positive
    // Where and when the variation was computed; no coordinate when it was not.
    double variationLatitude = kNoCoordinate;
    double variationLongitude = kNoCoordinate;
    double variationTime = kNoCoordinate; // seconds since 1970

    // True when bearings are shown magnetic: the user chose magnetic and the
    // variation is known. Until it is, bearings stay true and say so.
    bool ShowsMagneticBearings() const;

    // "%03d" of the bearing in the shown reference; empty without a value
    // (not finite, or beyond 900 either way).
    void FormatBearing(float degreesTrue, std::string& text) const;
    // The same followed by the suffix; the suffix alone without a value.
    void FormatBearingWithSuffix(float degreesTrue, std::string& text) const;
    // "°T" or "°M".
    const char* GetBearingSuffix() const;

    // The number in the distance unit, or in the small-distance unit when
    // that value is 0.1 or less; the unit's name into unitName.
    void FormatDistance(float metres, std::string& text, std::string& unitName) const;
    // Number, blank, unit name.
    void FormatDistanceWithUnit(float metres, std::string& text) const;
    // The number in the distance unit only.
    void FormatDistanceLargeUnit(float metres, std::string& text) const;

    // Height or depth; "---" without a value.
    void FormatHeight(float metres, std::string& text) const;
    // Number and unit name without a blank; "---" without a value.
    void FormatHeightWithUnit(float metres, std::string& text) const;

    void FormatSpeed(float knots, std::string& text) const;
    void FormatSpeedWithUnit(float knots, std::string& text) const;

    void FormatTemperature(float celsius, std::string& text) const;
    const char* GetTemperatureUnit() const;

    static void FormatDuration(double seconds, std::string& text);
    static void FormatDurationNoSeconds(double seconds, std::string& text);
    // Local time, "h:mm" and "am" or "pm".
    static void FormatClockTime(double secondsSince1970, std::string& text);
    // Local time, "hh:mm:ss".
    static void FormatClockTimeSeconds(double secondsSince1970, std::string& text);

    // The label of a scale bar at most maxPixels long for the chart scale;
    // returns the bar's length in pixels: 0, with the label untouched, for a
    // scale out of range, and 0 with the label "0" when maxPixels is not
    // positive or maxPixels long would be over 100,000 or under 1e-10 units.
    int ScaleBar(double nauticalMilesPerPixel, std::string& label, int maxPixels) const;

    // Recomputes the magnetic variation when the position is at least a
    // degree (squared degrees >= 1) from where it was last computed, or when
    // it was not; marks the settings section changed. Nothing is saved or
    // published. A failed computation leaves the variation unknown, so the
    // next call tries again.
    void UpdateMagneticVariation(double latitude, double longitude, double secondsSince1970);

    // Computes and stores the variation at the position and time; false,
    // with the variation left unknown, when the model could not be read.
    bool ComputeMagneticVariation(double latitude, double longitude, double secondsSince1970);

    static PositionFormatType* DefaultPositionFormat();
};

// The current units: the default units record, for the whole run.
extern CUnits* const g_units;
