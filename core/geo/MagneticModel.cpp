#include "core/geo/MagneticModel.h"

#include "core/text/NumberText.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxDegree = 12;
constexpr int kTerms = (kMaxDegree + 1) * (kMaxDegree + 2) / 2; // 91

// WGS84 in kilometres, and the geomagnetic reference radius.
constexpr double kSemiMajorAxisKm = 6378.137;
constexpr double kEccentricitySquared = 0.006694380004260592;
constexpr double kReferenceRadiusKm = 6371.2;

// One degree, in radians.
constexpr double kDegree = std::numbers::pi / 180.0;

int TermIndex(int n, int m)
{
    return n * (n + 1) / 2 + m;
}

// One value per degree n and order m, at TermIndex(n, m).
using TermArray = std::array<double, kTerms>;

// Main-field coefficients and their secular variation, nT and nT per year.
struct MagneticModel {
    double epoch = 0.0;
    TermArray g {};
    TermArray h {};
    TermArray dg {};
    TermArray dh {};
};

// The numbers at the start of a line, as the model's own software reads
// them: blanks, tabs and CRs between them, a minus, decimals, exponents,
// infinity and nan. Returns how many were read before the first that is
// not a number or lies beyond a double.
int ReadNumbers(std::string_view line, double* values, int count)
{
    constexpr NumberGrammar kCoefficient { " \t\r", false, true, true, true };
    int read = 0;
    while (read < count) {
        const NumberRead number = ReadNumber(line, kCoefficient, values[read]);
        if (!number || !number.inRange)
            break;
        ++read;
        line.remove_prefix(number.length);
    }
    return read;
}

// Line 1: epoch and model name. Then "n m g h dg dh" lines up to the first
// one starting with "9999" or the end of the file. Lines outside
// 1 <= n <= 12, 0 <= m <= n, or not holding six numbers, are skipped.
bool ReadModel(std::ifstream& file, MagneticModel& model)
{
    std::string line;
    double epoch;
    if (!std::getline(file, line) || ReadNumbers(line, &epoch, 1) != 1 || !std::isfinite(epoch))
        return false;
    model.epoch = epoch;
    int coefficients = 0;
    while (std::getline(file, line)) {
        if (line.compare(0, 4, "9999") == 0)
            break;
        double fields[6];
        if (ReadNumbers(line, fields, 6) != 6)
            continue;
        if (!(fields[0] >= 1 && fields[0] <= kMaxDegree && fields[1] >= 0 && fields[1] <= fields[0]))
            continue;
        const int n = static_cast<int>(fields[0]);
        const int m = static_cast<int>(fields[1]);
        if (n != fields[0] || m != fields[1])
            continue;
        const int index = TermIndex(n, m);
        model.g[index] = fields[2];
        model.h[index] = fields[3];
        model.dg[index] = fields[4];
        model.dh[index] = fields[5];
        ++coefficients;
    }
    return coefficients > 0;
}

// The calendar year plus the fraction of the year before the day, as the
// model's software counts it (the time of day is not used).
double DecimalYear(double secondsSince1970)
{
    using namespace std::chrono;
    const sys_days day { days { static_cast<int>(std::floor(secondsSince1970 / 86400.0)) } };
    const year_month_day date { day };
    const sys_days newYear { date.year() / January / 1 };
    const double daysInYear = date.year().is_leap() ? 366.0 : 365.0;
    return static_cast<int>(date.year()) + (day - newYear).count() / daysInYear;
}

struct SphericalPosition {
    double radiusKm;
    double latitude; // geocentric, degrees
    double longitude;
};

SphericalPosition GeodeticToSpherical(double latitude, double longitude, double heightKm)
{
    const double cosLat = std::cos(latitude * kDegree);
    const double sinLat = std::sin(latitude * kDegree);
    const double rc = kSemiMajorAxisKm / std::sqrt(1.0 - kEccentricitySquared * sinLat * sinLat);
    const double xp = (rc + heightKm) * cosLat;
    const double zp = (rc * (1.0 - kEccentricitySquared) + heightKm) * sinLat;
    const double r = std::sqrt(xp * xp + zp * zp);
    return { r, std::asin(zp / r) / kDegree, longitude };
}

// Schmidt semi-normalised associated Legendre functions of sin(geocentric
// latitude) and their derivatives with respect to latitude, by the
// low-degree recursion.
void LegendreFunctions(double x, TermArray& p, TermArray& dp)
{
    p[0] = 1.0;
    dp[0] = 0.0;
    const double z = std::sqrt((1.0 - x) * (1.0 + x));
    for (int n = 1; n <= kMaxDegree; ++n) {
        for (int m = 0; m <= n; ++m) {
            const int index = TermIndex(n, m);
            if (n == m) {
                const int index1 = TermIndex(n - 1, m - 1);
                p[index] = z * p[index1];
                dp[index] = z * dp[index1] + x * p[index1];
            } else if (n == 1 && m == 0) {
                const int index1 = TermIndex(n - 1, m);
                p[index] = x * p[index1];
                dp[index] = x * dp[index1] - z * p[index1];
            } else {
                const int index2 = TermIndex(n - 1, m);
                if (m > n - 2) {
                    p[index] = x * p[index2];
                    dp[index] = x * dp[index2] - z * p[index2];
                } else {
                    const int index1 = TermIndex(n - 2, m);
                    const double k = static_cast<double>((n - 1) * (n - 1) - m * m)
                        / static_cast<double>((2 * n - 1) * (2 * n - 3));
                    p[index] = x * p[index2] - k * p[index1];
                    dp[index] = x * dp[index2] - z * p[index2] - k * dp[index1];
                }
            }
        }
    }

    TermArray norm {};
    norm[0] = 1.0;
    for (int n = 1; n <= kMaxDegree; ++n) {
        norm[TermIndex(n, 0)] = norm[TermIndex(n - 1, 0)] * (2 * n - 1) / static_cast<double>(n);
        for (int m = 1; m <= n; ++m) {
            norm[TermIndex(n, m)] = norm[TermIndex(n, m - 1)]
                * std::sqrt(static_cast<double>((n - m + 1) * (m == 1 ? 2 : 1)) / static_cast<double>(n + m));
        }
    }
    for (int n = 1; n <= kMaxDegree; ++n) {
        for (int m = 0; m <= n; ++m) {
            const int index = TermIndex(n, m);
            p[index] *= norm[index];
            dp[index] = -dp[index] * norm[index];
        }
    }
}

// The east component at a pole, where the usual sum divides by cos(latitude).
double PolarEastComponent(const MagneticModel& model, const std::array<double, kMaxDegree + 1>& radiusPower,
    double sinLatitude, double cosLongitude, double sinLongitude)
{
    std::array<double, kMaxDegree + 1> p {};
    p[0] = 1.0;
    double norm1 = 1.0;
    double east = 0.0;
    for (int n = 1; n <= kMaxDegree; ++n) {
        const int index = TermIndex(n, 1);
        const double norm2 = norm1 * (2 * n - 1) / static_cast<double>(n);
        const double norm3 = norm2 * std::sqrt(static_cast<double>(n * 2) / static_cast<double>(n + 1));
        norm1 = norm2;
        if (n == 1) {
            p[n] = p[n - 1];
        } else {
            const double k
                = static_cast<double>((n - 1) * (n - 1) - 1) / static_cast<double>((2 * n - 1) * (2 * n - 3));
            p[n] = sinLatitude * p[n - 1] - k * p[n - 2];
        }
        east += radiusPower[n] * (model.g[index] * sinLongitude - model.h[index] * cosLongitude) * p[n] * norm3;
    }
    return east;
}

float Declination(const MagneticModel& model, double latitude, double longitude, double heightKm)
{
    const SphericalPosition spherical = GeodeticToSpherical(latitude, longitude, heightKm);

    std::array<double, kMaxDegree + 1> radiusPower {};
    radiusPower[0] = std::pow(kReferenceRadiusKm / spherical.radiusKm, 2);
    for (int n = 1; n <= kMaxDegree; ++n)
        radiusPower[n] = radiusPower[n - 1] * (kReferenceRadiusKm / spherical.radiusKm);
    std::array<double, kMaxDegree + 1> cosM {};
    std::array<double, kMaxDegree + 1> sinM {};
    const double cosLambda = std::cos(spherical.longitude * kDegree);
    const double sinLambda = std::sin(spherical.longitude * kDegree);
    cosM[0] = 1.0;
    cosM[1] = cosLambda;
    sinM[1] = sinLambda;
    for (int m = 2; m <= kMaxDegree; ++m) {
        cosM[m] = cosM[m - 1] * cosLambda - sinM[m - 1] * sinLambda;
        sinM[m] = cosM[m - 1] * sinLambda + sinM[m - 1] * cosLambda;
    }

    const double sinPhi = std::sin(spherical.latitude * kDegree);
    TermArray p {};
    TermArray dp {};
    LegendreFunctions(sinPhi, p, dp);

    double north = 0.0, east = 0.0, down = 0.0;
    for (int n = 1; n <= kMaxDegree; ++n) {
        for (int m = 0; m <= n; ++m) {
            const int index = TermIndex(n, m);
            const double cosTerm = model.g[index] * cosM[m] + model.h[index] * sinM[m];
            down -= radiusPower[n] * cosTerm * (n + 1) * p[index];
            east += radiusPower[n] * (model.g[index] * sinM[m] - model.h[index] * cosM[m]) * m * p[index];
            north -= radiusPower[n] * cosTerm * dp[index];
        }
    }
    const double cosPhi = std::cos(spherical.latitude * kDegree);
    if (std::fabs(cosPhi) > 1.0e-10)
        east /= cosPhi;
    else
        east = PolarEastComponent(model, radiusPower, sinPhi, cosLambda, sinLambda);

    // Rotate from the geocentric to the geodetic frame.
    const double psi = (spherical.latitude - latitude) * kDegree;
    const double geodeticNorth = north * std::cos(psi) - down * std::sin(psi);
    return static_cast<float>(std::atan2(east, geodeticNorth) / kDegree);
}

} // namespace

std::optional<float> CalcMagneticVariation(
    double latitude, double longitude, double heightMetres, double secondsSince1970, const std::string& coefficientFile)
{
    // About 28,500 years either side of 1970, inside the calendar's range.
    constexpr double kTimeLimit = 9.0e11;
    if (!(std::fabs(latitude) <= 90.0) || !std::isfinite(longitude) || !std::isfinite(heightMetres)
        || !(std::fabs(secondsSince1970) < kTimeLimit)) {
        std::fputs("\nInvalid position or time for the magnetic model\n", stdout);
        return std::nullopt;
    }
    std::ifstream file(coefficientFile);
    if (!file) {
        std::fputs("\nError opening coefficient file\n", stdout);
        return std::nullopt;
    }
    MagneticModel model;
    if (!ReadModel(file, model)) {
        std::fputs("\nError reading coefficient file\n", stdout);
        return std::nullopt;
    }

    const double years = DecimalYear(secondsSince1970) - model.epoch;
    MagneticModel atDate = model;
    for (int index = 1; index < kTerms; ++index) {
        atDate.g[index] = model.g[index] + years * model.dg[index];
        atDate.h[index] = model.h[index] + years * model.dh[index];
    }
    return Declination(atDate, latitude, longitude, heightMetres / 1000.0);
}
