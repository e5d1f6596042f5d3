/*
 * Finds the data file of a given extension that belongs to a map and passes its path to a
 * callback. A small redirect file per map and extension remembers the answer; when it gives no
 * usable one, the map server is asked for an address, and the file named there is downloaded,
 * unpacked if needed and recorded. Most failures fall back to the default file for the extension.
 * The callback may run before getAssocFile returns or later, after the network requests.
 */
#include "charts/maplist/ChartList.h"

#include "charts/maplist/MapStoreFolder.h"
#include "core/files/FileUtils.h"
#include "core/files/GunzipFile.h"
#include "core/files/PathUtils.h"
#include "core/text/StringUtils.h"
#include "core/text/TextMatch.h"
#include "core/web/Endpoints.h"
#include "core/web/WebProgressDownload.h"
#include "core/web/WebServer.h"
#include "platform/TextLines.h"
#include "shell/MessageBoxes.h"
#include "shell/ProgressDialogData.h"

#include <array>

namespace {

const char* const kFetchTitle = "Downloading associated data...";
const char* const kNoFile = "none";
// How long a "none" in a redirect file holds before the server is asked again.
constexpr double kNoneRetrySeconds = 3600;
// The redirect answer is read into this many bytes; an answer that fills
// them is no address.
constexpr int kReplyBytes = 1000;
constexpr int kShortestReply = 11;
constexpr int kNotFound = 404;

// Reads the first bytes of a redirect file from the map server while a
// progress dialog shows; the dialog's Cancel aborts the request.
class RedirectFetch : public QObject, public CProgressDialogData {
public:
    struct Result {
        int received = 0;
        std::string reply;
        int status = 0; // the answer's HTTP status, 0 when none came
        std::string error;
        bool cancelled = false; // by the dialog's Cancel
    };
    using Done = std::function<void(const Result& result)>;

    explicit RedirectFetch(VT_HWND window)
    {
        owner = window;
        const WebEndpoint server = GetEndpoint(WebService::ChartChunks);
        m_client.SetServer(server.host, server.https, server.port);
        cancelCallback = [this] { m_client.Abort(); };
    }

    static void Start(VT_HWND window, const std::string& path, Done done)
    {
        auto* fetch = new RedirectFetch(window);
        // The object owns itself: the dialog's closing callback deletes it, or the request's
        // callback when no dialog was shown. The reply buffer is a member because the request
        // outlives this function.
        const bool shown = ShowProgressDialog({ window, kFetchTitle, fetch, [fetch] { fetch->deleteLater(); } });
        fetch->m_client.GetRange(path, 0, kReplyBytes, fetch->m_reply.data(), [fetch, shown, done](int received) {
            // A failed request can report a negative count, which must not become a huge length.
            const std::string reply(fetch->m_reply.data(), received > 0 ? static_cast<std::size_t>(received) : 0);
            // Set before done runs, since done can itself open a message box or the next progress
            // dialog.
            fetch->finished = true;
            done({ received, reply, fetch->m_client.HttpStatus(), fetch->m_client.ErrorText(),
                fetch->m_client.Aborted() });
            if (!shown)
                fetch->deleteLater();
        });
    }

private:
    CWebServer_NB m_client;
    std::array<char, kReplyBytes> m_reply {};
};

void RecordAssocFile(const std::string& redirect, const std::string& target)
{
    // Only the name is stored, without the store folder, which getAssocFile puts in front again.
    // The second file makes this target the default for its extension.
    const std::string name = GetFileName(target);
    WriteTextFile(redirect, name + "\n");
    WriteTextFile(DefaultRedirectFilePath(GetExtension(target)), name + "\n");
}

void ShowDownloadFailed(VT_HWND window, const std::string& error)
{
    MessageBoxInfoStr(window, "Download failed", error.empty() ? "The map server named no data file." : error);
}

// Fetches the data file that the redirect answer names.
void FetchAssocFile(VT_HWND window, const std::string& redirect, const std::string& reply, const std::string& extension,
    const CChartList::AssocFileDone& done)
{
    const std::string store = GetMapStoreFolder();
    const std::string address = TrimmedCopy(reply);
    const std::string name = GetFileName(address);
    const bool compressed = HasExtension(name, "gz");
    // Drops the three characters of ".gz", so "a.txt.gz" is kept as "a.txt".
    const std::string targetName = compressed ? name.substr(0, name.size() - 3) : name;
    std::string scheme;
    std::string host;
    std::string path;
    SplitUrl(address, scheme, host, path);
    WebEndpoint server;
    // Both names come from the server and become paths in the store, so each must be a plain file
    // name. A scheme other than https is treated as http.
    if (!IsPlainFileName(name) || !IsPlainFileName(targetName)
        || !ParseEndpointText((scheme == "https" ? "https://" : "http://") + host, server) || path.empty()) {
        ShowDownloadFailed(window, "The map server named no usable data file.");
        done(ReadDefaultAssocFile(extension));
        return;
    }
    const std::string target = store + "/" + targetName;
    // A file already in the store is used again without a download, so maps can share one.
    if (PathExists(target)) {
        RecordAssocFile(redirect, target);
        done(target);
        return;
    }
    const std::string download = store + "/" + name;
    GetFileProgressDlg(
        window, server.host, path, download, kFetchTitle,
        [redirect, download, target, done](bool ok) {
            // The names differ only for a compressed file. The archive is deleted whether or not
            // unpacking worked.
            if (ok && download != target) {
                ok = GunzipFile(download, target);
                DeleteRecursive(download);
            }
            if (!ok) {
                // The redirect file still says "none" here, so the server is not asked again until
                // that entry expires.
                done(ReadDefaultAssocFile(GetExtension(target)));
                return;
            }
            RecordAssocFile(redirect, target);
            done(target);
        },
        server.https, server.port);
}

} // namespace

void CChartList::getAssocFile(
    VT_HWND window, const std::string& mapKey, const std::string& extension, AssocFileDone done)
{
    if (mapKey.empty() || !IsPlainFileName(extension)) {
        done(ReadDefaultAssocFile(extension));
        return;
    }
    const std::string redirectName = mapKey + "_" + extension + ".txt";
    if (!IsPlainFileName(redirectName)) {
        done({});
        return;
    }
    const std::string store = GetMapStoreFolder();
    const std::string redirect = RedirectFilePath(mapKey, extension);
    std::string line = ReadFirstLine(redirect);
    if (!line.empty()) {
        // Turns a full path inside the store into a relative one: with store "/m", "/m/a.txt"
        // becomes "a.txt". The size check leaves at least one character, which line.front() below
        // needs.
        if (StartsWith(line, store) && line.size() > store.size() + 1)
            line = line.substr(store.size() + 1);
        if (IsPlainRelativePath(line) && PathExists(store + "/" + line)) {
            WriteTextFile(DefaultRedirectFilePath(extension), line + "\n");
            done(store + "/" + line);
            return;
        }
        // A file outside the store is used where it is and does not become the default.
        if (line.front() == '/' && PathExists(line)) {
            done(line);
            return;
        }
        if (line == kNoFile && IsFileYoungerThan(redirect, kNoneRetrySeconds)) {
            done(ReadDefaultAssocFile(extension));
            return;
        }
    }

    // Written before the request, so a failed or cancelled fetch, or a second call meanwhile, gets
    // the default file instead of starting another request. Success overwrites it in
    // RecordAssocFile.
    WriteTextFile(redirect, std::string(kNoFile) + "\n");
    // The lambda holds copies, since it can run after this function has returned.
    RedirectFetch::Start(
        window, "/redir/" + redirectName, [window, redirect, extension, done](const RedirectFetch::Result& result) {
            if (result.received < kShortestReply || result.received >= kReplyBytes) {
                // A chart without such a file is none of the user's
                // concern, nor is a fetch the user cancelled.
                if (result.status != kNotFound && !result.cancelled)
                    ShowDownloadFailed(window, result.error);
                done(ReadDefaultAssocFile(extension));
                return;
            }
            FetchAssocFile(window, redirect, result.reply, extension, done);
        });
}
