#pragma once

#include "overlays/gpx/GpxWriter.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"

#include <string>

namespace ostrel::test {

// Writes every mark, route and track of the managers, in that order, as
// one GPX file; false when any write failed.
inline bool WriteAllAsGpx(const std::string& path)
{
    CGpxWriter writer(path);
    bool written = writer.Open();
    for (const auto& mark : MarkManager().GetMarks())
        written = writer.Write(*mark) && written;
    for (const auto& route : MarkManager().GetRoutes())
        written = writer.Write(*route) && written;
    for (const auto& track : TrackManager().Tracks())
        written = writer.Write(*track) && written;
    return writer.Close() && written;
}

} // namespace ostrel::test
