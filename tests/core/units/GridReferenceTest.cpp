/*
 * Checks the conversion between latitude and longitude and the UTM, MGRS, British, Irish and New
 * Zealand grids. The tests work upwards from the bare transverse Mercator functions, through the
 * datum shifts of the national grids, which the probe classes open up, to the text formats looked
 * up by name with Format(). Positions are compared with included reference tables or by a round
 * trip, and tolerances in metres are divided by the length of a degree when angles are compared.
 * The parsing tests fix which spellings of a reference are accepted and which refused.
 */
#include "core/geo/TransverseMercator.h"
#include "core/units/IrishGridFormat.h"
#include "core/units/MgrsFormat.h"
#include "core/units/NztmFormat.h"
#include "core/units/OsgbFormat.h"
#include "core/units/PositionFormat.h"
#include "core/units/UtmFormat.h"
#include "tests/core/units/UnitsTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>

namespace {

using ostrel::test::Format;
using ostrel::test::ReturnsWithin;

struct ReferencePoint {
    double latitude, longitude, easting, northing;
};
// The northing of a southern point includes the 10000000 m offset of UTM, so the test adds it to
// the raw projection result before comparing.
struct UtmReferencePoint {
    double latitude, longitude;
    int zone;
    bool northern;
    double easting, northing;
};
// The centre is that of the square named by the reference, which is what parsing returns, not the
// square's south-west corner.
struct MgrsReferencePoint {
    double latitude, longitude;
    const char* mgrs;
    double centreLatitude, centreLongitude;
};

// Positions converted by PROJ's cs2cs and GeographicLib's GeoConvert; see
// make_reference_points.sh.
#include "tests/core/units/ReferencePoints.inc"

// Tolerances against the independent references, in metres (observed
// largest differences in brackets):
// - transverse Mercator alone agrees to the millimetre (UTM 0.5 mm, NZTM
//   1.2 mm, near 7 degrees from the central meridian);
// - the British grid's datum shift uses the published seven parameters,
//   rounded slightly differently from PROJ's EPSG transformation (0.1502"
//   against 0.150", and so on), and one step from Cartesian to geodetic
//   coordinates (2.7 mm);
// - the Irish grid's translations differ from PROJ's TM75 transformation by
//   3 to 4 cm (482.53 m against 482.5 m, and so on) (4.8 cm).
constexpr double kProjectionTolerance = 0.002;
constexpr double kBritishTolerance = 0.01;
constexpr double kIrishTolerance = 0.06;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Dms(double degrees, double minutes, double seconds)
{
    return degrees + minutes / 60 + seconds / 3600;
}

// The national grids with their projection steps open to the tests.
class OsgbProbe : public CUnitsOSGB {
public:
    using CUnitsOSGB::ProjectToGrid;
    using CUnitsOSGB::UnprojectFromGrid;
};
class IrishProbe : public CUnitsIrishGrid {
public:
    using CUnitsIrishGrid::ProjectToGrid;
    using CUnitsIrishGrid::UnprojectFromGrid;
};

// At the true origin, 49 N 2 W, the projection itself contributes nothing, so the result is just
// the false easting and northing.
TEST(TransverseMercatorTest, ProjectionOriginOfTheBritishGrid)
{
    double easting, northing;
    TransverseMercatorForward(kBritishNationalGridProjection, 49, -2, easting, northing);
    EXPECT_NEAR(easting, 400000, 1e-6);
    EXPECT_NEAR(northing, -100000, 1e-6);
}

// The worked example of the Ordnance Survey's guide to coordinate systems
// (on OSGB36, so without a datum shift).
TEST(TransverseMercatorTest, OrdnanceSurveyWorkedExample)
{
    const double latitude = Dms(52, 39, 27.2531);
    const double longitude = Dms(1, 43, 4.5177);
    double easting, northing;
    TransverseMercatorForward(kBritishNationalGridProjection, latitude, longitude, easting, northing);
    EXPECT_NEAR(easting, 651409.903, 0.001);
    EXPECT_NEAR(northing, 313177.270, 0.001);

    double lat, lon;
    TransverseMercatorInverse(kBritishNationalGridProjection, 651409.903, 313177.270, lat, lon);
    // 0.0001 seconds of arc is about 3 mm on the ground in latitude, in keeping with the
    // millimetre tolerance of the forward check.
    EXPECT_NEAR(lat, latitude, 0.0001 / 3600);
    EXPECT_NEAR(lon, longitude, 0.0001 / 3600);
}

TEST(TransverseMercatorTest, ParameterSetsAsDefined)
{
    // The rotations are stored in radians: 0.1502 seconds of arc times pi / 648000 is 7.2819e-07.
    // The sign belongs to the direction from WGS84 to the local datum.
    EXPECT_DOUBLE_EQ(kWgs84ToOsgb36.rx, -7.281901490265223e-07);
    EXPECT_DOUBLE_EQ(kWgs84ToOsgb36.ry, -1.1974897923405526e-06);
    EXPECT_DOUBLE_EQ(kWgs84ToOsgb36.rz, -4.082616008623398e-06);
    EXPECT_DOUBLE_EQ(kWgs84ToIrish.rx, 5.05175855716136e-06);
    EXPECT_DOUBLE_EQ(kWgs84ToIrish.ry, 1.037501277574406e-06);
    EXPECT_DOUBLE_EQ(kWgs84ToIrish.rz, 3.0591743278011687e-06);
    EXPECT_EQ(kBritishNationalGridProjection.e2, 0.006670539761597337);
    EXPECT_EQ(kBritishNationalGridProjection.n, 0.0016732202503250534);
    EXPECT_EQ(kBritishNationalGridProjection.nu, 6366910.153);
    EXPECT_NEAR(kIrishGridProjection.phi0, 53.5 * kRadiansPerDegree, 0);
    // This factor differs from pi / 180 in its last digits. The comparison is exact, so deriving
    // lambda0 from a more precise factor would fail here.
    EXPECT_EQ(kNztmProjection.lambda0, 173 * 0.017453292519943278);
}

// At such northings the meridional arc may never converge (at 1e15 it does
// not); the iteration must still end, and what it ends with is no latitude.
TEST(TransverseMercatorTest, InverseStopsOnHugeNorthings)
{
    const double grid[][2] = { { 1e300, 1e300 }, { kNaN, 5e6 }, { 1.7e6, 1e12 }, { 1.7e6, 1e15 }, { 1.7e6, 1e20 },
        { 1.7e6, std::numeric_limits<double>::infinity() } };
    for (const auto& [easting, northing] : grid) {
        SCOPED_TRACE(testing::Message() << easting << " " << northing);
        // Shared with the lambda, so that the result still has a valid home if the call outlasts
        // the time limit and this test returns first.
        auto latitude = std::make_shared<double>(0.0);
        ASSERT_TRUE(ReturnsWithin([latitude, easting, northing] {
            double longitude;
            TransverseMercatorInverse(kNztmProjection, easting, northing, *latitude, longitude);
        }));
        // Written as a negated <= so that NaN passes too: every comparison with NaN is false, and
        // EXPECT_GT(..., 90) would reject it.
        EXPECT_FALSE(std::fabs(*latitude) <= 90) << *latitude;
    }
}

// Projects each reference point to the grid and back, within the tolerance
// in metres.
template <typename Probe> void ExpectGridAgrees(std::span<const ReferencePoint> points, double tolerance)
{
    Probe grid;
    for (const ReferencePoint& p : points) {
        double easting, northing;
        grid.ProjectToGrid(p.latitude, p.longitude, easting, northing);
        EXPECT_NEAR(easting, p.easting, tolerance) << p.latitude << "," << p.longitude;
        EXPECT_NEAR(northing, p.northing, tolerance) << p.latitude << "," << p.longitude;

        double lat, lon;
        // The way back starts from the reference grid values and not from those just computed, so
        // equal and opposite errors in the two directions cannot cancel out.
        grid.UnprojectFromGrid(p.easting, p.northing, lat, lon);
        // A degree of latitude is about 111 km, so 0.01 m becomes 9e-8 degrees. A degree of
        // longitude shrinks with the cosine of the latitude; 60 km is its length near 57 degrees.
        EXPECT_NEAR(lat, p.latitude, tolerance / 111000) << p.latitude << "," << p.longitude;
        EXPECT_NEAR(lon, p.longitude, tolerance / 60000) << p.latitude << "," << p.longitude;
    }
}

TEST(GridReferenceTest, BritishGridAgreesWithProj)
{
    ExpectGridAgrees<OsgbProbe>(kBritishNationalGridPoints, kBritishTolerance);
}

TEST(GridReferenceTest, IrishGridAgreesWithProj)
{
    ExpectGridAgrees<IrishProbe>(kIrishGridPoints, kIrishTolerance);
}

TEST(GridReferenceTest, NztmAgreesWithProj)
{
    for (const ReferencePoint& p : kNztmPoints) {
        double easting, northing;
        TransverseMercatorForward(kNztmProjection, p.latitude, p.longitude, easting, northing);
        EXPECT_NEAR(easting, p.easting, kProjectionTolerance) << p.latitude << "," << p.longitude;
        EXPECT_NEAR(northing, p.northing, kProjectionTolerance) << p.latitude << "," << p.longitude;

        std::string text;
        ASSERT_TRUE(Format("NZTM").Format(p.latitude, p.longitude, text));
        char expected[64];
        std::snprintf(expected, sizeof expected, "%06.0f %06.0f", p.easting, p.northing);
        EXPECT_EQ(text, expected);

        // std::to_string writes six decimals, so this text keeps far more than the whole metres of
        // the formatted one. That allows parsing to be checked to the projection tolerance instead
        // of to a metre.
        const std::string exact = std::to_string(p.easting) + " " + std::to_string(p.northing);
        double lat, lon;
        ASSERT_TRUE(Format("NZTM").Parse(exact.c_str(), lat, lon));
        EXPECT_NEAR(lat, p.latitude, kProjectionTolerance / 111000);
        EXPECT_NEAR(lon, p.longitude, kProjectionTolerance / 60000);
    }
}

TEST(GridReferenceTest, UtmAgreesWithGeoConvert)
{
    for (const UtmReferencePoint& p : kUtmPoints) {
        // A copy is needed because each zone has its own central meridian, in the middle of its 6
        // degrees: zone 31 gives 31 * 6 - 183 = 3 degrees east, zone 1 gives -177.
        TMProjection projection = kUtmProjection;
        projection.lambda0 = (p.zone * 6 - 183) * kRadiansPerDegree;
        double easting, northing;
        TransverseMercatorForward(projection, p.latitude, p.longitude, easting, northing);
        if (!p.northern)
            northing += 10000000;
        EXPECT_NEAR(easting, p.easting, kProjectionTolerance) << p.latitude << "," << p.longitude;
        EXPECT_NEAR(northing, p.northing, kProjectionTolerance) << p.latitude << "," << p.longitude;

        std::string text;
        ASSERT_TRUE(Format("UTM on WGS84").Format(p.latitude, p.longitude, text));
        char expected[64];
        std::snprintf(
            expected, sizeof expected, "%d%c %06.0fE %06.0fN", p.zone, p.northern ? 'N' : 'S', p.easting, p.northing);
        EXPECT_EQ(text, expected);

        double lat, lon;
        ASSERT_TRUE(Format("UTM on WGS84").Parse(text.c_str(), lat, lon)) << text;
        // The text holds whole metres, so parsing it can be off by half a metre on each axis; one
        // metre is allowed. For longitude that metre is scaled by the cosine of the latitude.
        EXPECT_NEAR(lat, p.latitude, 1.0 / 111000) << text;
        EXPECT_NEAR(lon, p.longitude, 1.0 / (111000 * std::cos(p.latitude * kRadiansPerDegree))) << text;
    }
}

TEST(GridReferenceTest, MgrsAgreesWithGeoConvert)
{
    for (const MgrsReferencePoint& p : kMgrsPoints) {
        std::string text;
        ASSERT_TRUE(Format("MGRS").Format(p.latitude, p.longitude, text));
        EXPECT_EQ(text, p.mgrs);
        double lat, lon;
        ASSERT_TRUE(Format("MGRS").Parse(p.mgrs, lat, lon)) << p.mgrs;
        EXPECT_NEAR(lat, p.centreLatitude, 1e-9) << p.mgrs;
        EXPECT_NEAR(lon, p.centreLongitude, 1e-9) << p.mgrs;
    }
}

TEST(GridReferenceTest, MgrsIgnoresBlanksAndRejectsGarbage)
{
    double lat1, lon1, lat2, lon2;
    ASSERT_TRUE(Format("MGRS").Parse("33U XP 04 52", lat1, lon1));
    ASSERT_TRUE(Format("MGRS").Parse("33UXP0452", lat2, lon2));
    EXPECT_EQ(lat1, lat2);
    EXPECT_EQ(lon1, lon2);

    // Besides plain garbage, these have an odd number of digits, which cannot be split evenly into
    // easting and northing, a zone above 60, or the band letter I, which MGRS does not use.
    for (const char* text : { "", "hello", "99ZZZ", "33UXP045", "33UXP04522", "61UXP0452", "33IXP0452" }) {
        double lat, lon;
        EXPECT_FALSE(Format("MGRS").Parse(text, lat, lon)) << text;
    }
    std::string text;
    EXPECT_FALSE(Format("MGRS").Format(kNaN, 0, text));
    EXPECT_EQ(text, "INVALID");
    EXPECT_FALSE(Format("MGRS").Format(91, 0, text)) << "out of range: the library's exception is caught";
    EXPECT_FALSE(Format("MGRS").Format(0, std::numeric_limits<double>::infinity(), text));
}

TEST(UtmFormatTest, LatitudeBandsAndHemispheres)
{
    struct Case {
        double lat, lon;
        const char* prefix;
    };
    // The zone is floor((longitude + 180) / 6) + 1: -0.1275 gives floor(29.98) + 1 = 30.
    // Longitudes wrap first, so 180 and 540 both count as -180 and land in zone 1. The equator
    // belongs to band N, and -85 still gets band C.
    const Case cases[] = {
        { 51.5, -0.1275, "30U " },
        { -33.8688, 151.2093, "56H " },
        { -0.5, 3.0, "31M " },
        { 0.0, 3.0, "31N " },
        { 83.9, 10.0, "32X " },
        { -85.0, 10.0, "32C " },
        { 10.0, 180.0, "1P " },
        { 10.0, -180.0, "1P " },
        { 10.0, 540.0, "1P " },
        { 10.0, 179.999, "60P " },
    };
    for (const Case& c : cases) {
        std::string text;
        ASSERT_TRUE(Format("UTM/WGS84 bands").Format(c.lat, c.lon, text));
        // rfind with position 0 can match only at the start, so this is a prefix test. The blank
        // ending each prefix keeps a longer zone designator from matching.
        EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
        double lat, lon;
        ASSERT_TRUE(Format("UTM/WGS84 bands").Parse(text.c_str(), lat, lon)) << text;
        EXPECT_NEAR(lat, c.lat, 1e-5) << text;
        // The remainder removes whole turns, since 540 is parsed back as about -180. The tolerance
        // is wider than for latitude because at 85 degrees south half a metre is already 0.00005
        // degrees of longitude.
        EXPECT_NEAR(std::remainder(lon - c.lon, 360.0), 0.0, 1e-4) << text;
    }
    std::string text;
    ASSERT_TRUE(Format("UTM on WGS84").Format(10.0, 180.0, text));
    EXPECT_EQ(text.rfind("1N ", 0), 0u) << "longitude 180 is normalised to -180: " << text;
    ASSERT_TRUE(Format("UTM on WGS84").Format(-0.5, 3.0, text));
    EXPECT_EQ(text.rfind("31S ", 0), 0u) << text;
    EXPECT_FALSE(Format("UTM on WGS84").Format(kNaN, 3.0, text));
    EXPECT_EQ(text, kOffGridText);
    EXPECT_FALSE(Format("UTM/WGS84 bands").Format(95.0, 3.0, text));
}

TEST(UtmFormatTest, ParsingRules)
{
    double lat, lon;
    EXPECT_FALSE(Format("UTM on WGS84").Parse("0N 500000E 0N", lat, lon));
    EXPECT_FALSE(Format("UTM on WGS84").Parse("61N 500000E 0N", lat, lon));
    EXPECT_TRUE(Format("UTM/WGS84 bands").Parse("0N 500000E 0N", lat, lon)) << "zones are not checked";
    EXPECT_TRUE(Format("UTM/WGS84 bands").Parse("61N 500000E 0N", lat, lon));
    EXPECT_TRUE(Format("UTM/WGS84 bands").Parse("414111411N 500000E 0N", lat, lon)) << "no overflow";

    // Letter case, a leading blank, a blank before E and a missing final N are all tolerated. In
    // this format S means the southern hemisphere, while the bands format reads the letter as a
    // latitude band.
    ASSERT_TRUE(Format("UTM on WGS84").Parse(" 31s 500000 E 9000000", lat, lon));
    EXPECT_LT(lat, 0);
    ASSERT_TRUE(Format("UTM/WGS84 bands").Parse("31m 500000E 9000000N", lat, lon));
    EXPECT_LT(lat, 0) << "bands before N are south";
    ASSERT_TRUE(Format("UTM/WGS84 bands").Parse("31N 500000E 1000000N", lat, lon));
    EXPECT_GT(lat, 0);

    // Both formats refuse missing parts, a letter other than E after the easting, decimals, and
    // numbers of eleven digits.
    for (const char* text : { "", "31", "31N", "31N 500000", "31N 500000E", "31N 500000X 100", "31N 5.5E 100",
             "99999999999N 500000E 100N", "31N 500000E 99999999999N" }) {
        EXPECT_FALSE(Format("UTM on WGS84").Parse(text, lat, lon)) << text;
        EXPECT_FALSE(Format("UTM/WGS84 bands").Parse(text, lat, lon)) << text;
    }
}

TEST(OsgbFormatTest, SquareLetters)
{
    struct Case {
        const char* letters;
        int easting, northing; // within the square
        double gridEasting, gridNorthing;
    };
    // The two letters choose a 100 km square and the numbers are metres within it. TQ starts at
    // 500000, 100000, so 30100, 80300 becomes 530100, 180300. The rows touch six different first
    // letters, each covering 500 km by 500 km.
    const Case cases[] = {
        { "SV", 50000, 50000, 50000, 50000 },
        { "OV", 50000, 50000, 550000, 550000 },
        { "HP", 50000, 50000, 450000, 1250000 },
        { "TQ", 30100, 80300, 530100, 180300 },
        { "NT", 25000, 73000, 325000, 673000 },
        { "SZ", 50000, 50000, 450000, 50000 },
        { "JL", 50000, 50000, 550000, 1250000 },
    };
    OsgbProbe probe;
    for (const Case& c : cases) {
        double lat, lon;
        ASSERT_TRUE(probe.FromGrid(c.letters, c.easting, c.northing, lat, lon)) << c.letters;
        double gridEasting, gridNorthing;
        probe.ProjectToGrid(lat, lon, gridEasting, gridNorthing);
        EXPECT_NEAR(gridEasting, c.gridEasting, 1.0) << c.letters;
        EXPECT_NEAR(gridNorthing, c.gridNorthing, 1.0) << c.letters;

        std::string letters;
        int easting, northing;
        ASSERT_TRUE(probe.ToGrid(lat, lon, letters, easting, northing)) << c.letters;
        EXPECT_EQ(letters, c.letters);
        // ToGrid returns whole metres, and after the trip through the datum shift a position may
        // fall just below the metre it started from, so a difference of one is accepted.
        EXPECT_NEAR(easting, c.easting, 1) << c.letters;
        EXPECT_NEAR(northing, c.northing, 1) << c.letters;
    }
}

TEST(OsgbFormatTest, FormatsAndParsesReferences)
{
    std::string text;
    ASSERT_TRUE(Format("British National Grid").Format(51.5007, -0.1246, text));
    EXPECT_EQ(text, "TQ 30270 79641");
    EXPECT_FALSE(Format("British National Grid").Format(40.0, -2.0, text)) << "south of the grid";
    EXPECT_EQ(text, kOffGridText);
    EXPECT_FALSE(Format("British National Grid").Format(kNaN, -2.0, text));

    OsgbProbe probe;
    double expectedLat, expectedLon;
    ASSERT_TRUE(probe.FromGrid("TQ", 30100, 80300, expectedLat, expectedLon));
    // Three, four or five digits per axis are scaled to metres, so 301, 3010 and 30100 all mean
    // 30100. Letter case, blanks and the separators - and / make no difference.
    for (const char* reference : { "TQ 301 803", "tq301803", " \t\nTQ 3010 8030", "TQ 30100 80300", "TQ-301/803" }) {
        double lat, lon;
        ASSERT_TRUE(Format("British National Grid").Parse(reference, lat, lon)) << reference;
        EXPECT_NEAR(lat, expectedLat, 1e-12) << reference;
        EXPECT_NEAR(lon, expectedLon, 1e-12) << reference;
    }
    double iLat, iLon, jLat, jLon;
    // The grid has no square letter I, and the parser reads it as J. Both texts therefore give
    // identical positions, which is why equality is exact.
    ASSERT_TRUE(Format("British National Grid").Parse("SI 123 456", iLat, iLon));
    ASSERT_TRUE(Format("British National Grid").Parse("SJ 123 456", jLat, jLon));
    EXPECT_EQ(iLat, jLat);
    EXPECT_EQ(iLon, jLon);

    // Refused are two or six digits per axis, unequal halves, squares off the grid, and missing or
    // non-letter square letters. The last row has a two-byte UTF-8 character where the second
    // letter belongs.
    for (const char* reference : { "TQ3080", "TQ 30100 8030", "AA 301 803", "T", "", "  ", "TQ", "T1 301 803",
             "TQ 123456 123456", "1Q 301 803", "Q\xC3\xA9 301 803" }) {
        double lat, lon;
        EXPECT_FALSE(Format("British National Grid").Parse(reference, lat, lon)) << reference;
    }
}

TEST(IrishGridFormatTest, EveryOnGridPositionHasALetter)
{
    IrishProbe probe;
    struct Case {
        double gridEasting, gridNorthing;
        const char* text;
    };
    // One letter names a 100 km square, five to a row without I, with A in the north-west and V in
    // the south-west. 315904, 234671 lies in column 3 and row 2 counted from the south-west, which
    // is O.
    const Case cases[] = {
        { 315904, 234671, "O 15904 34671" },
        { 50000, 50000, "V 50000 50000" },
        { 450000, 50000, "Z 50000 50000" },
        { 450000, 450000, "E 50000 50000" },
        { 350000, 450000, "D 50000 50000" },
        { 50000, 450000, "A 50000 50000" },
    };
    for (const Case& c : cases) {
        double lat, lon;
        // Starting from grid coordinates places the position exactly where the expected text says,
        // so the text can be compared without a tolerance.
        probe.UnprojectFromGrid(c.gridEasting, c.gridNorthing, lat, lon);
        std::string text;
        ASSERT_TRUE(Format("Irish Grid").Format(lat, lon, text)) << c.text;
        EXPECT_EQ(text, c.text);

        double parsedLat, parsedLon;
        ASSERT_TRUE(Format("Irish Grid").Parse(c.text, parsedLat, parsedLon)) << c.text;
        EXPECT_NEAR(parsedLat, lat, 1e-9);
        EXPECT_NEAR(parsedLon, lon, 1e-9);
    }

    double lat, lon;
    // Rounding comes before the range check: 499999.7 becomes 500000, which is past the last
    // square, while the northing 499999.2 below becomes 499999 and stays on the grid.
    probe.UnprojectFromGrid(499999.7, 250000, lat, lon);
    std::string text;
    EXPECT_FALSE(Format("Irish Grid").Format(lat, lon, text)) << "rounds to 500000: " << text;
    EXPECT_EQ(text, kOffGridText);
    probe.UnprojectFromGrid(250000, 499999.2, lat, lon);
    EXPECT_TRUE(Format("Irish Grid").Format(lat, lon, text)) << text;
    EXPECT_FALSE(Format("Irish Grid").Format(50.0, -3.0, text));
}

TEST(IrishGridFormatTest, ParsingRules)
{
    double iLat, iLon, jLat, jLon;
    ASSERT_TRUE(Format("Irish Grid").Parse("i 123 456", iLat, iLon));
    ASSERT_TRUE(Format("Irish Grid").Parse("J123456", jLat, jLon));
    EXPECT_EQ(iLat, jLat);
    EXPECT_EQ(iLon, jLon);
    // The two numbers need equal lengths of at most five digits, a letter must come first, and
    // nothing may follow the second number.
    for (const char* reference :
        { "", "O", "O 1590 3467 1", "O 15904 3467", "1 15904 34671", "O 15904 34671 1", "O 123456 123456" }) {
        double lat, lon;
        EXPECT_FALSE(Format("Irish Grid").Parse(reference, lat, lon)) << reference;
    }
}

TEST(NztmFormatTest, ParsingRules)
{
    double lat, lon;
    EXPECT_FALSE(Format("NZTM").Parse("1748735", lat, lon));
    EXPECT_FALSE(Format("NZTM").Parse("", lat, lon));
    // The word nan needs its own row because the standard C and C++ number parsers accept it as a
    // value.
    EXPECT_FALSE(Format("NZTM").Parse("nan 5427916", lat, lon));
    EXPECT_TRUE(Format("NZTM").Parse("  1748735.5531  5427916.4789 ", lat, lon));
    EXPECT_NEAR(lat, -41.2865, 1e-7);
    EXPECT_NEAR(lon, 174.7762, 1e-7);
    std::string text;
    EXPECT_FALSE(Format("NZTM").Format(kNaN, 174.0, text));
}

} // namespace
