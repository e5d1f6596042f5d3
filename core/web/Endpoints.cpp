/*
 * Maps each service to an endpoint that starts at a built-in default and can be replaced by the
 * settings or by SetEndpoint. A constant table gives the key and the default; a settings object
 * holds the current endpoints at the same indexes. Defaults and settings text are both read by
 * ParseEndpointText, so they share one form.
 */
#include "core/web/Endpoints.h"

#include "core/settings/PersistantData.h"

#include <QUrl>

#include <array>

namespace {

struct ServiceEntry {
    WebService service;
    const char* key;
    const char* defaultUrl;
};

// The position here is also the index into EndpointSettings::endpoints and the order of
// EndpointKeys and WebServices.
constexpr std::array<ServiceEntry, 7> kServices { {
    { WebService::MapStore, "map_store", "https://store.veltrope.example" },
    { WebService::ChartChunks, "chart_chunks", "https://charts.veltrope.example" },
    { WebService::RouteDirections, "route_directions", "https://routes.veltrope.example" },
    { WebService::CloudSync, "cloud_sync", "https://sync.veltrope.example" },
    { WebService::TerrainTiles, "terrain_tiles", "https://terrain.veltrope.example" },
    { WebService::WebSite, "web_site", "https://www.veltrope.example" },
    { WebService::RatingReport, "rating_report", "https://web.veltrope.example" },
} };

class EndpointSettings : public PersistantData {
public:
    EndpointSettings()
        : PersistantData("CWebEndpoints")
    {
        // Runs during static initialisation: DefaultEndpoint reads only the constexpr table, not
        // g_endpointSettings, which is still being built.
        for (std::size_t i = 0; i < kServices.size(); ++i)
            endpoints[i] = DefaultEndpoint(kServices[i].service);
    }

    void Transfer() override
    {
        for (std::size_t i = 0; i < kServices.size(); ++i) {
            // The current value is the starting text in both directions. When reading, text that
            // does not parse leaves the endpoint as it was.
            std::string text = EndpointText(endpoints[i]);
            TransferString(kServices[i].key, text);
            if (!IsWriting())
                ParseEndpointText(text, endpoints[i]);
        }
    }

    std::array<WebEndpoint, kServices.size()> endpoints;
};

EndpointSettings g_endpointSettings;

std::size_t IndexOf(WebService service)
{
    for (std::size_t i = 0; i < kServices.size(); ++i) {
        if (kServices[i].service == service)
            return i;
    }
    // Reached only for a service without a table entry, which then shares the first entry's
    // endpoint.
    return 0;
}

} // namespace

WebEndpoint GetEndpoint(WebService service)
{
    return g_endpointSettings.endpoints[IndexOf(service)];
}

WebEndpoint DefaultEndpoint(WebService service)
{
    WebEndpoint endpoint;
    ParseEndpointText(kServices[IndexOf(service)].defaultUrl, endpoint);
    return endpoint;
}

void SetEndpoint(WebService service, const WebEndpoint& endpoint)
{
    g_endpointSettings.endpoints[IndexOf(service)] = endpoint;
    g_endpointSettings.MarkChanged();
}

std::string EndpointText(const WebEndpoint& endpoint)
{
    std::string text = (endpoint.https ? "https://" : "http://") + endpoint.host;
    if (endpoint.port != 0) {
        text += ':';
        text += std::to_string(endpoint.port);
    }
    return text;
}

bool ParseEndpointText(const std::string& text, WebEndpoint& endpoint)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    const QString scheme = url.scheme();
    // A lone "/" is accepted, but a longer path or a query is refused, since WebEndpoint has no
    // place for them.
    if (!url.isValid() || url.host().isEmpty() || (scheme != "https" && scheme != "http")
        || !(url.path().isEmpty() || url.path() == "/") || url.hasQuery())
        return false;
    endpoint.https = scheme == "https";
    endpoint.host = url.host().toStdString();
    // Gives 0 when the text names no port; an explicit ":443" is kept as 443 and so compares
    // unequal to the default.
    endpoint.port = url.port(0);
    return true;
}

std::vector<std::string> EndpointKeys()
{
    std::vector<std::string> keys;
    for (const ServiceEntry& entry : kServices)
        keys.emplace_back(entry.key);
    return keys;
}

std::vector<WebService> WebServices()
{
    std::vector<WebService> services;
    for (const ServiceEntry& entry : kServices)
        services.push_back(entry.service);
    return services;
}
