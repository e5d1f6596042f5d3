#pragma once

#include "core/web/ReplyCheck.h"

#include <QObject>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AtomicFileWriter;
class QNetworkReply;

// Asynchronous HTTP client for one web server: downloads a file through a
// temporary file, asks a file's size, reads a byte range into memory. One
// request at a time; every completion arrives on the user-interface thread,
// once, and may start the next request. Every answer is judged by the rule
// of CReplyCheck: a redirect to another server or in a loop, a status other
// than 200 for a file (206 for a range), a content encoding or a body cut
// short fails with its cause, and so does an empty file and a range other
// than the one asked. Nothing retries: callers decide.
class CWebServer_NB : public QObject {
    Q_OBJECT
public:
    // Results: 1 (or a byte count) success, 0 failure, -1 not started.
    using Completion = std::function<void(int result)>;
    // Download progress; returning false aborts the download.
    using Progress = std::function<bool(std::int64_t received, std::int64_t total)>;
    // Takes the next bytes of a range as they arrive; false ends the
    // request with a failure.
    using Sink = std::function<bool(const char* bytes, std::int32_t count)>;

    CWebServer_NB(const std::string& host = {}, bool https = true, int port = 0);
    ~CWebServer_NB() override;

    // Scheme "https" or "http"; a port of 0 keeps the scheme's default.
    void SetServer(const std::string& host, bool https, int port);

    // Downloads server + path into "<target>.tmp" and renames it onto the
    // target on success; a failed download leaves the target untouched. A
    // file larger than the size limit fails, and so does an empty one.
    void GetToFile(const std::string& path, const std::string& target, Completion completion);

    // Asks the size of a file: done gets the Content-Length (0 when the
    // answer has none) or -1 on failure.
    void Head(const std::string& path, std::function<void(std::int64_t size)> done);

    // Reads `length` bytes from `start` into dest; the completion gets the
    // count received, or -1. Only a 206 answer for exactly that range counts,
    // or for its part before the end of the file; an answer the server
    // refused names its status.
    void GetRange(const std::string& path, std::int32_t start, std::int32_t length, char* dest, Completion completion);
    // The same, handing the bytes to `sink` in order as they arrive instead
    // of gathering them: those that came before a failure have been handed
    // over. The completion gets the count handed over, or -1.
    void StreamRange(
        const std::string& path, std::int32_t start, std::int32_t length, Sink sink, Completion completion);

    // Aborts the running request; its completion then reports failure.
    void Abort();

    bool IsBusy() const { return m_reply != nullptr; }
    const std::string& ErrorText() const { return m_error; }
    bool Failed() const { return m_failed; }
    bool Aborted() const { return m_aborted; }
    // The HTTP status of the last answer; 0 when none came.
    int HttpStatus() const { return m_httpStatus; }
    QUrl UrlFor(const std::string& path) const;

    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    // Bytes a download may bring at most; 0 for no limit.
    void SetSizeLimit(std::int64_t bytes) { m_sizeLimit = bytes; }

private:
    enum class Method { Get, Head };

    bool BeginRequest(Completion& completion);
    void SendRange(const std::string& path, std::int32_t start, std::int32_t length);
    QNetworkReply* Send(const std::string& path, Method method, const QByteArray& range = {});
    // Ends the running request with the error.
    void Stop(std::string error);
    // Sets the failed flag and, unless a cause is already told or the
    // owner aborted, the error text.
    void RecordFailure(const std::string& cause);
    // Keeps the answer's status and lets the reply go.
    void ForgetReply();
    void Finish(int result);

    void OnFileReadyRead();
    void OnFileFinished();
    void OnRangeReadyRead();
    // Why the answer with this 2xx status is not the range asked, from its
    // head; empty when it is.
    std::string RangeRefusal(int status) const;
    void OnRangeFinished();

    Progress m_progress;
    std::int64_t m_sizeLimit = 0;
    std::int64_t m_received = 0;
    std::string m_error;
    QUrl m_server;
    std::unique_ptr<AtomicFileWriter> m_file;
    std::vector<char> m_buffer;
    char* m_rangeDest = nullptr;
    Sink m_rangeSink;
    std::int32_t m_rangeStart = 0;
    std::int32_t m_rangeLength = 0;
    std::int32_t m_rangeLeft = 0;
    bool m_rangeChecked = false;
    QNetworkReply* m_reply = nullptr;
    CReplyCheck m_check { "download" };
    int m_httpStatus = 0;
    bool m_aborted = false;
    bool m_failed = false;
    bool m_writeFailed = false;
    bool m_rangeRefused = false;
    Completion m_completion;
};
