/*
 * Fetches charts and package indexes from the map store, brings them into the chart list and
 * checks stored packages for updates. DownloadMap turns a URL into a path in the store folder;
 * downloadMap_callback then inserts a chart, or hands a package index to the package services,
 * whose result reaches OnPackageDownloaded. The update check is a chain in which each successful
 * download starts the next one through m_nextPackage, and the first failure ends it. These steps
 * finish in callbacks that hold the list's address, so the list must outlive them.
 */
#include "charts/maplist/ChartList.h"

#include "charts/maplist/MapListSettings.h"
#include "charts/maplist/MapPackageServices.h"
#include "charts/maplist/MapStoreFolder.h"
#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/text/StringUtils.h"
#include "core/web/Endpoints.h"
#include "core/web/WebProgressDownload.h"
#include "shell/MessageBoxes.h"

#include <QDebug>

#include <algorithm>

namespace {

const char* const kPackageExtension = "vtpkg";
const char* const kChartExtension = "vtc";

} // namespace

void CChartList::DownloadMap(VT_HWND window, const char* url, DownloadDone done)
{
    std::string scheme;
    std::string host;
    std::string path;
    SplitUrl(url ? url : "", scheme, host, path);
    WebEndpoint server = GetEndpoint(WebService::MapStore);
    // A URL without a host keeps the configured server. With a host, every scheme other than https
    // is taken as http.
    if (!host.empty() && !ParseEndpointText((scheme == "https" ? "https://" : "http://") + host, server)) {
        done(false, {});
        return;
    }
    const std::string local = GetStorePathFromUrl(path);
    if (local.empty()) {
        qWarning().noquote() << "Refused a map-store path that leaves the store folder:"
                             << QString::fromStdString(path);
        done(false, {});
        return;
    }
    // A package index is always fetched again (and replaces the old one only
    // when whole); a chart already on the device is kept when it is valid.
    if (!HasExtension(local, kPackageExtension) && PathExists(local) && CChartOutline().ReadHeader(local)) {
        done(true, local);
        return;
    }
    if (!CreateDirectoryRecursive(GetFolder(local))) {
        done(false, {});
        return;
    }
    GetFileProgressDlg(
        window, server.host, path, local, "Downloading Map...",
        [this, window, local, done](bool ok) { downloadMap_callback(ok, window, local, done); }, server.https,
        server.port);
}

void CChartList::downloadMap_callback(bool success, VT_HWND window, const std::string& path, DownloadDone done)
{
    if (!success) {
        done(false, {});
        return;
    }
    if (!HasExtension(path, kPackageExtension)) {
        auto entry = std::make_unique<CChartOutline>();
        if (!entry->ReadHeader(path)) {
            // Removed so that a file without a readable header does not stay in the store as a
            // chart.
            DeleteRecursive(path);
            done(false, {});
            return;
        }
        // A replaced file keeps one entry.
        for (std::size_t i = m_entries.size(); i-- > 0;) {
            // Going down from the end keeps the remaining indexes right: after erasing entry 2 of
            // 4, the old entry 3 moves to 2, and entry 1 is next.
            if (m_entries[i]->path == path)
                EraseAt(i);
        }
        Insert(std::move(entry));
        done(true, path);
        return;
    }
    IMapPackageServices* services = MapPackageServices();
    if (!services) {
        qWarning("No map package services installed");
        done(false, {});
        return;
    }
    services->DownloadMapPackage(window, path, [this, path, done](bool ok) { OnPackageDownloaded(ok, path, done); });
}

void CChartList::InstallMapPackage(VT_HWND window, const std::string& path, DownloadDone done)
{
    // Joins the download path at the point where the index has arrived. The path must have the
    // package extension, or it would be handled as a chart file.
    downloadMap_callback(true, window, path, std::move(done));
}

void CChartList::OnPackageDownloaded(bool success, const std::string& indexPath, DownloadDone done)
{
    IMapPackageServices* services = MapPackageServices();
    if (!success || !services) {
        done(false, {});
        return;
    }
    std::set<std::string> folders;
    services->CheckMapPackageFiles(indexPath, folders, kChartExtension);
    for (const std::string& folder : folders) {
        const std::uint64_t identity = GetFileIdentity(folder);
        // Folders scanned before are skipped here; an identity of 0 cannot be matched, so such a
        // folder is added.
        if (identity == 0 || m_scanned.count(identity) == 0)
            AddMapFolder(folder, 0);
    }

    std::vector<std::string> charts;
    services->ReadMapPackageIndex(indexPath, charts, kChartExtension);
    bool typesAdded = false;
    for (const std::string& chart : charts) {
        CChartOutline entry;
        // Makes the package's maps visible by showing their types. insert reports whether the type
        // was new, so the settings are saved only when the set really grew.
        if (entry.ReadHeader(chart) && !IsMapTypeShown(entry))
            typesAdded |= MapTypeSettings().show.insert(entry.mapType).second;
    }
    if (typesAdded)
        SaveMapTypeSettings();

    // Covers folders that were already in the list, which the loop above passed over.
    if (AnyMapFolderChanged())
        Rescan();
    done(true, services->GetMapPackageFirstFile(indexPath));
}

void CChartList::ListPackages()
{
    m_packages.clear();
    std::vector<std::string> names;
    const std::string store = GetMapStoreFolder();
    ListFiles(store, std::string("*.") + kPackageExtension, names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        m_packages.push_back(store + "/" + name);
}

void CChartList::CheckForMapUpdates(VT_HWND window, std::function<void()> done)
{
    if (m_updateRunning) {
        qInfo("A check for map updates is running already");
        // Called even though no check was started, so the caller is not left waiting.
        if (done)
            done();
        return;
    }
    m_updateWindow = window;
    ListPackages();
    if (m_packages.empty()) {
        MessageBoxInfo(window, "No Packages to Check", "Check for Map Updates only works with Tolvane Packages");
        if (done)
            done();
        return;
    }
    // Stays set across all the downloads until EndUpdateCheck clears it, which keeps a second
    // check from resetting the shared index.
    m_updateRunning = true;
    m_updateDone = std::move(done);
    m_nextPackage = 0;
    update_next_package();
}

void CChartList::update_next_package()
{
    if (m_nextPackage >= m_packages.size()) {
        MessageBoxInfoStr(m_updateWindow, "Check for Updates",
            FormatString("%d Packages are up-to-date", static_cast<int>(m_packages.size())));
        EndUpdateCheck({});
        return;
    }
    // The index moves on before the download starts, so the callback finds the next package. With
    // 3 packages it goes from 0 to 3, and the fourth call reports the end.
    const std::string name = GetFileName(m_packages[m_nextPackage++]);
    // The store word in the URL makes GetStorePathFromUrl lead back to the same file:
    // "/Tolvane/a.vtpkg" becomes "/a.vtpkg" under the store folder.
    const std::string url = EndpointText(GetEndpoint(WebService::MapStore)) + "/" + kStoreFolderWord + "/" + name;
    DownloadMap(m_updateWindow, url.c_str(), [this, name](bool ok, const std::string&) {
        if (ok)
            update_next_package();
        else
            EndUpdateCheck(name);
    });
}

void CChartList::EndUpdateCheck(const std::string& failedPackage)
{
    if (!failedPackage.empty()) {
        MessageBoxInfoStr(m_updateWindow, "Check for Updates",
            FormatString("The package \"%s\" could not be brought up to date.", failedPackage.c_str()));
    }
    m_updateRunning = false;
    // The flag and the member are cleared before the call, so done may itself start a new check.
    const std::function<void()> done = std::move(m_updateDone);
    m_updateDone = nullptr;
    if (done)
        done();
}
