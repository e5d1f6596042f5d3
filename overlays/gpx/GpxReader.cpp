#include "overlays/gpx/GpxReader.h"

#include "core/geometry/Bounds.h"
#include "core/text/NumberText.h"
#include "core/xml/XmlStreamReader.h"
#include "core/xml/XmlTime.h"
#include "overlays/gpx/GpxWriter.h"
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
constexpr double kThinSquaredTolerance = 2.0; // m²

constexpr std::string_view kSourceTag = "Source: vtid:";
constexpr std::size_t kShortestSourcedComment = 13;

bool Is(const XmlStreamReader& reader, std::string_view name)
{
    return XmlNamesEqual(reader.Name(), name);
}

// A number that fills the text's start; false for none and for one that
// is not finite.
bool ReadFinite(std::string_view text, double& value)
{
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
    return lat && lon && ReadFinite(lat, latitude) && ReadFinite(lon, longitude) && std::fabs(latitude) <= 90.0
        && std::fabs(longitude) <= 180.0;
}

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
        reader.ReadElementText(*text);
        return true;
    }

    // The name, or "<kind> #<number>" when the element has only a number.
    std::string Name(const char* kind) const
    {
        return !hasName && !number.empty() ? std::string(kind) + " #" + number : name;
    }

    // The description and the comment, without a sync id another program
    // put in.
    std::string Comment() const
    {
        std::string comment = desc;
        if (!cmt.empty() && cmt != comment)
            comment += (comment.empty() ? "" : " ") + cmt;
        if (comment.size() >= kShortestSourcedComment) {
            if (const auto at = comment.find(kSourceTag); at != std::string::npos)
                comment.resize(at);
        }
        return comment;
    }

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
        const int extensions = reader.Depth();
        while (reader.NextChildElement(extensions)) {
            if (!Is(reader, "line"))
                continue;
            const int line = reader.Depth();
            while (reader.NextChildElement(line)) {
                text.clear();
                double number = 0.0;
                if (Is(reader, "color")) {
                    reader.ReadElementText(text);
                    unsigned red = 0;
                    unsigned green = 0;
                    unsigned blue = 0;
                    if (std::sscanf(text.c_str(), "%2x%2x%2x", &red, &green, &blue) == 3)
                        colour = QColor(static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
                } else if (Is(reader, "opacity")) {
                    reader.ReadElementText(text);
                    if (ReadFinite(text, number))
                        opacity = std::clamp(number, 0.0, 1.0);
                } else if (Is(reader, "width")) {
                    reader.ReadElementText(text);
                    if (ReadFinite(text, number))
                        width = static_cast<float>(number);
                } else if (Is(reader, "pattern")) {
                    reader.ReadElementText(text);
                    pattern = GpxPatternCode(text);
                }
            }
        }
    }

    void ApplyTo(QColor& lineColour, float& lineWidth, std::uint32_t& linePattern) const
    {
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

// One import: the objects that existed before it, by sync id, built on the
// first lookup.
class CGpxImport {
public:
    CGpxImport(std::string category, CBounds* box, GpxImportCounts& counts)
        : m_category(std::move(category))
        , m_box(box)
        , m_counts(counts)
    {
        for (const auto& track : TrackManager().Tracks())
            m_tracksBefore.push_back(track.get());
    }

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
            if (Is(*reader, "trk"))
                ReadTrack(*reader);
        }
        return m_counts.Objects() > 0;
    }

private:
    COverlayTrack* FindTrack(std::uint64_t syncId)
    {
        if (syncId == 0)
            return nullptr;
        if (!m_tracksById) {
            m_tracksById.emplace();
            for (COverlayTrack* track : m_tracksBefore) {
                if (track->syncId != 0)
                    m_tracksById->emplace(track->syncId, track);
            }
        }
        const auto found = m_tracksById->find(syncId);
        return found == m_tracksById->end() ? nullptr : found->second;
    }

    void ReadTrackPoint(XmlStreamReader& reader, COverlayTrack& points)
    {
        TrackPoint point;
        const bool valid = ReadPosition(reader, point.latitude, point.longitude);
        const int depth = reader.Depth();
        while (reader.NextChildElement(depth)) {
            if (Is(reader, "ele")) {
                m_text.clear();
                reader.ReadElementText(m_text);
                double altitude = 0.0;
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
        const std::size_t pointsBefore = m_counts.trackPoints;
        const int depth = reader.Depth();
        while (reader.NextChildElement(depth)) {
            if (texts.Take(reader))
                continue;
            if (Is(reader, "extensions")) {
                style.Read(reader, m_text);
            } else if (Is(reader, "trkseg")) {
                const int segment = reader.Depth();
                while (reader.NextChildElement(segment)) {
                    if (Is(reader, "trkpt"))
                        ReadTrackPoint(reader, points);
                }
            }
        }

        CTrackManager& manager = TrackManager();
        const std::uint64_t syncId = texts.SyncId();
        COverlayTrack* track = FindTrack(syncId);
        if (track) {
            track->Undelete();
            track->Clear();
        } else {
            track = &manager.AddTrack(manager.NewTrack());
            track->SetSyncId(syncId);
        }
        track->name = texts.Name("Track");
        track->comment = texts.Comment();
        if (!m_category.empty())
            track->category = m_category;
        else if (texts.hasType)
            track->category = texts.type;
        style.ApplyTo(track->colour, track->width, track->pattern);
        track->TakeSections(points);
        if (const TrackPoint* first = track->GetFirstPoint(); first && first->time != 0.0)
            track->created = first->time;
        const std::size_t count = m_counts.trackPoints - pointsBefore;
        if (count > kThinAbovePoints
            && track->GetElapsedTime() / static_cast<double>(count) < kThinBelowSecondsPerPoint)
            track->Simplify(kThinSquaredTolerance);
        track->NotifyChanged(COverlayObject::kGeometryChanged);
        if (m_box)
            track->GrowBounds(*m_box);
        ++m_counts.tracks;
    }

    const std::string m_category;
    CBounds* const m_box;
    GpxImportCounts& m_counts;
    // The objects older than the import: only they are refreshed.
    std::vector<COverlayTrack*> m_tracksBefore;
    std::optional<std::unordered_map<std::uint64_t, COverlayTrack*>> m_tracksById;
    std::string m_text;
};

} // namespace

bool ReadGpxFile(const std::string& path, CBounds* box, GpxImportCounts* counts)
{
    return ReadGpxFileIntoCategory(path, {}, box, counts);
}

bool ReadGpxFileIntoCategory(
    const std::string& path, const std::string& category, CBounds* box, GpxImportCounts* counts)
{
    GpxImportCounts own;
    GpxImportCounts& read = counts ? *counts : own;
    read = {};
    return CGpxImport(category, box, read).Read(path);
}
