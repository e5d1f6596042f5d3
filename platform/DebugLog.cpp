/*
 * Defines the logging category with info as its lowest enabled level.
 */
#include "platform/DebugLog.h"

Q_LOGGING_CATEGORY(lcOstrelDebug, "ostrel.debug", QtInfoMsg)
