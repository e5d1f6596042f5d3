/*
 * Hands autopilot targets to the RMB feed and compares the sentences that come out. Each test sets
 * up the own ship, builds its targets from one waypoint and reads what RawLines catches. The feed
 * is a single shared instance that remembers its last target between updates, so the order of the
 * updates decides the arrival flag. RawLines has to exist before an update whose sentence is
 * wanted.
 */
#include "instruments/feeds/AutopilotFeed.h"
#include "core/geo/TableTrig.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"

#include <gtest/gtest.h>

namespace {

using ostrel::test::RawLines;
using ostrel::test::WithChecksum;

// Only the addresses count, as the identity of a target; the values are not read here.
int g_markA = 0;
int g_markB = 0;

// "wp-12 a" at 49 17.24' N 123 09.57' W, 2407.6 m away on 052, the boat
// 1222.32 m right of the leg.
CAutopilotTarget Waypoint()
{
    CAutopilotTarget target;
    target.mark = &g_markA;
    target.name = "wp-12 a";
    target.latitude = 49.0 + 17.24 / 60.0;
    target.longitude = -(123.0 + 9.57 / 60.0);
    // Metres, sent as nautical miles: 2407.6 / 1852 = 1.30000, and the cross-track error 1222.32 /
    // 1852 = 0.66000.
    target.distance = 2407.6;
    target.bearing = 52.0;
    target.crossTrackError = 1222.32;
    TableSinCosDeg(52.0f, target.towardsEast, target.towardsNorth);
    return target;
}

// The own ship heading for the waypoint at 0.5 kn.
void ShipTowardsTheWaypoint()
{
    COverlayGPSPosition& ship = OwnShip();
    ship.fixType = CDataGPSPosition::kGPSFix;
    // The course equals the bearing, so the closing speed is the full 0.50 kn.
    ship.SetCourseSpeed(52.0f, 0.5f);
    ship.SelectSource(false);
}

TEST(AutopilotFeed, TheWorkedExample)
{
    RawLines raw;
    ShipTowardsTheWaypoint();
    const CAutopilotTarget target = Waypoint();
    CFeed_AutopilotRMB::Instance().Update(&target);
    ASSERT_EQ(raw.lines.size(), 1u);
    // The name is sent in capitals without its hyphen and space; L steers left, back to the leg.
    EXPECT_EQ(raw.lines[0], "$ECRMB,A,0.66000,L,X,WP12A,4917.2400,N,12309.5700,W,1.30000,52.0,0.50,V,A*73\r\n");
    EXPECT_EQ(raw.sources[0], nullptr);
}

TEST(AutopilotFeed, ArrivalOncePerChangeOfTarget)
{
    RawLines raw;
    ShipTowardsTheWaypoint();
    CAutopilotTarget target = Waypoint();
    CAutopilotTarget next = Waypoint();
    next.mark = &g_markB;
    next.name = "Harbourmaster";
    next.crossTrackError = -20.0;
    CFeed_AutopilotRMB& feed = CFeed_AutopilotRMB::Instance();
    for (const CAutopilotTarget* update : { &target, &target, &next, &next, &target })
        feed.Update(update);
    ASSERT_EQ(raw.lines.size(), 5u);
    const char expected[] = { 'V', 'V', 'A', 'V', 'A' };
    for (std::size_t i = 0; i < raw.lines.size(); ++i) {
        const std::string& line = raw.lines[i];
        // The last nine characters are the flag and mode, such as \",V,A\", then three of checksum
        // and two of line end.
        EXPECT_EQ(line.substr(line.size() - 9, 4), std::string(",") + expected[i] + ",A") << i;
    }
    // The name is cut to six letters, and the negative error turns L into R.
    EXPECT_NE(raw.lines[2].find(",R,X,HARBOU,"), std::string::npos) << raw.lines[2];

    // Without a target the feed forgets the last one: the next is no change.
    feed.Update(nullptr);
    feed.Update(&next);
    ASSERT_EQ(raw.lines.size(), 6u);
    EXPECT_NE(raw.lines[5].find(",V,A*"), std::string::npos);
}

TEST(AutopilotFeed, NothingWithoutAConnectionAndNoClosingSpeedWithoutAFix)
{
    CAutopilotTarget target = Waypoint();
    CFeed_AutopilotRMB& feed = CFeed_AutopilotRMB::Instance();
    ShipTowardsTheWaypoint();
    feed.Update(&target);
    CAutopilotTarget next = Waypoint();
    next.mark = &g_markB;
    feed.Update(&next); // no connection listens: forgotten, not sent

    RawLines raw;
    // Without a fix the closing speed is 0.00, though the ship's course and speed are still set.
    OwnShip().fixType = CDataGPSPosition::kNoFix;
    feed.Update(&next);
    ASSERT_EQ(raw.lines.size(), 1u);
    EXPECT_EQ(raw.lines[0],
        WithChecksum("$ECRMB,A,0.66000,L,X,WP12A,4917.2400,N,12309.5700,W,1.30000,52.0,0.00,V,A") + "\r\n");
}

} // namespace
