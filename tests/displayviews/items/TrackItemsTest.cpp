// The track items on a page of the real QML engine, fed by the real track
// recorder through the channel of own-ship fixes.

#include "displayviews/items/TrackItems.h"
#include "core/geo/GeoTables.h"
#include "tests/displayviews/items/GpsItemFixtures.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/overlays/tracks/TrackFixtures.h"
#include "tests/support/RecordedMenus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ostrel::test;
using namespace NDisplayTrack;

// Point times are seconds held as double, which at this size still resolves far less than the
// tenth of a second that separates the cases of the first test.
constexpr double kStartTime = 1.7e9;
const TrackPoint kOrigin = MakePoint(52.85, 5.30, kStartTime, 0.0f);

// Hands a fix straight to the listeners of the channel, without an RMC sentence. The call inside
// is qualified, so it reaches the channel and not this function again.
void Publish(CDataGPSPosition fix)
{
    Listener<CDataGPSPosition>::Publish(fix);
}

std::uint32_t LabelColour(ItemPage& page, const CDisplayView::CItemSettings& settings)
{
    // QRgb carries alpha in its top byte; the mask drops it, so that an opaque 0xFF0D8422 compares
    // equal to 0x0D8422.
    return page.WindowOf<CButtonAdaptor_q>(settings)->color().rgb() & 0xFFFFFF;
}

TEST(TrackItems, AveragesNeedMoreThanTenSecondsOfTheRecordedTrack)
{
    const UnitsForTest units(UnitsForTest::System::Nautical);
    struct Case {
        double seconds; // of the one 100 m step
        const char* average; // both averages
        const char* movingTime;
    };
    // The limit is exclusive: exactly 10 s gives no average, while 10.1 s gives 100 / 10.1 = 9.90
    // m/s, which is 19.2 knots. The moving time has no such limit and drops the fraction, so it
    // reads "10s" in both cases.
    const Case cases[] = {
        { 10.0, "", "10s" },
        { 10.1, "19.2", "10s" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Declared before the page, so that it is destroyed after it and the items go before the
        // tracks are cleaned up.
        const CleanTrackManager clean;
        TrackManager().StartNewTrack();
        ItemPage page;
        auto& moving = page.Place<AverageSpeedMoving::CSettings>();
        auto& overall = page.Place<AverageSpeedOverall::CSettings>();
        auto& movingTime = page.Place<MovingTime::CSettings>();
        auto& distance = page.Place<Distance::CSettings>();
        page.Attach();
        EXPECT_EQ(page.Title(moving), "Moving Avg / kts");
        EXPECT_EQ(page.Title(overall), "Track Avg / kts");
        EXPECT_EQ(page.Title(distance), "Distance / NM");

        Publish(Fix(kOrigin, true));
        Publish(Fix(PointFrom(kOrigin, 90.0, 100.0, kStartTime + c.seconds, 0.0f), true));
        // Everything below rests on the recorder having kept both fixes, so the test stops here if
        // it did not.
        ASSERT_EQ(TrackManager().Tracks().back()->GetPointCount(), 2u);
        EXPECT_EQ(page.Value(moving), c.average);
        EXPECT_EQ(page.Value(overall), c.average);
        EXPECT_EQ(page.Value(movingTime), c.movingTime);
        // 100 / 1852 = 0.054 NM in both cases: the distance is shown even when the step is too
        // short for an average.
        EXPECT_EQ(page.Value(distance), "0.054");
    }
}

// A boat sailing steadily at 5.8 knots, its position through the feed
// every 4 s: the recorder keeps a point now and then, and between its
// points both averages read the boat's speed, and the distance reaches the
// boat at every fix, so that it agrees with the elapsed time and the
// averages.
TEST(TrackItems, TheDistanceAndBothAveragesFollowASteadySpeedBetweenRecordedPoints)
{
    const UnitsForTest units(UnitsForTest::System::Nautical);
    const CleanTrackManager clean;
    TrackManager().StartNewTrack();
    ItemPage page;
    auto& moving = page.Place<AverageSpeedMoving::CSettings>();
    auto& overall = page.Place<AverageSpeedOverall::CSettings>();
    auto& distance = page.Place<Distance::CSettings>();
    page.Attach();
    constexpr double kKnots = 5.8;
    // 5.8 knots is 2.98 m/s, so the boat moves about 11.9 m from one fix to the next.
    constexpr double kMetresPerSecond = kKnots * 1852.0 / 3600.0;
    const double start = NoonFirstOfJune2026();
    // The test clock and the times in the sentences start at the same moment and advance by the
    // same 4 s; if they drifted apart, the fixes would not match the clock they arrive under.
    const TestClocks clocks(start);
    int betweenPoints = 0;
    for (int fix = 0; fix <= 25; ++fix) {
        const double seconds = fix * 4.0;
        if (fix > 0)
            PassTime(4.0);
        const TrackPoint at = PointFrom(kOrigin, 90.0, kMetresPerSecond * seconds, start + seconds, 0.0f);
        Feed(RMCLine(start + seconds, at.latitude, at.longitude, kKnots, 90.0));
        const TrackPoint* last = TrackManager().Tracks().back()->GetLastPoint();
        // Left out are the first 20 s, where the averages may still be blank or settling, and any
        // fix that itself became the last recorded point, since only the stretch between points is
        // of interest here.
        if (seconds <= 20.0 || !last || last->time >= start + seconds)
            continue;
        SCOPED_TRACE(seconds);
        ++betweenPoints;
        EXPECT_EQ(page.Value(moving), "5.8");
        EXPECT_EQ(page.Value(overall), "5.8");
        // The tolerance is about 2 m. The display's three decimals fit within it, but a distance
        // left one fix behind, 11.9 m or 0.0064 NM short, does not.
        EXPECT_NEAR(std::stod(page.Value(distance)), kMetresPerSecond * seconds / 1852.0, 0.0011);
    }
    // The fixes at 24 s to 100 s number 20, and at least 11 of them must fall between points;
    // otherwise the loop could pass having checked little or nothing.
    EXPECT_GT(betweenPoints, 10) << "the fixes fell mostly between recorded points";
    // The own ship is shared state that the sentences above have changed, so its fix is withdrawn
    // before other tests run.
    OwnShip().fixType = CDataGPSPosition::kNoFix;
}

TEST(TrackItems, ShowTheLastTrackOnCreationAndDashesWithoutAltitudes)
{
    const UnitsForTest units(UnitsForTest::System::Nautical);
    struct Case {
        const char* what;
        std::vector<float> altitudes;
        const char* ascent;
        const char* descent;
    };
    constexpr float kNone = TrackPoint::kNoAltitude;
    // Rises and falls are summed apart: 5 to 35 gives an ascent of 30 and 35 to 25 a descent of
    // 10, not a net climb of 20. Without altitudes the items show dashes rather than a zero, which
    // would look like a measured flat track.
    const Case cases[] = {
        { "climbing 30 m, then down 10 m", { 5.0f, 35.0f, 25.0f }, "30", "10" },
        { "no point with an altitude", { kNone, kNone, kNone }, "---", "---" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CleanTrackManager clean;
        COverlayTrack& track = TrackManager().AppendNewTrack("Walk");
        // Two steps make three points, so there is one more time, and one more altitude, than
        // there are distances.
        AddPoints(track,
            EastwardPoints(
                kOrigin, { 100.0, 100.0 }, { kStartTime, kStartTime + 60.0, kStartTime + 120.0 }, c.altitudes));
        // The page is made after the track and no fix is published, so the items must take their
        // values from the existing track when they are created.
        ItemPage page;
        auto& ascent = page.Place<Ascent::CSettings>();
        auto& descent = page.Place<Descent::CSettings>();
        auto& elapsed = page.Place<ElapsedTime::CSettings>();
        page.Attach();
        EXPECT_EQ(page.Title(ascent), "Ascent / m");
        EXPECT_EQ(page.Value(ascent), c.ascent);
        EXPECT_EQ(page.Value(descent), c.descent);
        EXPECT_EQ(page.Value(elapsed), "2:00");
    }
}

// A track whose clock falls back a day halfway, as an imported GPX file may
// have: the items share the track's statistics, with no negative time and
// no average above the highest speed.
TEST(TrackItems, AClockThatFallsBackGivesNoNegativeTimeNorAnAverageAboveTheMaximum)
{
    const UnitsForTest units(UnitsForTest::System::Nautical);
    const CleanTrackManager clean;
    constexpr double kDay = 86400.0;
    COverlayTrack& track = TrackManager().AppendNewTrack("Imported");
    // The steps last 60 s, 60 s, minus 86340 s and 60 s. Only the three forward ones count, giving
    // 180 s; the last time minus the first would give minus 86160 s.
    AddPoints(track,
        EastwardPoints(kOrigin, { 200.0, 200.0, 200.0, 200.0 },
            { kStartTime, kStartTime + 60.0, kStartTime + 120.0, kStartTime - kDay + 180.0,
                kStartTime - kDay + 240.0 }));
    ItemPage page;
    auto& elapsed = page.Place<ElapsedTime::CSettings>();
    auto& stopped = page.Place<StoppedTime::CSettings>();
    auto& moving = page.Place<AverageSpeedMoving::CSettings>();
    auto& overall = page.Place<AverageSpeedOverall::CSettings>();
    auto& highest = page.Place<MaxSpeed::CSettings>();
    page.Attach();
    EXPECT_EQ(page.Value(elapsed), "3:00");
    EXPECT_EQ(page.Value(stopped), "0s");
    // 600 m in the 3 minutes the clock went forward: 6.5 knots.
    EXPECT_EQ(page.Value(moving), "6.5");
    EXPECT_EQ(page.Value(overall), "6.5");
    // A single step is 200 m in 60 s, 3.33 m/s or 6.5 knots. Counting all 800 m over the 180 s
    // would give averages of 8.6 knots, above this maximum.
    EXPECT_EQ(page.Value(highest), "6.5");
}

TEST(TrackItems, ButtonsAndMenusStartStopAndResumeRecording)
{
    const CleanTrackManager clean;
    ItemPage page;
    auto& startStop = page.Place<StartStopButton::CSettings>();
    auto& resume = page.Place<ResumeButton::CSettings>();
    auto& distance = page.Place<Distance::CSettings>();
    page.Attach();
    CTrackManager& manager = TrackManager();
    EXPECT_EQ(page.Label(startStop), "Start Logging");
    EXPECT_EQ(LabelColour(page, startStop), 0x0D8422u);
    EXPECT_EQ(page.Label(resume), "Resume Logging");
    EXPECT_EQ(page.WindowOf<CButtonAdaptor_q>(resume)->icon(), "qrc:/resume.svg");

    // Resume without any track starts one.
    static_cast<CDisplayView::CItemButton&>(page.Live(resume)).OnClick();
    ASSERT_EQ(manager.Tracks().size(), 1u);
    EXPECT_TRUE(manager.IsRecording());
    EXPECT_EQ(page.Label(resume), "Pause Logging");
    EXPECT_EQ(page.WindowOf<CButtonAdaptor_q>(resume)->icon(), "qrc:/pause.svg");
    Publish(Fix(kOrigin, true));
    // The other button follows the published state.
    EXPECT_EQ(page.Label(startStop), "Stop Logging");
    EXPECT_EQ(LabelColour(page, startStop), 0xE10F14u);

    // Must exist before the right click, so that the menu's entries can be looked up and activated
    // by their text.
    RecordedMenus menus;
    EXPECT_TRUE(page.Live(distance).onRightClick(10, 10));
    ASSERT_NE(menus.Entry("Stop Logging"), nullptr);
    // The menu offers one of the two entries according to the state: Stop while recording, Resume
    // while not.
    EXPECT_EQ(menus.Entry("Resume Logging"), nullptr);
    menus.Entry("Stop Logging")->activate();
    EXPECT_FALSE(manager.IsRecording());
    // Both buttons must follow a stop made from the menu, with no further fix published in
    // between.
    EXPECT_EQ(page.Label(startStop), "Start Logging");
    EXPECT_EQ(page.Label(resume), "Resume Logging");

    // Resume goes on with the last track.
    page.Live(distance).onRightClick(10, 10);
    ASSERT_NE(menus.Entry("Resume Logging"), nullptr);
    menus.Entry("Resume Logging")->activate();
    EXPECT_TRUE(manager.IsRecording());
    // Still one track: resuming after a stop must not start a second one.
    EXPECT_EQ(manager.Tracks().size(), 1u);

    static_cast<CDisplayView::CItemButton&>(page.Live(startStop)).OnClick();
    EXPECT_FALSE(manager.IsRecording());
    EXPECT_EQ(LabelColour(page, startStop), 0x0D8422u);
}

} // namespace
