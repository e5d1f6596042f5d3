/*
 * Builds the GPX text of an export. The writer class runs the file from header to footer, while
 * the free functions format the pieces that an object's own WriteGpxElement puts into the same
 * stream. Open has to succeed before Write or Close can do anything, and one failed element blocks
 * all later writes and the final commit.
 */
#include "overlays/gpx/GpxWriter.h"

#include "core/sync/Syncable.h"
#include "core/text/StringUtils.h"
#include "core/web/Endpoints.h"
#include "core/xml/XmlNode.h"
#include "core/xml/XmlText.h"
#include "platform/Version.h"

#include <cmath>

namespace {

// The position in this table is the pattern code, read in both directions: code 3 gives "DashDot",
// and "DashDot" gives 3. Reordering entries would change the meaning of codes already stored.
constexpr const char* kPatternNames[] = { "Solid", "Dash", "Dot", "DashDot", "DashDotDot" };

std::string Header()
{
    const std::string creator
        = std::string("Ostrel ") + kProgramVersion + " " + EndpointText(GetEndpoint(WebService::WebSite));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\"\n"
           "creator=\""
        + XmlEscapeAttribute(creator)
        + "\"\n"
          " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
          " xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
          " xmlns:xstyle=\"http://www.topografix.com/GPX/gpx_style/0/2\"\n"
          " xmlns:xgarmin=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\"\n"
          " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd"
          " http://www.topografix.com/GPX/gpx_style/0/2 http://www.topografix.com/GPX/gpx_style/0/2/gpx_style.xsd"
          " http://www.garmin.com/xmlschemas/GpxExtensions/v3"
          " http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd\">\n";
}

} // namespace

CGpxWriter::CGpxWriter(std::string path)
    : m_file(std::move(path))
{ }

bool CGpxWriter::Open()
{
    m_open = m_file.Open() && m_file.Write(Header());
    m_failed = !m_open;
    return m_open;
}

bool CGpxWriter::Write(const CSyncable& object)
{
    // A failure is kept, so elements after a broken one are refused without touching the file.
    if (!m_open || m_failed)
        return false;
    // A deleted object counts as a success and writes nothing.
    if (!object.deleted && !object.WriteGpxElement(m_file.File()))
        m_failed = true;
    return !m_failed;
}

bool CGpxWriter::Close()
{
    if (!m_open)
        return false;
    // Cleared before the footer, so a second Close returns false instead of writing another
    // footer.
    m_open = false;
    // The order matters: after an earlier failure neither the footer nor the commit runs, which
    // leaves the target as it was.
    return !m_failed && m_file.Write("</gpx>\n") && m_file.Commit();
}

const char* GpxPatternName(std::uint32_t pattern)
{
    return pattern < std::size(kPatternNames) ? kPatternNames[pattern] : nullptr;
}

std::uint32_t GpxPatternCode(std::string_view name)
{
    for (std::uint32_t code = 0; code < std::size(kPatternNames); ++code) {
        if (XmlNamesEqual(name, kPatternNames[code]))
            return code;
    }
    return 0;
}

bool FormatGpxPosition(double latitude, double longitude, std::string& attributes)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90.0)
        return false;
    // fmod keeps the sign of its dividend, hence the correction below for negative results. 190
    // becomes 370, then 10, then -170; -190 becomes -10, then 350, then 170.
    double wrapped = std::fmod(longitude + 180.0, 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    wrapped -= 180.0;
    // A longitude that prints as 180.0000000000 is -180.
    if (wrapped >= 180.0 - 0.5e-10)
        wrapped -= 360.0;
    // Set only on success; a rejected position leaves the caller's string untouched.
    attributes = FormatString(" lat=\"%.10f\" lon=\"%.10f\"", latitude, wrapped);
    return true;
}

bool WriteGpxObjectTexts(std::FILE* file, const CSyncable& object, const std::function<void()>& idGiven)
{
    // GPX 1.1 prescribes the sequence name, desc, src, type for routes and tracks, so these calls
    // can't be reordered freely.
    XmlWriteElement(file, "name", object.name);
    if (!object.comment.empty())
        XmlWriteElement(file, "desc", object.comment);
    if (!object.doNotSync)
        XmlWriteElement(file, "src", GpxSyncSource(object, idGiven));
    if (!object.category.empty())
        XmlWriteElement(file, "type", object.category);
    // The stream's error flag stays set once raised, so this one check covers the writes above and
    // earlier ones to the same stream.
    return std::ferror(file) == 0;
}

void WriteGpxColour(std::FILE* file, const QColor& colour)
{
    // Two hex digits per channel: red 255, green 128, blue 0 gives "ff8000". Alpha isn't part of
    // it and is written as the opacity instead.
    XmlWriteElement(file, "xstyle:color", FormatString("%02x%02x%02x", colour.red(), colour.green(), colour.blue()));
}

bool WriteGpxLineStyle(std::FILE* file, const QColor& colour, float width, std::uint32_t pattern)
{
    std::fputs("<extensions> <xstyle:line>\n", file);
    WriteGpxColour(file, colour);
    XmlWriteElement(file, "xstyle:opacity", FormatString("%0.2f", colour.alphaF()));
    XmlWriteElement(file, "xstyle:width", FormatString("%0.2f", width));
    // A code outside the table leaves the element out rather than passing null to the writer.
    if (const char* name = GpxPatternName(pattern))
        XmlWriteElement(file, "xstyle:pattern", name);
    std::fputs("</xstyle:line></extensions>\n", file);
    return std::ferror(file) == 0;
}

std::string GpxSyncSource(const CSyncable& object, const std::function<void()>& idGiven)
{
    // Exporting takes const objects, yet a new id has to be stored in the object itself, so that
    // the next export finds it and writes the same "src".
    auto& identified = const_cast<CSyncable&>(object);
    if (identified.syncId == 0) {
        identified.GetSyncId();
        // Runs after the id is set, and only for a new one. The function must hold a callable
        // then, as calling an empty std::function throws.
        idGiven();
    }
    return identified.SyncIdText();
}
