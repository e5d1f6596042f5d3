#pragma once

#include "shell/VtHwnd.h"

#include <QColor>

#include <functional>
#include <set>
#include <string>

// The settings of the chart views, section "CQuickChartView". The flag
// "automatic_download" is part of the section but lives in core
// (AutomaticDownload), where the tile workers and the terrain store read it.
struct ChartViewSettings {
    bool fullScreen = false; // read and set by the application model
    // Zooming past the end of the level range opens the next map.
    bool changeScaleByZooming = true;
    bool showScaleBar = true; // read by the chart display item
    QColor scaleBarColour { 255, 187, 51 };
    std::string appName = "Veltrope"; // stored only
    std::string appIcon; // stored only
    std::string appWebsite = "https://www.veltrope.example"; // stored only
    std::set<std::string> tolvaneHide; // read by the map store
    double timeOfLastZoomHint = 0.0; // seconds since 1970
    // Where a view opens when no fix is known; read, never written.
    double appDefaultLat = 43.04144;
    double appDefaultLon = -31.7395;
};

// The settings of the program's chart views.
ChartViewSettings& QuickChartViewSettings();

// Marks the section changed and saves the settings file; false when the
// file could not be written (the next save retries).
bool SaveQuickChartViewSettings();

// The settings page "Map Options" shows the map settings dialog through
// the handler the user interface installs; without one it shows nothing.
using MapSettingsDialogHandler = std::function<void(VT_HWND window)>;
void SetMapSettingsDialogHandler(MapSettingsDialogHandler handler);
