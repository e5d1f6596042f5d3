#pragma once

#include <QUrl>

#include <cstdint>
#include <string>
#include <vector>

class QNetworkReply;
class QNetworkRequest;
class QObject;

// The rule every request of the web client keeps. A redirect is followed
// only within the server asked (the same scheme, host and port), never
// back to an address already asked (a loop) and at most kMaxRedirects
// times; a redirect that breaks the rule ends the request. An answer is a
// success only without an error, with a 2xx status (the one required, when
// a request requires one) and with as many body bytes as its
// Content-Length announces. Whatever fails is told by its cause.
class CReplyCheck {
public:
    static constexpr int kMaxRedirects = 10;
    static constexpr int kPartialContent = 206;

    // `what` names the request in the texts ("download", "request").
    explicit CReplyCheck(const char* what);

    // Sets the redirect policy and the most redirects the rule allows.
    static void Prepare(QNetworkRequest& request);

    // Starts checking a new reply to the request for `asked`; the reply's
    // redirects are judged while `context` lives.
    void Watch(QNetworkReply* reply, const QUrl& asked, QObject* context);

    // Why the finished reply failed; empty when it succeeded. `received`
    // counts the body's bytes (negative: a body is not expected, as for
    // HEAD). A reply that was cancelled without a refused redirect timed
    // out, unless its owner cancelled it and keeps its own text.
    std::string Failure(const QNetworkReply& reply, std::int64_t received, int requiredStatus = 0) const;

private:
    void OnRedirected(QNetworkReply* reply, const QUrl& target);
    std::string AnotherServer(const QUrl& target) const;

    const char* m_what;
    std::vector<QUrl> m_asked;
    std::string m_refusal;
};

// Aborts the reply unless it has already ended or failed: Qt refuses to
// end a reply twice.
void AbortRunningReply(QNetworkReply& reply);
