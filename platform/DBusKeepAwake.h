#pragma once

#include "platform/KeepAwake.h"

#include <QObject>
#include <QString>

#include <optional>

// One inhibitor service on the session bus, held through the cookie that
// its Inhibit call returns. Calls are asynchronous; a release requested
// while the inhibit call is still pending happens when its answer arrives.
class DBusInhibitor : public QObject {
    Q_OBJECT
public:
    DBusInhibitor(QString service, QString path, QString interface, QString reason);
    ~DBusInhibitor() override;

    void Set(bool inhibit);

private:
    void Inhibit();
    void Release();

    const QString m_service;
    const QString m_path;
    const QString m_interface;
    const QString m_reason;
    bool m_wanted = false;
    bool m_pending = false;
    std::optional<quint32> m_cookie;
};

// Asks the desktop, over the session bus, not to sleep and not to blank the
// screen. Does nothing where no session bus exists.
class DBusKeepAwake : public KeepAwakeBackend {
public:
    DBusKeepAwake();

    void Apply(bool keepSystemAwake, bool keepDisplayOn) override;

private:
    const bool m_busAvailable;
    DBusInhibitor m_sleep;
    DBusInhibitor m_screenSaver;
};
