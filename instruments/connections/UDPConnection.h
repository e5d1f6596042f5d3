#pragma once

#include "instruments/connections/DataConnection.h"
#include "instruments/connections/NMEALineAssembler.h"

#include <QObject>
#include <QUdpSocket>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The connection "UDP/IP": listens for NMEA lines in the datagrams sent
// to its port (a line may continue from one datagram into the next). It
// sends nothing.
class CUDPConnection final : public QObject, public CDataConnection {
    Q_OBJECT
public:
    static constexpr int kLinesPerCall = 200;
    // Datagrams are read whole up to this size, which no UDP datagram
    // exceeds.
    static constexpr std::size_t kMaxDatagramSize = 64 * 1024;

    // Takes its setup from the section "CUDPConnection".
    CUDPConnection();
    ~CUDPConnection() override;

    void Configure(VT_HWND window, Completion done) override { ShowSetupDialog(window, std::move(done)); }
    // Binds the port, shared with other listeners; false, saying why, when
    // that fails or the connection was set up on another network.
    bool Open() override;
    void Close() override;

    // An accepted setup: stored in the settings at once, and used from the
    // next Open on.
    void ApplySetup(std::int32_t port, const std::string& network);

    std::uint16_t Port() const { return m_port; }

private:
    void OnDataAvailable();

    QUdpSocket m_socket;
    std::vector<char> m_datagram = std::vector<char>(kMaxDatagramSize);
    std::uint16_t m_port = 0;
    std::string m_network;
    CNMEALineAssembler m_lines { *this, kLinesPerCall };
};

// The settings section "CUDPConnection".
struct CUDPSettings {
    std::int32_t port = 2000; // "port"
    std::string network; // "network": where it was set up; empty for anywhere
};
CUDPSettings& UDPSettings();
