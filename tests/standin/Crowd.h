#pragma once

#include "standin/LoopbackHttpServer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace ostrel::test {

// How long a crowd goes on: the connections each member opens at most, and
// the real time.
struct CrowdPersistence {
    int mostOpenedEach = 1000;
    qint64 lifetimeMs = 20000;
};
// A crowd that goes on until it goes.
inline constexpr CrowdPersistence kCrowdUntilItGoes { std::numeric_limits<int>::max(),
    std::numeric_limits<qint64>::max() };

// Clients of one local process that hold the stand-in's connections: each
// opens a connection, sends its request (none for an idle crowd) and takes
// a little of the answer now and then, and opens another connection as soon
// as its last one is closed, until the crowd goes or its persistence ends.
class Crowd {
public:
    static constexpr int kMembers = 64;

    Crowd(quint16 port, QByteArray request, CrowdPersistence persistence = {})
        : m_port(port)
        , m_request(std::move(request))
        , m_persistence(persistence)
    {
        m_age.start();
        for (int i = 0; i < kMembers; ++i) {
            m_members.push_back(std::make_unique<Member>());
            Member& member = *m_members.back();
            member.socket.setReadBufferSize(kPiece);
            QObject::connect(&member.socket, &QTcpSocket::connected, [this, &member] {
                ++m_connected;
                // The kernel holds no more for it than it would read.
                member.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kPiece);
                member.socket.write(m_request);
            });
            QObject::connect(
                &member.socket, &QTcpSocket::stateChanged, &member.socket,
                [this, &member](QAbstractSocket::SocketState state) {
                    if (state == QAbstractSocket::UnconnectedState)
                        Open(member);
                },
                Qt::QueuedConnection);
            Open(member);
        }
        QObject::connect(&m_reading, &QTimer::timeout, [this] {
            for (const auto& member : m_members)
                member->taken += member->socket.read(kPiece).size();
        });
        m_reading.start(100);
    }

    // Connections that opened so far.
    int Connected() const { return m_connected; }
    // Members that took some of an answer.
    int Taking() const
    {
        return static_cast<int>(
            std::count_if(m_members.begin(), m_members.end(), [](const auto& member) { return member->taken > 0; }));
    }

private:
    static constexpr qint64 kPiece = 16 * 1024;

    struct Member {
        QTcpSocket socket;
        int opened = 0;
        qint64 taken = 0;
    };

    void Open(Member& member)
    {
        if (member.opened >= m_persistence.mostOpenedEach || m_age.elapsed() > m_persistence.lifetimeMs
            || member.socket.state() != QAbstractSocket::UnconnectedState)
            return;
        ++member.opened;
        member.socket.connectToHost(LoopbackHttpServer::Host(), m_port);
    }

    quint16 m_port;
    QByteArray m_request;
    CrowdPersistence m_persistence;
    QElapsedTimer m_age;
    int m_connected = 0;
    std::vector<std::unique_ptr<Member>> m_members;
    QTimer m_reading;
};

} // namespace ostrel::test
