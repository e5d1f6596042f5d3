#pragma once

#include "app/dialogs/VTDialog.h"
#include "instruments/connections/DataConnection.h"

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CSerialConnection;
class CTCPIPConnection;
class CUDPConnection;

// The setup dialogs of the TCP, UDP and serial connections. Each is filled
// from its connection's settings when made; accept applies the setup to the
// connection (which stores it at once) and reports true to the completion;
// any other close, a setup that cannot be applied, or a dialog that goes
// unclosed reports false. The completion runs once.

// Reports a setup's outcome to its completion once, and false when the
// dialog goes without one.
class CSetupOutcome {
public:
    CSetupOutcome() = default;
    CSetupOutcome(const CSetupOutcome&) = delete;
    CSetupOutcome& operator=(const CSetupOutcome&) = delete;
    ~CSetupOutcome() { Report(false); }

    void Expect(CDataConnection::Completion done) { m_done = std::move(done); }
    void Report(bool applied);

private:
    CDataConnection::Completion m_done;
};

// What the TCP and UDP dialogs share: the port, the network the device is
// on now, and the rule for port texts.
class CNetworkSetupDialog : public CVTDialog {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY changed)
    Q_PROPERTY(QString network_name READ networkName WRITE setNetworkName NOTIFY changed)

public:
    explicit CNetworkSetupDialog(QQuickItem* parent = nullptr);

    int port() const { return m_port; }
    void setPort(int port);
    QString networkName() const { return QString::fromStdString(m_networkName); }
    void setNetworkName(const QString& name);

    // The port a text names: a whole number from 1 to 65535, else 0.
    Q_INVOKABLE static int portNumber(const QString& text);

    CSetupOutcome outcome;

signals:
    void changed();

protected:
    bool HasPort() const { return m_port >= 1 && m_port <= 65535; }
    const std::string& NetworkName() const { return m_networkName; }

private:
    int m_port = 0;
    std::string m_networkName;
};

// "TCP Settings", from "qrc:/dlg_tcp_setup.qml": the server's host and port
// and whether to fetch an instrument server's target list. Accepted
// without a host or a port, it applies nothing.
class CDlg_tcp_setup : public CNetworkSetupDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ip_addr READ ipAddress WRITE setIpAddress NOTIFY changed)
    Q_PROPERTY(bool instant_acquisition READ instantAcquisition WRITE setInstantAcquisition NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/dlg_tcp_setup.qml";

    explicit CDlg_tcp_setup(QQuickItem* parent = nullptr);

    QString ipAddress() const { return QString::fromStdString(m_ipAddress); }
    void setIpAddress(const QString& address);
    bool instantAcquisition() const { return m_instantAcquisition; }
    void setInstantAcquisition(bool on);

    // The setup operation of the connection; returns the closer of the
    // dialog (rejected).
    static std::function<void()> show_dialog(
        VT_HWND window, CTCPIPConnection& connection, CDataConnection::Completion done);

protected:
    void OnClose(int code) override;

private:
    CTCPIPConnection* m_connection = nullptr;
    std::string m_ipAddress;
    bool m_instantAcquisition = false;
};

// "UDP Settings", from "qrc:/dlg_udp_setup.qml": the port to listen on.
// Accepted without a port, it applies nothing.
class CDlg_udp_setup : public CNetworkSetupDialog {
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr const char* kUrl = "qrc:/dlg_udp_setup.qml";

    explicit CDlg_udp_setup(QQuickItem* parent = nullptr);

    static std::function<void()> show_dialog(
        VT_HWND window, CUDPConnection& connection, CDataConnection::Completion done);

protected:
    void OnClose(int code) override;

private:
    CUDPConnection* m_connection = nullptr;
};

// "Serial Port setup", from "qrc:/dlg_serial_setup.qml": the port, from
// the ports the platform lists and the configured one, and the baud rate
// (CSerialConnection::kBaudRates). The configured port and rate start
// selected; an unset rate (0) or one not offered starts at 9600, the rate
// a port opens at by default. Accepted without a port, it applies nothing.
class CDlg_serial_setup : public CVTDialog {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList dataList READ dataList CONSTANT)
    Q_PROPERTY(QStringList baudList READ baudList CONSTANT)
    Q_PROPERTY(int port_sel READ portSelection WRITE setPortSelection NOTIFY changed)
    Q_PROPERTY(int baud_sel READ baudSelection WRITE setBaudSelection NOTIFY changed)

public:
    static constexpr const char* kUrl = "qrc:/dlg_serial_setup.qml";

    explicit CDlg_serial_setup(QQuickItem* parent = nullptr);

    QStringList dataList() const { return m_portTexts; }
    static QStringList baudList();
    int portSelection() const { return m_portSelection; }
    void setPortSelection(int index);
    int baudSelection() const { return m_baudSelection; }
    void setBaudSelection(int index);

    static std::function<void()> show_dialog(
        VT_HWND window, CSerialConnection& connection, CDataConnection::Completion done);

    CSetupOutcome outcome;

signals:
    void changed();

protected:
    void OnClose(int code) override;

private:
    CSerialConnection* m_connection = nullptr;
    QStringList m_portTexts;
    std::vector<std::string> m_devices;
    int m_portSelection = -1;
    int m_baudSelection = 0;
};

// Installs the three dialogs as the setups of their connection types.
void InstallConnectionSetupDialogs();
