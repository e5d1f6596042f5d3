#pragma once

#include <QLoggingCategory>

// The program's debug lines ("ostrel.debug"), off unless enabled, e.g. by
// QT_LOGGING_RULES="ostrel.debug.debug=true". QML writes to the same
// category through a LoggingCategory of that name.
Q_DECLARE_LOGGING_CATEGORY(lcOstrelDebug)
