/*
 * Keeps a TCP client connection open and passes what arrives to the line assembler. Open calls
 * Connect, whose result comes later through the socket's signals, so a true from Open does not
 * mean connected. An error or a disconnect starts the one-shot timer, which calls Connect again
 * until Close sets m_closed. With instant acquisition and the matching port, a successful
 * connection also fetches a target list from the same host and loads it into the AIS targets.
 */
#include "instruments/connections/TCPIPConnection.h"

#include "core/settings/PersistantData.h"
#include "core/text/StringUtils.h"
#include "core/web/WebServer.h"
#include "instruments/targets/AISTargetManager.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/NetworkName.h"

#include <cstring>

namespace {

class TCPIPSection final : public PersistantData {
public:
    TCPIPSection()
        : PersistantData("CTCPIPConnection")
    { }

    void Transfer() override
    {
        CTCPIPSettings& s = TCPIPSettings();
        TransferString("ip_address", s.ipAddress);
        TransferInt("port", s.port);
        TransferString("network", s.network);
        TransferBool("instant_acquisition", s.instantAcquisition);
    }
};

TCPIPSection g_tcpipSection;

} // namespace

CTCPIPSettings& TCPIPSettings()
{
    static CTCPIPSettings settings;
    return settings;
}

CTCPIPConnection::CTCPIPConnection()
{
    const CTCPIPSettings& settings = TCPIPSettings();
    m_host = settings.ipAddress;
    m_port = static_cast<std::uint16_t>(settings.port);
    m_network = settings.network;
    m_instantAcquisition = settings.instantAcquisition;
    m_supportsDebugLog = true;
    // A full buffer makes the socket stop taking data from the system, so a fast sender cannot
    // make it grow without bound.
    m_socket.setReadBufferSize(CNMEALineAssembler::kBlockSize);
    m_reconnect.setSingleShot(true);
    m_reconnect.setInterval(kReconnectMilliseconds);
    connect(&m_socket, &QTcpSocket::readyRead, this, &CTCPIPConnection::OnDataAvailable);
    connect(&m_socket, &QTcpSocket::connected, this, &CTCPIPConnection::OnConnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &CTCPIPConnection::OnError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &CTCPIPConnection::OnDisconnected);
    connect(&m_reconnect, &QTimer::timeout, this, &CTCPIPConnection::Connect);
}

CTCPIPConnection::~CTCPIPConnection()
{
    // A socket that goes while connected says so.
    m_socket.disconnect(this);
    Close();
}

bool CTCPIPConnection::Open()
{
    if (IsOtherNetwork(m_network)) {
        m_statusText = "TCP connection set up for " + m_network;
        return false;
    }
    m_closed = false;
    m_targetListFile.clear();
    if (m_instantAcquisition && m_port == kInstrumentServerPort) {
        // The object's address in the name keeps two connections apart. An old file is removed
        // because FetchTargetList takes the file's presence as its sign of success.
        m_targetListFile = GetTempDir() + FormatString("/targets%p.txt", static_cast<void*>(this));
        DeleteRecursive(m_targetListFile);
    }
    Connect();
    return true;
}

void CTCPIPConnection::Close()
{
    // Set before abort, whose disconnected signal would otherwise start the reconnect timer.
    m_closed = true;
    m_reconnect.stop();
    m_socket.abort();
}

void CTCPIPConnection::Connect()
{
    if (m_closed)
        return;
    m_socket.abort();
    // The new connection starts with no partial line and checks for the gpsd banner again.
    m_lines.Reset();
    m_greeted = false;
    m_socket.connectToHost(QString::fromStdString(m_host), m_port);
}

bool CTCPIPConnection::Write(const char* text)
{
    const auto length = static_cast<qint64>(std::strlen(text));
    const bool connected = m_socket.state() == QAbstractSocket::ConnectedState;
    // The text goes in whole or not at all: what the socket still holds plus the new length must
    // stay within kMaxPendingOutput.
    if (connected && static_cast<std::size_t>(m_socket.bytesToWrite() + length) > kMaxPendingOutput) {
        ReportOutputDropped();
        return false;
    }
    if (!connected || m_socket.write(text, length) != length) {
        m_statusText = "Output failed";
        return false;
    }
    m_outputDropped = false;
    LogDebugLine(text);
    return true;
}

void CTCPIPConnection::ReportOutputDropped()
{
    // One report per stretch of dropped lines; the next accepted line clears the flag.
    if (m_outputDropped)
        return;
    m_outputDropped = true;
    ReportStatus(
        FormatString("TCP output to %s:%u is not read: lines are dropped", m_host.c_str(), unsigned { m_port }));
}

void CTCPIPConnection::ApplySetup(
    const std::string& host, std::int32_t port, bool instantAcquisition, const std::string& network)
{
    CTCPIPSettings& settings = TCPIPSettings();
    settings.ipAddress = host;
    settings.port = port;
    settings.instantAcquisition = instantAcquisition;
    settings.network = network;
    g_tcpipSection.MarkChanged();
    PersistantData::SaveAll();
    m_host = host;
    m_port = static_cast<std::uint16_t>(port);
    m_instantAcquisition = instantAcquisition;
    m_network.clear();
}

void CTCPIPConnection::OnDataAvailable()
{
    if (!m_greeted) {
        m_greeted = true;
        const std::size_t length = std::strlen(kGpsdBanner);
        char head[32];
        // peek leaves the bytes in the socket, so ReadFrom still gets them. A match is only
        // reported; the connection stays open.
        if (m_socket.peek(head, static_cast<qint64>(length)) == static_cast<qint64>(length)
            && std::memcmp(head, kGpsdBanner, length) == 0)
            ReportStatus(FormatString(
                "%s:%u is a gpsd server, which sends JSON, not NMEA", m_host.c_str(), unsigned { m_port }));
    }
    m_lines.ReadFrom(m_socket);
}

void CTCPIPConnection::OnConnected()
{
    ReportStatus(FormatString("TCP connection to %s:%u open", m_host.c_str(), unsigned { m_port }));
    FetchTargetList();
}

void CTCPIPConnection::OnError()
{
    ReportStatus(FormatString("TCP connection to %s:%u: %s", m_host.c_str(), unsigned { m_port },
        m_socket.errorString().toUtf8().constData()));
    // A lost connection can raise both an error and a disconnect; the second finds the timer
    // running and does not restart it.
    if (!m_closed && !m_reconnect.isActive())
        m_reconnect.start();
}

void CTCPIPConnection::OnDisconnected()
{
    if (!m_closed && !m_reconnect.isActive())
        m_reconnect.start();
}

void CTCPIPConnection::FetchTargetList()
{
    // An empty name means that no list is wanted or that a fetch has already finished, so a later
    // reconnect does not load it again.
    if (m_targetListFile.empty() || (m_targetList && m_targetList->IsBusy()))
        return;
    m_targetList = std::make_unique<CWebServer_NB>(m_host, false, kTargetListPort);
    m_targetList->GetToFile(kTargetListPath, m_targetListFile, [this](int) {
        const std::string file = std::move(m_targetListFile);
        // A moved-from string has no defined content, so it is emptied explicitly for the test at
        // the top of this method.
        m_targetListFile.clear();
        if (PathExists(file)) {
            AISTargets().ReadWatchmateXml(file);
            DeleteRecursive(file);
        }
    });
}
