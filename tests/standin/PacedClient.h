#pragma once

#include "standin/LoopbackHttpServer.h"
#include "standin/ServerClock.h"
#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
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
// body, and takes the answer, each at a fixed rate on a clock (the server's,
// which a test runs faster), until it has moved its most either way or the
// server closes the connection. The kernel takes what it holds of the
// answer ahead of it, as it would on any link.
class PacedClient {
public:
    PacedClient(quint16 port, PacedRequest request, const standin::ServerClock& clock)
        : m_request(std::move(request))
        , m_most(m_request.most < 0 ? std::numeric_limits<qint64>::max() : m_request.most)
        , m_clock(clock)
    {
        m_socket.setReadBufferSize(kReadBuffer);
        QObject::connect(&m_socket, &QTcpSocket::connected, [this] {
            m_start = m_clock.Now();
            m_socket.write(m_request.head);
            m_pacing.start(kTickMs);
        });
        QObject::connect(&m_pacing, &QTimer::timeout, [this] { Pace(); });
        m_socket.connectToHost(standin::LoopbackHttpServer::Host(), port);
    }

    // The server closed the connection and all it sent was taken.
    bool Ended() const
    {
        return m_socket.state() == QAbstractSocket::UnconnectedState && m_socket.bytesAvailable() == 0;
    }
    // The bytes of the body written so far.
    qint64 Sent() const { return m_sent; }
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
    static constexpr int kTickMs = 10;
    static constexpr qint64 kReadBuffer = 64 * 1024;

    void Pace()
    {
        using namespace std::chrono;
        const qint64 elapsedUs = duration_cast<microseconds>(m_clock.Now() - m_start).count();
        const qint64 allowed = std::min(m_most, elapsedUs * m_request.bytesPerSecond / 1000000);
        const QByteArray& body = m_request.body;
        if (m_socket.state() == QAbstractSocket::ConnectedState && m_sent < body.size() && m_sent < allowed) {
            const qint64 count = std::min<qint64>(allowed - m_sent, body.size() - m_sent);
            m_socket.write(body.constData() + m_sent, count);
            m_sent += count;
        }
        // Kept in pieces, as a large answer grown in place is copied anew
        // at each doubling.
        const qint64 readable = std::min(allowed - m_taken, m_socket.bytesAvailable());
        if (readable > 0) {
            m_pieces.push_back(m_socket.read(readable));
            m_taken += m_pieces.back().size();
        }
        if (Ended())
            m_pacing.stop();
    }

    QTcpSocket m_socket;
    PacedRequest m_request;
    qint64 m_most;
    standin::ServerClock m_clock;
    standin::ServerClock::Time m_start;
    qint64 m_sent = 0;
    std::vector<QByteArray> m_pieces;
    qint64 m_taken = 0;
    QTimer m_pacing;
};

// A paced client on a thread of its own, as a program of its own would be:
// what the thread of the server does never holds it up.
class PacedClientThread {
public:
    PacedClientThread(quint16 port, PacedRequest request, const standin::ServerClock& clock)
        : m_thread(QThread::create([this, port, request = std::move(request), clock] {
            const PacedClient client(port, request, clock);
            WaitUntil([&] { return client.Ended() || m_stopping; }, kMostMs);
            m_sent = client.Sent();
            m_answer = client.Answer();
            m_finished = true;
        }))
    {
        m_thread->start();
    }
    ~PacedClientThread() { Stop(); }
    PacedClientThread(const PacedClientThread&) = delete;
    PacedClientThread& operator=(const PacedClientThread&) = delete;

    // The client ended, or was stopped: its outcome may be read.
    bool Finished() const { return m_finished; }
    // Stops the client where it stands.
    void Stop()
    {
        m_stopping = true;
        m_thread->wait();
    }
    qint64 Sent() const { return m_sent; }
    const QByteArray& Answer() const { return m_answer; }

private:
    // The real time a client runs at most.
    static constexpr int kMostMs = 90000;

    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_finished = false;
    qint64 m_sent = 0;
    QByteArray m_answer;
    std::unique_ptr<QThread> m_thread;
};

} // namespace ostrel::test
