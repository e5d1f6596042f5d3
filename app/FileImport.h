#pragma once

#include "shell/VtHwnd.h"

#include <string>
#include <vector>

struct CBounds;

// Opens or imports one local file handed to the program by what it is,
// told by its extension and then by its first bytes. A chart (".vtc", or
// content that starts with the chart word) opens in the chart of the pages,
// switching to its page, and the charts reopen. A GPX file (".gpx", ".xml",
// or content that begins with '<') becomes marks, routes and tracks, then
// the user data are saved and the counts logged; a failed import shows "GPX
// Import Failed". Other kinds of file cannot be opened yet and are only
// named in the log. The box grows by what was imported. True when the file
// was imported or handed to a chart.
bool ImportFileOfAnyType(VT_HWND window, const std::string& path, CBounds& box);

// Imports the GPX files as above, skipping a file that cannot be read
// without a message, and saves the user data once when one was read. The
// box grows by what was read. True when at least one file was read.
bool ImportGpxFiles(const std::vector<std::string>& paths, CBounds& box);
