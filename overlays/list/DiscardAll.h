#pragma once

// Removes every mark, route and track from the program, leaving no
// tombstones: the active chart tool, route drawing, a recording and a route
// optimisation under way end, the lists empty, chart views drop every overlay shape they
// keep, and the local sync state goes, so that a later sync may bring the
// objects back from the cloud. The emptied files are written at once; false
// when a write failed.
bool DiscardAllOverlays();
