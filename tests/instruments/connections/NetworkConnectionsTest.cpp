/*
 * Drives the TCP and UDP connections over real loopback sockets and compares what they deliver
 * with what the test's own sender put in. Link hides the difference between the two transports, so
 * one table runs the same test over both. A test writes the settings before it opens a connection,
 * and sets up the recorders it needs before that, so that nothing arriving early is missed. The
 * sockets work through the Qt event loop, so a send is followed by WaitUntil or processEvents
 * before the results are compared.
 */
#include "instruments/connections/DataConnection.h"
#include "instruments/connections/NMEALineAssembler.h"
#include "instruments/connections/TCPIPConnection.h"
#include "instruments/connections/UDPConnection.h"
#include "instruments/sentences/InstrumentSentences.h"
#include "tests/instruments/connections/ConnectionTestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// A UDP port nobody on this machine listens to now.
quint16 FreeUdpPort()
{
    // Binding to port 0 lets the system pick an unused port. The probe closes when the function
    // returns, which frees the number for the connection under test but does not reserve it.
    QUdpSocket probe;
    EXPECT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    return probe.localPort();
}

std::string ShortLines(int count)
{
    // "$A*41": seven bytes with CR LF, so that many fit one read.
    std::string lines;
    // Each pass adds seven bytes, so 250 lines make 1750 bytes.
    for (int i = 0; i < count; ++i)
        lines += WithChecksum("$A") + "\r\n";
    return lines;
}

// A connection of one type opened to a sender of the test's own: a TCP
// server it is the client of, or datagrams to its UDP port.
class Link {
public:
    explicit Link(std::int32_t type)
    {
        // The TCP server has to exist before the client connects to it, so the peer is made first.
        if (type == CDataConnection::kTCPIP) {
            m_peer = std::make_unique<TcpPeer>();
            connection = TcpConnectionTo(*m_peer);
        } else {
            // The port goes into the settings before the open, and Send reads it from there again.
            // The setting must therefore stay unchanged while the Link lives.
            UDPSettings().port = FreeUdpPort();
            connection = OpenedConnection(CDataConnection::kUDP);
        }
    }

    // Sends the bytes at once, one TCP write or one datagram, and lets
    // them arrive whole unless told not to wait.
    void Send(const std::string& bytes, bool settle = true)
    {
        // A null peer marks the UDP case.
        if (m_peer) {
            m_peer->Send(bytes, settle);
            return;
        }
        m_sender.writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), QHostAddress::LocalHost,
            static_cast<quint16>(UDPSettings().port));
        // A datagram brings no acknowledgement to wait for, hence a fixed pause. The sleep runs no
        // events, so the connection does not read meanwhile and several datagrams can queue up in
        // its socket.
        if (settle)
            QThread::msleep(20);
    }

    // Declared first and so destroyed last: the sender and the peer are gone before the connection
    // is.
    std::unique_ptr<CDataConnection> connection;

private:
    std::unique_ptr<TcpPeer> m_peer;
    QUdpSocket m_sender;
};

struct NetworkCase {
    const char* what;
    std::int32_t type;
    std::size_t longestPiece; // bytes sent at once
};

// For UDP a piece is one datagram, so the limit also bounds the datagram size. For TCP the pieces
// may merge or split again on the way.
const NetworkCase kNetworkCases[] = {
    { "TCP/IP", CDataConnection::kTCPIP, 1500 },
    { "UDP/IP", CDataConnection::kUDP, 1400 },
};

TEST(NetworkConnections, TheRecordingSplitAnywhereGivesWhatTheDispatcherGivesLineByLine)
{
    const std::vector<std::string> lines = RecordingLines();
    // The reference comes from feeding whole lines without a connection, so any difference below
    // is due to the transport or to the putting together of lines.
    const std::vector<std::string> expected = RawLinesFed(lines);
    for (const NetworkCase& c : kNetworkCases) {
        SCOPED_TRACE(c.what);
        RawLines raw;
        Link link(c.type);
        for (const std::string& piece : RandomPieces(RecordingText(lines), c.longestPiece)) {
            link.Send(piece, false);
            // Lets the connection read while the sending goes on. Without it the pieces could pile
            // up past the 200 lines of one read, and the flood test below shows the rest of such a
            // read being dropped.
            QCoreApplication::processEvents();
        }
        // Waiting for "at least" ends the wait on surplus lines too, which the comparison then
        // shows. The assertion also keeps front() below from being called on an empty list.
        ASSERT_TRUE(WaitUntil([&] { return raw.lines.size() >= expected.size(); }));
        EXPECT_EQ(raw.lines, expected);
        EXPECT_EQ(raw.sources.front(), link.connection.get());
    }
}

TEST(NetworkConnections, TheSentenceAfterAnOverlongLineArrivesWithoutMoreData)
{
    for (const NetworkCase& c : kNetworkCases) {
        SCOPED_TRACE(c.what);
        LastSentence<CNMEA_Instruments::DPT> depths;
        Link link(c.type);
        CDataConnection::startDebug();
        // Both lines go in one send, so the good sentence is already there when the 250 characters
        // before it are given up. Nothing is sent afterwards, so a connection that waited for new
        // data before going on would leave the count at 0.
        link.Send(std::string(250, 'x').append("\r\n").append(kDepth).append("\r\n"));
        EXPECT_TRUE(WaitUntil([&] { return depths.received == 1; }));
        CDataConnection::stopDebug({});
        EXPECT_EQ(CountOf(DebugLogLines(), CNMEALineAssembler::kOverlongLine), 1);
    }
}

TEST(NetworkConnections, AFloodGives200LinesAndOneLogLineAndTheNextDataAreReadAgain)
{
    for (const NetworkCase& c : kNetworkCases) {
        SCOPED_TRACE(c.what);
        RawLines raw;
        Link link(c.type);
        CDataConnection::startDebug();
        // 250 lines in one send: 200 are delivered and the other 50 are dropped.
        link.Send(ShortLines(250));
        // More datagrams waiting are dropped with the rest.
        if (c.type == CDataConnection::kUDP)
            link.Send(kDepth + "\r\n");
        // Reaching 200 is not enough, since a late 201st line would be the failure. The pause and
        // the extra round of events give such a line time to show before the count is checked.
        WaitUntil([&] { return raw.lines.size() >= 200; });
        QThread::msleep(50);
        QCoreApplication::processEvents();
        EXPECT_EQ(raw.lines.size(), 200u);
        // The count going from 200 to 201 proves that the flood stopped neither the reading nor
        // the delivery, and that no leftover line slips in before this one.
        link.Send(kDepth + "\r\n");
        EXPECT_TRUE(WaitUntil([&] { return raw.lines.size() == 201u; }));
        EXPECT_EQ(raw.lines.back(), kDepth + "\r\n");
        CDataConnection::stopDebug({});
        EXPECT_EQ(CountOf(DebugLogLines(), CNMEALineAssembler::kFlood), 1);
    }
}

TEST(TCPIPConnection, RelaysWhatTheOutputFilterPassesInOrderButNeverItsOwnInput)
{
    struct Case {
        const char* what;
        std::vector<std::string> filters;
        bool gpgsvPasses;
    };
    const std::string gpgsv = WithChecksum("$GPGSV,1,1,01,07,10,333,39");
    const std::string glgsv = WithChecksum("$GLGSV,1,1,01,70,27,083,31");
    const Case cases[] = {
        { "the last matching line decides", { "Reject ??GSV", "Accept GPGSV" }, true },
        { "the reverse order stops both", { "Accept GPGSV", "Reject ??GSV" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TcpPeer peer;
        TCPIPSettings().ipAddress = "127.0.0.1";
        TCPIPSettings().port = peer.Port();
        DataConnectionSettings().connectionType = CDataConnection::kTCPIP;
        DataConnectionSettings().outputFilters = c.filters;
        // This opens the program's current connection instead of one the test owns, because
        // relayed sentences go out through the current one. It is closed at the end of each round,
        // so the next case opens its own with its own filters.
        CDataConnection::OpenConnection();
        ASSERT_TRUE(peer.Accept());
        // Accept covers only the server's side. The client must also know that it is connected,
        // since a write before that fails.
        ASSERT_TRUE(
            WaitUntil([] { return CDataConnection::Current()->StatusText().find("open") != std::string::npos; }));

        // Composed by the program, received on another connection, and
        // received on this one.
        SendNMEASentence(gpgsv.substr(0, gpgsv.size() - 3));
        SendNMEASentence(glgsv.substr(0, glgsv.size() - 3));
        CNoConnection other;
        Feed(gpgsv, &other);
        peer.Send(gpgsv + "\r\n");
        QCoreApplication::processEvents();

        // Two copies, not three: the composed one and the one from the other connection. The copy
        // the peer sent must not come back to it.
        const std::string expected = c.gpgsvPasses ? gpgsv + "\r\n" + gpgsv + "\r\n" : std::string();
        std::string received;
        // What passes, then the time for what must not pass to show.
        if (!expected.empty()) {
            WaitUntil([&] {
                // TCP may deliver the text in parts, so they are collected until the length is
                // reached.
                received += peer.Received();
                return received.size() >= expected.size();
            });
        }
        // The condition is never true, so the wait lasts its full time. Anything that still
        // arrives is appended and makes the comparison fail, even where nothing is expected.
        WaitUntil(
            [&] {
                received += peer.Received();
                return false;
            },
            300);
        EXPECT_EQ(received, expected);
        CDataConnection::CloseConnection();
    }
}

TEST(TCPIPConnection, ALostServerShowsInTheStatusLineAndIsConnectedAgain)
{
    StatusTexts status;
    TcpPeer peer;
    RawLines raw;
    const std::unique_ptr<CDataConnection> connection = TcpConnectionTo(peer);
    // One line first proves that the connection worked before it is cut.
    peer.Send(kDepth + "\r\n");
    ASSERT_TRUE(WaitUntil([&] { return raw.lines.size() == 1; }));

    peer.Drop();
    const std::string prefix = "TCP connection to 127.0.0.1:" + std::to_string(peer.Port()) + ": ";
    ASSERT_TRUE(WaitUntil([&] { return !status.Starting(prefix).empty(); }));
    EXPECT_EQ(status.Starting(prefix), prefix + "The remote host closed the connection");
    // Sending fails meanwhile.
    EXPECT_FALSE(connection->Write((kDepth + "\r\n").c_str()));
    EXPECT_EQ(connection->StatusText(), "Output failed");

    // The peer still listens on the same port after the drop, so the client's next attempt reaches
    // it. The lines below then check both directions on the new connection.
    ASSERT_TRUE(peer.Accept()) << "connected again within 10 s";
    peer.Send(kDepth + "\r\n");
    EXPECT_TRUE(WaitUntil([&] { return raw.lines.size() == 2; }));
    EXPECT_TRUE(connection->Write((kDepth + "\r\n").c_str()));
    EXPECT_TRUE(WaitUntil([&] { return peer.Received() == kDepth + "\r\n"; }));
}

// A peer that does not read: what waits to be sent stops growing past a
// megabyte, the lines beyond are dropped, and that is said once, and again
// only after the peer has read and lines flowed again.
TEST(TCPIPConnection, OutputToAPeerThatDoesNotReadIsDroppedPastAMegabyteAndSaidOnce)
{
    StatusTexts status;
    TcpPeer peer;
    const std::unique_ptr<CDataConnection> connection = TcpConnectionTo(peer);
    ASSERT_TRUE(WaitUntil([&] { return connection->StatusText().find("open") != std::string::npos; }));
    const std::string line = kDepth + "\r\n";
    const std::string dropped
        = "TCP output to 127.0.0.1:" + std::to_string(peer.Port()) + " is not read: lines are dropped";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Two megabytes at once, as a burst of relayed sentences would come.
        std::size_t sent = 0;
        // Counts only the bytes of accepted lines. No events run inside the loop, so the accepted
        // lines pile up and their sum measures the limit.
        for (std::size_t bytes = 0; bytes < 2 * CTCPIPConnection::kMaxPendingOutput; bytes += line.size())
            sent += connection->Write(line.c_str()) ? line.size() : 0;
        // One line of slack on both sides, because lines are taken or refused whole and the limit
        // need not be a multiple of the line length.
        EXPECT_GE(sent, CTCPIPConnection::kMaxPendingOutput - line.size());
        EXPECT_LE(sent, CTCPIPConnection::kMaxPendingOutput + line.size());
        QCoreApplication::processEvents();
        // Many lines are refused in a round but the text appears once, so the count equals the
        // round number: 1, then 2.
        EXPECT_EQ(CountOf(status.texts, dropped), round);
        // Output flows again once the peer has read it all.
        std::string received;
        // All that was accepted has to be read before the second round, or the output would still
        // be full and no new message would be due.
        ASSERT_TRUE(WaitUntil([&] {
            received += peer.Received();
            return received.size() >= sent;
        }));
    }
}

// One datagram of 60 lines of 100 bytes: every line arrives.
TEST(UDPConnection, ADatagramLongerThanAReadBlockArrivesWhole)
{
    // 16 characters of text and 79 of "T" make 95; the checksum adds 3 and CR LF 2, which gives
    // 100.
    const std::string line = WithChecksum("$IIXDR,C,19.5,C," + std::string(79, 'T')) + "\r\n";
    ASSERT_EQ(line.size(), 100u);
    std::string datagram;
    // 6000 bytes in all, but only 60 lines, far below the 200 at which a read is cut off.
    for (int i = 0; i < 60; ++i)
        datagram += line;
    ASSERT_GT(datagram.size(), CNMEALineAssembler::kBlockSize);
    RawLines raw;
    Link link(CDataConnection::kUDP);
    link.Send(datagram);
    WaitUntil([&] { return raw.lines.size() >= 60; });
    ASSERT_EQ(raw.lines.size(), 60u);
    EXPECT_EQ(raw.lines, std::vector<std::string>(60, line));
}

TEST(TCPIPConnection, AServerThatIsNotThereIsSaidAndTriedAgain)
{
    StatusTexts status;
    quint16 port = 0;
    {
        // Takes a port and gives it up at the end of the block, so that the number is known but
        // nothing listens there.
        TcpPeer gone;
        port = gone.Port();
    }
    TCPIPSettings().ipAddress = "127.0.0.1";
    TCPIPSettings().port = port;
    const std::unique_ptr<CDataConnection> connection = OpenedConnection(CDataConnection::kTCPIP);
    const std::string text = "TCP connection to 127.0.0.1:" + std::to_string(port) + ": Connection refused";
    ASSERT_TRUE(WaitUntil([&] { return status.Shown(text); }));
    // A server now appears on the very port that refused, so only a new attempt by the connection
    // can make Accept succeed.
    TcpPeer peer(port);
    EXPECT_TRUE(peer.Accept()) << "tried again within 10 s";
}

TEST(TCPIPConnection, AGpsdServerIsNamedForWhatItIs)
{
    StatusTexts status;
    TcpPeer peer;
    const std::unique_ptr<CDataConnection> connection = TcpConnectionTo(peer);
    // The greeting a gpsd server sends to a new client. This one line has to be enough to
    // recognise it.
    peer.Send("{\"class\":\"VERSION\",\"release\":\"3.22\",\"rev\":\"3.22\",\"proto_major\":3,\"proto_minor\":14}\r\n");
    const std::string text
        = "127.0.0.1:" + std::to_string(peer.Port()) + " is a gpsd server, which sends JSON, not NMEA";
    EXPECT_TRUE(WaitUntil([&] { return status.Shown(text); }));
}

TEST(UDPConnection, ABindThatFailsFailsTheOpenAndSaysWhy)
{
    QUdpSocket holder;
    // DontShareAddress keeps the port for this socket alone, so the connection's bind to it must
    // fail.
    ASSERT_TRUE(holder.bind(QHostAddress::Any, 0, QAbstractSocket::DontShareAddress));
    UDPSettings().port = holder.localPort();
    const std::unique_ptr<CDataConnection> connection = CDataConnection::Create(CDataConnection::kUDP);
    EXPECT_FALSE(connection->Open());
    EXPECT_TRUE(connection->IsClosed());
    EXPECT_EQ(connection->StatusText(), "Socket bind failed: The bound address is already in use");
}

TEST(UDPConnection, SendsNothing)
{
    UDPSettings().port = FreeUdpPort();
    const std::unique_ptr<CDataConnection> connection = OpenedConnection(CDataConnection::kUDP);
    // The open succeeded, so the refusal does not come from a closed socket: this connection only
    // receives.
    EXPECT_FALSE(connection->Write((kDepth + "\r\n").c_str()));
}

} // namespace
