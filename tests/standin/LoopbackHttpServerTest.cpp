// The loopback HTTP server's own rules: what it keeps of a request, its
// limits and deadlines, the rate at which its answers must be taken, its
// idle time, the heads and methods it reads, and a client that half-closes.

#include "standin/LoopbackHttpServer.h"
#include "tests/standin/Crowd.h"
#include "tests/standin/HttpExchange.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <memory>
#include <string>
#include <vector>

namespace {

using ostrel::test::BodyOf;
using ostrel::test::Crowd;
using ostrel::test::Exchange;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::StatusOf;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;

// A connection to the server that sends what it is given and reads what
// comes back.
class Client {
public:
    explicit Client(const LoopbackHttpServer& server)
    {
        // The event loop runs meanwhile: the server accepts in it.
        m_socket.connectToHost(LoopbackHttpServer::Host(), server.Port());
        EXPECT_TRUE(WaitUntil([this] {
            return m_socket.state() != QAbstractSocket::HostLookupState
                && m_socket.state() != QAbstractSocket::ConnectingState;
        }));
    }

    // Sends without waiting for the bytes to go.
    void Write(const QByteArray& bytes) { m_socket.write(bytes); }

    void Send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        EXPECT_TRUE(WaitUntil([this] { return m_socket.bytesToWrite() == 0; }));
    }

    // Ends the client's side: it sends nothing more and still reads.
    void HalfClose() { shutdown(static_cast<int>(m_socket.socketDescriptor()), SHUT_WR); }

    // Everything the server sent until it closed; empty when it did not
    // close within the time.
    QByteArray Answer()
    {
        const bool closed = WaitUntil([this] {
            m_answer += m_socket.readAll();
            return m_socket.state() == QAbstractSocket::UnconnectedState;
        });
        m_answer += m_socket.readAll();
        return closed ? m_answer : QByteArray();
    }

    bool Closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }

    // Takes no more of the answer than it holds unread, and has the kernel
    // hold no more for it either.
    void HoldAtMost(qint64 bytes)
    {
        m_socket.setReadBufferSize(bytes);
        m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, bytes);
    }
    // Reads at most this much of what came; how much it read.
    qint64 ReadSome(qint64 most) { return m_socket.read(most).size(); }

    // What the server sent so far.
    QByteArray Received()
    {
        m_answer += m_socket.readAll();
        return m_answer;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_answer;
};

QByteArray Post(const QByteArray& body)
{
    return "POST /echo HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

class LoopbackServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.AddFile("/file.txt", "a file\n");
        server.AddPostHandler("/echo", [](const LoopbackHttpServer::Request& request) {
            return LoopbackHttpServer::Response { 200, request.body };
        });
    }

    LoopbackHttpServer server;
};

} // namespace

// A request's body goes with its answer: the requests kept are their heads,
// unless a test asks for the bodies.
TEST_F(LoopbackServer, KeepsOnlyTheHeadsOfPastRequestsUnlessAsked)
{
    const QByteArray secret = "identity and credential";
    EXPECT_EQ(Exchange(server, "/echo", secret).body, secret);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "POST");
    EXPECT_EQ(server.Requests()[0].path, "/echo");
    EXPECT_TRUE(server.Requests()[0].body.isEmpty());

    server.KeepRequestBodies();
    EXPECT_EQ(Exchange(server, "/echo", secret).body, secret);
    EXPECT_EQ(server.Requests().back().body, secret);
}

// A connection beyond the limit takes the place of the one idle longest:
// the client that sent nothing for longest is dropped, not the new one,
// nor an older one whose bytes came later.
TEST_F(LoopbackServer, AConnectionBeyondTheLimitTakesThePlaceOfTheOneIdleLongest)
{
    std::vector<std::unique_ptr<Client>> open;
    while (open.size() < LoopbackHttpServer::kMaxConnections) {
        open.push_back(std::make_unique<Client>(server));
        ASSERT_TRUE(WaitUntil([&] { return server.ConnectionCount() == open.size(); }));
    }
    open[0]->Send("GET /file.txt HTTP/1.1\r\n");
    EXPECT_EQ(Exchange(server, "/file.txt").status, 200);
    EXPECT_TRUE(WaitUntil([&open] { return open[1]->Closed(); }));
    for (std::size_t i = 0; i < open.size(); ++i)
        EXPECT_EQ(open[i]->Closed(), i == 1) << i;
    open[0]->Send("\r\n");
    EXPECT_EQ(BodyOf(open[0]->Answer()), "a file\n");
}

// The budget counts the bytes a request has sent, not those it announced:
// bodies announced to take all of it leave room for others until their
// bytes come, and a request whose bytes would pass it gets 503 then.
TEST_F(LoopbackServer, TheBytesHeldForRequestsAreThoseReceived)
{
    constexpr qint64 kBudget = 1024 * 1024;
    server.SetRequestLimits({ .budget = kBudget });
    const QByteArray head = "POST /echo HTTP/1.1\r\nContent-Length: "
        + QByteArray::number(LoopbackHttpServer::kMaxBodyBytes) + "\r\n\r\n";
    std::vector<std::unique_ptr<Client>> announcers;
    for (int i = 0; i < 4; ++i) {
        announcers.push_back(std::make_unique<Client>(server));
        announcers.back()->Send(head + "x");
    }
    const QByteArray body(kBudget / 2, 'b');
    EXPECT_EQ(Exchange(server, "/echo", body).body, body);

    announcers[0]->Send(QByteArray(kBudget / 2, 'x'));
    // The server reads those bytes while it serves this.
    EXPECT_EQ(Exchange(server, "/echo", "small").body, "small");
    announcers[1]->Send(QByteArray(kBudget / 2, 'x'));
    EXPECT_EQ(StatusOf(announcers[1]->Answer()), 503);
    for (int i : { 0, 2, 3 }) {
        EXPECT_TRUE(announcers[i]->Received().isEmpty()) << i << " still sending its body";
        EXPECT_FALSE(announcers[i]->Closed()) << i;
    }
}

// A request that is not whole by its deadline gets 408 and is dropped; a
// connection on which no request began is closed then, without an answer,
// as a client takes an idle connection that closes.
TEST_F(LoopbackServer, ARequestNotWholeByItsDeadlineGets408)
{
    server.SetRequestLimits({ .headTime = std::chrono::milliseconds(200) });
    const std::pair<QByteArray, int> cases[] = {
        { "GET /file.txt HTTP/1.1\r\nHost: 127.", 408 },
        { "POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nhalf ", 408 },
        { "", 0 },
    };
    for (const auto& [sent, status] : cases) {
        SCOPED_TRACE(sent.toStdString());
        Client client(server);
        if (!sent.isEmpty())
            client.Send(sent);
        const QByteArray answer = client.Answer();
        EXPECT_TRUE(client.Closed());
        EXPECT_EQ(StatusOf(answer), status) << answer.toStdString();
        EXPECT_EQ(answer.isEmpty(), status == 0) << answer.toStdString();
    }
    ASSERT_TRUE(WaitUntil([this] { return server.ConnectionCount() == 0; }));
}

// Clients that send a byte now and then, into their heads or into bodies
// that announce all but a few bytes of the budget, are dropped at their
// deadline however long they go on, freeing their places; another client
// is served meanwhile, and after them.
TEST_F(LoopbackServer, SlowClientsAreDroppedWhileOthersAreServed)
{
    server.SetRequestLimits({ .headTime = std::chrono::milliseconds(1000) });
    const QByteArray bodyHead = "POST /echo HTTP/1.1\r\nContent-Length: "
        + QByteArray::number(LoopbackHttpServer::kMaxBodyBytes - 100) + "\r\n\r\n";
    std::vector<std::unique_ptr<Client>> slow;
    for (int i = 0; i < 2; ++i) {
        slow.push_back(std::make_unique<Client>(server));
        slow.back()->Send(bodyHead);
    }
    while (slow.size() < LoopbackHttpServer::kMaxConnections - 1)
        slow.push_back(std::make_unique<Client>(server));
    QTimer dribble;
    QObject::connect(&dribble, &QTimer::timeout, [&slow] {
        for (const auto& client : slow) {
            if (!client->Closed())
                client->Write("G");
        }
    });
    dribble.start(100);

    EXPECT_EQ(Exchange(server, "/echo", "prompt").body, "prompt");
    EXPECT_TRUE(WaitUntil([&slow] {
        return std::all_of(slow.begin(), slow.end(), [](const auto& client) { return client->Closed(); });
    }));
    EXPECT_TRUE(WaitUntil([this] { return server.ConnectionCount() == 0; }));
    EXPECT_EQ(Exchange(server, "/file.txt").status, 200);
}

// A client that takes its answer below the minimum rate is dropped once it
// falls behind, a little taken now and then notwithstanding.
TEST_F(LoopbackServer, AReaderBelowTheMinimumAnswerRateIsDropped)
{
    constexpr qint64 kLarge = 40 * 1024 * 1024;
    constexpr qint64 kPiece = 32 * 1024;
    server.AddFile("/large.bin", QByteArray(kLarge, 'l'));
    server.SetRequestLimits({ .headTime = std::chrono::milliseconds(300), .minAnswerRate = 4 * 1024 * 1024 });
    Client slow(server);
    slow.HoldAtMost(kPiece);
    slow.Send("GET /large.bin HTTP/1.1\r\n\r\n");
    qint64 taken = 0;
    QTimer reading;
    QObject::connect(&reading, &QTimer::timeout, [&] { taken += slow.ReadSome(kPiece); });
    reading.start(100);
    EXPECT_TRUE(WaitUntil([&slow] { return slow.Closed(); }));
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, kLarge);
}

// A body that keeps up the minimum rate is read however long it takes.
TEST_F(LoopbackServer, ABodyThatKeepsUpTheRateIsReadPastTheHeadTime)
{
    constexpr int kPieces = 20;
    constexpr qint64 kPiece = 4096;
    server.SetRequestLimits({ .headTime = std::chrono::milliseconds(500), .minBodyRate = 5 * kPiece });
    Client client(server);
    client.Send("POST /echo HTTP/1.1\r\nContent-Length: " + QByteArray::number(kPieces * kPiece) + "\r\n\r\n");
    for (int i = 0; i < kPieces; ++i) {
        WaitUntil([] { return false; }, 50); // the event loop runs meanwhile
        client.Send(QByteArray(kPiece, 'p'));
    }
    const QByteArray answer = client.Answer();
    EXPECT_EQ(StatusOf(answer), 200) << answer.left(100).toStdString();
    EXPECT_EQ(BodyOf(answer).size(), kPieces * kPiece);
}

// Lines of a head may end in a bare line feed: such a head is read at once.
TEST_F(LoopbackServer, AHeadOfBareLineFeedsIsReadAtOnce)
{
    server.SetRequestIdleTime(60000);
    struct Case {
        QByteArray sent;
        QByteArray body;
    };
    const Case cases[] = {
        { "GET /file.txt HTTP/1.1\n\n", "a file\n" },
        { "GET /file.txt HTTP/1.1\nHost: 127.0.0.1\n\n", "a file\n" },
        { "POST /echo HTTP/1.1\nContent-Length: 5\n\nhello", "hello" },
        { "POST /echo HTTP/1.1\r\nContent-Length: 5\n\r\nhello", "hello" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        Client client(server);
        client.Send(c.sent);
        const QByteArray answer = client.Answer();
        EXPECT_EQ(StatusOf(answer), 200) << answer.toStdString();
        EXPECT_EQ(BodyOf(answer), c.body);
    }
}

// A client may end its side once its request is sent: it gets the whole
// answer. One that ends it before the request is whole gets 400 at once.
TEST_F(LoopbackServer, AClientThatHalfClosesGetsItsWholeAnswer)
{
    server.SetRequestIdleTime(60000);
    const auto byteAt = [](std::int64_t offset) { return static_cast<char>('a' + offset % 26); };
    constexpr std::int64_t kSize = 3 * 1024 * 1024;
    server.AddVirtualFile("/big", kSize, byteAt);
    QByteArray big(kSize, '\0');
    for (std::int64_t i = 0; i < kSize; ++i)
        big[static_cast<qsizetype>(i)] = byteAt(i);
    server.SetFault("/held", LoopbackHttpServer::Fault::Hold);
    server.AddFile("/held", "held back");
    struct Case {
        QByteArray sent;
        int status;
        QByteArray body;
    };
    const Case cases[] = {
        { "GET /file.txt HTTP/1.1\r\n\r\n", 200, "a file\n" },
        { "GET /big HTTP/1.1\r\n\r\n", 200, big },
        { Post("posted"), 200, "posted" },
        { "GET /held HTTP/1.1\r\n\r\n", 200, "held back" },
        { "GET /file.txt HTTP/1.1\r\nHost:", 400, "Bad Request\n" },
        { "POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nhalf", 400, "Bad Request\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.left(40).toStdString());
        Client client(server);
        client.Send(c.sent);
        client.HalfClose();
        if (c.body == "held back") {
            ASSERT_TRUE(WaitUntil([this] { return server.HeldCount() == 1; }));
            server.ReleaseHeld();
        }
        const QByteArray answer = client.Answer();
        EXPECT_EQ(StatusOf(answer), c.status) << answer.left(100).toStdString();
        EXPECT_TRUE(BodyOf(answer) == c.body) << BodyOf(answer).size() << " bytes";
    }
}

// A held request whose client went is dropped after the idle time: it
// keeps no place among the connections the server takes.
TEST_F(LoopbackServer, AHeldRequestWhoseClientWentIsDropped)
{
    server.SetRequestIdleTime(100);
    server.SetFault("/held", LoopbackHttpServer::Fault::Hold);
    server.AddFile("/held", "held back");
    {
        Client client(server);
        client.Send("GET /held HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(WaitUntil([this] { return server.HeldCount() == 1; }));
    }
    EXPECT_TRUE(WaitUntil([this] { return server.ConnectionCount() == 0; }));
    server.ReleaseHeld();
    EXPECT_EQ(Exchange(server, "/file.txt").status, 200);
}

TEST_F(LoopbackServer, AMethodOtherThanGetHeadAndPostGets405)
{
    for (const char* method : { "PUT", "DELETE", "OPTIONS", "PATCH", "BREW" }) {
        SCOPED_TRACE(method);
        Client client(server);
        client.Send(QByteArray(method) + " /file.txt HTTP/1.1\r\nContent-Length: 67108864\r\n\r\n");
        const QByteArray answer = client.Answer();
        EXPECT_EQ(StatusOf(answer), 405);
        EXPECT_TRUE(answer.contains("\r\nAllow: GET, HEAD, POST\r\n")) << answer.toStdString();
    }
    EXPECT_EQ(Exchange(server, "/file.txt").status, 200);
}

// A folder served holds links: one that leads out of it serves nothing,
// and a file with a second name (a hard link), which may lie anywhere, is
// served under neither name.
TEST_F(LoopbackServer, AServedFolderServesNoLinkThatLeadsOutOfIt)
{
    const std::string folder = TestHome() + "/served";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/inner")));
    ostrel::test::WriteFile(folder + "/inner/page.txt", "a page");
    ostrel::test::WriteFile(folder + "/inner/shared.txt", "a file of two names");
    ostrel::test::WriteFile(TestHome() + "/private.txt", "private");
    ASSERT_TRUE(QFile::link(
        QString::fromStdString(TestHome() + "/private.txt"), QString::fromStdString(folder + "/inner/private.txt")));
    ASSERT_TRUE(QFile::link("../..", QString::fromStdString(folder + "/inner/up")));
    ASSERT_TRUE(QFile::link("page.txt", QString::fromStdString(folder + "/inner/alias.txt")));
    ASSERT_EQ(::link((TestHome() + "/private.txt").c_str(), (folder + "/inner/hard.txt").c_str()), 0);
    ASSERT_EQ(::link((folder + "/inner/shared.txt").c_str(), (folder + "/inner/second.txt").c_str()), 0);
    server.ServeFolder(folder);
    EXPECT_EQ(Exchange(server, "/inner/page.txt").body, "a page");
    EXPECT_EQ(Exchange(server, "/inner/alias.txt").body, "a page");
    for (const char* path :
        { "/inner/private.txt", "/inner/up/private.txt", "/inner/hard.txt", "/inner/shared.txt", "/inner/second.txt" })
        EXPECT_EQ(Exchange(server, path).status, 404) << path;
}

// One local process holds every connection the server keeps: slow readers
// of a large file, then as many idle clients, all opening another
// connection as soon as one is closed. A normal client is served all the
// same, each time.
TEST_F(LoopbackServer, ServesANormalClientWhileOneProcessHoldsItsConnections)
{
    server.AddFile("/large.bin", QByteArray(40 * 1024 * 1024, 'l'));
    Crowd readers(server.Port(), "GET /large.bin HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&readers] { return readers.Taking() == Crowd::kMembers; }));
    Crowd idle(server.Port(), {});
    ASSERT_TRUE(WaitUntil([&idle] { return idle.Connected() >= Crowd::kMembers; }));

    for (int i = 0; i < 3; ++i) {
        const auto answer = Exchange(server, "/echo", "prompt");
        EXPECT_EQ(answer.status, 200) << i;
        EXPECT_EQ(answer.body, "prompt") << i;
    }
}
