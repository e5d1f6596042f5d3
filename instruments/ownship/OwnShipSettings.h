#pragma once

#include <QColor>

#include <array>
#include <cstdint>
#include <string>

// The settings of the own ship, section "COverlayGPSPosition". The course
// vector and range rings settings serve AIS targets too.
struct COwnShipSettings {
    // Compass deviations in degrees at headings 0, 30, ..., 330; the 13th
    // entry repeats the first, so that interpolation wraps at 360.
    using DeviationTable = std::array<float, 13>;

    float vectorScale = 5.0f; // length of the course vector, minutes of travel
    QColor colour { 255, 0, 0 }; // own-ship symbol
    double averagingTime = 120.0; // averaging window, seconds
    bool showHeading = true; // for the settings dialog; drawing ignores it
    bool showVector = true;
    std::int32_t recordInBackgroundMode = 1; // read by the application shell
    bool useAveragedDirection = false; // allows the averaged course as direction source
    bool screenKeepAlive = false; // read by the application shell
    bool showOnLockScreen = false; // read by the application shell
    float compassDampingTimeConstant = 1.0f; // seconds
    DeviationTable deviation {};
    float rangeRingRadius = 0.0f; // ring spacing, degrees of latitude
    std::int32_t numRangeRings = 0;
};

// The program's own-ship settings.
COwnShipSettings& OwnShipSettings();

// Marks the section changed and saves the settings file; false when the
// file could not be written (the next save retries).
bool SaveOwnShipSettings();

// "compass_calibration" text: each of the twelve deviations as "%f,".
std::string FormatDeviationTable(const COwnShipSettings::DeviationTable& table);
// Reads up to twelve numbers separated by commas, in order, stopping at the
// first that is not one; the 13th entry follows the first.
void ParseDeviationTable(const std::string& text, COwnShipSettings::DeviationTable& table);

// The heading (degrees) corrected by the deviation table, interpolated
// between its 30-degree entries. The heading is first wrapped into
// [0, 360); one that is not finite is returned as it is.
float ApplyCompassDeviation(const COwnShipSettings::DeviationTable& table, float heading);
