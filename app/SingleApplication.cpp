/*
 * Lets the processes of one program agree on a primary and pass it messages. The constructor
 * settles the roles through the shared block: it waits for a valid block, drops a primary that has
 * gone, then becomes the primary, registers as a secondary, or announces itself and exits. The
 * primary then works from the event loop, where a client's entry in m_connections holds the stage
 * saying which part of a frame comes next. Clients block in WriteAcknowledged until the primary
 * answers or the time runs out.
 */
#include "app/SingleApplication.h"

#include "platform/Processes.h"
#include "platform/Version.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSharedMemory>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The stream format of frames and announcements.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_5_6;
constexpr qint64 kHeaderBytes = 8;
constexpr int kInconsistentBlockMs = 5000;
// Shorter than a time-out of connecting, so that a start meeting a removed
// socket file still reaches the primary.
constexpr int kSocketWatchMs = 500;
const char kAcknowledgement = '\n';

// Pauses for 8 to 17 ms, since bounded(10) gives 0 to 9, so that processes started together do not
// keep retrying in step.
void RandomSleep()
{
    QThread::msleep(8 + QRandomGenerator::global()->bounded(10));
}

// Stops at 0 because Qt's wait functions take -1 as no limit: with 1000 ms allowed and 1200 ms
// gone the result is 0, not -200.
int TimeLeft(const QElapsedTimer& timer, int timeoutMs)
{
    return static_cast<int>(std::max<qint64>(0, timeoutMs - timer.elapsed()));
}

// Sent at once: the peer may be waiting for it while this process goes on
// with a long task.
void Acknowledge(QLocalSocket& socket)
{
    socket.write(&kAcknowledgement, 1);
    socket.flush();
}

bool WaitForAcknowledgement(QLocalSocket& socket, const QElapsedTimer& timer, int timeoutMs)
{
    // The byte may already be buffered, and waitForReadyRead would then wait for further data that
    // does not come.
    if (socket.bytesAvailable() < 1) {
        const int left = TimeLeft(timer, timeoutMs);
        if (left <= 0 || !socket.waitForReadyRead(left))
            return false;
    }
    return socket.read(1).size() == 1;
}

// Writes the body's length, then the body, each answered by the peer.
bool WriteAcknowledged(QLocalSocket& socket, const QByteArray& body, const QElapsedTimer& timer, int timeoutMs)
{
    QByteArray header;
    QDataStream stream(&header, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << static_cast<qint64>(body.size());
    socket.write(header);
    socket.flush();
    // A primary that refuses the length closes the connection, so this wait fails and the body is
    // not sent. An empty body still takes both answers.
    if (!WaitForAcknowledgement(socket, timer, timeoutMs))
        return false;
    socket.write(body);
    socket.flush();
    return WaitForAcknowledgement(socket, timer, timeoutMs);
}

} // namespace

SingleApplicationPrivate::SingleApplicationPrivate(
    bool allowSecondary, std::uint32_t options, int timeoutMs, const QString& userData)
    : m_options(options)
{
    if (!userData.isEmpty())
        m_applicationData.append(userData);
    m_blockName = SingleInstance::BlockName(IdentityOfThisProcess(), m_options);
    RandomSleep();

    m_memory = new QSharedMemory(m_blockName, this);
    // Another process can attach before the creator has the lock and find the block not yet filled
    // in; the validity loop below covers that.
    if (m_memory->create(SingleInstanceBlock::kSize, QSharedMemory::ReadWrite)) {
        if (!m_memory->lock())
            Fail("SingleApplication: Unable to lock memory block after create.");
        Block().Initialise();
    } else if (m_memory->error() != QSharedMemory::AlreadyExists) {
        Fail("SingleApplication: Unable to create block.");
    } else {
        if (!m_memory->attach(QSharedMemory::ReadWrite))
            Fail("SingleApplication: Unable to attach to shared memory block.");
        if (!m_memory->lock())
            Fail("SingleApplication: Unable to lock memory block after attach.");
    }

    QElapsedTimer timer;
    timer.start();
    // The lock is held whenever the block is read and given up only for the sleep, so that a
    // process still about to initialise the block can get in.
    while (!Block().IsValid()) {
        if (timer.elapsed() > kInconsistentBlockMs) {
            qWarning("SingleApplication: Shared memory block has been in an inconsistent state from more than 5s. "
                     "Assuming primary instance failure.");
            Block().Initialise();
            break;
        }
        Unlock("SingleApplication: Unable to unlock memory for random wait.");
        RandomSleep();
        if (!m_memory->lock())
            Fail("SingleApplication: Unable to lock memory after random wait.");
    }

    SingleInstanceBlock block = Block();
    // Tested under the lock, so that two starting instances cannot both find the primary gone and
    // both take over.
    if (block.HasPrimary() && PrimaryIsGone(block, timeoutMs)) {
        qWarning("SingleApplication: The primary instance (process %lld) has gone; this one takes its place.",
            static_cast<long long>(block.PrimaryProcessId()));
        block.Initialise();
    }
    if (!block.HasPrimary()) {
        StartPrimary(block);
        Unlock("SingleApplication: Unable to unlock memory after primary start.");
        return;
    }
    if (!allowSecondary) {
        // Released before connecting, because a primary whose socket file has gone needs this lock
        // in KeepSocketFile before it can be reached.
        Unlock("SingleApplication: Unable to unlock memory at end of execution.");
        ConnectToPrimary(timeoutMs, kNewInstance);
        std::exit(0);
    }
    // The number has to be assigned first, as the announcement carries it.
    StartSecondary(block);
    if (m_options & SingleInstance::kNotifySecondaryStart)
        ConnectToPrimary(timeoutMs, kSecondaryInstance);
    Unlock("SingleApplication: Unable to unlock memory after secondary start.");
}

SingleApplicationPrivate::~SingleApplicationPrivate()
{
    delete m_socket;
    m_socket = nullptr;
    if (!m_memory->lock())
        return;
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
        if (SingleInstanceBlock block = Block(); IsBlockPrimary(block)) {
            // Closing the server does not remove this file, because Listen renamed it. Removing it
            // and clearing the block under one lock keeps a new primary from losing a file it has
            // just put there.
            QFile::remove(m_socketFile);
            block.ClearPrimary();
        }
    }
    Unlock("SingleApplication: Unable to unlock memory at end of execution.");
}

SingleInstance::Identity SingleApplicationPrivate::IdentityOfThisProcess() const
{
    SingleInstance::Identity identity;
    identity.applicationName = QCoreApplication::applicationName();
    identity.organizationName = QCoreApplication::organizationName();
    identity.organizationDomain = QCoreApplication::organizationDomain();
    identity.applicationData = m_applicationData;
    identity.version = QString::fromLatin1(kProgramVersion);
    identity.programPath = QCoreApplication::applicationFilePath();
    identity.userName = SingleInstance::CurrentUserName();
    return identity;
}

// The result is a view, not a copy: changes made through it go straight to the shared memory, so
// the lock must be held.
SingleInstanceBlock SingleApplicationPrivate::Block() const
{
    return SingleInstanceBlock(m_memory->data());
}

void SingleApplicationPrivate::Fail(const char* message) const
{
    qCritical("%s", message);
    qCritical("SingleApplication: %d %s", static_cast<int>(m_memory->error()), qPrintable(m_memory->errorString()));
    std::exit(1);
}

void SingleApplicationPrivate::Unlock(const char* failureMessage)
{
    if (!m_memory->unlock())
        qDebug("%s %s", failureMessage, qPrintable(m_memory->errorString()));
}

// Asks whether the process exists, then whether it is the same one, and probes the server only if
// a start time is unknown. With process 4321 and start time 900 in the block, a process 4321 that
// started at 1500 is another one, so the primary has gone.
bool SingleApplicationPrivate::PrimaryIsGone(const SingleInstanceBlock& block, int timeoutMs) const
{
    const std::int64_t processId = block.PrimaryProcessId();
    if (processId > 0 && ProcessHasEnded(processId))
        return true;
    // A running process that took the place keeps it, answering or not.
    if (const std::uint64_t startTime = block.PrimaryStartTime(); startTime != 0) {
        if (const std::uint64_t current = ProcessStartTime(processId); current != 0)
            return current != startTime;
    }
    QLocalSocket probe;
    probe.connectToServer(m_blockName);
    if (probe.state() == QLocalSocket::ConnectedState || probe.waitForConnected(timeoutMs)) {
        probe.abort();
        return false;
    }
    // A time-out does not count as gone, since a busy primary may merely be slow to accept.
    return probe.error() == QLocalSocket::ConnectionRefusedError || probe.error() == QLocalSocket::ServerNotFoundError;
}

bool SingleApplicationPrivate::IsBlockPrimary(const SingleInstanceBlock& block) const
{
    return block.HasPrimary() && block.PrimaryProcessId() == getpid() && block.PrimaryStartTime() == m_startTime;
}

void SingleApplicationPrivate::StartPrimary(SingleInstanceBlock& block)
{
    m_startTime = ProcessStartTime(getpid());
    block.SetPrimary(getpid(), m_startTime, SingleInstance::CurrentUserName().toUtf8());
    m_instanceId = 0;
    // Where a local socket of a plain name lies.
    m_socketFile = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + m_blockName;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(
        m_options & SingleInstance::kPerUser ? QLocalServer::UserAccessOption : QLocalServer::WorldAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplicationPrivate::slotConnectionEstablished);
    m_socketWatch = new QTimer(this);
    connect(m_socketWatch, &QTimer::timeout, this, &SingleApplicationPrivate::KeepSocketFile);
    if (Listen())
        m_socketWatch->start(kSocketWatchMs);
}

// The server listens under a name of this process's own, and its socket
// file is then moved to the block's name, in place of a stale one. Closing
// the server removes the file of its own name only: never the file of
// another primary under the block's name.
bool SingleApplicationPrivate::Listen()
{
    const QString ownName = QStringLiteral("%1-%2").arg(m_blockName).arg(getpid());
    // On a repeated call the server is still listening, and listen would refuse; closing it first
    // makes the call repeatable.
    m_server->close();
    QLocalServer::removeServer(ownName);
    if (!m_server->listen(ownName)) {
        qWarning("SingleApplication: Unable to listen for other instances: %s", qPrintable(m_server->errorString()));
        return false;
    }
    if (std::rename(
            QFile::encodeName(m_server->fullServerName()).constData(), QFile::encodeName(m_socketFile).constData())
        != 0) {
        qWarning("SingleApplication: Unable to listen for other instances: %s", std::strerror(errno));
        return false;
    }
    return true;
}

void SingleApplicationPrivate::KeepSocketFile()
{
    if (QFile::exists(m_socketFile) || !m_memory->lock())
        return;
    // Listen runs only if the block still names this process; otherwise it would overwrite the
    // file of the primary that replaced it.
    if (!IsBlockPrimary(Block()) || !Listen())
        m_socketWatch->stop();
    Unlock("SingleApplication: Unable to unlock memory after listening again.");
}

void SingleApplicationPrivate::StartSecondary(SingleInstanceBlock& block)
{
    m_instanceId = block.AddSecondary();
}

bool SingleApplicationPrivate::ConnectToPrimary(int timeoutMs, ConnectionType type)
{
    QElapsedTimer timer;
    timer.start();
    // An open connection is reused without a second announcement, since the primary expects one
    // only at the start; type then has no effect.
    if (m_socket && m_socket->state() == QLocalSocket::ConnectedState)
        return true;
    if (!m_socket)
        m_socket = new QLocalSocket(this);
    // Retries because the socket file may be missing until the primary's watch puts it back. Time
    // is checked after the attempt, so even a time-out of 0 gives one try.
    for (;;) {
        RandomSleep();
        if (m_socket->state() != QLocalSocket::ConnectingState)
            m_socket->connectToServer(m_blockName, QIODevice::ReadWrite);
        if (m_socket->state() == QLocalSocket::ConnectingState)
            m_socket->waitForConnected(TimeLeft(timer, timeoutMs));
        if (m_socket->state() == QLocalSocket::ConnectedState)
            break;
        if (timer.elapsed() >= timeoutMs)
            return false;
    }
    return WriteAcknowledged(*m_socket, Announcement(type), timer, timeoutMs);
}

// Writes the name as a 4-byte length and 44 characters, then 1 byte of type and 4 of number, which
// makes 53 bytes, and appends the checksum of those: 55 in all.
QByteArray SingleApplicationPrivate::Announcement(ConnectionType type) const
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << m_blockName.toLatin1() << static_cast<qint8>(type) << static_cast<qint32>(m_instanceId);
    stream << static_cast<qint16>(qChecksum(body));
    return body;
}

bool SingleApplicationPrivate::ParseAnnouncement(
    const QByteArray& body, ConnectionType& type, std::uint32_t& instanceId) const
{
    QDataStream stream(body);
    stream.setVersion(kStreamVersion);
    QByteArray name;
    qint8 connectionType = 0;
    qint32 number = 0;
    qint16 checksum = 0;
    stream >> name >> connectionType >> number >> checksum;
    // The status is tested first: if it is Ok, at least 11 bytes were read, so the size less the 2
    // checksum bytes cannot be negative.
    if (stream.status() != QDataStream::Ok || name != m_blockName.toLatin1()
        || static_cast<quint16>(checksum) != qChecksum(QByteArrayView(body).first(body.size() - 2)))
        return false;
    type = static_cast<ConnectionType>(connectionType);
    instanceId = static_cast<std::uint32_t>(number);
    return true;
}

// The message gets a time limit of its own after connecting, so with 1000 ms the call can take
// about 2000. A message over kMaxMessageBytes is refused at its header, which gives false here.
bool SingleApplicationPrivate::SendToPrimary(const QByteArray& message, int timeoutMs)
{
    if (IsPrimary() || !ConnectToPrimary(timeoutMs, kSendMessage))
        return false;
    QElapsedTimer timer;
    timer.start();
    return WriteAcknowledged(*m_socket, message, timer, timeoutMs);
}

void SingleApplicationPrivate::slotConnectionEstablished()
{
    QLocalSocket* socket = m_server->nextPendingConnection();
    if (!socket)
        return;
    // The entry must exist before any handler runs, because slotDataAvailable ignores sockets it
    // cannot find.
    m_connections[socket] = Connection {};
    connect(socket, &QLocalSocket::aboutToClose, this, [this, socket] { slotDataAvailable(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QLocalSocket::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { m_connections.erase(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { slotDataAvailable(socket); });
    // Data that came before readyRead was connected raises no further signal, so it is read now.
    slotDataAvailable(socket);
}

// Takes one part of a frame per turn and returns when too few bytes are there, leaving them in the
// socket until the next readyRead resumes at the stored stage.
void SingleApplicationPrivate::slotDataAvailable(QLocalSocket* socket)
{
    for (;;) {
        // Looked up afresh: a receiver of the signals may have run the
        // event loop, which deletes closed sockets.
        const auto found = m_connections.find(socket);
        if (found == m_connections.end())
            return;
        Connection& connection = found->second;
        switch (connection.stage) {
        case Connection::kAnnouncementHeader:
        case Connection::kMessageHeader: {
            if (socket->bytesAvailable() < kHeaderBytes)
                return;
            QDataStream stream(socket->read(kHeaderBytes));
            stream.setVersion(kStreamVersion);
            stream >> connection.length;
            const bool announcement = connection.stage == Connection::kAnnouncementHeader;
            // Checked before acknowledging, so a client is not asked for a body that is too long.
            // The limit itself is allowed: a message of 1048576 bytes passes, one byte more closes
            // the connection.
            if (connection.length < 0
                || connection.length > (announcement ? kMaxAnnouncementBytes : kMaxMessageBytes)) {
                CloseConnection(socket, connection);
                return;
            }
            connection.stage = announcement ? Connection::kAnnouncementBody : Connection::kMessageBody;
            Acknowledge(*socket);
            break;
        }
        case Connection::kAnnouncementBody: {
            if (socket->bytesAvailable() < connection.length)
                return;
            ConnectionType type = kSendMessage;
            if (!ParseAnnouncement(socket->read(connection.length), type, connection.instanceId)) {
                CloseConnection(socket, connection);
                return;
            }
            // Set before the signal, since a receiver may run the event loop and lead back here;
            // the next bytes must then be read as a message header.
            connection.stage = Connection::kMessageHeader;
            if (type == kNewInstance
                || (type == kSecondaryInstance && (m_options & SingleInstance::kNotifySecondaryStart)))
                emit instanceStarted();
            Acknowledge(*socket);
            break;
        }
        case Connection::kMessageBody: {
            if (socket->bytesAvailable() < connection.length)
                return;
            const QByteArray message = socket->read(connection.length);
            // Answered before the signal, so that the sender does not wait for the receiver's
            // work.
            Acknowledge(*socket);
            connection.stage = Connection::kMessageHeader;
            emit receivedMessage(connection.instanceId, message);
            break;
        }
        case Connection::kClosed:
            return;
        }
    }
}

void SingleApplicationPrivate::CloseConnection(QLocalSocket* socket, Connection& connection)
{
    // Comes before abort, because closing can emit aboutToClose and so re-enter slotDataAvailable,
    // which must then find nothing to do.
    connection.stage = Connection::kClosed;
    socket->abort();
    socket->deleteLater();
}

// The guard is built after the QGuiApplication base, since the identity includes the application's
// name and file path; names set later do not change the block.
SingleApplication::SingleApplication(
    int& argc, char** argv, bool allowSecondary, std::uint32_t options, int timeoutMs, const QString& userData)
    : QGuiApplication(argc, argv)
    , m_guard(std::make_unique<SingleApplicationPrivate>(allowSecondary, options, timeoutMs, userData))
{
    connect(m_guard.get(), &SingleApplicationPrivate::instanceStarted, this, &SingleApplication::instanceStarted);
    connect(m_guard.get(), &SingleApplicationPrivate::receivedMessage, this, &SingleApplication::receivedMessage);
}

SingleApplication::~SingleApplication() = default;
