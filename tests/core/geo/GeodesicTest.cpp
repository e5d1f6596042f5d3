/*
 * Checks geodesic distances and bearings against stored reference cases, then the quadrant of a
 * north-westerly bearing and the distance for an impossible latitude.
 */
#include "core/geo/Geodesic.h"
#include "tests/core/geo/GeodesicCases.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ostrel::test::GeodesicCase;
using ostrel::test::GeodesicCases;

TEST(Geodesic, AgreesWithGeodSolveAtEveryRange)
{
    const std::vector<GeodesicCase> cases = GeodesicCases(OSTREL_TEST_DATA_DIR);
    // Without a minimum count, an empty or shortened case list would let the loop pass with little
    // or nothing compared.
    ASSERT_GE(cases.size(), 10u);
    for (const GeodesicCase& c : cases) {
        double metres = 0.0;
        double bearing = 0.0;
        GeodesicDistanceAndBearing(c.latitude1, c.longitude1, c.latitude2, c.longitude2, metres, bearing);
        EXPECT_NEAR(metres, c.metres, 0.001) << c.latitude1 << " " << c.longitude1 << " " << c.latitude2;
        EXPECT_NEAR(bearing, c.bearing, 1e-6) << c.latitude1 << " " << c.longitude1 << " " << c.latitude2;
    }
}

TEST(Geodesic, BearingsWestOfNorthAreBelow360)
{
    double metres = 0.0;
    double bearing = 0.0;
    GeodesicDistanceAndBearing(50.0, -4.0, 50.01, -4.01, metres, bearing);
    EXPECT_GT(bearing, 270.0);
    EXPECT_LT(bearing, 360.0);
    // Latitude 91 does not exist, so the distance must come back as NaN.
    GeodesicDistanceAndBearing(91.0, 0.0, 50.0, 0.0, metres, bearing);
    EXPECT_TRUE(std::isnan(metres));
}

} // namespace
