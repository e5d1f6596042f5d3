#pragma once

// The projection engine of the grid formats: transverse Mercator forward and
// inverse in the Ordnance Survey series form, the meridional arc, geodetic
// and Cartesian coordinates, and the seven-parameter Helmert datum shift.
// Latitudes and longitudes in degrees, lengths in metres.

constexpr double kRadiansPerDegree = 0.017453292519943278;
constexpr double kDegreesPerRadian = 57.29577951308238;

struct Ellipsoid {
    double a; // semi-major axis
    double b; // semi-minor axis
    double e2; // eccentricity squared, (a² - b²) / a²
    double n; // (a - b) / (a + b)
    double nu; // prime-vertical radius of curvature at the latitude last set
};

struct TMProjection : Ellipsoid {
    double N0; // false northing
    double E0; // false easting
    double F0; // central scale factor
    double phi0; // latitude of true origin, radians
    double lambda0; // longitude of true origin, radians
};

struct HelmertParams {
    double tx, ty, tz; // metres
    double rx, ry, rz; // radians
    double scale; // 1 + s
};

// Sets a, b, e², n, and nu to (a + b) / 2.
constexpr void InitEllipsoid(Ellipsoid& ellipsoid, double a, double b)
{
    ellipsoid.a = a;
    ellipsoid.b = b;
    ellipsoid.e2 = (a * a - b * b) / (a * a);
    ellipsoid.n = (a - b) / (a + b);
    ellipsoid.nu = (a + b) / 2;
}

constexpr Ellipsoid MakeEllipsoid(double a, double b)
{
    Ellipsoid ellipsoid {};
    InitEllipsoid(ellipsoid, a, b);
    return ellipsoid;
}

constexpr TMProjection MakeTMProjection(
    double a, double b, double N0, double E0, double F0, double phi0Degrees, double lambda0Degrees)
{
    TMProjection projection {};
    InitEllipsoid(projection, a, b);
    projection.N0 = N0;
    projection.E0 = E0;
    projection.F0 = F0;
    projection.phi0 = phi0Degrees * kRadiansPerDegree;
    projection.lambda0 = lambda0Degrees * kRadiansPerDegree;
    return projection;
}

// Rotations given in arcseconds.
constexpr HelmertParams MakeHelmert(
    double tx, double ty, double tz, double rxArcsec, double ryArcsec, double rzArcsec, double scale)
{
    constexpr double kRadiansPerArcsecond = kRadiansPerDegree / 3600.0;
    return { tx, ty, tz, rxArcsec * kRadiansPerArcsecond, ryArcsec * kRadiansPerArcsecond,
        rzArcsec * kRadiansPerArcsecond, scale };
}

// nu = a / sqrt(1 - e² sin²(latitude)).
void SetEllipsoidLatitude(Ellipsoid& ellipsoid, double latitude);

double MeridionalArc(double bF0, double n, double phi0, double phi);

void TransverseMercatorForward(
    const TMProjection& projection, double latitude, double longitude, double& easting, double& northing);
void TransverseMercatorInverse(
    const TMProjection& projection, double easting, double northing, double& latitude, double& longitude);

// Height 0, with the ellipsoid's current nu (set by SetEllipsoidLatitude).
void GeodeticToCartesian(
    const Ellipsoid& ellipsoid, double latitude, double longitude, double& x, double& y, double& z);
// One step, with the ellipsoid's current nu.
void CartesianToGeodetic(const Ellipsoid& ellipsoid, double x, double y, double z, double& latitude, double& longitude);

void HelmertTransform(const HelmertParams& params, double& x, double& y, double& z);

// The constant parameter sets.
inline constexpr Ellipsoid kWgs84Ellipsoid = MakeEllipsoid(6378137, 6356752.3141);

// Airy 1830; e², n and (a + b) / 2 as stored with the grid's definition.
inline constexpr TMProjection kBritishNationalGridProjection = [] {
    TMProjection projection = MakeTMProjection(6377563.396, 6356256.910, -100000, 400000, 0.9996012717, 49, -2);
    projection.e2 = 0.006670539761597337;
    projection.n = 0.0016732202503250534;
    projection.nu = 6366910.153;
    return projection;
}();

// Airy modified.
inline constexpr TMProjection kIrishGridProjection
    = MakeTMProjection(6377340.189, 6356034.447938534, 250000, 200000, 1.000035, 53.5, -8);
// GRS80.
inline constexpr TMProjection kNztmProjection
    = MakeTMProjection(6378137, 6356752.3141, 10000000, 1600000, 0.9996, 0, 173);
// WGS84; the central meridian is set per zone.
inline constexpr TMProjection kUtmProjection = MakeTMProjection(6378137, 6356752.3141, 0, 500000, 0.9996, 0, 0);

inline constexpr HelmertParams kWgs84ToOsgb36
    = MakeHelmert(-446.448, 125.157, -542.06, -0.1502, -0.247, -0.8421, 1.0000204894);
inline constexpr HelmertParams kOsgb36ToWgs84
    = MakeHelmert(446.448, -125.157, 542.06, 0.1502, 0.247, 0.8421, 0.9999795106);
inline constexpr HelmertParams kWgs84ToIrish = MakeHelmert(-482.53, 130.596, -564.557, 1.042, 0.214, 0.631, 0.99999185);
inline constexpr HelmertParams kIrishToWgs84
    = MakeHelmert(482.53, -130.596, 564.557, -1.042, -0.214, -0.631, 1.00000815);
