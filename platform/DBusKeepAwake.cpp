/*
 * Keeps the desktop awake by holding cookies from two session-bus services, one against sleep and
 * one for the screen. DBusKeepAwake passes each wish to its own inhibitor, which sends its calls
 * without waiting and compares the latest wish with the cookie once the answer comes. The answers
 * arrive through the event loop, and the members they change have no lock.
 */
#include "platform/DBusKeepAwake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace {

const char* const kApplication = "Ostrel";

QDBusConnection SessionBus()
{
    return QDBusConnection::sessionBus();
}

} // namespace

DBusInhibitor::DBusInhibitor(QString service, QString path, QString interface, QString reason)
    : m_service(std::move(service))
    , m_path(std::move(path))
    , m_interface(std::move(interface))
    , m_reason(std::move(reason))
{ }

DBusInhibitor::~DBusInhibitor()
{
    m_wanted = false;
    Release();
}

void DBusInhibitor::Set(bool inhibit)
{
    m_wanted = inhibit;
    // At most one request is in flight or one cookie held, so repeating Set(true) sends nothing
    // more. After a refusal neither is left, and the next Set(true) asks again.
    if (inhibit && !m_cookie && !m_pending)
        Inhibit();
    else if (!inhibit && m_cookie)
        Release();
}

void DBusInhibitor::Inhibit()
{
    auto call = QDBusMessage::createMethodCall(m_service, m_path, m_interface, QStringLiteral("Inhibit"));
    call << QString::fromLatin1(kApplication) << m_reason;
    m_pending = true;
    auto* watcher = new QDBusPendingCallWatcher(SessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        m_pending = false;
        const QDBusPendingReply<quint32> reply = *finished;
        if (reply.isError()) {
            qInfo().noquote() << "Keep-awake request refused by" << m_service << ":" << reply.error().message();
            return;
        }
        m_cookie = reply.value();
        // Set(false) during the call found no cookie to release, so the one that has just arrived
        // is given back here.
        if (!m_wanted)
            Release();
    });
}

void DBusInhibitor::Release()
{
    if (!m_cookie)
        return;
    auto call = QDBusMessage::createMethodCall(m_service, m_path, m_interface, QStringLiteral("UnInhibit"));
    call << *m_cookie;
    // Forgotten without waiting for an answer, so that a later Set(true) asks for a new cookie.
    m_cookie.reset();
    SessionBus().asyncCall(call);
}

DBusKeepAwake::DBusKeepAwake()
    : m_busAvailable(SessionBus().isConnected())
    , m_sleep(QStringLiteral("org.freedesktop.PowerManagement"),
          QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
          QStringLiteral("org.freedesktop.PowerManagement.Inhibit"), QStringLiteral("Navigation in progress"))
    , m_screenSaver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
          QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Keeping the chart on screen"))
{ }

void DBusKeepAwake::Apply(bool keepSystemAwake, bool keepDisplayOn)
{
    if (!m_busAvailable)
        return;
    m_sleep.Set(keepSystemAwake);
    m_screenSaver.Set(keepDisplayOn);
}
