// The "wpt" element of a mark, "rtept" of a route's waypoint, and the "rte"
// element of a route.

#include "core/text/StringUtils.h"
#include "core/xml/XmlNode.h"
#include "core/xml/XmlText.h"
#include "core/xml/XmlTime.h"
#include "overlays/gpx/GpxWriter.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/marks/OverlayRoute.h"

bool COverlayMark::WriteGpxElement(std::FILE* file) const
{
    std::string position;
    // A deleted mark, or one whose position cannot be formatted, writes nothing and still counts
    // as success, so one such mark does not fail the whole export.
    if (deleted || !FormatGpxPosition(latitude, longitude, position))
        return true;
    const char* tag = IsWaypoint() ? "rtept" : "wpt";
    std::fprintf(file, "<%s%s>\n", tag, position.c_str());
    if (created != 0.0)
        XmlWriteElement(file, "time", FormatXmlTime(created));
    XmlWriteElement(file, "name", name);
    if (!comment.empty())
        XmlWriteElement(file, "desc", comment);
    // Waypoints carry no sync source of their own; the one of their route is written with the
    // route's texts.
    if (!IsWaypoint() && !doNotSync)
        XmlWriteElement(file, "src", GpxSyncSource(*this, [] { MarkManager().SetMarksDirty(); }));
    if (!link.empty())
        std::fprintf(file, "<link href=\"%s\"></link>\n", XmlEscapeAttribute(link).c_str());
    XmlWriteElement(file, "sym", iconName);
    if (!category.empty())
        XmlWriteElement(file, "type", category);
    std::fputs("<extensions>\n<xstyle:fill>\n", file);
    WriteGpxColour(file, colour);
    std::fputs("</xstyle:fill>\n", file);
    if (proximityRadius > 0.0f) {
        // A negative proximity is the anchor radius of an anchor alarm.
        std::fputs("<xgarmin:WaypointExtension>\n", file);
        // An anchor radius of 50 is written as "-50.0" in place of the proximity radius. The
        // reader turns it back into anchor radius 50 and derives the proximity radius again, as 2
        // * 50 + 1000 = 1100.
        XmlWriteElement(
            file, "xgarmin:Proximity", FormatString("%.1f", anchorRadius > 0.0f ? -anchorRadius : proximityRadius));
        std::fputs("</xgarmin:WaypointExtension>\n", file);
    }
    std::fprintf(file, "</extensions>\n</%s>\n", tag);
    // The results of the single writes are ignored because the stream's error flag stays set once
    // a write has failed.
    return std::ferror(file) == 0;
}

bool COverlayRoute::WriteGpxElement(std::FILE* file) const
{
    if (deleted)
        return true;
    std::fputs("<rte>\n", file);
    WriteGpxObjectTexts(file, *this, [] { MarkManager().SetRoutesDirty(); });
    WriteGpxLineStyle(file, colour, lineWidth, linePattern);
    // The waypoint's result can be dropped: it writes to the same stream, whose error flag is
    // tested below.
    for (const auto& waypoint : waypoints)
        waypoint->WriteGpxElement(file);
    std::fputs("</rte>\n", file);
    return std::ferror(file) == 0;
}
