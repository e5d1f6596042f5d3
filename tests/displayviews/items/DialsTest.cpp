// The wind dials and speedometers on a page of the real QML engine, fed on
// their channels and through the sentence dispatcher, in knots unless a
// test chooses km/h.

#include "displayviews/items/Dials.h"
#include "app/adaptors/Speedometer.h"
#include "app/adaptors/WindDial.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "tests/displayviews/items/GpsItemFixtures.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"

#include <QCoreApplication>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using namespace NDisplayDials;

constexpr double kDegree = 0.017453292;
// A wind dial spreads 0 to 359.99 over the circle.
constexpr double kDialAngleTolerance = 0.01;

// The QML items below the item named so, depth first.
void CollectNamed(QQuickItem& item, const char* name, std::vector<QQuickItem*>& found)
{
    for (QQuickItem* child : item.childItems()) {
        if (child->objectName() == QLatin1String(name))
            found.push_back(child);
        CollectNamed(*child, name, found);
    }
}

std::vector<QQuickItem*> Named(QQuickItem& root, const char* name)
{
    // Marks and labels a gauge dropped are deleted first, so that only those
    // shown count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QQuickItem*> found;
    CollectNamed(root, name, found);
    return found;
}

QQuickItem& OneNamed(QQuickItem& root, const char* name)
{
    const std::vector<QQuickItem*> found = Named(root, name);
    if (found.size() != 1)
        throw std::logic_error(std::string("not one item named ") + name);
    return *found.front();
}

double Property(QQuickItem& item, const char* name)
{
    return item.property(name).toDouble();
}

// The texts of a gauge's labels in the order of their values.
std::string Labels(QQuickItem& root)
{
    std::string texts;
    for (QQuickItem* label : Named(root, "tickmarkLabel"))
        texts += (texts.empty() ? "" : " ") + label->property("text").toString().toStdString();
    return texts;
}

CDataSpeedDirection Moving(float course, float speed)
{
    CDataSpeedDirection motion;
    motion.SetCourseSpeed(course, speed);
    motion.SelectSource(false);
    return motion;
}

// The own ship without motion, the course axis north, and the page.
class Dials : public ::testing::Test {
protected:
    Dials()
    {
        OwnShip().ResetHistory();
        static_cast<CDataSpeedDirection&>(OwnShip()) = CDataSpeedDirection {};
        CDataStartLine::Current().axis = 0.0f;
    }
    ~Dials() override
    {
        CDataStartLine::Current().axis = 0.0f;
        static_cast<CDataSpeedDirection&>(OwnShip()) = CDataSpeedDirection {};
    }

    template <class Window> Window& WindowOf(const CDisplayView::CItemSettings& settings)
    {
        Window* window = page.WindowOf<Window>(settings);
        if (!window)
            throw std::logic_error("no window of its kind");
        return *window;
    }

    UnitsForTest units { UnitsForTest::System::Nautical };
    ItemPage page;
};

TEST(SpeedometerScale, HasAboutSixLabelsOneTwoOrFiveTimesAPowerOfTenApart)
{
    const struct {
        double speed;
        double labelStep;
        double majorTickStep;
        double top;
    } cases[] = {
        { 4, 1, 0.5, 5 },
        { 6, 1, 0.5, 7 },
        { 9, 1, 0.5, 11 },
        { 20, 2, 1, 26 },
        { 40, 5, 5, 50 },
        { 100, 20, 10, 120 },
        { 700, 100, 50, 900 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        const SpeedometerScale scale = ScaleForSpeed(c.speed);
        EXPECT_DOUBLE_EQ(scale.labelStep, c.labelStep);
        EXPECT_DOUBLE_EQ(scale.majorTickStep, c.majorTickStep);
        EXPECT_DOUBLE_EQ(scale.top, c.top);
    }
}

// The log's speeds in turn: the scale grows to hold each and never shrinks;
// the gauge shows the scale the item chose.
TEST_F(Dials, TheBoatSpeedometerScaleGrowsWithTheSpeedAndNeverShrinks)
{
    auto& settings = page.Place<BoatSpeedometer::CSettings>();
    page.Attach();
    CSpeedometer& window = WindowOf<CSpeedometer>(settings);
    QQuickItem& gauge = OneNamed(window, "gauge");
    EXPECT_EQ(window.title().toStdString(), "Boat Speed / kts");
    EXPECT_EQ(OneNamed(window, "title").property("text").toString(), window.title());

    const struct {
        const char* body;
        float value;
        double labelStep;
        double majorTickStep;
        double top;
        const char* labels;
    } steps[] = {
        { nullptr, 0.0f, 1, 0.5, 7, "0 1 2 3 4 5 6 7" },
        { "$VWVHW,231.3,T,229.9,M,6.6,N,12.2,K", 6.6f, 1, 0.5, 7, "0 1 2 3 4 5 6 7" },
        { "$VWVHW,231.3,T,229.9,M,9.0,N,16.7,K", 9.0f, 1, 0.5, 11, "0 1 2 3 4 5 6 7 8 9 10 11" },
        { "$VWVHW,231.3,T,229.9,M,20.0,N,37.0,K", 20.0f, 2, 1, 26, "0 2 4 6 8 10 12 14 16 18 20 22 24 26" },
        { "$VWVHW,231.3,T,229.9,M,5.0,N,9.3,K", 5.0f, 2, 1, 26, "0 2 4 6 8 10 12 14 16 18 20 22 24 26" },
        { "$VWVHW,231.3,T,229.9,M,,N,,K", 5.0f, 2, 1, 26, "0 2 4 6 8 10 12 14 16 18 20 22 24 26" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.body ? step.body : "fresh");
        if (step.body)
            FeedBody(step.body);
        EXPECT_FLOAT_EQ(window.getValue(), step.value);
        EXPECT_DOUBLE_EQ(window.stepSize(), step.labelStep);
        EXPECT_DOUBLE_EQ(window.majorStepSize(), step.majorTickStep);
        EXPECT_FLOAT_EQ(window.getTopValue(), static_cast<float>(step.top));
        EXPECT_DOUBLE_EQ(Property(gauge, "maximumValue"), step.top);
        EXPECT_EQ(Labels(window), step.labels);
        EXPECT_EQ(Named(window, "tickmark").size(), static_cast<std::size_t>(step.top / step.majorTickStep + 1));
        EXPECT_NEAR(Property(gauge, "needleAngle"), -145.0 + 290.0 * step.value / step.top, 1e-3);
    }
    EXPECT_FALSE(OneNamed(window, "rangeArc").isVisible()) << "the log has no range";
}

// Averaged speeds of 3 to 5 kn and a GPS speed of 4 kn in km/h: the range
// holds them in km/h, and the scale the fastest of them.
TEST_F(Dials, TheGPSSpeedometerShowsTheRangeOfAveragedSpeedsInTheUserUnit)
{
    const UnitsForTest metric(UnitsForTest::System::Metric);
    auto& settings = page.Place<GPSSpeedometer::CSettings>();
    page.Attach();
    CSpeedometer& window = WindowOf<CSpeedometer>(settings);
    EXPECT_EQ(window.title().toStdString(), "Speed / km/h");
    EXPECT_FLOAT_EQ(window.getTopValue(), 5.0f);
    EXPECT_FALSE(OneNamed(window, "rangeArc").isVisible());

    CDataSpeedDirection motion = Moving(90.0f, 4.0f);
    motion.speedRange.Add(3.0f, 1000.0);
    motion.speedRange.Add(5.0f, 1040.0);
    Listener<CDataSpeedDirection>::Publish(motion);
    EXPECT_NEAR(window.getMinValue(), 5.556f, 1e-3f);
    EXPECT_NEAR(window.getMaxValue(), 9.26f, 1e-3f);
    EXPECT_NEAR(window.getValue(), 7.408f, 1e-3f);
    EXPECT_FLOAT_EQ(window.getTopValue(), 12.0f) << "the scale holds the fastest of the range";
    EXPECT_TRUE(OneNamed(window, "rangeArc").isVisible());

    // A speed past the range grows the scale; a stop keeps it.
    motion = Moving(90.0f, 8.0f);
    motion.speedRange.Add(3.0f, 1000.0);
    motion.speedRange.Add(5.0f, 1040.0);
    Listener<CDataSpeedDirection>::Publish(motion);
    EXPECT_NEAR(window.getValue(), 14.816f, 1e-3f);
    EXPECT_FLOAT_EQ(window.getTopValue(), 18.0f);
    Listener<CDataSpeedDirection>::Publish(motion = CDataSpeedDirection {});
    EXPECT_EQ(window.getValue(), 0.0f);
    EXPECT_FLOAT_EQ(window.getTopValue(), 18.0f);
    EXPECT_NEAR(window.getMaxValue(), 9.26f, 1e-3f) << "a publication without a range keeps the last";
}

// Course axis 40, wind from 70: the rose turns 40 to the top and the needle
// stands 30 degrees right of it; the boat shows only with a direction of
// travel, on the turned rose.
TEST_F(Dials, TheTrueWindDialIsTurnedToTheCourseAxisWithTheBoatOnIt)
{
    CDataStartLine::Current().axis = 40.0f;
    auto& settings = page.Place<TrueWindDial::CSettings>();
    page.Attach();
    CWindDial& window = WindowOf<CWindDial>(settings);
    QQuickItem& gauge = OneNamed(window, "gauge");
    QQuickItem& boat = OneNamed(window, "boat");
    EXPECT_EQ(window.axis(), 40.0f);
    EXPECT_FALSE(boat.isVisible()) << "no direction of travel";

    CDataTrueWind wind;
    wind.Update(70.0f, 12.0f, 1000.0);
    Listener<CDataTrueWind>::Publish(wind);
    EXPECT_FLOAT_EQ(window.value(), 70.0f);
    EXPECT_EQ(window.speed().toStdString(), "12.0");
    EXPECT_EQ(OneNamed(window, "speed").property("text").toString(), "12.0");
    EXPECT_NEAR(Property(gauge, "needleAngle"), 30.0, kDialAngleTolerance);
    EXPECT_FALSE(OneNamed(window, "rangeArc").isVisible()) << "one direction is no arc";

    CDataSpeedDirection motion = Moving(10.0f, 5.0f);
    Listener<CDataSpeedDirection>::Publish(motion);
    EXPECT_FLOAT_EQ(window.boat(), -30.0f);
    EXPECT_TRUE(boat.isVisible());
    EXPECT_NEAR(boat.rotation(), -30.0, 1e-3);

    // A new axis turns the rose and the boat with it.
    CDataStartLine line = CDataStartLine::Current();
    line.axis = 0.0f;
    Listener<CDataStartLine>::Publish(line);
    EXPECT_NEAR(Property(gauge, "needleAngle"), 70.0, kDialAngleTolerance);
    EXPECT_FLOAT_EQ(window.boat(), 10.0f);

    Listener<CDataSpeedDirection>::Publish(motion = CDataSpeedDirection {});
    EXPECT_FALSE(boat.isVisible()) << "the direction went";
}

// Averaged directions of 350 to 355 and then 2 to 10 degrees: the arc runs
// across north, 350 to 370 degrees, as a painter's angles at axis 0.
TEST_F(Dials, TheTrueWindDialArcOfRecentDirectionsCrossesNorth)
{
    auto& settings = page.Place<TrueWindDial::CSettings>();
    page.Attach();
    CWindDial& window = WindowOf<CWindDial>(settings);

    CDataTrueWind wind;
    wind.Update(355.0f, 12.0f, 1000.0);
    wind.averaged.directionHistory.Add(350.0f, 1000.0);
    wind.averaged.directionHistory.Add(2.0f, 1061.0);
    wind.averaged.directionHistory.Add(10.0f, 1062.0);
    Listener<CDataTrueWind>::Publish(wind);
    EXPECT_NEAR(window.rangeMin(), 4.5379, 1e-4);
    EXPECT_NEAR(window.rangeMax(), 4.8869, 1e-4);
    EXPECT_NEAR(window.rangeMin(), (350 - 90) * kDegree, 1e-5);
    EXPECT_TRUE(OneNamed(window, "rangeArc").isVisible());
}

// The apparent wind dial takes every MWV, relative or true; a mast's
// rotation shows with the next wind.
TEST_F(Dials, TheApparentWindDialFollowsEveryMWVAndShowsTheMastWithTheNextWind)
{
    auto& settings = page.Place<ApparentWindDial::CSettings>();
    page.Attach();
    CWindDial& window = WindowOf<CWindDial>(settings);
    QQuickItem& gauge = OneNamed(window, "gauge");
    QQuickItem& mast = OneNamed(window, "mast");
    EXPECT_FALSE(mast.isVisible());
    EXPECT_FALSE(OneNamed(window, "boat").isVisible());

    FeedBody("$WIMWV,57.5,R,13.0,N,A");
    EXPECT_FLOAT_EQ(window.value(), 57.5f);
    EXPECT_EQ(window.speed().toStdString(), "13.0");
    EXPECT_NEAR(Property(gauge, "needleAngle"), 57.5, kDialAngleTolerance);
    FeedBody("$WIMWV,96.6,T,11.2,N,A");
    EXPECT_FLOAT_EQ(window.value(), 96.6f);
    EXPECT_EQ(window.speed().toStdString(), "11.2");

    CMastRotation rotation { 20.0f };
    Listener<CMastRotation>::Publish(rotation);
    EXPECT_FALSE(mast.isVisible()) << "not before the next wind";
    FeedBody("$WIMWV,57.5,R,13.0,N,A");
    EXPECT_TRUE(mast.isVisible());
    EXPECT_NEAR(mast.rotation(), 20.0, 1e-3);
}

// Side by side on a page, the two wind dials say which wind each shows.
TEST_F(Dials, EachWindDialIsCaptionedWithItsWind)
{
    auto& apparent = page.Place<ApparentWindDial::CSettings>();
    auto& truth = page.Place<TrueWindDial::CSettings>();
    page.Attach();
    EXPECT_EQ(OneNamed(WindowOf<CWindDial>(apparent), "title").property("text").toString(), "Apparent Wind");
    EXPECT_EQ(OneNamed(WindowOf<CWindDial>(truth), "title").property("text").toString(), "True Wind");
}

// Items made where no window can be: their data reaches nothing.
TEST(DialsWithoutAWindow, IgnoreTheirData)
{
    ApparentWindDial::CSettings apparent;
    TrueWindDial::CSettings trueWind;
    BoatSpeedometer::CSettings boat;
    GPSSpeedometer::CSettings gps;
    std::vector<std::unique_ptr<CDisplayView::CItem>> items;
    for (CDisplayView::CItemSettings* settings :
        std::initializer_list<CDisplayView::CItemSettings*> { &apparent, &trueWind, &boat, &gps })
        items.emplace_back(settings->CreateItem(nullptr));
    for (const auto& item : items)
        EXPECT_EQ(item->Window(), nullptr);
    FeedBody("$WIMWV,57.5,R,13.0,N,A");
    FeedBody("$VWVHW,231.3,T,229.9,M,9.0,N,16.7,K");
    CDataTrueWind wind;
    wind.Update(70.0f, 12.0f, 1000.0);
    Listener<CDataTrueWind>::Publish(wind);
    CDataSpeedDirection motion = Moving(10.0f, 5.0f);
    Listener<CDataSpeedDirection>::Publish(motion);
    CMastRotation rotation { 20.0f };
    Listener<CMastRotation>::Publish(rotation);
}

} // namespace
