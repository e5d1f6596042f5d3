/*
 * Checks recorded tracks from single points up to whole-track operations: how points fall into
 * sections, the figures derived from them (length, times, speeds, ascent, texts, profiles), and
 * thinning, splitting, joining and converting to and from routes. The tests build tracks from
 * synthetic points with known spacing, times and altitudes, so each expected number can be worked
 * out by hand. A section holds at most 64 points and the next one starts by repeating the last
 * point, which is why point counts and distinct counts differ in many expectations. Several tests
 * work on the shared track manager, own ship, units or terrain store. Those declare a cleaning
 * guard first or put the changed globals back at their end, so that one test does not leak into
 * the next.
 */
#include "core/channels/Listener.h"
#include "core/geo/ElevationData.h"
#include "core/geo/LocalFrame.h"
#include "core/geometry/Bounds.h"
#include "core/text/StringUtils.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tracks/RouteConversion.h"
#include "overlays/tracks/TrackSimplify.h"
#include "tests/core/geo/GeodesicCases.h"
#include "tests/overlays/base/BareOverlayView.h"
#include "tests/overlays/tracks/TrackFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace {

using namespace ostrel::test;

// Counts the publications of each section of the overlay channel.
class OverlayLog final : public Listener<COverlayObject> {
public:
    // The change state is read at the moment of the call, because the object can change again
    // before the test looks at the log. The pointer is kept only to tell which object was
    // published.
    void OnUpdate(COverlayObject& object) override { states.emplace_back(&object, object.ChangeState()); }
    std::vector<std::pair<COverlayObject*, std::uint32_t>> states;
};

TEST(TrackSections, TheSixtyFifthPointOpensASecondSectionStartingWithTheSixtyFourth)
{
    // The shared manager's changed flag is checked further down, so the guard comes before the
    // track and its points.
    const CleanTrackManager clean;
    COverlayTrack track;
    OverlayLog log;
    // Times after the track's creation, which the points then move on.
    constexpr double kStart = 4e9;
    // Point 64 is the one too many. It opens the second section, which first takes a copy of point
    // 63, giving 64 + 2 = 66 stored points for 65 distinct ones.
    for (int i = 0; i < 65; ++i)
        track.AddPoint(MakePoint(50.0, 4.0 + i * 1e-4, kStart + i), true);
    ASSERT_EQ(track.Sections().size(), 2u);
    const CTrackSection& first = *track.Sections()[0];
    const CTrackSection& second = *track.Sections()[1];
    EXPECT_EQ(first.Count(), 64);
    EXPECT_EQ(second.Count(), 2);
    EXPECT_EQ(second.Point(0).longitude, first.Last().longitude);
    EXPECT_EQ(second.Point(1).time, kStart + 64);
    EXPECT_EQ(track.GetPointCount(), 66u);
    EXPECT_EQ(track.GetDistinctPointCount(), 65u);
    EXPECT_EQ(track.GetLastPoint()->time, kStart + 64);
    EXPECT_EQ(track.modified, kStart + 64);
    // The track is a local object here, yet adding its points marks the shared manager as changed.
    EXPECT_TRUE(TrackManager().IsChanged());
    // Each point published its section as changed.
    ASSERT_EQ(log.states.size(), 65u);
    // The last publication names the second section, not the full first one: the copied joint
    // point causes no publication of its own, or the log would hold 66 entries.
    EXPECT_EQ(log.states.back(), std::make_pair(static_cast<COverlayObject*>(track.Sections()[1].get()), 1u));

    // Repacking keeps the points; a third full section repeats its joint too.
    for (int i = 65; i < 128; ++i)
        track.AddPoint(MakePoint(50.0, 4.0 + i * 1e-4, kStart + i), false);
    // The 128 distinct points lie as 0 to 63, 63 to 126, and 126 with 127. Repacking must give the
    // same 64, 64 and 2, without dropping the joints or repeating them twice.
    track.RepackSections();
    ASSERT_EQ(track.Sections().size(), 3u);
    EXPECT_EQ(track.Sections()[1]->Count(), 64);
    EXPECT_EQ(track.Sections()[2]->Count(), 2);
    EXPECT_EQ(track.Sections()[2]->Last().time, kStart + 127);
}

TEST(TrackLengths, AgreeWithGeodSolveStepByStep)
{
    // Each line holds the expected length in metres, then the positions of one track. The rest of
    // the line is read as a whole because the position list may contain spaces.
    std::ifstream lengths(std::string(OSTREL_TEST_DATA_DIR) + "/geodesic/track_lengths.tsv");
    std::string line;
    int tracks = 0;
    while (std::getline(lengths, line)) {
        std::istringstream fields(line);
        double expected = 0.0;
        std::string points;
        std::getline(fields >> expected >> std::ws, points);
        COverlayTrack track;
        // The times only need to rise from point to point, as the lengths do not depend on them.
        // Steps of 60 s give every point a valid time.
        double time = 1e9;
        for (const GeoPosition& position : PositionList(points))
            track.AddPoint(MakePoint(position.latitude, position.longitude, time += 60.0), false);
        double moving = 0.0;
        double highest = 0.0;
        // The length is computed in two ways, by GetDistance and as the return value of the
        // statistics walk, and both have to come within 0.1 percent of the reference.
        EXPECT_NEAR(track.GetDistance(), expected, expected * 1e-3) << line;
        EXPECT_NEAR(track.ComputeStatistics(moving, highest), expected, expected * 1e-3) << line;
        ++tracks;
    }
    // A data file that cannot be opened yields no lines and so no failed expectation in the loop.
    // This count turns that into a failure.
    EXPECT_EQ(tracks, 5);
}

TEST(TrackStatistics, CountMovingTimeAndTheHighestSmoothedSpeed)
{
    // There is one more time than there are steps, since steps lie between points. A moving time
    // and a maximum speed are expected separately because different rules decide what counts for
    // each.
    struct Case {
        const char* what;
        std::vector<double> steps; // metres
        std::vector<double> times; // seconds, one per point
        double movingTime;
        double maxSpeed; // m/s
    };
    // The smoothed speed needs a few steps before it can set the maximum. In the second case 100 m
    // in 10 s is 10 m/s, far above 1.25 * 2 = 2.5 m/s, so the maximum stays at 2 while the 10 s
    // still count as moving. In the third, 4 m in 10 s is 0.4 m/s. In the last, 50 m in 0.0625 s
    // lengthens the track to 130 m and changes nothing else.
    const Case cases[] = {
        { "steady 2 m/s: the first steps cannot count, the fourth does", { 20, 20, 20, 20 }, { 0, 10, 20, 30, 40 }, 40,
            2.0 },
        { "a single step faster than 1.25 times the smoothed speed never counts", { 20, 20, 20, 20, 100, 20 },
            { 0, 10, 20, 30, 40, 50, 60 }, 60, 2.0 },
        { "below 0.447 m/s nothing moves, yet the speed counts", { 4, 4, 4, 4 }, { 0, 10, 20, 30, 40 }, 0, 0.4 },
        { "steps of 0.1 s or less add distance only", { 20, 20, 20, 20, 50 }, { 0, 10, 20, 30, 40, 40.0625 }, 40, 2.0 },
    };
    for (const Case& c : cases) {
        COverlayTrack track;
        AddPoints(track, EastwardPoints(MakePoint(52.0, 5.0), c.steps, c.times));
        // Starting at -1, a value no case expects, shows that the call writes both results even
        // when they are zero.
        double moving = -1.0;
        double highest = -1.0;
        double total = 0.0;
        for (const double step : c.steps)
            total += step;
        EXPECT_NEAR(track.ComputeStatistics(moving, highest), total, 1e-6) << c.what;
        EXPECT_NEAR(moving, c.movingTime, 1e-9) << c.what;
        EXPECT_NEAR(highest, c.maxSpeed, 1e-6) << c.what;
        EXPECT_EQ(track.cachedDistance, track.GetDistance()) << c.what;
    }
}

// A climb is measured between counted points only, so that altitude noise does not add up. A point
// counts once it is more than 20 m from the last counted one, and the last point of a section
// counts in any case.
TEST(TrackAscent, CountsChangesOnlyBeyondTwentyMetresAndAtTheSectionEnd)
{
    // 9 m apart: 4 m up and down at every point. Only the point 27 m out
    // and the last one count.
    COverlayTrack track;
    // Counting every point would give 12 m up and 8 m down. The counted points are at 0 m, 27 m
    // and 45 m with altitudes 100, 104 and 104, which leaves 4 m up and none down.
    AddPoints(track,
        EastwardPoints(
            MakePoint(47.0, 8.0), { 9, 9, 9, 9, 9 }, { 0, 1, 2, 3, 4, 5 }, { 100, 104, 100, 104, 100, 104 }));
    double ascent = -1.0;
    double descent = -1.0;
    double highest = 0.0;
    // The first call computes the sections' values and the second one reads them back, so both
    // paths have to agree.
    for (int call = 0; call < 2; ++call) {
        ASSERT_TRUE(track.GetAscentDescent(ascent, descent, highest));
        EXPECT_DOUBLE_EQ(ascent, 4.0);
        EXPECT_DOUBLE_EQ(descent, 0.0);
        // Also once the sections' values are cached.
        EXPECT_DOUBLE_EQ(highest, 104.0);
    }

    // Points without altitude are passed over.
    COverlayTrack partial;
    // The middle point must not be taken as an altitude of its own. The comparison goes from 100
    // straight to 90, a descent of 10 m.
    AddPoints(
        partial, EastwardPoints(MakePoint(47.0, 8.0), { 30, 30 }, { 0, 1, 2 }, { 100, TrackPoint::kNoAltitude, 90 }));
    ASSERT_TRUE(partial.GetAscentDescent(ascent, descent, highest));
    EXPECT_DOUBLE_EQ(descent, 10.0);
    EXPECT_FALSE(COverlayTrack().GetAscentDescent(ascent, descent, highest));
}

TEST(TrackAscent, PassesOverAPointWithoutAltitudeWhereverItLies)
{
    // The point text follows the global units, so heights are set to metres for the "Ascent" text,
    // and the saved copy is put back at the end. The terrain store is created because the text
    // gives altitude and ascent only while it exists.
    CUnits& units = *g_units;
    const CUnits saved = units;
    units.heightUnit = CUnits::kHeightMetres;
    MZElevationData::CreateShared();
    // 200 points 15 m apart climbing 1 m each, in four sections whose first
    // points repeat points 63, 126 and 189; every second point counts.
    struct Case {
        const char* what;
        std::vector<int> missing; // points without altitude; empty: all
        double ascent;
    };
    // The climb is the last known altitude minus the first known one. A gap inside the track is
    // bridged and leaves 199 m; without points 0 and 1 it starts at 2, giving 199 - 2 = 197, and
    // without 198 and 199 it ends at 197. The gaps around point 63 matter because that point is
    // stored twice, as the end of one section and the start of the next.
    const Case cases[] = {
        { "where the second section starts", { 63 }, 199.0 },
        { "in the middle of a section", { 100 }, 199.0 },
        { "the first", { 0 }, 198.0 },
        { "the first two", { 0, 1 }, 197.0 },
        { "the last", { 199 }, 198.0 },
        { "the last two", { 198, 199 }, 197.0 },
        { "around a section start", { 62, 63, 64 }, 199.0 },
        { "all", {}, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> steps(199, 15.0);
        std::vector<double> times;
        std::vector<float> altitudes;
        for (int i = 0; i < 200; ++i) {
            times.push_back(1e9 + i);
            const bool missing
                = c.missing.empty() || std::find(c.missing.begin(), c.missing.end(), i) != c.missing.end();
            altitudes.push_back(missing ? TrackPoint::kNoAltitude : static_cast<float>(i));
        }
        COverlayTrack track;
        AddPoints(track, EastwardPoints(MakePoint(46.0, 7.0), steps, times, altitudes));
        ASSERT_EQ(track.Sections().size(), 4u);
        double ascent = -1.0;
        double descent = -1.0;
        double highest = 0.0;
        // With no altitude anywhere the call returns false, and the results are not looked at.
        const bool known = !c.missing.empty();
        EXPECT_EQ(track.GetAscentDescent(ascent, descent, highest), known);
        if (known) {
            EXPECT_DOUBLE_EQ(ascent, c.ascent);
            EXPECT_DOUBLE_EQ(descent, 0.0);
        }
        // The ascent so far at the last point is the whole track's.
        const CTrackSection* last = track.Sections().back().get();
        double fromStart = 0.0;
        // This ascent is reached by a different route, up to one given point, and must still match
        // the whole track's figure. When no altitude is known, the word "Ascent" has to be absent
        // altogether.
        const std::string text = track.GetPointInfoText(last, last->Count() - 1, fromStart);
        const std::string expected = known ? FormatString("Ascent %.0fm", c.ascent) : "Ascent";
        EXPECT_EQ(text.find(expected) != std::string::npos, known) << text;
    }
    MZElevationData::DestroyShared();
    units = saved;
}

TEST(TrackTimes, ElapsedMovingAndStoppedFromThePointsOrTheLiveFix)
{
    const CleanTrackManager clean;
    // A single point: no distance, no duration, "1 points".
    COverlayTrack single;
    single.AddPoint(MakePoint(50.0, -1.0, 5000.0), false);
    EXPECT_EQ(single.GetDistance(), 0.0);
    EXPECT_EQ(single.GetElapsedTime(), 0.0);
    // Exactly two commas, with the last one before the point count, mean that no distance or
    // duration has slipped in for a track that has neither.
    const std::string description = single.GetDescription(CLocalFrame());
    EXPECT_TRUE(description.ends_with(", 1 points")) << description;
    EXPECT_EQ(std::count(description.begin(), description.end(), ','), 2) << description;
    EXPECT_EQ(COverlayTrack().GetDescription(CLocalFrame()), "Empty track");

    // 100 s moving at 2 m/s, then 100 s standing.
    CTrackManager& manager = TrackManager();
    COverlayTrack& track = manager.StartNewTrack();
    // The last step covers 1 m in 100 s, or 0.01 m/s, too slow to count as moving. That splits the
    // 200 s into 100 s moving and 100 s stopped.
    AddPoints(track, EastwardPoints(MakePoint(50.0, -1.0), { 100, 100, 1 }, { 1000, 1050, 1100, 1200 }));
    COverlayGPSPosition& ship = OwnShip();
    // Without a live fix the figures come from the points alone, although this track is the one
    // being recorded.
    ship.fixType = CDataGPSPosition::kNoFix;
    EXPECT_DOUBLE_EQ(track.GetElapsedTime(), 200.0);
    EXPECT_DOUBLE_EQ(track.GetMovingTime(), 100.0);
    EXPECT_DOUBLE_EQ(track.GetStoppedTime(), 100.0);

    // While it records, the time since the last point counts to the live fix.
    ship.fixType = CDataGPSPosition::kGPSFix;
    // The fix is 100 s after the last point at 1200. Those seconds go to the stopped time at speed
    // 0 and to the moving time at 3 m/s; the elapsed time is 300 s either way.
    ship.fixTime = 1300.0;
    ship.source = CDataSpeedDirection::kGPSCourse;
    ship.gpsSpeed = 0.0f;
    EXPECT_DOUBLE_EQ(track.GetElapsedTime(), 300.0);
    EXPECT_DOUBLE_EQ(track.GetMovingTime(), 100.0);
    EXPECT_DOUBLE_EQ(track.GetStoppedTime(), 200.0);
    ship.gpsSpeed = 3.0f;
    EXPECT_DOUBLE_EQ(track.GetMovingTime(), 200.0);
    EXPECT_DOUBLE_EQ(track.GetStoppedTime(), 100.0);
    // Own ship is shared, so the fix and the speed source are taken away again; otherwise they
    // would count towards the recording track of a later test.
    ship.fixType = CDataGPSPosition::kNoFix;
    ship.source = CDataSpeedDirection::kNoSource;
}

TEST(TrackTimes, NoStoppedTimeWithoutATimeAtAnEnd)
{
    // Points of 2023-06-01 after a first point without a time, and before a
    // last one without.
    const std::vector<std::vector<double>> cases = {
        { 0, 1685613600, 1685613700, 1685613800 },
        { 1685613600, 1685613700, 1685613800, 0 },
    };
    // A time of 0 means that the point has none. Simply subtracting the ends would give 1685613800
    // s for the first track and a negative time for the second, so both figures are expected to be
    // 0.
    for (const std::vector<double>& times : cases) {
        COverlayTrack track;
        AddPoints(track, EastwardPoints(MakePoint(50.0, -1.0), { 100, 100, 1 }, times));
        EXPECT_EQ(track.GetElapsedTime(), 0.0);
        EXPECT_EQ(track.GetStoppedTime(), 0.0);
    }
}

// A clock set back (in a GPX file, or tracks joined out of order) adds no
// time where it goes back and counts on from there: no figure is negative,
// and no average is above the highest speed.
TEST(TrackTimes, AClockThatGoesBackAddsNothingAndCountsOnFromThere)
{
    const CleanTrackManager clean;
    constexpr double kStart = 1.7e9;
    constexpr double kDay = 86400.0;
    struct Case {
        const char* what;
        std::vector<double> times; // one per point, 200 m apart
        double elapsed;
        double moving;
    };
    // Only steps that go forward in time are added. In the first case that is 60 + 60 + 0 + 60 =
    // 180 s, although the last point lies almost a day before the first. In the last case the
    // point without a time is bridged for the elapsed time, 60 + 120 = 180 s, but the steps to and
    // from it have no speed, so only 60 s count as moving.
    const Case cases[] = {
        { "a day back halfway", { kStart, kStart + 60, kStart + 120, kStart - kDay + 180, kStart - kDay + 240 }, 180,
            180 },
        { "ending before it began", { kStart, kStart + 60, kStart - 600, kStart - 540 }, 120, 120 },
        { "a clock that stands still", { kStart, kStart, kStart, kStart }, 0, 0 },
        { "a point without a time between", { kStart, kStart + 60, 0, kStart + 180 }, 180, 60 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COverlayTrack track;
        AddPoints(
            track, EastwardPoints(MakePoint(50.0, -1.0), std::vector<double>(c.times.size() - 1, 200.0), c.times));
        double moving = 0.0;
        double highest = 0.0;
        track.ComputeStatistics(moving, highest);
        EXPECT_DOUBLE_EQ(track.GetElapsedTime(), c.elapsed);
        EXPECT_DOUBLE_EQ(moving, c.moving);
        EXPECT_DOUBLE_EQ(track.GetStoppedTime(), c.elapsed - c.moving);
        // Without moving time there is no average at all, rather than a division by zero. That is
        // the clock that stands still: 600 m covered in 0 s.
        for (const std::optional<double> average : { track.GetMovingAverageSpeed(), track.GetAverageSpeed() }) {
            EXPECT_EQ(average.has_value(), c.moving > 0.0);
            if (average) {
                EXPECT_GT(*average, 0.0);
                EXPECT_LE(*average, track.GetMaxSpeed());
            }
        }

        // The last point is as far from the start in time as the track is long.
        const CTrackSection* section = track.Sections().front().get();
        double fromStart = 0.0;
        const std::string text = track.GetPointInfoText(section, section->Count() - 1, fromStart);
        std::string duration;
        // The expected text goes through the same formatter as the track's own, so the check is on
        // the number of seconds and not on the wording.
        CUnits::FormatDuration(c.elapsed, duration);
        EXPECT_EQ(text.find(", " + duration + " from start") != std::string::npos, c.elapsed > 0.0) << text;
        EXPECT_EQ(text.find("Negative"), std::string::npos) << text;

        // A step back in time would give a negative speed and a step of 0 s an infinite one, so
        // neither may reach a sample.
        std::vector<ProfileSample> speeds(4);
        track.BuildSpeedProfile(speeds);
        for (const ProfileSample& sample : speeds)
            EXPECT_TRUE(sample.value >= 0.0f && std::isfinite(sample.value)) << sample.value;
    }
}

TEST(TrackPointText, GivesSpeedTimeDistanceAndWithTheTerrainStoreAltitude)
{
    CUnits& units = *g_units;
    const CUnits saved = units;
    // Distance, small distance, speed and height each have their own unit setting, and the
    // expected strings depend on all four.
    units.distanceUnit = CUnits::kMetres;
    units.smallDistanceUnit = CUnits::kMetres;
    units.speedUnit = CUnits::kMetresPerSecond;
    units.heightUnit = CUnits::kHeightMetres;

    COverlayTrack track;
    // 10 m/s; a 30 m climb over 300 m, then a fall.
    AddPoints(track,
        EastwardPoints(MakePoint(46.0, 7.0), { 150, 150, 150 }, { 3600, 3615, 3630, 3645 }, { 500, 515, 530, 510 }));
    const CTrackSection* section = track.Sections().front().get();
    double fromStart = 0.0;
    std::string clock;
    CUnits::FormatClockTime(3630, clock);
    // Point 2 lies 2 * 150 = 300 m and 30 s from the start, at 150 m per 15 s. The points do have
    // altitudes, but without the terrain store the text leaves them out.
    EXPECT_EQ(track.GetPointInfoText(section, 2, fromStart), "10.0m/s " + clock + "\n300 m, 30s from start");
    EXPECT_NEAR(fromStart, 300.0, 1e-6);

    MZElevationData::CreateShared();
    EXPECT_EQ(track.GetPointInfoText(section, 2, fromStart),
        "10.0m/s " + clock + "\n300 m, 30s from start\nAlt 530m, Ascent 30m");
    // Only rises count towards the ascent so far.
    EXPECT_NE(track.GetPointInfoText(section, 3, fromStart).find("\nAlt 510m, Ascent 30m"), std::string::npos);
    MZElevationData::DestroyShared();

    // An index before the first point, or no section at all, gives an empty text instead of an
    // access out of range.
    EXPECT_EQ(track.GetPointInfoText(section, -1, fromStart), "");
    EXPECT_EQ(track.GetPointInfoText(nullptr, 0, fromStart), "");
    units = saved;
}

TEST(TrackProfiles, SampleAtEqualDistances)
{
    COverlayTrack track;
    // 10 steps of 100 m, 20 s each; altitude 100 + 10 per point, but 0
    // (none) at point 3.
    std::vector<double> steps(10, 100.0);
    std::vector<double> times;
    std::vector<float> altitudes;
    for (int i = 0; i <= 10; ++i) {
        times.push_back(i * 20.0);
        altitudes.push_back(i == 3 ? 0.0f : static_cast<float>(100 + i * 10));
    }
    AddPoints(track, EastwardPoints(MakePoint(45.0, 6.0), steps, times, altitudes));

    // Four samples a third of the track apart: each the mean since the last.
    std::vector<ProfileSample> altitude(4);
    track.BuildAltitudeProfile(altitude);
    ASSERT_EQ(altitude.size(), 3u);
    const double distances[] = { 0, 400, 800 };
    // The first sample is the first point alone. The second averages points 1, 2 and 4, since
    // point 3 has no altitude and is left out of both the sum and the count.
    const float means[] = { 100, (110 + 120 + 140) / 3.0f, (150 + 160 + 170 + 180) / 4.0f };
    for (std::size_t i = 0; i < altitude.size(); ++i) {
        EXPECT_NEAR(altitude[i].distance, distances[i], 1e-6) << i;
        EXPECT_NEAR(altitude[i].value, means[i], 1e-4) << i;
        EXPECT_EQ(altitude[i].index, static_cast<int>(i * 4)) << i;
        EXPECT_EQ(altitude[i].section, track.Sections().front()->Serial());
    }

    std::vector<ProfileSample> speed(4);
    track.BuildSpeedProfile(speed);
    // A speed needs distance and time behind it, so the profile has no sample at the start and is
    // one shorter than the altitude profile. Each value is 400 m in 80 s.
    ASSERT_EQ(speed.size(), 2u);
    EXPECT_NEAR(speed[0].distance, 400.0, 1e-6);
    EXPECT_NEAR(speed[0].value, 5.0f, 1e-4);
    EXPECT_NEAR(speed[1].distance, 800.0, 1e-6);
    EXPECT_NEAR(speed[1].value, 5.0f, 1e-4);

    std::vector<ProfileSample> empty(5);
    COverlayTrack().BuildSpeedProfile(empty);
    EXPECT_TRUE(empty.empty());
}

// The speeds count from the first point with a time: the step before it
// has no time to be covered in.
TEST(TrackProfiles, SpeedsStartAtTheFirstPointWithATime)
{
    constexpr double kStart = 1.7e9;
    COverlayTrack track;
    // 10 steps of 100 m; the first point without a time, then one every 10 s.
    std::vector<double> times { 0.0 };
    for (int i = 0; i < 10; ++i)
        times.push_back(kStart + i * 10.0);
    AddPoints(track, EastwardPoints(MakePoint(45.0, 6.0), std::vector<double>(10, 100.0), times));

    // Samples at least 10 s and a little under 100 m apart: one a step from
    // the second timed point on.
    std::vector<ProfileSample> speed(12);
    track.BuildSpeedProfile(speed);
    ASSERT_EQ(speed.size(), 9u);
    // Distances still count from the start of the track, including the untimed first step, while
    // the speed is 100 m in 10 s throughout.
    for (std::size_t i = 0; i < speed.size(); ++i) {
        EXPECT_NEAR(speed[i].distance, 200.0 + 100.0 * static_cast<double>(i), 1e-6) << i;
        EXPECT_NEAR(speed[i].value, 10.0f, 1e-4) << i;
    }
}

TEST(TrackThinning, PassesKeepTheEndsAndDropPointsOnTheLine)
{
    // Runs a single pass with a tolerance of 1 and returns the indexes that remain. An entry is a
    // position in two coordinates and the index of its point, which lets the result be traced back
    // to the track.
    const auto pass = [](std::vector<SimplifyEntry> entries) {
        std::vector<SimplifyEntry> out(entries.size());
        out.resize(
            static_cast<std::size_t>(SimplifyPass(entries.data(), out.data(), static_cast<int>(entries.size()), 1.0)));
        std::vector<int> kept;
        for (const SimplifyEntry& entry : out)
            kept.push_back(entry.index);
        return kept;
    };
    EXPECT_EQ(pass({ { 0, 0, 0 }, { 5, 0, 1 }, { 10, 0, 2 } }), (std::vector<int> { 0, 2 }));
    // After dropping entry 1 the pass keeps entry 2, even though it is on the line too, so one
    // pass does not drop two neighbours. A second pass, shown in the next expectation, then
    // removes entry 2.
    EXPECT_EQ(pass({ { 0, 0, 0 }, { 5, 0, 1 }, { 10, 0, 2 }, { 15, 0, 3 } }), (std::vector<int> { 0, 2, 3 }));
    EXPECT_EQ(pass({ { 0, 0, 0 }, { 10, 0, 2 }, { 15, 0, 3 } }), (std::vector<int> { 0, 3 }));
    EXPECT_EQ(pass({ { 0, 0, 0 }, { 5, 3, 1 }, { 10, 0, 2 } }), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(pass({ { 0, 0, 0 }, { 5, 0, 1 } }), (std::vector<int> { 0, 1 }));

    // Four collinear entries thin to their ends over repeated passes.
    std::vector<SimplifyEntry> line { { 0, 0, 0 }, { 5, 0, 1 }, { 10, 0, 2 }, { 15, 0, 3 } };
    std::vector<SimplifyEntry> scratch(line.size());
    // The return value is the number of entries left, and they stand at the front of the first
    // vector. The scratch buffer has to be as large as the input, since a pass may keep
    // everything.
    EXPECT_EQ(SimplifyEntries(line, scratch, 1.0), 2);
    EXPECT_EQ(line[1].index, 3);

    // A zigzag of 130 points every 10 m keeps its corners, repacked into
    // full sections.
    COverlayTrack track;
    TrackPoint point = MakePoint(60.0, 5.0, 0.0);
    // The bearing changes after every tenth step and point i has time i, so the corners can be
    // recognised by the times 10, 20 up to 120.
    for (int i = 0; i < 130; ++i) {
        track.AddPoint(point, false);
        point = PointFrom(point, (i / 10) % 2 ? 45.0 : 135.0, 10.0, i + 1.0, 0.0f);
    }
    const double length = track.GetDistance();
    const auto keepsTheCorners = [&track] {
        // A set is used because the joint between two sections is stored twice. The ends, times 0
        // and 129, are checked along with the corners.
        std::set<double> times;
        for (const auto& section : track.Sections()) {
            for (const TrackPoint& kept : section->Points())
                times.insert(kept.time);
        }
        for (int corner = 0; corner <= 120; corner += 10) {
            if (!times.count(corner))
                return false;
        }
        return times.count(129.0) == 1;
    };
    ASSERT_TRUE(track.Simplify(2.0));
    EXPECT_TRUE(keepsTheCorners());
    // The 14 points needed are the 13 at times 0 to 120 and the end. The limit leaves room for
    // some extra ones, but they must fit one section where the 130 points filled three.
    EXPECT_LE(track.GetPointCount(), 30u);
    EXPECT_EQ(track.Sections().size(), 1u);
    EXPECT_NEAR(track.GetDistance(), length, length * 1e-3);
    EXPECT_FALSE(COverlayTrack().Simplify(2.0));
}

TEST(TrackLookups, BoundsNearestPointAndDisposableTracks)
{
    const CleanTrackManager clean;
    COverlayTrack track;
    CBounds bounds;
    EXPECT_FALSE(track.GrowBounds(bounds));
    for (int i = 0; i < 100; ++i)
        track.AddPoint(MakePoint(10.0 + i * 0.001, 20.0, i), false);
    ASSERT_TRUE(track.GrowBounds(bounds));
    EXPECT_DOUBLE_EQ(bounds.minLat, 10.0);
    EXPECT_DOUBLE_EQ(bounds.maxLat, 10.099);

    // The search looks at the section given and its neighbours.
    CLocalFrame frame;
    frame.Init(10.05, 20.0);
    CTrackSection* section = track.Sections()[0].get();
    // The nearest point is number 70, and the result is an index within its section: the second
    // section starts with point 63, so 70 - 63 = 7. The section argument is both the place to
    // start and the place of the result, and is moved on to the neighbour.
    EXPECT_EQ(track.FindNearestPoint(frame, 10.0701, 20.0001, section), 7);
    EXPECT_EQ(section, track.Sections()[1].get());
    // A null section is accepted when there is no place to start from, and is filled in by the
    // search.
    section = nullptr;
    EXPECT_EQ(track.FindNearestPoint(frame, 10.0031, 20.0, section), 3);
    EXPECT_EQ(section, track.Sections()[0].get());
    EXPECT_EQ(COverlayTrack().FindNearestPoint(frame, 10.0, 20.0, section), -1);

    // A five-point outline is disposable only as a chunk outline, whatever
    // its category says.
    COverlayTrack outline;
    for (int i = 0; i < 5; ++i)
        outline.AddPoint(MakePoint(1.0 + i, 2.0), false);
    outline.category = "Chunk info";
    EXPECT_FALSE(outline.IsDisposable());
    outline.chunkOutline = true;
    EXPECT_TRUE(outline.IsDisposable());
    EXPECT_TRUE(COverlayTrack().IsDisposable());
    EXPECT_FALSE(track.IsDisposable());

    // The track being recorded never is.
    COverlayTrack& recording = TrackManager().StartNewTrack();
    // This track is still empty, and an empty track is otherwise disposable. Dropping it would
    // take away the track that the next position is meant for.
    EXPECT_FALSE(recording.IsDisposable());
}

TEST(TrackConversions, ARouteBecomesATrackOfItsWaypoints)
{
    const CleanTrackManager clean;
    COverlayRoute route;
    route.name = "Bay";
    for (int i = 0; i < 3; ++i) {
        route.waypoints.push_back(std::make_unique<COverlayMark>(COverlayMark::NoTemplate {}));
        route.waypoints.back()->latitude = 50.0 + i * 0.01;
        route.waypoints.back()->longitude = -1.0;
    }
    route.AdoptWaypoints();
    // Set to 0 so that a later value above 0 can only come from the conversion. The log is created
    // after this setup and therefore holds only what the conversion publishes.
    route.modified = 0.0;
    OverlayLog log;
    const COverlayTrack& track = ConvertRouteToTrack(route);
    EXPECT_EQ(track.name, "Bay-converted");
    ASSERT_EQ(track.GetPointCount(), 3u);
    EXPECT_EQ(track.GetLastPoint()->latitude, 50.02);
    // Waypoints carry no time of passage, so the points get time 0, which the track figures treat
    // as no time.
    EXPECT_EQ(track.GetLastPoint()->time, 0.0);
    EXPECT_EQ(track.GetLastPoint()->altitude, 0.0f);
    EXPECT_EQ(TrackManager().Tracks().back().get(), &track);
    EXPECT_FALSE(route.visible);
    EXPECT_GT(route.modified, 0.0);
    // The track's section, then the route and its three waypoints.
    ASSERT_EQ(log.states.size(), 5u);
    EXPECT_EQ(log.states[1], std::make_pair(static_cast<COverlayObject*>(&route), 2u));
}

// A track "T3" of 132 points one second apart going north: sections of 64,
// 64 and 4 points.
COverlayTrack& ThreeSectionTrack()
{
    // Point k of section s is distinct point 63 * s + k, and its time is one more than that.
    // Section 1 thus starts at time 64 and section 2 at time 127, which gives the times expected
    // by the split cases.
    COverlayTrack& track = TrackManager().AppendNewTrack("T3");
    for (int i = 0; i < 130; ++i)
        track.AddPoint(MakePoint(50.0 + i * 1e-4, 1.0, i + 1.0), false);
    return track;
}

TEST(TrackEditing, SplitKeepsThePointInBothPartsAndMovesTheLaterSections)
{
    struct Case {
        const char* what;
        int section; // of the track; -1: another track's
        int index;
        std::size_t kept; // points left in the track
        std::size_t moved; // points of the new track
        double firstTime; // of the new track; 0: none
    };
    // The split point ends up in both tracks. At section 1, index 30, that is time 94: the track
    // keeps 64 + 31 = 95 points and the new one gets 34 + 4 = 38, one more in total than the 132
    // before. At the ends of a section the joint is already stored twice, so no copy is needed and
    // the sum stays 132.
    const Case cases[] = {
        { "at the first point a whole section moves", 1, 0, 64, 68, 64.0 },
        { "before the first point too", 1, -1, 64, 68, 64.0 },
        { "in the middle of a section", 1, 30, 95, 38, 94.0 },
        { "at a section's last point only later sections", 1, 63, 128, 4, 127.0 },
        { "at the track's last point nothing", 2, 3, 132, 0, 0.0 },
        { "at another track's section everything", -1, 5, 0, 132, 1.0 },
    };
    for (const Case& c : cases) {
        const CleanTrackManager clean;
        COverlayTrack& other = TrackManager().AppendNewTrack("Other");
        other.AddPoint(MakePoint(10.0, 10.0), false);
        COverlayTrack& track = ThreeSectionTrack();
        ASSERT_EQ(track.Sections().size(), 3u);
        track.modified = 0.0;
        const CTrackSection* section
            = c.section < 0 ? other.Sections()[0].get() : track.Sections()[static_cast<std::size_t>(c.section)].get();
        const double length = track.GetDistance();

        const COverlayTrack& split = TrackManager().SplitTrack(track, section, c.index);
        EXPECT_EQ(split.name, "T3-split") << c.what;
        EXPECT_EQ(TrackManager().Tracks().front().get(), &split) << c.what;
        EXPECT_EQ(track.GetPointCount(), c.kept) << c.what;
        EXPECT_EQ(split.GetPointCount(), c.moved) << c.what;
        EXPECT_GT(track.modified, 0.0) << c.what;
        // Sections are handed over between the tracks, so their owner has to follow. One still
        // naming the old track would report its changes to the wrong one.
        for (const auto& part : split.Sections())
            EXPECT_EQ(part->Owner(), &split) << c.what;
        for (const auto& part : track.Sections())
            EXPECT_EQ(part->Owner(), &track) << c.what;
        if (c.firstTime == 0.0) {
            EXPECT_EQ(split.GetFirstPoint(), nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(split.GetFirstPoint()->time, c.firstTime) << c.what;
        EXPECT_EQ(split.created, c.firstTime) << c.what;
        if (c.kept > 0) {
            EXPECT_EQ(track.GetLastPoint()->time, c.firstTime) << c.what;
        }
        // Since both parts hold the split point, no step is lost between them and their lengths
        // add up to the old length.
        EXPECT_NEAR(track.GetDistance() + split.GetDistance(), length, 1e-6) << c.what;
    }
}

// A tool on a track section that says when it ends.
class SectionTool final : public COverlayTool {
public:
    // The flag is held by reference and set in the destructor, so it must outlive the tool. This
    // is how a test learns that the tool was destroyed and not just made inactive.
    SectionTool(const IOverlayView& view, CTrackSection& section, bool& ended)
        : COverlayTool(view)
        , m_section(section)
        , m_ended(ended)
    { }
    ~SectionTool() override { m_ended = true; }
    COverlayObject* EditedObject() const override { return &m_section; }
    CTrackSection* EditedTrackSection() const override { return &m_section; }
    void Place(QPainter&, const ScreenShape&) override { }
    void Drag(double, double) override { }

private:
    CTrackSection& m_section;
    bool& m_ended;
};

// A fix 100 m north of the track's last point, 30 s after it.
void PublishFixAfter(const COverlayTrack& track)
{
    const TrackPoint& last = *track.GetLastPoint();
    // The fix is complete before it is published. Recording it may add to the same track, after
    // which the reference to its last point should not be relied on.
    CDataGPSPosition fix = Fix(PointFrom(last, 0.0, 100.0, last.time + 30.0, 0.0f), true);
    Listener<CDataGPSPosition>::Publish(fix);
}

TEST(TrackEditing, ASplitRecordingTrackRecordsOnInItsSplitPartJournalIncluded)
{
    struct Case {
        const char* what;
        std::size_t section;
        int index;
        std::size_t moved; // points of the split part
    };
    const Case cases[] = {
        { "in the middle of a section", 1, 30, 38 },
        { "at the last point, into an empty part", 2, 3, 0 },
    };
    for (const Case& c : cases) {
        const CleanTrackManager clean;
        CTrackManager& manager = TrackManager();
        COverlayTrack& track = ThreeSectionTrack();
        manager.ResumeTrack(track);
        ASSERT_EQ(manager.RecordingTrack(), &track) << c.what;
        const BareOverlayView view;
        bool toolEnded = false;
        // The tool works on section 0, while the cuts are in sections 1 and 2. It has to end all
        // the same, because a split ends a tool on any section of the track.
        COverlayTool::Activate(std::make_unique<SectionTool>(view, *track.Sections()[0], toolEnded));

        COverlayTrack& split = manager.SplitTrack(track, track.Sections()[c.section].get(), c.index);
        EXPECT_TRUE(toolEnded) << c.what;
        EXPECT_EQ(COverlayTool::Active(), nullptr) << c.what;
        ASSERT_EQ(split.GetPointCount(), c.moved) << c.what;
        EXPECT_EQ(manager.RecordingTrack(), &split) << c.what;
        const double lastKept = track.GetLastPoint()->time;
        for (int i = 0; i < 2; ++i)
            PublishFixAfter(split.GetPointCount() > 0 ? split : track);
        EXPECT_EQ(split.GetPointCount(), c.moved + 2) << c.what;
        EXPECT_EQ(track.GetLastPoint()->time, lastKept) << c.what;
        const double lastRecorded = split.GetLastPoint()->time;

        // As after a crash: the file written at the split, then the
        // journal's points, which go to the split part.
        ASSERT_TRUE(manager.Load()) << c.what;
        ASSERT_EQ(manager.Tracks().size(), 2u) << c.what;
        const COverlayTrack& loadedTrack = *manager.Tracks().front();
        const COverlayTrack& loadedSplit = *manager.Tracks().back();
        EXPECT_EQ(loadedTrack.name, "T3") << c.what;
        EXPECT_EQ(loadedTrack.GetLastPoint()->time, lastKept) << c.what;
        EXPECT_EQ(loadedSplit.name, "T3-split") << c.what;
        EXPECT_EQ(loadedSplit.GetPointCount(), c.moved + 2) << c.what;
        EXPECT_EQ(loadedSplit.GetLastPoint()->time, lastRecorded) << c.what;
    }
}

TEST(TrackEditing, JoiningTheRecordingTrackRecordsOnInTheDestination)
{
    const CleanTrackManager clean;
    CTrackManager& manager = TrackManager();
    COverlayTrack& destination = manager.AppendNewTrack("A");
    COverlayTrack& source = manager.AppendNewTrack("B");
    AddPoints(destination, { MakePoint(50.0, 1.0, 1.0), MakePoint(50.001, 1.0, 2.0) });
    AddPoints(source, { MakePoint(50.002, 1.0, 3.0), MakePoint(50.003, 1.0, 4.0) });
    manager.ResumeTrack(source);
    ASSERT_EQ(manager.RecordingTrack(), &source);

    ASSERT_TRUE(manager.JoinTracks(destination, source));
    EXPECT_TRUE(source.deleted);
    EXPECT_TRUE(manager.IsRecording());
    EXPECT_EQ(manager.RecordingTrack(), &destination);
    PublishFixAfter(destination);
    // Two points of each track and the new fix make five. The fix is 30 s after the source's last
    // point at time 4, hence 34.
    EXPECT_EQ(destination.GetDistinctPointCount(), 5u);
    EXPECT_EQ(destination.GetLastPoint()->time, 34.0);
    EXPECT_TRUE(source.Sections().empty());
}

TEST(TrackEditing, JoinAppendsTheOtherTrackAndDeletesIt)
{
    struct Case {
        const char* what;
        double gap; // degrees of latitude from the last point to the other's first
        bool lockDestination;
        bool lockSource;
        bool emptySource;
        bool joined;
        std::size_t distinct; // points of the joined track
    };
    // The limit lies between the two gaps, about 6 cm and 22 cm on the ground. Below it the
    // source's first point is dropped as a duplicate, 5 + 5 - 1 = 9; above it both ends stay and
    // 10 remain. A refused join leaves the destination with its own 5.
    const Case cases[] = {
        { "ends 5e-7 degrees apart are one point", 5e-7, false, false, false, true, 9 },
        { "ends 2e-6 degrees apart are joined by a step", 2e-6, false, false, false, true, 10 },
        { "a locked destination is left", 2e-6, true, false, false, false, 5 },
        { "a locked source is left", 2e-6, false, true, false, false, 5 },
        { "a source without points is left", 2e-6, false, false, true, false, 5 },
    };
    for (const Case& c : cases) {
        const CleanTrackManager clean;
        CTrackManager& manager = TrackManager();
        COverlayTrack& destination = manager.AppendNewTrack("A");
        COverlayTrack& source = manager.AppendNewTrack("B");
        for (int i = 0; i < 5; ++i)
            destination.AddPoint(MakePoint(50.0 + i * 1e-3, 1.0, i + 1.0), false);
        if (!c.emptySource) {
            for (int i = 0; i < 5; ++i)
                source.AddPoint(MakePoint(50.004 + c.gap + i * 1e-3, 1.0, i + 10.0), false);
        }
        destination.locked = c.lockDestination;
        source.locked = c.lockSource;

        EXPECT_EQ(manager.JoinTracks(destination, source), c.joined) << c.what;
        EXPECT_EQ(destination.GetDistinctPointCount(), c.distinct) << c.what;
        // A joined source is only marked as deleted and can still be read here, but it has given
        // up its sections. After a refusal it is not marked.
        EXPECT_EQ(source.deleted, c.joined) << c.what;
        if (c.joined) {
            EXPECT_EQ(destination.GetLastPoint()->time, 14.0) << c.what;
            EXPECT_TRUE(source.Sections().empty()) << c.what;
            for (const auto& part : destination.Sections())
                EXPECT_EQ(part->Owner(), &destination) << c.what;
        }
    }
    const CleanTrackManager clean;
    COverlayTrack& track = TrackManager().AppendNewTrack("A");
    track.AddPoint(MakePoint(50.0, 1.0), false);
    // Joining a track to itself is refused, as it would append the track to itself and then delete
    // it.
    EXPECT_FALSE(TrackManager().JoinTracks(track, track));
    EXPECT_FALSE(track.deleted);
}

TEST(TrackEditing, ConvertToRouteThinsEachSectionWithoutRepeatingTheJoint)
{
    const CleanManagers clean;
    COverlayTrack& track = TrackManager().AppendNewTrack("T3");
    // The 70 points lie on a line in sections of 64 and 7. Each section thins to its two ends,
    // points 0 and 63 and points 63 and 69, and as the shared one is taken once, three waypoints
    // remain.
    AddPoints(track, EastwardPoints(MakePoint(50.0, 1.0), std::vector<double>(69, 10.0), std::vector<double>(70, 0.0)));
    ASSERT_EQ(track.Sections().size(), 2u);
    COverlayRoute* route = ConvertTrackToRoute(track);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->name, "T3-converted");
    ASSERT_EQ(route->waypoints.size(), 3u);
    EXPECT_EQ(route->waypoints.back()->longitude, track.GetLastPoint()->longitude);
    for (const auto& waypoint : route->waypoints) {
        // Each waypoint has to point back to its new route and carry the waypoint flag and no
        // other, so that it does not pass for a mark of its own.
        EXPECT_EQ(waypoint->route, route);
        EXPECT_EQ(waypoint->FlagWord(), COverlayObject::kRouteWaypoint);
    }
    EXPECT_EQ(MarkManager().GetRoutes().back().get(), route);
    EXPECT_FALSE(track.visible);

    // A track without points makes no route and stays as it was.
    COverlayTrack& empty = TrackManager().AppendNewTrack("Empty");
    EXPECT_EQ(ConvertTrackToRoute(empty), nullptr);
    // Still the one route from the first conversion: nothing is added to the manager before the
    // track is known to have points.
    EXPECT_EQ(MarkManager().GetRoutes().size(), 1u);
    EXPECT_TRUE(empty.visible);
}

} // namespace
