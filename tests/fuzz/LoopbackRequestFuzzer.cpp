// Arbitrary bytes as what a client sends the loopback HTTP server on one
// connection, which it then half-closes: the server must neither crash nor
// hang, and whatever it sends back is one answer that starts with a status
// line. The server serves a file and a POST handler, as the stand-in does.

#include "standin/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 kLongestWaitMs = 10000;

using ostrel::standin::LoopbackHttpServer;

LoopbackHttpServer& Server()
{
    static int argc = 1;
    static char name[] = "fuzz_loopback_request";
    static char* argv[] = { name, nullptr };
    static QCoreApplication application(argc, argv);
    static LoopbackHttpServer* server = [] {
        auto* made = new LoopbackHttpServer;
        made->AddFile("/file.txt", "a file\n");
        made->AddPostHandler("/post", [](const LoopbackHttpServer::Request& request) {
            return LoopbackHttpServer::Response { 200, request.body };
        });
        return made;
    }();
    return *server;
}

// Runs the event loop until the condition holds; aborts when it never does.
template <typename Condition> void RunUntil(Condition condition, const char* what)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > kLongestWaitMs) {
            std::fprintf(stderr, "no end in sight: %s\n", what);
            std::abort();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoopbackHttpServer& server = Server();
    QTcpSocket socket;
    socket.connectToHost(LoopbackHttpServer::Host(), server.Port());
    RunUntil(
        [&] {
            return socket.state() != QAbstractSocket::ConnectingState
                && socket.state() != QAbstractSocket::HostLookupState;
        },
        "connecting");
    if (socket.state() != QAbstractSocket::ConnectedState)
        std::abort();
    socket.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    RunUntil(
        [&] { return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState; }, "sending");
    shutdown(static_cast<int>(socket.socketDescriptor()), SHUT_WR);
    QByteArray answer;
    RunUntil(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        "the answer");
    answer += socket.readAll();
    if (!answer.isEmpty() && !answer.startsWith("HTTP/1.1 "))
        std::abort();
    return 0;
}
