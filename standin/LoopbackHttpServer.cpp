#include "standin/LoopbackHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace ostrel::standin {

namespace {

constexpr std::int64_t kStreamPiece = 64 * 1024;

const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 413:
        return "Content Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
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

QByteArray StatusHead(int status, std::int64_t contentLength)
{
    return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + " " + ReasonPhrase(status)
        + "\r\nContent-Length: " + QByteArray::number(contentLength) + "\r\nConnection: close\r\n\r\n";
}

} // namespace

struct LoopbackHttpServer::Content {
    std::int64_t size = 0;
    std::function<QByteArray(std::int64_t offset, std::int64_t count)> read;
};

struct LoopbackHttpServer::Connection {
    QByteArray received;
    bool answered = false;
    Content content;
    std::int64_t next = 0; // next body byte to send
    std::int64_t end = 0; // one past the last body byte to send
};

LoopbackHttpServer::LoopbackHttpServer(quint16 port)
    : m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::OnNewConnection);
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        m_listenError
            = "cannot listen on 127.0.0.1 port " + std::to_string(port) + ": " + m_server->errorString().toStdString();
    }
}

bool LoopbackHttpServer::IsListening() const
{
    return m_server->isListening();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    for (auto& [socket, connection] : m_connections) {
        socket->disconnect(this);
        socket->abort();
    }
}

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

void LoopbackHttpServer::AddRedirect(const std::string& path, const std::string& location)
{
    m_redirects[path] = location;
}

void LoopbackHttpServer::SetFault(const std::string& path, Fault fault)
{
    m_faults[path] = fault;
}

void LoopbackHttpServer::ReleaseHeld(const std::string& path)
{
    std::vector<std::pair<QPointer<QTcpSocket>, Request>> released;
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (path.empty() || held->second.path == path) {
            released.push_back(std::move(*held));
            held = m_held.erase(held);
        } else {
            ++held;
        }
    }
    for (const auto& [socket, request] : released) {
        if (!socket || !m_connections.count(socket.data()))
            continue;
        const auto faultEntry = m_faults.find(request.path);
        const Fault fault = faultEntry == m_faults.end() ? Fault::None : faultEntry->second;
        AnswerWith(socket.data(), request, fault == Fault::Hold ? Fault::None : fault);
    }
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

void LoopbackHttpServer::OnNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_connections[socket] = std::make_unique<Connection>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { StreamBody(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.erase(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::OnReadyRead(QTcpSocket* socket)
{
    Connection& connection = *m_connections.at(socket);
    if (connection.answered) {
        // Whatever comes after the request is not read.
        socket->readAll();
        return;
    }
    connection.received += socket->readAll();
    Request request;
    const int status = ReadRequest(connection.received, request);
    if (status == 0)
        return;
    connection.answered = true;
    connection.received.clear();
    m_requests.push_back(request);
    if (status == 200) {
        Answer(socket, request);
        return;
    }
    Log(request, status);
    connection.content = BytesContent(QByteArray(ReasonPhrase(status)) + "\n");
    connection.next = 0;
    connection.end = connection.content.size;
    socket->write(StatusHead(status, connection.content.size));
    StreamBody(socket);
}

int LoopbackHttpServer::ReadRequest(const QByteArray& received, Request& request)
{
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return received.size() > kMaxHeaderBytes ? 431 : 0;
    if (headerEnd > kMaxHeaderBytes)
        return 431;

    const QList<QByteArray> lines = received.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0).toStdString();
    request.path = requestLine.value(1).toStdString();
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
    if (request.method.empty() || request.path.empty())
        return 400;
    if (contentLength > kMaxBodyBytes)
        return 413;
    if (received.size() - (headerEnd + 4) < contentLength)
        return 0;
    request.body = received.mid(headerEnd + 4, contentLength);
    return 200;
}

LoopbackHttpServer::Content LoopbackHttpServer::BytesContent(QByteArray bytes)
{
    Content content;
    content.size = bytes.size();
    content.read
        = [bytes = std::move(bytes)](std::int64_t offset, std::int64_t count) { return bytes.mid(offset, count); };
    return content;
}

bool LoopbackHttpServer::DiskContent(const std::string& fileName, Content& content)
{
    auto file = std::make_shared<QFile>(QString::fromStdString(fileName));
    if (!file->open(QIODevice::ReadOnly))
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
        if (path.compare(0, prefix.size(), prefix) == 0) {
            const std::string fileName = resolver(request);
            return !fileName.empty() && DiskContent(fileName, content);
        }
    }
    if (m_folder.empty() || path.find("..") != std::string::npos)
        return false;
    return DiskContent(m_folder + path, content);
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

void LoopbackHttpServer::Answer(QTcpSocket* socket, const Request& request)
{
    const auto faultEntry = m_faults.find(request.path);
    AnswerWith(socket, request, faultEntry == m_faults.end() ? Fault::None : faultEntry->second);
}

void LoopbackHttpServer::AnswerWith(QTcpSocket* socket, const Request& request, Fault fault)
{
    if (fault == Fault::Hold) {
        m_held.emplace_back(socket, request);
        return;
    }
    if (fault == Fault::Stall) {
        Log(request, 0);
        return;
    }
    if (fault == Fault::Reset) {
        Log(request, 0);
        const linger resetOnClose { 1, 0 };
        setsockopt(
            static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
        socket->abort();
        return;
    }

    const auto redirect = m_redirects.find(request.path);
    if (redirect != m_redirects.end() && request.method != "POST") {
        Log(request, 302);
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + QByteArray::fromStdString(redirect->second)
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    Content content;
    const int status = Resolve(request, fault, content);
    if (status == 200 && request.method != "POST") {
        SendContent(socket, request, content, fault);
        return;
    }
    Log(request, status);
    if (!content.read)
        content = BytesContent(QByteArray(ReasonPhrase(status)) + "\n");
    Connection& connection = *m_connections.at(socket);
    connection.content = content;
    connection.next = 0;
    connection.end = content.size;
    socket->write(StatusHead(status, content.size));
    StreamBody(socket);
}

void LoopbackHttpServer::SendContent(QTcpSocket* socket, const Request& request, const Content& content, Fault fault)
{
    Connection& connection = *m_connections.at(socket);
    std::int64_t first = 0;
    std::int64_t last = content.size - 1;
    int status = 200;
    QByteArray headers;
    if (!request.range.empty() && fault != Fault::IgnoreRange) {
        if (!ParseRange(request.range, content.size, first, last)) {
            Log(request, 416);
            socket->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        status = 206;
        headers += "Content-Range: bytes " + QByteArray::number(first) + "-" + QByteArray::number(last) + "/"
            + QByteArray::number(content.size) + "\r\n";
    }
    Log(request, status);
    const std::int64_t length = last - first + 1;
    if (fault != Fault::NoContentLength)
        headers += "Content-Length: " + QByteArray::number(length) + "\r\n";
    socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(status) + " " + ReasonPhrase(status) + "\r\n" + headers
        + "Connection: close\r\n\r\n");

    connection.content = content;
    connection.next = first;
    connection.end = request.method == "HEAD" ? first : last + 1;
    if (fault == Fault::CutShort)
        connection.end = first + length / 2;
    StreamBody(socket);
}

void LoopbackHttpServer::Log(const Request& request, int status) const
{
    if (m_log)
        m_log(request, status);
}

void LoopbackHttpServer::StreamBody(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || !found->second->answered)
        return;
    Connection& connection = *found->second;
    if (socket->bytesToWrite() > kStreamPiece)
        return;
    if (connection.next >= connection.end) {
        if (socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
        return;
    }
    const std::int64_t count = std::min(kStreamPiece, connection.end - connection.next);
    socket->write(connection.content.read(connection.next, count));
    connection.next += count;
}

} // namespace ostrel::standin
