#pragma once

// One HTTP exchange with a stand-in, run in the event loop until it ends.

#include "standin/LoopbackHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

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

} // namespace ostrel::test
