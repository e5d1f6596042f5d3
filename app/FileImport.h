#pragma once

#include "shell/VtHwnd.h"

#include <string>
#include <vector>

struct CBounds;

// Opens or imports one local file handed to the program by what it is,
// asking in turn whether it is GPX (".gpx", ".xml", or content that begins
// with '<'), a page layout, a single page, a chart or a map package, each by
// its extension first and its first bytes second. A GPX file becomes marks,
// routes and tracks, then the user data are saved and the counts logged. A
// page layout replaces the pages. A page joins the current page set (unless
// an identical page is there) and shows. A chart opens in the chart of the
// pages, switching to its page, and the charts reopen. While the layout is
// edited, a page layout or a page is refused with a message. A map package is
// installed and its first chart opened. A file that cannot be read as its
// kind, or is none of them, is named in a message box. The box grows by
// what was imported. True when the file was imported or handed on.
bool ImportFileOfAnyType(VT_HWND window, const std::string& path, CBounds& box);

// Imports the GPX files as above, skipping a file that cannot be read
// without a message, and saves the user data once when one was read. The
// box grows by what was read. True when at least one file was read.
bool ImportGpxFiles(const std::vector<std::string>& paths, CBounds& box);
