/*
 * Chooses the delete entries of the sheets of marks, waypoints, routes and tracks, and checks when
 * a question comes first, what it says and what the answer does. The fixture records the menus,
 * and a message box recorder stands in for the user: made with 0 it answers Yes, with 1 it answers
 * No. It has to exist before the entry is activated. Another kind of recorder holds the answers
 * back, so that the object can go while its question is still open.
 */
#include "core/clock/ProgramClock.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"
#include "tests/overlays/tools/SheetFixtures.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <memory>

namespace {

using namespace ostrel::test;

using SheetDelete = SheetTest;

// A mark made less than a minute ago by the program clock goes at once; an
// older one, one from the future or a locked one asks first.
TEST_F(SheetDelete, AMarkGoesAtOnceOnlyWithinItsFirstMinute)
{
    struct Case {
        const char* what;
        // Seconds by the program clock; a negative age puts the creation in the future.
        double age;
        bool locked;
        double clockOffset; // GPS time ahead of the wall clock
        const char* question; // null: deleted at once
    };
    // The limit itself asks: 59 s goes at once and 60 s does not. With GPS time ahead, the mark is
    // stamped wall time + 3600 - 1800, which is 1800 s old by the program clock although it lies
    // half an hour ahead of the wall clock.
    const Case cases[] = {
        { "59 s old", 59, false, 0, nullptr },
        { "just made", 0, false, 0, nullptr },
        { "61 s old", 61, false, 0, "Delete \"P4\".\nAre you sure?" },
        { "60 s old", 60, false, 0, "Delete \"P4\".\nAre you sure?" },
        { "locked", 1, true, 0, "Delete \"P4\" (locked).\nAre you sure?" },
        { "61 s old and locked", 61, true, 0, "Delete \"P4\" (locked).\nAre you sure?" },
        { "30 minutes old, GPS time an hour ahead", 1800, false, 3600, "Delete \"P4\".\nAre you sure?" },
        { "made in the future", -5, false, 0, "Delete \"P4\".\nAre you sure?" },
    };
    const viewtest::TestClock wallClock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetProgramClockOffset(c.clockOffset);
        // The heartbeat reads the program clock anew at its tick.
        CHeartbeat::Tick();
        // Makes sure the offset has reached the heartbeat before an age is measured against it;
        // the 5 s leave room for a slow run.
        ASSERT_NEAR(HeartbeatNow(), WallClockNow() + c.clockOffset, 5.0);
        COverlayMark* mark = MarkAt(kHere.lat, kHere.lon, "P4");
        // Stamped by the program clock, GPS time once a fix came.
        mark->created = WallClockNow() + c.clockOffset - c.age;
        mark->locked = c.locked;
        mark->onMenuDown(VT_HWND { &m_item, 0, 0 });
        RecordedMessageBoxes no(1);
        menus.Entry("Delete Mark")->activate();
        // With no question the mark has to be gone already, and there is nothing left to answer
        // Yes to.
        if (!c.question) {
            EXPECT_TRUE(no.boxes.empty());
            EXPECT_TRUE(mark->deleted);
            continue;
        }
        // Ends the test unless there is exactly one box, as the lines below read the first.
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].title, "Delete Mark");
        EXPECT_EQ(no.boxes[0].text, c.question);
        EXPECT_EQ(no.boxes[0].owner.item, &m_item) << "at the sheet's window";
        EXPECT_FALSE(mark->deleted) << "No keeps it";

        // The same entry is chosen again after the No, so the sheet has to go on working for a
        // mark that was kept.
        RecordedMessageBoxes yes(0);
        menus.Entry("Delete Mark")->activate();
        EXPECT_TRUE(mark->deleted);
    }
}

// A mark this fresh would go without a question, but a waypoint asks whatever its age.
TEST_F(SheetDelete, DeleteWaypointAlwaysAsks)
{
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500), EastOf(kHere, 1000) }, "Passage");
    COverlayMark* waypoint = route->waypoints.back().get();
    waypoint->name = "End";
    // Both the route and the waypoint are made brand new, so neither age can be the reason for the
    // question.
    MakeAged(*route, 0);
    MakeAged(*waypoint, 0);
    // Taken before the deletion, because the pointer must not be used once the waypoint has left
    // the route. The lookup by serial then shows that it is gone from the manager too.
    const std::uint64_t serial = waypoint->Serial();
    waypoint->onMenuDown(VT_HWND { &m_item, 0, 0 });
    RecordedMessageBoxes yes(0);
    menus.Entry("Waypoint Operations:Delete Waypoint")->activate();
    ASSERT_EQ(yes.boxes.size(), 1u);
    EXPECT_EQ(yes.boxes[0].title, "Delete Waypoint");
    EXPECT_EQ(yes.boxes[0].text, "Delete \"End\".\nAre you sure?");
    EXPECT_EQ(route->waypoints.size(), 2u);
    EXPECT_EQ(MarkManager().FindMark(serial), nullptr);
}

// Yes on the followed route deletes it and publishes the idle navigation.
TEST_F(SheetDelete, YesOnAFollowedRouteDeletesItAndStopsTheNavigation)
{
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500) }, "Passage");
    // A locked route asks at any age, so this one needs no ageing, and the question names the
    // lock.
    route->SetLocked(true);
    MarkManager().FollowRoute(route);
    // Started after the route is followed, so what it counts comes from the deletion.
    NavigationLog navigation;
    route->onMenuDown(VT_HWND { &m_item, 0, 0 });
    RecordedMessageBoxes yes(0);
    menus.Entry("Delete Route")->activate();
    ASSERT_EQ(yes.boxes.size(), 1u);
    // The title has a small "r", unlike the menu entry "Delete Route".
    EXPECT_EQ(yes.boxes[0].title, "Delete route");
    EXPECT_EQ(yes.boxes[0].text, "Delete \"Passage\" (locked).\nAre you sure?");
    // The route object outlives its deletion as a flagged shell without waypoints, which is why it
    // can still be read here.
    EXPECT_TRUE(route->deleted);
    EXPECT_TRUE(route->waypoints.empty());
    EXPECT_FALSE(route->following);
    // The last entry means something only if at least one was published.
    ASSERT_GE(navigation.count, 1);
    EXPECT_EQ(navigation.last.route, nullptr);
    EXPECT_EQ(navigation.last.target, nullptr);
}

TEST_F(SheetDelete, AFreshRouteGoesAtOnce)
{
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500) }, "Passage");
    // Half a minute is well inside the first minute, so a slow run does not push the route over
    // the limit.
    MakeAged(*route, 30);
    route->onMenuDown(VT_HWND { &m_item, 0, 0 });
    RecordedMessageBoxes no(1);
    menus.Entry("Delete Route")->activate();
    EXPECT_TRUE(no.boxes.empty());
    EXPECT_TRUE(route->deleted);
}

// An answer that comes after the object went does nothing, whether it left
// a tombstone or was destroyed.
TEST_F(SheetDelete, YesAfterTheObjectWentDoesNothing)
{
    // Keeps each question's callback instead of answering, in the order asked: 0 for the mark, 1
    // for the route, 2 for the waypoint.
    HeldMessageBoxes boxes;
    COverlayMark* mark = MarkAt(kHere.lat, kHere.lon, "P4");
    // Two minutes is past the first minute, so the entry asks and does not delete at once.
    MakeAged(*mark, 120);
    mark->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Delete Mark")->activate();
    COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500), EastOf(kHere, 1000) }, "Passage");
    MakeAged(*route, 120);
    route->onMenuDown(VT_HWND { &m_item, 0, 0 });
    menus.Entry("Delete Route")->activate();
    menus.Entry("Waypoint Operations:Delete Waypoint")->activate();
    ASSERT_EQ(boxes.boxes.size(), 3u);

    MarkManager().DeleteMark(mark);
    MarkManager().DeleteMark(route->waypoints.back().get());
    // Started after the two deletions, so their own notices are not counted and only the late
    // answers could add an entry.
    ChangeLog changes;
    boxes.boxes[0].answer(0);
    boxes.boxes[2].answer(0);
    EXPECT_TRUE(changes.entries.empty()) << "nothing published again";
    // One of three waypoints went by the direct call; a second one gone would mean that the late
    // Yes had acted on the route.
    EXPECT_EQ(route->waypoints.size(), 2u);

    MarkManager().DeleteAll();
    // Clearing everything may publish changes itself, so the count is taken afterwards and the
    // late Yes on the route is measured against it.
    const std::size_t published = changes.entries.size();
    boxes.boxes[1].answer(0);
    EXPECT_EQ(changes.entries.size(), published);
}

// A question asked after the item the sheet opened at went opens at the
// main window, not at the freed item.
TEST_F(SheetDelete, AQuestionAfterTheSheetsItemWentOpensAtTheMainWindow)
{
    struct Case {
        const char* what;
        // A function, so that each object is made in its own turn of the loop and not while the
        // table is built.
        std::function<COverlayObject*()> make;
        const char* entry;
        const char* title;
    };
    const Case cases[] = {
        { "a mark", [] { return MarkAt(kHere.lat, kHere.lon, "P4"); }, "Delete Mark", "Delete Mark" },
        { "a route",
            [] {
                return RouteThrough({ kHere, EastOf(kHere, 500) }, "Passage");
            },
            "Delete Route", "Delete route" },
        { "a waypoint",
            [] {
                COverlayRoute* route = RouteThrough({ kHere, EastOf(kHere, 500), EastOf(kHere, 1000) }, "Passage");
                return route->waypoints.back().get();
            },
            "Waypoint Operations:Delete Waypoint", "Delete Waypoint" },
        { "a track",
            [] {
                COverlayTrack& track = TrackManager().AddTrack(TrackManager().NewTrack());
                track.AddPoint(MakePoint(kHere.lat, kHere.lon, 1e9), false);
                track.AddPoint(MakePoint(kHere.lat, kHere.lon + 0.001, 1e9 + 1), false);
                // Aged here because the sheet opens on the section returned below, and the loop
                // ages only the object it is handed, not the track behind it.
                MakeAged(track, 120);
                return track.Sections().front().get();
            },
            "Delete Track", "Delete Track" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverlayObject* object = c.make();
        // Without this a fresh mark or route would go at once and there would be no question to
        // look at.
        if (auto* syncable = dynamic_cast<CSyncable*>(object))
            MakeAged(*syncable, 120);
        // Stands for the item the sheet opens at. It is destroyed once the menu is shown and
        // before the entry is chosen, so the question can no longer use it as its owner.
        auto button = std::make_unique<QObject>();
        object->onMenuDown(VT_HWND { button.get(), 5, 6 });
        button.reset();

        RecordedMessageBoxes no(1);
        menus.Entry(c.entry)->activate();
        ASSERT_EQ(no.boxes.size(), 1u);
        EXPECT_EQ(no.boxes[0].title, c.title);
        // A null owner item means the main window; the pointer to the destroyed item must not turn
        // up here.
        EXPECT_EQ(no.boxes[0].owner.item, nullptr);
    }
}

} // namespace
