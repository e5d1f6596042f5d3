#include "charts/drawing/DrawingHelpers.h"
#include "core/geo/NoValue.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "tests/instruments/ownship/ChartViewFixture.h"

#include <GeographicLib/Geodesic.hpp>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ostrel::test::ChartViewFixture;

// 1024 x 1024 pixels over 0.2 x 0.2 degrees around 52 N 4 E: the own ship
// at 52 N 4 E sits on chart pixel (512, 512), shown at (200, 200) of a
// 400 x 400 view.
constexpr int kChartPixels = 1024;
constexpr double kDegreesPerPixel = 0.2 / kChartPixels;
constexpr int kView = 400;
constexpr double kShipX = 200.0;
constexpr double kShipY = 200.0;

class OwnShipDrawTest : public ::testing::Test {
protected:
    OwnShipDrawTest()
        : m_view({ 51.9, 52.1, 3.9, 4.1 }, kChartPixels, kChartPixels)
    {
        m_view.ShowAt(512.0, 512.0, kShipX, kShipY, kView, kView);
        OwnShipSettings() = COwnShipSettings {}; // no rings, whatever a case before set
        COverlayGPSPosition& ship = OwnShip();
        ship.SetPosition(52.0, 4.0);
        ship.fixType = CDataGPSPosition::kGPSFix;
        ship.SetCourseSpeed(90.0f, 6.0f);
        ship.SelectSource(false);
    }

    // Projects (unless told to keep the last shape) and draws the own ship
    // into a white image of the view.
    QImage Draw(bool project = true)
    {
        if (project)
            OwnShip().Project(m_shape, m_view.Georef());
        QImage image(kView, kView, QImage::Format_ARGB32);
        image.fill(Qt::white);
        if (m_shape.Project(m_view.Transform())) {
            QPainter painter(&image);
            OwnShip().Draw(painter, m_view, m_shape);
        }
        return image;
    }

    ChartViewFixture m_view;
    ScreenShape m_shape;
};

bool IsRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

bool IsGrey(QRgb pixel)
{
    return qRed(pixel) < 200 && std::abs(qRed(pixel) - qGreen(pixel)) < 8 && std::abs(qRed(pixel) - qBlue(pixel)) < 8;
}

// Whether a red pixel lies within a pixel of (x, y).
bool RedNear(const QImage& image, double x, double y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (IsRed(image.pixel(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy)))
                return true;
    return false;
}

TEST_F(OwnShipDrawTest, CourseVectorRingsAndIcon)
{
    OwnShipSettings().vectorScale = 5.0f;
    OwnShipSettings().numRangeRings = 2;
    OwnShipSettings().rangeRingRadius = 1.0f / 60.0f; // a nautical mile of latitude
    const QImage image = Draw();

    // The vector ends 5 minutes at 6 kn ahead: 5 x 30.8667 x 6 m east.
    double metresPerDegree = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(52.0, 3.995, 52.0, 4.005, metresPerDegree);
    metresPerDegree /= 0.01;
    const double vectorPixels = 5.0 * 1852.0 / 60.0 * 6.0 / metresPerDegree / kDegreesPerPixel;
    ASSERT_EQ(m_shape.worldPoints.size(), 3u);
    EXPECT_NEAR(m_shape.worldPoints[1].x - m_shape.worldPoints[0].x, vectorPixels, 0.5);
    EXPECT_NEAR(m_shape.worldPoints[1].y, m_shape.worldPoints[0].y, 0.5);
    const double ringPixels = 1.0 / 60.0 / kDegreesPerPixel;
    EXPECT_NEAR(m_shape.worldPoints[2].x - m_shape.worldPoints[0].x, ringPixels, 0.01);

    EXPECT_TRUE(RedNear(image, kShipX + vectorPixels * 0.75, kShipY)) << "the vector";
    EXPECT_TRUE(RedNear(image, kShipX + vectorPixels - 3.5, kShipY - 3.5)) << "a barb";
    EXPECT_FALSE(RedNear(image, kShipX + vectorPixels + 4, kShipY)) << "nothing beyond the end";
    for (const double radius : { ringPixels, 2 * ringPixels }) {
        EXPECT_TRUE(RedNear(image, kShipX, kShipY - radius)) << radius;
        EXPECT_TRUE(RedNear(image, kShipX - radius, kShipY)) << radius;
    }
    const double diagonal = 3 * ringPixels / std::sqrt(2.0);
    EXPECT_FALSE(RedNear(image, kShipX + diagonal, kShipY + diagonal)) << "two rings only";
    // The icon's ring, 11 px around the position, in the symbol colour.
    EXPECT_TRUE(IsRed(image.pixel(static_cast<int>(kShipX), static_cast<int>(kShipY - 11))));
    EXPECT_TRUE(IsRed(image.pixel(static_cast<int>(kShipX - 11), static_cast<int>(kShipY))));
}

TEST_F(OwnShipDrawTest, GreyIconWithoutFixAndNoVectorWhenSlow)
{
    OwnShip().fixType = CDataGPSPosition::kNoFix;
    OwnShip().SetCourseSpeed(90.0f, 0.2f);
    OwnShip().SelectSource(false);
    const QImage image = Draw();
    EXPECT_TRUE(IsGrey(image.pixel(static_cast<int>(kShipX), static_cast<int>(kShipY - 11))));
    EXPECT_FALSE(RedNear(image, kShipX + 30, kShipY));
    EXPECT_EQ(m_shape.worldPoints[1].x, m_shape.worldPoints[0].x) << "no vector end";
    EXPECT_EQ(m_shape.worldPoints[2].x, m_shape.worldPoints[0].x) << "no rings";
}

// A lost fix (the connection closed, the watchdog fired) leaves a grey
// boat, and no course vector from it, whenever its shape was projected.
TEST_F(OwnShipDrawTest, NoCourseVectorWithoutAFix)
{
    OwnShipSettings().vectorScale = 5.0f;
    OwnShipSettings().numRangeRings = 0;
    for (const bool projectedWithFix : { false, true }) {
        SCOPED_TRACE(projectedWithFix ? "shape projected while the fix lasted" : "shape projected without a fix");
        COverlayGPSPosition& ship = OwnShip();
        ship.fixType = CDataGPSPosition::kGPSFix;
        ship.SetCourseSpeed(90.0f, 6.0f);
        ship.SelectSource(false);
        if (projectedWithFix) {
            ASSERT_TRUE(RedNear(Draw(), kShipX + 30, kShipY)) << "the vector while the fix lasts";
        }
        ship.fixType = CDataGPSPosition::kNoFix;
        const QImage image = Draw(!projectedWithFix);
        EXPECT_TRUE(IsGrey(image.pixel(static_cast<int>(kShipX), static_cast<int>(kShipY - 11))));
        EXPECT_FALSE(RedNear(image, kShipX + 30, kShipY)) << "no course vector";
    }
}

TEST_F(OwnShipDrawTest, TheHeadingTriangleTurnsWithTheChart)
{
    COverlayGPSPosition& ship = OwnShip();
    ship.SetCourseSpeed(90.0f, 0.0f);
    ship.DampHeading(0.0f, 10.0, 1.0f);
    ship.SelectSource(false);
    ASSERT_EQ(ship.source, CDataSpeedDirection::kCompassHeading);
    // North up: the triangle stands on the icon's rim, 15 px above the
    // position, its apex 16 px further.
    QImage image = Draw();
    EXPECT_TRUE(IsRed(image.pixel(static_cast<int>(kShipX), static_cast<int>(kShipY - 24))));
    EXPECT_FALSE(IsRed(image.pixel(static_cast<int>(kShipX + 24), static_cast<int>(kShipY))));
    // North to the right: the same heading points right.
    m_view.northRight = true;
    image = Draw();
    EXPECT_TRUE(IsRed(image.pixel(static_cast<int>(kShipX + 24), static_cast<int>(kShipY))));
    EXPECT_FALSE(IsRed(image.pixel(static_cast<int>(kShipX), static_cast<int>(kShipY - 24))));
}

TEST_F(OwnShipDrawTest, IconsFollowTheColourAndThePixelRatio)
{
    OwnShip().SetColor(QColor(0, 0, 255));
    QImage image = Draw();
    const QRgb ring = image.pixel(static_cast<int>(kShipX), static_cast<int>(kShipY - 11));
    EXPECT_GT(qBlue(ring), 200);
    EXPECT_LT(qRed(ring), 80);

    // On a screen of ratio 2 the view paints in device pixels: the icon of
    // twice the pixels, its ring twice as far out.
    SetDevicePixelRatio(2.0);
    image = Draw();
    EXPECT_GT(qBlue(image.pixel(static_cast<int>(kShipX), static_cast<int>(kShipY - 22))), 200);
    EXPECT_EQ(image.pixel(static_cast<int>(kShipX), static_cast<int>(kShipY - 31)), qRgb(255, 255, 255));
    SetDevicePixelRatio(1.0);
}

TEST_F(OwnShipDrawTest, NoPositionProjectsNothing)
{
    struct Case {
        double latitude, longitude;
    };
    for (const Case& c : { Case { 0.0, 0.0 }, Case { kNoCoordinate, kNoCoordinate }, Case { 10.0, 10.0 } }) {
        OwnShip().SetPosition(c.latitude, c.longitude);
        const QImage image = Draw();
        EXPECT_TRUE(m_shape.worldPoints.empty() || !m_shape.Project(m_view.Transform())) << c.latitude;
        for (int y = 0; y < kView; y += 4)
            for (int x = 0; x < kView; x += 4)
                ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << c.latitude;
    }
}

} // namespace
