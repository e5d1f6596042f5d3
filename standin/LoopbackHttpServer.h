#pragma once

#include "standin/ServedFile.h"
#include "standin/ServerClock.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;

namespace ostrel::standin {

// An HTTP/1.1 server on 127.0.0.1, on an ephemeral port unless told one, in the
// caller's event loop. It stands in for every remote service in the tests and
// in the stand-in map store: it serves files from a folder or as a resolver
// names them, "virtual" files whose bytes are computed from their offset (so
// a file can be larger than 2 GiB without using disk), POST handlers, and
// faults injected per path. Every request is recorded by its head (its body
// too only when asked), and handed whole to the request log when one is
// set; nothing of a request stays in memory after its answer but that.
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
        Hold, // reads the request and answers it only once released (dropped
              // the idle time after its client ended its side)
    };

    struct Request {
        std::string method;
        std::string path;
        std::string range; // the Range header, empty when absent
        std::string userAgent; // the User-Agent header, empty when absent
        std::string contentType;
        QByteArray body; // in Requests() only after KeepRequestBodies
    };

    struct Response {
        int status = 200;
        QByteArray body;
    };

    // A request whose head (up to its empty line; a line may end in CRLF or
    // in a bare LF) is longer gets 431; one whose body is longer gets 413.
    // A Content-Length that is no decimal count, or a chunked body, gets 400,
    // and so does a request its client stops sending before it is whole; a
    // method other than GET, HEAD and POST gets 405. A request that is not
    // whole by its deadline (RequestLimits) gets 408 and its connection is
    // dropped; a connection on which no request began is closed then,
    // without one. A connection beyond kMaxConnections open ones takes the
    // place of one that is closed (MakesRoomBefore); a request whose bytes
    // would take those received for requests across connections beyond the
    // budget gets 503. The connection is closed after every answer; a client
    // may half-close once its request is sent.
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
    static constexpr qint64 kMaxBodyBytes = 64 * 1024 * 1024;
    static constexpr std::size_t kMaxConnections = 64;
    // A client that has not ended its side this long after its whole answer
    // went to the kernel is closed.
    static constexpr int kRequestIdleMs = 10000;

    // What a client may take of the server. The head of a request must be
    // whole within the head time of its connection, however the client
    // paces its bytes. After it, the body must keep up the minimum rate on
    // average over the last head time (a sliding window), and an answer
    // must be taken at its minimum rate the same way from its start: once
    // one window has passed, a client whose bytes over the window before
    // fall short of it, as one that moves nothing for a head time, is
    // dropped. The bytes of an answer count as taken once the kernel took
    // them; its buffers, which take megabytes at once, count for one window
    // only. The budget counts the bytes received, not those announced.
    struct RequestLimits {
        std::chrono::milliseconds headTime { 10000 };
        qint64 minBodyRate = 4 * 1024; // bytes a second
        qint64 budget = 2 * kMaxBodyBytes; // bytes held across connections
        qint64 minAnswerRate = 4 * 1024; // bytes a second
    };

    using ByteAt = std::function<char(std::int64_t offset)>;
    using PostHandler = std::function<Response(const Request&)>;
    // The file that answers a GET or HEAD request; none open for none (404).
    using FileResolver = std::function<ServedFile(const Request&)>;
    // Called once for each request with the status of its answer (0 when
    // it is stalled or reset); a held request when it is released.
    using RequestLog = std::function<void(const Request&, int status)>;

    // Port 0 takes an ephemeral port; a fixed one (for a service whose port
    // the program derives) needs a test that runs alone (RUN_SERIAL). A port
    // that cannot be taken leaves the server without one: see ListenError.
    // The deadlines and idle times run on the clock.
    explicit LoopbackHttpServer(quint16 port = 0, ServerClock clock = ServerClock());
    ~LoopbackHttpServer() override;

    bool IsListening() const;
    // Why the server does not listen; empty while it does.
    const std::string& ListenError() const { return m_listenError; }

    // Files under this folder are served by their path relative to it, a
    // link only when it leads to a file inside the folder (ServedFile).
    void ServeFolder(const std::string& folder);
    // GET and HEAD requests whose path begins with the prefix are answered
    // with the file that the resolver names.
    void ServeFiles(const std::string& prefix, FileResolver resolver);
    void AddFile(const std::string& path, QByteArray contents);
    void AddVirtualFile(const std::string& path, std::int64_t size, ByteAt byteAt);
    void AddPostHandler(const std::string& path, PostHandler handler);
    // Requests for the path, of any method, are answered with the status
    // (a 3xx) and this Location.
    void AddRedirect(const std::string& path, const std::string& location, int status = 302);
    // Requests for the path, of any method, are answered with these bytes as
    // they are (status line, headers and body), then the connection closes:
    // answers that nothing else here makes, such as an encoded body cut short.
    void SetRawAnswer(const std::string& path, QByteArray answer);
    void SetFault(const std::string& path, Fault fault);
    void SetRequestLog(RequestLog log) { m_log = std::move(log); }
    // Requests() keeps the bodies of the requests from now on.
    void KeepRequestBodies() { m_keepBodies = true; }
    void SetRequestLimits(const RequestLimits& limits) { m_limits = limits; }
    // The idle time after which a client that has its whole answer, or a
    // held request whose client ended its side, is dropped.
    void SetRequestIdleTime(int milliseconds) { m_idleMs = milliseconds; }
    std::size_t ConnectionCount() const { return m_connections.size(); }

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
    struct Head;

    void OnAccepted(qintptr descriptor);
    // Makes room for one more connection: drops the open one that makes
    // room first, once what waits on it has been read and sent.
    void MakeRoom();
    // A connection whose request's head is still to come goes before one
    // whose request was read (its client loses no more than a head, and a
    // crowd of idle or dribbling clients pushes out no client whose request
    // or answer goes, however slow its link); among them the one whose
    // bytes moved longest ago.
    static bool MakesRoomBefore(const Connection& one, const Connection& other);
    Connection* Find(std::uint64_t id) const;
    void OnReceived(std::uint64_t id, const QByteArray& bytes);
    void OnInputEnded(std::uint64_t id);
    void OnIdle(std::uint64_t id);
    void OnDeadline(std::uint64_t id);
    // When the connection's client falls short if it moves nothing more:
    // the head time from its start while its head comes, else the time at
    // which its body or answer falls below the minimum rate.
    ServerClock::Time Deadline(const Connection& connection) const;
    // Sets the connection's timer to its deadline; false when it passed.
    bool ArmDeadline(Connection& connection);
    void StartIdle(Connection& connection);
    // The bytes of the body received so far.
    static qint64 BodyReceived(const Connection& connection);
    // Drops a client that took its answer below the minimum rate while
    // bytes of it wait; else sets the deadline by what it took so far.
    void CheckAnswerRate(Connection& connection);
    bool IsHeld(std::uint64_t id) const;
    void Erase(std::uint64_t id);
    // Takes the connection's share of the bytes held for requests to
    // `bytes`; false, changing nothing, when the total would pass the budget.
    bool Reserve(Connection& connection, qint64 bytes);
    // Reads the head once it is whole, then waits for the body; answers
    // the request once it is whole.
    void ReadRequest(Connection& connection);
    // The head that the bytes received begin with: 200 when it is whole,
    // 0 while more bytes are needed, else the status of the refusal.
    static int ReadHead(const QByteArray& received, Request& request, Head& head);
    void Record(const Request& request);
    // Answers with the status and its reason phrase as the body.
    void Refuse(Connection& connection, const Request& request, int status);
    void Answer(Connection& connection, const Request& request);
    void AnswerWith(Connection& connection, const Request& request, Fault fault);
    static Content BytesContent(QByteArray bytes);
    static bool DiskContent(ServedFile file, Content& content);
    bool FindContent(const Request& request, Content& content) const;
    int Resolve(const Request& request, Fault fault, Content& content) const;
    void SendContent(Connection& connection, const Request& request, const Content& content, Fault fault);
    void SendBody(Connection& connection, QByteArray head, const Content& content, std::int64_t from, std::int64_t to);
    void StreamBody(std::uint64_t id);
    void Log(const Request& request, int status) const;

    ServerClock m_clock;
    QTcpServer* m_server;
    std::string m_listenError;
    std::string m_folder;
    std::vector<std::pair<std::string, FileResolver>> m_resolvers;
    std::map<std::string, QByteArray> m_files;
    std::map<std::string, std::pair<std::int64_t, ByteAt>> m_virtualFiles;
    std::map<std::string, PostHandler> m_postHandlers;
    std::map<std::string, std::pair<int, std::string>> m_redirects;
    std::map<std::string, QByteArray> m_rawAnswers;
    std::map<std::string, Fault> m_faults;
    std::map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    std::uint64_t m_lastConnection = 0;
    qint64 m_bufferedBytes = 0;
    int m_idleMs = kRequestIdleMs;
    RequestLimits m_limits;
    std::vector<std::pair<std::uint64_t, Request>> m_held;
    std::vector<Request> m_requests;
    bool m_keepBodies = false;
    RequestLog m_log;
};

} // namespace ostrel::standin

namespace ostrel::test {
// The tests' name for it.
using standin::LoopbackHttpServer;
} // namespace ostrel::test
