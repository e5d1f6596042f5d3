/*
 * Checks posting a binary body to a loopback server and reading the answer through the same
 * request object. Transfer and TransferString put values into the body, Send posts it, and in the
 * completion Transfer and ReadString take values out of the answer. SendFile posts a file instead
 * and puts a good answer in its place. The completions write to the test's locals by reference,
 * and WaitUntil holds the test until they have run.
 */
#include "core/web/WebBinaryCGI.h"
#include "core/web/UserAgent.h"

#include "standin/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QPointer>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <optional>

namespace {

using ostrel::test::FileExists;
using ostrel::test::LoopbackHttpServer;
using ostrel::test::ReadFile;
using ostrel::test::TestHome;
using ostrel::test::WaitUntil;
using ostrel::test::WriteFile;

// Lays the values out as they are in memory, four bytes each in the machine's byte order, to match
// what the serializer writes and reads.
QByteArray Int32s(std::initializer_list<std::int32_t> values)
{
    QByteArray bytes;
    for (const std::int32_t value : values)
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    return bytes;
}

// The caller must not delete a request that it sends, as the object does so itself after its
// completion. The pointer is therefore good only until then; a test that looks later watches it
// through a QPointer.
CWebBinaryCGI_NB* NewRequest(const LoopbackHttpServer& server, const std::string& path)
{
    return new CWebBinaryCGI_NB(LoopbackHttpServer::Host(), path, false, server.Port());
}

TEST(WebBinaryCGI, PostsTheBodyAndReadsTheAnswerThroughTheSerializer)
{
    LoopbackHttpServer server;
    server.KeepRequestBodies();
    server.AddPostHandler("/cgi-bin/licapp.cgi", [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 200, Int32s({ 7, -2 }) };
    });
    auto* request = NewRequest(server, "/cgi-bin/licapp.cgi");
    // Transfer takes its value by reference because the same call writes or reads, depending on
    // the mode; a new request starts out writing.
    std::int32_t code = 65559;
    std::int32_t answer = 1;
    request->Transfer(code);
    request->Transfer(answer);
    std::string text = "hé";
    request->TransferString(text);

    std::vector<std::int32_t> received;
    bool readPastEnd = true;
    bool okAfterwards = true;
    std::optional<bool> success;
    // A QPointer does not keep the object alive; it turns null when the object is destroyed, which
    // the last check waits for.
    QPointer<CWebBinaryCGI_NB> watch(request);
    request->Send([&](CWebBinaryCGI_NB* reply, bool ok) {
        success = ok;
        // Stops at two values or at the first failed read, so a short answer ends the loop as
        // well. The two use up all eight bytes, and the next read has nothing left.
        for (std::int32_t value = 0; received.size() < 2 && reply->Transfer(value);)
            received.push_back(value);
        std::int32_t beyond = 0;
        readPastEnd = reply->Transfer(beyond);
        okAfterwards = reply->IsOk();
    });
    ASSERT_TRUE(WaitUntil([&] { return success.has_value(); }));
    EXPECT_TRUE(*success);
    EXPECT_EQ(received, (std::vector<std::int32_t> { 7, -2 }));
    EXPECT_FALSE(readPastEnd);
    EXPECT_FALSE(okAfterwards) << "a read past the end clears the ok flag";

    const LoopbackHttpServer::Request& sent = server.Requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.contentType, "application/binary");
    EXPECT_EQ(sent.userAgent, MakeUserAgent());
    // A string is a 32-bit count and then 16-bit units. The two UTF-8 bytes of é count as two
    // characters, making three, and each is widened with its sign: C3 becomes FFC3, stored as C3
    // FF. The length of 10 is given because the text contains zero bytes.
    const QByteArray wideText("\x03\x00\x00\x00h\x00\xc3\xff\xa9\xff", 10);
    EXPECT_EQ(sent.body, Int32s({ 65559, 1 }) + wideText);

    EXPECT_TRUE(WaitUntil([&] { return watch.isNull(); })) << "the request deletes itself after its completion";
}

// An empty string reads no characters, and nothing is copied for it.
TEST(WebBinaryCGI, AnEmptyStringInTheAnswerReadsAsEmpty)
{
    LoopbackHttpServer server;
    server.AddPostHandler("/cgi-bin/licapp.cgi", [](const LoopbackHttpServer::Request&) {
        // A count of 0 and then the number 5: reading the 5 correctly shows that the empty string
        // used up its count and nothing more.
        return LoopbackHttpServer::Response { 200, Int32s({ 0, 5 }) };
    });
    auto* request = NewRequest(server, "/cgi-bin/licapp.cgi");
    std::string text = "before";
    std::int32_t after = 0;
    std::optional<bool> read;
    request->Send([&](CWebBinaryCGI_NB* reply, bool) { read = reply->ReadString(text) && reply->Transfer(after); });
    ASSERT_TRUE(WaitUntil([&] { return read.has_value(); }));
    EXPECT_TRUE(*read);
    EXPECT_EQ(text, "");
    EXPECT_EQ(after, 5);
}

TEST(WebBinaryCGI, UserAgentNamesProgramVersionAndSystem)
{
    // The program version is written out here, so this text has to change together with it.
    EXPECT_EQ(MakeUserAgent(),
        "Ostrel/1.2.1-" + QSysInfo::productType().toStdString() + "/" + QSysInfo::productVersion().toStdString());
}

TEST(WebBinaryCGI, AFailureKeepsTheServersTextReadable)
{
    LoopbackHttpServer server;
    server.AddPostHandler("/cgi", [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 500, "no such map" };
    });
    std::optional<bool> success;
    QByteArray body;
    NewRequest(server, "/cgi")->Send([&](CWebBinaryCGI_NB* reply, bool ok) {
        success = ok;
        body = reply->Body();
    });
    ASSERT_TRUE(WaitUntil([&] { return success.has_value(); }));
    EXPECT_FALSE(*success);
    // Twelve bytes: the eleven of the text and the literal's closing zero. The body of a failed
    // answer thus ends in a zero that the server did not send, whereas the successful answers
    // compared in the redirect test have none.
    EXPECT_EQ(body, QByteArray("no such map", 12));
}

TEST(WebBinaryCGI, ACompletionMaySendAgainWithTheSameObject)
{
    LoopbackHttpServer server;
    server.KeepRequestBodies();
    int calls = 0;
    server.AddPostHandler("/cgi", [&](const LoopbackHttpServer::Request&) {
        // Numbers the answers, so the 1 and 2 collected below show which post each completion
        // belongs to.
        return LoopbackHttpServer::Response { 200, Int32s({ ++calls }) };
    });
    auto* request = NewRequest(server, "/cgi");
    QPointer<CWebBinaryCGI_NB> watch(request);
    std::int32_t firstQuestion = 5;
    request->Transfer(firstQuestion);
    std::vector<std::int32_t> answers;
    request->Send([&](CWebBinaryCGI_NB* first, bool) {
        std::int32_t value = 0;
        first->Transfer(value);
        answers.push_back(value);
        // The object is in reading mode after an answer; without this switch the next Transfer
        // would read from the first answer instead of writing the second question.
        first->SetMode(CTypeSerializer::kWrite);
        std::int32_t secondQuestion = 6;
        first->Transfer(secondQuestion);
        // Sending from within the completion keeps the object alive for another round: first and
        // second are the same object, which goes away only after the later completion.
        first->Send([&](CWebBinaryCGI_NB* second, bool) {
            std::int32_t next = 0;
            second->Transfer(next);
            answers.push_back(next);
        });
    });
    ASSERT_TRUE(WaitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<std::int32_t> { 1, 2 }));
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[0].body, Int32s({ 5 }));
    EXPECT_EQ(server.Requests()[1].body, Int32s({ 6 })) << "the second body holds only what was written for it";
    EXPECT_TRUE(WaitUntil([&] { return watch.isNull(); }));
}

// A post follows no redirect to another scheme, host or port, whatever
// the status asks, nor a loop: the request fails with the cause and the
// other server gets nothing. Within the server asked it is posted again.
TEST(WebBinaryCGI, APostFollowsNoRedirectToAnotherServer)
{
    LoopbackHttpServer server;
    LoopbackHttpServer other;
    server.KeepRequestBodies();
    other.AddPostHandler("/cgi", [](const LoopbackHttpServer::Request& request) {
        // Answers with success, so a redirect wrongly followed to this server would show in the
        // result as well as in its list of requests.
        return LoopbackHttpServer::Response { 200, "taken: " + request.body };
    });
    server.AddPostHandler("/cgi", [](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response { 200, "answer to " + request.body };
    });
    const std::string port = std::to_string(server.Port());
    const std::string elsewhere = other.BaseUrl() + "/cgi";
    struct Case {
        int status;
        std::string location;
        std::string error; // empty: answered by the server asked
    };
    const std::string refused = "The server redirected the request to another server: ";
    // The https row differs from the server asked in its scheme alone and the localhost row in its
    // host name alone, though that name leads to the same machine; both are refused. The row that
    // points /redirected at itself is the loop, and its error gives the relative location as a
    // full address. The last two rows stay on the server, one relative and one absolute.
    const Case cases[] = {
        { 307, elsewhere, refused + elsewhere },
        { 308, elsewhere, refused + elsewhere },
        { 302, elsewhere, refused + elsewhere },
        { 301, elsewhere, refused + elsewhere },
        { 307, "https://127.0.0.1:" + port + "/cgi", refused + "https://127.0.0.1:" + port + "/cgi" },
        { 307, "http://localhost:" + port + "/cgi", refused + "http://localhost:" + port + "/cgi" },
        { 307, "/redirected", "The server redirected the request in a loop: " + server.BaseUrl() + "/redirected" },
        { 307, "/cgi", "" },
        { 308, server.BaseUrl() + "/cgi", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.location);
        // Points the same path at this row's location, so it must come before the request is sent.
        server.AddRedirect("/redirected", c.location, c.status);
        auto* request = NewRequest(server, "/redirected");
        std::int32_t question = 42;
        request->Transfer(question);
        std::optional<bool> success;
        QByteArray body;
        std::string error;
        request->Send([&](CWebBinaryCGI_NB* reply, bool ok) {
            success = ok;
            body = reply->Body();
            error = reply->ErrorText();
        });
        ASSERT_TRUE(WaitUntil([&] { return success.has_value(); }));
        EXPECT_EQ(*success, c.error.empty());
        EXPECT_EQ(error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(body, "answer to " + Int32s({ 42 }));
            // The server is shared by the rows and keeps earlier requests, so the last one for the
            // path is the one to look at.
            EXPECT_EQ(server.RequestsFor("/cgi").back().body, Int32s({ 42 })) << "posted again";
        }
    }
    // Checked once after the loop, which covers all rows, as none may reach the other server.
    EXPECT_TRUE(other.Requests().empty());
}

TEST(WebBinaryCGI, APortOfZeroIsLeftOutOfTheUrl)
{
    auto* request = new CWebBinaryCGI_NB("store.example", "/cgi-bin/mapstore3.cgi", true, 0);
    EXPECT_EQ(request->Url().toString().toStdString(), "https://store.example/cgi-bin/mapstore3.cgi");
    // This request is never sent, so no completion will delete it.
    delete request;
}

TEST(WebBinaryCGI, SendFileReplacesTheFileOnlyWithANonEmptyAnswer)
{
    LoopbackHttpServer server;
    server.AddPostHandler("/sync", [](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response { 200, "answer to " + request.body };
    });
    server.AddPostHandler("/empty", [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 200, {} };
    });
    server.AddPostHandler("/broken", [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 500, "server trouble" };
    });
    server.AddPostHandler("/refused", [](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response { 403, "who are you" };
    });
    struct Case {
        const char* path;
        bool ok;
        int status;
        std::string contents;
    };
    // A 200 alone is not enough: the empty answer has that status too, yet counts as a failure and
    // leaves the local data in place.
    const Case cases[] = {
        { "/sync", true, 200, "answer to local data" },
        { "/empty", false, 200, "local data" },
        { "/broken", false, 500, "local data" },
        { "/refused", false, 403, "local data" },
    };
    for (const Case& c : cases) {
        const std::string file = TestHome() + "/file.vtsync";
        // Written anew for each row, because a successful row leaves the server's answer in the
        // file.
        WriteFile(file, "local data");
        std::optional<bool> result;
        // No answer yields -1, so the check below also shows that the completion set the status.
        int status = -1;
        NewRequest(server, c.path)->SendFile(file, [&](bool ok, const CWebBinaryCGI_NB& request) {
            result = ok;
            status = request.HttpStatus();
        });
        ASSERT_TRUE(WaitUntil([&] { return result.has_value(); })) << c.path;
        EXPECT_EQ(*result, c.ok) << c.path;
        EXPECT_EQ(status, c.status) << c.path;
        EXPECT_EQ(ReadFile(file), c.contents) << c.path;
        EXPECT_FALSE(FileExists(file + ".tmp")) << c.path;
    }
}

TEST(WebBinaryCGI, AnUnreadableFileIsNotSent)
{
    LoopbackHttpServer server;
    std::optional<bool> result;
    int status = -1;
    NewRequest(server, "/sync")
        ->SendFile(TestHome() + "/missing.vtsync", [&](bool ok, const CWebBinaryCGI_NB& request) {
            result = ok;
            status = request.HttpStatus();
        });
    // Checked without waiting: when the file cannot be read, the completion runs before SendFile
    // returns.
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_EQ(status, 0) << "no answer, no status";
    // The condition is never true, so this just lets time pass in which a request sent by mistake
    // could still reach the server.
    WaitUntil([] { return false; }, 100);
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
