#pragma once

#include "core/channels/Listener.h"
#include "instruments/connections/DataConnection.h"
#include "instruments/connections/NMEADebugLog.h"
#include "instruments/connections/NMEASimulation.h"
#include "instruments/connections/SerialConnection.h"
#include "instruments/connections/TCPIPConnection.h"
#include "instruments/connections/UDPConnection.h"
#include "instruments/sentences/NMEASentence.h"
#include "shell/StatusText.h"
#include "tests/instruments/sentences/SentenceTestSupport.h"
#include "tests/support/StatusTexts.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ostrel::test {

// A depth sentence, checksum included.
inline const std::string kDepth = WithChecksum("$SDDPT,5.3,0.4,");

// The sailing recording's lines, comments left out, without line ends.
inline std::vector<std::string> RecordingLines()
{
    std::vector<std::string> lines;
    QFile file(QStringLiteral(OSTREL_TEST_DATA_DIR "/nmea/ijsselmeer-sailing.log"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    while (!file.atEnd()) {
        QByteArray line = file.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith('#'))
            lines.push_back(line.toStdString());
    }
    return lines;
}

// The whole recording with CR LF line ends.
inline std::string RecordingText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// What the raw channel carries when each line is fed on its own from a
// connection: the lines as a connection must pass them on.
inline std::vector<std::string> RawLinesFed(const std::vector<std::string>& lines)
{
    CNoConnection source;
    source.StopRelaying();
    RawLines raw;
    for (const std::string& line : lines)
        Feed(line, &source);
    return raw.lines;
}

// The text cut into pieces of 1 to `longest` bytes, the same for every run.
inline std::vector<std::string> RandomPieces(const std::string& text, std::size_t longest, unsigned seed = 15)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> length(1, longest);
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t count = std::min(length(random), text.size() - start);
        pieces.push_back(text.substr(start, count));
        start += count;
    }
    return pieces;
}

// The lines in the NMEA debug log.
inline std::vector<std::string> DebugLogLines()
{
    std::vector<std::string> lines;
    QFile file(QString::fromStdString(CNMEADebugLog::Path()));
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd())
        lines.push_back(file.readLine().chopped(1).toStdString());
    return lines;
}

inline long CountOf(const std::vector<std::string>& lines, const std::string& text)
{
    return std::count(lines.begin(), lines.end(), text);
}

// The far side of a TCP connection: a server on 127.0.0.1 that takes one
// client at a time.
class TcpPeer {
public:
    explicit TcpPeer(quint16 port = 0)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, port)) << m_server.errorString().toStdString();
    }

    quint16 Port() const { return m_server.serverPort(); }

    // Waits for the next client.
    bool Accept()
    {
        if (!WaitUntil([this] { return m_server.hasPendingConnections(); }))
            return false;
        m_client.reset(m_server.nextPendingConnection());
        return true;
    }

    // Sends the bytes at once and, settling, lets them arrive whole, so
    // that the client reads them in one call: the event loop does not run
    // until the client's side has taken every byte.
    void Send(const std::string& bytes, bool settle = true)
    {
        m_client->write(bytes.data(), static_cast<qint64>(bytes.size()));
        m_client->flush();
        if (!settle)
            return;
        QElapsedTimer waited;
        waited.start();
        int unacknowledged = 0;
        for (const int limit = WaitLimitMs();
             ::ioctl(static_cast<int>(m_client->socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0
             && (unacknowledged > 0 || m_client->bytesToWrite() > 0) && waited.elapsed() < limit;) {
            m_client->flush();
            QThread::msleep(1);
        }
    }

    std::string Received()
    {
        QCoreApplication::processEvents();
        return m_client->readAll().toStdString();
    }

    void Drop() { m_client.reset(); }

private:
    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_client;
};

// A connection of the type, made and opened as the program does, on the
// settings the test gave.
inline std::unique_ptr<CDataConnection> OpenedConnection(std::int32_t type)
{
    std::unique_ptr<CDataConnection> connection = CDataConnection::Create(type);
    EXPECT_TRUE(connection->Open()) << connection->StatusText();
    return connection;
}

inline std::unique_ptr<CDataConnection> TcpConnectionTo(TcpPeer& peer)
{
    TCPIPSettings().ipAddress = "127.0.0.1";
    TCPIPSettings().port = peer.Port();
    std::unique_ptr<CDataConnection> connection = OpenedConnection(CDataConnection::kTCPIP);
    EXPECT_TRUE(peer.Accept());
    return connection;
}

// The connection type of the id, as the chooser lists it.
inline const CDataConnection::CConnectionType& TypeOf(std::int32_t id)
{
    for (const CDataConnection::CConnectionType& type : CDataConnection::Types()) {
        if (type.id == id)
            return type;
    }
    ADD_FAILURE() << "no type " << id;
    return CDataConnection::Types().back();
}

// The outcomes a completion received.
struct Outcomes {
    CDataConnection::Completion Completion()
    {
        return [this](bool result) { results.push_back(result); };
    }
    std::vector<bool> results;
};

// The settings of the connection types as they were, back at the end.
class ConnectionSettingsKept {
public:
    ~ConnectionSettingsKept()
    {
        NMEASimulationSettings() = m_simulation;
        TCPIPSettings() = m_tcp;
        UDPSettings() = m_udp;
        SerialSettings() = m_serial;
    }

private:
    CNMEASimulationSettings m_simulation = NMEASimulationSettings();
    CTCPIPSettings m_tcp = TCPIPSettings();
    CUDPSettings m_udp = UDPSettings();
    CSerialSettings m_serial = SerialSettings();
};

// A pair of connected pseudo-terminals made by socat, reached through two
// links in a folder of the test's own: a device for the connection, and a
// far end the test holds open (closing it would end socat). Killing socat
// takes both away, links included; starting it again makes a new pair under
// the same links.
class PseudoTerminalPair {
public:
    PseudoTerminalPair()
        : m_folder(TestHome() + "/pty")
    {
        QDir().mkpath(QString::fromStdString(m_folder));
        Start();
    }
    ~PseudoTerminalPair() { Kill(); }
    PseudoTerminalPair(const PseudoTerminalPair&) = delete;
    PseudoTerminalPair& operator=(const PseudoTerminalPair&) = delete;

    std::string Device() const { return m_folder + "/device"; }

    void Start()
    {
        const std::string far = Far();
        m_socat.start(QStringLiteral("socat"),
            { QString::fromStdString("pty,raw,echo=0,link=" + Device()),
                QString::fromStdString("pty,raw,echo=0,link=" + far) });
        ASSERT_TRUE(m_socat.waitForStarted(WaitLimitMs())) << "socat is missing: run scripts/install-deps.sh";
        ASSERT_TRUE(WaitUntil([&] { return FileExists(Device()) && FileExists(far); }));
        m_far = ::open(far.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_far, 0);
    }

    void Kill()
    {
        if (m_far >= 0)
            ::close(m_far);
        m_far = -1;
        if (m_socat.state() == QProcess::NotRunning)
            return;
        m_socat.kill();
        m_socat.waitForFinished(WaitLimitMs());
        // A killed socat leaves its links behind, naming pseudo-terminal
        // numbers that the system hands to the next one made anywhere: left
        // there, they would pass for the next pair's before it is made.
        ::unlink(Device().c_str());
        ::unlink(Far().c_str());
    }

    // Writes to the far end, whole; false when it could not.
    bool Write(const std::string& bytes)
    {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t count = ::write(m_far, bytes.data() + written, bytes.size() - written);
            if (count < 0 && errno != EAGAIN)
                return false;
            if (count > 0)
                written += static_cast<std::size_t>(count);
            else
                QThread::msleep(1);
        }
        return true;
    }

    // Waits, without running the event loop, until the device holds that
    // many bytes that its reader has not read; false when the case's time
    // ran out first.
    bool WaitUnreadAtDevice(std::size_t bytes) const
    {
        const int device = ::open(Device().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (device < 0)
            return false;
        QElapsedTimer waited;
        waited.start();
        int unread = 0;
        for (const int limit = WaitLimitMs(); ::ioctl(device, FIONREAD, &unread) == 0
             && static_cast<std::size_t>(unread) < bytes && waited.elapsed() < limit;)
            QThread::msleep(1);
        ::close(device);
        return static_cast<std::size_t>(unread) >= bytes;
    }

    // What arrived at the far end so far.
    std::string ReadAvailable()
    {
        std::string bytes;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(m_far, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        return bytes;
    }

private:
    std::string Far() const { return m_folder + "/far"; }

    std::string m_folder;
    QProcess m_socat;
    int m_far = -1;
};

} // namespace ostrel::test
