/*
 * Tests a flat frame around a reference position that converts between degrees and metres with
 * scales read from per-degree tables. The table tests pin the rows to fixed numbers, to the
 * ellipsoid formula and to their order, so that the frame tests can build expected values from the
 * same rows. Each frame gets its origin and scales from Init, which therefore comes before any
 * conversion or distance. The last test covers the separate check for valid positions.
 */
#include "core/geo/LocalFrame.h"
#include "core/geo/GeoTables.h"
#include "core/geo/NoValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kMetresPerNm = 1852.0;

TEST(GeoTablesTest, HoldTheReferenceRows)
{
    EXPECT_EQ(kNmPerDegreeLongitude[0], 60.10771641029);
    EXPECT_EQ(kNmPerDegreeLongitude[45], 42.57388503989);
    EXPECT_EQ(kNmPerDegreeLongitude[89], 1.052552228475);
    EXPECT_EQ(kNmPerDegreeLongitude[90], 0.0);
    EXPECT_EQ(kNmPerDegreeLatitude[0], 59.70533251357);
    EXPECT_EQ(kNmPerDegreeLatitude[45], 60.00737452742);
    EXPECT_EQ(kNmPerDegreeLatitude[89], 60.30973970626);
    // Row 90 repeats row 89, so interpolation between the two gives a constant scale, whereas the
    // longitude scale falls to zero at the pole.
    EXPECT_EQ(kNmPerDegreeLatitude[90], kNmPerDegreeLatitude[89]);
}

TEST(GeoTablesTest, LongitudeRowsFollowTheEllipsoid)
{
    const double a = 6378137.0;
    const double f = 1 / 298.257223563;
    const double e2 = f * (2 - f);
    for (int row = 0; row < 90; ++row) {
        const double phi = row * std::numbers::pi / 180;
        // The parallel's radius on the ellipsoid, times pi / 180 for one degree, divided by 1852
        // for nautical miles. Row 0 gives 6378137 * pi / 180 / 1852, about 60.1077.
        const double expected
            = a * std::cos(phi) / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi)) * std::numbers::pi / 180 / 1852;
        EXPECT_NEAR(kNmPerDegreeLongitude[row], expected, 1e-9) << "row " << row;
    }
}

TEST(GeoTablesTest, LatitudeRowsIncreaseTowardsThePoles)
{
    // Stops at row 89, because row 90 equals it and would fail the strict comparison.
    for (int row = 1; row < 90; ++row)
        EXPECT_GT(kNmPerDegreeLatitude[row], kNmPerDegreeLatitude[row - 1]) << "row " << row;
}

TEST(GeoTablesTest, SineRowsAreSinesOfWholeDegrees)
{
    for (int row = 0; row <= 90; ++row)
        EXPECT_EQ(kSineTable[row], static_cast<float>(std::sin(row * std::numbers::pi / 180))) << "row " << row;
}

TEST(LocalFrameTest, InterpolatesBetweenTableRows)
{
    CLocalFrame frame;
    frame.Init(45.5, 10.0);
    // 45.5 lies halfway between two rows, so linear interpolation gives their mean.
    EXPECT_DOUBLE_EQ(
        frame.MetresPerDegreeLatitude(), (kNmPerDegreeLatitude[45] + kNmPerDegreeLatitude[46]) / 2 * kMetresPerNm);
    EXPECT_DOUBLE_EQ(
        frame.MetresPerDegreeLongitude(), (kNmPerDegreeLongitude[45] + kNmPerDegreeLongitude[46]) / 2 * kMetresPerNm);

    // The tables hold no negative latitudes: the south must use the rows of the absolute value.
    frame.Init(-45.5, 10.0);
    EXPECT_DOUBLE_EQ(
        frame.MetresPerDegreeLatitude(), (kNmPerDegreeLatitude[45] + kNmPerDegreeLatitude[46]) / 2 * kMetresPerNm);
    frame.Init(0.0, 0.0);
    EXPECT_DOUBLE_EQ(frame.MetresPerDegreeLongitude(), kNmPerDegreeLongitude[0] * kMetresPerNm);
}

TEST(LocalFrameTest, PolesAndNonNumbersLeaveTheFrameUnset)
{
    // At a pole a degree of longitude has no length, so metres east could not be divided back into
    // degrees.
    for (const double latitude : { 90.0, -90.0, 91.0, std::nan("") }) {
        CLocalFrame frame;
        frame.Init(latitude, 0.0);
        EXPECT_FALSE(frame.IsSet()) << latitude;
        double lat = 0, lon = 0;
        frame.FromXY(100.0, 100.0, lat, lon);
        EXPECT_EQ(lat, kNoCoordinate);
        EXPECT_EQ(lon, kNoCoordinate);
    }
}

TEST(LocalFrameTest, ConvertsBothWays)
{
    CLocalFrame frame;
    frame.Init(50.25, -4.0);
    double east, north;
    frame.ToXY(50.26, -3.99, east, north);
    EXPECT_NEAR(east, 0.01 * frame.MetresPerDegreeLongitude(), 1e-9);
    EXPECT_NEAR(north, 0.01 * frame.MetresPerDegreeLatitude(), 1e-9);
    double lat, lon;
    frame.FromXY(east, north, lat, lon);
    EXPECT_NEAR(lat, 50.26, 1e-12);
    EXPECT_NEAR(lon, -3.99, 1e-12);
}

TEST(LocalFrameTest, DistancesAndBearings)
{
    CLocalFrame frame;
    frame.Init(50.0, -4.0);
    const double metresLat = frame.MetresPerDegreeLatitude();
    const double metresLon = frame.MetresPerDegreeLongitude();

    struct Case {
        double lat, lon, distance, bearing;
    };
    // The last row picks a longitude step as long in metres as its 0.01 degrees of latitude. Equal
    // legs west and north give sqrt(2) times one leg and a bearing of 315.
    const Case cases[] = {
        { 50.01, -4.0, 0.01 * metresLat, 0.0 },
        { 50.0, -3.99, 0.01 * metresLon, 90.0 },
        { 49.99, -4.0, 0.01 * metresLat, 180.0 },
        { 50.0, -4.01, 0.01 * metresLon, 270.0 },
        { 50.0 + 0.01, -4.0 - 0.01 * metresLat / metresLon, std::sqrt(2.0) * 0.01 * metresLat, 315.0 },
    };
    for (const Case& c : cases) {
        double distance, bearing;
        frame.DistanceAndBearing(c.lat, c.lon, distance, bearing);
        EXPECT_NEAR(distance, c.distance, 1e-6) << c.lat << "," << c.lon;
        EXPECT_NEAR(bearing, c.bearing, 1e-9) << c.lat << "," << c.lon;
        EXPECT_NEAR(frame.DistanceTo(c.lat, c.lon), c.distance, 1e-6);
        // Squaring about 1112 m magnifies an error some 2200 times, hence the wider tolerance.
        EXPECT_NEAR(frame.DistanceSquared(c.lat, c.lon), c.distance * c.distance, 1e-3);
    }
    EXPECT_NEAR(frame.DistanceBetween(50.01, -4.0, 49.99, -4.0), 0.02 * metresLat, 1e-6);
}

TEST(LocalFrameTest, StepsAcrossTheAntimeridianStaySmall)
{
    struct Case {
        double referenceLon, lon, eastDegrees;
    };
    // Longitude differences wrap into -180 up to but not including 180. From 179.95 to -179.95 is
    // -359.9, plus 360 is 0.1; 540.5 less 720 is -179.5; exactly 180 becomes -180.
    const Case cases[] = {
        { 179.95, -179.95, 0.1 },
        { -179.95, 179.95, -0.1 },
        { 170.0, -170.0, 20.0 },
        { -10.0, 170.0, -180.0 },
        { 0.0, 540.5, -179.5 },
    };
    for (const Case& c : cases) {
        CLocalFrame frame;
        frame.Init(10.0, c.referenceLon);
        double east = 0.0, north = 0.0;
        frame.ToXY(10.0, c.lon, east, north);
        EXPECT_NEAR(east, c.eastDegrees * frame.MetresPerDegreeLongitude(), 1e-6) << c.referenceLon << " " << c.lon;
        EXPECT_NEAR(north, 0.0, 1e-9);
    }

    CLocalFrame greenwich;
    greenwich.Init(10.0, 0.0);
    EXPECT_NEAR(greenwich.DistanceBetween(10.0, 179.9, 10.0, -179.9), 0.2 * greenwich.MetresPerDegreeLongitude(), 1e-6)
        << "the two positions are compared with each other, not with the reference";
}

TEST(LocalFrameTest, OneMinuteOfLatitudeIsAboutANauticalMile)
{
    CLocalFrame frame;
    frame.Init(45.0, 0.0);
    // The scale at 45 degrees gives about 1852.2 m. The equator's row would give about 1842.9 m
    // and fail.
    EXPECT_NEAR(frame.DistanceTo(45.0 + 1.0 / 60, 0.0), 1852.0, 3.0);
}

TEST(IsValidPositionTest, RejectsTheOriginAndImpossibleLatitudes)
{
    struct Case {
        double lat, lon;
        bool valid;
    };
    // Only the exact pair 0, 0 is refused as the origin. The poles themselves pass, and a
    // longitude need only be finite, so 200 is accepted.
    const Case cases[] = {
        { 0.0, 0.0, false },
        { 0.0, 0.0001, true },
        { 90.0001, 0.0, false },
        { -90.0001, 10.0, false },
        { 90.0, 180.0, true },
        { -90.0, -180.0, true },
        { 51.5, -0.1, true },
        { std::nan(""), 1.0, false },
        { 51.5, std::nan(""), false },
        { 51.5, std::numeric_limits<double>::infinity(), false },
        { 51.5, -std::numeric_limits<double>::infinity(), false },
        { 51.5, 200.0, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidPosition(c.lat, c.lon), c.valid) << c.lat << "," << c.lon;
}

} // namespace
