/*
 * Finds a chart's chunk file by asking servers in turn and shares one answer among all waiting
 * callers. Resolve queues the callback and starts a run if none is pending. The run checks the
 * host from the chart's URL first, then the one named by the redirect file, and Finish records the
 * outcome and answers the queue. The steps share one client and one buffer, so they must follow
 * each other.
 */
#include "charts/quickchart/ChartLocationResolver.h"

#include "charts/chunks/ChunkFormat.h"
#include "core/files/PathUtils.h"
#include "core/text/StringUtils.h"
#include "core/web/Endpoints.h"

#include <cstring>

namespace {

constexpr int kMagicBytes = 4;

} // namespace

CChartLocationResolver::CChartLocationResolver(std::string chartFileName, std::string serverUrl)
    : m_chartFileName(std::move(chartFileName))
    , m_serverUrl(std::move(serverUrl))
{ }

bool CChartLocationResolver::HasForbiddenCharacter(const std::string& text)
{
    // The set includes '%', '?' and '#', so escapes and queries are refused too.
    return text.find_first_of(" \t\n<>{}()#%;,[]`:?\\*@^|!$&~") != std::string::npos;
}

std::string CChartLocationResolver::RedirectHost(const std::string& text)
{
    std::string host = text;
    TrimWhitespace(host);
    if (host.empty())
        return {};
    // One bad character rejects the whole text, so an HTML page is not mistaken for a host; a ':'
    // with a port is refused as well.
    for (const char c : host) {
        const bool allowed
            = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!allowed)
            return {};
    }
    return host;
}

void CChartLocationResolver::Resolve(const CQuickChart::LocationCallback& done)
{
    if (m_state == State::Resolved) {
        done(m_location);
        return;
    }
    m_waiting.push_back(done);
    if (m_state == State::Pending)
        return;
    // Set before Start, which can reach Finish at once; setting it afterwards would overwrite the
    // final state.
    m_state = State::Pending;
    Start();
}

void CChartLocationResolver::Start()
{
    std::string scheme;
    std::string host;
    SplitUrl(m_serverUrl, scheme, host, m_path);
    if (m_path.empty())
        m_path = "/mapchunks/" + GetFileTitle(m_chartFileName) + ".vc3";
    if (HasForbiddenCharacter(host) || HasForbiddenCharacter(m_path)) {
        Finish({});
        return;
    }
    if (host.empty())
        FetchRedirect();
    else
        CheckMagic({ scheme == "https", host, m_path, 0 }, true);
}

void CChartLocationResolver::FetchRedirect()
{
    const WebEndpoint server = GetEndpoint(WebService::ChartChunks);
    m_client.SetServer(server.host, server.https, server.port);
    m_buffer.fill(0);
    m_client.GetRange(m_path + ".redir.txt", 0, kRedirectBytes, m_buffer.data(), [this, server](int received) {
        // A negative count means no text, and must not be cast to a huge size.
        const std::string text(m_buffer.data(), received > 0 ? static_cast<std::size_t>(received) : 0);
        const std::string host = RedirectHost(text);
        if (host.empty()) {
            Finish({});
            return;
        }
        // The named host is reached over plain HTTP on the default server's port.
        CheckMagic({ false, host, m_path, server.port }, false);
    });
}

// redirectOnFailure is true only for the header's own host, so a run ends after at most three
// requests: check, redirect, check.
void CChartLocationResolver::CheckMagic(const ChartDownloadLocation& candidate, bool redirectOnFailure)
{
    m_client.SetServer(candidate.host, candidate.secure, candidate.port);
    // Overwrites what an earlier request left in the shared buffer.
    std::memcpy(m_buffer.data(), "UUUU", kMagicBytes);
    m_client.GetRange(m_path, 0, kMagicBytes, m_buffer.data(), [this, candidate, redirectOnFailure](int received) {
        std::uint32_t magic = 0;
        std::memcpy(&magic, m_buffer.data(), sizeof magic);
        if (received == kMagicBytes && magic == kChunkFileMagic)
            Finish(candidate);
        else if (redirectOnFailure)
            FetchRedirect();
        else
            Finish({});
    });
}

void CChartLocationResolver::Finish(const ChartDownloadLocation& location)
{
    m_location = location;
    m_state = location.host.empty() ? State::Idle : State::Resolved;
    // Answer from the event loop: a waiter may delete the chart, and with it
    // this object and the client whose completion is running now.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The list is swapped out so that a callback may call Resolve again without disturbing
            // the loop. The loop uses only locals, since any callback may delete this object.
            std::vector<CQuickChart::LocationCallback> waiting;
            waiting.swap(m_waiting);
            const ChartDownloadLocation answer = m_location;
            for (const auto& done : waiting)
                done(answer);
        },
        Qt::QueuedConnection);
}

void CChartLocationResolver::Head(const ChartDownloadLocation& location, const std::function<void(std::int64_t)>& done)
{
    // A resolution uses the same client, so the call fails at once instead of disturbing it.
    if (m_client.IsBusy()) {
        done(-1);
        return;
    }
    m_client.SetServer(location.host, location.secure, location.port);
    m_client.Head(location.path, done);
}
