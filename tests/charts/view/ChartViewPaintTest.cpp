/*
 * Drives a chart view with gestures, overlay announcements and paints, then checks the pixels,
 * transforms and draw counts that result. The tests share a fixture that shows the harbour map at
 * level 0. A gesture or notification changes the view's state, AnimateStep runs an easing or fling
 * to rest, and a paint shows the outcome. Overlay objects enter the view by announcing a geometry
 * change and are kept there in key order. Searches and announcers are set through free functions,
 * outside the view, so the tests that set them clear them again.
 */
#include "ChartViewFixtures.h"
#include "ChartViewSize.h"

#include "charts/view/ChartViewServices.h"

#include <algorithm>
#include <set>

using namespace viewtest;

namespace {

// A view of the harbour map centred at level 0.
struct HarbourView {
    HarbourView()
    {
        InstallMaps({ kHarbour });
        ShowMapAtPlace(view, kHarbour, kWidth, kHeight);
    }
    // The item comes before the view because the view is built from its window and has to be
    // destroyed first.
    ViewItem item;
    CQuickChartView view { item.Window() };
};

// Where nothing is painted, the probed pixel still has the magenta fill, 0xFFFF00FF.
TEST(ChartViewPaint, NothingIsPaintedWithoutAChartOrWhileOpening)
{
    HarbourView harbour;
    CQuickChartView& view = harbour.view;
    const QImage painted = PaintSettled(view, kWidth, kHeight);
    EXPECT_NE(painted.pixel(200, 150), 0xFFFF00FFu);

    // A free-map search that has not answered yet keeps the view opening.
    std::function<void(const std::string&)> answer;
    // The stub keeps the callback instead of calling it, which holds the view in its opening state
    // until the test answers.
    SetFreeMapSearch([&answer](double, double, std::function<void(const std::string&)> done) { answer = done; });
    view.DownloadBestFreeMap(10, 10, {});
    ASSERT_TRUE(view.IsOpening());
    const QImage opening = PaintView(view, kWidth, kHeight);
    EXPECT_EQ(opening.pixel(200, 150), 0xFFFF00FFu);
    EXPECT_EQ(view.GetScaleAtCentre(), 0);
    // This answer ends the opening without a new chart, so the chart shown before has to come
    // back.
    answer("");
    SetFreeMapSearch(nullptr);
    EXPECT_FALSE(view.IsOpening());
    EXPECT_EQ(PaintView(view, kWidth, kHeight).pixel(200, 150), painted.pixel(200, 150));

    CQuickChartView empty(harbour.item.Window());
    EXPECT_EQ(PaintView(empty, kWidth, kHeight).pixel(200, 150), 0xFFFF00FFu);
}

// The factor is the square root of the ratio of the squared distances: 1,440,000 / 1,000,000 gives
// 1.2 and 810,000 / 1,000,000 gives 0.9. The mark records the transform of its last draw, which
// shows whether the painter was magnified at all.
TEST(ChartViewPaint, AnyFactorButExactlyOneMagnifiesAboutTheAnchor)
{
    HarbourView harbour;
    CQuickChartView& view = harbour.view;
    PointObject mark(kLat, kLon);
    mark.NotifyChanged(COverlayObject::kGeometryChanged);

    struct Case {
        const char* what;
        double distanceSquared; // of a pinch begun at 1,000,000
        double factor;
    };
    const Case cases[] = {
        { "exactly one", 1'000'000.0, 1.0 },
        { "a hair above one", 1'000'000.2, 1.0000001 },
        { "zoomed in a little", 1'440'000.0, 1.2 },
        { "zoomed out a little", 810'000.0, 0.9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.onPinchBegin(100, 50, 1'000'000.0);
        view.onPinchMove(100, 50, c.distanceSquared);
        ASSERT_NEAR(view.ZoomAnimationFactor(), c.factor, 1e-12);
        PaintView(view, kWidth, kHeight);
        const QTransform transform = mark.lastTransform;
        if (c.factor == 1.0) {
            EXPECT_EQ(transform.type(), QTransform::TxNone);
        } else {
            // The scale passes through a float, so the expected value is rounded the same way.
            // 1.0000001 becomes the float just above one, about 1.00000012, and so still differs
            // from one.
            EXPECT_EQ(transform.m11(), static_cast<double>(static_cast<float>(c.factor)));
            EXPECT_EQ(transform.m22(), transform.m11());
            const QPointF anchor = transform.map(QPointF(100, 50));
            EXPECT_NEAR(anchor.x(), 100, 1e-3);
            EXPECT_NEAR(anchor.y(), 50, 1e-3);
        }
        view.onPinchEnd();
        while (view.IsAnimating())
            view.AnimateStep();
    }
}

TEST(ChartViewPaint, EasingFramesScaleTilesWithoutSmoothing)
{
    HarbourView harbour;
    CQuickChartView& view = harbour.view;
    view.SmoothZoomAtPoint(+1, 200, 150);
    // No animation step follows, so the repeated paints below are made at 1.5.
    ASSERT_EQ(view.ZoomAnimationFactor(), 1.5);

    // A painter that smooths pixmaps, as a painted item may hand over.
    QImage image;
    const auto paint = [&] {
        image = QImage(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(0xFFFF00FF);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        view.Paint(&painter, 0, 0, kWidth, kHeight);
        EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform)) << "the painter's hints stay";
    };
    // Stops only after a paint that began with no rendering under way and started none, so the
    // image kept was not drawn with tiles still pending.
    ASSERT_TRUE(WaitUntil([&] {
        const bool idle = !view.Cache().IsRendering();
        paint();
        return idle && !view.Cache().IsRendering();
    }));

    // Magnified by copying pixels: every pixel is a colour of the chart.
    const auto palette = charttest::MakeTestImage(kChartPixels, kChartPixels, kHarbour.seed).palette;
    // Smoothing would mix neighbouring pixels into colours the test image lacks, so a pixel
    // outside its palette counts as blended.
    const std::set<QRgb> colours(palette.begin(), palette.end());
    int blended = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            blended += colours.count(image.pixel(x, y)) == 0;
    EXPECT_EQ(blended, 0);
}

// Quarters are exact in binary, so the factors can be compared for equality. A zoom of -1 starts
// at 0.75 and needs one step, while +1 starts at 1.5 and needs two. A zoom of 0 already stands at
// 1.0 but still animates for one step, hence its second 1.0.
TEST(ChartViewPaint, ZoomEasingSettlesInStepsOfAQuarter)
{
    HarbourView harbour;
    CQuickChartView& view = harbour.view;
    struct Case {
        int steps;
        std::vector<double> factors; // after the zoom, then after each step
    };
    const Case cases[] = { { -1, { 0.75, 1.0 } }, { +1, { 1.5, 1.25, 1.0 } }, { 0, { 1.0, 1.0 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        view.SmoothZoomAtPoint(c.steps, 200, 150);
        std::vector<double> factors { view.ZoomAnimationFactor() };
        while (view.IsAnimating()) {
            view.AnimateStep();
            factors.push_back(view.ZoomAnimationFactor());
        }
        EXPECT_EQ(factors, c.factors);
    }
}

TEST(ChartViewPaint, FlingsDecayAlikeInEveryDirection)
{
    HarbourView harbour;
    CQuickChartView& view = harbour.view;
    TestClock clock;
    struct Fling {
        int steps = 0;
        double dx = 0; // in all, after the finger lifted
        double dy = 0;
    };
    const auto fling = [&](double vx, double vy) {
        view.GotoLocation({}, kLat, kLon, true);
        // 1.25 times the velocity in 0.125 s: the velocity per 0.1 s tick.
        view.onSingleTouchDown(200, 150);
        clock.Advance(0.125);
        // For a velocity of 20 the finger moves 25 pixels in 0.125 s, which is 1.25 ticks, and 25
        // / 1.25 is 20 again.
        view.onSingleTouchMove(200 + 1.25 * vx, 150 + 1.25 * vy);
        EXPECT_DOUBLE_EQ(view.FlingVelocity().x, vx);
        EXPECT_DOUBLE_EQ(view.FlingVelocity().y, vy);
        view.onSingleTouchUp();
        // Read after the finger lifts, so the drag itself is left out of the distance.
        const PlanePoint start = view.Transform().WorldToScreen(0, 0);
        Fling result;
        while (view.IsAnimating() && result.steps < 1000) {
            view.AnimateStep();
            ++result.steps;
        }
        const PlanePoint end = view.Transform().WorldToScreen(0, 0);
        result.dx = end.x - start.x;
        result.dy = end.y - start.y;
        return result;
    };
    const Fling reference = fling(20, -20);
    EXPECT_GT(reference.steps, 20);
    EXPECT_GT(reference.dx, 100);
    EXPECT_LT(reference.dy, -100);
    for (const PlanePoint velocity : { PlanePoint { -20, 20 }, PlanePoint { 20, 20 }, PlanePoint { -20, -20 } }) {
        SCOPED_TRACE(velocity.x);
        SCOPED_TRACE(velocity.y);
        const Fling mirrored = fling(velocity.x, velocity.y);
        EXPECT_EQ(mirrored.steps, reference.steps);
        // Equality is exact, so rounding that favours one direction shows up as a difference. The
        // reference goes right and up: for (-20, 20) both distances change sign, for (20, 20) only
        // dy does.
        EXPECT_EQ(mirrored.dx, velocity.x > 0 ? reference.dx : -reference.dx);
        EXPECT_EQ(mirrored.dy, velocity.y < 0 ? reference.dy : -reference.dy);
    }
}

TEST(ChartViewPaint, AZoomAfterAFlingKeepsThePlaceUnderItsAnchor)
{
    HarbourView harbour;
    CQuickChartView& view = harbour.view;
    TestClock clock;
    view.onSingleTouchDown(200, 150);
    clock.Advance(0.125);
    view.onSingleTouchMove(225, 150);
    view.onSingleTouchUp();
    while (view.IsAnimating())
        view.AnimateStep();

    // Read once the fling has come to rest, so the zoom starts from the position the fling left
    // behind and must bring this place back to within half a pixel of (123, 77).
    const LatLon anchored = PositionAt(view, 123, 77);
    view.SmoothZoomAtPoint(+1, 123, 77);
    while (view.IsAnimating())
        view.AnimateStep();
    double x = 0;
    double y = 0;
    view.LatLongToScreen(anchored.lat, anchored.lon, x, y);
    EXPECT_NEAR(x, 123, 0.5);
    EXPECT_NEAR(y, 77, 0.5);
}

TEST(ChartViewPaint, OfManyOverlaysTheFirstTwentyThousandInKeyOrderAreDrawn)
{
    HarbourView harbour;
    CQuickChartView& view = harbour.view;
    // Marks first, then routes: the routes come first in key order all the same.
    std::vector<std::unique_ptr<PointObject>> objects;
    // One object more than the maximum: the first half are marks, the rest routes. Latitudes
    // repeat after 100 objects, so many share a position and still need distinct keys.
    for (int i = 0; i < CQuickChartView::kMaximumDrawnObjects + 1; ++i) {
        const bool route = i >= CQuickChartView::kMaximumDrawnObjects / 2;
        objects.push_back(std::make_unique<PointObject>(
            kLat + (i % 100) * 1e-4, kLon, route ? COverlayObject::kRoute : COverlayObject::kMark));
        objects.back()->NotifyChanged(COverlayObject::kGeometryChanged);
    }
    // And one outside the view, which does not count.
    PointObject away(kLat + 0.02, kLon + 0.02, COverlayObject::kRoute);
    // A route sorts ahead of the marks, so if this one took a place in the count, a second mark
    // would go undrawn.
    away.NotifyChanged(COverlayObject::kGeometryChanged);
    ASSERT_EQ(view.VisibleObjects().size(), objects.size() + 1);

    PaintView(view, kWidth, kHeight);
    const auto last = std::max_element(objects.begin(), objects.end(),
        [](const auto& a, const auto& b) { return OverlayKey::Of(*a) < OverlayKey::Of(*b); });
    EXPECT_EQ((*last)->Kind(), COverlayObject::kMark);
    int drawn = 0;
    for (const auto& object : objects) {
        EXPECT_EQ(object->draws, object == *last ? 0 : 1);
        drawn += object->draws;
    }
    EXPECT_EQ(drawn, CQuickChartView::kMaximumDrawnObjects);
    EXPECT_EQ(away.draws, 0);
}

TEST(ChartViewPaint, TheViewKeepsTheObjectsAsTheirChangesSay)
{
    HarbourView harbour;
    CQuickChartView& view = harbour.view;
    PointObject a(kLat, kLon);
    PointObject b(kLat, kLon + 0.001, COverlayObject::kOwnShip);
    a.NotifyChanged(COverlayObject::kAttributesChanged);
    EXPECT_TRUE(view.VisibleObjects().empty()) << "attributes alone add nothing";
    a.NotifyChanged(COverlayObject::kGeometryChanged);
    b.NotifyChanged(COverlayObject::kGeometryChanged);
    EXPECT_EQ(view.VisibleObjects().size(), 2u);
    EXPECT_EQ(view.VisibleObjects().begin()->second.object, &a) << "marks before the own ship";

    // Projected again when another chart opens.
    const int projections = a.projections;
    // An object's projected position belongs to the open chart, so opening another one has to
    // project it once more, and only once.
    InstallMaps({ kCoast });
    OpenMap(view, MapPath(kCoast));
    EXPECT_EQ(a.projections, projections + 1);

    const int repaints = ViewItem::Repaints();
    a.NotifyChanged(COverlayObject::kDeleted);
    EXPECT_EQ(view.VisibleObjects().size(), 1u);
    EXPECT_GT(ViewItem::Repaints(), repaints);
    b.NotifyChanged(COverlayObject::kAllRemoved);
    EXPECT_TRUE(view.VisibleObjects().empty());

    // The objects the managers announce when a view is made.
    PointObject c(kLat, kLon);
    PointObject d(kLat, kLon, COverlayObject::kTrackSection);
    // The view made below does not exist yet and misses these notices, so it can get the two
    // objects only from the announcers.
    c.NotifyChanged(COverlayObject::kGeometryChanged);
    d.NotifyChanged(COverlayObject::kGeometryChanged);
    MarkServices marks;
    marks.announceAll = [&c](std::uint32_t state, Listener<COverlayObject>& listener) {
        EXPECT_EQ(state, COverlayObject::kGeometryChanged);
        listener.OnUpdate(c);
    };
    // The announcers must be in place before the view is constructed, since that is when they are
    // asked.
    SetMarkServices(marks);
    SetTrackAnnouncer([&d](std::uint32_t, Listener<COverlayObject>& listener) { listener.OnUpdate(d); });
    CQuickChartView announced(harbour.item.Window());
    EXPECT_EQ(announced.VisibleObjects().size(), 2u);
    SetMarkServices({});
    SetTrackAnnouncer(nullptr);
}

TEST(ChartViewPaint, TheActiveToolIsPlacedOnItsObjectAndEndsWithIt)
{
    HarbourView harbour;
    CQuickChartView& view = harbour.view;
    auto mark = std::make_unique<PointObject>(kLat, kLon);
    mark->NotifyChanged(COverlayObject::kGeometryChanged);
    int ended = 0;
    auto owned = std::make_unique<TestTool>(view, mark.get(), &ended);
    // Activate takes the tool over, so a plain pointer is kept to read its placement. Use it only
    // while the tool is active.
    TestTool* tool = owned.get();
    COverlayTool::Activate(std::move(owned));

    PaintView(view, kWidth, kHeight);
    double x = 0;
    double y = 0;
    view.LatLongToScreen(kLat, kLon, x, y);
    EXPECT_EQ(tool->placedAt.x, x);
    EXPECT_EQ(tool->placedAt.y, y);

    // A tool of another view is left alone by this one's paint.
    CQuickChartView other(harbour.item.Window());
    other.SetViewRect(0, 0, kWidth, kHeight);
    OpenMap(other, MapPath(kHarbour));
    PaintView(other, kWidth, kHeight);
    EXPECT_EQ(ended, 0);

    // The tool was made for this mark, so the next paint has to notice the loss and end the tool
    // instead of placing it.
    mark.reset();
    PaintView(view, kWidth, kHeight);
    EXPECT_EQ(ended, 1) << "its object has gone";
    EXPECT_EQ(COverlayTool::Active(), nullptr);
}

} // namespace
