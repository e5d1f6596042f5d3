#include "shell/StatusText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QMutex>
#include <QObject>

#include <deque>

namespace {

// Read and written on the user-interface thread only.
StatusTextHandler& Handler()
{
    static StatusTextHandler handler;
    return handler;
}

// Carries texts to the user-interface thread: callers queue them under the
// mutex and post a call of Deliver, which runs in the relay's thread. The
// relay is made during static initialisation, on the main thread.
class StatusTextRelay : public QObject {
    Q_OBJECT
public:
    void Post(const std::string& text)
    {
        {
            QMutexLocker locker(&m_mutex);
            m_texts.push_back(text);
        }
        QMetaObject::invokeMethod(this, "Deliver", Qt::QueuedConnection);
    }

public slots:
    void Deliver()
    {
        std::deque<std::string> texts;
        {
            QMutexLocker locker(&m_mutex);
            texts.swap(m_texts);
        }
        for (const std::string& text : texts) {
            if (Handler())
                Handler()(text);
        }
    }

private:
    QMutex m_mutex;
    std::deque<std::string> m_texts;
};

StatusTextRelay g_relay;

} // namespace

void SetStatusTextHandler(StatusTextHandler handler)
{
    Handler() = std::move(handler);
}

void SetStatusText(const std::string& text)
{
    if (QCoreApplication::instance())
        g_relay.Post(text);
}

void ClearStatusText()
{
    SetStatusText({});
}

void ReportSaveFailure(const std::string& what)
{
    const std::string text = what + " could not be saved";
    qWarning("%s", text.c_str());
    SetStatusText(text);
}

#include "StatusText.moc"
