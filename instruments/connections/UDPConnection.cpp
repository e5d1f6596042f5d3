/*
 * Receives datagrams on a bound port and feeds their bytes to a line assembler. The constructor
 * copies the port and network from the shared settings, Open binds with those copies, and each
 * readyRead then runs OnDataAvailable. ApplySetup writes both the settings and the copies, so a
 * socket already bound keeps its old port until Close and another Open.
 */
#include "instruments/connections/UDPConnection.h"

#include "core/settings/PersistantData.h"
#include "core/text/StringUtils.h"
#include "platform/NetworkName.h"

namespace {

class UDPSection final : public PersistantData {
public:
    UDPSection()
        : PersistantData("CUDPConnection")
    { }

    void Transfer() override
    {
        CUDPSettings& s = UDPSettings();
        TransferInt("port", s.port);
        TransferString("network", s.network);
    }
};

UDPSection g_udpSection;

} // namespace

CUDPSettings& UDPSettings()
{
    // Built on first call, so the global section above can reach it whatever the order of static
    // initialisation.
    static CUDPSettings settings;
    return settings;
}

CUDPConnection::CUDPConnection()
{
    const CUDPSettings& settings = UDPSettings();
    m_port = static_cast<std::uint16_t>(settings.port);
    m_network = settings.network;
    m_supportsDebugLog = true;
    connect(&m_socket, &QUdpSocket::readyRead, this, &CUDPConnection::OnDataAvailable);
}

CUDPConnection::~CUDPConnection()
{
    // The socket is still alive here, so its signals are cut before closing can emit one into an
    // object being destroyed.
    m_socket.disconnect(this);
    Close();
}

bool CUDPConnection::Open()
{
    if (IsOtherNetwork(m_network)) {
        m_statusText = "UDP connection not opened because current network is not " + m_network;
        return false;
    }
    if (!m_socket.bind(m_port, QAbstractSocket::ShareAddress)) {
        m_statusText = FormatString("Socket bind failed: %s", m_socket.errorString().toUtf8().constData());
        return false;
    }
    m_closed = false;
    return true;
}

void CUDPConnection::Close()
{
    m_closed = true;
    m_socket.close();
}

void CUDPConnection::ApplySetup(std::int32_t port, const std::string& network)
{
    CUDPSettings& settings = UDPSettings();
    settings.port = port;
    settings.network = network;
    g_udpSection.MarkChanged();
    PersistantData::SaveAll();
    m_port = static_cast<std::uint16_t>(port);
    // Only the stored setting keeps the network; with the member empty, the next Open is not tied
    // to one.
    m_network.clear();
}

void CUDPConnection::OnDataAvailable()
{
    m_lines.BeginCall();
    while (m_socket.hasPendingDatagrams()) {
        const qint64 size = m_socket.readDatagram(m_datagram.data(), static_cast<qint64>(m_datagram.size()));
        if (size < 0)
            return;
        const std::size_t taken = m_lines.Feed(m_datagram.data(), static_cast<std::size_t>(size));
        if (!m_lines.LimitReached())
            continue;
        // A limit reached exactly on the last byte of the last datagram loses nothing and is not
        // reported.
        const bool dropped = taken < static_cast<std::size_t>(size) || m_socket.hasPendingDatagrams();
        // A zero-length read discards the whole datagram; one left unread would keep readyRead
        // from coming again.
        while (m_socket.hasPendingDatagrams())
            m_socket.readDatagram(nullptr, 0);
        if (dropped)
            CNMEALineAssembler::ReportFlood();
        return;
    }
}
