#pragma once

#include "instruments/connections/DataConnection.h"
#include "instruments/connections/NMEALineAssembler.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

class CWebServer_NB;

// The connection "TCP/IP": a client of an NMEA server, typically the
// Wi-Fi gateway of a boat's instruments. It reads the server's lines and
// sends it what the output filter passes. Errors and a lost connection
// show in the status line, and while the connection is open it connects
// again every 5 s. Lines to a server that does not read them are dropped
// once a megabyte waits to be sent, which the status line says once until
// lines flow again. With "instant_acquisition" on and the instrument
// server's port 39150, each Open also fetches the server's AIS target list
// once connected. A server that greets it in gpsd's JSON is named in the
// status line: it sends no NMEA.
class CTCPIPConnection final : public QObject, public CDataConnection {
    Q_OBJECT
public:
    static constexpr int kLinesPerCall = 200;
    static constexpr int kReconnectMilliseconds = 5000;
    // Past this many bytes waiting to be sent, lines are dropped.
    static constexpr std::size_t kMaxPendingOutput = 1024 * 1024;
    static constexpr int kInstrumentServerPort = 39150;
    static constexpr int kTargetListPort = 39151;
    static constexpr const char* kTargetListPath = "/targets/getTargets";
    // How a gpsd server, which speaks JSON, greets its clients.
    static constexpr const char* kGpsdBanner = "{\"class\":\"VERSION\"";

    // Takes its setup from the section "CTCPIPConnection".
    CTCPIPConnection();
    ~CTCPIPConnection() override;

    void Configure(VT_HWND window, Completion done) override { ShowSetupDialog(window, std::move(done)); }
    // Starts connecting; false only when the connection was set up on
    // another network than the current one.
    bool Open() override;
    void Close() override;
    // Sends the whole line; "Output failed" when it could not, and false
    // without a word when it is dropped.
    bool Write(const char* text) override;

    // An accepted setup: stored in the settings at once, and used from the
    // next Open on.
    void ApplySetup(const std::string& host, std::int32_t port, bool instantAcquisition, const std::string& network);

    const std::string& Host() const { return m_host; }
    std::uint16_t Port() const { return m_port; }

private:
    void OnDataAvailable();
    void OnConnected();
    void OnError();
    void OnDisconnected();
    void Connect();
    void FetchTargetList();
    // Says once that lines are dropped, until a line is sent again.
    void ReportOutputDropped();

    QTcpSocket m_socket;
    QTimer m_reconnect;
    std::string m_host;
    bool m_instantAcquisition = false;
    std::uint16_t m_port = 0;
    std::string m_network;
    std::string m_targetListFile; // empty: no fetch pending
    bool m_greeted = false; // the first data since connecting have come
    bool m_outputDropped = false; // since the last line sent
    std::unique_ptr<CWebServer_NB> m_targetList;
    CNMEALineAssembler m_lines { *this, kLinesPerCall };
};

// The settings section "CTCPIPConnection".
struct CTCPIPSettings {
    std::string ipAddress = "192.168.15.1"; // "ip_address"
    std::int32_t port = 39150; // "port"
    std::string network; // "network": where it was set up; empty for anywhere
    bool instantAcquisition = false; // "instant_acquisition"
};
CTCPIPSettings& TCPIPSettings();
