// Tracks written as GPX and read back: checked against the published schema
// (xmllint) and another program's reading of the file (gpsbabel).

#include "core/geometry/Bounds.h"
#include "core/text/StringUtils.h"
#include "core/xml/XmlTime.h"
#include "overlays/gpx/GpxReader.h"
#include "overlays/gpx/GpxWriter.h"
#include "tests/overlays/gpx/GpxExport.h"
#include "tests/overlays/gpx/GpxTools.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ostrel::test;

const std::string kBlackForest = OSTREL_TEST_DATA_DIR "/gpx/black-forest-tracks.gpx";

// Seconds since 1970 of an ISO 8601 text, read by Qt.
double IsoSeconds(const char* text)
{
    // Dividing by 1000.0 keeps fractions of a second. The texts passed in end in Z, as Qt would
    // read one without a zone as local time.
    return static_cast<double>(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toMSecsSinceEpoch())
        / 1000.0;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Two tracks whose texts hold what XML cannot take as it stands, one of two
// full sections, one with a point on 180 degrees; and a tombstone.
void MakeTracks()
{
    CTrackManager& manager = TrackManager();
    // Next to the markup characters stand two control characters, which XML cannot hold, and the
    // byte \xFF, which is not UTF-8. Each is treated differently on export, as the round trip
    // shows.
    COverlayTrack& sailing = manager.AppendNewTrack("Sail & \"more\" ]]> \x01\x1F\xFF end");
    sailing.comment = "Round the <island>\nin a breeze";
    sailing.category = "Trips:2024";
    // An alpha of 128 is about half of 255 and is written as an opacity of 0.50.
    sailing.colour = QColor(0x12, 0x34, 0x56, 128);
    sailing.width = 3.5f;
    sailing.pattern = 2;
    sailing.SetSyncId(0xABCDEF0123456789ull);
    // A section begins with the last point of the one before, so two sections of 64 points have 64
    // + 63 = 127 different ones.
    for (int i = 0; i < 127; ++i) {
        // Every seventh point has no altitude, every tenth none either (0).
        const float altitude = i % 7 == 0 ? TrackPoint::kNoAltitude : i % 10 == 0 ? 0.0f : 100.0f + i * 0.25f;
        // Point 1 is 2.5 seconds after 1.7e9, which gives a time with a fraction to look for in
        // the file.
        sailing.AddPoint(MakePoint(53.0 + i * 1e-4, -4.0 - i * 1e-4, 1.7e9 + i * 2.5, altitude), false);
    }
    COverlayTrack& dateline = manager.AppendNewTrack("Dateline");
    dateline.doNotSync = true;
    // The first point below has no time of its own (0.0); the export is expected to write this
    // time for it.
    dateline.created = 1.6e9;
    // With ten decimals the first longitude rounds to 180.0000000000, so it must wrap like the
    // exact 180 after it; 190 becomes -170. The last point has no latitude and must be left out,
    // which makes four written points of five.
    AddPoints(dateline,
        { MakePoint(-16.5, 179.99999999996, 0.0, 3.0f), MakePoint(-16.5, 180.0, 0.0),
            MakePoint(-16.6, -179.9, 1.6e9 + 60), MakePoint(-16.7, 190.0, 0.0), MakePoint(NAN, 1.0, 0.0) });
    COverlayTrack& gone = manager.AppendNewTrack("Gone");
    AddPoints(gone, { MakePoint(1, 1, 1), MakePoint(2, 2, 2) });
    // Deleted with its points still in it, so that the counts show whether the export leaves it
    // out.
    manager.DeleteTrack(gone);
}

// First checks the spelling in the file, then the schema, then compares gpsbabel's listing point
// by point with the tracks in memory.
TEST(GpxTracks, ArePointsTheSchemaAndGpsbabelAccept)
{
    const CleanTrackManager clean;
    MakeTracks();
    const std::string path = TestHome() + "/tracks.gpx";
    ASSERT_TRUE(WriteAllAsGpx(path));
    const std::string text = ReadFile(path);
    // Two full sections give 64 + 63 points; the second track 4 of its 5.
    EXPECT_EQ(Count(text, "<trkpt "), 127u + 4u);
    ASSERT_EQ(TrackManager().Tracks()[0]->Sections().size(), 2u);
    EXPECT_EQ(Count(text, "<trk>"), 2u);
    EXPECT_NE(text.find("<src>vtid:ABCDEF0123456789</src>"), std::string::npos);
    // One search text for all four elements, so their order is checked as well. The colour carries
    // no alpha; that is in the opacity, 128 / 255 rounded to 0.50.
    EXPECT_NE(text.find("<xstyle:color>123456</xstyle:color>\n<xstyle:opacity>0.50</xstyle:opacity>\n"
                        "<xstyle:width>3.50</xstyle:width>\n<xstyle:pattern>Dot</xstyle:pattern>"),
        std::string::npos);
    // 1.7e9 is 22:13:20 on that day, and point 1 follows 2.5 seconds later.
    EXPECT_NE(text.find("<time>2023-11-14T22:13:22.500Z</time>"), std::string::npos);
    // The first point of Dateline: its longitude is wrapped after rounding, and its time is the
    // creation time of the track, 1.6e9.
    EXPECT_NE(text.find("lon=\"-180.0000000000\"><ele>3.0</ele><time>2020-09-13T12:26:40Z</time>"), std::string::npos);
    // 190 - 360 = -170. This point has neither altitude nor time, so its element stays empty.
    EXPECT_NE(text.find("lon=\"-170.0000000000\"></trkpt>"), std::string::npos);
    EXPECT_EQ(text.find("lon=\"180.0"), std::string::npos);

    const ToolRun valid = ValidateGpx(path);
    EXPECT_EQ(valid.exitCode, 0) << valid.errors;

    // gpsbabel lists the same points.
    const std::vector<CsvRow> listed = GpsbabelPoints(path, "-t");
    // Builds from memory the list that the file should hold, in the order of the file.
    std::vector<TrackPoint> written;
    for (const auto& track : TrackManager().Tracks()) {
        for (std::size_t s = 0; s < track->Sections().size(); ++s) {
            const CTrackSection& section = *track->Sections()[s];
            // From the second section on, point 0 repeats the last point of the section before and
            // is written once only.
            for (int i = s == 0 ? 0 : 1; i < section.Count(); ++i) {
                // Leaves out the point without a latitude, as the export does.
                if (std::isfinite(section.Point(i).latitude))
                    written.push_back(section.Point(i));
            }
        }
    }
    ASSERT_EQ(listed.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        // Brings 190 to -170. The difference below is reduced by whole turns as well, because 180
        // in memory is listed as -180: -180 - 180 = -360, which counts as 0.
        const double longitude = std::remainder(written[i].longitude, 360.0);
        EXPECT_NEAR(std::stod(listed[i].at("Latitude")), written[i].latitude, 1e-6) << i;
        EXPECT_NEAR(std::remainder(std::stod(listed[i].at("Longitude")) - longitude, 360.0), 0.0, 1e-6) << i;
        const std::string& altitude = listed[i].at("Altitude");
        // Altitudes are written in tenths, so they may be off by 0.05. An altitude of 0 counts as
        // none, just like kNoAltitude, and must be listed as empty.
        if (written[i].ShowsAltitude())
            EXPECT_NEAR(std::stod(altitude), written[i].altitude, 0.0501) << i;
        else
            EXPECT_TRUE(altitude.empty()) << i << " " << altitude;
    }
}

// The tracks are exported, rewritten by gpsbabel and imported into an emptied manager, so the
// styles, the id and the division into sections must outlast another program's writer.
TEST(GpxTracks, SurviveATripThroughGpsbabel)
{
    const CleanTrackManager clean;
    MakeTracks();
    const std::string ours = TestHome() + "/ours.gpx";
    const std::string theirs = TestHome() + "/theirs.gpx";
    ASSERT_TRUE(WriteAllAsGpx(ours));
    GpsbabelRewrite(ours, theirs);
    // What is compared later is copied here, because DiscardAll empties the manager that holds the
    // tracks.
    const std::vector<std::string> names { TrackManager().Tracks()[0]->name, TrackManager().Tracks()[1]->name };
    const COverlayTrack& sailing = *TrackManager().Tracks()[0];
    const std::size_t points = sailing.GetPointCount();
    const TrackPoint last = *sailing.GetLastPoint();
    // Point 7 is one of those without an altitude, as 7 is divisible by seven.
    const TrackPoint seventh = sailing.Sections()[0]->Point(7);

    TrackManager().DiscardAll();
    GpxImportCounts counts;
    ASSERT_TRUE(ReadGpxFile(theirs, nullptr, &counts));
    EXPECT_EQ(counts.tracks, 2);
    // The point shared by the two sections counts once, and Dateline's point without a latitude is
    // missing.
    EXPECT_EQ(counts.trackPoints, 127u + 4u);
    ASSERT_EQ(TrackManager().Tracks().size(), 2u);
    const COverlayTrack& read = *TrackManager().Tracks()[0];
    // The name lost only what XML cannot hold: control characters, and the
    // byte that is no UTF-8 became U+FFFD.
    EXPECT_EQ(read.name, "Sail & \"more\" ]]> \xEF\xBF\xBD end");
    EXPECT_EQ(TrackManager().Tracks()[1]->name, names[1]);
    EXPECT_EQ(read.comment, "Round the <island>\nin a breeze");
    EXPECT_EQ(read.category, "Trips:2024");
    EXPECT_EQ(read.syncId, 0xABCDEF0123456789ull);
    // The opacity in the file is 0.50, and 0.50 * 255 = 127.5 has to be rounded up to give 128
    // again.
    EXPECT_EQ(read.colour.rgba(), QColor(0x12, 0x34, 0x56, 128).rgba());
    EXPECT_EQ(read.width, 3.5f);
    EXPECT_EQ(read.pattern, 2u);
    EXPECT_EQ(read.GetPointCount(), points);
    EXPECT_EQ(read.Sections().size(), 2u);
    EXPECT_EQ(read.GetLastPoint()->time, last.time);
    EXPECT_NEAR(read.GetLastPoint()->latitude, last.latitude, 1e-9);
    EXPECT_NEAR(read.GetLastPoint()->altitude, last.altitude, 0.0501);
    EXPECT_EQ(read.Sections()[0]->Point(7).altitude, TrackPoint::kNoAltitude);
    EXPECT_EQ(read.Sections()[0]->Point(7).time, seventh.time);
    // The time of the first point; MakeTracks sets no creation time for this track.
    EXPECT_EQ(read.created, 1.7e9);
    // A track that does not sync was written without an id.
    EXPECT_EQ(TrackManager().Tracks()[1]->syncId, 0u);
}

// A recorded file of real size instead of made-up points. It is checked against known values
// first, then exported and compared with the original through gpsbabel's listings, and at last
// read once more from gpsbabel's rewriting.
TEST(GpxTracks, ReadTheBlackForestTracks)
{
    const CleanTrackManager clean;
    CBounds box;
    GpxImportCounts counts;
    ASSERT_TRUE(ReadGpxFile(kBlackForest, &box, &counts));
    EXPECT_EQ(counts.tracks, 3);
    EXPECT_EQ(counts.trackPoints, 5235u);
    struct Expected {
        const char* name;
        std::size_t points;
        const char* firstTime;
        float firstAltitude;
        const char* lastTime;
        float lastAltitude;
        double lastLatitude;
    };
    // The three numbers of points add up to the total above: 1966 + 1685 + 1584 = 5235.
    const Expected expected[] = {
        { "Tag 1", 1966, "2008-07-12T09:58:23Z", 258.7319336f, "2008-07-12T16:48:14Z", 312.5657959f, 48.3736543 },
        { "Tag 2", 1685, "2008-07-13T07:57:31Z", 308.2398682f, "2008-07-13T15:17:45Z", 208.2628174f, 48.3018683 },
        { "Tag 3", 1584, "2008-07-14T07:08:19Z", 157.7935791f, "2008-07-14T12:46:02Z", 263.0578613f, 48.2806232 },
    };
    ASSERT_EQ(TrackManager().Tracks().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const COverlayTrack& track = *TrackManager().Tracks()[i];
        const Expected& e = expected[i];
        EXPECT_EQ(track.name, e.name);
        // The distinct count, because points shared between sections would otherwise be counted
        // twice.
        EXPECT_EQ(track.GetDistinctPointCount(), e.points) << e.name;
        EXPECT_EQ(track.GetFirstPoint()->time, IsoSeconds(e.firstTime)) << e.name;
        EXPECT_EQ(track.GetFirstPoint()->altitude, e.firstAltitude) << e.name;
        EXPECT_EQ(track.GetLastPoint()->time, IsoSeconds(e.lastTime)) << e.name;
        EXPECT_EQ(track.GetLastPoint()->altitude, e.lastAltitude) << e.name;
        EXPECT_EQ(track.GetLastPoint()->latitude, e.lastLatitude) << e.name;
        // The creation time comes from the first point.
        EXPECT_EQ(track.created, IsoSeconds(e.firstTime)) << e.name;
    }
    // The file's own bounds.
    EXPECT_DOUBLE_EQ(box.minLat, 48.2636040);
    EXPECT_DOUBLE_EQ(box.maxLat, 48.3934990);
    EXPECT_DOUBLE_EQ(box.minLon, 8.0465623);
    EXPECT_DOUBLE_EQ(box.maxLon, 8.2227209);

    // Ours, then gpsbabel's of ours, list the same points as gpsbabel's of
    // the original.
    const std::string ours = TestHome() + "/forest.gpx";
    const std::string theirs = TestHome() + "/forest-babel.gpx";
    ASSERT_TRUE(WriteAllAsGpx(ours));
    EXPECT_EQ(ValidateGpx(ours).exitCode, 0);
    const std::vector<CsvRow> original = GpsbabelPoints(kBlackForest, "-t");
    const std::vector<CsvRow> written = GpsbabelPoints(ours, "-t");
    ASSERT_EQ(original.size(), 5235u);
    // Checked before the loop, which uses one index for both listings.
    ASSERT_EQ(written.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        // These columns are compared as text, so they must agree in each digit listed. The ASSERT
        // stops at the first difference instead of reporting thousands.
        for (const char* column : { "Latitude", "Longitude", "Date", "Time" })
            ASSERT_EQ(written[i].at(column), original[i].at(column)) << i << " " << column;
        // Both round to tenths, from a float and from the file's text.
        ASSERT_NEAR(std::stod(written[i].at("Altitude")), std::stod(original[i].at("Altitude")), 0.1001) << i;
    }
    GpsbabelRewrite(ours, theirs);
    // Emptied so that three tracks below means the tracks of this import alone.
    TrackManager().DiscardAll();
    // `counts` still holds the 5235 of the first import, so the check at the end also shows that
    // an import sets the number of points instead of adding to it.
    ASSERT_TRUE(ReadGpxFile(theirs, nullptr, &counts));
    ASSERT_EQ(TrackManager().Tracks().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TrackManager().Tracks()[i]->name, expected[i].name);
        EXPECT_EQ(TrackManager().Tracks()[i]->GetLastPoint()->time, IsoSeconds(expected[i].lastTime));
    }
    EXPECT_EQ(counts.trackPoints, 5235u);
}

// One file with many liberties: Latin-1 text, prefixed and plain element names side by side,
// CDATA, attributes in single quotes and points that cannot be used. The reader is expected to
// take what is usable and drop the rest without failing.
TEST(GpxTracks, ReadForgivinglyFromOtherPrograms)
{
    const CleanTrackManager clean;
    const std::string path = TestHome() + "/other.gpx";
    WriteFile(path,
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<!-- written by hand -->\n"
        "<gpx:gpx xmlns:gpx=\"http://www.topografix.com/GPX/1/1\">\n"
        "<gpx:trk><gpx:number>3</gpx:number><gpx:cmt>Z\xFCrich ]]&gt;</gpx:cmt>"
        "<gpx:desc><![CDATA[<b>bold</b> & ]]]]><![CDATA[>]]></gpx:desc>"
        "<gpx:trkseg>"
        "<gpx:trkpt lat=\"47.1\" lon=\"8.5\"><gpx:ele> 410.5 "
        "</gpx:ele><gpx:time>2020-02-29T14:00:00.5+02:00</gpx:time></gpx:trkpt>"
        "<gpx:trkpt lon=\"8.6\"><gpx:time>2020-02-29T12:01:00Z</gpx:time></gpx:trkpt>"
        "<gpx:trkpt lat=\"north\" lon=\"8.6\"/><gpx:trkpt lat=\"91\" lon=\"8.6\"/><gpx:trkpt lat=\"47\" lon=\"inf\"/>"
        "</gpx:trkseg><gpx:trkseg>"
        "<gpx:trkpt lat=\"47.2\" lon=\"8.7\"><gpx:ele>x</gpx:ele></gpx:trkpt>"
        "</gpx:trkseg></gpx:trk>\n"
        "<trk><name>Second</name><desc>Walk Source: vtid:1F</desc><trkseg><trkpt lat='1' lon='2'/></trkseg></trk>"
        "</gpx:gpx>\n");
    GpxImportCounts counts;
    ASSERT_TRUE(ReadGpxFileIntoCategory(path, "Imports", nullptr, &counts));
    EXPECT_EQ(counts.tracks, 2);
    // Of the five points in the first segment only the first is usable: the others lack a
    // latitude, have one that is no number or above 90, or an infinite longitude. One point of the
    // second segment and one of the second track make three.
    EXPECT_EQ(counts.trackPoints, 3u);
    ASSERT_EQ(TrackManager().Tracks().size(), 2u);
    const COverlayTrack& track = *TrackManager().Tracks()[0];
    // Without a name the track is called by its number.
    EXPECT_EQ(track.name, "Track #3");
    // The description, then the differing comment.
    EXPECT_EQ(track.comment, "<b>bold</b> & ]]> Z\xC3\xBCrich ]]>");
    EXPECT_EQ(track.syncId, 0u);
    EXPECT_EQ(track.category, "Imports");
    ASSERT_EQ(track.GetPointCount(), 2u);
    // Two segments make one line.
    EXPECT_EQ(track.Sections().size(), 1u);
    const TrackPoint& first = track.Sections()[0]->Point(0);
    // 14:00:00.5 at two hours ahead of UTC is 12:00:00.5 UTC.
    EXPECT_EQ(first.time, IsoSeconds("2020-02-29T12:00:00.500Z"));
    // The spaces around the number in the file are ignored.
    EXPECT_EQ(first.altitude, 410.5f);
    const TrackPoint& second = track.Sections()[0]->Point(1);
    EXPECT_EQ(second.latitude, 47.2);
    // An altitude that cannot be read costs only the altitude, not the point. A missing time is
    // 0.0.
    EXPECT_EQ(second.altitude, TrackPoint::kNoAltitude);
    EXPECT_EQ(second.time, 0.0);
    // Without "src" the id is taken from the description, which loses it.
    EXPECT_EQ(TrackManager().Tracks()[1]->comment, "Walk ");
    EXPECT_EQ(TrackManager().Tracks()[1]->syncId, 0x1Fu);
    EXPECT_EQ(TrackManager().Tracks()[1]->category, "Imports");

    // No "gpx" element, or no file: nothing read.
    WriteFile(path, "<kml><trk><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk></kml>");
    EXPECT_FALSE(ReadGpxFile(path));
    EXPECT_FALSE(ReadGpxFile(TestHome() + "/missing.gpx"));
    // The two tracks are those of the first import; the failed readings neither added nor removed
    // anything.
    EXPECT_EQ(TrackManager().Tracks().size(), 2u);
}

// Imports the same id again after deleting one of its tracks, to show which object is refreshed
// and that the whole 64-bit id is compared.
TEST(GpxTracks, AnImportAgainRefreshesTheTracksItMadeBefore)
{
    const CleanTrackManager clean;
    const std::string path = TestHome() + "/again.gpx";
    const std::string element = "<trk><name>Loop</name><src>vtid:ABC0000000000001</src>"
                                "<trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/></trkseg></trk>";
    // Two elements of one id in one file make two tracks: only older
    // tracks are refreshed.
    WriteFile(path, "<gpx>" + element + element + "</gpx>");
    ASSERT_TRUE(ReadGpxFile(path));
    ASSERT_EQ(TrackManager().Tracks().size(), 2u);
    // Kept to prove afterwards that the deleted object itself was refreshed and no new one took
    // its place.
    COverlayTrack* first = TrackManager().Tracks()[0].get();
    TrackManager().DeleteTrack(*first);
    // A track whose id equals in its low 32 bits only is another track.
    COverlayTrack& other = TrackManager().AppendNewTrack("Other");
    // Shares the low 32 bits, 00000001, with the imported id; comparing a shortened id would
    // overwrite this track.
    other.SetSyncId(0xFFF0000000000001ull);

    WriteFile(path, "<gpx>" + element + "</gpx>");
    ASSERT_TRUE(ReadGpxFile(path));
    // Two imported tracks and Other: the second import added none.
    ASSERT_EQ(TrackManager().Tracks().size(), 3u);
    EXPECT_EQ(TrackManager().Tracks()[0].get(), first);
    // The refresh undoes the deletion and shows the track again.
    EXPECT_FALSE(first->deleted);
    EXPECT_TRUE(first->visible);
    EXPECT_EQ(first->name, "Loop");
    // The points are replaced: appending would give four.
    EXPECT_EQ(first->GetPointCount(), 2u);
    EXPECT_EQ(other.name, "Other");
}

// The imported track is made later but must stand before the one being recorded, and
// RecordingTrack must still return the same object as before the import.
TEST(GpxTracks, AnImportWhileRecordingLeavesTheRecordingTrackLast)
{
    const CleanTrackManager clean;
    COverlayTrack& recording = TrackManager().StartNewTrack();
    const std::string path = TestHome() + "/while.gpx";
    WriteFile(path, "<gpx><trk><name>Imported</name><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk></gpx>");
    ASSERT_TRUE(ReadGpxFile(path));
    ASSERT_EQ(TrackManager().Tracks().size(), 2u);
    EXPECT_EQ(TrackManager().RecordingTrack(), &recording);
    EXPECT_EQ(TrackManager().Tracks()[0]->name, "Imported");
}

TEST(GpxTracks, DenseLongTracksAreThinnedOnImport)
{
    struct Case {
        int points;
        double secondsApart;
        bool thinned;
    };
    // Thinning needs both conditions: more than 1000 points, and points close in time. 1000 points
    // stay as they are; with 1001, a distance of 4.9 seconds is thinned and 5.1 is not. Points
    // without times (0.0) count as close.
    for (const Case& c : { Case { 1001, 1.0, true }, Case { 1000, 1.0, false }, Case { 1001, 5.1, false },
             Case { 1001, 4.9, true }, Case { 1001, 0.0, true } }) {
        // Made anew in each pass, so no track of an earlier case is left.
        const CleanTrackManager clean;
        std::string text = "<gpx><trk><trkseg>";
        TrackPoint point = MakePoint(50.0, 1.0, 1.6e9);
        for (int i = 0; i < c.points; ++i) {
            text += FormatString("<trkpt lat=\"%.9f\" lon=\"%.9f\">", point.latitude, point.longitude);
            if (c.secondsApart > 0)
                text += "<time>" + FormatXmlTime(1.6e9 + i * c.secondsApart) + "</time>";
            text += "</trkpt>";
            // Steps on from the previous point with the same direction and distance, which gives a
            // straight line whose inner points add nothing to its shape.
            point = PointFrom(point, 45.0, 3.0, 0.0, 0.0f);
        }
        const std::string path = TestHome() + "/dense.gpx";
        WriteFile(path, text + "</trkseg></trk></gpx>");
        ASSERT_TRUE(ReadGpxFile(path));
        const COverlayTrack& track = *TrackManager().Tracks().back();
        // A section adds 63 points to the one before, so 1001 points need 16 sections (1 + 16 * 63
        // = 1009), and these have 17 ends.
        const std::size_t count = track.GetDistinctPointCount();
        // A straight line keeps the ends of the sections it was read into.
        if (c.thinned)
            EXPECT_LE(count, 17u) << c.points << " " << c.secondsApart;
        else
            EXPECT_EQ(count, static_cast<std::size_t>(c.points)) << c.points << " " << c.secondsApart;
    }
}

TEST(GpxWriter, PositionsOnlyOnTheEarthWithLongitudesInRange)
{
    // Rounding to ten decimals comes before the wrap: 179.99999999996 would be printed as 180 and
    // becomes -180, while 179.9999999999 fits into ten decimals and stays. -540 is brought into
    // range by a whole turn, -540 + 360 = -180.
    const std::tuple<double, double, const char*> cases[] = {
        { 50.5, 180.0, " lat=\"50.5000000000\" lon=\"-180.0000000000\"" },
        { 50.5, 179.99999999996, " lat=\"50.5000000000\" lon=\"-180.0000000000\"" },
        { 50.5, 179.9999999999, " lat=\"50.5000000000\" lon=\"179.9999999999\"" },
        { -90.0, -180.0, " lat=\"-90.0000000000\" lon=\"-180.0000000000\"" },
        { 0.0, 190.0, " lat=\"0.0000000000\" lon=\"-170.0000000000\"" },
        { 0.0, -540.0, " lat=\"0.0000000000\" lon=\"-180.0000000000\"" },
    };
    for (const auto& [latitude, longitude, expected] : cases) {
        std::string attributes;
        ASSERT_TRUE(FormatGpxPosition(latitude, longitude, attributes)) << longitude;
        EXPECT_EQ(attributes, expected) << longitude;
    }
    std::string attributes;
    // A latitude beyond 90, one that is not a number and an infinite longitude have no position to
    // write, so the function refuses them; only finite longitudes are wrapped.
    for (const auto& [latitude, longitude] : { std::pair { 90.1, 0.0 }, { NAN, 0.0 }, { 0.0, INFINITY } })
        EXPECT_FALSE(FormatGpxPosition(latitude, longitude, attributes)) << latitude << " " << longitude;
}

// Covers two failures, running out of room in the middle of writing and not being able to open at
// all. Either way the caller must be told, and a file from an earlier export must survive the
// first.
TEST(GpxWriter, AFailedExportLeavesNoBrokenFile)
{
    const CleanTrackManager clean;
    MakeTracks();
    const std::string path = TestHome() + "/export.gpx";
    WriteFile(path, "older");
    {
        // The 131 points need far more than 2000 bytes, so writing fails part of the way. The
        // inner block ends the limit before the next files are written.
        const FileSizeLimit limit(2000);
        EXPECT_FALSE(WriteAllAsGpx(path));
    }
    // The old content is still there and no temporary file remains, so a failed export neither
    // replaces its target nor leaves its partial output behind.
    EXPECT_EQ(ReadFile(path), "older");
    EXPECT_FALSE(FileExists(path + ".tmp"));
    // A file where the folder should be.
    WriteFile(TestHome() + "/file", "x");
    CGpxWriter writer(TestHome() + "/file/export.gpx");
    // WriteAllAsGpx goes on writing and closing after a failed Open, so these calls must simply
    // return false on a writer that is not open.
    EXPECT_FALSE(writer.Open());
    EXPECT_FALSE(writer.Write(*TrackManager().Tracks()[0]));
    EXPECT_FALSE(writer.Close());
}

} // namespace
