#pragma once

#include <cstddef>
#include <string>

struct CBounds;

// What one GPX import read.
struct GpxImportCounts {
    int marks = 0;
    int routes = 0;
    int tracks = 0;
    std::size_t trackPoints = 0; // as read, before any thinning

    int Objects() const { return marks + routes + tracks; }
};

// Imports a GPX file: every "wpt", "rte" and "trk" under the first "gpx"
// element becomes a mark, route or track, or refreshes the one of the same
// sync id ("vtid:" in its "src", else in its "desc") that existed before
// the import. Element names are compared ignoring case and namespace
// prefix. Positions that are missing or impossible are left out. Tracks of
// more than 1000 points less than 5 s apart on average are thinned. Every
// object read widens the box, when one is given. The file is read as it
// streams in, so a large file costs little more than its tracks.
//
// True when at least one object was read; objects read before a problem in
// the file stay. The caller saves the user data.
bool ReadGpxFile(const std::string& path, CBounds* box = nullptr, GpxImportCounts* counts = nullptr);

// The same, putting every mark, route and track into the category.
bool ReadGpxFileIntoCategory(
    const std::string& path, const std::string& category, CBounds* box = nullptr, GpxImportCounts* counts = nullptr);
