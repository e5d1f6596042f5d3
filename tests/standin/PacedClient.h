#pragma once

#include "standin/LoopbackHttpServer.h"
#include "standin/ServerClock.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <vector>

namespace ostrel::test {

// What a paced client sends, and how fast it sends and takes bytes.
struct PacedRequest {
    QByteArray head;
    QByteArray body;
    qint64 bytesPerSecond = 0;
    // The bytes it moves either way at most, then it stops; none for -1.
    qint64 most = -1;
};

// A client on a slow link: it sends its request's head at once, then its
// body, and takes the answer, each at a fixed rate on the server's clock,
// until it has moved its most either way or the server ends the
// connection. Nothing moves by itself: MoveDue moves what is due at the
// clock's time, and the test moves the clock on once it has, so that how
// busy the machine is changes how long that takes, never what moves when.
// The kernels take what they hold of the answer ahead of it, as they would
// on any link.
class PacedClient {
public:
    PacedClient(quint16 port, PacedRequest request, standin::ServerClock clock)
        : m_outgoing(request.head + request.body)
        , m_headSize(request.head.size())
        , m_bytesPerSecond(request.bytesPerSecond)
        , m_most(request.most < 0 ? std::numeric_limits<qint64>::max() : request.most)
        , m_clock(clock)
        , m_start(clock.Now())
        , m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        // Before connecting: the window's scale is agreed then.
        setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
        sockaddr_in server {};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        inet_pton(AF_INET, standin::LoopbackHttpServer::Host(), &server.sin_addr);
        if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
            End();
            return;
        }
        fcntl(m_socket, F_SETFL, fcntl(m_socket, F_GETFL) | O_NONBLOCK);
    }
    ~PacedClient() { End(); }
    PacedClient(const PacedClient&) = delete;
    PacedClient& operator=(const PacedClient&) = delete;

    // Hands the kernel the bytes of the request that are due by the clock's
    // time, and takes those of the answer that are due and have come. True
    // once every byte due went and the server's kernel acknowledged it, and,
    // once the request went whole, every byte of the answer due was taken;
    // or once the connection ended.
    bool MoveDue()
    {
        if (m_ended)
            return true;
        const qint64 due = Due();
        const qint64 outgoingDue = m_headSize + std::min(due, m_outgoing.size() - m_headSize);
        Send(outgoingDue);
        Take(due);
        if (m_ended)
            return true;
        const bool requestWhole = m_handed == m_outgoing.size();
        return m_handed == outgoingDue && Acknowledged() && (!requestWhole || m_taken == due);
    }

    // The server ended the connection and all it sent was taken (or the
    // connection never opened).
    bool Ended() const { return m_ended; }
    // The bytes of the body handed to the kernel so far.
    qint64 Sent() const { return std::max<qint64>(m_handed - m_headSize, 0); }
    // What the server sent, as far as it was taken.
    QByteArray Answer() const
    {
        QByteArray answer;
        answer.reserve(m_taken);
        for (const QByteArray& piece : m_pieces)
            answer += piece;
        return answer;
    }

private:
    // The kernel holds at most this much of the answer for the reader
    // (unset, it sizes the buffer as it likes): were the server's bytes
    // held up on their way, the reader would run out within two seconds of
    // the clock and the step would wait, long before the server could take
    // it for a client that stalled.
    static constexpr int kReceiveBuffer = 64 * 1024;
    static constexpr qsizetype kReadPiece = 64 * 1024;

    // The bytes due either way by the clock's time.
    qint64 Due() const
    {
        using namespace std::chrono;
        const qint64 elapsedUs = duration_cast<microseconds>(m_clock.Now() - m_start).count();
        return std::min(m_most, elapsedUs * m_bytesPerSecond / 1000000);
    }

    // Hands the kernel the outgoing bytes up to `end`, as far as it takes
    // them; what it refuses goes later.
    void Send(qint64 end)
    {
        while (m_handed < end) {
            const ssize_t count = ::send(m_socket, m_outgoing.constData() + m_handed, end - m_handed, MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return;
            m_handed += count;
        }
    }

    // Takes the answer's bytes that have come, up to `due` in all; the end
    // of the connection once all it brought was taken.
    void Take(qint64 due)
    {
        while (m_taken < due) {
            const ssize_t count = ::recv(m_socket, m_piece.data(), std::min<qint64>(due - m_taken, m_piece.size()), 0);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (count <= 0) {
                End();
                return;
            }
            m_taken += count;
            // Kept in pieces, as a large answer grown in place is copied
            // anew at each doubling.
            m_pieces.push_back(m_piece.left(count));
        }
    }

    // The server's kernel has every byte handed over, or takes no more.
    bool Acknowledged() const
    {
        int unacknowledged = 0;
        if (ioctl(m_socket, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0)
            return true;
        pollfd connection { m_socket, 0, 0 };
        return ::poll(&connection, 1, 0) == 1 && (connection.revents & (POLLERR | POLLHUP)) != 0;
    }

    void End()
    {
        m_ended = true;
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

    QByteArray m_outgoing;
    qint64 m_headSize;
    qint64 m_bytesPerSecond;
    qint64 m_most;
    standin::ServerClock m_clock;
    standin::ServerClock::Time m_start;
    int m_socket;
    qint64 m_handed = 0;
    // What each read takes at most, kept for every read.
    QByteArray m_piece { kReadPiece, Qt::Uninitialized };
    std::vector<QByteArray> m_pieces;
    qint64 m_taken = 0;
    bool m_ended = false;
};

} // namespace ostrel::test
