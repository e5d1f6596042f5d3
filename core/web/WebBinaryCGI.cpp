/*
 * Posts a body built through the serializer and lets the same object read the answer back. One
 * byte array serves both directions: write appends to it, Send posts it, and httpFinished puts the
 * answer in its place and switches the serializer to reading. A flag tells which of the two the
 * array holds. SendFile rests on Send, with a completion that writes the answer over the file.
 */
#include "core/web/WebBinaryCGI.h"

#include "core/files/AtomicFileWriter.h"
#include "core/files/FileUtils.h"
#include "core/web/NetworkManager.h"
#include "core/web/UserAgent.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstring>
#include <vector>

CWebBinaryCGI_NB::CWebBinaryCGI_NB(const std::string& host, const std::string& path, bool https, int port)
    : CTypeSerializer(kWrite, true)
    , m_url(ServerUrl(host, https, port, path))
{ }

void CWebBinaryCGI_NB::Send(Completion completion)
{
    if (m_reply) {
        if (completion)
            completion(this, false);
        return;
    }
    DropAnswer();
    m_completion = std::move(completion);
    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(MakeUserAgent()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/binary"));
    CReplyCheck::Prepare(request);
    m_reply = SharedNetworkManager().post(request, m_body);
    m_check.Watch(m_reply, m_url, this);
    connect(m_reply, &QNetworkReply::finished, this, &CWebBinaryCGI_NB::httpFinished);
}

void CWebBinaryCGI_NB::httpFinished()
{
    m_readPos = 0;
    SetMode(kRead);
    SetOk(true);

    QNetworkReply* reply = m_reply;
    // Cleared before the completion runs, or a Send from there would be refused as a second
    // request.
    m_reply = nullptr;
    m_httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply aborted for a refused redirect is closed: nothing to read.
    m_body = reply->isOpen() ? reply->readAll() : QByteArray();
    m_error = m_check.Failure(*reply, m_body.size());
    m_success = m_error.empty();
    // Added only after Failure was given the body's size, so the NUL does not count against the
    // announced length.
    if (!m_success)
        m_body.append('\0');
    m_bodyIsAnswer = true;
    reply->disconnect(this);
    reply->deleteLater();

    // Moved out first, because the completion may call Send, which stores its own completion in
    // the member.
    const Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(this, m_success);
    if (!m_reply)
        deleteLater();
}

void CWebBinaryCGI_NB::SendFile(const std::string& path, FileSent done)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) {
        m_error = "Could not read " + path;
        done(false, *this);
        // No reply exists here, so httpFinished will not come to free the object.
        deleteLater();
        return;
    }
    m_body = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    // With the flag left from an earlier answer, Send would empty the file's bytes before posting
    // them.
    m_bodyIsAnswer = false;
    Send([path, done = std::move(done)](CWebBinaryCGI_NB* request, bool success) {
        const QByteArray& answer = request->Body();
        // httpFinished judges by Expected::Any, not File, so an empty answer has to be caught
        // here.
        if (success && answer.isEmpty())
            request->m_error = CReplyCheck::kEmptyAnswer;
        if (!request->m_error.empty()) {
            done(false, *request);
            return;
        }
        AtomicFileWriter writer(path);
        if (!writer.Open() || !writer.Write(answer.constData(), static_cast<std::size_t>(answer.size()))
            || !writer.Commit())
            request->m_error = "Could not write " + path;
        done(request->m_error.empty(), *request);
    });
}

void CWebBinaryCGI_NB::DropAnswer()
{
    if (m_bodyIsAnswer) {
        m_body.clear();
        m_bodyIsAnswer = false;
    }
}

void CWebBinaryCGI_NB::write(const void* data, std::size_t size)
{
    // Only the first write after an answer empties the body; the flag is then off and later writes
    // append.
    DropAnswer();
    m_body.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
}

bool CWebBinaryCGI_NB::read(void* data, std::size_t size)
{
    // A read takes all or nothing: with 10 bytes and the position at 8, asking for 4 returns false
    // and the position stays at 8.
    if (static_cast<std::size_t>(m_body.size() - m_readPos) < size)
        return false;
    // An empty string's characters come with no buffer at all.
    if (size == 0)
        return true;
    std::memcpy(data, m_body.constData() + m_readPos, size);
    m_readPos += static_cast<qsizetype>(size);
    return true;
}
