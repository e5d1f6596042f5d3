/*
 * Checks a chart view of one map together with the mark manager that all code reaches through
 * MarkManager(). The manager's marks, routes and waypoints have to reach the view both when it is
 * built and later, and view actions such as placing a mark or clicking a route have to end up in
 * the manager. The fixture installs the services, the map and a pointer handler before a test
 * builds its view, and records the hint boxes with the window that owns them. The last test covers
 * the active overlay tool, which must not outlast the object it edits.
 */
#include "charts/view/QuickChartView.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "shell/DoneButton.h"
#include "shell/MessageBoxes.h"
#include "shell/PointerInput.h"
#include "tests/charts/view/ChartViewFixtures.h"
#include "tests/overlays/marks/MarkTestSupport.h"
#include "tests/support/RecordedMessageBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace viewtest;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// A view of the harbour map with the marks and routes installed.
class MarkChartView : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallMarkServices();
        InstallMaps({ kHarbour });
        // The handler reads m_touch at each call, so a test can switch to touch after SetUp, as
        // long as it does so before the action that asks for the pointer kind.
        SetPointerInputHandler([this] { return m_touch ? PointerInputKind::Touch : PointerInputKind::Mouse; });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, which is destroyed after the test, so it
        // must not stay installed.
        SetPointerInputHandler(nullptr);
        ClearDoneButtonAction();
    }

    static bool Knows(const CQuickChartView& view, const COverlayObject* object)
    {
        // The view's entries are matched by address alone and the object is never read through.
        // That is why a test may still ask about a pointer whose object DeleteAll has destroyed.
        const auto& objects = view.VisibleObjects();
        return std::any_of(objects.begin(), objects.end(),
            [object](const auto& entry) { return entry.first.address == reinterpret_cast<std::uintptr_t>(object); });
    }

    // A click at the view point, as the mouse gives one.
    static void Click(CQuickChartView& view, double x, double y)
    {
        view.leftMouseDown(x, y);
        view.leftMouseUp();
    }

    bool m_touch = false;
    // The windows the hints showed in.
    std::vector<QObject*> HintWindows() const
    {
        // One entry is made for each box, in the order shown. Comparing with a list of one window
        // therefore also proves that the hint appeared just once.
        std::vector<QObject*> windows;
        for (const ostrel::test::RecordedMessageBox& box : m_boxes.boxes)
            windows.push_back(box.owner.item);
        return windows;
    }

    ostrel::test::RecordedMessageBoxes m_boxes;
};

TEST_F(MarkChartView, ANewViewLearnsEveryMarkAndRouteAndLaterOnes)
{
    CMarkManager& manager = MarkManager();
    COverlayMark* mark = manager.AddMark(nullptr, kLat, kLon);
    // Deleted before the view exists, so the view could hear of it only from the announcement made
    // for a new view.
    COverlayMark* gone = manager.AddMark(nullptr, kLat, kLon);
    manager.DeleteMark(gone);
    COverlayRoute* route = ostrel::test::RouteThrough({ { kLat, kLon }, { kLat + 0.001, kLon } });

    ViewItem item;
    CQuickChartView view(item.Window());
    ShowMapAtPlace(view, kHarbour, kWidth, kHeight);
    EXPECT_TRUE(Knows(view, mark));
    EXPECT_FALSE(Knows(view, gone)) << "tombstones are not announced";
    EXPECT_TRUE(Knows(view, route));
    EXPECT_TRUE(Knows(view, route->waypoints.back().get()));

    // Added after the view was built, so this one has to arrive as a change and not with the first
    // announcement.
    COverlayMark* later = manager.AddMark(nullptr, kLat + 0.001, kLon);
    EXPECT_TRUE(Knows(view, later));
    manager.DeleteAll();
    EXPECT_FALSE(Knows(view, later)) << "destroyed objects leave the view";
    EXPECT_FALSE(Knows(view, route));
}

TEST_F(MarkChartView, RoutesDrawnWithTheMouseTakeAWaypointAtEveryClick)
{
    CMarkManager& manager = MarkManager();
    ViewItem item;
    CQuickChartView view(item.Window());
    ShowMapAtPlace(view, kHarbour, kWidth, kHeight);
    view.AddMarkAtCentre();
    ASSERT_EQ(manager.GetMarks().size(), 1u);
    // The middle of a 400 by 300 view is the point (200, 150), and the mark's latitude must match
    // the position there.
    const LatLon middle = PositionAt(view, kWidth / 2.0, kHeight / 2.0);
    EXPECT_NEAR(manager.GetMarks().front()->latitude, middle.lat, 1e-9);
    EXPECT_EQ(manager.GetMarks().front()->name, "P1");

    view.StartRoute();
    COverlayRoute* route = manager.RouteBeingDrawn();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(HintWindows(), std::vector<QObject*> { &item }) << "the hint shows in the view's window";
    PaintView(view, kWidth, kHeight);
    Click(view, 50, 50);
    PaintView(view, kWidth, kHeight);
    Click(view, 300, 250);
    // Two clicks give exactly two waypoints, so with the mouse StartRoute places none by itself.
    // The touch test below expects one straight after StartRoute.
    ASSERT_EQ(route->waypoints.size(), 2u);
    const LatLon clicked = PositionAt(view, 300, 250);
    EXPECT_NEAR(route->waypoints.back()->latitude, clicked.lat, 1e-9);
    // The name joins the route's name, R1, with P and the waypoint's place in the route, here 2.
    EXPECT_EQ(route->waypoints.back()->name, "R1P2");
    RunDoneButtonAction();
    EXPECT_EQ(manager.RouteBeingDrawn(), nullptr);
    EXPECT_EQ(manager.GetMarks().size(), 1u) << "the clicks added no marks";
}

TEST_F(MarkChartView, RoutesStartedByTouchBeginAtTheMiddle)
{
    // Has to come before StartRoute, which chooses between starting empty and starting with a
    // waypoint in the middle of the view.
    m_touch = true;
    ViewItem item;
    CQuickChartView view(item.Window());
    ShowMapAtPlace(view, kHarbour, kWidth, kHeight);
    view.StartRoute();
    COverlayRoute* route = MarkManager().RouteBeingDrawn();
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->waypoints.size(), 1u);
    EXPECT_EQ(route->waypoints.front()->name, "R1P1");
    EXPECT_NEAR(route->waypoints.front()->latitude, PositionAt(view, kWidth / 2.0, kHeight / 2.0).lat, 1e-9);
    EXPECT_EQ(HintWindows(), std::vector<QObject*> { &item });
}

// A tool that edits one object.
class EditingTool final : public COverlayTool {
public:
    EditingTool(const IOverlayView& view, COverlayObject& object)
        : COverlayTool(view)
        , m_object(object)
    { }
    // This is how the tool is tied to its object: the manager's deletion has to find out that the
    // active tool edits the mark being deleted.
    COverlayObject* EditedObject() const override { return &m_object; }
    void Place(QPainter&, const ScreenShape&) override { }
    void Drag(double, double) override { }

private:
    // A reference that is not owned. It would dangle if the tool stayed active after the mark was
    // deleted.
    COverlayObject& m_object;
};

TEST_F(MarkChartView, DeletingAMarkEndsTheToolThatEditsIt)
{
    ViewItem item;
    CQuickChartView view(item.Window());
    COverlayMark* mark = MarkManager().AddMark(nullptr, kLat, kLon);
    // Placed at the same position as the edited mark, so the first deletion shows that the tool is
    // matched by object and not by place.
    COverlayMark* other = MarkManager().AddMark(nullptr, kLat, kLon);
    // The active tool is handed over with its ownership, so the test keeps no pointer to it and
    // asks Active() instead.
    COverlayTool::Activate(std::make_unique<EditingTool>(view, *mark));
    MarkManager().DeleteMark(other);
    EXPECT_NE(COverlayTool::Active(), nullptr);
    MarkManager().DeleteMark(mark);
    EXPECT_EQ(COverlayTool::Active(), nullptr);
}

} // namespace
