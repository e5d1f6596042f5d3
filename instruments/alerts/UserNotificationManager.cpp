/*
 * Keeps each raised alert id in one of two sets, active or acknowledged, and passes raises and
 * clears on to the registered displays. Both walk the displays first and change the sets
 * afterwards, so a display that asks from inside the call sees the state before it. Acknowledging,
 * by command or by a received sentence, moves the active ids across without telling the displays.
 */
#include "instruments/alerts/UserNotificationManager.h"

#include <algorithm>

namespace {

constexpr const char* kAcknowledgeSentence = "$PVTQ,ACKALLALERTS";

} // namespace

UserNotificationManager& UserNotifications()
{
    // Made on first use, so that the target stores, which use it from
    // their destructors, are destroyed before it.
    static UserNotificationManager manager;
    return manager;
}

namespace {

// Listens for acknowledgements from the start.
[[maybe_unused]] const UserNotificationManager& g_startUp = UserNotifications();

} // namespace

UserNotificationManager::UserInterface::~UserInterface()
{
    if (m_manager)
        m_manager->RemoveUserInterface(this);
}

UserNotificationManager::~UserNotificationManager()
{
    // A display that outlives the manager would otherwise call RemoveUserInterface on a destroyed
    // object.
    for (UserInterface* display : m_displays)
        display->m_manager = nullptr;
}

// Each walk, nested ones too, has a copy of the list of its own, kept for
// the next walk of its depth, so that walking allocates nothing.
template <typename Call> void UserNotificationManager::ForEachDisplay(Call call)
{
    if (m_walkDepth == m_walks.size())
        m_walks.emplace_back();
    // A nested walk may append to m_walks while this reference is in use. A deque keeps it valid
    // when it grows at the end; a vector would not.
    std::vector<UserInterface*>& displays = m_walks[m_walkDepth++];
    displays.assign(m_displays.begin(), m_displays.end());
    for (UserInterface* display : displays) {
        // Compares pointers only, so a display destroyed earlier in the walk is skipped without
        // being touched.
        if (IsRegistered(display))
            call(*display);
    }
    --m_walkDepth;
}

bool UserNotificationManager::IsRegistered(const UserInterface* display) const
{
    return std::find(m_displays.begin(), m_displays.end(), display) != m_displays.end();
}

void UserNotificationManager::RaiseNotification(std::int32_t id, const std::string& title, const std::string& text)
{
    ForEachDisplay([&](UserInterface& display) { display.add(id, title, text); });
    if (!m_acknowledged.contains(id))
        m_active.insert(id);
}

void UserNotificationManager::ClearNotification(std::int32_t id)
{
    ForEachDisplay([id](UserInterface& display) { display.remove(id); });
    m_active.erase(id);
    m_acknowledged.erase(id);
}

bool UserNotificationManager::IsAcknowledged(std::int32_t id) const
{
    return m_acknowledged.contains(id);
}

bool UserNotificationManager::IsActive(std::int32_t id) const
{
    return m_active.contains(id);
}

void UserNotificationManager::AddUserInterface(UserInterface* display)
{
    if (!display || display->m_manager)
        return;
    display->m_manager = this;
    m_displays.push_back(display);
}

void UserNotificationManager::RemoveUserInterface(UserInterface* display)
{
    const auto found = std::find(m_displays.begin(), m_displays.end(), display);
    if (found == m_displays.end())
        return;
    m_displays.erase(found);
    display->m_manager = nullptr;
}

void UserNotificationManager::AcknowledgeAll()
{
    // With 5 and 7 active and 3 acknowledged, 3, 5 and 7 end up acknowledged. A later raise of 5
    // still reaches the displays but stays inactive until 5 is cleared.
    m_acknowledged.insert(m_active.begin(), m_active.end());
    m_active.clear();
}

void UserNotificationManager::AcknowledgeAllAndSend()
{
    AcknowledgeAll();
    SendNMEASentence(kAcknowledgeSentence);
}

void UserNotificationManager::OnUpdate(NMEA_PVTQ::AcknowledgeNotifications&)
{
    // Sending from here would make two devices answer each other without end.
    AcknowledgeAll();
}
