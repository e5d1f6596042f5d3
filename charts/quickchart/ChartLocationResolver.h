#pragma once

#include "charts/quickchart/QuickChart.h"
#include "core/web/WebServer.h"

#include <QObject>

#include <array>
#include <string>
#include <vector>

// Finds where a chart's chunk file lies on a server: the chunk-server URL
// of the chart's header (or the default map server when it names none),
// checked by reading the chunk-file magic there, with the default server's
// redirect file naming the host as fallback. Owned by its chart: deleting
// it cancels the request and drops the waiting callbacks. User-interface
// thread only.
class CChartLocationResolver : public QObject {
    Q_OBJECT
public:
    CChartLocationResolver(std::string chartFileName, std::string serverUrl);

    // Answers at once when resolved; otherwise joins the pending resolution
    // or starts one. A failure is answered with an empty host and forgotten,
    // so that the next call tries again.
    void Resolve(const CQuickChart::LocationCallback& done);

    // HEAD request for the size of the chunk file; -1 when busy or failed.
    void Head(const ChartDownloadLocation& location, const std::function<void(std::int64_t)>& done);

    // Accepts the text of a redirect file: a host name of letters, digits,
    // '-' and '.' after trimming blanks; empty otherwise.
    static std::string RedirectHost(const std::string& text);
    // Whether a host or path contains a character a location may not hold.
    static bool HasForbiddenCharacter(const std::string& text);

private:
    enum class State { Idle, Pending, Resolved };

    // Bytes read of a redirect file; the buffer also takes the magic check.
    static constexpr int kRedirectBytes = 201;

    void Start();
    void FetchRedirect();
    void CheckMagic(const ChartDownloadLocation& candidate, bool redirectOnFailure);
    void Finish(const ChartDownloadLocation& location);

    std::string m_chartFileName;
    std::string m_serverUrl;
    std::string m_path;
    State m_state = State::Idle;
    ChartDownloadLocation m_location;
    std::vector<CQuickChart::LocationCallback> m_waiting;
    CWebServer_NB m_client;
    std::array<char, kRedirectBytes> m_buffer {};
};
