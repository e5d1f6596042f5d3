/*
 * Checks the conversion between chart pixels and positions, and the outline built on it, against
 * hand-worked or closed-form values. The fixture takes the path of a chart file in memory: the
 * writer fits polynomials to a box and stores them in chart bytes, the header parses those bytes,
 * and the georeference is initialised from the header. The outline tests hand that same header and
 * georeference to the outline builder.
 */
#include "charts/quickchart/ChartGeoref.h"
#include "charts/quickchart/ChartHeader.h"
#include "charts/quickchart/ChartOutline.h"

#include "charts/writer/ChartGeorefFit.h"
#include "charts/writer/ChartWriter.h"
#include "tests/charts/ChartTestImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace chartwriter;

namespace {

// A 256 x 128 pixel chart (4 x 2 tiles) georeferenced over `box`.
struct TestChart {
    std::vector<std::uint8_t> bytes;
    CChartHeader header;
    CChartGeoref georef;

    explicit TestChart(const LatLonBox& box, Projection projection = Projection::Linear, ChartOptions options = {})
    {
        // Replaces polynomials the caller may have set, while other options such as the datum
        // shift pass through. The 256 x 128 must match the image on the next line, since the fit
        // spreads the box over that many pixels.
        options.polynomials = MakeChartPolynomials(box, 256, 128, projection);
        bytes = ClassicChartBytes(charttest::MakeTestImage(256, 128), options);
        header = CChartHeader(bytes.data(), bytes.size());
        georef.Init(header);
    }
};

TEST(ChartGeoref, LinearChartConvertsBothWaysExactly)
{
    const TestChart chart({ 50, 51, 3, 5 });
    ASSERT_TRUE(chart.georef.IsValid());
    EXPECT_EQ(chart.georef.Width(), 256);
    EXPECT_EQ(chart.georef.Height(), 128);
    EXPECT_NEAR(chart.georef.ReferenceLongitude(), 4.0, 1e-12);
    struct Case {
        double lat, lon, x, y;
    };
    // With x = 256 * (lon - 3) / 2 and y = 128 * (51 - lat), the last point gives x = 256 * 0.25 =
    // 64 and y = 128 * 0.75 = 96.
    const Case cases[] = { { 51, 3, 0, 0 }, { 50, 5, 256, 128 }, { 50.5, 4, 128, 64 }, { 50.25, 3.5, 64, 96 } };
    for (const Case& c : cases) {
        double x = 0, y = 0;
        chart.georef.LatLongToPixelXY(c.lat, c.lon, x, y);
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
        double lat = 0, lon = 0;
        chart.georef.PixelToLatLong(c.x, c.y, lat, lon);
        EXPECT_NEAR(lat, c.lat, 1e-12);
        EXPECT_NEAR(lon, c.lon, 1e-12);
    }
}

TEST(ChartGeoref, MercatorFitIsWithinAFractionOfAPixel)
{
    const LatLonBox box { 55, 60, 5, 15 };
    const TestChart chart(box, Projection::Mercator);
    const auto mercator = [](double lat) { return std::log(std::tan(M_PI / 4 + lat * M_PI / 360)); };
    for (double lat = 55.5; lat < 60; lat += 1.0) {
        for (double lon = 5.5; lon < 15; lon += 2.0) {
            double x = 0, y = 0;
            chart.georef.LatLongToPixelXY(lat, lon, x, y);
            const double expectedY = 128 * (mercator(60) - mercator(lat)) / (mercator(60) - mercator(55));
            EXPECT_NEAR(x, 256 * (lon - 5) / 10, 0.1);
            EXPECT_NEAR(y, expectedY, 0.1);
            double backLat = 0, backLon = 0;
            chart.georef.PixelToLatLong(x, y, backLat, backLon);
            // A pixel spans about 0.039 degrees here (5 / 128 and 10 / 256), so 1e-4 allows about
            // 0.003 pixel. The round trip is held tighter than the 0.1 pixel allowed against the
            // true projection.
            EXPECT_NEAR(backLat, lat, 1e-4);
            EXPECT_NEAR(backLon, lon, 1e-4);
        }
    }
}

TEST(ChartGeoref, CorrectedInverseUsesOneCorrectionStep)
{
    // A cubic chart: the corrected inverse lands closer than the plain inverse.
    const TestChart chart({ 55, 60, 5, 15 }, Projection::Mercator);
    // Coefficients from index 0 turn latitude and longitude into pixels; those from index 20 turn
    // pixels into latitude and longitude.
    const auto p = chart.header.Polynomials();
    const double pixels[2][2] = { { 30, 100 }, { 250, 5 } };
    for (const auto& pixel : pixels) {
        double plainLat = 0, plainLon = 0;
        CChartGeoref::EvalPolynomialPair(pixel[0], pixel[1], &p[20], plainLat, plainLon);
        double x1 = 0, y1 = 0;
        CChartGeoref::EvalPolynomialPair(plainLat, plainLon, &p[0], x1, y1);
        double expectedLat = 0, expectedLon = 0;
        // The forward result shows how far the plain inverse missed, and the pixel is moved by
        // that error the other way. If pixel 30 came back as 30.2, the inverse would be evaluated
        // again at 2 * 30 - 30.2 = 29.8.
        CChartGeoref::EvalPolynomialPair(2 * pixel[0] - x1, 2 * pixel[1] - y1, &p[20], expectedLat, expectedLon);
        double lat = 0, lon = 0;
        chart.georef.PixelToLatLong(pixel[0], pixel[1], lat, lon);
        EXPECT_DOUBLE_EQ(lat, expectedLat);
        EXPECT_DOUBLE_EQ(lon, expectedLon);
    }
}

TEST(ChartGeoref, LongitudeWrapsOnceBeyond180DegreesFromTheReference)
{
    // Reference longitude 4: 204 is evaluated as -156; 184 stays (exactly 180 away).
    const TestChart chart({ 50, 51, 3, 5 });
    struct Case {
        double lon;
        double evaluatedAs;
    };
    // -177 is 181 degrees from 4, so it becomes 183, while -176 is exactly 180 away and stays. 544
    // is 540 away, and one turn of 360 brings it to 184.
    const Case cases[] = { { 204, -156 }, { 184, 184 }, { -176, -176 }, { -177, 183 }, { 4 + 540, 4 + 180 } };
    for (const Case& c : cases) {
        double x = 0, y = 0, expectedX = 0, expectedY = 0;
        chart.georef.LatLongToPixelXY(50.5, c.lon, x, y);
        chart.georef.LatLongToPixelXY(50.5, c.evaluatedAs, expectedX, expectedY);
        EXPECT_DOUBLE_EQ(x, expectedX) << c.lon;
        EXPECT_NEAR(x, 256 * (c.evaluatedAs - 3) / 2, 1e-6) << c.lon;
    }
}

TEST(ChartGeoref, LatLongToPixelRefusesFarPixelsAndRoundsThroughFloat)
{
    const TestChart chart({ 50, 51, 3, 5 });
    double point[2] = {};
    EXPECT_TRUE(chart.georef.LatLongToPixel(50.3, 3.3, point));
    EXPECT_NEAR(point[0], 38.4, 1e-5);
    EXPECT_NEAR(point[1], 89.6, 1e-5);
    EXPECT_EQ(point[0], static_cast<double>(static_cast<float>(point[0]))); // single precision
    EXPECT_EQ(point[1], static_cast<double>(static_cast<float>(point[1])));
    // 38.4 has no exact single-precision value, so a result equal to the double 38.4 would mean
    // the rounding was skipped.
    EXPECT_NE(point[0], 38.4);
    // 3e9 pixels away: x² is beyond 4e18.
    EXPECT_FALSE(chart.georef.LatLongToPixel(50.5, 3 + 3e9 * 2 / 256, point));
    EXPECT_EQ(point[0], -1);
    EXPECT_EQ(point[1], -1);
    // Comparisons with NaN are false, so a limit written as a test for too large values would let
    // this point pass.
    EXPECT_FALSE(chart.georef.LatLongToPixel(std::nan(""), 3, point));
}

TEST(ChartGeoref, LatLongToPixelInsideTruncatesAndChecksTheChart)
{
    const TestChart chart({ 50, 51, 3, 5 });
    struct Case {
        double lat, lon;
        bool inside;
        int x, y;
    };
    // Width and height are exclusive limits: pixel (256, 128) is outside, while 255.99 truncates
    // to 255 and is inside. Coordinates are set for outside points too, so latitude 10 gives 128 *
    // 41 = 5248. At longitude 1e12 x is far beyond an int and becomes -1, but y keeps its 64.
    const Case cases[] = {
        { 51, 3, true, 0, 0 },
        { 50.0001, 4.9999, true, 255, 127 },
        { 50, 5, false, 256, 128 },
        { 51.001, 3.5, true, 64, 0 }, // -0.128 truncates to 0
        { 51.01, 3.5, false, 64, -1 },
        { 10, 3.5, false, 64, 5248 },
        { 50.5, 1e12, false, -1, 64 },
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        EXPECT_EQ(chart.georef.LatLongToPixelInside(c.lat, c.lon, x, y), c.inside) << c.lat << " " << c.lon;
        EXPECT_EQ(x, c.x) << c.lat << " " << c.lon;
        EXPECT_EQ(y, c.y) << c.lat << " " << c.lon;
    }
}

TEST(ChartGeoref, ScaleIsSixtyTimesTheLatitudeGradient)
{
    const TestChart chart({ 50, 51, 3, 5 });
    // One degree over 128 pixels: 60/128 nautical miles per pixel.
    EXPECT_NEAR(chart.georef.ScaleAt(10, 10), 60.0 / 128, 1e-12);
    EXPECT_NEAR(chart.georef.LatitudeGradient(200, 100), 60.0 / 128, 1e-12);
    const CChartGeoref::PointF north = chart.georef.NorthVector(100, 50);
    EXPECT_FLOAT_EQ(north.x, 1);
    EXPECT_FLOAT_EQ(north.y, 0);

    const TestChart mercator({ 55, 60, 5, 15 }, Projection::Mercator);
    // Latitude changes faster per pixel at the bottom (south) of a Mercator chart.
    EXPECT_GT(mercator.georef.ScaleAt(128, 127), mercator.georef.ScaleAt(128, 0));
}

TEST(ChartGeoref, DatumShiftIsSubtractedForwardAndAddedBack)
{
    ChartOptions options;
    options.datumShift = true;
    options.shiftLatitude = 0.01;
    options.shiftLongitude = -0.02;
    const TestChart shifted({ 50, 51, 3, 5 }, Projection::Linear, options);
    const TestChart plain({ 50, 51, 3, 5 });
    EXPECT_DOUBLE_EQ(shifted.georef.ShiftLatitude(), 0.01);
    EXPECT_NEAR(shifted.georef.ReferenceLongitude(), 4 - 0.02, 1e-12);
    double x = 0, y = 0, px = 0, py = 0;
    // Forward, the shift comes off before the polynomials run: 50.51 - 0.01 = 50.5 and 3.98 + 0.02
    // = 4.0, the point asked of the unshifted chart.
    shifted.georef.LatLongToPixelXY(50.51, 3.98, x, y);
    plain.georef.LatLongToPixelXY(50.5, 4.0, px, py);
    EXPECT_NEAR(x, px, 1e-9);
    EXPECT_NEAR(y, py, 1e-9);
    double lat = 0, lon = 0;
    shifted.georef.PixelToLatLong(128, 64, lat, lon);
    EXPECT_NEAR(lat, 50.51, 1e-12);
    EXPECT_NEAR(lon, 3.98, 1e-12);
    EXPECT_DOUBLE_EQ(plain.georef.ShiftLatitude(), 0);
    EXPECT_DOUBLE_EQ(plain.georef.ShiftLongitude(), 0);
}

TEST(ChartGeoref, ClearResetsEverything)
{
    TestChart chart({ 50, 51, 3, 5 });
    chart.georef.Clear();
    EXPECT_FALSE(chart.georef.IsValid());
    EXPECT_EQ(chart.georef.ReferenceLongitude(), 0);
    EXPECT_EQ(chart.georef.ScaleAt(1, 1), 0);
}

TEST(ChartOutline, WithoutPointsIsTheFourConvertedCorners)
{
    ChartOptions options;
    options.datumShift = true;
    options.shiftLatitude = 0.5;
    const TestChart chart({ 50, 51, 3, 5 }, Projection::Linear, options);
    const std::vector<ChartOutlinePoint> outline = BuildChartOutline(chart.header, chart.georef);
    ASSERT_EQ(outline.size(), 4u);
    // Longitude comes first in these rows, and the corners run north-west, north-east, south-east,
    // south-west. Latitudes 50 and 51 appear 0.5 higher because of the datum shift.
    const double expected[4][2] = { { 3, 51.5 }, { 5, 51.5 }, { 5, 50.5 }, { 3, 50.5 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(outline[i].longitude, expected[i][0], 1e-12) << i;
        EXPECT_NEAR(outline[i].latitude, expected[i][1], 1e-12) << i;
    }
}

TEST(ChartOutline, StoredPointsAreWrappedToTheCentreAndShifted)
{
    // A chart across the antimeridian: centre longitude 180.
    ChartOptions options;
    options.outline = { { -16, 179 }, { -16, -179 }, { -17, -179.5 }, { -17, 540.5 } };
    options.datumShift = true;
    options.shiftLatitude = 0.25;
    options.shiftLongitude = 0.5;
    const TestChart chart({ -17, -16, 179, 181 }, Projection::Linear, options);
    const std::vector<ChartOutlinePoint> outline = BuildChartOutline(chart.header, chart.georef);
    ASSERT_EQ(outline.size(), 4u);
    // Around centre 180, -179 becomes 181, and both -179.5 and 540.5 become 180.5. Adding the
    // shift of 0.5 gives 181.5 and 181, so the outline never jumps a whole turn between
    // neighbours.
    const double expected[4][2] = { { 179.5, -15.75 }, { 181.5, -15.75 }, { 181, -16.75 }, { 181, -16.75 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(outline[i].longitude, expected[i][0], 1e-12) << i;
        EXPECT_NEAR(outline[i].latitude, expected[i][1], 1e-12) << i;
    }
}

} // namespace
