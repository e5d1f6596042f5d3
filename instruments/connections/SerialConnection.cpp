/*
 * Polls a serial port from the heartbeat and recovers it after a failure. Open sets up the port
 * through OpenPort; from then on OnHeartbeat passes its bytes to the line assembler. When OnError
 * closes a failed port, m_closed stays false, and that lets OnHeartbeat count down and call
 * OpenPort again. Close sets m_closed, which ends both reading and retries.
 */
#include "instruments/connections/SerialConnection.h"

#include "core/settings/PersistantData.h"
#include "core/text/StringUtils.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cstring>

namespace {

class SerialSection final : public PersistantData {
public:
    SerialSection()
        : PersistantData("CSerialConnection")
    { }

    void Transfer() override
    {
        CSerialSettings& s = SerialSettings();
        TransferString("device", s.device);
        TransferInt("baud", s.baud);
    }
};

SerialSection g_serialSection;

} // namespace

CSerialSettings& SerialSettings()
{
    static CSerialSettings settings;
    return settings;
}

std::vector<SerialPortChoice> SerialPortChoices(const std::string& configuredDevice)
{
    std::vector<SerialPortChoice> choices;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        std::string text = port.portName().toStdString();
        if (!port.description().isEmpty())
            text += " (" + port.description().toStdString() + ")";
        choices.push_back({ text, port.systemLocation().toStdString() });
    }
    // Compared by system location, the form in which the device is stored, not by the text shown.
    const bool listed = std::any_of(choices.begin(), choices.end(),
        [&](const SerialPortChoice& choice) { return choice.device == configuredDevice; });
    if (!configuredDevice.empty() && !listed)
        choices.push_back({ configuredDevice, configuredDevice });
    return choices;
}

CSerialConnection::CSerialConnection()
    : CHeartbeat::Counter(1)
{
    const CSerialSettings& settings = SerialSettings();
    m_device = settings.device;
    m_baud = settings.baud;
    m_supportsDebugLog = true;
    // Queued: the port is closed outside its own read handler. Until then
    // a failing port reports its error again on every notification.
    connect(&m_port, &QSerialPort::errorOccurred, this, &CSerialConnection::OnError, Qt::QueuedConnection);
}

CSerialConnection::~CSerialConnection()
{
    // An error raised while the port closes must not call into an object being destroyed.
    m_port.disconnect(this);
    Close();
}

bool CSerialConnection::Open()
{
    m_lines.Reset();
    if (!OpenPort())
        return false;
    m_closed = false;
    return true;
}

bool CSerialConnection::OpenPort()
{
    m_port.setPortName(QString::fromStdString(m_device));
    if (m_baud > 0)
        m_port.setBaudRate(m_baud);
    m_port.setReadBufferSize(kPortBufferSize);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // Read-only is tried second, and its status text is kept although the open succeeds; a full
    // read-write open empties the text.
    if (m_port.open(QIODevice::ReadWrite)) {
        m_statusText.clear();
    } else if (m_port.open(QIODevice::ReadOnly)) {
        m_statusText = FormatString("Opened %s read-only\n", m_device.c_str());
    } else {
        m_statusText = FormatString(
            "Open serial port %s, Failed, errno: %d\n", m_device.c_str(), static_cast<int>(m_port.error()));
        return false;
    }
    // Input and output left over from before the open are discarded, so they do not mix with new
    // lines.
    m_port.clear(QSerialPort::AllDirections);
    return true;
}

void CSerialConnection::Close()
{
    m_closed = true;
    m_port.close();
}

bool CSerialConnection::Write(const char* text)
{
    if (!m_port.isOpen() || !m_port.isWritable())
        return false;
    // An empty text writes 0 bytes and counts as a failure.
    if (m_port.write(text, static_cast<qint64>(std::strlen(text))) <= 0)
        return false;
    LogDebugLine(text);
    return true;
}

void CSerialConnection::OnHeartbeat()
{
    if (m_closed)
        return;
    if (m_port.isOpen()) {
        m_lines.ReadFrom(m_port);
        return;
    }
    // OnError sets the count to 50: 49 ticks return here and the 50th tries to open, 5 s at ten
    // ticks a second.
    if (--m_retryCountdown > 0)
        return;
    m_retryCountdown = kRetryTicks;
    // The piece of a line held from before the failure must not join the first bytes after it.
    m_lines.Reset();
    if (OpenPort())
        ReportStatus(FormatString("Serial port %s open again", m_device.c_str()));
}

void CSerialConnection::OnError(QSerialPort::SerialPortError error)
{
    // Other errors, such as the PermissionError of a refused open, are left to OpenPort. Of
    // several queued reports of one failure, the first closes the port and the others find it
    // closed.
    if ((error != QSerialPort::ReadError && error != QSerialPort::ResourceError) || !m_port.isOpen())
        return;
    // Taken before close, which clears the error text.
    const std::string why = m_port.errorString().toStdString();
    m_port.close();
    m_retryCountdown = kRetryTicks;
    ReportStatus(FormatString("Serial port %s closed: %s", m_device.c_str(), why.c_str()));
}

void CSerialConnection::ApplySetup(const std::string& device, std::int32_t baud)
{
    CSerialSettings& settings = SerialSettings();
    settings.device = device;
    settings.baud = baud;
    g_serialSection.MarkChanged();
    PersistantData::SaveAll();
    m_device = device;
    m_baud = baud;
}
