/*
 * Creates the shared manager lazily and builds server addresses. The timeout is kept apart from
 * the manager, so a value set before the manager exists is applied at creation, and a later one
 * goes straight to it.
 */
#include "core/web/NetworkManager.h"

#include <QNetworkAccessManager>

namespace {

int g_transferTimeoutMs = kDefaultTransferTimeoutMs;
QNetworkAccessManager* g_manager = nullptr;

} // namespace

QNetworkAccessManager& SharedNetworkManager()
{
    if (!g_manager) {
        g_manager = new QNetworkAccessManager;
        g_manager->setTransferTimeout(g_transferTimeoutMs);
    }
    return *g_manager;
}

void SetNetworkTransferTimeout(int milliseconds)
{
    g_transferTimeoutMs = milliseconds;
    if (g_manager)
        g_manager->setTransferTimeout(milliseconds);
}

QUrl ServerUrl(const std::string& host, bool https, int port, const std::string& path)
{
    QUrl url;
    url.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QString::fromStdString(host));
    if (port != 0)
        url.setPort(port);
    // setPath takes decoded text, so a '?' in the path is percent-encoded and starts no query.
    url.setPath(QString::fromStdString(path));
    return url;
}
