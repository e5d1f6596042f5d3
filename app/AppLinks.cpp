/*
 * Turns text handed to the program into something it can act on: a command with its parameter, a
 * server with a decoded path, or a position on the globe. ReadAppLink and ReadLinkedFile both
 * start from the same URL splitter and then choose by scheme or by server. The size limit is one
 * value for the whole process, read and set through its own two functions.
 */
#include "app/AppLinks.h"

#include "core/files/PathUtils.h"
#include "core/geo/GlobePosition.h"
#include "core/settings/KeyValueFile.h"
#include "core/text/StringUtils.h"

#include <QByteArray>
#include <QUrl>

namespace {

std::int64_t g_linkedFileSizeLimit = std::int64_t { 1 } << 30;

} // namespace

AppLink ReadAppLink(const std::string& word)
{
    std::string scheme;
    std::string host;
    std::string path;
    std::string query;
    SplitUrlWithQuery(word, scheme, host, path, query);
    if (scheme == kAppLinkScheme) {
        const std::string title = GetFileTitle(path);
        return { AppCommandName(title.empty() ? host : title), query };
    }
    if (scheme == "file") {
        const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(word));
        return { url.isLocalFile() ? "open" : "", url.toLocalFile().toStdString() };
    }
    if (scheme == "http" || scheme == "https")
        return { "fetch", word };
    return {};
}

std::string AppCommandName(const std::string& command)
{
    return ToLowerCopy(GetFileTitle(command));
}

bool ReadLinkedFile(const std::string& link, LinkedFile& file)
{
    std::string scheme;
    std::string host;
    std::string path;
    std::string query;
    SplitUrlWithQuery(link, scheme, host, path, query);
    // A port given as 0 or not at all would be the scheme's default port.
    const std::size_t colon = host.rfind(':');
    // In "[::1]" a ']' follows the last colon, so that colon belongs to the address and no port
    // counts as given. In "[::1]:0" none follows, and the zero port is refused.
    const bool portGiven = colon != std::string::npos && host.find(']', colon) == std::string::npos;
    if (host.empty() || !ParseEndpointText(scheme + "://" + host, file.server) || (portGiven && file.server.port == 0))
        return false;
    // Each component is decoded on its own, so that an encoded '/' is no
    // separator but makes the name unfit.
    if (path.size() < 2 || path.front() != '/')
        return false;
    // On failure the file may already hold the server and some leading components, so its content
    // counts only when true is returned.
    file.path.clear();
    for (const QByteArray& component : QByteArray::fromStdString(path.substr(1)).split('/')) {
        const std::string name = QByteArray::fromPercentEncoding(component).toStdString();
        if (!IsPlainFileName(name))
            return false;
        file.path += '/' + name;
    }
    return true;
}

std::int64_t LinkedFileSizeLimit()
{
    return g_linkedFileSizeLimit;
}

void SetLinkedFileSizeLimit(std::int64_t bytes)
{
    g_linkedFileSizeLimit = bytes;
}

bool ReadLinkPosition(const KeyValueFile& keys, double& lat, double& lon)
{
    lat = keys.GetDouble("lat", 0.0);
    lon = keys.GetDouble("lon", 0.0);
    return IsOnGlobe(lat, lon);
}
