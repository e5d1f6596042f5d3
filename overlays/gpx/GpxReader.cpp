/*
 * Imports the marks, routes and tracks of a GPX file into the mark and track managers. Each call
 * of an entry function runs one CGpxImport, which walks the children of the "gpx" element and
 * collects an element completely before it touches an object. That order matters because the sync
 * id, which decides between refreshing an older object and adding a new one, may come after the
 * points. An object is then filled, announced with NotifyChanged, merged into the caller's bounds
 * and counted.
 */
#include "overlays/gpx/GpxReader.h"

#include "core/geo/GlobePosition.h"
#include "core/geometry/Bounds.h"
#include "core/serialization/SerializableChunk.h"
#include "core/text/NumberText.h"
#include "core/xml/XmlStreamReader.h"
#include "core/xml/XmlTime.h"
#include "overlays/gpx/GpxWriter.h"
#include "overlays/marks/IconCache.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"

#include <QColor>

#include <cmath>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace {

// Tracks of more points than this, less than this far apart on average,
// are thinned with the squared tolerance.
constexpr std::size_t kThinAbovePoints = 1000;
constexpr double kThinBelowSecondsPerPoint = 5.0;
// The square of a distance: 2.0 stands for about 1.41 m.
constexpr double kThinSquaredTolerance = 2.0; // m²

constexpr std::string_view kSourceTag = "Source: vtid:";
// The length of kSourceTag, 13 characters; a shorter comment cannot contain it.
constexpr std::size_t kShortestSourcedComment = 13;

// Callers pass names without a namespace prefix, such as "fill" for the element that the GPX
// writer puts out as "xstyle:fill".
bool Is(const XmlStreamReader& reader, std::string_view name)
{
    return XmlNamesEqual(reader.Name(), name);
}

// Reads the element's text, no longer than an object file stores.
void ReadObjectText(XmlStreamReader& reader, std::string& text)
{
    reader.ReadElementText(text, CSerializable::Chunk::kMaxStringLength);
}

// A number that fills the text's start; false for none and for one that
// is not finite.
bool ReadFinite(std::string_view text, double& value)
{
    // Parsed into a local first, so the caller's value stays as it was when the text is refused.
    double number = 0.0;
    if (!ReadNumber(text, kScanfNumber, number) || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

// The "lat" and "lon" attributes of the current element; false when either
// is missing or no position on the earth.
bool ReadPosition(const XmlStreamReader& reader, double& latitude, double& longitude)
{
    const char* lat = reader.GetAttribute("lat");
    const char* lon = reader.GetAttribute("lon");
    // The tests run from left to right and store as they go, so after a false result latitude or
    // longitude may already be overwritten. Callers have to go by the result, not by the values.
    return lat && lon && ReadFinite(lat, latitude) && ReadFinite(lon, longitude) && IsOnGlobe(latitude, longitude);
}

// "rrggbb" as an opaque colour; none for another text.
std::optional<QColor> ReadHexColour(const std::string& text)
{
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    // "ff8000" gives 255, 128, 0. Text after the sixth digit is ignored, while a leading "#"
    // matches no digit and gives no colour.
    if (std::sscanf(text.c_str(), "%2x%2x%2x", &red, &green, &blue) != 3)
        return std::nullopt;
    return QColor(static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
}

// Objects that existed before the import, by sync id: only they are
// refreshed. The table is built on the first lookup.
template <typename Object> class OlderObjects {
public:
    // Copies the pointers at once, before the import adds anything, so an object made by this
    // import is not found later in the same file. The pointers are not owned: the listed objects
    // must stay alive until the import ends.
    template <typename List> explicit OlderObjects(const List& objects)
    {
        for (const auto& object : objects)
            m_objects.push_back(object.get());
    }

    Object* Find(std::uint64_t syncId)
    {
        // Id 0 means that there is none. Without this test and the one below, objects without an
        // id would be matched with one another.
        if (syncId == 0)
            return nullptr;
        if (m_byId.empty()) {
            for (Object* object : m_objects) {
                // emplace keeps the first entry, so of two older objects with the same id the
                // earlier in the list is refreshed.
                if (object->syncId != 0)
                    m_byId.emplace(object->syncId, object);
            }
        }
        const auto found = m_byId.find(syncId);
        return found == m_byId.end() ? nullptr : found->second;
    }

private:
    std::vector<Object*> m_objects;
    std::unordered_map<std::uint64_t, Object*> m_byId;
};

// The texts that marks, routes and tracks share.
struct Texts {
    std::string name;
    std::string number;
    std::string desc;
    std::string cmt;
    std::string src;
    std::string type;
    bool hasName = false;
    bool hasSource = false;
    bool hasType = false;

    // Reads the current child element when it is one of them.
    bool Take(XmlStreamReader& reader)
    {
        // Picks the target by element name and reads once at the end. True means that the element
        // has been consumed, so the caller must go on to the next child instead of testing its
        // name again.
        std::string* text = nullptr;
        if (Is(reader, "name")) {
            text = &name;
            hasName = true;
        } else if (Is(reader, "number")) {
            text = &number;
        } else if (Is(reader, "desc")) {
            text = &desc;
        } else if (Is(reader, "cmt")) {
            text = &cmt;
        } else if (Is(reader, "src")) {
            text = &src;
            hasSource = true;
        } else if (Is(reader, "type")) {
            text = &type;
            hasType = true;
        } else {
            return false;
        }
        ReadObjectText(reader, *text);
        return true;
    }

    // The name, or "<kind> #<number>" when the element has only a number.
    std::string Name(const char* kind) const
    {
        // Number "7" of a route gives "Route #7". An empty "name" element still counts as a name
        // and wins over the number. The number may already be as long as a stored text can be, so
        // the prefixed form goes through FitString.
        return !hasName && !number.empty() ? CSerializable::Chunk::FitString(std::string(kind) + " #" + number) : name;
    }

    // The description and the comment, without a sync id another program
    // put in.
    std::string Comment() const
    {
        std::string comment = desc;
        // A comment that merely repeats the description is not added twice: "Buoy" and "Buoy" stay
        // "Buoy", while "Buoy" and "red" become "Buoy red".
        if (!cmt.empty() && cmt != comment)
            comment += (comment.empty() ? "" : " ") + cmt;
        if (comment.size() >= kShortestSourcedComment) {
            // Cuts from the tag to the end: "Harbour Source: vtid:12" leaves "Harbour ".
            if (const auto at = comment.find(kSourceTag); at != std::string::npos)
                comment.resize(at);
        }
        return CSerializable::Chunk::FitString(std::move(comment));
    }

    // A "src" element decides even when it is empty; the description is searched for an id when
    // there is no "src" at all.
    std::uint64_t SyncId() const { return CSyncable::ParseSyncId(hasSource ? src : desc); }
};

// The line style of routes and tracks: each part only when the file has it.
struct LineStyle {
    std::optional<QColor> colour;
    std::optional<double> opacity;
    std::optional<float> width;
    std::optional<std::uint32_t> pattern;

    // Reads "extensions" with its "line".
    void Read(XmlStreamReader& reader, std::string& text)
    {
        // The depth is taken before the reader moves on to the children. It ties the outer loop to
        // "extensions" while the inner loop goes one level further down into "line".
        const int extensions = reader.Depth();
        while (reader.NextChildElement(extensions)) {
            if (!Is(reader, "line"))
                continue;
            const int line = reader.Depth();
            while (reader.NextChildElement(line)) {
                // The buffer is shared by the whole import, so it is emptied for each child and no
                // earlier value can be taken for this one.
                text.clear();
                double number = 0.0;
                if (Is(reader, "color")) {
                    reader.ReadElementText(text);
                    if (const auto read = ReadHexColour(text))
                        colour = read;
                } else if (Is(reader, "opacity")) {
                    reader.ReadElementText(text);
                    // Out-of-range numbers are pulled to the nearest end, 1.7 to 1.0, while
                    // unreadable text leaves the opacity unset.
                    if (ReadFinite(text, number))
                        opacity = std::clamp(number, 0.0, 1.0);
                } else if (Is(reader, "width")) {
                    reader.ReadElementText(text);
                    if (ReadFinite(text, number))
                        width = static_cast<float>(number);
                } else if (Is(reader, "pattern")) {
                    reader.ReadElementText(text);
                    // Unlike the other parts, the pattern is set for whatever text the element
                    // holds, since GpxPatternCode gives a code and no failure.
                    pattern = GpxPatternCode(text);
                }
            }
        }
    }

    void ApplyTo(QColor& lineColour, float& lineWidth, std::uint32_t& linePattern) const
    {
        // Colour and opacity are independent: a colour keeps the line's present alpha, and an
        // opacity alone changes nothing but the alpha. Parts the file lacks leave the object's own
        // value in place.
        if (colour)
            lineColour.setRgb(colour->red(), colour->green(), colour->blue(), lineColour.alpha());
        if (opacity)
            lineColour.setAlphaF(static_cast<float>(*opacity));
        if (width)
            lineWidth = *width;
        if (pattern)
            linePattern = *pattern;
    }
};

// What a "wpt" or "rtept" element says of its mark.
struct MarkElement {
    // The position fields mean something only while this is true; ReadMark and ReadRoute drop the
    // element otherwise.
    bool valid = false; // a position on the earth
    double latitude = 0.0;
    double longitude = 0.0;
    double time = 0.0;
    Texts texts;
    std::string url;
    std::string linkHref;
    std::string linkText;
    std::optional<std::string> icon;
    std::optional<QColor> colour;
    std::optional<double> proximity; // metres; negative: an anchor radius

    // Writes the element into a new or an emptied mark. Name, comment and link are overwritten
    // even when the file has none, whereas time, icon, colour and proximity keep the mark's value
    // when absent. The category is left to the caller, because waypoints of a route get none here.
    void ApplyTo(COverlayMark& mark) const
    {
        mark.latitude = latitude;
        mark.longitude = longitude;
        if (time != 0.0)
            mark.created = time;
        mark.name = texts.name;
        mark.comment = texts.Comment();
        // The first that is not empty wins: the "href" of "link", then "url", then the text inside
        // "link".
        mark.link = !linkHref.empty() ? linkHref : url;
        if (mark.link.empty())
            mark.link = linkText;
        if (icon)
            mark.iconName = NormaliseIconName(*icon);
        if (colour)
            mark.colour = *colour;
        // Proximity -50 gives anchor radius 50 and proximity radius 2 * 50 + 1000 = 1100. The
        // second value is thus above 0, which the writer requires before it writes the extension
        // at all.
        if (proximity && *proximity < 0.0) {
            mark.anchorRadius = static_cast<float>(-*proximity);
            mark.proximityRadius = static_cast<float>(2.0 * -*proximity + 1000.0);
        } else if (proximity) {
            mark.proximityRadius = static_cast<float>(*proximity);
        }
        // Comes after icon name and colour are set, so that a pixmap made for the previous ones is
        // not kept.
        mark.DropIconPixmap();
    }
};

// One import: the objects that existed before it, by sync id, built on the
// first lookup.
class CGpxImport {
public:
    // The lists of older objects are taken here, ahead of Read. The counts are held by reference
    // and the box by pointer, so both must outlive the import; the box may be null.
    CGpxImport(std::string category, CBounds* box, GpxImportCounts& counts)
        : m_category(FitCategoryPath(std::move(category)))
        , m_box(box)
        , m_counts(counts)
        , m_olderMarks(MarkManager().GetMarks())
        , m_olderRoutes(MarkManager().GetRoutes())
        , m_olderTracks(TrackManager().Tracks())
    { }

    // Skips ahead to the "gpx" start tag and fails when the input ends before it. Objects reach
    // their manager as soon as their element has been read, and nothing is taken back if the rest
    // of the file turns out to be unusable.
    bool Read(const std::string& path)
    {
        const auto reader = XmlStreamReader::OpenFile(path);
        if (!reader)
            return false;
        XmlStreamReader::Token token;
        while ((token = reader->Next()) != XmlStreamReader::Token::End) {
            if (token == XmlStreamReader::Token::StartElement && Is(*reader, "gpx"))
                break;
        }
        if (token == XmlStreamReader::Token::End)
            return false;
        const int root = reader->Depth();
        while (reader->NextChildElement(root)) {
            if (Is(*reader, "wpt"))
                ReadMark(*reader);
            else if (Is(*reader, "rte"))
                ReadRoute(*reader);
            else if (Is(*reader, "trk"))
                ReadTrack(*reader);
        }
        // A readable file without a single imported object is reported as a failure too.
        return m_counts.Objects() > 0;
    }

private:
    // The import's category, else the element's "type".
    void ApplyCategory(CSyncable& object, const Texts& texts) const
    {
        // With import category "Trips" and type "Harbour" the object gets "Trips". With neither,
        // its category is left as it is, which is why ReadRoute empties the old one beforehand.
        if (!m_category.empty())
            object.category = m_category;
        else if (texts.hasType)
            object.category = texts.type;
    }

    // Name, comment and category of a route or track.
    void ApplyTexts(CSyncable& object, const Texts& texts, const char* kind) const
    {
        object.name = texts.Name(kind);
        object.comment = texts.Comment();
        ApplyCategory(object, texts);
    }

    // Reads "fill" with its "color", or "WaypointExtension" with its
    // "Proximity", found inside "extensions" or, as some programs write
    // them, straight inside the "wpt".
    bool ReadMarkExtension(XmlStreamReader& reader, MarkElement& mark)
    {
        // Tells the two containers apart once, so that "color" counts inside "fill" and
        // "Proximity" inside "WaypointExtension", not the other way round. True means the
        // container was consumed, even if it held no usable value.
        const bool fill = Is(reader, "fill");
        if (!fill && !Is(reader, "WaypointExtension"))
            return false;
        const int depth = reader.Depth();
        while (reader.NextChildElement(depth)) {
            m_text.clear();
            double radius = 0.0;
            if (fill && Is(reader, "color")) {
                reader.ReadElementText(m_text);
                if (const auto colour = ReadHexColour(m_text))
                    mark.colour = colour;
            } else if (!fill && Is(reader, "Proximity")) {
                reader.ReadElementText(m_text);
                if (ReadFinite(m_text, radius))
                    mark.proximity = radius;
            }
        }
        return true;
    }

    // Reads a "wpt" or "rtept" element.
    MarkElement ReadMarkElement(XmlStreamReader& reader)
    {
        MarkElement mark;
        // The position comes from attributes of the current element, so it has to be read before
        // the loop moves the reader to the children.
        mark.valid = ReadPosition(reader, mark.latitude, mark.longitude);
        const int depth = reader.Depth();
        while (reader.NextChildElement(depth)) {
            if (mark.texts.Take(reader) || ReadMarkExtension(reader, mark))
                continue;
            m_text.clear();
            if (Is(reader, "time")) {
                reader.ReadElementText(m_text);
                mark.time = ParseXmlTime(m_text);
            } else if (Is(reader, "url")) {
                ReadObjectText(reader, mark.url);
            } else if (Is(reader, "link")) {
                // The attribute is copied before the text is read, since reading moves the reader
                // on from the start tag.
                if (const char* href = reader.GetAttribute("href"))
                    mark.linkHref = href;
                ReadObjectText(reader, mark.linkText);
            } else if (Is(reader, "sym")) {
                // Created before reading, so an empty "sym" still counts as present and its empty
                // name goes to NormaliseIconName.
                mark.icon.emplace();
                ReadObjectText(reader, *mark.icon);
            } else if (Is(reader, "extensions")) {
                const int extensions = reader.Depth();
                while (reader.NextChildElement(extensions))
                    ReadMarkExtension(reader, mark);
            }
        }
        return mark;
    }

    void ReadMark(XmlStreamReader& reader)
    {
        const MarkElement element = ReadMarkElement(reader);
        if (!element.valid)
            return;
        const std::uint64_t syncId = element.texts.SyncId();
        COverlayMark* mark = m_olderMarks.Find(syncId);
        // An older mark is brought back if it was deleted and emptied before it is filled, so the
        // file's content replaces the old instead of mixing with it. Otherwise a new mark takes
        // over the id from the file, 0 if there is none.
        if (mark) {
            mark->Undelete();
            mark->Clear();
        } else {
            mark = &MarkManager().AppendMark(std::make_unique<COverlayMark>());
            mark->SetSyncId(syncId);
        }
        element.ApplyTo(*mark);
        ApplyCategory(*mark, element.texts);
        // Sent once all fields are in place, so that whoever reacts to it sees the finished mark.
        mark->NotifyChanged(COverlayObject::kGeometryChanged);
        if (m_box)
            mark->GrowBounds(*m_box);
        ++m_counts.marks;
    }

    // Reads the children of a "rte" or "trk": their texts and line style
    // here, every other child through `readChild`.
    template <typename ReadChild>
    void ReadLineChildren(XmlStreamReader& reader, Texts& texts, LineStyle& style, ReadChild readChild)
    {
        // Texts are tried first, then "extensions"; readChild gets what is left, with the reader
        // standing on that child. It may read the child to its end or ignore it.
        const int depth = reader.Depth();
        while (reader.NextChildElement(depth)) {
            if (texts.Take(reader))
                continue;
            if (Is(reader, "extensions"))
                style.Read(reader, m_text);
            else
                readChild();
        }
    }

    void ReadRoute(XmlStreamReader& reader)
    {
        Texts texts;
        LineStyle style;
        COverlayRoute::Waypoints waypoints;
        // Waypoints are collected in a local list, because a "rtept" can precede the "src" that
        // says which route they belong to. Points without a valid position are left out, the rest
        // keep their order.
        ReadLineChildren(reader, texts, style, [&] {
            if (!Is(reader, "rtept"))
                return;
            const MarkElement element = ReadMarkElement(reader);
            if (element.valid) {
                waypoints.push_back(MarkManager().NewWaypoint());
                element.ApplyTo(*waypoints.back());
            }
        });

        const std::uint64_t syncId = texts.SyncId();
        COverlayRoute* route = m_olderRoutes.Find(syncId);
        // A refreshed route loses its waypoints and texts but not its line style, so colour, width
        // and pattern survive where the file does not give them.
        if (route) {
            route->Undelete();
            route->waypoints.clear();
            route->name.clear();
            route->comment.clear();
            route->category.clear();
        } else {
            route = &MarkManager().AppendRoute(std::make_unique<COverlayRoute>());
            route->SetSyncId(syncId);
        }
        ApplyTexts(*route, texts, "Route");
        style.ApplyTo(route->colour, route->lineWidth, route->linePattern);
        route->waypoints = std::move(waypoints);
        // Works on the route's own list, so it has to follow the move above.
        route->AdoptWaypoints();
        // The route's creation time is that of its first kept waypoint; without a time there, the
        // route's present value stays.
        if (!route->waypoints.empty() && route->waypoints.front()->created != 0.0)
            route->created = route->waypoints.front()->created;
        route->NotifyChanged(COverlayObject::kGeometryChanged);
        if (m_box)
            route->GrowBounds(*m_box);
        ++m_counts.routes;
    }

    void ReadTrackPoint(XmlStreamReader& reader, COverlayTrack& points)
    {
        TrackPoint point;
        // Read ahead of the children for the same reason as in ReadMarkElement. A point with a bad
        // position is still read through to its end and then dropped uncounted.
        const bool valid = ReadPosition(reader, point.latitude, point.longitude);
        const int depth = reader.Depth();
        while (reader.NextChildElement(depth)) {
            if (Is(reader, "ele")) {
                m_text.clear();
                reader.ReadElementText(m_text);
                double altitude = 0.0;
                // An unreadable elevation leaves the altitude a new TrackPoint starts with; the
                // point itself is kept.
                if (ReadFinite(m_text, altitude))
                    point.altitude = static_cast<float>(altitude);
            } else if (Is(reader, "time")) {
                m_text.clear();
                reader.ReadElementText(m_text);
                point.time = ParseXmlTime(m_text);
            }
        }
        if (!valid)
            return;
        points.AddPoint(point, false);
        ++m_counts.trackPoints;
    }

    void ReadTrack(XmlStreamReader& reader)
    {
        Texts texts;
        LineStyle style;
        // The points gather in a track of their own until the element has
        // said which track they belong to.
        COverlayTrack points;
        // The counter runs over the whole import, so the difference at the end gives the points of
        // this track alone.
        const std::size_t pointsBefore = m_counts.trackPoints;
        ReadLineChildren(reader, texts, style, [&] {
            if (!Is(reader, "trkseg"))
                return;
            const int segment = reader.Depth();
            while (reader.NextChildElement(segment)) {
                if (Is(reader, "trkpt"))
                    ReadTrackPoint(reader, points);
            }
        });

        CTrackManager& manager = TrackManager();
        const std::uint64_t syncId = texts.SyncId();
        COverlayTrack* track = m_olderTracks.Find(syncId);
        if (track) {
            track->Undelete();
            track->Clear();
        } else {
            track = &manager.AddTrack(manager.NewTrack());
            track->SetSyncId(syncId);
        }
        ApplyTexts(*track, texts, "Track");
        style.ApplyTo(track->colour, track->width, track->pattern);
        // Follows the emptying of an older track above, which would otherwise take the new points
        // with it.
        track->TakeSections(points);
        if (const TrackPoint* first = track->GetFirstPoint(); first && first->time != 0.0)
            track->created = first->time;
        const std::size_t count = m_counts.trackPoints - pointsBefore;
        // 3600 points over 3600 s are 1 s apart and get thinned; the same number over 36000 s are
        // 10 s apart and stay. Exactly 1000 points are never thinned. The reported point count is
        // that of the file, before thinning.
        if (count > kThinAbovePoints
            && track->GetElapsedTime() / static_cast<double>(count) < kThinBelowSecondsPerPoint)
            track->Simplify(kThinSquaredTolerance);
        // Comes after the thinning, so the notice and the bounds below refer to the points that
        // remain.
        track->NotifyChanged(COverlayObject::kGeometryChanged);
        if (m_box)
            track->GrowBounds(*m_box);
        ++m_counts.tracks;
    }

    const std::string m_category;
    CBounds* const m_box;
    GpxImportCounts& m_counts;
    OlderObjects<COverlayMark> m_olderMarks;
    OlderObjects<COverlayRoute> m_olderRoutes;
    OlderObjects<COverlayTrack> m_olderTracks;
    // Scratch buffer shared by the reading methods and by LineStyle::Read. Its content does not
    // survive a call to another of them, so each value is parsed right after it is read.
    std::string m_text;
};

} // namespace

bool ReadGpxFile(const std::string& path, CBounds* box, GpxImportCounts* counts)
{
    // With an empty category, the "type" of each element decides.
    return ReadGpxFileIntoCategory(path, {}, box, counts);
}

bool ReadGpxFileIntoCategory(
    const std::string& path, const std::string& category, CBounds* box, GpxImportCounts* counts)
{
    GpxImportCounts own;
    GpxImportCounts& read = counts ? *counts : own;
    // Reset before the file is opened, so the counts describe this call alone and are zero when
    // opening fails. The box is not reset: it grows from what the caller passes, which lets
    // several files share one.
    read = {};
    return CGpxImport(category, box, read).Read(path);
}
