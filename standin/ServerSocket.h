#pragma once

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <deque>

class QSocketNotifier;

namespace ostrel::standin {

// One accepted connection of the loopback server, on its descriptor. The
// end of the client's bytes is not the end of the connection: a client
// that half-closes once it has sent its request still reads the answer.
// Writes never block: what is written is sent from the event loop, as the
// kernel takes it, and `drained` asks for more once all of it has gone, so
// that a fast reader never holds the event loop. While it closes, what the client still sends is read and
// passed on, so that the close never resets the connection under the
// answer. Nothing is read or written after the socket is gone.
class ServerSocket : public QObject {
    Q_OBJECT
public:
    explicit ServerSocket(qintptr descriptor, QObject* parent = nullptr);
    ~ServerSocket() override;

    ServerSocket(const ServerSocket&) = delete;
    ServerSocket& operator=(const ServerSocket&) = delete;

    void Write(const QByteArray& bytes);
    // Bytes written and not yet taken by the kernel.
    qint64 BytesToWrite() const { return m_pendingBytes; }
    // Bytes of the connection's whole life that the kernel took.
    qint64 BytesSent() const { return m_sentInAll; }
    // When bytes last moved either way: the connection opened, bytes came,
    // or the kernel took some.
    std::chrono::steady_clock::time_point LastActivity() const { return m_lastActivity; }
    // Ends the connection once everything written has gone: the client
    // sees the end of the answer, then the descriptor closes when the
    // client ends its side too (or at once when it already has).
    void CloseWhenWritten();
    // Ends the connection once everything written has gone, without
    // waiting for the client to end its side; nothing more is written.
    void DropWhenWritten();
    // Ends the connection with a reset at once; what is unsent is lost.
    void Reset();
    // Closes the descriptor at once.
    void Close();

    // Reads at once what the client sent and the event loop has not read
    // yet, as a notification would.
    void ReadWaiting();
    // Hands the kernel at once what it takes of the bytes written, as a
    // notification would.
    void SendWaiting();

    bool InputEnded() const { return m_inputEnded; }
    bool IsGone() const { return m_descriptor < 0; }

signals:
    void received(const QByteArray& bytes);
    // The client sent its last byte (a half-close or a close).
    void inputEnded();
    // All that was written has gone to the kernel (also once it closes,
    // while it waits for the client to end its side).
    void drained();
    // The kernel took these bytes of what was written.
    void sent(qint64 bytes);
    // The descriptor is closed; the socket may be deleted from the event loop.
    void gone();

private:
    void OnReadable();
    void OnWritable();
    void Flush();

    int m_descriptor;
    QSocketNotifier* m_readNotifier;
    QSocketNotifier* m_writeNotifier;
    // The pieces written, each kept as it came (never joined: no copy of
    // what waits), and how much of the first the kernel took.
    std::deque<QByteArray> m_pending;
    qsizetype m_sentOfFirst = 0;
    qint64 m_pendingBytes = 0;
    qint64 m_sentInAll = 0;
    std::chrono::steady_clock::time_point m_lastActivity = std::chrono::steady_clock::now();
    bool m_inputEnded = false;
    bool m_closing = false;
    bool m_dropping = false;
};

} // namespace ostrel::standin
