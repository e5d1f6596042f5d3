#pragma once

#include "standin/AccountFolder.h"
#include "standin/LoopbackHttpServer.h"
#include "standin/MapStoreWire.h"

#include <string>
#include <vector>

namespace ostrel::standin {

// The map store's stand-in: answers the catalogue and the search of the map
// list ("/cgi-bin/mapstore3.cgi") from a folder of charts, and serves the
// charts' files ("/Tolvane/<path>"), the chunk files in the server's form
// ("/mapchunks/<title>.vc3", kept in the folder's "mapchunks" folder) and
// their redirect files, which name 127.0.0.1. A file beside a chart with the
// chart's name and another extension (a place file "<chart>.vtq") is the
// chart's associated file: "/redir/<key>_<extension>.txt" names its
// address, the key being the chart's name or its extension string. The
// catalogue reports the products that the account of the request's
// identity holds (AccountFolder), and lists them when it asks for no
// place. The account folder is never served; anything else is not found.
// The folder is read once, when the store is made.
class StandinMapStore {
public:
    static constexpr const char* kCataloguePath = "/cgi-bin/mapstore3.cgi";

    // A chart of the folder and the box it covers (degrees).
    struct Chart {
        MapStoreEntry entry;
        std::string extensionString;
        double minLatitude = 0;
        double maxLatitude = 0;
        double minLongitude = 0;
        double maxLongitude = 0;
    };

    StandinMapStore(LoopbackHttpServer& server, std::string folder);

    // In the order of their paths.
    const std::vector<Chart>& Charts() const { return m_charts; }
    // The paths of the associated files' redirect files it serves.
    const std::vector<std::string>& AssocRedirects() const { return m_assocRedirects; }

    // The reply to a request body; status 400 for a request it cannot read.
    LoopbackHttpServer::Response Answer(const QByteArray& body) const;

private:
    void ScanCharts();
    void AddRedirects(LoopbackHttpServer& server) const;
    void AddAssocRedirects(LoopbackHttpServer& server);
    std::vector<MapStoreEntry> Covering(const std::vector<MapStorePosition>& positions) const;
    std::vector<MapStoreEntry> OfProducts(const std::vector<std::int32_t>& productIds) const;
    std::vector<MapStoreEntry> Matching(const std::string& text) const;
    // The file under the folder that a request's path names below the prefix.
    ServedFile FileFor(const std::string& prefix, const std::string& folder, const std::string& requestPath) const;

    std::string m_folder;
    AccountFolder m_accounts;
    std::vector<Chart> m_charts;
    std::vector<std::string> m_assocRedirects;
};

} // namespace ostrel::standin
