/*
 * Opens the menu of a track and checks which entries it offers, in which order, and what
 * activating them does. A test builds tracks in the shared track manager, makes an InspectingTool
 * active to choose a point, sends a menu press to the track's first section and reads the entries
 * back from the recorded menu. The menu reflects the track, the active tool and the recording
 * source as they are when it opens, so a test sets these first and opens the menu again after
 * changing them. Tracks, active tool and own ship data are shared state, which the tests with
 * several cases reset or build anew for each case.
 */
#include "charts/drawing/DrawingHelpers.h"
#include "core/geo/ElevationData.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/tools/ProfileRequests.h"
#include "overlays/tracks/TrackManager.h"
#include "tests/overlays/tools/SheetFixtures.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

namespace {

using namespace ostrel::test;

// The active tool as a track tool shows it: a section and a point of it.
class InspectingTool final : public COverlayTool {
public:
    // The section is held by a plain pointer and not owned, so it has to outlive the tool. The
    // index is taken as given, even beyond the section's end, which one menu case relies on.
    InspectingTool(const IOverlayView& view, CTrackSection* section, int index)
        : COverlayTool(view)
        , m_section(section)
        , m_index(index)
    { }
    COverlayObject* EditedObject() const override { return m_section; }
    // Placing and dragging do nothing, so the chosen point stays as the test set it, whatever the
    // view does.
    void Place(QPainter&, const ScreenShape&) override { }
    void Drag(double, double) override { }
    CTrackSection* EditedTrackSection() const override { return m_section; }
    int InspectedPointIndex() const override { return m_index; }

private:
    CTrackSection* m_section;
    int m_index;
};

class TrackMenu : public SheetTest {
protected:
    // A track of the points `step` metres apart eastwards from the place.
    static COverlayTrack& TrackFrom(const std::string& name, const Place& from, int points, double step)
    {
        COverlayTrack& track = TrackManager().AddTrack(TrackManager().NewTrack());
        track.name = name;
        for (int i = 0; i < points; ++i) {
            // Each point is measured from the start and not from its predecessor: with a step of
            // 10 m, point 30 lies 300 m east.
            const Place place = EastOf(from, i * step);
            // Times run from 1e9 in steps of a second, so the first point has a time, which the
            // speed profile entry needs.
            track.AddPoint(MakePoint(place.lat, place.lon, 1e9 + i), false);
        }
        return track;
    }
    void Inspect(COverlayTrack& track, std::size_t section, int index)
    {
        // The tool keeps a plain pointer to the section; at() throws when the track has no such
        // section.
        COverlayTool::Activate(std::make_unique<InspectingTool>(*m_view, track.Sections().at(section).get(), index));
    }
    // The press goes to the first section even when the chosen point lies in another one, so the
    // menu has to answer for the whole track. The track must have a section.
    void OpenMenu(COverlayTrack& track) { track.Sections().front()->onMenuDown(VT_HWND { &m_item, 0, 0 }); }
};

TEST_F(TrackMenu, TheMenuOffersWhatSuitsTheTrackAndTheChosenPoint)
{
    // 70 points make two sections, as neighbouring sections share a point: 64 points, then 7 that
    // begin with the 64th again. Index 63 of section 0 is thus the end of a section but not of the
    // track, and can be split at.
    COverlayTrack& track = TrackFrom("T3", kHere, 70, 10.0);
    // 5 km away, so that its ends are out of reach and no case offers a join.
    COverlayTrack& other = TrackFrom("T9", EastOf(kHere, 5000), 3, 10.0);
    const std::vector<std::string> plain { "Edit Track", "Convert to Route", "Hide Track", "Lock Track",
        "Save Track As", "Delete Track" };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        { "no point chosen", [] {}, plain },
        { "a middle point", [&] { Inspect(track, 0, 30); },
            { "Edit Track", "Split Track", "Convert to Route", "Hide Track", "Lock Track", "Save Track As",
                "Delete Track" } },
        { "the last point of a section before the last", [&] { Inspect(track, 0, 63); },
            { "Edit Track", "Split Track", "Convert to Route", "Hide Track", "Lock Track", "Save Track As",
                "Delete Track" } },
        { "the first point, no track near", [&] { Inspect(track, 0, 0); }, plain },
        { "the last point, no track near", [&] { Inspect(track, 1, track.Sections()[1]->Count() - 1); }, plain },
        { "a point of another track", [&] { Inspect(other, 0, 1); }, plain },
        { "a point beyond the last: the last", [&] { Inspect(track, 1, 99); }, plain },
        { "locked",
            [&] {
                // A middle point is chosen as well, so the missing split entry is due to the lock
                // and not to the want of a point.
                Inspect(track, 0, 30);
                track.SetLocked(true);
            },
            { "Edit Track", "Hide Track", "Unlock Track", "Save Track As", "Delete Track" } },
        { "hidden", [&] { track.SetVisible(false); },
            { "Edit Track", "Convert to Route", "Show Track", "Lock Track", "Save Track As", "Delete Track" } },
        { "a motion source, not recording", [] { OwnShip().source = CDataSpeedDirection::kGPSCourse; },
            { "Edit Track", "Convert to Route", "Resume Recording", "Hide Track", "Lock Track", "Save Track As",
                "Delete Track" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one track, so what the case before set is undone first; otherwise the
        // lock or the hidden state would carry over into the next list.
        COverlayTool::EndActiveTool();
        track.SetLocked(false);
        track.SetVisible(true);
        OwnShip().source = CDataSpeedDirection::kNoSource;
        c.prepare();
        OpenMenu(track);
        EXPECT_EQ(LastMenu().title, "T3");
        // The lists are compared whole, so the order of the entries counts as well as their
        // presence.
        EXPECT_EQ(Entries(LastMenu()), c.entries);
        EXPECT_EQ(menus.Entry("Delete Track")->appearance, Appearance::kCaution);
    }
    // The last case left a GPS source behind, which is enough to bring up the entry for resuming.
    OwnShip().source = CDataSpeedDirection::kNoSource;

    COverlayTrack& recording = TrackManager().StartNewTrack();
    recording.AddPoint(MakePoint(kHere.lat, kHere.lon, 1e9), false);
    recording.Sections().front()->onMenuDown(VT_HWND { &m_item, 0, 0 });
    EXPECT_NE(menus.Entry("Stop Recording"), nullptr);
    OpenMenu(track);
    EXPECT_EQ(menus.Entry("Stop Recording"), nullptr) << "only on the track being recorded";
    EXPECT_EQ(menus.Entry("Resume Recording"), nullptr);
}

// The profile entries follow "Edit Track" while their handlers are
// installed: the altitude one with the terrain store for a track whose
// first or last point has an altitude, the speed one for a track whose
// first point has a time.
TEST_F(TrackMenu, ProfileEntriesNeedTheirHandlerAndTheirData)
{
    std::vector<std::pair<std::string, const COverlayTrack*>> asked;
    // The handlers write to the local list by reference, so they must be removed before the test
    // returns. Each notes its own name and the address of the track it was given.
    SetProfileRequestHandlers({
        {},
        [&asked](COverlayTrack& track) { asked.emplace_back("altitude", &track); },
        [&asked](COverlayTrack& track) { asked.emplace_back("speed", &track); },
    });
    struct Case {
        const char* what;
        bool terrain;
        float firstAltitude;
        float lastAltitude;
        double firstTime;
        std::vector<std::string> profiles;
    };
    const Case cases[] = {
        { "times without altitudes", true, 0.0f, 0.0f, 1e9, { "Speed Profile" } },
        { "an altitude at the start", true, 12.0f, 0.0f, 1e9, { "Altitude Profile", "Speed Profile" } },
        { "an altitude at the end", true, 0.0f, 12.0f, 1e9, { "Altitude Profile", "Speed Profile" } },
        { "no terrain store", false, 12.0f, 12.0f, 1e9, { "Speed Profile" } },
        { "no time at the start", true, 12.0f, 12.0f, 0.0, { "Altitude Profile" } },
        { "altitudes unknown", true, TrackPoint::kNoAltitude, -9998.0f, 0.0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.terrain)
            MZElevationData::CreateShared();
        COverlayTrack& track = TrackManager().AddTrack(TrackManager().NewTrack());
        track.AddPoint(MakePoint(kHere.lat, kHere.lon, c.firstTime, c.firstAltitude), false);
        const Place middle = EastOf(kHere, 10.0);
        // The middle point has a time in every case and an altitude of 0, so what differs between
        // the cases comes from the end points and the terrain store alone.
        track.AddPoint(MakePoint(middle.lat, middle.lon, 1e9 + 10, 0.0f), false);
        const Place end = EastOf(kHere, 20.0);
        track.AddPoint(MakePoint(end.lat, end.lon, 1e9 + 20, c.lastAltitude), false);
        OpenMenu(track);
        std::vector<std::string> entries = Entries(LastMenu());
        EXPECT_EQ(entries.front(), "Edit Track");
        entries.erase(entries.begin());
        entries.resize(c.profiles.size());
        EXPECT_EQ(entries, c.profiles);
        MZElevationData::DestroyShared();
    }

    COverlayTrack& track = TrackFrom("T5", kHere, 5, 10.0);
    OpenMenu(track);
    menus.Entry("Speed Profile")->activate();
    // Comparing the whole list shows that one handler ran, once, and with this very track rather
    // than a copy.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, const COverlayTrack*>> { { "speed", &track } }));
    SetProfileRequestHandlers({});
    OpenMenu(track);
    EXPECT_EQ(menus.Entry("Speed Profile"), nullptr) << "without a handler";
}

// The join radius is 50 pixels times the screen's pixel ratio: a track
// starting 70 pixels from the end joins at ratio 2 only.
TEST_F(TrackMenu, JoinTrackReachesFiftyPixelsTimesThePixelRatio)
{
    for (const double ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        // Empties the manager at the start and end of each round, also when the round is left
        // early, so the tracks of ratio 1 cannot be joined at ratio 2.
        CleanTrackManager clean;
        SetDevicePixelRatio(ratio);
        // The tracks' own ends lie beyond the radius.
        COverlayTrack& track = TrackFrom("T3", kHere, 5, Metres(30));
        // Five points 30 pixels apart make a track 120 pixels long, more than the radius of 100 at
        // ratio 2. The gap of 70 lies between the two radii, 50 and 100.
        const TrackPoint& end = *track.GetLastPoint();
        COverlayTrack& other = TrackFrom("T4", EastOf({ end.latitude, end.longitude }, Metres(70)), 5, Metres(30));

        // Index 4 is the last of the five points; a join is offered from an end of the track.
        Inspect(track, 0, 4);
        OpenMenu(track);
        CActionSheetItem* join = menus.Entry("Join Track");
        EXPECT_EQ(join != nullptr, ratio == 2.0);
        EXPECT_EQ(menus.Entry("Split Track"), nullptr) << "an end offers no split";
        Inspect(other, 0, 0);
        OpenMenu(other);
        EXPECT_EQ(menus.Entry("Join Track") != nullptr, ratio == 2.0) << "from the other track's start";

        // At ratio 1 there is no entry to activate, so the rest applies to ratio 2 only.
        if (!join)
            continue;
        other.SetLocked(true);
        Inspect(track, 0, 4);
        OpenMenu(track);
        EXPECT_EQ(menus.Entry("Join Track"), nullptr) << "a locked track is not joined";
        other.SetLocked(false);

        // The point is still chosen, but the last menu was built while the other track was locked,
        // so it is opened anew.
        OpenMenu(track);
        menus.Entry("Join Track")->activate();
        // Both tracks bring all their points: 5 + 5 = 10.
        EXPECT_EQ(track.GetDistinctPointCount(), 10u);
        EXPECT_TRUE(other.deleted);
        EXPECT_EQ(TrackManager().FindTrack(other.Serial()), nullptr);
    }
}

TEST_F(TrackMenu, EntriesSplitConvertLockAndHideTheTrack)
{
    COverlayTrack& track = TrackFrom("T3", kHere, 70, 10.0);
    Inspect(track, 0, 30);
    OpenMenu(track);
    menus.Entry("Split Track")->activate();
    const auto& tracks = TrackManager().Tracks();
    ASSERT_EQ(tracks.size(), 2u);
    // The new part stands before the track it was cut from.
    EXPECT_EQ(tracks.front()->name, "T3-split");
    // The track keeps the chosen point and all before it, 0 to 30, which makes 31.
    EXPECT_EQ(track.GetDistinctPointCount(), 31u);

    OpenMenu(track);
    menus.Entry("Convert to Route")->activate();
    ASSERT_FALSE(MarkManager().GetRoutes().empty());
    EXPECT_EQ(MarkManager().GetRoutes().back()->name, "T3-converted");
    // Converting also hides the track, which is why the next menu has an entry to show it.
    EXPECT_FALSE(track.visible);

    OpenMenu(track);
    menus.Entry("Show Track")->activate();
    EXPECT_TRUE(track.visible);
    OpenMenu(track);
    menus.Entry("Lock Track")->activate();
    EXPECT_TRUE(track.locked);
    EXPECT_TRUE(TrackManager().IsChanged());
}

TEST_F(TrackMenu, DeleteTrackAsksUnlessFreshAndUnlocked)
{
    struct Case {
        const char* what;
        double age;
        bool locked;
        bool asks;
    };
    // The ages lie on either side of one minute. The locked track is only a second old, so there
    // the lock alone makes the menu ask.
    const Case cases[] = {
        { "59 s old", 59, false, false },
        { "61 s old", 61, false, true },
        { "locked", 1, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverlayTrack& track = TrackFrom("T3", kHere, 3, 10.0);
        MakeAged(track, c.age);
        track.SetLocked(c.locked);
        OpenMenu(track);
        // The number is the answer given to each box: 1 declines and 0 confirms.
        RecordedMessageBoxes no(1);
        menus.Entry("Delete Track")->activate();
        EXPECT_EQ(no.boxes.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(track.deleted, !c.asks);
        // A track deleted without a question is already gone, so there is no box to check and
        // nothing left to confirm.
        if (!c.asks)
            continue;
        EXPECT_EQ(no.boxes[0].title, "Delete Track");
        EXPECT_EQ(no.boxes[0].text, "Delete Track: \"T3\".\nAre you sure?");
        // From here the boxes are answered with yes. The same menu entry is activated a second
        // time, so declining must not have used it up.
        RecordedMessageBoxes yes(0);
        menus.Entry("Delete Track")->activate();
        EXPECT_TRUE(track.deleted);
    }

    HeldMessageBoxes held;
    COverlayTrack& track = TrackFrom("T5", kHere, 3, 10.0);
    MakeAged(track, 120);
    OpenMenu(track);
    menus.Entry("Delete Track")->activate();
    ASSERT_EQ(held.boxes.size(), 1u);
    // The box is still open when its track goes. The late answer is a yes, so it must find out
    // that the track is gone before deleting; the reference above is not used after this.
    TrackManager().DiscardAll();
    held.boxes[0].answer(0);
    EXPECT_TRUE(TrackManager().Tracks().empty()) << "an answer after the track went does nothing";
}

} // namespace
