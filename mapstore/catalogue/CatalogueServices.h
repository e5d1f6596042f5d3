#pragma once

// Installs the map store's search for the best free map at a position,
// which the chart views ask when no installed map covers it; once, at
// start-up.
void InstallFreeMapSearch();
