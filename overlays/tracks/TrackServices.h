#pragma once

// What the track manager offers the layers below it, installed at start-up:
// the new track two minutes before a race start, the track of a replayed
// recording, and every track section for a new chart view.
void InstallTrackServices();

// Loads the tracks after the marks and routes, and logs how many tracks and
// points were read and how long it took; false when the file could not be
// read.
bool LoadTracks();

// Writes the tracks file when it changed; false when the write failed.
bool SaveTracks();
