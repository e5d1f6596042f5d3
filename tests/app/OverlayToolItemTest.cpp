// The floating item of a chart tool, "qrc:/OverlayTool.qml", over a chart
// item of the real QML engine offscreen, serving a tool of the test: its
// label box, its buttons for each kind of pointer, the handle's drags in
// device pixels, the popup button, and its end with the tool's owner.

#include "app/adaptors/OverlayToolItem.h"
#include "charts/drawing/DrawingHelpers.h"
#include "shell/PointerInput.h"
#include "tests/app/ChartItemFixture.h"
#include "tests/app/RecordingTool.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace ostrel::test;

// QML's Image.Ready.
constexpr int kImageReady = 1;

// A chart page shown offscreen with a tool's item made after a press of
// the given kind, placed with its top left at (100, 100).
struct ToolOnChart {
    explicit ToolOnChart(PointerInputKind input)
    {
        // The handler goes in before the item is made, so the item finds the wanted kind of
        // pointer when it is created. It stays installed until the destructor takes it out again.
        SetPointerInputHandler([input] { return input; });
        EXPECT_TRUE(fixture.ShowWindow());
        owner = CreateOverlayToolItemIn(fixture.Window().GetHwnd(), tool);
        item = fixture.Window().findChild<COverlayToolItem*>();
        // A failed creation is passed over here, so that the test's own assertion on the owner
        // reports it.
        if (owner)
            owner->MoveTo(kLeft, kTop);
    }
    // The handler is not tied to this object. Left installed, it would answer for the tests that
    // follow.
    ~ToolOnChart() { SetPointerInputHandler(nullptr); }

    QQuickItem* Part(const char* name) const { return item->findChild<QQuickItem*>(QLatin1String(name)); }

    // The middle of a part of the item, in window pixels.
    QPoint Middle(const char* name) const
    {
        // Takes the middle in the part's own coordinates and maps it to the scene. The 32 x 32
        // handle at (88, 31) of an item at (100, 100) has its middle at 100 + 88 + 16 = 204 and
        // 100 + 31 + 16 = 147 within the chart window.
        QQuickItem* part = Part(name);
        return part->mapToScene(QPointF(part->width() / 2, part->height() / 2)).toPoint();
    }

    static constexpr double kLeft = 100;
    static constexpr double kTop = 100;

    // Members go in reverse order: the owner is destroyed before the tool it serves and before the
    // window that holds the item.
    ChartPageFixture fixture;
    RecordingTool tool { fixture.View() };
    std::unique_ptr<IOverlayToolItem> owner;
    // The owner decides how long the item lives, so this is a guarded pointer that turns null when
    // the item is deleted.
    QPointer<COverlayToolItem> item;
};

TEST(OverlayToolItem, IsA120By63ChildOfTheChartWindowShownAndFadedWithItsControls)
{
    ToolOnChart shown(PointerInputKind::Touch);
    ASSERT_NE(shown.owner, nullptr);
    ASSERT_NE(shown.item, nullptr);
    EXPECT_EQ(shown.item->parentItem(), &shown.fixture.Window());
    EXPECT_EQ(shown.owner->Width(), 120);
    EXPECT_EQ(shown.item->height(), 63);
    EXPECT_EQ(shown.item->position(), QPointF(ToolOnChart::kLeft, ToolOnChart::kTop));

    CDisplayViewPage& page = *shown.fixture.pageItem;
    EXPECT_TRUE(shown.item->isVisible());
    // The item follows the page's properties with no call on its owner. 0.25 has an exact binary
    // form, so it can be compared for equality.
    page.setProperty("interactive_control_opacity", 0.25);
    EXPECT_EQ(shown.item->opacity(), 0.25);
    page.setProperty("interactive_controls_visible", false);
    EXPECT_FALSE(shown.item->isVisible());
}

TEST(OverlayToolItem, TheLabelBoxIsSixWiderAndFourTallerThanItsTextAndEndsTenBelowTheTop)
{
    ToolOnChart shown(PointerInputKind::Mouse);
    QQuickItem* box = shown.Part("labelBox");
    QQuickItem* text = shown.Part("labelText");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible()) << "no label, no box";

    int* changes = CountEmissions(shown.item.data(), &COverlayToolItem::changed);
    // The result tells whether the label changed: the same text a second time gives false and
    // emits nothing, which leaves one emission for the two calls.
    EXPECT_TRUE(shown.owner->SetLabel("R1P2\n 0.42 NM 030°T\nFrom start: 0.42 NM"));
    EXPECT_FALSE(shown.owner->SetLabel("R1P2\n 0.42 NM 030°T\nFrom start: 0.42 NM"));
    EXPECT_EQ(*changes, 1);
    EXPECT_EQ(shown.owner->Label(), "R1P2\n 0.42 NM 030°T\nFrom start: 0.42 NM");
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("R1P2\n 0.42 NM 030°T\nFrom start: 0.42 NM"));
    EXPECT_TRUE(box->isVisible());
    // The text's size depends on the fonts at hand, so the box is measured against the text and
    // not against fixed numbers.
    const double textWidth = text->implicitWidth();
    const double textHeight = text->implicitHeight();
    EXPECT_GT(textHeight, 30) << "three lines";
    EXPECT_EQ(box->width(), textWidth + 6);
    EXPECT_EQ(box->height(), textHeight + 4);
    // The bottom edge is the fixed one, and a taller label grows upwards out of the item. A text
    // 45 high gives a box 49 high that starts at y = -39.
    EXPECT_EQ(box->y() + box->height(), 10);
    // Half a pixel is allowed because a box of odd width cannot be centred on whole pixels: 101
    // wide, it starts at 9 or 10 and has its middle at 59.5 or 60.5.
    EXPECT_NEAR(box->x() + box->width() / 2, 60, 0.5) << "centred on whole pixels";
    EXPECT_EQ(text->x() + text->width() / 2, box->width() / 2);
    EXPECT_EQ(box->property("color").value<QColor>(), QColor(QStringLiteral("#C0C0C0C0")));
    EXPECT_EQ(box->property("radius").toDouble(), 4);
}

TEST(OverlayToolItem, ShowsItsButtonsAfterTouchAndPenButNotAfterAMouse)
{
    struct Case {
        PointerInputKind input;
        bool buttons;
    };
    for (const Case c : { Case { PointerInputKind::Touch, true }, Case { PointerInputKind::Pen, true },
             Case { PointerInputKind::Mouse, false } }) {
        SCOPED_TRACE(static_cast<int>(c.input));
        // Each case gets an item of its own, since the kind of pointer is set before the item is
        // made.
        ToolOnChart shown(c.input);
        EXPECT_EQ(shown.item->showButtons(), c.buttons);
        QQuickItem* popup = shown.Part("popupButton");
        QQuickItem* handle = shown.Part("handle");
        EXPECT_EQ(popup->isVisible(), c.buttons);
        EXPECT_EQ(handle->isVisible(), c.buttons);
        EXPECT_EQ(handle->property("source").toUrl(), QUrl(QStringLiteral("qrc:/MarkToolMove.png")));
        // Both buttons are 32 square and sit in the lower corners of the 120 x 63 item: 63 - 32 =
        // 31 down, and 120 - 32 = 88 across for the handle.
        EXPECT_EQ(QRectF(popup->position(), popup->size()), QRectF(0, 31, 32, 32)) << "bottom left";
        EXPECT_EQ(QRectF(handle->position(), handle->size()), QRectF(88, 31, 32, 32)) << "bottom right";

        // The lock shows whatever the pointer.
        shown.owner->SetLocked(true);
        EXPECT_TRUE(handle->isVisible());
        EXPECT_EQ(handle->property("source").toUrl(), QUrl(QStringLiteral("qrc:/MarkToolLocked.png")));
        // A right address alone would not show that the picture exists; the ready status means it
        // was also loaded.
        EXPECT_EQ(handle->property("status").toInt(), kImageReady);
        const auto* icon = popup->property("contentItem").value<QQuickItem*>();
        EXPECT_EQ(icon->property("source").toUrl(), QUrl(QStringLiteral("qrc:/MarkToolPopup.png")));
        EXPECT_EQ(icon->property("status").toInt(), kImageReady);
    }
}

// A finger drags the handle 30 pixels right and 12 down in three steps;
// whether the item was being dragged meanwhile.
bool DragHandle(ToolOnChart& shown)
{
    QQuickWindow* window = shown.fixture.window.get();
    QPointingDevice* touchScreen = QTest::createTouchDevice();
    QPoint at = shown.Middle("handle");
    // The temporary sequence sends its event when it is destroyed at the end of the statement, so
    // the press has been delivered before the next line asks about dragging.
    QTest::touchEvent(window, touchScreen).press(0, at);
    const bool dragging = shown.owner->IsDragging();
    for (int step = 0; step < 3; ++step) {
        at += QPoint(10, 4);
        QTest::touchEvent(window, touchScreen).move(0, at);
    }
    QTest::touchEvent(window, touchScreen).release(0, at);
    return dragging;
}

TEST(OverlayToolItem, AHandleDragOf30PixelsDragsTheToolBy30TimesThePixelRatio)
{
    for (const double ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        SetDevicePixelRatio(ratio);
        ToolOnChart shown(PointerInputKind::Touch);
        // The ratio is set before the item is made, and this checks that the owner reports it
        // before the distances are relied on.
        ASSERT_EQ(shown.owner->DevicePixelRatio(), ratio);
        EXPECT_TRUE(DragHandle(shown));
        EXPECT_FALSE(shown.owner->IsDragging()) << "released";
        // The tool hears of device pixels while the item moves in window pixels. At a ratio of 2
        // the tool gets 60 and 24, yet the item still ends at (130, 112).
        EXPECT_EQ(shown.tool.Dragged().x, 30 * ratio);
        EXPECT_EQ(shown.tool.Dragged().y, 12 * ratio);
        EXPECT_EQ(shown.item->position(), QPointF(ToolOnChart::kLeft + 30, ToolOnChart::kTop + 12));

        // Placing again measures the next moves from there.
        shown.owner->MoveTo(50, 50);
        shown.item->setPosition(QPointF(45, 52));
        shown.item->onMoved();
        // Measured from (50, 50), the move is -5 and 2, or -10 and 4 at a ratio of 2. Measured
        // from where the drag ended it would be -85 and -60.
        EXPECT_EQ(shown.tool.drags.back().x, -5 * ratio);
        EXPECT_EQ(shown.tool.drags.back().y, 2 * ratio);
    }
    // The ratio outlives the items made here, so it is put back for the tests that follow.
    SetDevicePixelRatio(1);
}

TEST(OverlayToolItem, ALockedItemTakesNoHandlePressAndDragsNothing)
{
    ToolOnChart shown(PointerInputKind::Touch);
    shown.owner->SetLocked(true);
    EXPECT_FALSE(DragHandle(shown));
    EXPECT_TRUE(shown.tool.drags.empty());
    EXPECT_EQ(shown.item->position(), QPointF(ToolOnChart::kLeft, ToolOnChart::kTop));

    // Moves the item from code while it is locked: the tool hears nothing, but the new place still
    // becomes the start of the next move.
    shown.item->setPosition(QPointF(130, 100));
    shown.item->onMoved();
    EXPECT_TRUE(shown.tool.drags.empty());
    shown.owner->SetLocked(false);
    shown.item->setPosition(QPointF(140, 100));
    shown.item->onMoved();
    ASSERT_EQ(shown.tool.drags.size(), 1u);
    // 140 - 130 = 10. Had the locked move been saved up, the tool would now be dragged by 40.
    EXPECT_EQ(shown.tool.drags[0].x, 10) << "the locked move is not made up for";
}

TEST(OverlayToolItem, ThePopupButtonOpensTheToolsActionSheet)
{
    ToolOnChart shown(PointerInputKind::Pen);
    // The pen only made the button visible; the press itself comes as a mouse click.
    QTest::mouseClick(shown.fixture.window.get(), Qt::LeftButton, {}, shown.Middle("popupButton"));
    EXPECT_EQ(shown.tool.sheetsOpened, 1);
    EXPECT_TRUE(shown.tool.drags.empty());
}

TEST(OverlayToolItem, GoesWithItsOwnerAndCallsNoToolAfterwards)
{
    ToolOnChart shown(PointerInputKind::Touch);
    COverlayToolItem* item = shown.item;
    shown.owner.reset();
    ASSERT_FALSE(shown.item.isNull()) << "deleted later";
    EXPECT_EQ(item->parentItem(), nullptr) << "off the screen at once";
    // Until the deferred deletion runs, QML can still call into the item, so its slots must no
    // longer reach the tool.
    item->onClickPopup();
    item->setPosition(QPointF(0, 0));
    item->onMoved();
    EXPECT_EQ(shown.tool.sheetsOpened, 0);
    EXPECT_TRUE(shown.tool.drags.empty());
    // Deferred deletions are asked for by name, since plain event processing outside an event loop
    // leaves them waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.item.isNull());
}

TEST(OverlayToolItem, AnItemThatWentWithItsWindowLeavesItsOwnerHarmless)
{
    ToolOnChart shown(PointerInputKind::Touch);
    // Stands for a window that takes its child items along while the owner is still held. The
    // owner's own destruction at the end of the test also runs without an item.
    delete shown.item.data();
    EXPECT_TRUE(shown.owner->SetLabel("P1"));
    shown.owner->SetLocked(true);
    shown.owner->MoveTo(1, 2);
    EXPECT_FALSE(shown.owner->IsDragging());
    EXPECT_EQ(shown.owner->Width(), 0);
}

TEST(OverlayToolItem, IsMadeOnlyInAWindowOfTheEngineAndThroughTheInstalledFactory)
{
    ChartPageFixture fixture;
    RecordingTool tool(fixture.View());
    {
        LogCapture log;
        // An item constructed in C++ belongs to no QML engine, so there is nothing to create the
        // tool's item with.
        QQuickItem notMadeByQml;
        EXPECT_EQ(CreateOverlayToolItemIn({ &notMadeByQml }, tool), nullptr);
        EXPECT_TRUE(log.Contains("needs a parent item made by QML"));
        EXPECT_EQ(CreateOverlayToolItemIn({}, tool), nullptr);
    }
    // This holds as long as no test in the process leaves a factory installed, which is why the
    // last line of the test removes it.
    EXPECT_EQ(CreateOverlayToolItem(fixture.Window().GetHwnd(), tool), nullptr) << "no factory yet";
    InstallOverlayToolItemFactory();
    // The result is kept in a variable because the item goes with its owner, and the search below
    // needs it alive.
    std::unique_ptr<IOverlayToolItem> made = CreateOverlayToolItem(fixture.Window().GetHwnd(), tool);
    EXPECT_NE(made, nullptr);
    EXPECT_NE(fixture.Window().findChild<COverlayToolItem*>(), nullptr);
    SetOverlayToolItemFactory(nullptr);
}

} // namespace
