#pragma once

// The position a route or track profile points at, highlighted on every
// chart: published on Listener<CGlobalLatLongHighlight> at each change, the
// last one kept program-wide. A latitude below -90 means no highlight.
//
// User-interface thread only.
struct CGlobalLatLongHighlight {
    static constexpr double kNoLatitude = -99.0;

    bool IsSet() const { return latitude >= -90.0; }

    double latitude = kNoLatitude; // degrees
    double longitude = 0.0; // degrees
    // The profile that published the position, as an identity only; none
    // after a clear.
    const void* source = nullptr;
};

// Stores the position as the current highlight and publishes it.
void PublishProfileCursor(double latitude, double longitude, const void* source);
// Stores and publishes no highlight: latitude -99, longitude 0, no source.
void ClearProfileCursor();
// The highlight last published.
const CGlobalLatLongHighlight& CurrentLatLongHighlight();
