/*
 * Compares the magnetic variation calculated from a coefficient file with a second evaluation
 * written here, with rough published declinations, and with results from altered files. The
 * built-in file feeds both the tested function and ReferenceModel, so a difference between them
 * comes from the arithmetic and not from the data. The function takes heights in metres, the
 * reference in kilometres, and both take time as UTC seconds since 1970. Tests that need other
 * coefficients write a file under the test home and pass its path.
 */
#include "core/geo/MagneticModel.h"

#include "platform/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WriteFile;

constexpr double kRad = std::numbers::pi / 180;

// Seconds since 1970 for a UTC date. The tm structure counts years from 1900 and months from 0, so
// January 2025 is stored as 125 and 0. timegm reads it as UTC; mktime would shift the result by
// the machine's time zone.
double SecondsAt(int year, int month, int day, int hour = 0)
{
    std::tm date {};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = hour;
    return static_cast<double>(timegm(&date));
}

std::string ModelFile()
{
    return GetBuiltinPath("WMM_COF", "txt");
}

// A second, plain evaluation of the model: the potential summed with the
// standard library's associated Legendre functions, differentiated
// numerically, and rotated to the ellipsoid's north, east and down.
class ReferenceModel {
public:
    explicit ReferenceModel(const std::string& text)
    {
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line);
        std::istringstream(line) >> m_epoch;
        // A line starting with 9999 ends the model; without one, reading runs to the end of the
        // file.
        while (std::getline(lines, line) && line.rfind("9999", 0) != 0) {
            int n, m;
            double g, h, dg, dh;
            if (std::istringstream(line) >> n >> m >> g >> h >> dg >> dh)
                m_terms.push_back({ n, m, g, h, dg, dh });
        }
    }

    double Declination(double latitude, double longitude, double heightKm, double seconds) const
    {
        const std::time_t time = static_cast<std::time_t>(seconds);
        std::tm date;
        gmtime_r(&time, &date);
        const int year = date.tm_year + 1900;
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // The date as a decimal year, less the epoch. tm_yday starts at 0, so 1 January at the
        // epoch gives exactly 0, and 12 December 2026 gives 1 + 345 / 365, about 1.945. The hour
        // is ignored.
        const double years = year + date.tm_yday / (leap ? 366.0 : 365.0) - m_epoch;

        const double a = 6378.137;
        const double e2 = 0.006694380004260592;
        // The harmonics need geocentric coordinates. The geodetic latitude and height become a
        // distance p from the axis and z from the equatorial plane, and from these come the radius
        // r and the geocentric latitude phiC.
        const double phi = latitude * kRad;
        const double rc = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
        const double p = (rc + heightKm) * std::cos(phi);
        const double z = (rc * (1 - e2) + heightKm) * std::sin(phi);
        const double r = std::hypot(p, z);
        const double phiC = std::atan2(z, p);
        const double lambda = longitude * kRad;

        // Central differences: the angles step by a millionth of a radian, the radius by 1e-3 km,
        // which is one metre.
        const double step = 1e-6;
        const double dVdPhi
            = (Potential(r, phiC + step, lambda, years) - Potential(r, phiC - step, lambda, years)) / (2 * step);
        const double dVdLambda
            = (Potential(r, phiC, lambda + step, years) - Potential(r, phiC, lambda - step, years)) / (2 * step);
        const double dVdR
            = (Potential(r + 1e-3, phiC, lambda, years) - Potential(r - 1e-3, phiC, lambda, years)) / (2 * 1e-3);
        // The field is minus the gradient of the potential. Down points against r, so its two
        // minus signs cancel. East divides by the cosine of the latitude, which makes this
        // reference unusable at the poles.
        const double north = -dVdPhi / r;
        const double east = -dVdLambda / (r * std::cos(phiC));
        const double down = dVdR;
        // The angle between geocentric and geodetic north, about -0.19 degrees at latitude 45. The
        // rotation lies in the meridian plane, so east stays as it is.
        const double psi = phiC - phi;
        return std::atan2(east, north * std::cos(psi) - down * std::sin(psi)) / kRad;
    }

private:
    // One row of the file: degree n, order m, the two coefficients at the epoch, and their change
    // per year.
    struct Term {
        int n, m;
        double g, h, dg, dh;
    };

    double Potential(double r, double phiC, double lambda, double years) const
    {
        // The model's own reference radius in kilometres, which is not the ellipsoid's 6378.137;
        // the coefficients are only valid with it.
        const double reference = 6371.2;
        double sum = 0;
        for (const Term& t : m_terms) {
            // Schmidt semi-normalisation, sqrt(2 (n - m)! / (n + m)!) for orders above 0, with
            // tgamma(k + 1) as k!. Degree 2, order 1 gives sqrt(2 / 6), about 0.577.
            // std::assoc_legendre leaves out the alternating sign (-1)^m, so no correction for it
            // is needed.
            double norm = 1;
            if (t.m > 0)
                norm = std::sqrt(2 * std::tgamma(t.n - t.m + 1) / std::tgamma(t.n + t.m + 1));
            const double legendre = norm * std::assoc_legendre(t.n, t.m, std::sin(phiC));
            const double g = t.g + years * t.dg;
            const double h = t.h + years * t.dh;
            sum += std::pow(reference / r, t.n + 1) * (g * std::cos(t.m * lambda) + h * std::sin(t.m * lambda))
                * legendre;
        }
        return reference * sum;
    }

    double m_epoch = 0;
    std::vector<Term> m_terms;
};

TEST(MagneticModelTest, CarriesTheWmm2025Coefficients)
{
    const std::string text = ReadFile(ModelFile());
    EXPECT_EQ(text.find("2025.0"), 4u) << "epoch 2025.0 first on the first line";
    EXPECT_NE(text.find("WMM-2025"), std::string::npos);
}

TEST(MagneticModelTest, AgreesWithAPlainEvaluation)
{
    const ReferenceModel reference(ReadFile(ModelFile()));
    const double times[] = { SecondsAt(2025, 1, 1), SecondsAt(2026, 12, 12, 9), SecondsAt(2029, 12, 31) };
    const double heights[] = { 0.0, 100.0, 5000.0 };
    // Eleven latitudes from -85 to 85, the equator among them, stay clear of the poles where the
    // reference divides by nearly zero.
    for (double latitude = -85; latitude <= 85; latitude += 17) {
        for (double longitude = -180; longitude < 180; longitude += 45) {
            // Height and time are taken in pairs, not in every combination.
            for (int i = 0; i < 3; ++i) {
                const std::optional<float> variation
                    = CalcMagneticVariation(latitude, longitude, heights[i], times[i], ModelFile());
                ASSERT_TRUE(variation.has_value());
                EXPECT_NEAR(*variation, reference.Declination(latitude, longitude, heights[i] / 1000, times[i]), 1e-3)
                    << latitude << "," << longitude << " at " << times[i];
            }
        }
    }
}

TEST(MagneticModelTest, KnownPlaces)
{
    // Rough published declinations for 2025, as a check on signs and scale.
    struct Case {
        double lat, lon, declination, tolerance;
    };
    // East is positive. The tolerance is narrow enough to catch a wrong sign even for London,
    // where -1 would miss by 2.
    const Case cases[] = {
        { 51.5, -0.13, 1.0, 1.5 }, // London: about 1 degree east
        { 40.7, -74.0, -12.8, 1.5 }, // New York: about 13 degrees west
        { -33.9, 151.2, 12.9, 1.5 }, // Sydney: about 13 degrees east
        { -41.3, 174.8, 22.9, 1.5 }, // Wellington: about 23 degrees east
    };
    for (const Case& c : cases) {
        const std::optional<float> variation
            = CalcMagneticVariation(c.lat, c.lon, 0, SecondsAt(2025, 6, 1), ModelFile());
        ASSERT_TRUE(variation.has_value());
        EXPECT_NEAR(*variation, c.declination, c.tolerance) << c.lat << "," << c.lon;
    }
}

TEST(MagneticModelTest, AtTheEpochTheSecularVariationIsNotUsed)
{
    // The same model with every secular variation multiplied by 1000.
    std::istringstream lines(ReadFile(ModelFile()));
    std::string line, changed;
    std::getline(lines, line);
    changed = line + "\n";
    while (std::getline(lines, line)) {
        int n, m;
        double g, h, dg, dh;
        if (line.rfind("9999", 0) != 0 && (std::istringstream(line) >> n >> m >> g >> h >> dg >> dh)) {
            char row[120];
            std::snprintf(row, sizeof row, "%3d%3d%10.1f%10.1f%12.1f%10.1f", n, m, g, h, dg * 1000, dh * 1000);
            changed += row;
        } else {
            // The 9999 line and rows that do not parse are copied unchanged, so the altered file
            // ends where the original does.
            changed += line;
        }
        changed += "\n";
    }
    const std::string path = TestHome() + "/fast_secular.txt";
    WriteFile(path, changed);

    const double epoch = SecondsAt(2025, 1, 1, 18); // the time of day does not count
    const double later = SecondsAt(2026, 1, 1);
    for (const auto& [lat, lon] : { std::pair { 51.5, -0.13 }, { -33.9, 151.2 }, { 0.0, 0.0 } }) {
        // Zero years since the epoch cancel the secular terms, so even values a thousand times too
        // large must give exactly the same result.
        EXPECT_EQ(CalcMagneticVariation(lat, lon, 100, epoch, path),
            CalcMagneticVariation(lat, lon, 100, epoch, ModelFile()));
        // A year later the files must disagree clearly. This shows that the altered file is really
        // read; otherwise the equality above would prove nothing.
        EXPECT_GT(std::fabs(*CalcMagneticVariation(lat, lon, 100, later, path)
                      - *CalcMagneticVariation(lat, lon, 100, later, ModelFile())),
            1.0f);
    }
}

TEST(MagneticModelTest, PolesGiveFiniteValuesContinuousWithTheirSurroundings)
{
    const double time = SecondsAt(2026, 3, 1);
    for (const double latitude : { 90.0, -90.0 }) {
        for (const double longitude : { -120.0, 0.0, 45.0 }) {
            const std::optional<float> atPole = CalcMagneticVariation(latitude, longitude, 100, time, ModelFile());
            ASSERT_TRUE(atPole.has_value());
            EXPECT_TRUE(std::isfinite(*atPole));
            // A point 0.00001 degrees from the pole, about 1.1 m away, supplies the value to match
            // on the same meridian.
            const double nearby = latitude > 0 ? 89.99999 : -89.99999;
            const std::optional<float> close = CalcMagneticVariation(nearby, longitude, 100, time, ModelFile());
            EXPECT_NEAR(*atPole, *close, 0.01) << latitude << "," << longitude;
        }
    }
}

TEST(MagneticModelTest, MissingOrUnusableFilesAreFailures)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CalcMagneticVariation(50, 0, 100, SecondsAt(2025, 6, 1), TestHome() + "/none.txt").has_value());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nError opening coefficient file\n");

    const std::string path = TestHome() + "/model.txt";
    // In turn: an empty file, a header without terms, a first line without an epoch, and a model
    // closed by 9999 before its only term.
    for (const std::string& contents :
        { std::string(), std::string("2025.0 WMM-2025\n"), std::string("garbage\n1 0 -29351.8 0.0 12.0 0.0\n"),
            std::string("2025.0 WMM-2025\n9999\n1 0 -29351.8 0.0 12.0 0.0\n") }) {
        WriteFile(path, contents);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(CalcMagneticVariation(50, 0, 100, SecondsAt(2025, 6, 1), path).has_value()) << contents;
        // Ends the capture in each pass, because GoogleTest allows only one capture of stdout at a
        // time.
        testing::internal::GetCapturedStdout();
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CalcMagneticVariation(std::nan(""), 0, 100, SecondsAt(2025, 6, 1), ModelFile()).has_value());
    EXPECT_FALSE(CalcMagneticVariation(50, 0, 100, 1e300, ModelFile()).has_value());
    EXPECT_FALSE(CalcMagneticVariation(91, 0, 100, 0, ModelFile()).has_value());
    testing::internal::GetCapturedStdout();
}

TEST(MagneticModelTest, SkipsLinesOutsideTheModelsDegreesAndOrders)
{
    const std::string header = "    2025.0            WMM-2025     11/13/2024\n";
    const std::string dipole = "  1  0  -29351.8       0.0      12.0       0.0\n"
                               "  1  1   -1410.8    4545.4       9.7     -21.5\n";
    const std::string path = TestHome() + "/dipole.txt";
    WriteFile(path, header + dipole);
    const double time = SecondsAt(2025, 1, 1);
    const std::optional<float> plain = CalcMagneticVariation(45, 10, 0, time, path);
    ASSERT_TRUE(plain.has_value()) << "no 9999 line: reading stops at the end of the file";

    // Every added row must be ignored. The line of nines starts with 9999 and so ends the model,
    // which keeps the well-formed degree 2 row after it from counting.
    WriteFile(path,
        header + dipole
            + "  1  2     500.0     500.0       0.0       0.0\n" // order above degree
              " 13  0     500.0       0.0       0.0       0.0\n" // degree above 12
              "  0  0     500.0       0.0       0.0       0.0\n"
              " -1  0     500.0       0.0       0.0       0.0\n"
              "  2 -1     500.0       0.0       0.0       0.0\n"
              " 12 13       1.0       1.0       1.0       1.0\n"
              " 40  2       1.0       1.0       1.0       1.0\n"
              "  2  1     500.0\n" // too few numbers
              "  1.5  1   500.0 0 0 0\n" // not whole
              "  a  b  c  d  e  f\n"
            + std::string(300, '7') + "\n" + "999999999999999999999999999999999999999999999999\n"
            + "  2  0     500.0       0.0       0.0       0.0\n");
    // An exact comparison, since a single accepted row could shift the result by only a little.
    EXPECT_EQ(CalcMagneticVariation(45, 10, 0, time, path), plain);
}

} // namespace
