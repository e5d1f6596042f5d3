#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace ostrel::standin {

// An HTTP/1.1 server on 127.0.0.1, on an ephemeral port unless told one, in the
// caller's event loop. It stands in for every remote service in the tests and
// in the stand-in map store: it serves files from a folder or as a resolver
// names them, "virtual" files whose bytes are computed from their offset (so
// a file can be larger than 2 GiB without using disk), POST handlers, and
// faults injected per path. Every request is recorded, and handed to the
// request log when one is set.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        None,
        NotFound, // 404
        ServerError, // 500
        IgnoreRange, // 200 with the whole file whatever the Range header says
        CutShort, // announces the whole body but sends half and closes
        Stall, // reads the request and never answers
        Reset, // resets the connection instead of answering
        NoContentLength, // HEAD and GET answers without Content-Length
        Hold, // reads the request and answers it only once released
    };

    struct Request {
        std::string method;
        std::string path;
        std::string range; // the Range header, empty when absent
        std::string userAgent; // the User-Agent header, empty when absent
        std::string contentType;
        QByteArray body;
    };

    struct Response {
        int status = 200;
        QByteArray body;
    };

    // A request whose head (up to its blank line) is longer gets 431; one
    // whose body is longer gets 413. A Content-Length that is no decimal
    // count, or a chunked body, gets 400. The connection is closed after
    // every answer.
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
    static constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;

    using ByteAt = std::function<char(std::int64_t offset)>;
    using PostHandler = std::function<Response(const Request&)>;
    // The file on disk that answers a GET or HEAD request; empty for none (404).
    using FileResolver = std::function<std::string(const Request&)>;
    // Called once for each request with the status of its answer (0 when
    // it is stalled or reset); a held request when it is released.
    using RequestLog = std::function<void(const Request&, int status)>;

    // Port 0 takes an ephemeral port; a fixed one (for a service whose port
    // the program derives) needs a test that runs alone (RUN_SERIAL). A port
    // that cannot be taken leaves the server without one: see ListenError.
    explicit LoopbackHttpServer(quint16 port = 0);
    ~LoopbackHttpServer() override;

    bool IsListening() const;
    // Why the server does not listen; empty while it does.
    const std::string& ListenError() const { return m_listenError; }

    // Files under this folder are served by their path relative to it.
    void ServeFolder(const std::string& folder);
    // GET and HEAD requests whose path begins with the prefix are answered
    // with the file that the resolver names.
    void ServeFiles(const std::string& prefix, FileResolver resolver);
    void AddFile(const std::string& path, QByteArray contents);
    void AddVirtualFile(const std::string& path, std::int64_t size, ByteAt byteAt);
    void AddPostHandler(const std::string& path, PostHandler handler);
    // GET and HEAD requests for the path are answered 302 with this Location.
    void AddRedirect(const std::string& path, const std::string& location);
    void SetFault(const std::string& path, Fault fault);
    void SetRequestLog(RequestLog log) { m_log = std::move(log); }

    // Answers the held requests for a path (every held request when the path
    // is empty) in the order they came, as the path's fault then says (no
    // fault while it is still Hold); those whose client has gone are dropped.
    void ReleaseHeld(const std::string& path = {});
    // Requests held and not yet released.
    std::size_t HeldCount() const { return m_held.size(); }

    quint16 Port() const;
    // "127.0.0.1"
    static const char* Host() { return "127.0.0.1"; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;

    const std::vector<Request>& Requests() const { return m_requests; }
    std::vector<Request> RequestsFor(const std::string& path) const;

private:
    struct Connection;
    struct Content;

    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);
    // The request the bytes received hold: 200 when it is whole, 0 while
    // more bytes are needed, else the status of the refusal.
    static int ReadRequest(const QByteArray& received, Request& request);
    void Answer(QTcpSocket* socket, const Request& request);
    void AnswerWith(QTcpSocket* socket, const Request& request, Fault fault);
    static Content BytesContent(QByteArray bytes);
    static bool DiskContent(const std::string& fileName, Content& content);
    bool FindContent(const Request& request, Content& content) const;
    int Resolve(const Request& request, Fault fault, Content& content) const;
    void SendContent(QTcpSocket* socket, const Request& request, const Content& content, Fault fault);
    void StreamBody(QTcpSocket* socket);
    void Log(const Request& request, int status) const;

    QTcpServer* m_server;
    std::string m_listenError;
    std::string m_folder;
    std::vector<std::pair<std::string, FileResolver>> m_resolvers;
    std::map<std::string, QByteArray> m_files;
    std::map<std::string, std::pair<std::int64_t, ByteAt>> m_virtualFiles;
    std::map<std::string, PostHandler> m_postHandlers;
    std::map<std::string, std::string> m_redirects;
    std::map<std::string, Fault> m_faults;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> m_connections;
    std::vector<std::pair<QPointer<QTcpSocket>, Request>> m_held;
    std::vector<Request> m_requests;
    RequestLog m_log;
};

} // namespace ostrel::standin

namespace ostrel::test {
// The tests' name for it.
using standin::LoopbackHttpServer;
} // namespace ostrel::test
