/*
 * Checks how alerts move between active, acknowledged and gone, and how the manager tells its
 * displays about it. Each test registers displays with the manager from UserNotifications(),
 * raises, acknowledges or clears ids, and then compares the calls the displays recorded with the
 * state the manager reports. One test changes the list of displays from inside a call, and the
 * last one follows the acknowledge sentence in both directions, received and sent.
 */
#include "instruments/alerts/UserNotificationManager.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"
#include "tests/instruments/targets/TargetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace ostrel::test;

// A display that runs an action from inside add or remove.
class ActingDisplay final : public UserNotificationManager::UserInterface {
public:
    void add(std::int32_t id, const std::string&, const std::string&) override
    {
        // Recorded before the hook runs, so the id is kept whatever the hook does to the list or
        // to other displays.
        added.push_back(id);
        if (onAdd)
            onAdd();
    }
    void remove(std::int32_t id) override
    {
        removed.push_back(id);
        if (onRemove)
            onRemove();
    }

    std::function<void()> onAdd;
    std::function<void()> onRemove;
    std::vector<std::int32_t> added;
    std::vector<std::int32_t> removed;
};

TEST(UserNotificationTest, AnIdGoesFromActiveToAcknowledgedToNone)
{
    UserNotificationManager& alerts = UserNotifications();
    RecordingDisplay display;
    alerts.AddUserInterface(&display);

    alerts.RaiseNotification(7, "Anchor", "Dragging");
    alerts.RaiseNotification(7, "Anchor", "Dragging further");
    EXPECT_EQ(display.Count(true, 7), 2) << "every raise reaches the displays";
    EXPECT_TRUE(alerts.IsActive(7));
    // Registering made no call to the display, so index 1 is the second raise, and it carries the
    // new text.
    EXPECT_EQ(display.calls[1].text, "Dragging further");

    // Active and acknowledged exclude each other: the id leaves the first state as it enters the
    // second, and only a clear takes it out of both.
    alerts.AcknowledgeAll();
    EXPECT_FALSE(alerts.IsActive(7));
    EXPECT_TRUE(alerts.IsAcknowledged(7));
    alerts.RaiseNotification(7, "Anchor", "Dragging");
    EXPECT_EQ(display.Count(true, 7), 3) << "an acknowledged raise still reaches the displays";
    EXPECT_FALSE(alerts.IsActive(7)) << "but does not make it active";

    alerts.ClearNotification(7);
    EXPECT_EQ(display.Count(false, 7), 1);
    EXPECT_FALSE(alerts.IsAcknowledged(7));
    alerts.RaiseNotification(7, "Anchor", "Dragging");
    EXPECT_TRUE(alerts.IsActive(7)) << "after a clear a raise is a new alert";

    // The id 12 was never raised, yet the removal is passed on, so a display must accept a removal
    // for an id it does not show.
    alerts.ClearNotification(12);
    EXPECT_EQ(display.Count(false, 12), 1) << "clearing an unknown id only tells the displays";
    alerts.RemoveUserInterface(&display);
}

TEST(UserNotificationTest, DisplaysAreListedOnceAndInOneManagerOnly)
{
    UserNotificationManager& alerts = UserNotifications();
    UserNotificationManager other;
    RecordingDisplay display;
    alerts.AddUserInterface(&display);
    alerts.AddUserInterface(&display);
    // The display already belongs to alerts, so this call changes nothing: Manager() stays as it
    // was and a raise in other does not reach it.
    other.AddUserInterface(&display);
    EXPECT_EQ(display.Manager(), &alerts);

    alerts.RaiseNotification(3, "Depth", "Shallow");
    other.RaiseNotification(4, "Depth", "Shallow");
    // One call although the display was added twice; a second entry in the list would give 2.
    EXPECT_EQ(display.Count(true, 3), 1);
    EXPECT_EQ(display.Count(true, 4), 0);

    alerts.RemoveUserInterface(&display);
    EXPECT_EQ(display.Manager(), nullptr);
    alerts.RaiseNotification(3, "Depth", "Shallow");
    EXPECT_EQ(display.Count(true, 3), 1);
}

TEST(UserNotificationTest, DisplaysMayChangeTheListWhileTheyAreCalled)
{
    UserNotificationManager& alerts = UserNotifications();
    ActingDisplay first;
    auto second = std::make_unique<ActingDisplay>();
    RecordingDisplay third;
    alerts.AddUserInterface(&first);
    alerts.AddUserInterface(second.get());
    alerts.AddUserInterface(&third);

    // The first unregisters itself and raises another alert while it is
    // told of the first one.
    first.onAdd = [&] {
        first.onAdd = nullptr;
        alerts.RemoveUserInterface(&first);
        alerts.RaiseNotification(2, "Nested", "Raise");
    };
    alerts.RaiseNotification(1, "Outer", "Raise");
    EXPECT_EQ(first.added, (std::vector<std::int32_t> { 1 }));
    // The nested raise runs to its end before the outer walk goes on, so second hears of 2 before
    // 1. The first display has only 1, because it had left the list before the nested raise.
    EXPECT_EQ(second->added, (std::vector<std::int32_t> { 2, 1 }));
    EXPECT_EQ(third.Count(true, 1), 1);
    EXPECT_EQ(third.Count(true, 2), 1);
    EXPECT_TRUE(alerts.IsActive(1));
    EXPECT_TRUE(alerts.IsActive(2));

    // A destroyed display unregisters itself.
    second.reset();
    alerts.RaiseNotification(5, "After", "Destruction");
    EXPECT_EQ(third.Count(true, 5), 1);

    // A display destroyed by an earlier one during a walk is not called.
    ActingDisplay killer;
    auto victim = std::make_unique<ActingDisplay>();
    alerts.RemoveUserInterface(&third);
    alerts.AddUserInterface(&killer);
    // The victim must be registered after the killer: displays are called in that order, so it is
    // gone before the walk would reach it.
    alerts.AddUserInterface(victim.get());
    killer.onAdd = [&] { victim.reset(); };
    alerts.RaiseNotification(6, "Gone", "Before its turn");
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(killer.added, (std::vector<std::int32_t> { 6 }));
}

TEST(UserNotificationTest, AcknowledgingSendsTheSentenceOnlyOnTheUsersCommand)
{
    UserNotificationManager& alerts = UserNotifications();
    RawLines raw;
    CNoConnection connection;
    alerts.RaiseNotification(1, "AIS collision alert, Class A", "Unknown name, CPA 250 m, 10 min");
    alerts.RaiseNotification(-244123456, "DSC Distress Call", "Fire");

    // From another device: acknowledged here, nothing sent back; the
    // received line is relayed as every received line is.
    ASSERT_TRUE(FeedBody("$PVTQ,ACKALLALERTS", &connection));
    EXPECT_TRUE(alerts.IsAcknowledged(1));
    EXPECT_TRUE(alerts.IsAcknowledged(-244123456));
    // The one line here is the received sentence, with its connection as source. An answer sent
    // back would make it two.
    ASSERT_EQ(raw.lines.size(), 1u);
    EXPECT_EQ(raw.sources[0], &connection);

    alerts.RaiseNotification(2, "Depth", "Shallow");
    alerts.AcknowledgeAllAndSend();
    EXPECT_TRUE(alerts.IsAcknowledged(2));
    ASSERT_EQ(raw.lines.size(), 2u);
    // The checksum 3A is the exclusive or, in hex, of the characters between $ and *.
    EXPECT_EQ(raw.lines[1], "$PVTQ,ACKALLALERTS*3A\r\n");
    // A null source marks the line as made here and not received from a connection.
    EXPECT_EQ(raw.sources[1], nullptr);
}

} // namespace
