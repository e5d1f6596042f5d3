/*
 * Checks how the windows on a shown page mirror their display items, and how the page item handles
 * attaching, editing and going away. The page tests add settings to a fixture, attach the page,
 * and only then look up the live item and its window, because both belong to the shown page and
 * not to the settings. Changes are made on the item, the settings or shared state and read back
 * from the window, while presses and clicks go the other way. Several flags are plain fields, so a
 * test has to call Invalidate, SetGeometry or Publish before the change can be seen.
 */
#include "app/adaptors/ButtonAdaptor.h"
#include "app/adaptors/DisplayViewPage.h"
#include "app/adaptors/PaintAdaptor.h"
#include "app/adaptors/TextViewAdaptor.h"
#include "charts/drawing/DrawingHelpers.h"
#include "core/channels/Listener.h"
#include "shell/ActionSheetMenu.h"
#include "tests/app/QmlPageFixture.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace ostrel::test;

// The title joins caption and detail with " / ", and leaves the separator out when the detail is
// empty.
TEST(TextViewAdaptor, TheTitleIsTheCaptionAndDetailAndChangesOnlyWhenItDiffers)
{
    QmlPageFixture fixture(640, 320, 510, 250);
    CDisplayView::CItemSettings& settings = fixture.Add(Placed<TextSettings>(0, 0, 5, 10));
    fixture.Attach();
    auto& item = static_cast<CDisplayView::CItemText&>(fixture.Live(settings));
    CTextViewAdaptor* window = fixture.WindowOf<CTextViewAdaptor>(settings);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "Speed / mph");
    EXPECT_EQ(window->value(), "5.2");
    EXPECT_TRUE(window->placed()) << "the page placed it, so its texts show";
    // Counting starts after the page is attached, so the signals of the first set-up are not in
    // the totals. The pointers lead to running counts, which are read again after further changes.
    const int* titles = CountEmissions(window, &CTextViewAdaptor::titleChanged);
    const int* values = CountEmissions(window, &CTextViewAdaptor::valueChanged);

    struct Step {
        const char* caption;
        const char* detail;
        const char* title;
        int emitted;
    };
    // The steps build on each other and emitted is the running total. From "Speed / mph" the title
    // goes to "Speed" (1), then to "Speed / Avg" (2), and the repeated last step leaves it at 2.
    const Step steps[] = {
        { "Speed", "", "Speed", 1 },
        { "Speed", "Avg", "Speed / Avg", 2 },
        { "Speed", "Avg", "Speed / Avg", 2 },
    };
    for (const Step& step : steps) {
        // Hidden before each step, so that only SetCaption can have made the window visible again.
        // This holds even for the last step, where the title stays the same and no signal comes.
        window->setVisible(false);
        item.SetCaption(step.caption, step.detail);
        EXPECT_EQ(window->title(), step.title);
        EXPECT_EQ(*titles, step.emitted) << step.title;
        EXPECT_TRUE(window->isVisible()) << "a caption always shows the item";
    }
    // The same value twice counts as one change. The value can be read at once, but the count is
    // read only after a frame has been rendered.
    item.SetValue("7.0");
    item.SetValue("7.0");
    EXPECT_EQ(window->value(), "7.0");
    fixture.window->grabWindow();
    EXPECT_EQ(*values, 1);
}

// Values may come many times a second; the texts of text and multiline
// items take only the last before each frame, laid out once, while the
// window's value reads the newest at once.
TEST(TextViewAdaptor, TheTextsTakeTheLastValueBeforeEachFrameOnce)
{
    QmlPageFixture fixture(640, 320, 510, 250);
    CDisplayView::CItemSettings* kinds[] = {
        &fixture.Add(Placed<TextSettings>(0, 0, 5, 10)),
        &fixture.Add(Placed<MultilineSettings>(5, 0, 10, 20)),
    };
    fixture.Attach();
    ASSERT_TRUE(fixture.ShowWindow());
    // Renders a first frame before the spies exist, so that laying out the initial texts is not
    // counted as a change.
    fixture.window->grabWindow();
    for (CDisplayView::CItemSettings* settings : kinds) {
        auto& item = static_cast<CDisplayView::CItemText&>(fixture.Live(*settings));
        CTextViewAdaptor* window = fixture.WindowOf<CTextViewAdaptor>(*settings);
        ASSERT_NE(window, nullptr);
        QQuickItem* shown = nullptr;
        // The text is found by what it shows, since the test knows no object name for it. An empty
        // value must not match: an item without a text property also gives an empty string here.
        for (QQuickItem* text : window->findChildren<QQuickItem*>()) {
            if (text->property("text").toString() == window->value() && !window->value().isEmpty())
                shown = text;
        }
        ASSERT_NE(shown, nullptr) << "a text shows the value";
        // The item is known only as a QQuickItem, which has no textChanged member to point to, so
        // the signal is named by its string signature.
        const QSignalSpy changes(shown, SIGNAL(textChanged(QString)));
        for (int frame = 1; frame <= 2; ++frame) {
            // Frame 1 sends 100 to 149 and frame 2 sends 200 to 249. The window's value follows
            // all of them, while the text goes straight to 149 and then to 249, one change per
            // frame, so the total equals the frame number.
            for (int i = 0; i < 50; ++i) {
                item.SetValue(std::to_string(frame * 100 + i));
                EXPECT_EQ(window->value().toStdString(), std::to_string(frame * 100 + i));
            }
            fixture.window->grabWindow();
            EXPECT_EQ(shown->property("text").toString().toStdString(), std::to_string(frame * 100 + 49));
            EXPECT_EQ(changes.count(), frame);
        }
    }
}

TEST(ButtonAdaptor, ShowsLabelColourAndIconAndRunsTheItemOnClick)
{
    QmlPageFixture fixture(640, 320, 510, 250);
    CDisplayView::CItemSettings& settings = fixture.Add(Placed<ButtonSettings>(0, 0, 5, 10));
    fixture.Attach();
    auto& button = static_cast<TestButtonItem&>(fixture.Live(settings));
    CButtonAdaptor_q* window = fixture.WindowOf<CButtonAdaptor_q>(settings);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->label(), "Mark");

    // The alpha of 40 is dropped, and red, green and blue are kept.
    button.SetColor(QColor(10, 20, 30, 40));
    EXPECT_EQ(window->color(), QColor(10, 20, 30)) << "opaque";

    // The expected icon width takes both ratios into account: 96 pixels / 2.0 of the pixmap / 1.5
    // of the screen = 32. The encoded PNG still has the full 96 pixels, so the picture is not
    // scaled down on its way to the window.
    SetDevicePixelRatio(1.5);
    QPixmap pixmap(96, 48);
    pixmap.fill(Qt::red);
    pixmap.setDevicePixelRatio(2.0);
    button.SetIcon(&pixmap);
    EXPECT_TRUE(window->icon().startsWith("data:image/png;base64,"));
    EXPECT_EQ(window->iconWidth(), 32.0);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(
        QByteArray::fromBase64(window->icon().mid(QStringLiteral("data:image/png;base64,").size()).toLatin1()), "PNG"));
    EXPECT_EQ(decoded.width(), 96);
    // A null pixmap clears the icon instead of keeping the last one.
    button.SetIcon(nullptr);
    EXPECT_TRUE(window->icon().isEmpty());
    const QString iconFile = QString::fromStdString(TestHome() + "/icon.png");
    ASSERT_TRUE(pixmap.save(iconFile));
    const std::string iconUrl = QUrl::fromLocalFile(iconFile).toString().toStdString();
    // An icon given by URL is passed on as it stands, and its width of 24 is taken as given: the
    // ratio of 1.5 is still set here but does not divide it.
    button.SetIcon(iconUrl, 24);
    EXPECT_EQ(window->icon().toStdString(), iconUrl);
    EXPECT_EQ(window->iconWidth(), 24.0);
    // The ratio is not part of the fixture and would outlast it, so it is set to 1.0 again for the
    // tests that follow.
    SetDevicePixelRatio(1.0);

    // Invoked by name through the meta-object, as QML would call it. Within one thread the call is
    // direct, so the click is already counted on the next line.
    QMetaObject::invokeMethod(window, "onClicked");
    EXPECT_EQ(button.clicks, 1);
    button.SetEnabled(false);
    EXPECT_FALSE(window->isEnabled());
}

TEST(ViewAdaptor, ARightPressReachesTheItemInWholePixelsAndIsAcceptedOnlyForAMenu)
{
    struct Case {
        int menuEntries;
        bool interactive;
        bool shown;
        bool accepted;
    };
    const Case cases[] = {
        { 2, true, true, true }, { 0, true, false, false }, // an empty menu does not show nor take the press
        { 0, false, false, false }, // only interactive items open menus
    };
    // A new fixture for each case, so neither an open menu nor the press count carries over. The
    // settings are filled in before Add takes them over; afterwards only the returned reference
    // may be used.
    for (const Case& c : cases) {
        QmlPageFixture fixture(640, 320, 510, 250);
        auto settings = Placed<TextSettings>(2, 3, 5, 10);
        settings->menuEntryCount = c.menuEntries;
        settings->interactive = c.interactive;
        CDisplayView::CItemSettings& added = fixture.Add(std::move(settings));
        fixture.Attach();
        ASSERT_TRUE(fixture.ShowWindow());
        CTextViewAdaptor* window = fixture.WindowOf<CTextViewAdaptor>(added);
        EXPECT_EQ(window->interactive(), c.interactive);

        // Presses the item does not take reach what lies below the page.
        QQmlComponent catcherComponent(&fixture.engine);
        catcherComponent.setData("import QtQuick\nMouseArea { acceptedButtons: Qt.AllButtons; z: -1;"
                                 " property int presses: 0; onPressed: presses++ }\n",
            QUrl());
        const std::unique_ptr<QQuickItem> catcher(qobject_cast<QQuickItem*>(catcherComponent.create()));
        ASSERT_NE(catcher, nullptr) << catcherComponent.errorString().toStdString();
        // The visual parent does not own the catcher, the unique_ptr does. It is declared after
        // the fixture and is therefore destroyed before the window and the engine it depends on.
        catcher->setParentItem(fixture.window->contentItem());
        catcher->setSize(QSizeF(510, 250));

        bool shown = false;
        VT_HWND at;
        // Stands in for showing a real menu and drops the menu it is handed. It captures local
        // variables of this loop pass by reference, so it has to be removed before they go out of
        // scope.
        SetMenuPopupHandler([&](std::unique_ptr<CActionSheetMenu>, VT_HWND anchor) {
            shown = true;
            at = anchor;
        });
        // The fractions tell truncation from rounding: 10.9 must arrive as 10, not 11. The events
        // are built by hand because QTest::mouseClick takes whole pixels only.
        const QPointF local(10.9, 20.2);
        const QPointF scene = window->mapToScene(local);
        QMouseEvent press(QEvent::MouseButtonPress, scene, scene, window->mapToGlobal(local), Qt::RightButton,
            Qt::RightButton, Qt::NoModifier);
        QGuiApplication::sendEvent(fixture.window.get(), &press);
        // For a release, the buttons argument holds what is still down afterwards, hence NoButton
        // where the press had RightButton.
        QMouseEvent release(QEvent::MouseButtonRelease, scene, scene, window->mapToGlobal(local), Qt::RightButton,
            Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(fixture.window.get(), &release);
        SetMenuPopupHandler(nullptr);

        EXPECT_EQ(shown, c.shown) << c.menuEntries << " " << c.interactive;
        // An accepted press stops at the item, so the catcher counts 0; an ignored one goes on to
        // the catcher below and counts 1.
        EXPECT_EQ(catcher->property("presses").toInt(), c.accepted ? 0 : 1) << c.menuEntries << " " << c.interactive;
        // The anchor is filled in only when the handler ran, so it means nothing in the other
        // cases.
        if (c.shown) {
            EXPECT_EQ(at.item, window);
            EXPECT_EQ(at.x, 10);
            EXPECT_EQ(at.y, 20);
        }
    }
}

TEST(ViewAdaptor, PressPositionsBecomeWholePixelsTowardZero)
{
    struct Case {
        double coordinate;
        int pixel;
    };
    // -3.7 becomes -3, where rounding down would give -4. NaN gives 0, and values beyond the range
    // of int stop at its limits, because converting such a double directly is undefined behaviour
    // in C++.
    const Case cases[] = {
        { 10.9, 10 },
        { 20.2, 20 },
        { -3.7, -3 },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { 1e20, std::numeric_limits<int>::max() },
        { -1e20, std::numeric_limits<int>::min() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncatedPixel(c.coordinate), c.pixel) << c.coordinate;
}

// An inset shrinks by the distance between the window's edge and the page's edge, and never goes
// below 0. A window from 10 to 210 gets 40 - 10 = 30 at the top, 12 - 10 = 2 in the corner and
// nothing at the bottom, as it ends 40 above it. One from 150 to 240 gets 30 - 10 = 20 at the
// bottom.
TEST(ViewAdaptor, AnItemThatFollowsTheSafeAreaTakesThePartOfThePageInsetsInIt)
{
    struct Case {
        double top;
        double height;
        ScreenInsets expected;
    };
    // The page is 250 high, with insets of 40 at the top, 30 at the bottom,
    // 5 on the left and 12 in the top-left corner; the windows start at x 0.
    const Case cases[] = {
        { 0, 50, { .top = 40, .left = 5, .topLeft = 12 } },
        { 50, 50, { .left = 5 } },
        { 150, 90, { .bottom = 20, .left = 5 } }, // ends 10 above the bottom
        { 10, 200, { .top = 30, .left = 5, .topLeft = 2 } },
    };
    for (const Case& c : cases) {
        QmlPageFixture fixture(640, 320, 510, 250);
        CDisplayView::CItemSettings& text = fixture.Add(Placed<TextSettings>(0, 0, 5, 10));
        CDisplayView::CItemSettings& painted = fixture.Add(Placed<PaintSettings>(10, 0, 5, 10));
        fixture.Attach();
        ScreenInsets pageInsets;
        pageInsets.top = 40;
        pageInsets.bottom = 30;
        pageInsets.left = 5;
        pageInsets.topLeft = 12;
        fixture.pageItem->SetInsets(pageInsets);

        CTextViewAdaptor* textWindow = fixture.WindowOf<CTextViewAdaptor>(text);
        auto* paintWindow = qobject_cast<CPaintAdaptor_q*>(fixture.Live(painted).GetItemHwnd().item);
        const int* textSignals = CountEmissions(textWindow, &CTextViewAdaptor::safeAreaInsetsChanged);
        textWindow->SetGeometry(0, c.top, 100, c.height);
        EXPECT_EQ(textWindow->insets, ScreenInsets {}) << "the item does not follow the safe area";
        EXPECT_EQ(*textSignals, 0);

        fixture.Live(text).followsSafeArea = true;
        fixture.Live(painted).followsSafeArea = true;
        // The rectangle is the same as before; only the flag has changed. SetGeometry must
        // therefore work out the insets even when the geometry does not change, and an early
        // return for an equal rectangle would break this.
        textWindow->SetGeometry(0, c.top, 100, c.height);
        paintWindow->SetGeometry(0, c.top, 100, c.height);
        EXPECT_EQ(textWindow->insets, c.expected) << c.top;
        EXPECT_EQ(textWindow->safeAreaTop(), c.expected.top);
        EXPECT_EQ(textWindow->safeAreaBottom(), c.expected.bottom);
        // Several insets may change in one call, yet they are announced with a single signal.
        EXPECT_EQ(*textSignals, 1);
        EXPECT_EQ(paintWindow->insets, c.expected) << c.top;
    }
}

TEST(ViewAdaptor, InputAfterTheItemIsGoneReachesNothing)
{
    QmlPageFixture fixture(640, 320, 510, 250);
    auto textSettings = Placed<TextSettings>(0, 0, 5, 10);
    // With one entry the menu is not empty, so an empty menu cannot be the reason why the right
    // click is refused below.
    textSettings->menuEntryCount = 1;
    CDisplayView::CItemSettings& text = fixture.Add(std::move(textSettings));
    CDisplayView::CItemSettings& button = fixture.Add(Placed<ButtonSettings>(6, 0, 5, 10));
    CDisplayView::CItemSettings& painted = fixture.Add(Placed<PaintSettings>(12, 0, 5, 10));
    fixture.Attach();
    // Guarded pointers, because the windows outlive their items for a while and the end of the
    // test checks that they go as well.
    QPointer<CTextViewAdaptor> textWindow = fixture.WindowOf<CTextViewAdaptor>(text);
    QPointer<CButtonAdaptor_q> buttonWindow = fixture.WindowOf<CButtonAdaptor_q>(button);
    QPointer<CPaintAdaptor_q> paintWindow = qobject_cast<CPaintAdaptor_q*>(fixture.Live(painted).GetItemHwnd().item);

    fixture.pageItem->DetachPage(); // the items are deleted, their windows later
    ASSERT_TRUE(textWindow && buttonWindow && paintWindow);
    EXPECT_EQ(textWindow->parentItem(), nullptr);
    EXPECT_FALSE(textWindow->interactive());
    EXPECT_FALSE(textWindow->onRightClick(1, 1));
    // There is no result to compare: the call must simply return without reaching the deleted
    // item.
    QMetaObject::invokeMethod(buttonWindow, "onClicked");
    EXPECT_FALSE(paintWindow->onPressed(Qt::RightButton, 1, 1));
    QImage canvas(20, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        // The painter ends with this block, before the canvas is read. With its item gone, the
        // window must leave the white fill as it is.
        QPainter painter(&canvas);
        paintWindow->paint(&painter);
    }
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::white));

    // No event loop runs here, so deferred deletions would stay pending; this carries them out for
    // all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!textWindow && !buttonWindow && !paintWindow);
}

TEST(DisplayViewPage, AChangeOfUnitsMakesTheItemsAgainWithTheNewText)
{
    QmlPageFixture fixture(640, 320, 510, 250);
    CDisplayView::CItemSettings& settings = fixture.Add(Placed<TextSettings>(0, 0, 5, 10));
    fixture.Attach();
    EXPECT_EQ(fixture.WindowOf<CTextViewAdaptor>(settings)->title(), "Speed / mph");

    // The units are global, so the old value is kept and put back at the end. Setting the field
    // alone tells nobody; the items are made again on Publish, which is why the window is looked
    // up afresh afterwards.
    const std::int32_t saved = g_units->speedUnit;
    g_units->speedUnit = CUnits::kKnots;
    Listener<CUnits>::Publish(*g_units);
    EXPECT_EQ(fixture.WindowOf<CTextViewAdaptor>(settings)->title(), "Speed / kts");
    g_units->speedUnit = saved;
}

TEST(DisplayViewPage, APageIsShownByOnePageItemAtATimeAndHiddenWhenEitherGoes)
{
    QmlPageFixture fixture(640, 320, 510, 250);
    fixture.Add(Placed<TextSettings>(0, 0, 5, 10));
    fixture.Attach();
    EXPECT_EQ(fixture.page->Window(), static_cast<CDisplayView::IWindow*>(fixture.pageItem.get()));

    // Attaching it to the spare item takes it from the first.
    std::unique_ptr<CDisplayViewPage> spare = fixture.MakePageItem();
    spare->setParentItem(fixture.window->contentItem());
    spare->setSize(QSizeF(510, 250));
    spare->AttachPage(fixture.page);
    EXPECT_EQ(fixture.pageItem->Page(), nullptr);
    EXPECT_EQ(spare->Page(), fixture.page);
    EXPECT_EQ(fixture.page->Arrangement().LiveItemsByLayer().size(), 1u);

    // A page item that goes hides its page.
    spare.reset();
    EXPECT_FALSE(fixture.page->IsShown());
    EXPECT_TRUE(fixture.page->Arrangement().LiveItemsByLayer().empty());

    // A page that goes while shown lets its page item go first.
    fixture.Attach();
    // The page item must drop its pointer when the page goes, so Page() has to read null here.
    fixture.arrangementSet.Clear();
    EXPECT_EQ(fixture.pageItem->Page(), nullptr);
}

TEST(DisplayViewPage, ShowsWhetherTheLayoutIsBeingEdited)
{
    QmlPageFixture fixture(640, 320, 510, 250);
    fixture.Attach();
    EXPECT_FALSE(fixture.pageItem->arranging());
    const int* changes = CountEmissions(fixture.pageItem.get(), &CDisplayViewPage::arrangingChanged);
    // The flag is a plain field that the page item reads on Invalidate. The second Invalidate
    // finds nothing new and emits nothing, so the count stays at 1.
    fixture.arrangementSet.arranging = true;
    fixture.pageItem->Invalidate();
    EXPECT_TRUE(fixture.pageItem->arranging());
    fixture.pageItem->Invalidate();
    EXPECT_EQ(*changes, 1);
}

TEST(DisplayViewPage, OnTheDesktopTheScreenLeavesNoUnsafeBorder)
{
    QmlPageFixture fixture(640, 320, 510, 250);
    fixture.Attach();
    ASSERT_TRUE(fixture.ShowWindow());
    fixture.pageItem->setSafeAreaInsets();
    EXPECT_EQ(fixture.pageItem->insets, ScreenInsets {});
}

TEST(DisplayViewPageEditing, ThePointerAndArrowKeysReachThePageOnlyWhileArranging)
{
    // A 20 x 10 grid of 25-pixel cells.
    QmlPageFixture fixture(250, 125, 500, 250);
    CDisplayView::CItemSettings& item = fixture.Add(Placed(2, 2, 4, 4));
    fixture.Attach();
    fixture.window->show();
    QSignalSpy changes(fixture.pageItem.get(), &CDisplayViewPage::selectionBoxChanged);

    // The item covers cells 2 to 5 both ways, which is 50 to 150 pixels, so (100, 100) is its
    // middle. Outside arranging, the click must not select it.
    QTest::mouseClick(fixture.window.get(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(fixture.page->SelectedItem(), nullptr);

    fixture.arrangementSet.arranging = true;
    fixture.pageItem->Invalidate();
    ASSERT_TRUE(fixture.pageItem->arranging());
    QTest::mouseClick(fixture.window.get(), Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_EQ(fixture.page->SelectedItem(), &fixture.Live(item));
    // The box lies 3 pixels inside the item on each side: 50 + 3 = 53, and 100 - 6 = 94.
    EXPECT_EQ(fixture.pageItem->selectionBox(), QRectF(53, 53, 94, 94));
    EXPECT_GT(changes.count(), 0);

    // Dragging by 50 pixels, in two steps of one cell each, moves the item by two cells, from 2 to
    // 4 in both directions.
    QTest::mousePress(fixture.window.get(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(fixture.window.get(), QPoint(125, 125));
    QTest::mouseMove(fixture.window.get(), QPoint(150, 150));
    QTest::mouseRelease(fixture.window.get(), Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_EQ(item.row, 4);
    EXPECT_EQ(item.column, 4);

    QTest::keyClick(fixture.window.get(), Qt::Key_Right);
    EXPECT_EQ(item.column, 5);
    // With Shift the arrow key resizes instead of moving: the height goes from 4 to 5 while the
    // row stays at 4. The box then starts at 5 * 25 + 3 = 128 and 4 * 25 + 3 = 103, and is 5 * 25
    // - 6 = 119 high.
    QTest::keyClick(fixture.window.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(item.height, 5);
    EXPECT_EQ(fixture.pageItem->selectionBox(), QRectF(128, 103, 94, 119));
}

// The name of the selected kind stands clear of the item's caption at its
// top: above the box, below it where the page has no room above, inside
// only where neither side has room.
TEST(DisplayViewPageEditing, TheSelectedKindsNameStandsAboveOrBelowTheItem)
{
    enum class Where { Above, Below, Inside };
    struct Case {
        const char* what;
        std::int32_t row;
        std::int32_t height;
        Where where;
    };
    // The grid has 10 rows. Rows 4 to 7 leave room on both sides, and above is preferred; rows 0
    // to 3 leave room only below; 10 rows from the top leave none.
    const Case cases[] = {
        { "in the middle", 4, 4, Where::Above },
        { "in the top row", 0, 4, Where::Below },
        { "as high as the page", 0, 10, Where::Inside },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A 20 x 10 grid of 25-pixel cells.
        QmlPageFixture fixture(250, 125, 500, 250);
        CDisplayView::CItemSettings& item = fixture.Add(Placed(c.row, 2, c.height, 4));
        fixture.Attach();
        fixture.arrangementSet.arranging = true;
        fixture.page->SelectItem(&fixture.Live(item));
        fixture.pageItem->Invalidate();
        auto* box = fixture.pageItem->findChild<QQuickItem*>(QStringLiteral("selectionBox"));
        auto* name = fixture.pageItem->findChild<QQuickItem*>(QStringLiteral("selectionName"));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(name, nullptr);
        // The name is laid out in the box's coordinates.
        const double top = name->y();
        const double bottom = top + name->height();
        // A name without height would not have been laid out yet, and the position checks would
        // then prove nothing.
        ASSERT_GT(name->height(), 0.0);
        // In these coordinates 0 is the top edge of the box and its height is the bottom edge, so
        // a negative bottom means that the whole name is above the box.
        switch (c.where) {
        case Where::Above:
            EXPECT_LT(bottom, 0.0);
            break;
        case Where::Below:
            EXPECT_GT(top, box->height());
            break;
        case Where::Inside:
            EXPECT_GE(top, box->height() / 2) << "clear of the caption at the item's top";
            EXPECT_LT(bottom, box->height());
            break;
        }
        // Adding the box's own y turns the positions into those of the page.
        EXPECT_GE(box->y() + top, 0.0) << "on the page";
        EXPECT_LE(box->y() + bottom, fixture.pageItem->height()) << "on the page";
    }
}

TEST(DisplayViewPageEditing, AnUnlockedSelectionShowsTheMoveArrowsInItsMiddleAndTheResizeCorner)
{
    QmlPageFixture fixture(250, 125, 500, 250);
    CDisplayView::CItemSettings& item = fixture.Add(Placed(2, 2, 4, 4));
    fixture.Attach();
    fixture.arrangementSet.arranging = true;
    fixture.page->SelectItem(&fixture.Live(item));
    fixture.pageItem->Invalidate();
    auto* box = fixture.pageItem->findChild<QQuickItem*>(QStringLiteral("selectionBox"));
    auto* arrows = fixture.pageItem->findChild<QQuickItem*>(QStringLiteral("moveArrows"));
    auto* corner = fixture.pageItem->findChild<QQuickItem*>(QStringLiteral("resizeCorner"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(arrows, nullptr);
    ASSERT_NE(corner, nullptr);
    for (QQuickItem* image : { arrows, corner }) {
        // Status 1 is Image.Ready in Qt Quick: the picture has loaded. It is read as a property
        // because the test knows the images only as QQuickItem.
        EXPECT_EQ(image->property("status").toInt(), 1) << "the picture is not a resource";
        EXPECT_GT(image->width(), 0.0);
        EXPECT_TRUE(image->isVisible());
    }
    EXPECT_EQ(arrows->mapToItem(box, arrows->boundingRect().center()), box->boundingRect().center());
    // The resize corner ends 3 pixels short of the box's bottom right corner, both across and
    // down.
    EXPECT_EQ(corner->mapToItem(box, corner->boundingRect().bottomRight()),
        box->boundingRect().bottomRight() - QPointF(3, 3));

    // Locking takes away only the handles; the box stays, so a locked item can still be seen to be
    // selected.
    item.locked = true;
    fixture.pageItem->Invalidate();
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(arrows->isVisible());
    EXPECT_FALSE(corner->isVisible());
}

} // namespace
