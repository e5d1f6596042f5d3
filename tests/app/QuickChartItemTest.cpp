// The chart item on a page in the real QML engine, offscreen: its input in
// window pixels reaching the view in device pixels (a held finger and a pen
// too), its keys, scale bar, state files and highlight marker, and a window
// that outlives its item.

#include "tests/app/ChartItemFixture.h"

#include "app/PointerDeviceTypeDetection.h"
#include "app/VeltropeAppModel.h"
#include "charts/drawing/DrawingHelpers.h"
#include "charts/view/ChartViewSettings.h"
#include "overlays/base/LatLongHighlight.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/marks/MarkManager.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "shell/DoneButton.h"
#include "shell/PointerInput.h"
#include "tests/app/RecordingTool.h"
#include "tests/charts/ChunkServer.h"
#include "tests/support/RecordedMenus.h"

#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <gtest/gtest.h>

namespace {

using namespace ostrel::test;

constexpr double kCentreX = 200;
constexpr double kCentreY = 150;

// A wheel turn of the mouse (angle delta) or of a trackpad's scroll
// (pixel delta) at the window's centre.
void Wheel(QQuickWindow& window, QPoint angleDelta, QPoint pixelDelta = {})
{
    const QPointF at(kCentreX, kCentreY);
    QWheelEvent wheel(
        at, window.mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&window, &wheel);
}

// The harbour map with the fixtures' place in the middle at level 0, on a
// full-page chart in a window on screen; a touch screen to touch it.
struct ShownHarbour {
    ShownHarbour()
    {
        InstallMaps({ kHarbour });
        EXPECT_TRUE(fixture.ShowWindow());
        fixture.ShowAtPlace(MapPath(kHarbour));
    }

    ChartPageFixture fixture;
    CQuickChartView& view = fixture.View();
    QQuickWindow* window = fixture.window.get();
    QPointingDevice* touchScreen = QTest::createTouchDevice();
};

TEST(ChartItemInput, AMouseDragMovesTheViewByTheDragTimesThePixelRatio)
{
    ShownHarbour shown;
    SetDevicePixelRatio(2);
    shown.fixture.ShowAtPlace(MapPath(kHarbour));
    const LatLon before = shown.fixture.PositionAt(kCentreX, kCentreY);

    QQuickWindow* window = shown.window;
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(window, QPoint(205, 150));
    QTest::mouseMove(window, QPoint(210, 150));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(210, 150));

    // 10 window pixels are 20 device pixels.
    EXPECT_TRUE(SamePosition(viewtest::PositionAt(shown.view, 420, 300), before));
    EXPECT_FALSE(SamePosition(viewtest::PositionAt(shown.view, 410, 300), before));
    SetDevicePixelRatio(1);
}

TEST(ChartItemInput, KeysZoomChangeTheMapPanAndLockUnlessTheLayoutIsEdited)
{
    InstallMaps({ kHarbour, kCoast });
    ChartPageFixture fixture;
    CDVI_QuickChart_Window& window = fixture.Window();
    CQuickChartView& view = fixture.View();
    fixture.ShowAtPlace(MapPath(kHarbour));

    struct Zoom {
        int key;
        int level;
    };
    for (const Zoom& zoom : { Zoom { Qt::Key_Plus, -1 }, Zoom { Qt::Key_Equal, -1 }, Zoom { Qt::Key_VolumeUp, -1 },
             Zoom { Qt::Key_Minus, 1 }, Zoom { Qt::Key_Underscore, 1 }, Zoom { Qt::Key_VolumeDown, 1 } }) {
        view.GotoLocation({}, kLat, kLon, true);
        EXPECT_TRUE(window.onKeyPressed(zoom.key)) << zoom.key;
        EXPECT_EQ(view.Level(), zoom.level) << zoom.key;
    }

    struct Pan {
        int key;
        double dx;
        double dy;
    };
    for (const Pan& pan : { Pan { Qt::Key_Left, 100, 0 }, Pan { Qt::Key_Right, -100, 0 }, Pan { Qt::Key_Up, 0, 100 },
             Pan { Qt::Key_Down, 0, -100 } }) {
        view.GotoLocation({}, kLat, kLon, true);
        const LatLon before = fixture.PositionAt(kCentreX, kCentreY);
        EXPECT_TRUE(window.onKeyPressed(pan.key)) << pan.key;
        EXPECT_TRUE(SamePosition(fixture.PositionAt(kCentreX + pan.dx, kCentreY + pan.dy), before)) << pan.key;
    }

    EXPECT_TRUE(window.onKeyPressed(Qt::Key_O));
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kCoast)) << "the next less detailed map";
    EXPECT_TRUE(window.onKeyPressed(Qt::Key_I));
    EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kHarbour)) << "the next more detailed map";

    const int* lockChanges = CountEmissions(&window, &CDVI_QuickChart_Window::gpsLockedOnChanged);
    for (const int key : { Qt::Key_G, Qt::Key_Home }) {
        view.SetGPSLock({}, false);
        EXPECT_TRUE(window.onKeyPressed(key));
        EXPECT_TRUE(view.IsGPSLocked());
        EXPECT_TRUE(window.gpsLockedOn());
    }
    EXPECT_EQ(*lockChanges, 2);

    EXPECT_FALSE(window.onKeyPressed(Qt::Key_A));
    for (const int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select })
        EXPECT_FALSE(window.onKeyPressed(key)) << "no Done action: the key travels on";
    int doneRuns = 0;
    for (const int key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Select }) {
        SetDoneButtonAction([&doneRuns] { ++doneRuns; });
        EXPECT_TRUE(window.onKeyPressed(key));
        EXPECT_FALSE(HasDoneButtonAction());
    }
    EXPECT_EQ(doneRuns, 4);

    view.GotoLocation({}, kLat, kLon, true);
    fixture.arrangementSet.arranging = true;
    for (const int key : { Qt::Key_Plus, Qt::Key_G, Qt::Key_Left })
        EXPECT_FALSE(window.onKeyPressed(key)) << key;
    EXPECT_EQ(view.Level(), 0);
    fixture.arrangementSet.arranging = false;

    // A key pressed on the window reaches the item through the QML file.
    ASSERT_TRUE(fixture.ShowWindow());
    window.forceActiveFocus();
    QTest::keyClick(fixture.window.get(), Qt::Key_Minus);
    EXPECT_EQ(view.Level(), 1);
}

TEST(ChartItemInput, TouchPointsBeyondTwoAreIgnoredAndLiftingTheThirdGoesOnPinching)
{
    ShownHarbour shown;
    ChartPageFixture& fixture = shown.fixture;
    CQuickChartView& view = shown.view;
    QQuickWindow* window = shown.window;
    QPointingDevice* touchScreen = shown.touchScreen;

    // One finger pans.
    const LatLon before = fixture.PositionAt(kCentreX, kCentreY);
    QTest::touchEvent(window, touchScreen).press(0, QPoint(200, 150));
    QTest::touchEvent(window, touchScreen).move(0, QPoint(215, 150));
    QTest::touchEvent(window, touchScreen).move(0, QPoint(230, 150));
    QTest::touchEvent(window, touchScreen).release(0, QPoint(230, 150));
    EXPECT_TRUE(SamePosition(fixture.PositionAt(kCentreX + 30, kCentreY), before));

    // Two fingers 100 apart, a third; the two spread to 200 while the third
    // rests, which changes nothing; lifting the third goes on with the pinch.
    view.GotoLocation({}, kLat, kLon, true);
    QTest::touchEvent(window, touchScreen).press(0, QPoint(150, 150)).press(1, QPoint(250, 150));
    QTest::touchEvent(window, touchScreen)
        .move(0, QPoint(150, 150))
        .move(1, QPoint(250, 150))
        .press(2, QPoint(200, 250));
    QTest::touchEvent(window, touchScreen)
        .move(0, QPoint(100, 150))
        .move(1, QPoint(300, 150))
        .move(2, QPoint(200, 250));
    EXPECT_EQ(view.Level(), 0);
    EXPECT_EQ(view.ZoomAnimationFactor(), 1.0);
    QTest::touchEvent(window, touchScreen)
        .move(0, QPoint(100, 150))
        .move(1, QPoint(300, 150))
        .release(2, QPoint(200, 250));
    EXPECT_EQ(view.Level(), -1) << "twice the distance: one level in";
    QTest::touchEvent(window, touchScreen).release(0, QPoint(100, 150)).release(1, QPoint(300, 150));
}

TEST(ChartItemInput, APinchAfterATrackpadScrollZoomsOnlyAfterAOneFingerTouch)
{
    ShownHarbour shown;
    CQuickChartView& view = shown.view;
    QQuickWindow* window = shown.window;
    QPointingDevice* touchScreen = shown.touchScreen;
    const auto pinch = [&] {
        QTest::touchEvent(window, touchScreen).press(0, QPoint(150, 150)).press(1, QPoint(250, 150));
        QTest::touchEvent(window, touchScreen).move(0, QPoint(100, 150)).move(1, QPoint(300, 150));
        QTest::touchEvent(window, touchScreen).release(0, QPoint(100, 150)).release(1, QPoint(300, 150));
        const int level = view.Level();
        view.GotoLocation({}, kLat, kLon, true);
        return level;
    };

    Wheel(*window, {}, QPoint(0, 8)); // a trackpad's scroll gesture
    EXPECT_EQ(pinch(), 0) << "the pinch waits";
    Wheel(*window, {}, QPoint(0, 8));
    QTest::touchEvent(window, touchScreen).press(0, QPoint(150, 150));
    QTest::touchEvent(window, touchScreen).move(0, QPoint(150, 150)).press(1, QPoint(250, 150));
    QTest::touchEvent(window, touchScreen).move(0, QPoint(100, 150)).move(1, QPoint(300, 150));
    QTest::touchEvent(window, touchScreen).release(0, QPoint(100, 150)).release(1, QPoint(300, 150));
    EXPECT_EQ(view.Level(), -1) << "a one-finger touch ended the wait";
    view.GotoLocation({}, kLat, kLon, true);
    EXPECT_EQ(pinch(), -1) << "the pinch end of the last pinch ended it too";
}

// A finger held at the middle, over a mark, while it moves less than the
// touch threshold: the mark's sheet opens where the finger rests, as for
// the right button, and lifting it makes no tap (a tap would end the tool
// the view has). A finger that moves farther, or lifts before the hold
// time, opens nothing.
TEST(ChartItemInput, AFingerHeldStillOverAMarkOpensItsSheetAndLiftingItMakesNoTap)
{
    ShownHarbour shown;
    COverlayMark* mark = MarkManager().AddMark(nullptr, kLat, kLon);
    mark->name = "Harbour";
    RecordedMenus menus;
    QQuickWindow* window = shown.window;
    const int holdMs = QGuiApplication::styleHints()->mousePressAndHoldInterval();
    const QPoint centre(kCentreX, kCentreY);
    struct Case {
        const char* what;
        QPoint moved;
        int heldMs;
        bool opens;
    };
    const Case cases[] = {
        { "held still", { 0, 0 }, 0, true },
        { "held, moved 10 pixels", { 10, 0 }, 0, true },
        { "moved 20 pixels", { 20, 0 }, 2 * holdMs, false },
        { "lifted at once", { 0, 0 }, -1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.fixture.ShowAtPlace(MapPath(kHarbour));
        COverlayTool::Activate(std::make_unique<RecordingTool>(shown.view));
        const COverlayTool* tool = COverlayTool::Active();
        const std::size_t before = menus.menus.size();
        QTest::touchEvent(window, shown.touchScreen).press(0, centre);
        QTest::touchEvent(window, shown.touchScreen).move(0, centre + c.moved);
        if (c.heldMs > 0) {
            QTest::qWait(c.heldMs);
        } else if (c.heldMs == 0) {
            EXPECT_TRUE(WaitUntil([&] { return menus.menus.size() > before; }));
        }
        QTest::touchEvent(window, shown.touchScreen).release(0, centre + c.moved);
        ASSERT_EQ(menus.menus.size(), before + (c.opens ? 1 : 0));
        if (c.opens) {
            EXPECT_EQ(menus.menus.back()->title, "Harbour");
            EXPECT_EQ(menus.windows.back().item, &shown.fixture.Window());
            EXPECT_EQ(menus.windows.back().x, kCentreX + c.moved.x());
            EXPECT_EQ(menus.windows.back().y, kCentreY);
            EXPECT_EQ(COverlayTool::Active(), tool) << "no tap";
        } else if (c.heldMs < 0) {
            EXPECT_NE(COverlayTool::Active(), tool) << "a tap";
        }
        COverlayTool::EndActiveTool();
    }

    // The right button opens it too.
    QTest::mouseClick(window, Qt::RightButton, {}, centre);
    ASSERT_FALSE(menus.menus.empty());
    EXPECT_EQ(menus.menus.back()->title, "Harbour");
    EXPECT_EQ(menus.windows.back().x, kCentreX);
    MarkManager().DeleteMark(mark);
}

// A pen stroke, whose mouse presses and moves Qt makes from the pen's
// events that nothing took (as on X11), drags the chart as the mouse does,
// with the pen as the kind of input.
TEST(ChartItemInput, APenDragMovesTheViewAndCountsAsPenInput)
{
    ShownHarbour shown;
    CVeltropeAppModel model;
    PointerDeviceTypeDetection detection;
    QCoreApplication::instance()->installEventFilter(&detection);
    using Synthesis = QWindowSystemInterfacePrivate::TabletEvent;
    const bool platformSynthesizes = Synthesis::platformSynthesizesMouse;
    Synthesis::setPlatformSynthesizesMouse(false);
    QPointingDevice pen(QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus,
        QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1,
        2);
    QWindowSystemInterface::registerInputDevice(&pen);
    const LatLon before = shown.fixture.PositionAt(kCentreX, kCentreY);

    const auto stroke = [&](double x, Qt::MouseButtons buttons) {
        const QPointF at(x, kCentreY);
        QWindowSystemInterface::handleTabletEvent(
            shown.window, &pen, at, shown.window->mapToGlobal(at), buttons, 0.5, 0, 0, 0, 0, 0);
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    stroke(kCentreX, Qt::LeftButton);
    EXPECT_TRUE(IsPenInput());
    for (int step = 1; step <= 3; ++step)
        stroke(kCentreX + 10 * step, Qt::LeftButton);
    stroke(kCentreX + 30, Qt::NoButton);

    EXPECT_TRUE(SamePosition(shown.fixture.PositionAt(kCentreX + 30, kCentreY), before));
    EXPECT_TRUE(IsPenInput());
    Synthesis::setPlatformSynthesizesMouse(platformSynthesizes);
    QCoreApplication::instance()->removeEventFilter(&detection);
}

TEST(ChartItemInput, AWheelStepOf120ZoomsAndSmallStepsMarkATrackpadThatPans)
{
    ShownHarbour shown;
    ChartPageFixture& fixture = shown.fixture;
    CQuickChartView& view = shown.view;
    QQuickWindow* window = shown.window;

    Wheel(*window, QPoint(0, 120));
    EXPECT_EQ(view.Level(), -1) << "a wheel turn away from the user zooms in";
    view.GotoLocation({}, kLat, kLon, true);

    const LatLon before = fixture.PositionAt(kCentreX, kCentreY);
    Wheel(*window, QPoint(0, 10));
    EXPECT_TRUE(SamePosition(fixture.PositionAt(kCentreX, kCentreY + 10), before));
    Wheel(*window, QPoint(0, 100));
    EXPECT_TRUE(SamePosition(fixture.PositionAt(kCentreX, kCentreY + 110), before)) << "still a trackpad";
    EXPECT_EQ(view.Level(), 0);

    Wheel(*window, QPoint(0, -120));
    EXPECT_EQ(view.Level(), 1) << "a step of 120 is a mouse wheel again";
}

TEST(ChartItemScaleBar, IsAtMostTwoFifthsOfTheWindowAndAtMost250Pixels)
{
    InstallMaps({ kHarbour });
    struct Case {
        int windowWidth;
        double longest;
    };
    for (const Case& c : { Case { 400, 160 }, Case { 1000, 250 } }) {
        ChartPageFixture fixture(c.windowWidth, 300);
        fixture.ShowAtPlace(MapPath(kHarbour));
        CHeartbeat::Tick();
        const CDVI_QuickChart_Window& window = fixture.Window();
        EXPECT_LE(window.scaleBarWidth(), c.longest) << c.windowWidth;
        EXPECT_GE(window.scaleBarWidth(), 0.4 * c.longest - 1) << c.windowWidth;
        EXPECT_FALSE(window.scaleBarText().isEmpty());
    }
}

TEST(ChartItemScaleBar, HidesWithinATickWhenSwitchedOffAndReturnsAtTheNextChangeOfScale)
{
    InstallMaps({ kHarbour });
    ChartPageFixture fixture;
    fixture.ShowAtPlace(MapPath(kHarbour));
    const CDVI_QuickChart_Window& window = fixture.Window();
    const int* changes = CountEmissions(&window, &CDVI_QuickChart_Window::scaleBarChanged);
    CHeartbeat::Tick();
    ASSERT_GT(window.scaleBarWidth(), 0);
    CHeartbeat::Tick();
    EXPECT_EQ(*changes, 1) << "an unchanged scale emits nothing";

    QuickChartViewSettings().showScaleBar = false;
    CHeartbeat::Tick();
    EXPECT_EQ(window.scaleBarWidth(), 0);
    EXPECT_TRUE(window.scaleBarText().isEmpty());
    EXPECT_EQ(*changes, 2);

    QuickChartViewSettings().showScaleBar = true;
    CHeartbeat::Tick();
    EXPECT_EQ(window.scaleBarWidth(), 0) << "the scale has not changed";
    fixture.View().ZoomAtCentre(1);
    CHeartbeat::Tick();
    EXPECT_GT(window.scaleBarWidth(), 0);
}

TEST(ChartItemState, TwoItemsKeepTheirOwnStateFilesAndReopenAtTheirCentres)
{
    InstallMaps({ kHarbour });
    QmlPageFixture fixture(640, 320, 400, 300);
    CDisplayView::CItemSettings* settings[]
        = { &fixture.Add(ChartAt(0, 0, 25, 25, 0)), &fixture.Add(ChartAt(0, 26, 25, 25, 1)) };
    fixture.Attach();
    LatLon centres[2];
    for (int i = 0; i < 2; ++i) {
        CQuickChartView& view = *static_cast<CDisplayViewQuickChart&>(fixture.Live(*settings[i])).View();
        viewtest::ShowMapAtPlace(view, kHarbour, 200, 300);
        double dx = 40.0 * i + 10;
        double dy = -30.0 * i;
        view.Pan(dx, dy);
        centres[i] = viewtest::PositionAt(view, 100, 150);
    }
    ASSERT_FALSE(SamePosition(centres[0], centres[1]));

    fixture.pageItem->DetachPage();
    const std::string first = ReadFile(GetAppDataPath() + "/0.dvqc");
    const std::string second = ReadFile(GetAppDataPath() + "/1.dvqc");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);

    fixture.Attach();
    for (int i = 0; i < 2; ++i) {
        const CQuickChartView& view = *static_cast<CDisplayViewQuickChart&>(fixture.Live(*settings[i])).View();
        EXPECT_EQ(view.GetCurrentMapPath(), MapPath(kHarbour)) << i;
        EXPECT_TRUE(SamePosition(viewtest::PositionAt(view, 100, 150), centres[i], 1e-4)) << i;
    }

    // Items without their numbers yet start from the first state file and
    // write none.
    fixture.pageItem->DetachPage();
    ASSERT_TRUE(DeleteRecursive(GetAppDataPath() + "/1.dvqc"));
    const std::string kept = ReadFile(GetAppDataPath() + "/0.dvqc");
    for (CDisplayView::CItemSettings* unnumbered : settings)
        static_cast<CDisplayViewQuickChart::CSettings&>(*unnumbered).number = -1;
    fixture.Attach();
    for (CDisplayView::CItemSettings* unnumbered : settings) {
        const CQuickChartView& view = *static_cast<CDisplayViewQuickChart&>(fixture.Live(*unnumbered)).View();
        EXPECT_TRUE(SamePosition(viewtest::PositionAt(view, 100, 150), centres[0], 1e-4));
    }
    fixture.pageItem->DetachPage();
    EXPECT_EQ(ReadFile(GetAppDataPath() + "/0.dvqc"), kept);
    EXPECT_FALSE(FileExists(GetAppDataPath() + "/1.dvqc"));
    EXPECT_FALSE(FileExists(GetAppDataPath() + "/-1.dvqc"));
}

TEST(ChartItemHighlight, APublishedPositionShowsARedMarkerThatLatitudeMinus99Removes)
{
    ShownHarbour shown;
    ChartPageFixture& fixture = shown.fixture;
    CDVI_QuickChart_Window& window = fixture.Window();
    // The middle of the dot icon's colour part is mid-grey: red once tinted.
    const auto redAtCentre = [](const QImage& grab) {
        for (int y = static_cast<int>(kCentreY) - 2; y < kCentreY + 2; ++y) {
            for (int x = static_cast<int>(kCentreX) - 2; x < kCentreX + 2; ++x) {
                if (grab.pixel(x, y) == qRgb(255, 0, 0))
                    return true;
            }
        }
        return false;
    };

    PublishProfileCursor(kLat, kLon, &fixture);
    EXPECT_TRUE(window.HasHighlightMarker());
    fixture.GrabWhen(redAtCentre);

    ClearProfileCursor();
    EXPECT_FALSE(window.HasHighlightMarker());
    window.update();
    fixture.GrabWhen([&](const QImage& grab) { return !redAtCentre(grab); });
}

TEST(ChartItemWindow, TheLockButtonLocksTheChartOnTheGPSAndShowsIt)
{
    ShownHarbour shown;
    ChartPageFixture& fixture = shown.fixture;
    auto* button = fixture.Window().findChild<QQuickItem*>(QStringLiteral("lockGPSButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    EXPECT_FALSE(fixture.Window().gpsLockedOn());
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(fixture.window.get(), Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(fixture.View().IsGPSLocked());
    EXPECT_TRUE(fixture.Window().gpsLockedOn());

    // A pan that takes the ship point out of the view ends the lock; the
    // next paint tells QML.
    const int* lockChanges = CountEmissions(&fixture.Window(), &CDVI_QuickChart_Window::gpsLockedOnChanged);
    double dx = 1000;
    double dy = 0;
    fixture.View().Pan(dx, dy);
    ASSERT_FALSE(fixture.View().IsGPSLocked());
    EXPECT_TRUE(WaitUntil([&] {
        fixture.window->grabWindow();
        return *lockChanges > 0;
    }));
    EXPECT_FALSE(fixture.Window().gpsLockedOn());

    // The page's controls hide the button while the layout is edited.
    fixture.arrangementSet.arranging = true;
    fixture.pageItem->Invalidate();
    EXPECT_TRUE(WaitUntil([&] { return !button->isVisible(); }));
}

TEST(ChartItemWindow, UnderAPageItemThatQmlDidNotMakeTheItemHasNoWindowAndKeepsItsView)
{
    InstallMaps({ kHarbour });
    InstallDisplayWindowFactory();
    LogCapture log;
    CDisplayViewArrangementSet arrangementSet;
    CDisplayView* page = arrangementSet.GetCurrentPageSet()->AddPage();
    CDisplayView::CItemSettings& settings = page->Arrangement().AppendSettings(ChartAt(0, 0, 25, 51));
    CDisplayViewPage pageItem;
    pageItem.setSize(QSizeF(400, 300));
    pageItem.AttachPage(page);

    auto& chart = static_cast<CDisplayViewQuickChart&>(*page->Arrangement().FindItem(settings));
    EXPECT_EQ(chart.Window(), nullptr);
    EXPECT_TRUE(log.Contains("needs a page item made by QML"));
    chart.openMapFile(MapPath(kHarbour));
    CHeartbeat::Tick();
    EXPECT_EQ(chart.View()->GetCurrentMapPath(), MapPath(kHarbour));
    pageItem.DetachPage();
}

TEST(ChartItemWindow, AWindowThatOutlivesItsItemDoesNothing)
{
    InstallMaps({ kHarbour });
    ChartPageFixture fixture;
    fixture.ShowAtPlace(MapPath(kHarbour));
    QPointer<CDVI_QuickChart_Window> window = &fixture.Window();
    fixture.pageItem->DetachPage();
    ASSERT_FALSE(window.isNull()) << "deleted later";

    EXPECT_FALSE(window->onPressed(Qt::LeftButton, 10, 10));
    window->onReleased(Qt::LeftButton, 10, 10);
    window->onMouseDragged(20, 20);
    window->onMouseWheel(120, 10, 10);
    window->onScrollGesture(QPointF(5, 5), true);
    window->onSingleTouchDown(1, 1);
    window->onSingleTouchMove(2, 2);
    window->onSingleTouchUp();
    window->onPinchBegin(1, 1, 100);
    window->onPinchMove(1, 1, 400);
    window->onPinchEnd();
    window->onClickZoom(-1);
    window->onClickedAddMark();
    window->onClickedLockGPS();
    EXPECT_FALSE(window->onKeyPressed(Qt::Key_Plus));
    EXPECT_FALSE(window->gpsLockedOn());
    PublishProfileCursor(kLat, kLon, nullptr);
    EXPECT_FALSE(window->HasHighlightMarker());
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    window->paint(&painter);
    painter.end();
    EXPECT_EQ(image.pixel(25, 25), QColor(Qt::white).rgba());

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST(ChartItemDownload, AChunkedChartFetchedOverLoopbackShowsItsColours)
{
    const chartwriter::QuantisedImage image = QuadrantChart::Image();
    const std::string path = GetAppDataPath() + "/maps/remote.vqc";
    ASSERT_TRUE(CreateDirectoryRecursive(GetAppDataPath() + "/maps"));
    charttest::WriteChunkedChart(path, image, false, QuadrantChart::Options("remote", 0.01));
    LoopbackHttpServer loopback;
    charttest::ServeChunkFile(loopback, "remote", charttest::AsBytes(chartwriter::ServerChunkFileBytes(image, {})));
    CChartList::CreateInstance();

    ChartPageFixture fixture;
    ASSERT_TRUE(fixture.ShowWindow());
    fixture.Item().openMapFile(path);
    fixture.GrabWhen([](const QImage& grab) { return ShowsTheQuadrants(grab, kCentreX, kCentreY); });
    EXPECT_FALSE(loopback.RequestsFor("/mapchunks/remote.vc3").empty());
}

} // namespace
