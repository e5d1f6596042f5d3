// Clients on a slow link, such as a mobile one, against the loopback
// server with its own limits, its clock run faster so that the minutes
// they take pass in seconds: honest ones are served in full while idle
// clients crowd the server, and those below the floor, or that stop, are
// dropped.

#include "standin/LoopbackHttpServer.h"
#include "standin/ServerClock.h"
#include "tests/standin/Crowd.h"
#include "tests/standin/HttpExchange.h"
#include "tests/standin/PacedClient.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using ostrel::standin::ServerClock;
using ostrel::test::BodyOf;
using ostrel::test::Crowd;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::PacedClientThread;
using ostrel::test::PacedRequest;
using ostrel::test::StatusOf;
using ostrel::test::WaitUntil;

// The server's clock runs this many times faster than real time. A client
// whose turn comes late by more than a window's real time (312 ms at 32
// times) seems to move nothing; the sanitizers slow the machine down, and
// there the clock runs half as fast.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kClockSpeed = 16;
#else
constexpr int kClockSpeed = 32;
#endif
constexpr qint64 kSlowLink = 64 * 1024; // bytes a second
constexpr qsizetype kLargeFile = 40 * 1024 * 1024;
constexpr qint64 kUpload = 8 * 1024 * 1024;
// The window over which the server averages a client's rate, on its clock.
constexpr auto kWindow = LoopbackHttpServer::RequestLimits().headTime;

QByteArray LargeFile()
{
    QByteArray file(kLargeFile, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>('a' + i % 23);
    return file;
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

    const ServerClock clock { kClockSpeed };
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
    constexpr int kConnectionsEach = 20000; // more than in a minute
    Crowd idle(server.Port(), {}, { kConnectionsEach, 60000 });
    ASSERT_TRUE(WaitUntil([&idle] { return idle.Connected() >= Crowd::kMembers; }));
    const int idleBefore = idle.Connected();
    const auto start = clock.Now();
    PacedClientThread reader(server.Port(), Reading(kSlowLink), clock);
    PacedClientThread uploader(server.Port(), Uploading(kSlowLink), clock);
    EXPECT_TRUE(WaitUntil([&] { return reader.Finished() && uploader.Finished(); }, 80000));
    reader.Stop();
    uploader.Stop();
    EXPECT_GE(clock.Now() - start, std::chrono::seconds(kLargeFile / kSlowLink));

    EXPECT_EQ(StatusOf(reader.Answer()), 200) << reader.Answer().left(100).toStdString();
    const QByteArray body = BodyOf(reader.Answer());
    EXPECT_EQ(body.size(), kLargeFile);
    EXPECT_TRUE(body == large);
    EXPECT_EQ(uploader.Sent(), kUpload);
    EXPECT_EQ(BodyOf(uploader.Answer()), "whole") << uploader.Answer().left(100).toStdString();
    // The idle clients reconnected all along.
    EXPECT_GE(idle.Connected(), idleBefore + Crowd::kMembers);
    EXPECT_LT(idle.Connected(), Crowd::kMembers * kConnectionsEach);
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
        const auto start = clock.Now();
        PacedClientThread client(server.Port(), c.uploads ? Uploading(c.rate, c.most) : Reading(c.rate, c.most), clock);
        ASSERT_TRUE(WaitUntil([this] { return server.ConnectionCount() == 1; }));
        ASSERT_TRUE(WaitUntil([this] { return server.ConnectionCount() == 0; }, 30000));
        const auto moving = std::chrono::seconds(c.most < 0 ? 0 : c.most / c.rate);
        EXPECT_LE(clock.Now() - start, moving + 4 * kWindow);
        // A reader takes what it holds of the file at its rate: it is
        // stopped there.
        if (c.uploads) {
            EXPECT_TRUE(WaitUntil([&client] { return client.Finished(); }));
        }
        client.Stop();
        EXPECT_EQ(StatusOf(client.Answer()), c.uploads ? 408 : 200) << client.Answer().left(100).toStdString();
    }
}
