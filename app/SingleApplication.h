#pragma once

#include "app/SingleInstanceBlock.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QSharedMemory;
class QTimer;

// The single-instance guard of the application object that exists: finds
// out, when constructed, whether another instance of the program runs for
// the same identity (program, version, path, user and application data) and
// becomes the primary or a secondary. Instances meet in a shared-memory
// block named after the identity; the primary listens on a local server of
// the same name, and a secondary can send it one message over a local
// socket, which the primary emits as receivedMessage.
//
// Every frame on the socket is an 8-byte big-endian length followed by the
// body, each part answered with one byte "\n". A client first announces
// itself (block name, connection type, instance number, CRC-16); a
// secondary's message follows. The primary closes a connection whose frame
// is too long or whose announcement names another block or fails its check.
//
// A block that stays damaged for 5 s is initialised again. A primary that
// is gone, such as one that was killed, is replaced by this instance: its
// process no longer exists or, by its start time, is another process under
// the same id; for a block without start time, from an older build, also
// when its server refuses a connection. A running primary keeps its place
// even when its socket file was removed: it listens again.
//
// Failing to create, attach or lock the block ends the process with code 1.
class SingleApplicationPrivate : public QObject {
    Q_OBJECT
public:
    // Connection types of the announcement.
    enum ConnectionType : std::int8_t {
        kNewInstance = 1, // will exit after announcing itself
        kSecondaryInstance = 2,
        kSendMessage = 3,
    };
    static constexpr qint64 kMaxAnnouncementBytes = 4 * 1024;
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;

    // Runs the guard with options of SingleInstance::Option. Without
    // allowSecondary a second instance announces itself and ends the
    // process with code 0. A non-empty user-data string joins the identity.
    SingleApplicationPrivate(bool allowSecondary, std::uint32_t options, int timeoutMs, const QString& userData);
    // The primary leaves the block without a primary and removes its socket
    // file; a secondary, or a primary replaced meanwhile, leaves both alone.
    ~SingleApplicationPrivate() override;

    SingleApplicationPrivate(const SingleApplicationPrivate&) = delete;
    SingleApplicationPrivate& operator=(const SingleApplicationPrivate&) = delete;

    bool IsPrimary() const { return m_server != nullptr; }
    // 0 in the primary, 1 for the first secondary, and so on.
    std::uint32_t InstanceId() const { return m_instanceId; }
    const QString& BlockName() const { return m_blockName; }

    // Sends one message to the primary; true when it acknowledged the whole
    // message within the time. False at once on the primary.
    bool SendToPrimary(const QByteArray& message, int timeoutMs);

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, QByteArray message);

private:
    // What the primary knows of one client.
    struct Connection {
        enum Stage : std::uint8_t {
            kAnnouncementHeader,
            kAnnouncementBody,
            kMessageHeader,
            kMessageBody,
            kClosed,
        };
        qint64 length = 0;
        std::uint32_t instanceId = 0;
        Stage stage = kAnnouncementHeader;
    };

    SingleInstance::Identity IdentityOfThisProcess() const;
    SingleInstanceBlock Block() const;
    [[noreturn]] void Fail(const char* message) const;
    void Unlock(const char* failureMessage);
    // True when the block's primary no longer runs, as said above.
    bool PrimaryIsGone(const SingleInstanceBlock& block, int timeoutMs) const;
    // True when the block names this process as the primary.
    bool IsBlockPrimary(const SingleInstanceBlock& block) const;
    void StartPrimary(SingleInstanceBlock& block);
    // False, with a warning, when it cannot.
    bool Listen();
    // Listens again when the socket file has gone and this process is still
    // the primary; stops watching when it is not or cannot listen.
    void KeepSocketFile();
    void StartSecondary(SingleInstanceBlock& block);

    bool ConnectToPrimary(int timeoutMs, ConnectionType type);
    QByteArray Announcement(ConnectionType type) const;
    bool ParseAnnouncement(const QByteArray& body, ConnectionType& type, std::uint32_t& instanceId) const;

    void slotConnectionEstablished();
    // Handles every complete frame the client has sent.
    void slotDataAvailable(QLocalSocket* socket);
    void CloseConnection(QLocalSocket* socket, Connection& connection);

    QSharedMemory* m_memory = nullptr;
    QLocalSocket* m_socket = nullptr;
    QLocalServer* m_server = nullptr;
    QTimer* m_socketWatch = nullptr;
    QString m_socketFile;
    std::uint64_t m_startTime = 0;
    std::uint32_t m_instanceId = 0;
    QString m_blockName;
    std::uint32_t m_options = 0;
    std::map<QLocalSocket*, Connection> m_connections;
    QStringList m_applicationData;
};

// The program's application object, guarded against a second instance from
// its construction on.
class SingleApplication : public QGuiApplication {
    Q_OBJECT
public:
    SingleApplication(
        int& argc, char** argv, bool allowSecondary, std::uint32_t options, int timeoutMs, const QString& userData);
    ~SingleApplication() override;

    bool isSecondaryInstance() const { return !m_guard->IsPrimary(); }
    std::uint32_t instanceId() const { return m_guard->InstanceId(); }
    bool sendToPrimary(const QByteArray& message, int timeoutMs) { return m_guard->SendToPrimary(message, timeoutMs); }

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, QByteArray message);

private:
    std::unique_ptr<SingleApplicationPrivate> m_guard;
};
