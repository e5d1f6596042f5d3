/*
 * Checks that alerts raised through the notification manager share one message box in the main
 * window, and that its OK button acknowledges them together. Each test body runs inside
 * RunMainWindowWith, raises or clears alerts by number, and then looks up the box afresh with
 * AlertBox. RawLines records the sentences sent out, which tells a click on OK from a box that
 * closes by itself. The box is held in a QPointer, which turns null once Qt has destroyed it, so
 * the checks after the window has gone show that no box is left behind.
 */
#include "app/MessageBoxDlg.h"
#include "instruments/alerts/UserNotificationManager.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace ostrel::test;

// The alert box shown in the window and not closing; nullptr for none.
CMessageBoxDlg* AlertBox(QQuickWindow* window)
{
    auto* dialogParent = window->findChild<QQuickItem*>("dlgParent");
    EXPECT_NE(dialogParent, nullptr);
    // A box that is closing can still be a child of dlgParent, so it has to be passed over.
    // Otherwise a dismissed box could be taken for a current one.
    for (CMessageBoxDlg* box : dialogParent->findChildren<CMessageBoxDlg*>()) {
        if (box->isVisible() && !box->IsClosing())
            return box;
    }
    return nullptr;
}

// Clicks the box's OK button as a user would, once the box has opened.
void ClickOK(QQuickWindow* window, CMessageBoxDlg* box)
{
    auto* button = box->findChild<QQuickItem*>("button0");
    // A failed ASSERT leaves this helper but not the test that called it. The caller notices
    // through its own check of the sent lines.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), " OK ");
    ClickDialogItem(window, box, "button0");
}

TEST(AlertBoxTest, AlertsShowInOneBoxWhoseOKAcknowledgesThemAll)
{
    RawLines raw;
    UserNotificationManager& alerts = UserNotifications();
    QPointer<CMessageBoxDlg> box;
    RunMainWindowWith([&](QQuickWindow* window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        alerts.RaiseNotification(7, "Anchor", "Dragging");
        alerts.RaiseNotification(3, "Depth", "Shallow");
        box = AlertBox(window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentItem()->objectName(), "dlgParent");
        EXPECT_EQ(ShownText(box, "dlgTitle"), "2 Alerts");
        // The alert raised second is listed first. As 3 is also the lower number, newest first and
        // ascending by number would both give this text.
        EXPECT_EQ(ShownText(box, "dlgMessage"), "Depth: Shallow\nAnchor: Dragging\n");

        ClickOK(window, box);
        ASSERT_EQ(raw.lines.size(), 1u);
        // One sentence covers both alerts. 3A is the exclusive or of the characters between "$"
        // and "*".
        EXPECT_EQ(raw.lines[0], "$PVTQ,ACKALLALERTS*3A\r\n");
        EXPECT_TRUE(alerts.IsAcknowledged(7));
        EXPECT_TRUE(alerts.IsAcknowledged(3));
        // Closing may still be going on or be over already, and the pointer is null in the second
        // case.
        EXPECT_TRUE(box.isNull() || box->IsClosing()) << "the box closes";

        alerts.RaiseNotification(7, "Anchor", "Dragging");
        EXPECT_EQ(AlertBox(window), nullptr) << "an acknowledged alert shows nothing";
        window->close();
    });
    // The window is gone by now, and the box must have been destroyed with it or before.
    EXPECT_TRUE(box.isNull());
}

TEST(AlertBoxTest, TheBoxFollowsRaisesAndClosesWithTheLastClear)
{
    UserNotificationManager& alerts = UserNotifications();
    RawLines raw;
    QPointer<CMessageBoxDlg> box;
    RunMainWindowWith([&](QQuickWindow* window) {
        alerts.RaiseNotification(7, "Anchor", "Dragging");
        box = AlertBox(window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(ShownText(box, "dlgTitle"), "Anchor");
        EXPECT_EQ(ShownText(box, "dlgMessage"), "Dragging") << "one alert, as it is";

        // Alert numbers may be negative.
        alerts.RaiseNotification(-244123456, "DSC Distress Call", "Fire");
        alerts.RaiseNotification(7, "Anchor", "Dragging further");
        EXPECT_EQ(AlertBox(window), box) << "one box";
        EXPECT_EQ(ShownText(box, "dlgMessage"), "DSC Distress Call: Fire\nAnchor: Dragging\n")
            << "an alert keeps its first text";

        alerts.ClearNotification(7);
        EXPECT_EQ(ShownText(box, "dlgTitle"), "2 Alerts") << "unchanged until the next raise";
        // Number 12 was not raised in this test, so clearing it must be harmless. Alert 7 is
        // cleared already, which makes the next clear the last one.
        alerts.ClearNotification(12);
        alerts.ClearNotification(-244123456);
        EXPECT_EQ(AlertBox(window), nullptr);
        EXPECT_TRUE(raw.lines.empty()) << "closing by itself acknowledges nothing";

        // The next raise opens a new box.
        alerts.RaiseNotification(3, "Depth", "Shallow");
        EXPECT_NE(AlertBox(window), nullptr);
        // The pointer holds the old box while that closes, or null once it is destroyed. A new box
        // differs from both.
        EXPECT_NE(AlertBox(window), box);
        window->close();
    });
    EXPECT_TRUE(box.isNull());
}

} // namespace
