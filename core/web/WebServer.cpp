/*
 * Runs HTTP requests one at a time. BeginRequest refuses a request or resets the state, Send
 * creates the reply and has CReplyCheck watch it, the read handlers move the bytes into a file, a
 * buffer or a sink, and the finished handler judges the answer, lets the reply go and only then
 * calls back. Stop and Abort merely end the reply; the finished handler still does the reporting,
 * from the flags and the text they left.
 */
#include "core/web/WebServer.h"

#include "core/files/AtomicFileWriter.h"
#include "core/text/ByteSizeText.h"
#include "core/text/StringUtils.h"
#include "core/web/ContentRange.h"
#include "core/web/NetworkManager.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kReadBufferSize = 8192;
// The most bytes a sink gets in one call.
constexpr std::size_t kStreamPieceSize = 64 * 1024;

constexpr const char* kNotTheRange = "The server did not answer with the requested byte range";

} // namespace

CWebServer_NB::CWebServer_NB(const std::string& host, bool https, int port)
{
    SetServer(host, https, port);
}

CWebServer_NB::~CWebServer_NB()
{
    if (m_reply) {
        // Disconnected before the abort, so that finished cannot call into an object being
        // destroyed; the completion of a request still running is not called.
        m_reply->disconnect(this);
        AbortRunningReply(*m_reply);
        m_reply->deleteLater();
    }
}

void CWebServer_NB::SetServer(const std::string& host, bool https, int port)
{
    m_server = ServerUrl(host, https, port);
}

QUrl CWebServer_NB::UrlFor(const std::string& path) const
{
    QUrl url = m_server;
    // setPath takes the path in decoded form: a '?' in it becomes part of the path and starts no
    // query.
    url.setPath(QString::fromStdString(path));
    return url;
}

// Moves the completion away only when the request is accepted. A refused one has already been
// called with -1, so the caller just returns.
bool CWebServer_NB::BeginRequest(Completion& completion)
{
    if (m_reply) {
        // The running request keeps its own state; this one is refused.
        if (completion)
            completion(-1);
        return false;
    }
    // The outcome of the last request stays readable until the next one is accepted.
    m_error.clear();
    m_httpStatus = 0;
    m_failed = false;
    m_aborted = false;
    m_writeFailed = false;
    m_completion = std::move(completion);
    return true;
}

QNetworkReply* CWebServer_NB::Send(const std::string& path, Method method, const QByteArray& range)
{
    const QUrl url = UrlFor(path);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);
    CReplyCheck::Prepare(request);
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkAccessManager& manager = SharedNetworkManager();
    m_reply = method == Method::Head ? manager.head(request) : manager.get(request);
    if (!m_reply) {
        m_error = "Request failed";
        m_failed = true;
        return nullptr;
    }
    m_check.Watch(m_reply, url, this);
    return m_reply;
}

void CWebServer_NB::GetToFile(const std::string& path, const std::string& target, Completion completion)
{
    if (!BeginRequest(completion))
        return;
    // Opened before anything is sent, so a target that cannot be written costs no request.
    m_file = std::make_unique<AtomicFileWriter>(target);
    if (!m_file->Open()) {
        m_error = "Could not open tmp file for writing: " + m_file->TemporaryPath();
        m_file.reset();
        Finish(-1);
        return;
    }
    if (!Send(path, Method::Get)) {
        m_file.reset();
        Finish(-1);
        return;
    }
    m_buffer.resize(kReadBufferSize);
    m_received = 0;
    connect(m_reply, &QNetworkReply::readyRead, this, &CWebServer_NB::OnFileReadyRead);
    if (m_progress) {
        // Qt gives a total of -1 while the size is unknown, and the callback gets it unchanged.
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            if (!m_progress(received, total))
                Abort();
        });
    }
    connect(m_reply, &QNetworkReply::finished, this, &CWebServer_NB::OnFileFinished);
}

void CWebServer_NB::OnFileReadyRead()
{
    // Stop can run OnFileFinished before it returns, which clears m_reply; hence the test on each
    // pass.
    while (m_reply && m_reply->bytesAvailable() > 0 && !m_writeFailed) {
        const qint64 count = m_reply->read(m_buffer.data(), static_cast<qint64>(m_buffer.size()));
        if (count <= 0)
            return;
        m_received += count;
        // Tested before the write, so the piece that crosses the limit never reaches the file.
        // With a limit of 10000, two reads of 8192 bytes end the download at 16384, with 8192
        // written.
        if (m_sizeLimit > 0 && m_received > m_sizeLimit) {
            Stop("The file is larger than its limit of " + FormatByteSize(m_sizeLimit));
            return;
        }
        if (!m_file->Write(m_buffer.data(), static_cast<std::size_t>(count)))
            Stop(std::string("Could not write the file: ") + std::strerror(errno));
    }
}

void CWebServer_NB::OnFileFinished()
{
    // Takes the bytes still waiting in the reply, which must be counted before Failure compares
    // them with the announced length.
    OnFileReadyRead();
    const std::string failure = m_check.Failure(*m_reply, m_received, CReplyCheck::Expected::File);
    // A write can fail on the last bytes, after the reply ended without an error; only
    // m_writeFailed tells of it then.
    bool ok = failure.empty() && !m_writeFailed;
    if (!ok)
        RecordFailure(failure);
    if (ok && !m_file->Commit()) {
        m_error = "Could not write " + m_file->TemporaryPath() + " or move it onto its target";
        ok = false;
    }
    m_file.reset(); // removes the temporary file when it was not committed
    // The reply is forgotten before Finish, or a request started by the completion would be
    // refused as busy.
    ForgetReply();
    Finish(ok ? 1 : 0);
}

void CWebServer_NB::Head(const std::string& path, std::function<void(std::int64_t)> done)
{
    // An empty completion goes in because done takes a 64-bit size and is called directly from
    // here.
    Completion none;
    if (!BeginRequest(none)) {
        done(-1);
        return;
    }
    if (!Send(path, Method::Head)) {
        done(-1);
        return;
    }
    connect(m_reply, &QNetworkReply::finished, this, [this, done = std::move(done)] {
        std::int64_t size = -1;
        if (const std::string failure = m_check.Failure(*m_reply, -1); !failure.empty())
            RecordFailure(failure);
        else
            size = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        ForgetReply();
        done(size);
    });
}

void CWebServer_NB::GetRange(
    const std::string& path, std::int32_t start, std::int32_t length, char* dest, Completion completion)
{
    if (!BeginRequest(completion))
        return;
    // Without a sink the bytes go straight into dest, which must have room for `length` bytes and
    // stay valid until the completion.
    m_rangeDest = dest;
    m_rangeSink = nullptr;
    SendRange(path, start, length);
}

void CWebServer_NB::StreamRange(
    const std::string& path, std::int32_t start, std::int32_t length, Sink sink, Completion completion)
{
    if (!BeginRequest(completion))
        return;
    m_rangeDest = nullptr;
    m_rangeSink = std::move(sink);
    m_buffer.resize(kStreamPieceSize);
    SendRange(path, start, length);
}

void CWebServer_NB::SendRange(const std::string& path, std::int32_t start, std::int32_t length)
{
    m_rangeStart = start;
    m_rangeLength = length;
    m_rangeLeft = length;
    m_rangeChecked = false;
    m_rangeRefused = false;
    // The last position in a Range header is inclusive: start 100 and length 50 give
    // "bytes=100-149". The sum is made in 64 bits because start + length can exceed 32.
    const QByteArray range = "bytes=" + QByteArray::number(start) + "-"
        + QByteArray::number(static_cast<std::int64_t>(start) + length - 1);
    if (!Send(path, Method::Get, range)) {
        Finish(-1);
        return;
    }
    connect(m_reply, &QNetworkReply::readyRead, this, &CWebServer_NB::OnRangeReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &CWebServer_NB::OnRangeFinished);
}

void CWebServer_NB::OnRangeReadyRead()
{
    if (!m_rangeChecked) {
        // An answer that failed (a 404 and its page) ends by itself and
        // names its cause then; one that is not the range is ended here,
        // before a whole file comes.
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
            return;
        m_rangeChecked = true;
        if (std::string refusal = RangeRefusal(status); !refusal.empty()) {
            // Flag and text are set before the abort, since OnRangeFinished can run inside it and
            // uses both.
            m_rangeRefused = true;
            m_error = std::move(refusal);
            AbortRunningReply(*m_reply);
            return;
        }
    }
    while (!m_rangeRefused && !m_writeFailed && m_rangeLeft > 0 && m_reply->bytesAvailable() > 0) {
        // A sink gets the same buffer each time, so the bytes hold only during its call. Reading
        // never takes more than m_rangeLeft, which keeps a longer answer from running past the end
        // of dest.
        char* into = m_rangeSink ? m_buffer.data() : m_rangeDest;
        const qint64 room = m_rangeSink ? static_cast<qint64>(m_buffer.size()) : m_rangeLeft;
        const qint64 count = m_reply->read(into, std::min<qint64>(room, m_rangeLeft));
        if (count <= 0)
            break;
        if (m_rangeSink && !m_rangeSink(into, static_cast<std::int32_t>(count))) {
            // Nothing may be touched after Stop: OnRangeFinished may have run inside it, and its
            // completion may have begun another request.
            Stop("The received data could not be stored");
            return;
        }
        if (!m_rangeSink)
            m_rangeDest += count;
        m_rangeLeft -= static_cast<std::int32_t>(count);
    }
}

std::string CWebServer_NB::RangeRefusal(int status) const
{
    if (status != CReplyCheck::kPartialContent)
        return kNotTheRange;
    if (std::string failure = CReplyCheck::EncodingFailure(*m_reply); !failure.empty())
        return failure;
    const QByteArray header = m_reply->rawHeader("Content-Range");
    const std::optional<ContentRange> range = ParseContentRange(header.toStdString());
    bool announced = false;
    const qlonglong length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    // A missing Content-Length is let pass, but one that is present must agree with the range
    // named.
    if (range && range->Answers(m_rangeStart, m_rangeLength) && (!announced || length == range->Length()))
        return {};
    std::string text = kNotTheRange;
    text += ": ";
    text += header.toStdString();
    return text;
}

void CWebServer_NB::OnRangeFinished()
{
    // What arrived of the range before a failure still goes to a sink.
    if (m_reply->error() == QNetworkReply::NoError || (m_rangeSink && m_rangeChecked))
        OnRangeReadyRead();
    // Asked for 100 bytes with 30 still left, the result is 70. That is still a success when the
    // server named only the part before the end of the file.
    int result = m_rangeLength - m_rangeLeft;
    // Bytes beyond the range asked are left unread; they count as received.
    const std::string failure
        = m_check.Failure(*m_reply, result + m_reply->bytesAvailable(), CReplyCheck::Expected::Range);
    // A refusal or a failing sink may come up only in the read above, when the reply has already
    // ended without an error, so both flags are asked too.
    if (!failure.empty() || m_rangeRefused || m_writeFailed) {
        RecordFailure(failure);
        result = -1;
    }
    // Dropped before the completion, which may set a new sink through StreamRange.
    m_rangeSink = nullptr;
    ForgetReply();
    Finish(result);
}

void CWebServer_NB::Stop(std::string error)
{
    // Set before the abort, so that RecordFailure finds this text and does not put the cancelled
    // reply's cause in its place.
    m_error = std::move(error);
    m_writeFailed = true;
    AbortRunningReply(*m_reply);
}

void CWebServer_NB::Abort()
{
    if (!m_reply)
        return;
    // Keeps RecordFailure from storing a cause: CReplyCheck would take the cancelled reply for one
    // that timed out.
    m_aborted = true;
    AbortRunningReply(*m_reply);
}

void CWebServer_NB::RecordFailure(const std::string& cause)
{
    m_failed = true;
    if (m_error.empty() && !m_aborted)
        m_error = cause;
}

void CWebServer_NB::ForgetReply()
{
    m_httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_reply->disconnect(this);
    // Deferred, because this runs inside the reply's own finished signal.
    m_reply->deleteLater();
    m_reply = nullptr;
}

void CWebServer_NB::Finish(int result)
{
    // Moved out first, so that a request started by the completion can store its own without
    // touching the one running.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(result);
}
