/*
 * Drives marks, routes and the icon cache through the global manager and checks what is drawn,
 * cached, projected and published. To draw, a mark fills a ScreenShape with chart pixels through
 * the georeference, the shape turns these into screen points, and the mark then paints from the
 * shape. Marks get their pixmaps from the icon cache by name and colour, with fallbacks for names
 * it lacks. The manager, settings, cache and pixel ratio outlive a single case, so cases that
 * depend on them reset them first.
 */
#include "charts/drawing/DrawingHelpers.h"
#include "core/geometry/Bounds.h"
#include "overlays/base/ScreenShape.h"
#include "overlays/marks/IconCache.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkSettings.h"
#include "tests/overlays/marks/MarkTestPlace.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ostrel::test;

constexpr int kView = 200;
// Half of kView. The drawing tests probe and compare pixels around this point, so the two
// constants have to change together.
constexpr double kCentre = 100.0;

// A chart of 0.2 degrees around (kLat, kLon), the position at the middle
// of a 200 x 200 view.
std::unique_ptr<ChartViewFixture> ViewAround(double lat, double lon)
{
    auto view = std::make_unique<ChartViewFixture>(
        chartwriter::LatLonBox { lat - 0.1, lat + 0.1, lon - 0.1, lon + 0.1 }, 1024, 1024);
    // Pixel 512 is the middle of the 1024 pixel chart, which puts (lat, lon) at the centre of the
    // view.
    view->ShowAt(512.0, 512.0, kCentre, kCentre, kView, kView);
    return view;
}

QImage DrawMark(COverlayMark& mark, const QColor& background = Qt::white)
{
    const std::unique_ptr<ChartViewFixture> view = ViewAround(mark.latitude, mark.longitude);
    ScreenShape shape;
    mark.Project(shape, view->Georef());
    QImage image(kView, kView, QImage::Format_ARGB32);
    image.fill(background);
    // A shape that is off the view leaves the image at the plain background, so a caller sees
    // "nothing painted" and not an error.
    if (shape.Project(view->Transform())) {
        QPainter painter(&image);
        mark.Draw(painter, *view, shape);
    }
    return image;
}

int CountPixels(const QImage& image, bool (*test)(QRgb))
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixel(x, y));
    return count;
}

// Names are numbered from the marks that exist, while the other attributes come from the manager's
// default mark at the moment of creation.
TEST(Mark, NewMarksCopyTheDefaultMarkAndTakeTheNextNumber)
{
    struct Case {
        std::vector<std::string> existing;
        const char* expected;
    };
    // The next number is one above the highest "P" number in use: P1 and P7 give P8, and Q9 does
    // not count. "Pier 12" starts with P but is not P and a number, so counting starts at 1.
    const Case cases[] = {
        { {}, "P1" },
        { { "P1", "P7", "Q9" }, "P8" },
        { { "Pier 12" }, "P1" },
    };
    for (const Case& c : cases) {
        // Names left from the case before would raise the next number.
        MarkManager().DeleteAll();
        for (const std::string& name : c.existing)
            MarkAt(kLat, kLon, name);
        EXPECT_EQ(MarkAt(kLat, kLon)->name, c.expected);
    }

    COverlayMark& defaults = MarkManager().DefaultMark();
    defaults.iconName = "Anchor";
    defaults.colour = QColor(10, 20, 30);
    defaults.link = "https://example.org";
    defaults.anchorRadius = 50.0f;
    defaults.proximityRadius = 500.0f;
    defaults.locked = true;
    defaults.doNotSync = true;
    // The doubled percent sign comes out single, which tells an expanded category from one that
    // was merely copied.
    defaults.category = "Moorings:100%%";
    const COverlayMark* mark = MarkAt(kLat + 0.01, kLon + 0.02);
    EXPECT_EQ(mark->iconName, "Anchor");
    EXPECT_EQ(mark->colour, QColor(10, 20, 30));
    EXPECT_EQ(mark->link, "https://example.org");
    EXPECT_EQ(mark->anchorRadius, 50.0f);
    EXPECT_EQ(mark->proximityRadius, 500.0f);
    EXPECT_TRUE(mark->locked);
    EXPECT_TRUE(mark->doNotSync);
    EXPECT_EQ(mark->category, "Moorings:100%") << "the category's fields are expanded";
    EXPECT_EQ(mark->latitude, kLat + 0.01);
    EXPECT_EQ(mark->longitude, kLon + 0.02);
    // The default mark is locked and not synced, yet neither setting shows up in the flag word.
    EXPECT_EQ(mark->FlagWord(), COverlayObject::kStandaloneMark);
    EXPECT_TRUE(MarkManager().MarksDirty());
}

TEST(Mark, LabelTextIsWhiteOnDarkColoursAndBlackOnLightOnes)
{
    struct Case {
        QColor colour;
        bool whiteText;
    };
    // The first two colours differ by one step of blue, with channel sums of 359 and 360, and the
    // text flips between them. Their qGray value is 109 for both, so a choice made on qGray could
    // not pass.
    const Case cases[] = {
        { QColor(100, 100, 159), true },
        { QColor(100, 100, 160), false },
        { QColor(0, 0, 150), true },
        { QColor(200, 200, 0), false },
    };
    for (const Case& c : cases) {
        COverlayMark* mark = MarkAt(kLat, kLon, "WWWW");
        mark->SetIcon("Name", c.colour);
        // Magenta has a qGray of 127, so the background counts neither as white nor as black in
        // the tallies below.
        const QImage image = DrawMark(*mark, QColor(255, 0, 255));
        // Ten pixels above the position lies inside the box but clear of the letters, so the fill
        // colour shows unmixed.
        const QRgb box = image.pixel(static_cast<int>(kCentre), static_cast<int>(kCentre) - 10);
        EXPECT_EQ(box, c.colour.rgb()) << "the box is filled with the colour";
        const int white = CountPixels(image, [](QRgb p) { return qGray(p) > 240; });
        const int black = CountPixels(image, [](QRgb p) { return qGray(p) < 15; });
        // More than 20 pixels are asked for, so that a few stray ones do not pass for text.
        EXPECT_EQ(white > 20, c.whiteText) << c.colour.name().toStdString();
        EXPECT_EQ(black > 20, !c.whiteText) << c.colour.name().toStdString();
    }
}

TEST(Mark, LabelIconsShowTheNameOrTheCommentAndNothingWhenEmpty)
{
    struct Case {
        const char* icon;
        const char* name;
        const char* comment;
        bool drawn;
    };
    // "Name" draws the name and "Notes" the comment. In the cases that draw nothing the other text
    // is filled in, so a label that fell back to it would be noticed.
    const Case cases[] = {
        { "Name", "Harbour", "", true },
        { "Name", "", "a comment", false },
        { "Notes", "Harbour", "", false },
        { "Notes", "", "Moor here", true },
        { "None", "Harbour", "Moor here", false },
    };
    for (const Case& c : cases) {
        COverlayMark* mark = MarkAt(kLat, kLon);
        // Set directly, because MarkAt ignores an empty name and would leave the automatic one in
        // place.
        mark->name = c.name;
        mark->comment = c.comment;
        mark->SetIcon(c.icon, QColor(0, 0, 200));
        const int painted = CountPixels(DrawMark(*mark), [](QRgb p) { return p != qRgb(255, 255, 255); });
        EXPECT_EQ(painted > 0, c.drawn) << c.icon << " " << c.name << " " << c.comment;
    }
}

TEST(Mark, IconsSitWithTheirAnchorOnThePosition)
{
    struct Case {
        const char* icon;
        double ratio;
        double fractionX;
        double fractionY;
    };
    const Case cases[] = {
        { "Flag", 1.0, 0.0862, 0.875 },
        { "Pin", 1.0, 0.937, 0.937 },
        { "Pin", 2.0, 0.937, 0.937 },
        { "Buoy_can", 1.0, 11.0 / 24, 15.0 / 19 },
    };
    for (const Case& c : cases) {
        SetDevicePixelRatio(c.ratio);
        // "Pin" comes twice in the same colour, at ratios 1 and 2. The cache is emptied once the
        // ratio is set, so that the second is made at its own size.
        ResetIconCache();
        COverlayMark* mark = MarkAt(kLat, kLon);
        mark->SetIcon(c.icon, QColor(0, 0, 200));
        const CachedIcon& icon = mark->GetIconPixmap();
        ASSERT_FALSE(icon.pixmap.isNull()) << c.icon;
        // Icons are 32 pixels at ratio 1, and the hotspot scales along: Flag has its y at 0.875 *
        // 32 = 28, Pin at ratio 2 at 0.937 * 64 = 59.968.
        const double size = 32.0 * c.ratio;
        EXPECT_NEAR(icon.hotspot.x, c.fractionX * size, 1e-9) << c.icon;
        EXPECT_NEAR(icon.hotspot.y, c.fractionY * size, 1e-9) << c.icon;

        QImage expected(kView, kView, QImage::Format_ARGB32);
        expected.fill(Qt::white);
        {
            // The painter ends with this block, so its drawing is complete before the images are
            // compared.
            QPainter painter(&expected);
            DrawPixmapAt(painter, static_cast<float>(kCentre - icon.hotspot.x),
                static_cast<float>(kCentre - icon.hotspot.y), icon.pixmap);
        }
        EXPECT_EQ(DrawMark(*mark), expected) << c.icon << " at ratio " << c.ratio;
    }
    // The ratio is global, so it goes back to 1 for the tests that follow.
    SetDevicePixelRatio(1.0);
}

// Comparing addresses shows that a fallback is the very cache entry of the other icon and not a
// copy of it.
TEST(Mark, AMissingIconFallsBackToTheDefaultIconThenToTheFlag)
{
    const QColor colour(0, 120, 0);
    COverlayMark* mark = MarkAt(kLat, kLon);
    mark->SetIcon("NoSuchIcon", colour);
    EXPECT_EQ(&mark->GetIconPixmap(), &GetCachedIconPixmap("Flag", colour)) << "the default mark icon";

    COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon } });
    COverlayMark& waypoint = *route->waypoints.front();
    waypoint.SetIcon("NoSuchIcon", colour);
    EXPECT_EQ(&waypoint.GetIconPixmap(), &GetCachedIconPixmap("Dot", colour)) << "the default waypoint icon";

    // The default mark icon is itself the flag, so the last step shows only once the default is
    // missing too.
    MarkSettings().defaultMarkIcon = "AlsoMissing";
    // Makes the mark look its icon up again, now with the changed setting.
    mark->DropIconPixmap();
    EXPECT_EQ(&mark->GetIconPixmap(), &GetCachedIconPixmap("Flag", colour)) << "then the flag";
}

TEST(IconCache, TintedIconsPerColourOthersOnceMissingOnesRemembered)
{
    // The references are held while more icons are added, so entries must keep their addresses
    // until the cache is reset.
    const CachedIcon& red = GetCachedIconPixmap("Flag", QColor(255, 0, 0));
    const CachedIcon& blue = GetCachedIconPixmap("Flag", QColor(0, 0, 255));
    EXPECT_NE(&red, &blue);
    EXPECT_EQ(&red, &GetCachedIconPixmap("Flag", QColor(255, 0, 0)));
    const QImage redImage = red.pixmap.toImage();
    const QImage blueImage = blue.pixmap.toImage();
    EXPECT_NE(redImage, blueImage);

    EXPECT_EQ(&GetCachedIconPixmap("MOB", QColor(255, 0, 0)), &GetCachedIconPixmap("MOB", QColor(0, 0, 255)))
        << "an icon without a colour part is made once";
    // A name without an icon still gets an entry, marked as missing, and asking again returns that
    // same entry.
    const CachedIcon& missing = GetCachedIconPixmap("NoSuchIcon", QColor(255, 0, 0));
    EXPECT_TRUE(missing.IsMissing());
    EXPECT_EQ(&missing, &GetCachedIconPixmap("NoSuchIcon", QColor(255, 0, 0)));
    for (const char* label : { "Name", "Notes", "None" })
        EXPECT_TRUE(GetCachedIconPixmap(label, QColor(1, 2, 3)).label) << label;

    // The generation changes with a reset, which lets a holder of an entry notice that it is out
    // of date. The references taken above are not used past this point.
    const unsigned generation = IconCacheGeneration();
    ResetIconCache();
    EXPECT_NE(IconCacheGeneration(), generation);
    EXPECT_TRUE(GetCachedIconPixmap("Name", QColor(1, 2, 3)).label) << "labels again after a reset";
}

// A and B have changed places between the two names, so their sums are equal. The widths show
// which resource each name really found.
TEST(IconCache, NamesWhoseCharactersSumAlikeAreDifferentIcons)
{
    // Characters 8 apart fell into the same byte of a summed key. Both
    // icons are test resources (tests/charts/icons), 4 and 9 pixels wide.
    EXPECT_EQ(GetCachedIconPixmap("xAbcdefghBz", Qt::red).pixmap.width(), 4);
    EXPECT_EQ(GetCachedIconPixmap("xBbcdefghAz", Qt::red).pixmap.width(), 9);
}

TEST(IconCache, IconNamesTakeTheTablesSpelling)
{
    struct Case {
        const char* stored;
        const char* expected;
    };
    // "red flag" gets a capital and an underscore, and other capitals become small, as in
    // "ANCHOR". "MOB" is kept as it stands, though "mob" becomes "Mob". Characters before the
    // first plain letter are dropped, including both bytes of the accented one in "\xc3\xa9toile".
    const Case cases[] = {
        { "red flag", "Red_flag" },
        { "ANCHOR", "Anchor" },
        { "Dot", "Dot" },
        { "MOB", "MOB" },
        { "mob", "Mob" },
        { "buoy can", "Buoy_can" },
        { "G_pin", "G_pin" },
        { "-flag!", "Flag" },
        { "\xc3\xa9toile", "Toile" },
        { "first aid 2", "First_aid_2" },
        { "", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormaliseIconName(c.stored), c.expected) << c.stored;
        EXPECT_EQ(NormaliseIconName(c.expected), c.expected) << "a normalised name stays: " << c.expected;
    }
}

TEST(Mark, ProjectsThroughTheChartGeoreference)
{
    const std::unique_ptr<ChartViewFixture> view = ViewAround(kLat, kLon);
    COverlayMark* inside = MarkAt(kLat + 0.005, kLon - 0.005);
    ScreenShape shape;
    inside->Project(shape, view->Georef());
    double expected[2];
    ASSERT_TRUE(view->Georef().LatLongToPixel(inside->latitude, inside->longitude, expected));
    ASSERT_EQ(shape.worldPoints.size(), 1u);
    // Exact equality holds because both sides come from the same conversion of the same position.
    EXPECT_EQ(shape.worldPoints[0].x, expected[0]);
    EXPECT_EQ(shape.worldPoints[0].y, expected[1]);
    EXPECT_EQ(shape.kind, ScreenShape::kPoints);
    EXPECT_EQ(shape.pointLimit, 1u);
    EXPECT_EQ(shape.x0, expected[0]);
    EXPECT_EQ(shape.y1, expected[1]);
    EXPECT_TRUE(shape.Project(view->Transform()));
    EXPECT_TRUE(shape.HitTest(
        static_cast<float>(shape.screenPoints[0].x + 3), static_cast<float>(shape.screenPoints[0].y), 10.0f))
        << "a mark takes taps";

    // The mark stays readable after its deletion, so the pointer can still be projected.
    MarkManager().DeleteMark(inside);
    inside->Project(shape, view->Georef());
    EXPECT_FALSE(shape.Project(view->Transform())) << "a deleted mark lies at (999, 999), off the view";

    COverlayMark* faraway = MarkAt(1e6, 1e6);
    // Here the conversion itself fails, and the reused shape must lose its former point and
    // extent.
    faraway->Project(shape, view->Georef());
    EXPECT_TRUE(shape.worldPoints.empty()) << "no chart pixel this far";
    EXPECT_EQ(shape.x0, 0.0);

    COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.05, kLon + 0.05 }, { 1e6, 1e6 } });
    route->Project(shape, view->Georef());
    ASSERT_EQ(shape.worldPoints.size(), 3u);
    // The failed waypoint keeps its place in the list, so world points and waypoints still match
    // by index.
    EXPECT_EQ(shape.worldPoints[2].x, -1.0) << "a waypoint off the chart";
    EXPECT_EQ(shape.worldPoints[2].y, -1.0);
    EXPECT_EQ(shape.kind, ScreenShape::kNone) << "the line takes no taps, its waypoints do";

    COverlayRoute* drawn = MarkManager().StartRouteDrawing({});
    drawn->Project(shape, view->Georef());
    EXPECT_EQ(shape.kind, ScreenShape::kEverywhere) << "the route being drawn takes every tap";
}

TEST(Mark, DestroyingPublishesTheDeletionWhileTheObjectIsWhole)
{
    MarkManager().DeleteAll();
    ChangeLog log;
    auto mark = std::make_unique<COverlayMark>();
    const COverlayMark* address = mark.get();
    // From here the address serves for comparison and is not dereferenced.
    mark.reset();
    ASSERT_EQ(log.StatesOf(address), std::vector<std::uint32_t> { COverlayObject::kDeleted });
    // The log tests the type with dynamic_cast, which fails once the destructor has reached the
    // base class. The deletion therefore has to be published before that.
    EXPECT_TRUE(log.entries.back().whole);

    COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.01, kLon }, { kLat + 0.02, kLon } });
    // Noted beforehand, since the route's list of waypoints cannot be read after DeleteAll.
    std::vector<const COverlayObject*> order { route };
    for (const auto& waypoint : route->waypoints)
        order.push_back(waypoint.get());
    log.entries.clear();
    MarkManager().DeleteAll();
    std::vector<const COverlayObject*> deleted;
    for (const ChangeLog::Entry& entry : log.entries) {
        if (entry.state == COverlayObject::kDeleted) {
            deleted.push_back(entry.object);
            EXPECT_TRUE(entry.whole);
        }
    }
    EXPECT_EQ(deleted, order) << "the route first, then its waypoints in order, each once";
}

TEST(Mark, BoundsAndDescriptions)
{
    COverlayMark* mark = MarkAt(kLat, kLon);
    CBounds bounds;
    EXPECT_TRUE(mark->GrowBounds(bounds));
    // A lone mark is a point, so it grows the bounds by 0.001 degrees to each side: 51.999 in the
    // south, 4.001 in the east. A route takes its waypoints' extremes without a margin.
    EXPECT_DOUBLE_EQ(bounds.minLat, kLat - 0.001);
    EXPECT_DOUBLE_EQ(bounds.maxLon, kLon + 0.001);

    COverlayRoute* route = RouteThrough({ { kLat, kLon }, { kLat + 0.5, kLon - 1.0 }, { kLat, kLon + 0.1 } });
    CBounds routeBounds;
    EXPECT_TRUE(route->GrowBounds(routeBounds));
    EXPECT_EQ(routeBounds.minLon, kLon - 1.0);
    EXPECT_EQ(routeBounds.maxLat, kLat + 0.5);
    // Without waypoints there is nothing to add: GrowBounds returns false and leaves the bounds
    // empty.
    COverlayRoute* empty = RouteThrough({});
    CBounds none;
    EXPECT_FALSE(empty->GrowBounds(none));
    EXPECT_TRUE(none.IsEmpty());

    CLocalFrame here;
    // The frame starts at the mark's own position, hence the distance of 0.00 in its description.
    here.Init(kLat, kLon);
    EXPECT_TRUE(route->GetDescription(here).ends_with(", 3 points")) << route->GetDescription(here);
    EXPECT_NE(mark->GetDescription(here).find(" 0.00 "), std::string::npos) << mark->GetDescription(here);
}

} // namespace
