#pragma once

#include "core/heartbeat/Heartbeat.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/connections/NMEALineAssembler.h"

#include <QObject>
#include <QSerialPort>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The connection "Serial": reads NMEA lines from a serial port, polled on
// every heartbeat tick, and writes to it what the output filter passes. A
// port that refuses writing is opened read-only. A port that fails while
// open (its device unplugged, the far end of a pseudo-terminal gone) is
// closed at once, which the status line says, and opened again every 5 s
// until it answers.
class CSerialConnection final : public QObject, public CDataConnection, public CHeartbeat::Counter {
    Q_OBJECT
public:
    static constexpr int kLinesPerTick = 100;
    static constexpr int kPortBufferSize = 10000;
    static constexpr std::int32_t kRetryTicks = 50;
    // The rates the setup offers.
    static constexpr std::array<std::int32_t, 7> kBaudRates = { 4800, 9600, 14400, 19200, 38400, 57600, 115200 };

    // Takes its setup from the section "CSerialConnection".
    CSerialConnection();
    ~CSerialConnection() override;

    void Configure(VT_HWND window, Completion done) override { ShowSetupDialog(window, std::move(done)); }
    // Opens "device" at "baud" (the port's own rate while that is 0), 8
    // data bits, no parity, 1 stop bit, no flow control.
    bool Open() override;
    void Close() override;
    // Sends the whole line while the port is open for writing.
    bool Write(const char* text) override;

    // Reads the port, or retries a failed one.
    void OnHeartbeat() override;

    // An accepted setup: stored in the settings at once, and used from the
    // next Open on.
    void ApplySetup(const std::string& device, std::int32_t baud);

    bool IsPortOpen() const { return m_port.isOpen(); }

private:
    bool OpenPort();
    void OnError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    std::string m_device;
    std::int32_t m_baud = 0;
    std::int32_t m_retryCountdown = 0;
    CNMEALineAssembler m_lines { *this, kLinesPerTick };
};

// The settings section "CSerialConnection".
struct CSerialSettings {
    std::string device; // "device": the port's system location
    std::int32_t baud = 0; // "baud"; 0: the port's own rate
};
CSerialSettings& SerialSettings();

// A port the setup offers: its text and its system location.
struct SerialPortChoice {
    std::string text; // "<name> (<description>)", or the name alone
    std::string device;
};

// The ports the platform lists, and the configured device when it is not
// among them (pseudo-terminals and links such as /dev/serial/by-id/...
// are not listed).
std::vector<SerialPortChoice> SerialPortChoices(const std::string& configuredDevice);
