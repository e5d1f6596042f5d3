/*
 * Opens the setup dialogs of the network and serial connections and turns the way they close into
 * a call on the connection and an answer to whoever asked. The installed handlers check the
 * connection's class and go through show_dialog to ShowSetup, which fills the dialog, hands it the
 * completion and returns a closer. OnClose checks the fields, applies them and reports, in that
 * order. A dialog keeps a plain pointer to its connection, so the connection must still exist when
 * the dialog is accepted.
 */
#include "app/dialogs/ConnectionSetupDialogs.h"

#include "app/dialogs/CreateDialog.h"
#include "instruments/connections/SerialConnection.h"
#include "instruments/connections/TCPIPConnection.h"
#include "instruments/connections/UDPConnection.h"
#include "platform/NetworkName.h"

#include <QPointer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Makes the dialog for the connection, filled by `fill`, and hands it the
// completion; false at once when it cannot be shown. Returns its closer.
template <class Dialog>
std::function<void()> ShowSetup(
    VT_HWND window, CDataConnection::Completion done, const std::function<void(Dialog&)>& fill)
{
    // `fill` runs inside this call, before the dialog holds the completion. A dialog discarded on
    // the way therefore reports nothing when destroyed, and the done(false) below is the one
    // answer.
    Dialog* dialog = CreateDialog<Dialog>(window, fill);
    if (!dialog) {
        done(false);
        return {};
    }
    dialog->outcome.Expect(std::move(done));
    // The dialog may be gone by the time the closer runs, so it is watched, not owned. OnClose
    // applies a setup on code 0; closing with 1 reports false.
    return [dialog = QPointer<Dialog>(dialog)] {
        if (dialog)
            dialog->closeDialog(1);
    };
}

template <class Dialog, class Connection> void InstallSetup(std::int32_t type)
{
    CDataConnection::SetSetupDialogHandler(
        type, [](VT_HWND window, CDataConnection& connection, CDataConnection::Completion done) {
            // Handlers are registered by type number but receive the base class; a connection of
            // another class is answered with false and an empty closer.
            auto* typed = dynamic_cast<Connection*>(&connection);
            if (!typed) {
                done(false);
                return std::function<void()>();
            }
            return Dialog::show_dialog(window, *typed, std::move(done));
        });
}

// The index of 9600 in the offered rates.
constexpr int kDefaultBaudIndex = 1;
static_assert(CSerialConnection::kBaudRates[kDefaultBaudIndex] == 9600);

int BaudIndex(std::int32_t baud)
{
    const auto& rates = CSerialConnection::kBaudRates;
    const auto found = std::find(rates.begin(), rates.end(), baud);
    return found == rates.end() ? kDefaultBaudIndex : int(std::distance(rates.begin(), found));
}

} // namespace

void CSetupOutcome::Report(bool applied)
{
    // Emptied before the call, because the completion may lead back here or destroy the dialog,
    // whose destructor reports false; both then find nothing to run. The explicit null is needed
    // since a moved-from std::function has an unspecified value.
    CDataConnection::Completion done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(applied);
}

CNetworkSetupDialog::CNetworkSetupDialog(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CNetworkSetupDialog::setPort(int port)
{
    if (Store(m_port, port))
        emit changed();
}

void CNetworkSetupDialog::setNetworkName(const QString& name)
{
    if (Store(m_networkName, name.toStdString()))
        emit changed();
}

int CNetworkSetupDialog::portNumber(const QString& text)
{
    bool isNumber = false;
    // " 5000 " gives 5000; "65536", "80a" and an empty text give 0, which HasPort refuses.
    const int port = text.trimmed().toInt(&isNumber);
    return isNumber && port >= 1 && port <= 65535 ? port : 0;
}

CDlg_tcp_setup::CDlg_tcp_setup(QQuickItem* parent)
    : CNetworkSetupDialog(parent)
{ }

void CDlg_tcp_setup::setIpAddress(const QString& address)
{
    if (Store(m_ipAddress, address.trimmed().toStdString()))
        emit changed();
}

void CDlg_tcp_setup::setInstantAcquisition(bool on)
{
    if (Store(m_instantAcquisition, on))
        emit changed();
}

std::function<void()> CDlg_tcp_setup::show_dialog(
    VT_HWND window, CTCPIPConnection& connection, CDataConnection::Completion done)
{
    return ShowSetup<CDlg_tcp_setup>(window, std::move(done), [&connection](CDlg_tcp_setup& dialog) {
        const CTCPIPSettings& settings = TCPIPSettings();
        dialog.m_connection = &connection;
        dialog.m_ipAddress = settings.ipAddress;
        dialog.m_instantAcquisition = settings.instantAcquisition;
        dialog.setPort(settings.port);
        dialog.setNetworkName(QString::fromStdString(GetCurrentNetworkName()));
    });
}

void CDlg_tcp_setup::OnClose(int code)
{
    const bool applies = code == 0 && HasPort() && !m_ipAddress.empty();
    if (applies)
        m_connection->ApplySetup(m_ipAddress, port(), m_instantAcquisition, NetworkName());
    outcome.Report(applies);
}

CDlg_udp_setup::CDlg_udp_setup(QQuickItem* parent)
    : CNetworkSetupDialog(parent)
{ }

std::function<void()> CDlg_udp_setup::show_dialog(
    VT_HWND window, CUDPConnection& connection, CDataConnection::Completion done)
{
    return ShowSetup<CDlg_udp_setup>(window, std::move(done), [&connection](CDlg_udp_setup& dialog) {
        dialog.m_connection = &connection;
        dialog.setPort(UDPSettings().port);
        dialog.setNetworkName(QString::fromStdString(GetCurrentNetworkName()));
    });
}

void CDlg_udp_setup::OnClose(int code)
{
    const bool applies = code == 0 && HasPort();
    if (applies)
        m_connection->ApplySetup(port(), NetworkName());
    outcome.Report(applies);
}

CDlg_serial_setup::CDlg_serial_setup(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CDlg_serial_setup::setPortSelection(int index)
{
    if (Store(m_portSelection, index))
        emit changed();
}

void CDlg_serial_setup::setBaudSelection(int index)
{
    if (Store(m_baudSelection, index))
        emit changed();
}

QStringList CDlg_serial_setup::baudList()
{
    // The order is that of kBaudRates, so the row picked in the list is the index OnClose looks
    // up.
    QStringList rates;
    for (const std::int32_t rate : CSerialConnection::kBaudRates)
        rates.append(QString::number(rate));
    return rates;
}

std::function<void()> CDlg_serial_setup::show_dialog(
    VT_HWND window, CSerialConnection& connection, CDataConnection::Completion done)
{
    return ShowSetup<CDlg_serial_setup>(window, std::move(done), [&connection](CDlg_serial_setup& dialog) {
        const CSerialSettings& settings = SerialSettings();
        dialog.m_connection = &connection;
        for (const SerialPortChoice& choice : SerialPortChoices(settings.device)) {
            // The size before the push is the index this choice is about to get: a match on the
            // third choice selects 2. Without a match the selection stays -1, which OnClose
            // refuses. Texts and devices grow together, so one index serves both.
            if (choice.device == settings.device)
                dialog.m_portSelection = int(dialog.m_devices.size());
            dialog.m_portTexts.append(QString::fromStdString(choice.text));
            dialog.m_devices.push_back(choice.device);
        }
        dialog.m_baudSelection = BaudIndex(settings.baud);
    });
}

void CDlg_serial_setup::OnClose(int code)
{
    // QML can write any index, so both are checked before they are used to look up the device and
    // the rate.
    const bool applies = code == 0 && m_portSelection >= 0 && std::size_t(m_portSelection) < m_devices.size()
        && m_baudSelection >= 0 && std::size_t(m_baudSelection) < CSerialConnection::kBaudRates.size();
    if (applies)
        m_connection->ApplySetup(
            m_devices[std::size_t(m_portSelection)], CSerialConnection::kBaudRates[std::size_t(m_baudSelection)]);
    outcome.Report(applies);
}

void InstallConnectionSetupDialogs()
{
    // Type number and connection class must belong together: with a wrong pair the cast in the
    // handler fails and the setup reports false.
    InstallSetup<CDlg_tcp_setup, CTCPIPConnection>(CDataConnection::kTCPIP);
    InstallSetup<CDlg_udp_setup, CUDPConnection>(CDataConnection::kUDP);
    InstallSetup<CDlg_serial_setup, CSerialConnection>(CDataConnection::kSerial);
}
