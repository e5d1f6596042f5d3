#pragma once

#include <QColor>

#include <cstdint>
#include <string>

// The settings of marks, routes and navigation, section "CMarkManager" of
// the settings file.
struct CMarkSettings {
    bool routeCreateHint = false; // the route-drawing hint was shown
    bool routeHint = false; // kept; nothing depends on it
    bool optimizeRouteTip = false; // the route optimisation tip was shown
    std::string defaultMarkIcon = "Flag"; // read at load only
    std::string defaultWaypointIcon = "Dot"; // read at load only
    QColor defaultMarkColour { 255, 0, 0 }; // read at load only
    QColor defaultWaypointColour { 0, 0, 255 }; // of the default route and waypoint; read at load only
    bool notifications = true; // proximity and anchor alarms
    std::int32_t syncMode = 0; // cloud sync
    bool autoReverse = false; // reverse a followed route when the boat turns back at its end
    float horizontalSpeed = 1.3888889f; // m/s, travel speed for route times
    float ascentSecondsPerMetre = 6.0f;
    float descentSecondsPerMetre = 0.0f;
};

// The program's mark settings.
CMarkSettings& MarkSettings();

// Marks the section changed and writes the settings file; false when the
// write failed.
bool SaveMarkSettings();
