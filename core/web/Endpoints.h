#pragma once

#include <string>
#include <vector>

// The remote services the program talks to. Each has its scheme, host and
// port in the settings file (section "CWebEndpoints"), so that a site or a
// test can point them elsewhere.
enum class WebService {
    MapStore, // the map-store catalogue and its server programs
    ChartChunks, // the default map server: chart chunk files, and the
                 // redirect files that name the host of a chart's chunks
    RouteDirections, // route optimisation
    CloudSync, // synchronisation of marks, routes and tracks
    TerrainTiles, // terrain elevation tiles
    WebSite, // the maker's web site (help pages, version checks)
    RatingReport, // the maker's web server that takes rating answers
};

struct WebEndpoint {
    bool https = true;
    std::string host;
    int port = 0; // 0: the scheme's default port

    bool operator==(const WebEndpoint&) const = default;
};

WebEndpoint GetEndpoint(WebService service);
// The endpoint a service has when the settings name none.
WebEndpoint DefaultEndpoint(WebService service);

// Changes an endpoint for this run and marks the section changed; the
// caller saves the settings.
void SetEndpoint(WebService service, const WebEndpoint& endpoint);

// "https://host" or "http://host:port".
std::string EndpointText(const WebEndpoint& endpoint);
// Reads that form back; false (endpoint unchanged) for anything else.
bool ParseEndpointText(const std::string& text, WebEndpoint& endpoint);

// The key of every service in the settings file's section, in a fixed order.
std::vector<std::string> EndpointKeys();
// Every service, in the same order.
std::vector<WebService> WebServices();
