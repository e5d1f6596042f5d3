/*
 * Computes the forty polynomial coefficients that tie a chart's pixels to latitude and longitude,
 * in both directions. A linear projection gets its few non-zero coefficients directly. Otherwise a
 * grid of points is sampled in Mercator spacing and four cubics are fitted to it by least squares.
 * The fit, the expansion and EvalCubic share one order of the ten terms, so a change to that order
 * has to be made in all of them and in the linear case.
 */
#include "charts/writer/ChartGeorefFit.h"

#include <cmath>
#include <utility>
#include <vector>

namespace chartwriter {

namespace {

constexpr int kTerms = 10;
// Powers (i of u, j of v) of the terms 1, u, v, u², uv, v², u³, u²v, uv², v³.
constexpr int kPowers[kTerms][2]
    = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 2, 0 }, { 1, 1 }, { 0, 2 }, { 3, 0 }, { 2, 1 }, { 1, 2 }, { 0, 3 } };

// Returns -1 for powers outside the table. FitCubic uses the result as an index unchecked, which
// holds because lowering the powers of a listed term always gives another listed term.
int TermIndex(int i, int j)
{
    for (int k = 0; k < kTerms; ++k) {
        if (kPowers[k][0] == i && kPowers[k][1] == j)
            return k;
    }
    return -1;
}

double Binomial(int n, int k)
{
    double result = 1;
    // After step i the result is itself a binomial coefficient, so each division comes out whole:
    // for n = 3, k = 2 it runs 1, 2, 3.
    for (int i = 1; i <= k; ++i)
        result = result * (n - k + i) / i;
    return result;
}

struct Sample {
    double u, v, value;
};

// Least-squares cubic in normalised variables U = (u - u0) / su,
// V = (v - v0) / sv, expanded back into coefficients of u and v.
std::array<double, kTerms> FitCubic(const std::vector<Sample>& samples)
{
    double uMin = 1e300, uMax = -1e300, vMin = 1e300, vMax = -1e300;
    for (const Sample& s : samples) {
        uMin = std::min(uMin, s.u);
        uMax = std::max(uMax, s.u);
        vMin = std::min(vMin, s.v);
        vMax = std::max(vMax, s.v);
    }
    // Maps the samples to -1..1, so that cubes of large pixel values don't swamp the low terms in
    // the sums. The floor avoids a division by zero when all samples share one coordinate.
    const double u0 = (uMin + uMax) / 2, su = std::max((uMax - uMin) / 2, 1e-12);
    const double v0 = (vMin + vMax) / 2, sv = std::max((vMax - vMin) / 2, 1e-12);

    // The normal equations of the fit, with the right-hand side in the last column.
    double normal[kTerms][kTerms + 1] {};
    for (const Sample& s : samples) {
        const double U = (s.u - u0) / su;
        const double V = (s.v - v0) / sv;
        double terms[kTerms];
        for (int k = 0; k < kTerms; ++k)
            terms[k] = std::pow(U, kPowers[k][0]) * std::pow(V, kPowers[k][1]);
        for (int r = 0; r < kTerms; ++r) {
            for (int c = 0; c < kTerms; ++c)
                normal[r][c] += terms[r] * terms[c];
            normal[r][kTerms] += terms[r] * s.value;
        }
    }
    // Gauss-Jordan elimination: each column is cleared above and below its pivot, so no back
    // substitution is needed. The largest remaining entry is taken as pivot to limit rounding
    // error.
    for (int column = 0; column < kTerms; ++column) {
        int pivot = column;
        for (int r = column + 1; r < kTerms; ++r) {
            if (std::fabs(normal[r][column]) > std::fabs(normal[pivot][column]))
                pivot = r;
        }
        for (int c = 0; c <= kTerms; ++c)
            std::swap(normal[column][c], normal[pivot][c]);
        for (int r = 0; r < kTerms; ++r) {
            // A column without a usable pivot is skipped, and its coefficient becomes 0 below.
            if (r == column || normal[column][column] == 0)
                continue;
            const double factor = normal[r][column] / normal[column][column];
            for (int c = column; c <= kTerms; ++c)
                normal[r][c] -= factor * normal[column][c];
        }
    }
    double normalised[kTerms];
    for (int k = 0; k < kTerms; ++k)
        normalised[k] = normal[k][k] == 0 ? 0 : normal[k][kTerms] / normal[k][k];

    // (u / su - u0 / su)^i (v / sv - v0 / sv)^j, term by term.
    std::array<double, kTerms> raw {};
    for (int k = 0; k < kTerms; ++k) {
        const int i = kPowers[k][0];
        const int j = kPowers[k][1];
        for (int a = 0; a <= i; ++a) {
            for (int b = 0; b <= j; ++b) {
                // With u0 = 50 and su = 10, the term U adds -5 to the constant and 0.1 to the
                // coefficient of u. When u0 is 0 this relies on pow(0, 0) being 1.
                const double factor = Binomial(i, a) * std::pow(1 / su, a) * std::pow(-u0 / su, i - a) * Binomial(j, b)
                    * std::pow(1 / sv, b) * std::pow(-v0 / sv, j - b);
                raw[static_cast<std::size_t>(TermIndex(a, b))] += normalised[k] * factor;
            }
        }
    }
    return raw;
}

// Grows without bound toward the poles, so the box has to stay short of 90 degrees either way.
double MercatorY(double latitude)
{
    const double radians = latitude * M_PI / 180;
    return std::log(std::tan(M_PI / 4 + radians / 2));
}

double InverseMercatorY(double y)
{
    return (2 * std::atan(std::exp(y)) - M_PI / 2) * 180 / M_PI;
}

} // namespace

double EvalCubic(const double* c, double u, double v)
{
    return c[0] + c[1] * u + c[2] * v + c[3] * u * u + c[4] * u * v + c[5] * v * v + c[6] * u * u * u + c[7] * u * u * v
        + c[8] * u * v * v + c[9] * v * v * v;
}

std::array<double, 40> MakeChartPolynomials(const LatLonBox& box, int width, int height, Projection projection)
{
    // Four blocks of ten: x and y from (latitude, longitude), then latitude and longitude from (x,
    // y). The box and the pixel size must not be zero in either direction, as both are divided by.
    std::array<double, 40> p {};
    const double dLat = box.maxLatitude - box.minLatitude;
    const double dLon = box.maxLongitude - box.minLongitude;
    // For a west edge at 10, a width of 2 degrees and 1000 pixels, p[0] is -5000 and p[2] is 500,
    // so longitude 11 falls on x = 500.
    if (projection == Projection::Linear) {
        // x = (lon - minLon) W / dLon; y = (maxLat - lat) H / dLat, and back.
        p[0] = -box.minLongitude * width / dLon;
        p[2] = width / dLon;
        p[10] = box.maxLatitude * height / dLat;
        p[11] = -height / dLat;
        p[20] = box.maxLatitude;
        p[22] = -dLat / height;
        p[30] = box.minLongitude;
        p[31] = dLon / width;
        return p;
    }
    const double top = MercatorY(box.maxLatitude);
    const double bottom = MercatorY(box.minLatitude);
    std::vector<Sample> x, y, lat, lon;
    // 25 by 25 points, edges included, for the ten unknowns of each cubic.
    constexpr int kSteps = 24;
    for (int i = 0; i <= kSteps; ++i) {
        for (int j = 0; j <= kSteps; ++j) {
            const double px = width * static_cast<double>(i) / kSteps;
            const double py = height * static_cast<double>(j) / kSteps;
            const double longitude = box.minLongitude + dLon * px / width;
            // Rows are evenly spaced in Mercator y, not in latitude; py = 0 is the northern edge.
            const double latitude = InverseMercatorY(top - (top - bottom) * py / height);
            // Each direction gets its own fit, since the inverse of a cubic is in general not a
            // cubic. Going there and back is therefore only approximate.
            x.push_back({ latitude, longitude, px });
            y.push_back({ latitude, longitude, py });
            lat.push_back({ px, py, latitude });
            lon.push_back({ px, py, longitude });
        }
    }
    int offset = 0;
    // This order fixes which block each cubic lands in and must match the linear case.
    for (const auto* samples : { &x, &y, &lat, &lon }) {
        const std::array<double, kTerms> c = FitCubic(*samples);
        for (int k = 0; k < kTerms; ++k)
            p[static_cast<std::size_t>(offset + k)] = c[static_cast<std::size_t>(k)];
        offset += kTerms;
    }
    return p;
}

} // namespace chartwriter
