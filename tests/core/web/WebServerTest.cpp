/*
 * Runs the HTTP clients CWebServer_NB and CWebServer_NB_sliced against a loopback server that the
 * tests fill with files, redirects and deliberate faults. Requests are asynchronous: a test starts
 * one with a completion callback, then waits in WaitUntil until the callback has stored its
 * result. A download reports 1 for success, 0 for a failure and -1 when its temporary file cannot
 * be opened; a ranged read reports the bytes it got, or -1. After that the tests compare the file
 * or buffer, the client's error state and the server's record of requests.
 */
#include "core/web/WebServer.h"
#include "core/web/NetworkManager.h"
#include "core/web/WebServerSliced.h"

#include "standin/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace {

using ostrel::test::FileExists;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;
using ostrel::test::WriteFile;
using Fault = LoopbackHttpServer::Fault;

// Gives the byte expected at an offset, so any piece of a large file can be checked without
// storing the file. The product alone repeats after 256 bytes; the shifted term moves the pattern
// by one in each following block of 2048. Offset 0 gives 0, while offset 2048 gives 1, since 2048
// * 31 is a multiple of 256.
char PatternByte(std::int64_t offset)
{
    return static_cast<char>((offset * 31 + (offset >> 11)) & 0xFF);
}

// Builds the bytes expected from a read of count bytes at offset, from the same function that
// feeds the server's virtual files.
std::string Pattern(std::int64_t offset, std::int64_t count)
{
    std::string bytes;
    for (std::int64_t i = 0; i < count; ++i)
        bytes += PatternByte(offset + i);
    return bytes;
}

class WebServerTest : public ::testing::Test {
protected:
    // The timeout is set through a free function, not on a client, and some tests lower it.
    // Setting it back before each test keeps their short values from reaching the next one.
    void SetUp() override { SetNetworkTransferTimeout(kDefaultTransferTimeoutMs); }

    // The client is made on first use, because it needs the port of the running server, and is
    // then kept. Several requests in one test therefore go through the same object, which also
    // shows that a failure leaves it usable.
    CWebServer_NB& Client()
    {
        if (!m_client)
            m_client = std::make_unique<CWebServer_NB>(LoopbackHttpServer::Host(), false, m_server.Port());
        return *m_client;
    }

    // Downloads a path and waits for the completion.
    int Download(const std::string& path, const std::string& target)
    {
        // The optional tells "no answer yet" from a result of 0 or -1. If the wait runs out, -99
        // is returned, a value that no test expects.
        std::optional<int> result;
        Client().GetToFile(path, target, [&](int r) { result = r; });
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); })) << path;
        return result.value_or(-99);
    }

    // Same waiting as in Download, for a ranged read. dest must have room for length bytes.
    int ReadRange(const std::string& path, std::int32_t start, std::int32_t length, char* dest)
    {
        std::optional<int> result;
        Client().GetRange(path, start, length, dest, [&](int r) { result = r; });
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); })) << path;
        return result.value_or(-99);
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    LoopbackHttpServer m_server;
    std::unique_ptr<CWebServer_NB> m_client;
};

TEST_F(WebServerTest, DownloadsAFileThroughATemporaryFile)
{
    m_server.AddFile("/maps/chart.vtc", "chart bytes");
    const std::string target = TestHome() + "/chart.vtc";
    // The target exists beforehand, so the test covers replacing a file and not just creating one.
    WriteFile(target, "old chart");

    EXPECT_EQ(Download("/maps/chart.vtc", target), 1);
    EXPECT_EQ(ReadFile(target), "chart bytes");
    EXPECT_FALSE(FileExists(target + ".tmp"));
    EXPECT_FALSE(Client().Failed());
    ASSERT_EQ(m_server.Requests().size(), 1u);
    EXPECT_EQ(m_server.Requests()[0].method, "GET");
    EXPECT_EQ(m_server.Requests()[0].userAgent.find("Ostrel"), std::string::npos)
        << "only the binary requests carry the program's User-Agent";
}

TEST_F(WebServerTest, AFailedDownloadKeepsTheOldTarget)
{
    // The stalled answer ends only through the timeout, so a short one keeps the test quick.
    SetNetworkTransferTimeout(300);
    const std::pair<Fault, const char*> faults[] = {
        { Fault::NotFound, "404" },
        { Fault::ServerError, "500" },
        { Fault::CutShort, "cut short" },
        { Fault::Reset, "reset" },
        { Fault::Stall, "stall" },
    };
    for (const auto& [fault, name] : faults) {
        const std::string path = std::string("/faulty/") + name;
        // The body is large enough that an answer cut short or reset has something to lose.
        m_server.AddFile(path, QByteArray(100000, 'n'));
        m_server.SetFault(path, fault);
        const std::string target = TestHome() + "/kept.dat";
        WriteFile(target, "old contents");

        // The result is 0, not -1: the temporary file was opened and the request ran, but the
        // transfer failed. The temporary file must be gone by the time the completion is called.
        EXPECT_EQ(Download(path, target), 0) << name;
        EXPECT_EQ(ReadFile(target), "old contents") << name;
        EXPECT_FALSE(FileExists(target + ".tmp")) << name;
        EXPECT_TRUE(Client().Failed()) << name;
        EXPECT_FALSE(Client().ErrorText().empty()) << name;
    }
}

// Only a whole 2xx answer replaces the file: a redirect loop, a redirect
// to another server, too many redirects, an answer that is no success and
// one cut short fail with their cause, and the file that was there stays.
// A HEAD and a ranged read through the same paths fail the same way.
TEST_F(WebServerTest, OnlyAWholeSuccessfulAnswerReplacesTheFile)
{
    const std::string base = m_server.BaseUrl();
    // A second server on the same host differs from the first by its port, and that is enough for
    // the client to treat it as another server.
    LoopbackHttpServer other;
    other.AddFile("/chart.vtc", "another server's chart");
    m_server.AddFile("/chart.vtc", "the new chart");
    m_server.AddRedirect("/self", base + "/self");
    m_server.AddRedirect("/ping", base + "/pong");
    m_server.AddRedirect("/pong", "/ping");
    m_server.AddRedirect("/away", other.BaseUrl() + "/chart.vtc", 307);
    m_server.AddRedirect("/gone", "/missing", 301);
    // One redirect more than the client follows. With a limit of 5, /hop0 would lead through six
    // redirects to /hop6 and fail, while /hop1 needs just five and succeeds.
    const int hops = CReplyCheck::kMaxRedirects + 1;
    for (int hop = 0; hop < hops; ++hop)
        m_server.AddRedirect("/hop" + std::to_string(hop), "/hop" + std::to_string(hop + 1));
    // The end of the chain is a real file, so /hop0 fails because of the count and not because of
    // a missing page.
    m_server.AddFile("/hop" + std::to_string(hops), "the new chart");
    m_server.AddFile("/cut", QByteArray(100000, 'c'));
    m_server.SetFault("/cut", Fault::CutShort);
    m_server.AddRedirect("/moved", "/chart.vtc", 308);
    struct Case {
        const char* path;
        std::string error; // empty: the download succeeds
    };
    const Case cases[] = {
        { "/self", "The server redirected the download in a loop: " + base + "/self" },
        { "/ping", "The server redirected the download in a loop: " + base + "/ping" },
        { "/away", "The server redirected the download to another server: " + other.BaseUrl() + "/chart.vtc" },
        { "/gone", "Error transferring " + base + "/missing - server replied: Not Found" },
        { "/hop0", "The server redirected the download too many times" },
        { "/cut", "" }, // named by Qt
        { "/hop1", "" }, // as many redirects as are followed
        { "/moved", "" },
    };
    // The old chart is far longer than the new one and the cut answer, so a partial overwrite
    // would show in the comparison.
    const std::string chart(2 * 1024 * 1024, 'k');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string target = TestHome() + "/chart.vtc";
        WriteFile(target, chart);
        // An empty error text normally means success. /cut is the exception: it fails, but its
        // message comes from Qt and is not compared.
        const bool fails = c.error != "" || std::string(c.path) == "/cut";
        EXPECT_EQ(Download(c.path, target), fails ? 0 : 1);
        EXPECT_EQ(Client().Failed(), fails);
        EXPECT_FALSE(FileExists(target + ".tmp"));
        if (!fails) {
            // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text, as
            // EXPECT_EQ would.
            EXPECT_TRUE(ReadFile(target) == "the new chart");
            continue;
        }
        EXPECT_TRUE(ReadFile(target) == chart) << "the chart that was there stays";
        EXPECT_FALSE(Client().ErrorText().empty());
        if (!c.error.empty()) {
            EXPECT_EQ(Client().ErrorText(), c.error);
        }

        std::optional<std::int64_t> size;
        Client().Head(c.path, [&](std::int64_t s) { size = s; });
        ASSERT_TRUE(WaitUntil([&] { return size.has_value(); }));
        // The cut answer still announces its full length, so a HEAD of /cut reports 100000. The
        // redirect cases end without a successful answer and report -1.
        EXPECT_EQ(*size, std::string(c.path) == "/cut" ? 100000 : -1) << "a HEAD has no body to cut";
        char buffer[4] = {};
        if (std::string(c.path) != "/cut") {
            // The ranged read must give the same message as the download did, which shows that
            // both check redirects alike.
            EXPECT_EQ(ReadRange(c.path, 0, 4, buffer), -1);
            EXPECT_EQ(Client().ErrorText(), c.error);
        }
    }
    // The redirect to the other server must be refused before anything is sent there, whether by
    // download, HEAD or ranged read.
    EXPECT_TRUE(other.Requests().empty());
}

TEST_F(WebServerTest, ATemporaryFileThatCannotBeCreatedSendsNothing)
{
    m_server.AddFile("/file", "x");
    // The temporary file lies next to the target, so a missing parent folder stops the download
    // before the request. That case is reported as -1, apart from the 0 of a failed transfer.
    const std::string target = TestHome() + "/no-such-folder/file";
    EXPECT_EQ(Download("/file", target), -1);
    EXPECT_EQ(Client().ErrorText(), "Could not open tmp file for writing: " + target + ".tmp");
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(WebServerTest, ADownloadThatCannotReplaceItsTargetFails)
{
    m_server.AddFile("/file", "new");
    const std::string target = TestHome() + "/occupied";
    // A folder stands where the file should go, so the transfer itself succeeds and only the last
    // step, putting the file in place, fails. The file inside shows that the folder was left
    // alone.
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    WriteFile(target + "/inside", "kept");
    EXPECT_EQ(Download("/file", target), 0);
    EXPECT_EQ(ReadFile(target + "/inside"), "kept");
    EXPECT_FALSE(FileExists(target + ".tmp"));
    EXPECT_FALSE(Client().ErrorText().empty());
}

// A full disk (a file-size limit) fails the download with its local cause
// and keeps the old target.
TEST_F(WebServerTest, AWriteThatFailsNamesItsLocalCause)
{
    m_server.AddFile("/big", QByteArray(100000, 'b'));
    const std::string target = TestHome() + "/full.dat";
    WriteFile(target, "old contents");
    {
        // Writing fails once the temporary file would pass 1000 bytes of the 100000 sent. The
        // limit ends with this block, before the results are examined.
        const ostrel::test::FileSizeLimit limit(1000);
        EXPECT_EQ(Download("/big", target), 0);
    }
    // The message names the cause on this machine, the system's text for a file over the size
    // limit, and not a network error.
    EXPECT_EQ(Client().ErrorText(), "Could not write the file: File too large");
    EXPECT_EQ(ReadFile(target), "old contents");
    EXPECT_FALSE(FileExists(target + ".tmp"));
}

TEST_F(WebServerTest, AProgressCallbackCanCancelTheDownload)
{
    // 200 << 20 is 209,715,200 bytes, far more than the callback lets through, so the download
    // cannot finish before it is cancelled. The bytes are computed from their offset.
    m_server.AddVirtualFile("/huge", std::int64_t { 200 } << 20, PatternByte);
    const std::string target = TestHome() + "/huge";
    WriteFile(target, "previous");
    // Returning false from the callback cancels the transfer, here at the first report of
    // 1,000,000 bytes or more.
    Client().SetProgress([](std::int64_t received, std::int64_t) { return received < 1000000; });

    EXPECT_EQ(Download("/huge", target), 0);
    // The result is the same 0 as for a network failure; Aborted tells the two apart.
    EXPECT_TRUE(Client().Aborted());
    EXPECT_EQ(ReadFile(target), "previous");
    EXPECT_FALSE(FileExists(target + ".tmp"));
}

TEST_F(WebServerTest, APortOfZeroIsLeftOutOfTheUrl)
{
    // These clients only build addresses and send nothing. The second argument selects https, and
    // a port other than 0 is written out. The blank stays readable because QUrl's toString shows
    // it decoded.
    EXPECT_EQ(
        CWebServer_NB("charts.example", true, 0).UrlFor("/a b").toString().toStdString(), "https://charts.example/a b");
    EXPECT_EQ(CWebServer_NB("charts.example", false, 8080).UrlFor("/x").toString().toStdString(),
        "http://charts.example:8080/x");
}

TEST_F(WebServerTest, HeadReportsTheContentLength)
{
    m_server.AddFile("/sized", QByteArray(1234, 's'));
    m_server.AddFile("/unsized", QByteArray(10, 'u'));
    m_server.SetFault("/unsized", Fault::NoContentLength);
    m_server.SetFault("/missing", Fault::NotFound);
    // The size of an encoding that was not asked for is not the file's.
    m_server.SetRawAnswer("/encoded", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 100\r\n\r\n");
    // A successful answer without a length gives 0, while a failed or unusable one gives -1, so
    // callers can tell an unknown size from a missing file.
    const std::pair<const char*, std::int64_t> cases[]
        = { { "/sized", 1234 }, { "/unsized", 0 }, { "/missing", -1 }, { "/encoded", -1 } };
    for (const auto& [path, expected] : cases) {
        std::optional<std::int64_t> size;
        Client().Head(path, [&](std::int64_t s) { size = s; });
        ASSERT_TRUE(WaitUntil([&] { return size.has_value(); })) << path;
        EXPECT_EQ(*size, expected) << path;
    }
    EXPECT_EQ(m_server.Requests()[0].method, "HEAD");
}

TEST_F(WebServerTest, ReadsExactlyTheRequestedRange)
{
    m_server.AddVirtualFile("/data", 5000, PatternByte);
    std::string buffer(100, '\0');
    EXPECT_EQ(ReadRange("/data", 1000, 100, buffer.data()), 100);
    EXPECT_EQ(buffer, Pattern(1000, 100));
    // The end of an HTTP range is inclusive: 100 bytes from 1000 end at 1000 + 100 - 1 = 1099.
    EXPECT_EQ(m_server.Requests().back().range, "bytes=1000-1099");

    std::string tail(100, '\0');
    // Bytes 4950 to 5049 are asked for, but the file ends at 4999, so 50 arrive. That is a success
    // with a smaller count, not an error.
    EXPECT_EQ(ReadRange("/data", 4950, 100, tail.data()), 50) << "a short answer reports the smaller count";
    EXPECT_EQ(tail.substr(0, 50), Pattern(4950, 50));
}

TEST_F(WebServerTest, AnAnswerThatIsNotTheRangeIsAFailure)
{
    m_server.AddVirtualFile("/whole", 5000, PatternByte);
    // The server answers with the whole file from offset 0. Taking its first 100 bytes would fill
    // the buffer with data from the wrong place, so the client must fail instead.
    m_server.SetFault("/whole", Fault::IgnoreRange);
    m_server.SetFault("/gone", Fault::NotFound);
    for (const char* path : { "/whole", "/gone" }) {
        // Filled with a known letter so that any byte written by the client would be noticed.
        std::string buffer(100, 'z');
        EXPECT_EQ(ReadRange(path, 1000, 100, buffer.data()), -1) << path;
        EXPECT_EQ(buffer, std::string(100, 'z')) << path << ": no data from a wrong answer";
        EXPECT_TRUE(Client().Failed()) << path;
    }
}

TEST_F(WebServerTest, AStalledRangeTimesOut)
{
    SetNetworkTransferTimeout(200);
    m_server.AddFile("/slow", "never sent");
    m_server.SetFault("/slow", Fault::Stall);
    char buffer[4];
    EXPECT_EQ(ReadRange("/slow", 0, 4, buffer), -1);
    // A timeout has a message of its own.
    EXPECT_EQ(Client().ErrorText(), "The transfer timed out");
}

TEST_F(WebServerTest, ASecondRequestOnABusyClientIsRefused)
{
    m_server.AddVirtualFile("/data", 5000, PatternByte);
    std::string first(10, '\0');
    std::string second(10, '\0');
    std::optional<int> firstResult;
    std::optional<int> secondResult;
    Client().GetRange("/data", 0, 10, first.data(), [&](int r) { firstResult = r; });
    Client().GetRange("/data", 100, 10, second.data(), [&](int r) { secondResult = r; });
    // Checked without waiting: the refusal calls the completion before GetRange returns. The first
    // request must go on undisturbed, and the second buffer must stay as it was.
    EXPECT_EQ(secondResult, -1);
    ASSERT_TRUE(WaitUntil([&] { return firstResult.has_value(); }));
    EXPECT_EQ(*firstResult, 10);
    EXPECT_EQ(first, Pattern(0, 10));
    EXPECT_EQ(second, std::string(10, '\0'));
}

TEST_F(WebServerTest, ACompletionMayStartTheNextRequest)
{
    m_server.AddVirtualFile("/data", 5000, PatternByte);
    std::string buffer(20, '\0');
    std::optional<int> second;
    // The second request starts inside the completion of the first. The client must therefore
    // count as free before it calls the completion, or the second would be refused with -1 as on a
    // busy client.
    Client().GetRange("/data", 0, 10, buffer.data(),
        [&](int) { Client().GetRange("/data", 10, 10, buffer.data() + 10, [&](int r) { second = r; }); });
    ASSERT_TRUE(WaitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(*second, 10);
    EXPECT_EQ(buffer, Pattern(0, 20));
}

TEST_F(WebServerTest, DestroyingAClientWithARunningRequestIsSafe)
{
    m_server.AddFile("/slow", "x");
    m_server.SetFault("/slow", Fault::Stall);
    const std::string target = TestHome() + "/pending";
    bool called = false;
    Client().GetToFile("/slow", target, [&](int) { called = true; });
    // Waits until the server has seen the request, so that the client is destroyed while it is
    // running and not before it was sent.
    WaitUntil([&] { return !m_server.Requests().empty(); });
    m_client.reset();
    // The condition is never true, so this just lets 100 ms pass, in which a late completion would
    // show itself.
    WaitUntil([] { return false; }, 100);
    EXPECT_FALSE(called);
    // Destroying the client also removes the temporary file of the unfinished download.
    EXPECT_FALSE(FileExists(target + ".tmp"));
}

TEST_F(WebServerTest, ASlicedReadCrossesTheSliceBoundaryInTwoRequests)
{
    // A slice is 2,147,483,648 bytes, one more than a signed 32-bit number can hold, hence the
    // 64-bit type.
    const std::int64_t slice = CWebServer_NB_sliced::kSliceSize;
    m_server.AddVirtualFile("/chunks/chart.vc3", slice, PatternByte);
    // The next slice is a file of its own with ".1" added to the name. Its offsets start at 0
    // again, so the slice size is added to carry the pattern on across the boundary.
    m_server.AddVirtualFile(
        "/chunks/chart.vc3.1", 1000, [slice](std::int64_t offset) { return PatternByte(slice + offset); });

    CWebServer_NB_sliced client(LoopbackHttpServer::Host(), false, m_server.Port());
    std::string buffer(100, '\0');
    std::optional<int> result;
    // The read starts 40 bytes before the boundary: 40 bytes come from the end of the first file
    // and the other 60 from bytes 0 to 59 of the second.
    client.ReadSlices("/chunks/chart.vc3", slice - 40, 100, buffer.data(), [&](int r) { result = r; });
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));

    EXPECT_EQ(*result, 100);
    EXPECT_EQ(buffer, Pattern(slice - 40, 100));
    ASSERT_EQ(m_server.Requests().size(), 2u);
    EXPECT_EQ(m_server.Requests()[0].path, "/chunks/chart.vc3");
    EXPECT_EQ(m_server.Requests()[0].range, "bytes=2147483608-2147483647");
    EXPECT_EQ(m_server.Requests()[1].path, "/chunks/chart.vc3.1");
    EXPECT_EQ(m_server.Requests()[1].range, "bytes=0-59");
}

// A streamed read hands the bytes to its sink in order as they arrive, across
// the slice boundary; what arrived before a failure has been handed over,
// and a sink that refuses a piece ends the read with a failure.
// After an answer cut short, Qt may end the reply and then send its request
// once more by itself, answered to no one: each case reads a file of its
// own and counts the requests made when its read ends.
TEST_F(WebServerTest, AStreamedSlicedReadHandsTheBytesOverInOrder)
{
    const std::int64_t slice = CWebServer_NB_sliced::kSliceSize;
    const std::int32_t length = 300000;
    const struct {
        const char* what;
        const char* folder;
        Fault fault;
        std::int64_t refuseAfter; // bytes the sink takes before it refuses; -1 never
        int result;
        std::size_t requests;
    } cases[] = {
        { "whole", "/whole", Fault::None, -1, length, 2 },
        { "cut short", "/cut", Fault::CutShort, -1, -1, 1 },
        { "refused by the sink", "/refused", Fault::None, 0, -1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = std::string(c.folder) + "/chart.vc3";
        m_server.AddVirtualFile(file, slice, PatternByte);
        m_server.AddVirtualFile(
            file + ".1", length, [slice](std::int64_t offset) { return PatternByte(slice + offset); });
        m_server.SetFault(file, c.fault);
        CWebServer_NB_sliced client(LoopbackHttpServer::Host(), false, m_server.Port());
        std::string received;
        std::optional<int> result;
        std::size_t requests = 0;
        // Half of the 300000 bytes, 150000, lie on each side of the boundary.
        const std::int64_t start = slice - length / 2;
        client.StreamSlices(
            file, start, length,
            [&](const char* bytes, std::int32_t count) {
                // With refuseAfter at 0 the first piece is refused, so nothing is received and the
                // second slice is not requested.
                if (c.refuseAfter >= 0 && static_cast<std::int64_t>(received.size()) >= c.refuseAfter)
                    return false;
                received.append(bytes, static_cast<std::size_t>(count));
                return true;
            },
            [&](int r) {
                result = r;
                // Counted inside the completion, since a repeat by Qt could come in before the
                // wait below returns.
                requests = m_server.RequestsFor(file).size() + m_server.RequestsFor(file + ".1").size();
            });
        ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));

        EXPECT_EQ(*result, c.result);
        EXPECT_EQ(client.Failed(), c.result < 0);
        EXPECT_EQ(requests, c.requests);
        // Compares just what was received, so a partial read must still be a correct beginning of
        // the range. The count follows separately.
        EXPECT_EQ(received, Pattern(start, static_cast<std::int64_t>(received.size())));
        // The first slice's part is 150000 bytes and the server sends half of it when cutting
        // short: 75000, a quarter of the length.
        const std::size_t handedOver = c.result > 0 ? length : c.fault == Fault::CutShort ? length / 4 : 0;
        EXPECT_EQ(received.size(), handedOver); // cut short: half of the first slice's part
    }
}

TEST_F(WebServerTest, ASlicedReadReportsFailureAndShortAnswers)
{
    m_server.AddVirtualFile("/short", 50, PatternByte);
    CWebServer_NB_sliced client(LoopbackHttpServer::Host(), false, m_server.Port());
    std::string buffer(100, '\0');
    std::optional<int> result;
    client.ReadSlices("/short", 0, 100, buffer.data(), [&](int r) { result = r; });
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    // The file holds 50 of the 100 bytes asked for, and the shorter count is reported as it is for
    // a plain ranged read.
    EXPECT_EQ(*result, 50);

    // Without the reset the next wait would end at once on the old result of 50.
    result.reset();
    client.ReadSlices("/absent", 0, 100, buffer.data(), [&](int r) { result = r; });
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, -1);
}

TEST_F(WebServerTest, ASlicedReadOnABusyClientIsRefusedAndLeavesTheRunningOneAlone)
{
    m_server.AddVirtualFile("/data", 5000, PatternByte);
    CWebServer_NB_sliced client(LoopbackHttpServer::Host(), false, m_server.Port());
    std::string first(10, '\0');
    std::string second(10, 'z');
    std::optional<int> firstResult;
    std::optional<int> secondResult;
    client.ReadSlices("/data", 0, 10, first.data(), [&](int r) { firstResult = r; });
    client.ReadSlices("/data", 100, 10, second.data(), [&](int r) { secondResult = r; });
    // As with the plain client, the refusal arrives before ReadSlices returns and must not disturb
    // the read that is under way.
    EXPECT_EQ(secondResult, -1);
    ASSERT_TRUE(WaitUntil([&] { return firstResult.has_value(); }));
    EXPECT_EQ(*firstResult, 10);
    EXPECT_EQ(first, Pattern(0, 10));
    EXPECT_EQ(second, std::string(10, 'z'));
}

} // namespace
