// Marks and routes written as GPX and read back, beside tracks: checked
// against the published schema (xmllint) and gpsbabel's reading.

#include "core/geometry/Bounds.h"
#include "overlays/gpx/GpxReader.h"
#include "overlays/gpx/GpxWriter.h"
#include "overlays/marks/MarkManager.h"
#include "tests/overlays/gpx/GpxExport.h"
#include "tests/overlays/gpx/GpxTools.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace ostrel::test;

// The manager takes ownership of the mark, and the returned reference lets the caller fill in
// further fields in place after the append.
COverlayMark& NewMark(const char* name, double latitude, double longitude)
{
    COverlayMark& mark = MarkManager().AppendMark(std::make_unique<COverlayMark>());
    mark.name = name;
    mark.latitude = latitude;
    mark.longitude = longitude;
    return mark;
}

// Marks whose texts need care, a route, a track; a deleted mark and one
// that does not sync.
void MakeObjects()
{
    COverlayMark& harbour = NewMark("Harbour", 50.1, -1.2);
    harbour.created = 1.7e9;
    harbour.comment = "Good holding";
    // An ampersand, angle brackets and a double quote: the link is written as an attribute value,
    // so each of them has to come out as an entity there and turn back into the character on
    // import.
    harbour.link = "http://harbour.example/?a=1&b=<2>\"";
    harbour.iconName = "Anchor";
    harbour.category = "Places:Sea";
    harbour.colour = QColor(0x10, 0x20, 0x30);
    // The file has one number for both radii: an anchor radius of 30 is written as a proximity of
    // -30. The reader derives 1060 from that -30, so the two values here must stay a matching
    // pair, or the comparison after the round trip fails.
    harbour.anchorRadius = 30.0f;
    harbour.proximityRadius = 1060.0f;
    harbour.SetSyncId(0x1234ABCD5678EF01ull);
    // The literal is split because "e" is a hexadecimal digit and would otherwise be taken into
    // the \x02 escape. XML cannot hold the control character, so the name is expected back without
    // it. The longitude of 180 tests the wrap to -180.
    COverlayMark& cafe = NewMark("Caf\xC3\xA9 ]]> \x02"
                                 "end",
        -33.9, 180.0);
    cafe.comment = "Fish & chips\nat noon";
    cafe.iconName = "Flag";
    cafe.proximityRadius = 200.0f;
    // This mark is exported all the same: the tests count two marks, Harbour and this one.
    cafe.doNotSync = true;
    NewMark("Gone", 1.0, 1.0).comment = "x";
    // Relies on the append order: the mark made just above is the last in the list.
    MarkManager().DeleteMark(MarkManager().GetMarks().back().get());

    COverlayRoute& route = MarkManager().AppendRoute(std::make_unique<COverlayRoute>());
    route.name = "Bay to Cove";
    route.comment = "Inside passage";
    route.category = "Routes:Summer";
    route.colour = QColor(0, 0x80, 0xff, 0x40);
    route.lineWidth = 4.0f;
    route.linePattern = 1;
    route.SetSyncId(0xBEEF);
    const double points[][2] = { { 50.0, -1.0 }, { 50.05, -1.1 }, { 50.1, -1.05 } };
    for (const auto& [latitude, longitude] : points) {
        // The waypoint is pushed before its name is set, so the size already includes it and the
        // names run from W1 to W3.
        route.waypoints.push_back(MarkManager().NewWaypoint());
        COverlayMark& waypoint = *route.waypoints.back();
        waypoint.latitude = latitude;
        waypoint.longitude = longitude;
        waypoint.name = "W" + std::to_string(route.waypoints.size());
        waypoint.comment = "Waypoint " + std::to_string(route.waypoints.size());
        waypoint.iconName = "Buoy_can";
        // The first waypoint gets 1.7e9 + 1, which the round trip expects again as the creation
        // time of the route, for which nothing is set here.
        waypoint.created = 1.7e9 + static_cast<double>(route.waypoints.size());
    }
    // Comes after the loop so that the call sees the complete list of waypoints.
    route.AdoptWaypoints();

    COverlayTrack& track = TrackManager().AppendNewTrack("Track");
    AddPoints(track, { MakePoint(50.0, -1.0, 1.7e9, 5.0f), MakePoint(50.01, -1.01, 1.7e9 + 60, 6.0f) });
}

// Returns the first mark of that name that is not deleted. When there is none, the test is marked
// as failed but goes on, and the caller gets an empty mark. That one is static, so the reference
// stays valid after the return.
const COverlayMark& MarkNamed(const std::string& name)
{
    for (const auto& mark : MarkManager().GetMarks()) {
        if (mark->name == name && !mark->deleted)
            return *mark;
    }
    ADD_FAILURE() << "no mark " << name;
    static const COverlayMark none(COverlayMark::NoTemplate {});
    return none;
}

// Looks at one export in three ways. The raw text shows spellings that a parser would hide, such
// as entities, the sign of a radius or the number of decimals; xmllint judges the structure;
// gpsbabel shows what another program makes of the values.
TEST(GpxMarks, AreWaypointsTheSchemaAndGpsbabelAccept)
{
    const CleanManagers clean;
    MakeObjects();
    const std::string path = TestHome() + "/marks.gpx";
    ASSERT_TRUE(WriteAllAsGpx(path));
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("<link href=\"http://harbour.example/?a=1&amp;b=&lt;2&gt;&quot;\"></link>"), std::string::npos);
    // Harbour has an anchor radius, so its proximity is written as the negative radius and 1060 is
    // not written. The other mark has no anchor radius and keeps its plain 200.
    EXPECT_NE(text.find("<xgarmin:Proximity>-30.0</xgarmin:Proximity>"), std::string::npos);
    EXPECT_NE(text.find("<xgarmin:Proximity>200.0</xgarmin:Proximity>"), std::string::npos);
    EXPECT_NE(text.find("<src>vtid:1234ABCD5678EF01</src>"), std::string::npos);
    EXPECT_EQ(text.find("Gone"), std::string::npos);
    // 180 and -180 are the same meridian, but the schema's range includes only -180.
    EXPECT_NE(text.find("<wpt lat=\"-33.9000000000\" lon=\"-180.0000000000\">"), std::string::npos);
    // A waypoint has no id of its own.
    const std::size_t firstWaypoint = text.find("<rtept");
    // Searches from the first route point on: the next "src" must lie behind the end of the route.
    // If no "src" follows at all, find gives npos, the largest value, and the check still holds; a
    // missing end tag gives npos on the right side and fails it.
    EXPECT_GT(text.find("<src>", firstWaypoint), text.find("</rte>", firstWaypoint));

    const ToolRun valid = ValidateGpx(path);
    EXPECT_EQ(valid.exitCode, 0) << valid.errors;

    const std::vector<CsvRow> marks = GpsbabelPoints(path, "-w");
    // An ASSERT, because the rows are indexed below. The deleted mark would make it three.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].at("Name"), "Harbour");
    EXPECT_EQ(marks[0].at("Latitude"), "50.100000");
    EXPECT_EQ(marks[0].at("Longitude"), "-1.200000");
    EXPECT_EQ(marks[0].at("Symbol"), "Anchor");
    EXPECT_EQ(marks[0].at("Description"), "Good holding");
    EXPECT_EQ(marks[0].at("URL"), "http://harbour.example/?a=1&b=<2>\"");
    EXPECT_EQ(marks[1].at("Name"), "Caf\xC3\xA9 ]]> end");
    EXPECT_EQ(marks[1].at("Longitude"), "-180.000000");
    const std::vector<CsvRow> routePoints = GpsbabelPoints(path, "-r");
    ASSERT_EQ(routePoints.size(), 3u);
    EXPECT_EQ(routePoints[1].at("Name"), "W2");
    EXPECT_EQ(routePoints[1].at("Latitude"), "50.050000");
    EXPECT_EQ(routePoints[2].at("Longitude"), "-1.050000");
    EXPECT_EQ(GpsbabelPoints(path, "-t").size(), 2u);
}

// Export, rewriting by gpsbabel, then import into emptied managers. What is compared has therefore
// passed through another program's reader and writer, including the colours, categories and radii
// that are not part of plain GPX waypoints.
TEST(GpxMarks, SurviveATripThroughGpsbabel)
{
    const CleanManagers clean;
    MakeObjects();
    const std::string ours = TestHome() + "/ours.gpx";
    const std::string theirs = TestHome() + "/theirs.gpx";
    ASSERT_TRUE(WriteAllAsGpx(ours));
    GpsbabelRewrite(ours, theirs);
    // Without emptying the managers, the checks below could be met by the objects made above
    // instead of by the imported ones.
    MarkManager().DeleteAll();
    TrackManager().DiscardAll();

    CBounds box;
    GpxImportCounts counts;
    ASSERT_TRUE(ReadGpxFile(theirs, &box, &counts));
    EXPECT_EQ(counts.marks, 2);
    EXPECT_EQ(counts.routes, 1);
    EXPECT_EQ(counts.tracks, 1);
    const COverlayMark& harbour = MarkNamed("Harbour");
    // Comparing exactly works because the short decimal stays the same number in the text, and
    // parsing it gives the same double as the literal.
    EXPECT_EQ(harbour.latitude, 50.1);
    EXPECT_EQ(harbour.longitude, -1.2);
    EXPECT_EQ(harbour.created, 1.7e9);
    EXPECT_EQ(harbour.comment, "Good holding");
    EXPECT_EQ(harbour.link, "http://harbour.example/?a=1&b=<2>\"");
    EXPECT_EQ(harbour.iconName, "Anchor");
    EXPECT_EQ(harbour.category, "Places:Sea");
    EXPECT_EQ(harbour.colour.rgba(), QColor(0x10, 0x20, 0x30).rgba());
    EXPECT_EQ(harbour.anchorRadius, 30.0f);
    EXPECT_EQ(harbour.proximityRadius, 1060.0f);
    EXPECT_EQ(harbour.syncId, 0x1234ABCD5678EF01ull);
    const COverlayMark& cafe = MarkNamed("Caf\xC3\xA9 ]]> end");
    EXPECT_EQ(cafe.comment, "Fish & chips\nat noon");
    // Not turned back into 180: the import keeps the longitude that the file has.
    EXPECT_EQ(cafe.longitude, -180.0);
    EXPECT_EQ(cafe.proximityRadius, 200.0f);
    // A positive proximity leaves the anchor radius at zero; only a negative one sets it.
    EXPECT_EQ(cafe.anchorRadius, 0.0f);

    ASSERT_EQ(MarkManager().GetRoutes().size(), 1u);
    const COverlayRoute& route = *MarkManager().GetRoutes().front();
    EXPECT_EQ(route.name, "Bay to Cove");
    EXPECT_EQ(route.comment, "Inside passage");
    EXPECT_EQ(route.category, "Routes:Summer");
    EXPECT_EQ(route.syncId, 0xBEEFu);
    EXPECT_EQ(route.colour.rgba(), QColor(0, 0x80, 0xff, 0x40).rgba());
    EXPECT_EQ(route.lineWidth, 4.0f);
    EXPECT_EQ(route.linePattern, 1u);
    // The time of the first waypoint.
    EXPECT_EQ(route.created, 1.7e9 + 1);
    ASSERT_EQ(route.waypoints.size(), 3u);
    const COverlayMark& second = **std::next(route.waypoints.begin());
    EXPECT_EQ(second.name, "W2");
    EXPECT_EQ(second.comment, "Waypoint 2");
    EXPECT_EQ(second.iconName, "Buoy_can");
    EXPECT_EQ(second.route, &route);
    // Compares the whole flag word, so any further flag set by the import would fail here too.
    EXPECT_EQ(second.FlagWord(), COverlayObject::kRouteWaypoint);
    EXPECT_EQ(second.latitude, 50.05);

    EXPECT_EQ(TrackManager().Tracks().front()->GetLastPoint()->altitude, 6.0f);
    // The northernmost positions are Harbour and the third waypoint, both at 50.1; the expected
    // box reaches 0.001 degrees beyond them.
    EXPECT_DOUBLE_EQ(box.maxLat, 50.1 + 0.001);
}

// A file written by hand, read twice. The first reading covers what the reader accepts and leaves
// out; the second covers what happens to objects that an earlier import made, one of which has
// been deleted meanwhile.
TEST(GpxMarks, AnImportAgainRefreshesThemAndProximityReadsBothWays)
{
    const CleanManagers clean;
    const std::string path = TestHome() + "/again.gpx";
    // The proximity stands once inside "extensions" and once directly in the waypoint, and both
    // places must be read. The third waypoint has no latitude, and the second route point has a
    // longitude of 500, so neither may become an object. Buoy and the route have an id, Plain has
    // none.
    WriteFile(path,
        "<gpx><wpt lat=\"50\" lon=\"1\"><name>Buoy</name><src>vtid:77</src>"
        "<extensions><WaypointExtension><Proximity>-30</Proximity></WaypointExtension></extensions></wpt>"
        "<wpt lat=\"51\" lon=\"1\"><name>Plain</name><cmt>Shelter</cmt>"
        "<WaypointExtension><Proximity>150</Proximity></WaypointExtension></wpt>"
        "<wpt lon=\"1\"><name>Nowhere</name></wpt>"
        "<rte><number>4</number><src>vtid:99</src><rtept lat=\"1\" lon=\"1\"/><rtept lat=\"1\" lon=\"500\"/>"
        "<rtept lat=\"2\" lon=\"2\"/></rte></gpx>");
    GpxImportCounts counts;
    ASSERT_TRUE(ReadGpxFile(path, nullptr, &counts));
    EXPECT_EQ(counts.marks, 2);
    const COverlayMark& buoy = MarkNamed("Buoy");
    // -30 in the file gives both radii, 30 and 1060, whereas 150 for Plain is the proximity
    // itself.
    EXPECT_EQ(buoy.anchorRadius, 30.0f);
    EXPECT_EQ(buoy.proximityRadius, 1060.0f);
    EXPECT_EQ(MarkNamed("Plain").proximityRadius, 150.0f);
    EXPECT_EQ(MarkNamed("Plain").comment, "Shelter");
    ASSERT_EQ(MarkManager().GetRoutes().size(), 1u);
    // The route has no name, so its number makes one.
    EXPECT_EQ(MarkManager().GetRoutes().front()->name, "Route #4");
    EXPECT_EQ(MarkManager().GetRoutes().front()->waypoints.size(), 2u);

    // The cast is needed because MarkNamed returns a const reference. The mark remains in the
    // manager as deleted, which is why the reference can still be read after the second import.
    MarkManager().DeleteMark(const_cast<COverlayMark*>(&buoy));
    ASSERT_TRUE(ReadGpxFile(path));
    // Two marks from the first import and one from the second: Buoy is found again by its id, but
    // Plain has no id to be matched by and is added once more.
    EXPECT_EQ(MarkManager().GetMarks().size(), 3u);
    // Refreshing a deleted mark brings it back.
    EXPECT_FALSE(buoy.deleted);
    EXPECT_EQ(buoy.name, "Buoy");
    EXPECT_EQ(MarkManager().GetRoutes().size(), 1u);
    // The waypoints are replaced, not appended: two, not four.
    EXPECT_EQ(MarkManager().GetRoutes().front()->waypoints.size(), 2u);
}

// None of the objects made here is given an id, so a later import can match them only by ids that
// the export hands out. The sequence is save, export, save, clear, load, import; ids that existed
// in memory only would be lost at the load, and the import would double everything.
TEST(GpxMarks, IdsGivenByAnExportAreSavedSoThatAnImportAfterARestartRefreshes)
{
    const CleanManagers clean;
    NewMark("North", 50.0, 1.0);
    NewMark("East", 50.0, 1.1);
    NewMark("South", 49.9, 1.0);
    COverlayRoute& route = MarkManager().AppendRoute(std::make_unique<COverlayRoute>());
    route.name = "Round";
    // The two waypoints lie exactly on the marks North and East, and the counts at the end must
    // still keep marks and waypoints apart.
    for (const double longitude : { 1.0, 1.1 }) {
        route.waypoints.push_back(MarkManager().NewWaypoint());
        route.waypoints.back()->latitude = 50.0;
        route.waypoints.back()->longitude = longitude;
    }
    route.AdoptWaypoints();
    AddPoints(TrackManager().AppendNewTrack("Trip"), { MakePoint(50.0, 1.0, 1.7e9), MakePoint(50.1, 1.0, 1.7e9 + 60) });
    // This save comes before the export, so the files first hold the objects as they were without
    // the export's ids.
    ASSERT_TRUE(MarkManager().Save());
    ASSERT_TRUE(TrackManager().Save());

    const std::string path = TestHome() + "/exported.gpx";
    ASSERT_TRUE(WriteAllAsGpx(path));
    // What the run saves before it ends, then the next start.
    ASSERT_TRUE(MarkManager().Save());
    ASSERT_TRUE(TrackManager().Save());
    // Emptied so that what the import meets can only have come from the files.
    MarkManager().DeleteAll();
    TrackManager().DiscardAll();
    ASSERT_TRUE(MarkManager().Load());
    ASSERT_TRUE(TrackManager().Load());

    ASSERT_TRUE(ReadGpxFile(path));
    EXPECT_EQ(MarkManager().GetMarks().size(), 3u) << "refreshed, not doubled";
    EXPECT_EQ(MarkManager().GetRoutes().size(), 1u);
    EXPECT_EQ(TrackManager().Tracks().size(), 1u);
}

// An element's text of `bytes` bytes in pieces of 95,000 bytes, each under
// the reader's limit of one text, with `character` at `at`.
std::string TextInPieces(std::size_t bytes, std::size_t at, const std::string& character)
{
    std::string text(bytes, 'a');
    // Overwrites as many bytes as the character has, so the length stays at `bytes` as long as the
    // character fits before the end. It must not lie across a multiple of 95,000 either, or a
    // break would split it: 999,999 falls inside the piece from 950,000 to 1,045,000.
    text.replace(at, character.size(), character);
    std::string pieces;
    for (std::size_t start = 0; start < bytes; start += 95'000)
        pieces += text.substr(start, 95'000) + "<br/>";
    return pieces;
}

// In each case a character of two or three bytes begins after 999,999 bytes of result and would
// end at 1,000,001 or beyond. It must be dropped whole, as half of it would be invalid UTF-8.
// Afterwards the marks and routes must still save and load with the long text among them.
TEST(GpxMarks, TextsLongerThanTheFilesStoreAreCutAtACharacter)
{
    const CleanManagers clean;
    const std::string euro = "\xE2\x82\xAC";
    const std::string eAcute = "\xC3\xA9";
    // The return type is spelled out because a lambda would otherwise return a copy, and the
    // reference passed on by std::function would dangle. It is called after the import, when the
    // object exists.
    const auto markComment = []() -> const std::string& { return MarkManager().GetMarks().back()->comment; };
    struct Case {
        const char* what;
        std::string gpx;
        std::function<const std::string&()> text;
        std::string expected;
    };
    // The limit applies to the finished text, not to the element. Joined: 600,000 + 1 for the
    // space + 399,998 = 999,999. Numbered: "Route #" has 7 bytes, and 7 + 999,992 = 999,999.
    const Case cases[] = {
        { "a description of 12 pieces",
            "<wpt lat=\"50\" lon=\"1\"><desc>" + TextInPieces(12 * 95'000, 999'999, euro) + "</desc></wpt>",
            markComment, std::string(999'999, 'a') },
        { "a name of 12 pieces",
            "<wpt lat=\"50\" lon=\"1\"><name>" + TextInPieces(12 * 95'000, 999'999, eAcute) + "</name></wpt>",
            []() -> const std::string& { return MarkManager().GetMarks().back()->name; }, std::string(999'999, 'a') },
        { "a description and a comment joined",
            "<wpt lat=\"50\" lon=\"1\"><desc>" + TextInPieces(600'000, 0, "a") + "</desc><cmt>"
                + TextInPieces(600'000, 399'998, eAcute) + "</cmt></wpt>",
            markComment, std::string(600'000, 'a') + " " + std::string(399'998, 'a') },
        { "a route named by its number",
            "<rte><number>" + TextInPieces(999'995, 999'992, euro)
                + "</number><rtept lat=\"1\" lon=\"1\"/><rtept lat=\"2\" lon=\"2\"/></rte>",
            []() -> const std::string& { return MarkManager().GetRoutes().back()->name; },
            "Route #" + std::string(999'992, 'a') },
    };
    const std::string path = TestHome() + "/long.gpx";
    // The cases share one manager and their objects pile up, so the newest is taken with back()
    // and the number of marks is compared with a count taken in the same pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, "<gpx>" + c.gpx + "</gpx>");
        GpxImportCounts counts;
        ASSERT_TRUE(ReadGpxFile(path, nullptr, &counts));
        ASSERT_EQ(counts.Objects(), 1);
        const std::string& text = c.text();
        EXPECT_EQ(text.size(), c.expected.size()) << "cut before the character that would cross the limit";
        // Not EXPECT_EQ, which would print both texts of a million bytes on a failure.
        EXPECT_TRUE(text == c.expected);

        // Both kinds are marked as changed, so that the save has to deal with the long text.
        MarkManager().SetMarksDirty();
        MarkManager().SetRoutesDirty();
        ASSERT_TRUE(MarkManager().Save()) << "the files still save";
        const std::size_t marks = MarkManager().GetMarks().size();
        MarkManager().AddMark(nullptr, 51.0, 2.0);
        ASSERT_TRUE(MarkManager().Save());
        // Loads over a filled manager: marks + 1 is right only if the loaded marks replace those
        // in memory and the long text does not keep the reader from the mark behind it.
        ASSERT_TRUE(MarkManager().Load());
        EXPECT_EQ(MarkManager().GetMarks().size(), marks + 1) << "a mark added afterwards is kept";
    }
}

} // namespace
