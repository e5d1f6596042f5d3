// The chart toolbar's buttons in recording windows, over chart items whose
// views show maps the test writes.

#include "displayviews/items/ChartToolbar.h"
#include "displayviews/DisplayViewQuickChart.h"
#include "tests/charts/view/ChartViewFixtures.h"
#include "tests/displayviews/PageFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;
using viewtest::InstallMaps;
using viewtest::kCoast;
using viewtest::kHarbour;
using viewtest::MapPath;

// The fields stand in the order Placed takes them, so { 0, 22, 10, 20, 9 } covers rows 0 to 9 and
// columns 22 to 41 on layer 9.
struct Cells {
    std::int32_t row;
    std::int32_t column;
    std::int32_t height;
    std::int32_t width;
    std::int32_t layer;
};

// A page of 51 columns and 25 rows in a recording window.
struct ToolbarPage {
    // The members are built before this body runs, so the maps are installed once the fixture
    // exists and before Show makes a chart that needs them.
    ToolbarPage() { InstallMaps({ kHarbour, kCoast }); }

    CDisplayViewQuickChart::CSettings& AddChart(const Cells& at)
    {
        // The cast back to the chart's settings holds because Placed made exactly that type a
        // moment before.
        auto& settings = static_cast<CDisplayViewQuickChart::CSettings&>(
            fixture.Add(Placed<CDisplayViewQuickChart::CSettings>(at.row, at.column, at.height, at.width, at.layer)));
        // Taken before the push, so the number equals the chart's index in charts: 0 for the
        // first, 1 for the second.
        settings.number = static_cast<std::int32_t>(charts.size());
        charts.push_back(&settings);
        return settings;
    }

    // A button of 4 x 5 cells at the cell, on the toolbar's layer.
    template <class Settings> Settings& AddButton(std::int32_t row, std::int32_t column)
    {
        return static_cast<Settings&>(fixture.Add(Placed<Settings>(row, column, 4, 5, 7)));
    }

    // Makes the live items; every chart shows the harbour map at level 0.
    void Show()
    {
        fixture.Show(640, 320);
        for (const auto* settings : charts)
            viewtest::ShowMapAtPlace(View(*settings), kHarbour);
    }

    // Needs a live item with an open view, so call it after Show and not on a chart that was
    // closed: View() is null then and is dereferenced here unchecked.
    CQuickChartView& View(const CDisplayView::CItemSettings& chart)
    {
        return *static_cast<CDisplayViewQuickChart&>(fixture.Live(chart)).View();
    }

    // Calls the handler directly, without a mouse event. The cast is unchecked, so the settings
    // must be a button's and its item must be live.
    void Click(const CDisplayView::CItemSettings& button)
    {
        static_cast<CDisplayView::CItemButton&>(fixture.Live(button)).OnClick();
    }

    PageFixture fixture { 640, 320 };
    // In the order of adding, which decides ties between charts; the pointers refer to settings
    // handed over to the fixture.
    std::vector<CDisplayViewQuickChart::CSettings*> charts;
};

// Records what the chart views ask of the marks and routes, while it lives.
struct RecordedMarkServices {
    // The callbacks capture this object, so it must stay where it is, and the destructor takes
    // them out again. Two at once would not work: the later one replaces the callbacks, and the
    // first to go clears them for both.
    RecordedMarkServices()
    {
        MarkServices services;
        services.addMark = [this](CQuickChartView& view, double, double) { marksAddedIn.push_back(&view); };
        services.startRouteDrawing = [this](VT_HWND) { ++routesDrawn; };
        SetMarkServices(services);
    }
    ~RecordedMarkServices() { SetMarkServices({}); }

    std::vector<CQuickChartView*> marksAddedIn;
    int routesDrawn = 0;
};

// Counts the screen locks and place searches, while it lives.
struct RecordedHandlers {
    RecordedHandlers()
    {
        SetScreenLockHandler([this] { ++locks; });
        SetFindPlaceHandler([this](VT_HWND, const std::string& path) { searchedIn.push_back(path); });
    }
    // The handlers point into this object and must not outlive it.
    ~RecordedHandlers()
    {
        SetScreenLockHandler(nullptr);
        SetFindPlaceHandler(nullptr);
    }

    int locks = 0;
    std::vector<std::string> searchedIn;
};

// Distance is the number of rows plus the number of columns between the button's top-left cell and
// the chart. Only that cell counts: at column 19 the button also reaches columns 22 and 23 of the
// second chart, which has the higher layer, yet the first is zoomed.
TEST(ChartToolbar, AButtonActsOnTheNearestChartThenTheHigherLayerThenTheFirst)
{
    struct Case {
        const char* what;
        Cells first;
        Cells second;
        std::int32_t row;
        std::int32_t column;
        int zoomed; // index of the chart
    };
    // In the first five cases the chart that is farther away has the higher layer, so a choice by
    // layer alone would fail. For 2 + 2 against 1 + 2, the button at row 11, column 21 is 2 rows
    // and 2 columns past the first chart's last cells, 9 and 19, and 2 rows and 1 column from the
    // second: 4 against 3. In the last case the chart added first is the right-hand one, so the
    // tie is not settled by position.
    const Case cases[] = {
        { "inside the first", { 0, 0, 10, 20, 2 }, { 0, 22, 10, 20, 9 }, 3, 19, 0 },
        { "inside the second", { 0, 0, 10, 20, 9 }, { 0, 22, 10, 20, 2 }, 3, 22, 1 },
        { "one column right of the first: 1 against 2", { 0, 0, 10, 20, 2 }, { 0, 22, 10, 20, 9 }, 3, 20, 0 },
        { "one row below the first: 1 against 2", { 0, 0, 10, 20, 2 }, { 12, 0, 10, 20, 9 }, 10, 5, 0 },
        { "rows and columns add up: 2 + 2 against 1 + 2", { 0, 0, 10, 20, 9 }, { 0, 22, 10, 20, 2 }, 11, 21, 1 },
        { "equal distance, the higher layer", { 0, 0, 10, 20, 2 }, { 0, 21, 10, 20, 3 }, 3, 20, 1 },
        { "equal distance, the higher layer first", { 0, 0, 10, 20, 3 }, { 0, 21, 10, 20, 2 }, 3, 20, 0 },
        { "equal distance and layer, the first", { 0, 21, 10, 20, 2 }, { 0, 0, 10, 20, 2 }, 3, 20, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new page for each case, so both charts start at level 0 again.
        ToolbarPage page;
        page.AddChart(c.first);
        page.AddChart(c.second);
        auto& zoomIn = page.AddButton<ZoomInButton::CSettings>(c.row, c.column);
        page.Show();
        page.Click(zoomIn);
        // Both charts are checked, since the click must zoom one and leave the other at 0.
        for (int chart = 0; chart < 2; ++chart)
            EXPECT_EQ(page.View(*page.charts[chart]).Level(), chart == c.zoomed ? -1 : 0) << "chart " << chart;
    }
}

TEST(ChartToolbar, EachButtonShowsItsLabelAndIconAndDoesItsAction)
{
    ToolbarPage page;
    // The only chart, in columns 0 to 39, so it is the nearest for each button though they all
    // stand outside it, in columns 41 to 50.
    auto& chart = page.AddChart({ 0, 0, 25, 40, 2 });
    auto& zoomIn = page.AddButton<ZoomInButton::CSettings>(0, 41);
    auto& zoomOut = page.AddButton<ZoomOutButton::CSettings>(4, 41);
    auto& scaleIn = page.AddButton<ScaleInButton::CSettings>(8, 41);
    auto& scaleOut = page.AddButton<ScaleOutButton::CSettings>(12, 41);
    auto& search = page.AddButton<FindPlaceButton::CSettings>(16, 41);
    auto& addMark = page.AddButton<AddMarkButton::CSettings>(20, 41);
    auto& addRoute = page.AddButton<AddRouteButton::CSettings>(0, 46);
    auto& lock = page.AddButton<LockScreenButton::CSettings>(4, 46);
    page.Show();

    struct Shown {
        const CDisplayView::CItemSettings* button;
        const char* label;
        const char* icon;
    };
    const Shown shown[] = {
        { &zoomIn, "Zoom In", "qrc:/zoom_in.svg" },
        { &zoomOut, "Zoom Out", "qrc:/zoom_out.svg" },
        { &scaleIn, "Scale In", "qrc:/scale_in.svg" },
        { &scaleOut, "Scale Out", "qrc:/scale_out.svg" },
        { &search, "Search", "qrc:/find_place.svg" },
        { &addMark, "Add Mark", "qrc:/add_mark.svg" },
        { &addRoute, "Add Route", "qrc:/add_route.svg" },
        { &lock, "Lock Screen", "qrc:/lock_brass.svg" },
    };
    for (const Shown& s : shown) {
        const RecordingWindow* window = page.fixture.factory.WindowOf(page.fixture.Live(*s.button));
        // Stops the test here, as the window is dereferenced next.
        ASSERT_NE(window, nullptr) << s.label;
        EXPECT_EQ(window->label, s.label);
        EXPECT_EQ(window->icon, s.icon);
        // Only an icon set by name carries a width; a pixmap would leave it at 0.
        EXPECT_EQ(window->iconWidth, 24) << s.label;
        EXPECT_TRUE(window->enabled) << s.label;
    }

    // The same view serves the whole test: scaling changes the map in it, not the view.
    CQuickChartView& view = page.View(chart);
    page.Click(zoomIn);
    EXPECT_EQ(view.Level(), -1);
    page.Click(zoomOut);
    EXPECT_EQ(view.Level(), 0);

    // Zooming changed the level on one map; scaling changes the map, out to the coast and back in
    // to the harbour.
    page.Click(scaleOut);
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kCoast));
    page.Click(scaleIn);
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kHarbour));
    // Read after the return to the harbour map instead of assumed to be 0. The next click finds no
    // further map and must change nothing, so even the scale is compared exactly.
    const int level = view.Level();
    const double scale = view.GetScaleAtCentre();
    page.Click(scaleIn);
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kHarbour)) << "nothing more detailed";
    EXPECT_EQ(view.Level(), level);
    EXPECT_EQ(view.GetScaleAtCentre(), scale);

    const RecordedMarkServices marks;
    page.Click(addMark);
    EXPECT_EQ(marks.marksAddedIn, std::vector<CQuickChartView*> { &view });
    page.Click(addRoute);
    EXPECT_EQ(marks.routesDrawn, 1) << "by mouse, tap by tap";

    const RecordedHandlers handlers;
    // Named after the harbour map, which the chart shows again by now; the search must receive
    // this path.
    WriteFile(GetAppDataPath() + "/maps/harbour.vtq", "places");
    page.Click(search);
    EXPECT_EQ(handlers.searchedIn, std::vector<std::string> { GetAppDataPath() + "/maps/harbour.vtq" });
    page.Click(lock);
    EXPECT_EQ(handlers.locks, 1);
    EXPECT_EQ(view.Level(), level) << "the lock leaves the chart alone";
}

TEST(ChartToolbar, WithoutAChartOrItsViewOnlyTheLockButtonDoesAnything)
{
    ToolbarPage page;
    // An item that is no chart, which the buttons must not take for one.
    page.fixture.Add(Placed<PlainTextSettings>(0, 0, 10, 20));
    // The lock button is kept out of this list, as it needs no chart and is expected to work.
    std::vector<CDisplayView::CItemSettings*> buttons { &page.AddButton<ZoomInButton::CSettings>(0, 41),
        &page.AddButton<ZoomOutButton::CSettings>(4, 41), &page.AddButton<ScaleInButton::CSettings>(8, 41),
        &page.AddButton<ScaleOutButton::CSettings>(12, 41), &page.AddButton<FindPlaceButton::CSettings>(16, 41),
        &page.AddButton<AddMarkButton::CSettings>(20, 41), &page.AddButton<AddRouteButton::CSettings>(0, 46) };
    auto& lock = page.AddButton<LockScreenButton::CSettings>(4, 46);
    page.Show();

    const RecordedMarkServices marks;
    const RecordedHandlers handlers;
    for (const CDisplayView::CItemSettings* button : buttons)
        page.Click(*button);
    page.Click(lock);
    EXPECT_TRUE(marks.marksAddedIn.empty());
    EXPECT_EQ(marks.routesDrawn, 0);
    EXPECT_TRUE(handlers.searchedIn.empty());
    EXPECT_EQ(handlers.locks, 1);

    // A chart whose view is closed for a download.
    auto& chart = page.AddChart({ 10, 0, 15, 20, 2 });
    // The chart was added after Show, so its live item has to be made before Live can find it.
    page.fixture.page->CreateItems();
    auto& chartItem = static_cast<CDisplayViewQuickChart&>(page.fixture.Live(chart));
    // Leaves the item on the page with a null view, so the buttons find a chart but nothing to act
    // on.
    chartItem.SaveStateAndClose();
    for (const CDisplayView::CItemSettings* button : buttons)
        page.Click(*button);
    // Asked of the item itself, since page.View would dereference the null pointer. The clicks
    // must not open the view again.
    EXPECT_EQ(chartItem.View(), nullptr);
    // The recorders have run since before the first round of clicks, so empty lists here cover
    // both rounds.
    EXPECT_TRUE(marks.marksAddedIn.empty());
    EXPECT_TRUE(handlers.searchedIn.empty());
}

} // namespace
