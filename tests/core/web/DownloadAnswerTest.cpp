// Answers that can pass for what was asked but are not: each download kind
// fails on them and leaves what it had.
#include "core/web/WebBinaryCGI.h"
#include "core/web/WebServerSliced.h"

#include "standin/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <optional>

namespace {

using ostrel::test::FileExists;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;
using ostrel::test::WriteFile;

// Text that gzip shrinks several times, as it does most chart data.
QByteArray ChartText(int bytes)
{
    QByteArray text;
    for (int line = 0; text.size() < bytes; ++line)
        text += "tile " + QByteArray::number(line) + " depth " + QByteArray::number(line * 7 % 1000) + "\n";
    return text.left(bytes);
}

QByteArray Gzip(const QByteArray& plain)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray packed(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(plain.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    packed.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return packed;
}

// The range a ranged kind asks; none for a whole file.
struct Asked {
    std::int32_t start = 0;
    std::int32_t length = 0;
};

QByteArray RangeHeader(std::int64_t first, std::int64_t last, std::int64_t size)
{
    return "Content-Range: bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) + "/"
        + QByteArray::number(size) + "\r\n";
}

// An answer with the body's length announced and only `sent` of its bytes sent.
QByteArray Answer(const QByteArray& statusLine, const QByteArray& headers, const QByteArray& body, qsizetype sent)
{
    return statusLine + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body.left(sent);
}

// The gzip form of 4 MiB, as the whole answer or as the range asked of it.
QByteArray GzipAnswer(const std::optional<Asked>& asked, bool cut)
{
    static const QByteArray packed = Gzip(ChartText(4 * 1024 * 1024));
    QByteArray body = packed;
    QByteArray headers = "Content-Encoding: gzip\r\n";
    QByteArray status = "HTTP/1.1 200 OK";
    if (asked) {
        body = packed.mid(asked->start, asked->length);
        headers += RangeHeader(asked->start, asked->start + asked->length - 1, packed.size());
        status = "HTTP/1.1 206 Partial Content";
    }
    return Answer(status, headers, body, cut ? body.size() / 2 : body.size());
}

// A 206 that starts where asked but ends early, though the file goes on; to
// a request that asked no range, any 206 is wrong.
QByteArray WrongRangeAnswer(const std::optional<Asked>& asked)
{
    const std::int32_t start = asked ? asked->start : 0;
    const std::int32_t length = asked ? asked->length / 2 : 100;
    const QByteArray body = ChartText(start + length).mid(start);
    return Answer("HTTP/1.1 206 Partial Content", RangeHeader(start, start + length - 1, 1000000), body, length);
}

// The range asked with its length left out of the head, cut half way: only
// its Content-Range tells that bytes are missing.
QByteArray UnannouncedCutRangeAnswer(const Asked& range)
{
    const QByteArray body = ChartText(range.start + range.length).mid(range.start);
    return "HTTP/1.1 206 Partial Content\r\n" + RangeHeader(range.start, range.start + range.length - 1, 1000000)
        + "Connection: close\r\n\r\n" + body.left(range.length / 2);
}

struct BadAnswer {
    const char* name;
    QByteArray (*make)(const std::optional<Asked>& asked);
};

const BadAnswer kBadAnswers[] = {
    { "gzip cut short", [](const std::optional<Asked>& asked) { return GzipAnswer(asked, true); } },
    { "gzip not asked for", [](const std::optional<Asked>& asked) { return GzipAnswer(asked, false); } },
    { "204", [](const std::optional<Asked>&) { return QByteArray("HTTP/1.1 204 No Content\r\n\r\n"); } },
    { "empty 200", [](const std::optional<Asked>&) { return Answer("HTTP/1.1 200 OK", {}, {}, 0); } },
    { "wrong 206 range", WrongRangeAnswer },
};

constexpr const char* kPath = "/maps/chart.vtc";
const std::string kKept(2 * 1024 * 1024, 'k');

// One way of downloading: asks kPath of the server and tells whether it
// succeeded and what is left where the download would have put its bytes,
// which held the first `kept` bytes of kKept before.
struct DownloadKind {
    const char* name;
    std::optional<Asked> asked;
    std::size_t kept;
    bool (*run)(const LoopbackHttpServer& server, std::string& left, std::string& error);
};

bool DownloadToFile(const LoopbackHttpServer& server, std::string& left, std::string& error)
{
    const std::string target = TestHome() + "/chart.vtc";
    WriteFile(target, kKept);
    CWebServer_NB client(LoopbackHttpServer::Host(), false, server.Port());
    std::optional<int> result;
    client.GetToFile(kPath, target, [&](int r) { result = r; });
    EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
    left = ReadFile(target);
    error = client.ErrorText();
    EXPECT_FALSE(FileExists(target + ".tmp"));
    return result == 1;
}

bool PostFile(const LoopbackHttpServer& server, std::string& left, std::string& error)
{
    const std::string file = TestHome() + "/marks.vtsync";
    WriteFile(file, kKept);
    std::optional<bool> result;
    auto* request = new CWebBinaryCGI_NB(LoopbackHttpServer::Host(), kPath, false, server.Port());
    request->SendFile(file, [&](bool ok, const CWebBinaryCGI_NB& sent) {
        result = ok;
        error = sent.ErrorText();
    });
    EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
    left = ReadFile(file);
    EXPECT_FALSE(FileExists(file + ".tmp"));
    return result == true;
}

// From the start, so that a gzip body begins with its header.
constexpr Asked kBlock { 0, 65536 };

bool ReadSlices(const LoopbackHttpServer& server, std::string& left, std::string& error)
{
    left = kKept.substr(0, kBlock.length);
    CWebServer_NB_sliced client(LoopbackHttpServer::Host(), false, server.Port());
    std::optional<int> result;
    client.ReadSlices(kPath, kBlock.start, kBlock.length, left.data(), [&](int r) { result = r; });
    EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
    error = client.ErrorText();
    return result > 0;
}

bool StreamSlices(const LoopbackHttpServer& server, std::string& left, std::string& error)
{
    left = kKept.substr(0, kBlock.length);
    std::size_t stored = 0;
    CWebServer_NB_sliced client(LoopbackHttpServer::Host(), false, server.Port());
    std::optional<int> result;
    client.StreamSlices(
        kPath, kBlock.start, kBlock.length,
        [&](const char* bytes, std::int32_t count) {
            left.replace(stored, static_cast<std::size_t>(count), bytes, static_cast<std::size_t>(count));
            stored += static_cast<std::size_t>(count);
            return true;
        },
        [&](int r) { result = r; });
    EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
    error = client.ErrorText();
    return result > 0;
}

const DownloadKind kDownloadKinds[] = {
    { "file download (maps, links, terrain tiles)", {}, kKept.size(), DownloadToFile },
    { "posted file (cloud sync)", {}, kKept.size(), PostFile },
    { "sliced read (package blocks, chunk headers)", kBlock, kBlock.length, ReadSlices },
    { "streamed read (chunk data)", kBlock, kBlock.length, StreamSlices },
};

TEST(DownloadAnswers, AnAnswerThatIsNotWhatWasAskedFailsAndKeepsWhatWasThere)
{
    for (const DownloadKind& kind : kDownloadKinds) {
        for (const BadAnswer& bad : kBadAnswers) {
            SCOPED_TRACE(std::string(kind.name) + ", " + bad.name);
            LoopbackHttpServer server;
            server.SetRawAnswer(kPath, bad.make(kind.asked));
            std::string left;
            std::string error;
            EXPECT_FALSE(kind.run(server, left, error));
            EXPECT_TRUE(left == kKept.substr(0, kind.kept)) << "what was there stays";
            EXPECT_FALSE(error.empty());
        }
    }
}

// A ranged read hands on the bytes as they come, so what arrived of a cut
// range is there; the read fails all the same.
TEST(DownloadAnswers, ARangeCutShortFailsThoughItsLengthIsLeftOut)
{
    for (const DownloadKind& kind : kDownloadKinds) {
        if (!kind.asked)
            continue;
        SCOPED_TRACE(kind.name);
        LoopbackHttpServer server;
        server.SetRawAnswer(kPath, UnannouncedCutRangeAnswer(*kind.asked));
        std::string left;
        std::string error;
        EXPECT_FALSE(kind.run(server, left, error));
        EXPECT_EQ(error, "The answer was cut short: 32768 of 65536 bytes");
    }
}

} // namespace
