#include "standin/ServerSocket.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ostrel::standin {

namespace {

constexpr qsizetype kReadPiece = 64 * 1024;
// Read at once from one notification, so that one client cannot hold the
// event loop.
constexpr qsizetype kMostReadAtOnce = 1024 * 1024;
// What the kernel holds of an answer for a client: enough for full speed
// over the loopback, and no more for a client that reads slowly or not at
// all (the kernel would grow it to megabytes for each).
constexpr int kKernelSendBuffer = 256 * 1024;

} // namespace

ServerSocket::ServerSocket(qintptr descriptor, QObject* parent)
    : QObject(parent)
    , m_descriptor(static_cast<int>(descriptor))
    , m_readNotifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
    , m_writeNotifier(new QSocketNotifier(descriptor, QSocketNotifier::Write, this))
{
    fcntl(m_descriptor, F_SETFL, fcntl(m_descriptor, F_GETFL) | O_NONBLOCK);
    setsockopt(m_descriptor, SOL_SOCKET, SO_SNDBUF, &kKernelSendBuffer, sizeof kKernelSendBuffer);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &ServerSocket::OnReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &ServerSocket::OnWritable);
}

ServerSocket::~ServerSocket()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void ServerSocket::OnReadable()
{
    QByteArray bytes;
    while (bytes.size() < kMostReadAtOnce) {
        const qsizetype at = bytes.size();
        bytes.resize(at + kReadPiece);
        const ssize_t count = ::recv(m_descriptor, bytes.data() + at, kReadPiece, 0);
        bytes.resize(at + std::max<ssize_t>(count, 0));
        if (count > 0) {
            m_lastActivity = std::chrono::steady_clock::now();
            continue;
        }
        if (count == 0) {
            m_inputEnded = true;
            m_readNotifier->setEnabled(false);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Close();
            return;
        }
        break;
    }
    if (!bytes.isEmpty())
        emit received(bytes);
    if (m_inputEnded && !IsGone()) {
        emit inputEnded();
        // A closing socket waited for this.
        if (m_closing && BytesToWrite() == 0)
            Close();
    }
}

void ServerSocket::ReadWaiting()
{
    if (!IsGone() && !m_inputEnded)
        OnReadable();
}

void ServerSocket::SendWaiting()
{
    if (!IsGone() && BytesToWrite() > 0)
        OnWritable();
}

void ServerSocket::Write(const QByteArray& bytes)
{
    if (IsGone() || m_closing)
        return;
    if (!bytes.isEmpty()) {
        m_pending.push_back(bytes);
        m_pendingBytes += bytes.size();
    }
    m_writeNotifier->setEnabled(true);
}

void ServerSocket::Flush()
{
    while (!m_pending.empty()) {
        const QByteArray& first = m_pending.front();
        const ssize_t count
            = ::send(m_descriptor, first.constData() + m_sentOfFirst, first.size() - m_sentOfFirst, MSG_NOSIGNAL);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Close();
            return;
        }
        m_sentOfFirst += count;
        m_pendingBytes -= count;
        m_sentInAll += count;
        m_lastActivity = std::chrono::steady_clock::now();
        if (m_sentOfFirst == first.size()) {
            m_pending.pop_front();
            m_sentOfFirst = 0;
        }
    }
}

void ServerSocket::OnWritable()
{
    const qint64 sentBefore = m_sentInAll;
    Flush();
    if (m_sentInAll > sentBefore)
        emit sent(m_sentInAll - sentBefore);
    if (IsGone() || BytesToWrite() > 0)
        return;
    m_writeNotifier->setEnabled(false);
    if (m_closing) {
        // The answer is whole: the client sees its end, and the descriptor
        // closes once the client has ended its side too, or at once when
        // the client is dropped.
        ::shutdown(m_descriptor, SHUT_WR);
        if (m_inputEnded || m_dropping) {
            Close();
            return;
        }
    }
    emit drained();
}

void ServerSocket::CloseWhenWritten()
{
    if (IsGone() || m_closing)
        return;
    m_closing = true;
    m_writeNotifier->setEnabled(true);
}

void ServerSocket::DropWhenWritten()
{
    if (IsGone())
        return;
    m_dropping = true;
    m_closing = true;
    m_writeNotifier->setEnabled(true);
}

void ServerSocket::Reset()
{
    if (IsGone())
        return;
    const linger resetOnClose { 1, 0 };
    setsockopt(m_descriptor, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
    Close();
}

void ServerSocket::Close()
{
    if (IsGone())
        return;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    ::close(m_descriptor);
    m_descriptor = -1;
    m_pending.clear();
    m_sentOfFirst = 0;
    m_pendingBytes = 0;
    emit gone();
}

} // namespace ostrel::standin
