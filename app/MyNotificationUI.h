#pragma once

#include "app/MessageBoxDlg.h"
#include "instruments/alerts/UserNotificationManager.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// The alert display of the main window: every alert not yet acknowledged
// in one message box, its own title and text while it is alone, else
// "%1 Alerts" with one line per alert in id order. Its OK acknowledges
// every alert and tells the other devices; the box closes by itself when
// the last alert is cleared.
class MyNotificationUI final : public UserNotificationManager::UserInterface {
public:
    // Gives an item of the window the box is to show in; nullptr while
    // there is none.
    using ParentItemSource = std::function<QQuickItem*()>;

    static constexpr const char* kButtonText = " OK ";

    explicit MyNotificationUI(ParentItemSource parentItem);
    // Closes a box still shown.
    ~MyNotificationUI() override;

    void add(std::int32_t id, const std::string& title, const std::string& text) override;
    void remove(std::int32_t id) override;

    // The box shown; nullptr for none.
    CMessageBoxDlg* Box() const { return m_box; }

private:
    struct Alert {
        std::string title;
        std::string text;
    };

    void OpenBox();
    void ShowAlerts(const std::string& title, const std::string& text);
    void OnButton();

    ParentItemSource m_parentItem;
    QPointer<CMessageBoxDlg> m_box;
    std::map<std::int32_t, Alert> m_alerts;
};
