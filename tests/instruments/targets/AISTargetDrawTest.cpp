/*
 * Paints single AIS targets into a small white image and checks the pixels, then taps them and
 * checks the selection, the outline and the status text. A report goes in as a log line or a built
 * message and the stored target is looked up by its MMSI. ViewAround has to come before Draw and
 * Tap, which both use the view it makes. Draw leaves the projected shape in the fixture, where
 * tests can read it afterwards.
 */
#include "charts/drawing/DrawingHelpers.h"
#include "core/clock/ProgramClock.h"
#include "instruments/ownship/OwnShipSettings.h"
#include "instruments/targets/AISTargetManager.h"
#include "shell/StatusText.h"
#include "tests/instruments/ownship/ChartViewFixture.h"
#include "tests/instruments/ownship/OwnShipTestSupport.h"
#include "tests/instruments/targets/TargetTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

namespace {

using namespace ostrel::test;
using CNEMA_AIS::AISMessage;

constexpr int kView = 200;
constexpr double kCentre = 100.0;

// The reports of harlingen-ais.log: class A under way with heading 249,
// class B at 6.2 kn on 309 without a heading, class B at rest without one.
const char* const kClassALine = "!AIVDM,1,1,6,,15Q:RP002g0FSrtN`ucacojb0000,0,0*0B";
const char* const kClassBMovingLine = "!AIVDM,1,1,2,,B39k:bP0?`635IWWAS31;wP00000,0,0*48";
const char* const kClassBSlowLine = "!AIVDM,1,1,5,,B3`g`a@0086:A7WUfrp03wP00000,0,0*49";
constexpr std::uint32_t kClassA = 370320000;
constexpr std::uint32_t kClassBMoving = 211602090;
constexpr std::uint32_t kClassBSlow = 244050085;

// Starts inside out, so the first painted pixel sets all four sides. A blank image keeps the start
// values and gives a width of -1048576, which fails the size checks rather than passing as zero.
struct Bounds {
    int left = 1 << 20;
    int top = 1 << 20;
    int right = -1;
    int bottom = -1;
    // Both edges are painted pixels, hence the 1: columns 92 to 107 are 16 wide.
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// Counts whatever is not pure white, so it relies on the white fill in Draw.
Bounds PaintedBounds(const QImage& image)
{
    Bounds b;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// The limit of 60 separates the outline from the fill: the class B green (100, 200, 100) has a
// grey value of 150 and the engine green (0, 220, 0) one of 110, so neither counts.
int DarkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 60;
    return count;
}

// Dark pixels in column x from row y down to the first light one below a
// dark run.
int DarkRun(const QImage& image, int x, int y)
{
    // Light pixels above the run are skipped while this is 0. A column without dark pixels gives
    // 0, and a run that reaches the bottom edge ends with the image.
    int run = 0;
    for (; y < image.height(); ++y) {
        if (qGray(image.pixel(x, y)) < 60)
            ++run;
        else if (run > 0)
            break;
    }
    return run;
}

class AISTargetDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_testWallClock = NoonFirstOfJune2026();
        SetWallClockSource(TestWallClock);
        SetMonotonicClockSource(TestMonotonicClock);
        // The pixel checks expect white just beyond the triangle, where a vector would be painted.
        OwnShipSettings().showVector = false;
        SetStatusTextHandler([this](const std::string& text) { m_status = text; });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture and must be gone before the fixture is.
        SetStatusTextHandler(nullptr);
        SetWallClockSource(nullptr);
        SetMonotonicClockSource(nullptr);
    }

    static CAISTarget& Target(std::uint32_t mmsi) { return StoredTarget(mmsi); }

    // A chart of 0.2 degrees around the target, the target at the centre
    // of a 200 x 200 view.
    void ViewAround(const CAISTarget& target, bool northRight = false)
    {
        m_view
            = std::make_unique<ChartViewFixture>(chartwriter::LatLonBox { target.latitude - 0.1, target.latitude + 0.1,
                                                     target.longitude - 0.1, target.longitude + 0.1 },
                1024, 1024);
        // The target is in the middle of the box, so it falls at about pixel 512, 512 of the 1024
        // x 1024 chart, and that point is shown at the centre of the view.
        m_view->ShowAt(512.0, 512.0, kCentre, kCentre, kView, kView);
        m_view->northRight = northRight;
    }

    // Projects in two steps, from the target's position to the chart and from there to the view.
    // When the second step fails nothing is painted and the image stays white.
    QImage Draw(CAISTarget& target)
    {
        target.Project(m_shape, m_view->Georef());
        QImage image(kView, kView, QImage::Format_ARGB32);
        image.fill(Qt::white);
        if (m_shape.Project(m_view->Transform())) {
            QPainter painter(&image);
            // Smoothed edges would mix colours with the background and break the exact colour
            // comparisons and the dark pixel counts.
            painter.setRenderHint(QPainter::Antialiasing, false);
            target.Draw(painter, *m_view, m_shape);
        }
        return image;
    }

    // Calls the target directly, without a hit test, as if the pointer were exactly on its
    // position.
    bool Tap(CAISTarget& target)
    {
        return target.OnTap(*m_view, OverlayPointer { { kCentre, kCentre }, {}, target.latitude, target.longitude });
    }

    std::unique_ptr<ChartViewFixture> m_view;
    ScreenShape m_shape;
    std::string m_status;
};

TEST_F(AISTargetDrawTest, TrianglesAlongTheHeadingTurnWithTheChart)
{
    ASSERT_TRUE(Feed(kClassALine));
    CAISTarget& ship = Target(kClassA);
    ASSERT_EQ(ship.dampedHeading, 249.0f);
    ViewAround(ship);
    QImage image = Draw(ship);
    EXPECT_EQ(m_shape.worldPoints.size(), 3u);

    // Heading 249: the apex 19.6 px towards west-south-west, the base
    // 8.4 px behind; filled in the status colour.
    const double east = std::sin(249.0 * M_PI / 180.0);
    // Image rows grow downwards, so the north part is subtracted below. With sin 249 = -0.934 and
    // cos 249 = -0.358, 12 px ahead is pixel (89, 104).
    const double north = std::cos(249.0 * M_PI / 180.0);
    const auto along = [&](double pixels) {
        return image.pixel(static_cast<int>(std::lround(kCentre + east * pixels)),
            static_cast<int>(std::lround(kCentre - north * pixels)));
    };
    EXPECT_EQ(along(12.0), QColor(0, 220, 0).rgb());
    EXPECT_EQ(along(-5.0), QColor(0, 220, 0).rgb());
    EXPECT_EQ(along(22.0), qRgb(255, 255, 255)) << "past the apex";
    EXPECT_EQ(along(-11.0), qRgb(255, 255, 255)) << "behind the base";

    // Heading 000 on a chart turned with north to the right points right.
    ship.dampedHeading = 0.0f;
    // The direction is stored beside the angle, so both have to change together; heading 000 is
    // east 0, north 1.
    ship.headingDirection = { 0.0f, 1.0f };
    ViewAround(ship, true);
    image = Draw(ship);
    // North now lies along increasing x, so the apex should be near column 119.6 and the base near
    // 91.6.
    const Bounds b = PaintedBounds(image);
    EXPECT_NEAR(b.right, kCentre + 19.6, 1.0);
    EXPECT_NEAR(b.left, kCentre - 8.4, 1.0);
    EXPECT_NEAR(b.Height(), 17, 1);
}

TEST_F(AISTargetDrawTest, WithoutAHeadingTheTriangleStandsUprightAndClassBIsSmaller)
{
    ASSERT_TRUE(Feed(kClassBSlowLine));
    CAISTarget& slowB = Target(kClassBSlow);
    ASSERT_FALSE(slowB.HasHeading());
    ViewAround(slowB);
    const Bounds b = PaintedBounds(Draw(slowB));

    // The same upright triangle of a class A target.
    AISMessage report = PositionReport(1, 244000001, slowB.latitude, slowB.longitude, 0.0f, 0.0f);
    // Placed at the class B target's position, so the view made for that one is centred on this
    // one too.
    PublishReport(report);
    const Bounds a = PaintedBounds(Draw(Target(244000001)));

    // Base corners 8 k either side and 4 k below, apex 9.856 k above, k
    // 1 for class A and 0.8 for class B.
    EXPECT_NEAR(a.Width(), 16, 1);
    EXPECT_NEAR(a.bottom, kCentre + 4, 1);
    EXPECT_NEAR(a.top, kCentre - 9.856, 1);
    // The scale of 0.8 gives 16 x 0.8 = 12.8 wide, 4 x 0.8 = 3.2 below and 9.856 x 0.8 = 7.9
    // above.
    EXPECT_NEAR(b.Width(), 12.8, 1);
    EXPECT_NEAR(b.bottom, kCentre + 3.2, 1);
    EXPECT_NEAR(b.top, kCentre - 7.9, 1);

    // The class B target moving without a heading follows its course.
    ASSERT_TRUE(Feed(kClassBMovingLine));
    CAISTarget& movingB = Target(kClassBMoving);
    ViewAround(movingB);
    const QImage image = Draw(movingB);
    const double east = std::sin(309.0 * M_PI / 180.0);
    const double north = std::cos(309.0 * M_PI / 180.0);
    // The apex lies 0.8 x 19.6 = 15.7 px ahead, so 10 px is still inside the fill, at pixel (92,
    // 94), and 17 px is past the tip.
    EXPECT_EQ(image.pixel(static_cast<int>(std::lround(kCentre + east * 10.0)),
                  static_cast<int>(std::lround(kCentre - north * 10.0))),
        QColor(100, 200, 100).rgb());
    EXPECT_EQ(image.pixel(static_cast<int>(std::lround(kCentre + east * 17.0)),
                  static_cast<int>(std::lround(kCentre - north * 17.0))),
        qRgb(255, 255, 255))
        << "the apex 0.8 x 19.6 px ahead";
}

TEST_F(AISTargetDrawTest, TheTappedTargetIsSelectedOutlinedAndDescribed)
{
    ASSERT_TRUE(Feed(kClassBSlowLine));
    CAISTarget& target = Target(kClassBSlow);
    ViewAround(target);
    const QImage before = Draw(target);

    // A tap hits the position only.
    EXPECT_EQ(m_shape.kind, ScreenShape::kPoints);
    // The limit works as a squared distance: 3 x 3 + 3 x 3 = 18 is within 100, 20 x 20 = 400 is
    // not.
    EXPECT_TRUE(m_shape.HitTest(kCentre + 3, kCentre + 3, 100.0f));
    EXPECT_FALSE(m_shape.HitTest(kCentre + 20, kCentre, 100.0f));

    // Created just before the tap, so the changes caused by the report are not counted.
    OverlayLog overlays;
    overlays.watched = &target;
    EXPECT_TRUE(Tap(target));
    EXPECT_EQ(SelectedAISTarget(), &target);
    EXPECT_EQ(overlays.Count(COverlayObject::kGeometryChanged), 1);
    const QImage after = Draw(target);
    // The base, 3.2 px below the position: outline 1, then 3 px thick.
    EXPECT_EQ(DarkRun(before, static_cast<int>(kCentre), static_cast<int>(kCentre) + 1), 1);
    // The search starts in the light fill one row below the position and runs down to the base.
    EXPECT_EQ(DarkRun(after, static_cast<int>(kCentre), static_cast<int>(kCentre) + 1), 3);
    EXPECT_GT(DarkPixels(after), 2 * DarkPixels(before));

    ASSERT_TRUE(WaitUntil([this] { return !m_status.empty(); }));
    EXPECT_EQ(m_status, "MMSI:244050085, Class B\nSpeed:0.0 kts, n/a");

    // With a description, the description.
    AISMessage name;
    name.messageType = 24;
    name.mmsi = kClassBSlow;
    std::strcpy(name.name, "HOOP");
    PublishReport(name);
    // Emptied so that the wait below ends on the text of the second tap and not on that of the
    // first.
    m_status.clear();
    Tap(target);
    ASSERT_TRUE(WaitUntil([this] { return !m_status.empty(); }));
    EXPECT_EQ(m_status, "\"HOOP\" Type:, LOA:0m\nClass B MMSI:244050085");
}

// An aircraft has no navigational status: "n/a".
TEST_F(AISTargetDrawTest, ATappedAircraftShowsItsClassAndSpeed)
{
    AISMessage aircraft = PositionReport(9, 111232511, 51.89, 3.98, 230.5f, 102.0f);
    aircraft.altitude = 303;
    PublishReport(aircraft);
    CAISTarget& target = Target(111232511);
    EXPECT_EQ(target.altitude, 303);
    EXPECT_EQ(target.dampedHeading, 230.5f) << "heading from the course";
    ViewAround(target);
    Tap(target);
    ASSERT_TRUE(WaitUntil([this] { return !m_status.empty(); }));
    EXPECT_EQ(m_status, "MMSI:111232511, Aircraft\nSpeed:102.0 kts, n/a");
}

TEST_F(AISTargetDrawTest, ARemovedTargetTakesItsAlertAndTheSelectionWithIt)
{
    RecordingDisplay display;
    UserNotifications().AddUserInterface(&display);
    CLocalFrame own;
    own.Init(52.0, 4.0);
    PublishOwnFix(52.0, 4.0, 0.0f, 0.0f);
    double latitude = 0.0;
    double longitude = 0.0;
    // 1544.6 m ahead and coming south at 5 kn (2.572 m/s), the target passes 250 m off in 600.5 s,
    // which raises the alert this test needs.
    own.FromXY(250.4, 1544.6, latitude, longitude);
    PublishReport(PositionReport(1, 244660821, latitude, longitude, 180.0f, 5.0f));
    CAISTarget& target = Target(244660821);
    ASSERT_TRUE(UserNotifications().IsActive(244660821));
    ViewAround(target);
    Tap(target);
    ASSERT_EQ(SelectedAISTarget(), &target);

    // Silent for 600 s without an ageing run at 366 s: removed at once.
    AISTargets().countdown = 6100;
    // At ten ticks a second this is 610 s, and the countdown makes the one ageing run fall on the
    // last tick.
    TickFor(6100);
    EXPECT_EQ(AISTargets().Find(244660821), nullptr);
    EXPECT_EQ(SelectedAISTarget(), nullptr);
    EXPECT_FALSE(UserNotifications().IsActive(244660821));
    EXPECT_EQ(display.Count(false, 244660821), 1);
}

TEST_F(AISTargetDrawTest, RangeRingsFollowTheirSetting)
{
    OwnShipSettings().numRangeRings = 1;
    OwnShipSettings().rangeRingRadius = 0.005f; // about 26 chart pixels
    ASSERT_TRUE(Feed(kClassBSlowLine));
    CAISTarget& target = Target(kClassBSlow);
    ViewAround(target);
    // The chart has 1024 px for 0.2 degrees, so this is 25.6 px and the ring about 52 px wide,
    // against some 13 px for the triangle alone.
    const double radius = 0.005 / (0.2 / 1024);
    EXPECT_LT(PaintedBounds(Draw(target)).Width(), 20) << "off by default";
    AISTargets().settings.showRangeRing = true;
    const Bounds ringed = PaintedBounds(Draw(target));
    EXPECT_NEAR(ringed.Width(), 2 * radius + 1, 2);
}

} // namespace
