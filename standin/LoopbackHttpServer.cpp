#include "standin/LoopbackHttpServer.h"

#include "standin/RateWindow.h"
#include "standin/ServerSocket.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

namespace ostrel::standin {

namespace {

constexpr std::int64_t kStreamPiece = 64 * 1024;
// Connections the kernel queues for the server to accept.
constexpr int kListenBacklog = 4 * static_cast<int>(LoopbackHttpServer::kMaxConnections);

const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// "bytes=a-b" or "bytes=a-"; false for anything else.
bool ParseRange(const std::string& header, std::int64_t size, std::int64_t& first, std::int64_t& last)
{
    long long a = 0;
    long long b = -1;
    int consumed = 0;
    if (std::sscanf(header.c_str(), "bytes=%lld-%n", &a, &consumed) != 1 || consumed == 0)
        return false;
    if (header.size() > static_cast<std::size_t>(consumed) && std::sscanf(header.c_str() + consumed, "%lld", &b) != 1)
        return false;
    first = a;
    last = b < 0 ? size - 1 : std::min<std::int64_t>(b, size - 1);
    return first >= 0 && first <= last;
}

QByteArray StatusLine(int status)
{
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + " " + ReasonPhrase(status) + "\r\n";
}

// The head of an answer: the status line, the headers given (each ending
// in CRLF) and the closing ones.
QByteArray AnswerHead(int status, const QByteArray& headers)
{
    return StatusLine(status) + headers + "Connection: close\r\n\r\n";
}

QByteArray LengthHeader(std::int64_t contentLength)
{
    return "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
}

bool IsServedMethod(const std::string& method)
{
    return method == "GET" || method == "HEAD" || method == "POST";
}

// Ends a connection the server gives up on: a client still owed bytes of
// its answer gets a reset, as the answer can no longer end whole.
void Drop(ServerSocket& socket)
{
    if (socket.BytesToWrite() > 0)
        socket.Reset();
    else
        socket.Close();
}

// Accepts connections and hands over their descriptors, so that the
// server, not a QTcpSocket, decides when a connection ends.
class Listener : public QTcpServer {
public:
    Listener(QObject* parent, std::function<void(qintptr)> take)
        : QTcpServer(parent)
        , m_take(std::move(take))
    { }

protected:
    void incomingConnection(qintptr descriptor) override { m_take(descriptor); }

private:
    std::function<void(qintptr)> m_take;
};

} // namespace

struct LoopbackHttpServer::Content {
    std::int64_t size = 0;
    std::function<QByteArray(std::int64_t offset, std::int64_t count)> read;
};

// Where a request's body lies in the bytes received.
struct LoopbackHttpServer::Head {
    qsizetype bodyStart = 0;
    qint64 bodyLength = 0;
};

// One connection: the request as it comes, then the answer as it goes.
struct LoopbackHttpServer::Connection {
    std::uint64_t id = 0;
    std::unique_ptr<ServerSocket> socket;
    ServerClock::Time opened;
    // Runs to the deadline of the request while it comes, then of the
    // answer while bytes of it wait.
    QTimer deadline;
    // Runs once the whole answer went to the kernel, or once the client of
    // a held request ended its side.
    QTimer idle;
    // The body's bytes received once the head is whole, then the answer's
    // bytes the kernel took.
    RateWindow pace;
    QByteArray received;
    // This connection's share of the bytes held for requests.
    qint64 reserved = 0;
    bool headRead = false;
    Head head;
    Request request;
    bool answered = false;
    // An answer that never comes: the connection ends with its client.
    bool stalled = false;
    Content content;
    std::int64_t next = 0; // next body byte to send
    std::int64_t end = 0; // one past the last body byte to send
};

LoopbackHttpServer::LoopbackHttpServer(quint16 port, ServerClock clock)
    : m_clock(clock)
    , m_server(new Listener(this, [this](qintptr descriptor) { OnAccepted(descriptor); }))
{
    // Connections that come in a crowd wait in the kernel's queue until the
    // server takes them, rather than being refused there unseen.
    m_server->setListenBacklogSize(kListenBacklog);
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        m_listenError
            = "cannot listen on 127.0.0.1 port " + std::to_string(port) + ": " + m_server->errorString().toStdString();
    }
}

bool LoopbackHttpServer::IsListening() const
{
    return m_server->isListening();
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

void LoopbackHttpServer::ServeFolder(const std::string& folder)
{
    m_folder = folder;
}

void LoopbackHttpServer::ServeFiles(const std::string& prefix, FileResolver resolver)
{
    m_resolvers.emplace_back(prefix, std::move(resolver));
}

void LoopbackHttpServer::AddFile(const std::string& path, QByteArray contents)
{
    m_files[path] = std::move(contents);
}

void LoopbackHttpServer::AddVirtualFile(const std::string& path, std::int64_t size, ByteAt byteAt)
{
    m_virtualFiles[path] = { size, std::move(byteAt) };
}

void LoopbackHttpServer::AddPostHandler(const std::string& path, PostHandler handler)
{
    m_postHandlers[path] = std::move(handler);
}

void LoopbackHttpServer::AddRedirect(const std::string& path, const std::string& location, int status)
{
    m_redirects[path] = { status, location };
}

void LoopbackHttpServer::SetRawAnswer(const std::string& path, QByteArray answer)
{
    m_rawAnswers[path] = std::move(answer);
}

void LoopbackHttpServer::SetFault(const std::string& path, Fault fault)
{
    m_faults[path] = fault;
}

void LoopbackHttpServer::ReleaseHeld(const std::string& path)
{
    std::vector<std::pair<std::uint64_t, Request>> released;
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (path.empty() || held->second.path == path) {
            released.push_back(std::move(*held));
            held = m_held.erase(held);
        } else {
            ++held;
        }
    }
    for (const auto& [id, request] : released) {
        Connection* connection = Find(id);
        if (!connection || connection->socket->IsGone())
            continue;
        const auto faultEntry = m_faults.find(request.path);
        const Fault fault = faultEntry == m_faults.end() ? Fault::None : faultEntry->second;
        AnswerWith(*connection, request, fault == Fault::Hold ? Fault::None : fault);
    }
}

bool LoopbackHttpServer::IsHeld(std::uint64_t id) const
{
    return std::any_of(m_held.begin(), m_held.end(), [id](const auto& held) { return held.first == id; });
}

quint16 LoopbackHttpServer::Port() const
{
    return m_server->serverPort();
}

std::string LoopbackHttpServer::BaseUrl() const
{
    return std::string("http://") + Host() + ":" + std::to_string(Port());
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::RequestsFor(const std::string& path) const
{
    std::vector<Request> matching;
    std::copy_if(m_requests.begin(), m_requests.end(), std::back_inserter(matching),
        [&](const Request& request) { return request.path == path; });
    return matching;
}

void LoopbackHttpServer::OnAccepted(qintptr descriptor)
{
    const std::uint64_t id = ++m_lastConnection;
    auto made = std::make_unique<Connection>();
    Connection& connection = *made;
    connection.id = id;
    connection.opened = m_clock.Now();
    const auto live = std::count_if(
        m_connections.begin(), m_connections.end(), [](const auto& entry) { return !entry.second->socket->IsGone(); });
    if (static_cast<std::size_t>(live) >= kMaxConnections)
        MakeRoom();
    m_connections.emplace(id, std::move(made));
    connection.socket = std::make_unique<ServerSocket>(descriptor);
    ServerSocket* socket = connection.socket.get();
    connect(socket, &ServerSocket::received, this, [this, id](const QByteArray& bytes) { OnReceived(id, bytes); });
    connect(socket, &ServerSocket::inputEnded, this, [this, id] { OnInputEnded(id); });
    connect(socket, &ServerSocket::drained, this, [this, id] { StreamBody(id); });
    connect(socket, &ServerSocket::sent, this, [this, id](qint64 bytes) {
        if (Connection* sending = Find(id))
            sending->pace.Add(m_clock.Now(), bytes);
    });
    // Not while the socket tells it: it is deleted from the event loop.
    connect(
        socket, &ServerSocket::gone, this, [this, id] { Erase(id); }, Qt::QueuedConnection);
    connection.idle.setSingleShot(true);
    connect(&connection.idle, &QTimer::timeout, this, [this, id] { OnIdle(id); });
    connection.deadline.setSingleShot(true);
    connect(&connection.deadline, &QTimer::timeout, this, [this, id] { OnDeadline(id); });
    ArmDeadline(connection);
}

bool LoopbackHttpServer::MakesRoomBefore(const Connection& one, const Connection& other)
{
    const auto order = [](const Connection& connection) {
        return std::pair(connection.headRead || connection.answered, connection.socket->LastActivity());
    };
    return order(one) < order(other);
}

void LoopbackHttpServer::MakeRoom()
{
    // A request that came, or an answer the client took, while the event
    // loop was busy is no idleness: the one chosen is looked at first, and
    // dropped when it is still the one to go.
    std::set<std::uint64_t> lookedAt;
    for (;;) {
        Connection* first = nullptr;
        std::size_t live = 0;
        for (const auto& [id, connection] : m_connections) {
            if (connection->socket->IsGone())
                continue;
            ++live;
            if (!first || MakesRoomBefore(*connection, *first))
                first = connection.get();
        }
        if (!first || live < kMaxConnections)
            return;
        ServerSocket& socket = *first->socket;
        if (!lookedAt.insert(first->id).second) {
            Drop(socket);
            return;
        }
        socket.ReadWaiting();
        socket.SendWaiting();
    }
}

LoopbackHttpServer::Connection* LoopbackHttpServer::Find(std::uint64_t id) const
{
    const auto found = m_connections.find(id);
    return found == m_connections.end() ? nullptr : found->second.get();
}

void LoopbackHttpServer::Erase(std::uint64_t id)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return;
    m_bufferedBytes -= found->second->reserved;
    m_connections.erase(found);
}

bool LoopbackHttpServer::Reserve(Connection& connection, qint64 bytes)
{
    const qint64 total = m_bufferedBytes - connection.reserved + bytes;
    if (bytes > connection.reserved && total > m_limits.budget)
        return false;
    m_bufferedBytes = total;
    connection.reserved = bytes;
    return true;
}

void LoopbackHttpServer::OnReceived(std::uint64_t id, const QByteArray& bytes)
{
    Connection* connection = Find(id);
    // Whatever comes after the request is not read.
    if (!connection || connection->answered)
        return;
    if (!Reserve(*connection, connection->received.size() + bytes.size())) {
        Refuse(*connection, connection->request, 503);
        return;
    }
    const bool bodyComing = connection->headRead;
    const qint64 bodyBefore = BodyReceived(*connection);
    connection->received += bytes;
    ReadRequest(*connection);
    // The bytes move the deadline on; its timer looks again when it fires.
    if (bodyComing && !connection->answered)
        connection->pace.Add(m_clock.Now(), BodyReceived(*connection) - bodyBefore);
}

ServerClock::Time LoopbackHttpServer::Deadline(const Connection& connection) const
{
    if (!connection.answered && !connection.headRead)
        return connection.opened + m_limits.headTime;
    const qint64 rate = connection.answered ? m_limits.minAnswerRate : m_limits.minBodyRate;
    return connection.pace.FallsShort(rate * m_limits.headTime.count() / 1000);
}

qint64 LoopbackHttpServer::BodyReceived(const Connection& connection)
{
    return connection.headRead
        ? std::min(connection.received.size() - connection.head.bodyStart, connection.head.bodyLength)
        : 0;
}

void LoopbackHttpServer::StartIdle(Connection& connection)
{
    m_clock.StartTimer(connection.idle, m_clock.Now() + std::chrono::milliseconds(m_idleMs));
}

bool LoopbackHttpServer::ArmDeadline(Connection& connection)
{
    const ServerClock::Time deadline = Deadline(connection);
    if (deadline == ServerClock::Time::max()) {
        m_clock.StopTimer(connection.deadline);
        return true;
    }
    if (deadline <= m_clock.Now())
        return false;
    m_clock.StartTimer(connection.deadline, deadline);
    return true;
}

void LoopbackHttpServer::CheckAnswerRate(Connection& connection)
{
    ServerSocket& socket = *connection.socket;
    // What the kernel took while the event loop was busy still counts.
    socket.SendWaiting();
    // Once the whole answer is with the kernel, the idle time ends it.
    if (socket.IsGone() || socket.BytesToWrite() == 0)
        return;
    if (!ArmDeadline(connection))
        Drop(socket);
}

void LoopbackHttpServer::ReadRequest(Connection& connection)
{
    if (!connection.headRead) {
        const int status = ReadHead(connection.received, connection.request, connection.head);
        if (status == 0)
            return;
        if (status != 200) {
            Refuse(connection, connection.request, status);
            return;
        }
        connection.headRead = true;
        connection.pace.Start(m_clock.Now(), m_limits.headTime);
        connection.pace.Add(m_clock.Now(), BodyReceived(connection));
    }
    if (connection.received.size() - connection.head.bodyStart < connection.head.bodyLength)
        return;
    QByteArray& body = connection.received;
    body.remove(0, connection.head.bodyStart);
    body.truncate(static_cast<qsizetype>(connection.head.bodyLength));
    Request request = std::move(connection.request);
    request.body = std::move(body);
    connection.received = QByteArray();
    Reserve(connection, 0);
    connection.answered = true;
    m_clock.StopTimer(connection.deadline);
    Record(request);
    Answer(connection, request);
}

void LoopbackHttpServer::OnInputEnded(std::uint64_t id)
{
    Connection* connection = Find(id);
    if (!connection)
        return;
    if (connection->stalled) {
        connection->socket->Close();
        return;
    }
    // A held request whose client ended its side is dropped after the idle
    // time, unless it is released before: a client that half-closed still
    // reads its answer.
    if (connection->answered) {
        if (IsHeld(id))
            StartIdle(*connection);
        return;
    }
    // The client said all it had to say: its request will never be whole.
    if (connection->received.isEmpty())
        connection->socket->Close();
    else
        Refuse(*connection, connection->request, 400);
}

void LoopbackHttpServer::OnIdle(std::uint64_t id)
{
    Connection* connection = Find(id);
    if (!connection)
        return;
    // A client that stopped reading its answer, or a held request whose
    // client ended its side, ends quietly.
    connection->socket->Close();
}

void LoopbackHttpServer::OnDeadline(std::uint64_t id)
{
    Connection* connection = Find(id);
    if (!connection)
        return;
    if (connection->answered) {
        CheckAnswerRate(*connection);
        return;
    }
    // What came in time and waits in the socket, unread while the event
    // loop was busy, still counts.
    connection->socket->ReadWaiting();
    connection = Find(id);
    if (!connection || connection->answered || ArmDeadline(*connection))
        return;
    // A connection kept for a request that never came ends quietly: a
    // client takes a connection closed while idle for one to open anew,
    // not for a failed request.
    if (connection->received.isEmpty()) {
        connection->socket->Close();
        return;
    }
    Refuse(*connection, connection->request, 408);
    connection->socket->DropWhenWritten();
}

void LoopbackHttpServer::Record(const Request& request)
{
    m_requests.push_back(request);
    if (!m_keepBodies)
        m_requests.back().body = QByteArray();
}

int LoopbackHttpServer::ReadHead(const QByteArray& received, Request& request, Head& head)
{
    // The head ends at its first empty line, whether lines end in CRLF or LF.
    const qsizetype bareEnd = received.indexOf("\n\n");
    const qsizetype crlfEnd = received.indexOf("\n\r\n");
    qsizetype headerEnd = bareEnd;
    qsizetype separator = 2;
    if (crlfEnd >= 0 && (bareEnd < 0 || crlfEnd < bareEnd)) {
        headerEnd = crlfEnd;
        separator = 3;
    }
    if (headerEnd < 0)
        return received.size() > kMaxHeaderBytes ? 431 : 0;
    if (headerEnd > kMaxHeaderBytes)
        return 431;

    const QList<QByteArray> lines = received.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0).toStdString();
    request.path = requestLine.value(1).toStdString();
    if (request.method.empty() || request.path.empty())
        return 400;
    if (!IsServedMethod(request.method))
        return 405;
    qint64 contentLength = 0;
    bool lengthSeen = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "range") {
            request.range = value.toStdString();
        } else if (name == "user-agent") {
            request.userAgent = value.toStdString();
        } else if (name == "content-type") {
            request.contentType = value.toStdString();
        } else if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            const bool digitsOnly
                = std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!ok || !digitsOnly || value.isEmpty() || (lengthSeen && length != contentLength))
                return 400;
            contentLength = length;
            lengthSeen = true;
        } else if (name == "transfer-encoding") {
            // Only bodies of a stated length are read.
            return 400;
        }
    }
    if (contentLength > kMaxBodyBytes)
        return 413;
    head.bodyStart = headerEnd + separator;
    head.bodyLength = contentLength;
    return 200;
}

void LoopbackHttpServer::Refuse(Connection& connection, const Request& request, int status)
{
    connection.answered = true;
    m_clock.StopTimer(connection.deadline);
    connection.received = QByteArray();
    Reserve(connection, 0);
    // Only what reads as a request is one.
    if (!request.method.empty())
        Record(request);
    Log(request, status);
    const QByteArray reason = QByteArray(ReasonPhrase(status)) + "\n";
    const QByteArray allow = status == 405 ? "Allow: GET, HEAD, POST\r\n" : "";
    SendBody(
        connection, AnswerHead(status, allow + LengthHeader(reason.size())), BytesContent(reason), 0, reason.size());
}

LoopbackHttpServer::Content LoopbackHttpServer::BytesContent(QByteArray bytes)
{
    Content content;
    content.size = bytes.size();
    content.read
        = [bytes = std::move(bytes)](std::int64_t offset, std::int64_t count) { return bytes.mid(offset, count); };
    return content;
}

bool LoopbackHttpServer::DiskContent(ServedFile served, Content& content)
{
    if (!served.IsOpen())
        return false;
    auto file = std::make_shared<QFile>();
    if (!file->open(served.Release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return false;
    content.size = file->size();
    content.read = [file](std::int64_t offset, std::int64_t count) {
        file->seek(offset);
        return file->read(count);
    };
    return true;
}

bool LoopbackHttpServer::FindContent(const Request& request, Content& content) const
{
    const std::string& path = request.path;
    if (const auto file = m_files.find(path); file != m_files.end()) {
        content = BytesContent(file->second);
        return true;
    }
    if (const auto file = m_virtualFiles.find(path); file != m_virtualFiles.end()) {
        const ByteAt byteAt = file->second.second;
        content.size = file->second.first;
        content.read = [byteAt](std::int64_t offset, std::int64_t count) {
            QByteArray bytes(count, '\0');
            for (std::int64_t i = 0; i < count; ++i)
                bytes[static_cast<qsizetype>(i)] = byteAt(offset + i);
            return bytes;
        };
        return true;
    }
    for (const auto& [prefix, resolver] : m_resolvers) {
        if (path.compare(0, prefix.size(), prefix) == 0)
            return DiskContent(resolver(request), content);
    }
    if (m_folder.empty() || path.find("..") != std::string::npos)
        return false;
    return DiskContent(ServedFile::Open(m_folder, path.substr(path.front() == '/' ? 1 : 0)), content);
}

int LoopbackHttpServer::Resolve(const Request& request, Fault fault, Content& content) const
{
    if (fault == Fault::NotFound)
        return 404;
    if (fault == Fault::ServerError)
        return 500;
    if (request.method != "POST")
        return FindContent(request, content) ? 200 : 404;
    const auto handler = m_postHandlers.find(request.path);
    if (handler == m_postHandlers.end())
        return 404;
    const Response response = handler->second(request);
    content = BytesContent(response.body);
    return response.status;
}

void LoopbackHttpServer::Answer(Connection& connection, const Request& request)
{
    const auto faultEntry = m_faults.find(request.path);
    AnswerWith(connection, request, faultEntry == m_faults.end() ? Fault::None : faultEntry->second);
}

void LoopbackHttpServer::AnswerWith(Connection& connection, const Request& request, Fault fault)
{
    if (fault == Fault::Hold) {
        m_held.emplace_back(connection.id, request);
        return;
    }
    if (fault == Fault::Stall) {
        Log(request, 0);
        connection.stalled = true;
        if (connection.socket->InputEnded())
            connection.socket->Close();
        return;
    }
    if (fault == Fault::Reset) {
        Log(request, 0);
        connection.socket->Reset();
        return;
    }

    if (const auto raw = m_rawAnswers.find(request.path); raw != m_rawAnswers.end()) {
        // "HTTP/1.1 204 ...": the status follows the version.
        Log(request, raw->second.mid(9, 3).toInt());
        // Streamed as a body is, however large.
        SendBody(connection, {}, BytesContent(raw->second), 0, raw->second.size());
        return;
    }
    if (const auto redirect = m_redirects.find(request.path); redirect != m_redirects.end()) {
        const auto& [status, location] = redirect->second;
        Log(request, status);
        SendBody(connection,
            AnswerHead(status, "Location: " + QByteArray::fromStdString(location) + "\r\n" + LengthHeader(0)), {}, 0,
            0);
        return;
    }
    Content content;
    const int status = Resolve(request, fault, content);
    if (status == 200 && request.method != "POST") {
        SendContent(connection, request, content, fault);
        return;
    }
    Log(request, status);
    if (!content.read)
        content = BytesContent(QByteArray(ReasonPhrase(status)) + "\n");
    SendBody(connection, AnswerHead(status, LengthHeader(content.size)), content, 0, content.size);
}

void LoopbackHttpServer::SendContent(
    Connection& connection, const Request& request, const Content& content, Fault fault)
{
    std::int64_t first = 0;
    std::int64_t last = content.size - 1;
    int status = 200;
    QByteArray headers;
    if (!request.range.empty() && fault != Fault::IgnoreRange) {
        if (!ParseRange(request.range, content.size, first, last)) {
            Log(request, 416);
            SendBody(connection, AnswerHead(416, LengthHeader(0)), {}, 0, 0);
            return;
        }
        status = 206;
        headers += "Content-Range: bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) + "/"
            + QByteArray::number(content.size) + "\r\n";
    }
    Log(request, status);
    const std::int64_t length = last - first + 1;
    if (fault != Fault::NoContentLength)
        headers += LengthHeader(length);
    std::int64_t end = request.method == "HEAD" ? first : last + 1;
    if (fault == Fault::CutShort)
        end = first + length / 2;
    SendBody(connection, AnswerHead(status, headers), content, first, end);
}

void LoopbackHttpServer::SendBody(
    Connection& connection, QByteArray head, const Content& content, std::int64_t from, std::int64_t to)
{
    connection.answered = true;
    connection.pace.Start(m_clock.Now(), m_limits.headTime);
    ArmDeadline(connection);
    connection.content = content;
    connection.next = from;
    connection.end = to;
    connection.socket->Write(head);
    StreamBody(connection.id);
}

void LoopbackHttpServer::Log(const Request& request, int status) const
{
    if (m_log)
        m_log(request, status);
}

void LoopbackHttpServer::StreamBody(std::uint64_t id)
{
    Connection* connection = Find(id);
    if (!connection || !connection->answered)
        return;
    ServerSocket& socket = *connection->socket;
    while (!socket.IsGone() && socket.BytesToWrite() <= kStreamPiece) {
        if (connection->next >= connection->end) {
            connection->content = {};
            socket.CloseWhenWritten();
            // A client that still has not ended its side the idle time
            // after the kernel took all of it is closed.
            if (socket.BytesToWrite() == 0)
                StartIdle(*connection);
            return;
        }
        const std::int64_t count = std::min(kStreamPiece, connection->end - connection->next);
        socket.Write(connection->content.read(connection->next, count));
        connection->next += count;
    }
}

} // namespace ostrel::standin
