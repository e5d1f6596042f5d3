#pragma once

#include "shell/VtHwnd.h"

#include <cstdint>

// The race start: when it is and where its line lies. One record of each
// for the program, kept in the settings and exchanged with other devices;
// whoever changes one publishes it on its channel (Listener<CDataStartTimer>,
// Listener<CDataStartLine>), which sends it out and recomputes the
// distance to the start.

// Settings section "CDataStartTimer".
struct CDataStartTimer {
    static constexpr int kPageIds = 5;

    // The program's start timer.
    static CDataStartTimer& Current();
    // Marks the section changed and saves the settings file.
    static void SaveSettings();
    // Opens the settings dialog of the timer at the window (RaceDialogs.h).
    static void showSettingsDialog(VT_HWND window);

    bool HasStart() const { return timeOfStart > 0.0; }

    double timeOfStart = 0.0; // seconds of the program clock (GPS time); 0 or less: none
    std::int32_t periodMinutes = 5; // length of the start sequence, for the display
    // The page to show after the start, by the five ids of its signature;
    // a first id of 0: none.
    std::uint32_t afterStartPage[kPageIds] = {};
    bool newTrackAtStart = false; // a new track just before the start
};

// Settings section "CDataStartLine"; published also right after its keys
// are read at start-up.
struct CDataStartLine {
    // The program's start line.
    static CDataStartLine& Current();
    // Marks the section changed and saves the settings file.
    static void SaveSettings();

    double leftLatitude = 0.0; // degrees; the ends lie at (0, 0) until set
    double leftLongitude = 0.0;
    double rightLatitude = 0.0;
    double rightLongitude = 0.0;
    float axis = 0.0f; // course axis, degrees true, for the display items
};
