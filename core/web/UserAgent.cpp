/*
 * Builds the agent text once, on the first call, and hands out that same string afterwards.
 */
#include "core/web/UserAgent.h"

#include "platform/Version.h"

#include <QString>
#include <QSysInfo>

const std::string& MakeUserAgent()
{
    static const std::string userAgent = std::string("Ostrel/") + kProgramVersion + "-"
        + QSysInfo::productType().toStdString() + "/" + QSysInfo::productVersion().toStdString();
    return userAgent;
}
