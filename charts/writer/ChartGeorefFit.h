#pragma once

#include <array>

namespace chartwriter {

// A latitude/longitude box in degrees.
struct LatLonBox {
    double minLatitude = 0;
    double maxLatitude = 0;
    double minLongitude = 0;
    double maxLongitude = 0;
};

enum class Projection {
    Linear, // degrees proportional to pixels; the polynomials invert exactly
    Mercator, // cubic polynomials fitted to a Mercator image
};

// The four cubic polynomials (x, y from lat, lon; lat, lon from x, y) of an
// image of `width` x `height` pixels whose top-left corner is (maxLatitude,
// minLongitude) and bottom-right corner (minLatitude, maxLongitude).
std::array<double, 40> MakeChartPolynomials(const LatLonBox& box, int width, int height, Projection projection);

// Evaluates one cubic polynomial (10 coefficients) at (u, v).
double EvalCubic(const double* coefficients, double u, double v);

} // namespace chartwriter
