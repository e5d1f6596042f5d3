// The goto arrow: painted by the real QML engine offscreen and grabbed, and
// its repaints counted in a recording window.

#include "displayviews/items/GotoArrow.h"
#include "app/adaptors/PaintAdaptor.h"
#include "overlays/marks/MarkManager.h"
#include "tests/app/QmlPageFixture.h"
#include "tests/displayviews/PageFixture.h"
#include "tests/displayviews/items/GotoTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using namespace ostrel::test;
using namespace ostrel::test::gotoitems;
using NDisplayGoto::Arrow;

// Navigation towards a target due north of the boat.
CDataGotoMark TargetNorth()
{
    // The bearing and the vector towards the target describe the same direction and must agree:
    // bearing 0 goes with the unit vector (0, 1), north being the positive Y.
    CDataGotoMark navigation;
    navigation.bearing = 0.0f;
    navigation.toTargetY = 1.0f;
    return navigation;
}

// The colour over the fixture's background.
QColor Over(const QColor& colour)
{
    // Ordinary alpha blending, channel by channel: with an alpha of 180 about 71% comes from the
    // colour and 29% from the background.
    const double alpha = colour.alphaF();
    const QColor& back = QmlPageFixture::kBackground;
    return QColor::fromRgbF(colour.redF() * alpha + back.redF() * (1 - alpha),
        colour.greenF() * alpha + back.greenF() * (1 - alpha), colour.blueF() * alpha + back.blueF() * (1 - alpha));
}

// Blending in floating point and the renderer's own rounding can land on neighbouring values, so a
// channel may be off by 3. Alpha is not compared.
bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
        && std::abs(a.blue() - b.blue()) <= 3;
}

TEST(GotoArrow, PointsFromTheDirectionOfTravelTowardsTheTarget)
{
    // The expected side follows from bearing minus direction of travel. Bearing 0 while travelling
    // at 90° puts the target 90° to the left, so the head covers (60, 150); travelling at 0° it
    // covers (150, 60).
    QmlPageFixture fixture(640, 320, 400, 400);
    CDisplayView::CItemSettings& settings = fixture.Add(Placed<Arrow::CSettings>(0, 0, 30, 30));
    fixture.Attach();
    auto* window = qobject_cast<CPaintAdaptor_q*>(fixture.Live(settings).GetItemHwnd().item);
    ASSERT_NE(window, nullptr);
    // A square of 300 pixels puts the centre at (150, 150), so the two sampled points lie 90
    // pixels left of it and 90 pixels above it.
    window->SetGeometry(0, 0, 300, 300);
    ASSERT_TRUE(fixture.ShowWindow());

    CDataGotoMark navigation = TargetNorth();
    Listener<CDataGotoMark>::Publish(navigation);
    PublishDirection(90.0f, CDataSpeedDirection::kGPSCourse);
    QImage grab = fixture.window->grabWindow();
    const QColor green = Over(QColor(0, 153, 0, 180));
    EXPECT_TRUE(Near(grab.pixelColor(60, 150), green))
        << "the head, left of the centre: " << grab.pixelColor(60, 150).name().toStdString();
    // The comparison is exact here, since a pixel the arrow does not touch keeps the plain
    // background.
    EXPECT_EQ(grab.pixelColor(150, 60), QmlPageFixture::kBackground) << "nothing above the shaft";

    PublishDirection(0.0f, CDataSpeedDirection::kGPSCourse);
    grab = fixture.window->grabWindow();
    EXPECT_TRUE(Near(grab.pixelColor(150, 60), green)) << "straight ahead the arrow points up";
    EXPECT_EQ(grab.pixelColor(60, 150), QmlPageFixture::kBackground);

    window->SetGeometry(0, 0, 15, 100);
    grab = fixture.window->grabWindow();
    // Counts the pixels of the 15 by 100 area that differ from the background; a single painted
    // one fails the test.
    int drawn = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 15; ++x)
            drawn += grab.pixelColor(x, y) != QmlPageFixture::kBackground;
    }
    EXPECT_EQ(drawn, 0) << "too narrow for an arrow";
}

TEST(GotoArrow, TheDirectionSourceColoursTheArrow)
{
    PageFixture fixture(640, 320);
    CDisplayView::CItemSettings& settings = fixture.Add(Placed<Arrow::CSettings>(0, 0, 30, 30));
    fixture.Show(400, 400);
    auto& arrow = static_cast<Arrow&>(fixture.Live(settings));
    EXPECT_EQ(arrow.Colour(), QColor(128, 128, 128, 32)) << "until the first direction";
    CDataGotoMark navigation = TargetNorth();
    Listener<CDataGotoMark>::Publish(navigation);
    // The order of the cases matters: the same arrow goes through them, and an unknown source
    // keeps the colour of the case before. So 4 expects the blue of the averaged course and -1 the
    // green of the GPS course.
    const struct {
        std::int32_t source;
        QColor colour;
    } cases[] = {
        { CDataSpeedDirection::kCompassHeading, QColor(153, 0, 0, 180) },
        { CDataSpeedDirection::kAveragedCourse, QColor(0, 0, 153, 180) },
        { 4, QColor(0, 0, 153, 180) }, // unknown: as it was
        { CDataSpeedDirection::kGPSCourse, QColor(0, 153, 0, 180) },
        { -1, QColor(0, 153, 0, 180) },
    };
    for (const auto& c : cases) {
        PublishDirection(45.0f, c.source);
        EXPECT_EQ(arrow.Colour(), c.colour) << c.source;
    }
}

TEST(GotoArrow, AfterACancelItTurnsGreyOnceAndThenRests)
{
    PageFixture fixture(640, 320);
    CDisplayView::CItemSettings& settings = fixture.Add(Placed<Arrow::CSettings>(0, 0, 30, 30));
    fixture.Show(400, 400);
    auto& arrow = static_cast<Arrow&>(fixture.Live(settings));
    RecordingWindow& window = *fixture.factory.WindowOf(arrow);

    const Place target = At(0.0, 1000.0);
    MarkManager().GotoMark(MarkAt(target.lat, target.lon, "Buoy"));
    FixAt(0.0, 0.0, 0.0);
    EXPECT_EQ(arrow.Colour(), QColor(0, 153, 0, 180));
    EXPECT_TRUE(window.visible);
    // The repaints so far are a baseline; the checks below count from it and do not depend on how
    // many the set-up caused.
    const int painted = window.invalidations;
    FixAt(1.0, 0.0, 3.0);
    EXPECT_EQ(window.invalidations, painted + 1) << "each direction repaints";

    // Cancelling alone causes no repaint. The next fix brings a direction, which turns the arrow
    // grey with one repaint, and the two fixes after it, the last at zero speed, add none.
    MarkManager().CancelNavigation();
    EXPECT_EQ(window.invalidations, painted + 1) << "shown at the next direction";
    FixAt(2.0, 0.0, 6.0);
    EXPECT_EQ(arrow.Colour(), QColor(128, 128, 128, 16));
    EXPECT_EQ(window.invalidations, painted + 2);
    FixAt(3.0, 0.0, 9.0);
    FixAt(4.0, 0.0, 9.0, 0.0, 0.0);
    EXPECT_EQ(window.invalidations, painted + 2) << "grey once";
    // The marks belong to the mark manager and not to the fixture, so they are removed here before
    // another test uses it.
    MarkManager().DeleteAll();
}

} // namespace
