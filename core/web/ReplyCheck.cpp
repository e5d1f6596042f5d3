#include "core/web/ReplyCheck.h"

#include "core/web/ContentRange.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {

constexpr int kOk = 200;

bool IsExpectedStatus(int status, CReplyCheck::Expected expected)
{
    switch (expected) {
    case CReplyCheck::Expected::File:
        return status == kOk;
    case CReplyCheck::Expected::Range:
        return status == CReplyCheck::kPartialContent;
    case CReplyCheck::Expected::Any:
        break;
    }
    return status >= 200 && status < 300 && status != CReplyCheck::kPartialContent;
}

// An answer with a status whose every byte the Content-Length announced
// came and was taken from the reply.
bool IsWholeAnswer(const QNetworkReply& reply, std::int64_t received)
{
    bool announced = false;
    const qlonglong length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && announced && received >= 0
        && received == length && reply.bytesAvailable() == 0;
}

std::string CutShortText(std::int64_t received, std::int64_t length)
{
    return "The answer was cut short: " + std::to_string(received) + " of " + std::to_string(length) + " bytes";
}

// Built by appending: GCC 12 at -O3 takes a literal prepended to a
// temporary string for an overflow (-Wstringop-overflow).
std::string AnsweredText(const QNetworkReply& reply, int status)
{
    std::string text = "The server answered ";
    text += std::to_string(status);
    const QByteArray reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    if (!reason.isEmpty()) {
        text += ' ';
        text += reason.toStdString();
    }
    return text;
}

} // namespace

CReplyCheck::CReplyCheck(const char* what)
    : m_what(what)
{ }

void CReplyCheck::Prepare(QNetworkRequest& request)
{
    // Qt follows only redirects to the same scheme, host and port itself
    // and refuses the others; a redirect it follows is checked for a loop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // Left to itself, Qt asks for gzip and decodes it: the bytes read would
    // then no longer be those the Content-Length counts.
    request.setRawHeader("Accept-Encoding", "identity");
}

void CReplyCheck::Watch(QNetworkReply* reply, const QUrl& asked, QObject* context)
{
    m_asked = { asked.adjusted(QUrl::NormalizePathSegments) };
    m_refusal.clear();
    QObject::connect(
        reply, &QNetworkReply::redirected, context, [this, reply](const QUrl& target) { OnRedirected(reply, target); });
}

void CReplyCheck::OnRedirected(QNetworkReply* reply, const QUrl& target)
{
    const QUrl address = target.adjusted(QUrl::NormalizePathSegments);
    if (std::find(m_asked.begin(), m_asked.end(), address) == m_asked.end()) {
        m_asked.push_back(address);
        return;
    }
    m_refusal = std::string("The server redirected the ") + m_what + " in a loop: " + target.toString().toStdString();
    AbortRunningReply(*reply);
}

std::string CReplyCheck::AnotherServer(const QUrl& target) const
{
    return std::string("The server redirected the ") + m_what
        + " to another server: " + target.toString().toStdString();
}

std::string CReplyCheck::Failure(const QNetworkReply& reply, std::int64_t received, Expected expected) const
{
    if (!m_refusal.empty())
        return m_refusal;
    switch (reply.error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::OperationCanceledError:
        return "The transfer timed out";
    case QNetworkReply::TooManyRedirectsError:
        return std::string("The server redirected the ") + m_what + " too many times";
    case QNetworkReply::InsecureRedirectError:
        return AnotherServer(reply.url().resolved(QUrl::fromEncoded(reply.rawHeader("Location"))));
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::UnknownNetworkError:
        // The connection may fail after the answer came whole (its end
        // and the closing cross on the wire): the answer stands.
        if (!IsWholeAnswer(reply, received))
            return reply.errorString().toStdString();
        break;
    default:
        return reply.errorString().toStdString();
    }
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!IsExpectedStatus(status, expected))
        return AnsweredText(reply, status);
    if (std::string failure = EncodingFailure(reply); !failure.empty())
        return failure;
    bool announced = false;
    const qlonglong length = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    if (received >= 0 && announced && received < length)
        return CutShortText(received, length);
    // A range says its length even when the Content-Length is left out.
    if (expected == Expected::Range) {
        const std::optional<ContentRange> range = ParseContentRange(reply.rawHeader("Content-Range").toStdString());
        if (range && received < range->Length())
            return CutShortText(received, range->Length());
    }
    if (expected == Expected::File && received == 0)
        return kEmptyAnswer;
    return {};
}

std::string CReplyCheck::EncodingFailure(const QNetworkReply& reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed();
    if (encoding.isEmpty() || encoding.compare("identity", Qt::CaseInsensitive) == 0)
        return {};
    std::string text = "The server answered in an encoding not asked for: ";
    text += encoding.toStdString();
    return text;
}

void AbortRunningReply(QNetworkReply& reply)
{
    if (reply.isRunning() && reply.error() == QNetworkReply::NoError)
        reply.abort();
}
