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
// times; a redirect that breaks the rule ends the request. Every request
// asks for its body as it is, without a content encoding, so that the bytes
// received are the bytes Content-Length counts. An answer is a success only
// without an error, with the status its request expects, without a content
// encoding and with as many body bytes as its Content-Length announces,
// and for a range as many as its Content-Range names.
// Whatever fails is told by its cause.
class CReplyCheck {
public:
    static constexpr int kMaxRedirects = 10;
    static constexpr int kPartialContent = 206;
    static constexpr const char* kEmptyAnswer = "The server's answer was empty";

    // What a request takes for an answer: any 2xx but a 206, which answers
    // only a range; a file, which also comes as a 200 and is never empty;
    // or the range asked, a 206.
    enum class Expected { Any, File, Range };

    // `what` names the request in the texts ("download", "request").
    explicit CReplyCheck(const char* what);

    // Sets the redirect policy, the most redirects the rule allows and the
    // encoding asked for.
    static void Prepare(QNetworkRequest& request);

    // Starts checking a new reply to the request for `asked`; the reply's
    // redirects are judged while `context` lives.
    void Watch(QNetworkReply* reply, const QUrl& asked, QObject* context);

    // Why the answer's encoding refuses it, one that was not asked for;
    // empty when it does not. Known as soon as the head has come.
    static std::string EncodingFailure(const QNetworkReply& reply);

    // Why the finished reply failed; empty when it succeeded. `received`
    // counts the body's bytes (negative: a body is not expected, as for
    // HEAD). A connection that fails once the whole answer was read fails
    // nothing. A reply that was cancelled without a refused redirect timed
    // out, unless its owner cancelled it and keeps its own text.
    std::string Failure(const QNetworkReply& reply, std::int64_t received, Expected expected = Expected::Any) const;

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
