/*
 * Gathers the open alerts in a map and shows them in one shared message box. The first alert opens
 * the box, later ones rewrite its text, and it goes either by its button, which acknowledges
 * everything, or when the last alert is removed.
 */
#include "app/MyNotificationUI.h"

#include "app/dialogs/CreateDialog.h"

MyNotificationUI::MyNotificationUI(ParentItemSource parentItem)
    : m_parentItem(std::move(parentItem))
{ }

MyNotificationUI::~MyNotificationUI()
{
    if (m_box) {
        // The callback holds this object and would acknowledge the alerts, so it is cleared before
        // the box is closed.
        m_box->callback = nullptr;
        m_box->closeDialog(0);
    }
}

void MyNotificationUI::add(std::int32_t id, const std::string& title, const std::string& text)
{
    if (Manager() && Manager()->IsAcknowledged(id))
        return;
    if (!m_box)
        OpenBox();
    // Stored even when no box could be opened, so the next add() that gets one lists this alert as
    // well.
    if (!m_alerts.contains(id))
        m_alerts.emplace(id, Alert { title, text });
    if (m_box)
        ShowAlerts(title, text);
}

void MyNotificationUI::remove(std::int32_t id)
{
    m_alerts.erase(id);
    if (m_box && m_alerts.empty()) {
        // The member is emptied first and the box closed through a local pointer. Without its
        // callback the close does not count as a press of OK.
        CMessageBoxDlg* box = m_box;
        m_box = nullptr;
        box->callback = nullptr;
        box->closeDialog(0);
    }
}

void MyNotificationUI::OpenBox()
{
    QQuickItem* parentItem = m_parentItem ? m_parentItem() : nullptr;
    m_box = CreateDialog<CMessageBoxDlg>(parentItem, QPointF(), [this](CMessageBoxDlg& box) {
        box.button0 = QString::fromLatin1(kButtonText);
        box.callback = [this](int) { OnButton(); };
    });
}

// One alert shows as it is; several as "%1 Alerts" and a line each.
void MyNotificationUI::ShowAlerts(const std::string& title, const std::string& text)
{
    if (m_alerts.size() == 1) {
        m_box->title = QString::fromStdString(title);
        m_box->message = QString::fromStdString(text);
    } else {
        std::string lines;
        for (const auto& [id, alert] : m_alerts)
            lines += alert.title + ": " + alert.text + "\n";
        m_box->title = QStringLiteral("%1 Alerts").arg(m_alerts.size());
        m_box->message = QString::fromStdString(lines);
    }
    emit m_box->changed();
}

void MyNotificationUI::OnButton()
{
    // Alerts and box are forgotten before the manager is told, so a remove() or add() arriving
    // during that call finds a clean start and leaves the closing box alone.
    m_alerts.clear();
    m_box = nullptr;
    if (Manager())
        Manager()->AcknowledgeAllAndSend();
}
