/*
 * Converts between positions in degrees and chart pixels by evaluating pairs of cubic polynomials.
 * Init must run first: it copies the coefficients, size and datum shift from the header, then
 * derives the reference longitude from the chart's centre. The shift is subtracted on the way to
 * pixels and added on the way back. Scale and north direction come from the derivatives of the
 * latitude polynomial alone.
 */
#include "charts/quickchart/ChartGeoref.h"

#include "charts/quickchart/ChartHeader.h"

#include <cmath>

namespace {

constexpr int kToPixel = 0; // x(lat, lon) and y(lat, lon)
constexpr int kToPosition = 20; // lat(x, y) and lon(x, y)
// Equals kToPosition because latitude is the first polynomial of that pair; its ten coefficients
// are 20 to 29.
constexpr int kLatitude = 20; // lat(x, y) alone

// A pixel this far from the chart origin (x² + y² at or above it) has no
// usable single-precision screen position.
constexpr double kFarPixelSquared = 4e18;

} // namespace

void CChartGeoref::EvalPolynomialPair(double u, double v, const double* c, double& first, double& second)
{
    const double uu = u * u;
    const double uv = u * v;
    const double vv = v * v;
    const double terms[kPolynomialTerms] = { 1, u, v, uu, uv, vv, uu * u, uu * v, u * vv, vv * v };
    first = 0;
    second = 0;
    for (int i = 0; i < kPolynomialTerms; ++i) {
        first += c[i] * terms[i];
        second += c[kPolynomialTerms + i] * terms[i];
    }
}

void CChartGeoref::Clear()
{
    *this = CChartGeoref();
}

void CChartGeoref::Init(const CChartHeader& header)
{
    m_coefficients = header.Polynomials();
    m_width = header.WidthPixels();
    m_height = header.HeightPixels();
    const ChartDatumShift shift = header.DatumShift();
    m_shiftLatitude = shift.latitude;
    m_shiftLongitude = shift.longitude;
    double lat = 0;
    // Needs the coefficients, size and shift set above. It does not wrap longitudes, so it can run
    // before the reference longitude exists.
    PixelToLatLong(m_width / 2, m_height / 2, lat, m_referenceLongitude);
    m_valid = true;
}

double CChartGeoref::WrapLongitude(double lon) const
{
    const double difference = lon - m_referenceLongitude;
    // The squares test |difference| > 180 without a call. With reference 179, longitude -179
    // differs by -358 and becomes 181, next to the chart. One turn at most is applied, and exactly
    // 180 stays as it is.
    if (difference * difference > 180.0 * 180.0)
        lon += difference < 0 ? 360 : -360;
    return lon;
}

void CChartGeoref::LatLongToPixelXY(double lat, double lon, double& x, double& y) const
{
    EvalPolynomialPair(lat - m_shiftLatitude, WrapLongitude(lon - m_shiftLongitude), &m_coefficients[kToPixel], x, y);
}

bool CChartGeoref::LatLongToPixel(double lat, double lon, double point[2]) const
{
    double x = 0;
    double y = 0;
    LatLongToPixelXY(lat, lon, x, y);
    // Written as a negated "less than" so that a NaN also takes the failure branch.
    if (!(x * x + y * y < kFarPixelSquared)) {
        point[0] = -1;
        point[1] = -1;
        return false;
    }
    // Through volatile floats: GCC 12 at -O2 drops a plain double-float-double
    // round trip when it vectorises the two stores.
    const volatile float singleX = static_cast<float>(x);
    const volatile float singleY = static_cast<float>(y);
    point[0] = singleX;
    point[1] = singleY;
    return true;
}

bool CChartGeoref::LatLongToPixelInside(double lat, double lon, int& x, int& y) const
{
    double px = 0;
    double py = 0;
    LatLongToPixelXY(lat, lon, px, py);
    // A pixel that does not fit an int (or is not a number) reads as -1.
    const auto truncate
        = [](double value) { return value > -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value) : -1; };
    x = truncate(px);
    y = truncate(py);
    return x >= 0 && x < m_width && y >= 0 && y < m_height;
}

void CChartGeoref::PixelToLatLongUnshifted(double x, double y, double& lat, double& lon) const
{
    // One correction step: the first guess is mapped back to a pixel, and the inverse is evaluated
    // again with that error taken off. If x = 100 comes back as 103, the second evaluation uses 2
    // * 100 - 103 = 97.
    double lat0 = 0;
    double lon0 = 0;
    EvalPolynomialPair(x, y, &m_coefficients[kToPosition], lat0, lon0);
    double x1 = 0;
    double y1 = 0;
    EvalPolynomialPair(lat0, lon0, &m_coefficients[kToPixel], x1, y1);
    EvalPolynomialPair(2 * x - x1, 2 * y - y1, &m_coefficients[kToPosition], lat, lon);
}

void CChartGeoref::PixelToLatLong(double x, double y, double& lat, double& lon) const
{
    PixelToLatLongUnshifted(x, y, lat, lon);
    lat += m_shiftLatitude;
    lon += m_shiftLongitude;
}

void CChartGeoref::Gradient(double x, double y, double& gx, double& gy) const
{
    // Partial derivatives of the latitude cubic, term by term, in degrees per pixel; c[0] is
    // constant and drops out.
    const double* c = &m_coefficients[kLatitude];
    gx = c[1] + 2 * c[3] * x + c[4] * y + 3 * c[6] * x * x + 2 * c[7] * x * y + c[8] * y * y;
    gy = c[2] + c[4] * x + 2 * c[5] * y + c[7] * x * x + 2 * c[8] * x * y + 3 * c[9] * y * y;
}

double CChartGeoref::LatitudeGradient(double x, double y) const
{
    double gx = 0;
    double gy = 0;
    Gradient(x, y, gx, gy);
    return 60 * std::sqrt(gx * gx + gy * gy);
}

CChartGeoref::PointF CChartGeoref::NorthVector(double x, double y) const
{
    double gx = 0;
    double gy = 0;
    Gradient(x, y, gx, gy);
    const double length = std::sqrt(gx * gx + gy * gy);
    if (!(length > 0))
        return { 1, 0 }; // a flat latitude polynomial: take a north-up chart's vector
    // On a north-up chart latitude falls as y grows, so gx = 0 and gy < 0, which gives (1, 0).
    return { static_cast<float>(-gy / length), static_cast<float>(gx / length) };
}
