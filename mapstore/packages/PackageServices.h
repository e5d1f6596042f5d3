#pragma once

// Installs the map package services for the map list; once, at start-up.
void InstallMapPackageServices();
