/*
 * Converts between latitude and longitude and grid metres with power series around the central
 * meridian, and moves positions between datums through Cartesian coordinates. A datum shift runs
 * geodetic to Cartesian, Helmert, then back to geodetic on the target ellipsoid. Both Cartesian
 * conversions use the nu stored in the ellipsoid, so SetEllipsoidLatitude has to come before them
 * for the latitude in question. The projections work out their own nu and ignore the stored one.
 */
#include "core/geo/TransverseMercator.h"

#include <cmath>

namespace {

// The inverse projection's latitude converges in a few steps; the bound
// stops it on inputs so large that 1e-7 m is below their precision.
constexpr int kMaxArcIterations = 100;

} // namespace

void SetEllipsoidLatitude(Ellipsoid& ellipsoid, double latitude)
{
    const double s = std::sin(latitude * kRadiansPerDegree);
    ellipsoid.nu = ellipsoid.a / std::sqrt(1 - ellipsoid.e2 * s * s);
}

// Distance along the meridian from phi0 to phi, both in radians, as a series in n. It is 0 at phi0
// and negative south of it. The caller passes the semi-minor axis already multiplied by the
// central scale.
double MeridionalArc(double bF0, double n, double phi0, double phi)
{
    const double n2 = n * n;
    const double n3 = n2 * n;
    const double d = phi - phi0;
    const double s = phi + phi0;
    return bF0
        * ((1 + n + 1.25 * n2 + 1.25 * n3) * d - (3 * n + 3 * n2 + 2.625 * n3) * std::sin(d) * std::cos(s)
            + (1.875 * n2 + 1.875 * n3) * std::sin(2 * d) * std::cos(2 * s)
            - (35.0 / 24.0) * n3 * std::sin(3 * d) * std::cos(3 * s));
}

void TransverseMercatorForward(
    const TMProjection& p, double latitude, double longitude, double& easting, double& northing)
{
    const double phi = latitude * kRadiansPerDegree;
    const double lambda = longitude * kRadiansPerDegree;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double cos3 = cosPhi * cosPhi * cosPhi;
    const double cos5 = cos3 * cosPhi * cosPhi;
    const double denominator = 1 - p.e2 * sinPhi * sinPhi;
    // F0 is folded into nu here and into rho through it, so every term below is already in grid
    // metres.
    const double nu = p.a * p.F0 / std::sqrt(denominator);
    const double rho = nu * (1 - p.e2) / denominator;
    const double eta2 = nu / rho - 1;
    const double M = MeridionalArc(p.b * p.F0, p.n, p.phi0, phi);
    const double t = std::tan(phi);
    const double t2 = t * t;
    const double t4 = t2 * t2;
    // A plain difference with no wrap at 180 degrees: near a meridian of 173, a point 8 degrees
    // east must come in as 181, not -179.
    const double P = lambda - p.lambda0;

    const double I = M + p.N0;
    const double II = nu / 2 * sinPhi * cosPhi;
    const double III = nu / 24 * sinPhi * cos3 * (5 - t2 + 9 * eta2);
    const double IIIA = nu / 720 * sinPhi * cos5 * (61 - 58 * t2 + t4);
    const double IV = nu * cosPhi;
    const double V = nu / 6 * cos3 * (nu / rho - t2);
    const double VI = nu / 120 * cos5 * (5 - 18 * t2 + t4 + 14 * eta2 - 58 * t2 * eta2);

    const double P2 = P * P;
    northing = I + II * P2 + III * P2 * P2 + IIIA * P2 * P2 * P2;
    easting = p.E0 + IV * P + V * P2 * P + VI * P2 * P2 * P;
}

void TransverseMercatorInverse(
    const TMProjection& p, double easting, double northing, double& latitude, double& longitude)
{
    const double aF0 = p.a * p.F0;
    const double bF0 = p.b * p.F0;
    // First guess treats the northing as an arc of radius aF0. Each pass then adds the remaining
    // arc error divided by that radius, until phi is the latitude on the central meridian with
    // this northing.
    double phi = (northing - p.N0) / aF0 + p.phi0;
    double M = MeridionalArc(bF0, p.n, p.phi0, phi);
    for (int i = 0; i < kMaxArcIterations; ++i) {
        phi = (northing - p.N0 - M) / aF0 + phi;
        M = MeridionalArc(bF0, p.n, p.phi0, phi);
        // Written as a negated comparison so that a NaN also ends the loop.
        if (!(std::fabs(northing - p.N0 - M) > 1e-7))
            break;
    }

    const double sinPhi = std::sin(phi);
    const double denominator = 1 - p.e2 * sinPhi * sinPhi;
    const double nu = aF0 / std::sqrt(denominator);
    const double rho = nu * (1 - p.e2) / denominator;
    const double eta2 = nu / rho - 1;
    const double t = std::tan(phi);
    const double t2 = t * t;
    const double t4 = t2 * t2;
    const double t6 = t4 * t2;
    const double sec = 1 / std::cos(phi);
    const double nu3 = nu * nu * nu;
    const double nu5 = nu3 * nu * nu;
    const double nu7 = nu5 * nu * nu;

    // The terms are taken at the latitude found above, not at the point's own. VII to IX pull the
    // latitude back for the distance from the meridian, and X to XIIA give the longitude. With D
    // at 0 the results are phi and lambda0.
    const double VII = t / (2 * rho * nu);
    const double VIII = t / (24 * rho * nu3) * (5 + 3 * t2 + eta2 - 9 * t2 * eta2);
    const double IX = t / (720 * rho * nu5) * (61 + 90 * t2 + 45 * t4);
    const double X = sec / nu;
    const double XI = sec / (6 * nu3) * (nu / rho + 2 * t2);
    const double XII = sec / (120 * nu5) * (5 + 28 * t2 + 24 * t4);
    const double XIIA = sec / (5040 * nu7) * (61 + 662 * t2 + 1320 * t4 + 720 * t6);

    const double D = easting - p.E0;
    const double D2 = D * D;
    const double D3 = D2 * D;
    const double D4 = D2 * D2;
    latitude = (phi - VII * D2 + VIII * D4 - IX * D4 * D2) * kDegreesPerRadian;
    longitude = (p.lambda0 + X * D - XI * D3 + XII * D4 * D - XIIA * D4 * D3) * kDegreesPerRadian;
}

void GeodeticToCartesian(const Ellipsoid& ellipsoid, double latitude, double longitude, double& x, double& y, double& z)
{
    const double phi = latitude * kRadiansPerDegree;
    const double lambda = longitude * kRadiansPerDegree;
    x = ellipsoid.nu * std::cos(phi) * std::cos(lambda);
    y = ellipsoid.nu * std::cos(phi) * std::sin(lambda);
    z = (1 - ellipsoid.e2) * ellipsoid.nu * std::sin(phi);
}

void CartesianToGeodetic(const Ellipsoid& ellipsoid, double x, double y, double z, double& latitude, double& longitude)
{
    const double p = std::hypot(x, y);
    // Exact for a point on the ellipsoid's surface. A shifted point usually lies a little off it,
    // so this only supplies the sine for the single refinement below. The height is dropped.
    const double phi1 = std::atan2(z, (1 - ellipsoid.e2) * p);
    latitude = std::atan2(z + ellipsoid.e2 * ellipsoid.nu * std::sin(phi1), p) * kDegreesPerRadian;
    longitude = std::atan2(y, x) * kDegreesPerRadian;
}

void HelmertTransform(const HelmertParams& h, double& x, double& y, double& z)
{
    // The rotations are linear small-angle terms, so a set with negated parameters undoes another
    // closely but not exactly. Results go to locals because each line needs all three old
    // coordinates.
    const double x1 = h.tx + h.scale * x - h.rz * y + h.ry * z;
    const double y1 = h.ty + h.rz * x + h.scale * y - h.rx * z;
    const double z1 = h.tz - h.ry * x + h.rx * y + h.scale * z;
    x = x1;
    y = y1;
    z = z1;
}
