#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the event loop on SIGINT and SIGTERM, so that a program stopped by
// its user or by the session's end still saves its data on the way out.
// The signal handler only writes to a pipe; the quit happens on the
// user-interface thread. One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    TerminationSignals();
    ~TerminationSignals() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};
