/*
 * Hands links to Qt's desktop services, parsing them leniently, stray spaces included.
 */
#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenUrlExternally(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}
