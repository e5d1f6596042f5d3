#pragma once

// One HTTP exchange with a stand-in, run in the event loop until it ends.

#include "standin/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

#include <string>

namespace ostrel::test {

struct Answer {
    int status = 0;
    QByteArray body;
};

// A GET, or a POST of the body when there is one.
inline Answer Exchange(
    const std::string& baseUrl, const std::string& path, const QByteArray& post = {}, const QByteArray& range = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl::fromEncoded(QByteArray::fromStdString(baseUrl + path)));
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkReply* reply = nullptr;
    if (post.isNull()) {
        reply = manager.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        reply = manager.post(request, post);
    }
    EXPECT_TRUE(WaitUntil([reply] { return reply->isFinished(); })) << path;
    return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll() };
}

inline Answer Exchange(const LoopbackHttpServer& server, const std::string& path, const QByteArray& post = {},
    const QByteArray& range = {})
{
    return Exchange(server.BaseUrl(), path, post, range);
}

// The status line's code of an answer as it came on the wire, 0 for no
// answer.
inline int StatusOf(const QByteArray& answer)
{
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

// The body of an answer as it came on the wire.
inline QByteArray BodyOf(const QByteArray& answer)
{
    const qsizetype end = answer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : answer.mid(end + 4);
}

// Sends the bytes as they stand on a new connection to 127.0.0.1 and reads
// until the server closes it; empty when it did not answer in time.
inline QByteArray RawExchange(quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", port);
    if (!socket.waitForConnected(WaitLimitMs()))
        return {};
    socket.write(bytes);
    QByteArray answer;
    const bool closed = WaitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    answer += socket.readAll();
    return closed ? answer : QByteArray();
}

} // namespace ostrel::test
