// "Save … As" of marks, routes and tracks: the chooser's request, the file
// checked against the published GPX schema (xmllint), and failures.

#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/Folders.h"
#include "shell/FileChooser.h"
#include "shell/StatusText.h"
#include "tests/overlays/gpx/GpxTools.h"
#include "tests/overlays/tools/SheetFixtures.h"
#include "tests/support/HeldFileChooser.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace ostrel::test;

// Records the status texts shown during a test. The handler captures this, so it is set after the
// base fixture is ready and unset before that is torn down.
class SaveAs : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        SetStatusTextHandler([this](const std::string& text) { status.push_back(text); });
    }
    void TearDown() override
    {
        SetStatusTextHandler(nullptr);
        SheetTest::TearDown();
    }
    // Waits, since the text may arrive after the call that caused it. The whole list is searched,
    // so a test that expects the same text twice has to clear status in between.
    bool Said(const std::string& text)
    {
        return WaitUntil([&] { return std::find(status.begin(), status.end(), text) != status.end(); });
    }

    std::vector<std::string> status;
};

TEST_F(SaveAs, EachSheetSavesItsObjectAsAValidGpxFile)
{
    // The ampersand in the comment must be escaped on writing, or the file would not be
    // well-formed XML and the schema check would fail.
    COverlayMark* mark = MarkAt(kHere.lat, kHere.lon, "Harbour Light");
    mark->comment = "Fish & chips";
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500), EastOf(kHere, 900) }, "Bay to Cove");
    COverlayTrack& track = TrackManager().AddTrack(TrackManager().NewTrack());
    track.name = "T3";
    // 70 points, 10 m and one second apart, so the track runs 690 m to the east.
    for (int i = 0; i < 70; ++i) {
        const Place place = EastOf(kHere, i * 10.0);
        track.AddPoint(MakePoint(place.lat, place.lon, 1.7e9 + i, 3.0f), false);
    }
    struct Case {
        const char* what;
        std::function<void()> open;
        const char* entry;
        const char* fileName;
        const char* element;
    };
    // Each case opens the menu from a different kind of object. The waypoint offers its whole
    // route, so the file is named after the route and holds a route element.
    const Case cases[] = {
        { "a mark",
            [&] {
                mark->onMenuDown(VT_HWND { &m_item, 0, 0 });
            },
            "Save Mark As", "Harbour Light.gpx", "<wpt " },
        { "a waypoint: its route",
            [&] {
                route->waypoints.front()->onMenuDown(VT_HWND { &m_item, 0, 0 });
            },
            "Save Route As", "Bay to Cove.gpx", "<rte>" },
        { "a track",
            [&] {
                track.Sections().front()->onMenuDown(VT_HWND { &m_item, 0, 0 });
            },
            "Save Track As", "T3.gpx", "<trk>" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new chooser for each case, so its list of requests starts empty and must hold exactly
        // one.
        HeldFileChooser chooser;
        c.open();
        menus.Entry(c.entry)->activate();
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_TRUE(chooser.requests[0].save);
        EXPECT_EQ(chooser.requests[0].mimeType, "application/gpx+xml");
        EXPECT_EQ(chooser.requests[0].fileName, c.fileName);
        const std::string path = TestHome() + "/" + c.fileName;
        chooser.Choose(path);
        // Read straight after Choose, with no wait: the file has to be complete when the chooser's
        // answer has been handled.
        const std::string written = ReadFile(path);
        EXPECT_NE(written.find(c.element), std::string::npos) << written;
        const ToolRun check = ValidateGpx(path);
        EXPECT_EQ(check.exitCode, 0) << check.errors;
    }
    EXPECT_TRUE(status.empty());
}

TEST_F(SaveAs, ANameWithoutFileCharactersSuggestsExport)
{
    HeldFileChooser chooser;
    // Nothing in this name can be used in a file name, so the suggestion falls back to "export".
    // The empty path given to Choose below stands for a cancel.
    COverlayMark* mark = MarkAt(kHere.lat, kHere.lon, "?/ *");
    mark->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Save Mark As")->activate();
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].fileName, "export.gpx");
    chooser.Choose({});
    EXPECT_FALSE(FileExists(TestHome() + "/export.gpx")) << "a cancel writes nothing";
}

// A file that cannot be written whole leaves the old one and says so; so
// does an object gone while the chooser was open.
TEST_F(SaveAs, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    const std::string path = TestHome() + "/old.gpx";
    WriteFile(path, "old contents");
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500), EastOf(kHere, 900) }, "Bay to Cove");
    {
        HeldFileChooser chooser;
        route->onMenuDown(VT_HWND { &m_item, 0, 0 });
        menus.Entry("Save Route As")->activate();
        // A limit of 64 is too small for a route of three points, so the write breaks off partway.
        // The limit ends with the block, before the files are looked at.
        const FileSizeLimit limit(64);
        chooser.Choose(path);
    }
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_FALSE(FileExists(path + ".tmp"));
    EXPECT_TRUE(Said("The file could not be saved"));

    // Without this the message from the first half would satisfy the second check at once.
    status.clear();
    HeldFileChooser chooser;
    route->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Save Route As")->activate();
    // Deleted between the request and the answer, so the save has to notice that its route is gone
    // before it touches the old file.
    MarkManager().DeleteRoute(route);
    chooser.Choose(path);
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_TRUE(Said("The file could not be saved"));
}

} // namespace
