#pragma once

// The tests' HTTP server on a thread of its own, so that it answers while a
// benchmark waits on a program of the system, and so that its work is not
// taken for the work of the event loop it serves.

#include "standin/LoopbackHttpServer.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <string>

class LoopbackServerThread {
public:
    using Work = std::function<void(ostrel::test::LoopbackHttpServer& server)>;

    // Makes the server on its thread and runs `setup` with it there.
    explicit LoopbackServerThread(const Work& setup = {})
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        With([this, &setup](ostrel::test::LoopbackHttpServer&) {
            if (setup)
                setup(*m_server);
        });
    }
    ~LoopbackServerThread()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    LoopbackServerThread(const LoopbackServerThread&) = delete;
    LoopbackServerThread& operator=(const LoopbackServerThread&) = delete;

    // Runs `work` with the server on its thread and waits for it.
    void With(const Work& work)
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this, &work] {
                if (!m_server)
                    m_server = new ostrel::test::LoopbackHttpServer;
                work(*m_server);
            },
            Qt::BlockingQueuedConnection);
    }

    std::string Url(const std::string& path) const { return m_server->BaseUrl() + path; }

private:
    QThread m_thread;
    QObject m_context;
    ostrel::test::LoopbackHttpServer* m_server = nullptr;
};
