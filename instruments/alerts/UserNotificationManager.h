#pragma once

#include "core/channels/Listener.h"
#include "instruments/sentences/PVTQSentences.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

// The program's one registry of alerts the user must see and acknowledge:
// AIS collision and man-overboard alerts, DSC distress calls and the
// navigation alarms of marks. Raisers choose the ids: the MMSI for an AIS
// target, minus the MMSI for a DSC call; other raisers keep outside
// +-999,999,999. Every registered display hears of each raise and clear.
// Acknowledging all, on the user's command or when another device sends
// "$PVTQ,ACKALLALERTS", moves the active alerts to the acknowledged ones,
// which a raise no longer makes active until they were cleared.
//
// One static object, reached through UserNotifications(); user-interface
// thread only. Displays may register, unregister, be destroyed or raise
// and clear alerts from inside add and remove.
class UserNotificationManager final : Listener<NMEA_PVTQ::AcknowledgeNotifications> {
public:
    // A display of alerts. Destroying it unregisters it.
    class UserInterface {
    public:
        UserInterface() = default;
        UserInterface(const UserInterface&) = delete;
        UserInterface& operator=(const UserInterface&) = delete;
        virtual ~UserInterface();

        virtual void add(std::int32_t id, const std::string& title, const std::string& text) = 0;
        virtual void remove(std::int32_t id) = 0;

        // The manager it is registered with; nullptr when none.
        UserNotificationManager* Manager() const { return m_manager; }

    private:
        friend class UserNotificationManager;
        UserNotificationManager* m_manager = nullptr;
    };

    UserNotificationManager() = default;
    ~UserNotificationManager();

    // Tells every display, every time; the id becomes active unless it is
    // active or acknowledged already.
    void RaiseNotification(std::int32_t id, const std::string& title, const std::string& text);
    // Tells every display; the id is neither active nor acknowledged after.
    void ClearNotification(std::int32_t id);
    bool IsAcknowledged(std::int32_t id) const;
    bool IsActive(std::int32_t id) const;

    // Registers a display not registered anywhere, at the end of the list.
    void AddUserInterface(UserInterface* display);
    void RemoveUserInterface(UserInterface* display);

    // Every active alert becomes acknowledged.
    void AcknowledgeAll();
    // The same, then tells the other devices with "$PVTQ,ACKALLALERTS".
    void AcknowledgeAllAndSend();

private:
    // "$PVTQ,ACKALLALERTS" received: acknowledges, sends nothing back.
    void OnUpdate(NMEA_PVTQ::AcknowledgeNotifications&) override;

    // Calls `call` on each display registered when the walk starts that is
    // still registered when its turn comes.
    template <typename Call> void ForEachDisplay(Call call);
    bool IsRegistered(const UserInterface* display) const;

    std::set<std::int32_t> m_active;
    std::set<std::int32_t> m_acknowledged;
    std::vector<UserInterface*> m_displays;
    std::deque<std::vector<UserInterface*>> m_walks; // by depth
    std::size_t m_walkDepth = 0;
};

// The program's alert registry.
UserNotificationManager& UserNotifications();
