// The "trk" element of a track.

#include "core/text/StringUtils.h"
#include "core/xml/XmlTime.h"
#include "overlays/gpx/GpxWriter.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"

#include <cmath>

bool COverlayTrack::WriteGpxElement(std::FILE* file) const
{
    if (deleted || m_sections.empty() || m_sections.front()->Count() == 0)
        return true;
    std::fputs("<trk>\n", file);
    WriteGpxObjectTexts(file, *this, [] { TrackManager().MarkChanged(); });
    WriteGpxLineStyle(file, colour, width, pattern);
    std::fputs("<trkseg>\n", file);
    // All sections form one segment; a section's first point repeats the
    // last of the one before. The first point without a time takes the
    // track's creation time.
    bool timeSubstituted = false;
    std::string line;
    std::string position;
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        const CTrackSection& section = *m_sections[s];
        for (int i = s == 0 ? 0 : 1; i < section.Count(); ++i) {
            const TrackPoint& point = section.Point(i);
            if (!FormatGpxPosition(point.latitude, point.longitude, position))
                continue;
            line = "<trkpt" + position + ">";
            if (point.ShowsAltitude() && std::isfinite(point.altitude))
                line += FormatString("<ele>%.1f</ele>", point.altitude);
            double time = point.time;
            if (time == 0.0 && !timeSubstituted) {
                time = created;
                timeSubstituted = true;
            }
            if (time != 0.0 && std::isfinite(time))
                line += "<time>" + FormatXmlTime(time) + "</time>";
            line += "</trkpt>\n";
            std::fputs(line.c_str(), file);
        }
    }
    std::fputs("</trkseg>\n</trk>\n", file);
    return std::ferror(file) == 0;
}
