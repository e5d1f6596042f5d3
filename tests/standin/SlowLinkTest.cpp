// Clients on a slow link, such as a mobile one, against the loopback
// server with its own limits, on a clock that the test moves on in steps
// once the clients have moved what is due: the minutes they take pass in
// seconds, and a busy machine makes them take longer, never changes what
// moves when. Honest ones are served in full while idle clients crowd the
// server, and those below the floor, or that stop, are dropped.

#include "standin/LoopbackHttpServer.h"
#include "standin/ServerClock.h"
#include "tests/standin/Crowd.h"
#include "tests/standin/HttpExchange.h"
#include "tests/standin/PacedClient.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using ostrel::standin::ServerClock;
using ostrel::test::BodyOf;
using ostrel::test::Crowd;
using ostrel::test::kCrowdUntilItGoes;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::PacedClient;
using ostrel::test::PacedRequest;
using ostrel::test::StatusOf;
using ostrel::test::WaitUntil;

constexpr qint64 kSlowLink = 64 * 1024; // bytes a second
constexpr qsizetype kLargeFile = 40 * 1024 * 1024;
constexpr qint64 kUpload = 8 * 1024 * 1024;
// The window over which the server averages a client's rate, on its clock.
constexpr auto kWindow = LoopbackHttpServer::RequestLimits().headTime;
// The server's time that passes between two moves of the clients.
constexpr auto kStep = 250ms;
// The real time a step may wait for the clients' bytes: only a hang takes
// that long, a busy machine milliseconds.
constexpr int kSettleMostMs = 30000;

// Bytes that repeat every 23, so that a byte out of place shows.
QByteArray LargeFile()
{
    const QByteArray pattern = "abcdefghijklmnopqrstuvw";
    return pattern.repeated(kLargeFile / pattern.size() + 1).left(kLargeFile);
}

// A server that serves a large file and answers an upload with whether it
// came whole.
class SlowLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.AddFile("/large.bin", large);
        server.AddPostHandler("/upload", [this](const LoopbackHttpServer::Request& request) {
            return LoopbackHttpServer::Response { 200, request.body == upload ? "whole" : "damaged" };
        });
    }

    static PacedRequest Reading(qint64 rate, qint64 most = -1)
    {
        return { "GET /large.bin HTTP/1.1\r\n\r\n", {}, rate, most };
    }
    PacedRequest Uploading(qint64 rate, qint64 most = -1) const
    {
        return { "POST /upload HTTP/1.1\r\nContent-Length: " + QByteArray::number(kUpload) + "\r\n\r\n", upload, rate,
            most };
    }

    // Runs the server's event loop until each client has moved what is due
    // at the clock's time and `ready` holds; false when that never comes.
    static bool Settle(const std::vector<PacedClient*>& clients, const std::function<bool()>& ready = {})
    {
        return WaitUntil(
            [&] {
                bool moved = true;
                for (PacedClient* client : clients)
                    moved = client->MoveDue() && moved;
                return moved && (!ready || ready());
            },
            kSettleMostMs);
    }

    // Settles, then moves the clock one step on and lets the server's
    // timers that are due by then fire.
    bool Step(const std::vector<PacedClient*>& clients, const std::function<bool()>& ready = {})
    {
        if (!Settle(clients, ready))
            return false;
        clock.Advance(kStep);
        QCoreApplication::processEvents();
        return true;
    }

    const ServerClock clock = ServerClock::Manual();
    LoopbackHttpServer server { 0, clock };
    const QByteArray large = LargeFile();
    const QByteArray upload { kUpload, 'u' };
};

} // namespace

// A reader of 40 MiB and an uploader of 8 MiB at 64 KiB/s (640 s and 128 s)
// are served in full while 64 idle clients reconnect as fast as they are
// closed.
TEST_F(SlowLink, HonestClientsAreServedInFullWhileIdleOnesReconnect)
{
    const auto start = clock.Now();
    PacedClient reader(server.Port(), Reading(kSlowLink), clock);
    PacedClient uploader(server.Port(), Uploading(kSlowLink), clock);
    // Their heads are with the server before the crowd comes: the server
    // reads what waits of a connection before it closes it for another.
    ASSERT_TRUE(Settle({ &reader, &uploader }, [this] { return server.ConnectionCount() == 2; }));
    Crowd idle(server.Port(), {}, kCrowdUntilItGoes);
    ASSERT_TRUE(WaitUntil([&idle] { return idle.Connected() >= Crowd::kMembers; }));
    const int idleBefore = idle.Connected();

    // At every step the server holds all the connections it keeps: the idle
    // clients it closed, each within a window, reconnected all along.
    const auto full = [this] { return server.ConnectionCount() >= LoopbackHttpServer::kMaxConnections; };
    const auto most = std::chrono::seconds(kLargeFile / kSlowLink) + kWindow;
    while (!(reader.Ended() && uploader.Ended()) && clock.Now() - start <= most)
        ASSERT_TRUE(Step({ &reader, &uploader }, full)) << "stuck after " << (clock.Now() - start) / 1s << " s";
    EXPECT_TRUE(reader.Ended());
    EXPECT_TRUE(uploader.Ended());
    EXPECT_GE(clock.Now() - start, std::chrono::seconds(kLargeFile / kSlowLink));

    EXPECT_EQ(StatusOf(reader.Answer()), 200) << reader.Answer().left(100).toStdString();
    const QByteArray body = BodyOf(reader.Answer());
    EXPECT_EQ(body.size(), kLargeFile);
    EXPECT_TRUE(body == large);
    EXPECT_EQ(uploader.Sent(), kUpload);
    EXPECT_EQ(BodyOf(uploader.Answer()), "whole") << uploader.Answer().left(100).toStdString();
    EXPECT_GE(idle.Connected(), idleBefore + Crowd::kMembers);
}

// A client below the floor of a few KiB/s, or one that stops, is dropped
// within a few windows, though the kernels go on taking an answer ahead of
// its reader for a while; an uploader gets 408.
TEST_F(SlowLink, ClientsBelowTheFloorOrThatStopAreDropped)
{
    constexpr qint64 kTrickle = 1024;
    constexpr qint64 kStop = 2 * 1024 * 1024;
    struct Case {
        const char* what;
        bool uploads;
        qint64 rate;
        qint64 most;
    };
    const Case cases[] = {
        { "a reader at 1 KiB/s", false, kTrickle, -1 },
        { "an uploader at 1 KiB/s", true, kTrickle, -1 },
        { "a reader that stops after 2 MiB", false, kSlowLink, kStop },
        { "an uploader that stops after 2 MiB", true, kSlowLink, kStop },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PacedClient client(server.Port(), c.uploads ? Uploading(c.rate, c.most) : Reading(c.rate, c.most), clock);
        ASSERT_TRUE(Settle({ &client }, [this] { return server.ConnectionCount() == 1; }));
        const auto start = clock.Now();
        const auto moving = std::chrono::seconds(c.most < 0 ? 0 : c.most / c.rate);
        // A step beyond the bound shows a client kept too long.
        while (server.ConnectionCount() > 0 && clock.Now() - start <= moving + 4 * kWindow)
            ASSERT_TRUE(Step({ &client }));
        EXPECT_LE(clock.Now() - start, moving + 4 * kWindow);
        // A reader takes what it holds of the file at its rate: it is
        // stopped there. An uploader takes its answer.
        if (c.uploads) {
            const auto dropped = clock.Now();
            while (!client.Ended() && clock.Now() - dropped <= kWindow)
                ASSERT_TRUE(Step({ &client }));
            EXPECT_TRUE(client.Ended());
        }
        EXPECT_EQ(StatusOf(client.Answer()), c.uploads ? 408 : 200) << client.Answer().left(100).toStdString();
    }
}
