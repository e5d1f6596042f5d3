#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

void OpenUrlExternally(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}
