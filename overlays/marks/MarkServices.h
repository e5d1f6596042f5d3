#pragma once

// What the mark manager offers the layers below it, installed at start-up:
// the marks and routes of the chart views (every object announced to a new
// view, a mark added and routes started at a view), the marks that
// man-overboard beacons and DSC calls ask for, and the autopilot sentence,
// fed from the navigation.
void InstallMarkServices();

// Loads the marks and routes and logs how many of each were read and how
// long it took; false when a file could not be read.
bool LoadMarksAndRoutes();

// Writes the files of marks and routes that changed; false when a write
// failed.
bool SaveMarksAndRoutes();
