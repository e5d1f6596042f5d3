/*
 * Carries one request at a time through a chain of steps, each started by the answer to the one
 * before: open the chart, check its chunk file, learn the size, ask about space, show the dialog,
 * download, clean up. The request lives in members rather than in the callbacks, so m_running
 * turns a second request away before it can overwrite them. A request that stops early goes
 * through Refuse, one whose dialog closes goes through OnDialogClosed, and both meet in End, which
 * gives up the chart and calls the completion.
 */
#include "mapstore/flow/MapDownloadFlow.h"

#include "charts/maplist/ChartList.h"
#include "charts/quickchart/QuickChart.h"
#include "core/files/FileUtils.h"
#include "core/text/ByteSizeText.h"
#include "core/web/ActiveDownloads.h"
#include "mapstore/chunks/ChunkBulkDownload.h"
#include "mapstore/packages/StorageSpace.h"
#include "overlays/tools/MapDownloadRequests.h"
#include "platform/KeepAwake.h"
#include "shell/Busy.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenChartsHooks.h"

#include <utility>

namespace {

const char* const kDownloadingMessage = "Downloading map data...";
// The map's associated file fetched after a download.
const char* const kAssocExtension = "vtq";

} // namespace

CMapDownloadFlow::CMapDownloadFlow(FreeSpace freeSpace)
    : m_freeSpace(std::move(freeSpace))
{ }

void CMapDownloadFlow::DownloadMapForPolyline(VT_HWND owner, const std::string& mapPath,
    const std::vector<PlanePoint>& points, bool isPolygon, double width, Completion done)
{
    // The refusal goes straight to the new caller's own completion; End would finish the request
    // that is already running.
    if (m_running) {
        done(false);
        return;
    }
    m_points = points;
    // An area has no corridor, so a width passed along with a polygon is dropped.
    m_width = isPolygon ? 0.0 : width;
    Begin(owner, mapPath, isPolygon ? Kind::Area : Kind::Route, std::move(done));
}

void CMapDownloadFlow::DownloadWholeActivatedMap(VT_HWND owner, const std::string& mapPath, Completion done)
{
    if (m_running) {
        done(false);
        return;
    }
    m_points.clear();
    m_width = 0;
    Begin(owner, mapPath, Kind::Whole, std::move(done));
}

void CMapDownloadFlow::Begin(VT_HWND owner, const std::string& mapPath, Kind kind, Completion done)
{
    m_running = true;
    m_owner = owner;
    m_mapPath = mapPath;
    m_kind = kind;
    m_done = std::move(done);
    m_busy = true;
    BeginBusy(kDownloadingMessage);
    // The chart may answer before Acquire returns, or later.
    m_awaitingChart = true;
    // Clearing the flag marks the chart question as answered. A callback that comes after a null
    // return has refused the request finds it cleared and does nothing, and a null return after a
    // callback does not refuse again.
    const CQuickChart* acquired = CQuickChart::Acquire(owner, mapPath, [this](CQuickChart* chart, bool opened) {
        if (!std::exchange(m_awaitingChart, false))
            return;
        OnChartOpen(chart, opened);
    });
    if (!acquired && std::exchange(m_awaitingChart, false))
        Refuse();
}

void CMapDownloadFlow::OnChartOpen(CQuickChart* chart, bool opened)
{
    // The chart is stored before the checks so that Refuse releases it too. It is dereferenced
    // only once `opened` is true.
    m_chart = chart;
    if (!opened || (m_kind == Kind::Whole && !CanDownloadWhole(*chart))) {
        Refuse();
        return;
    }
    AfterRouteActivation();
}

void CMapDownloadFlow::AfterRouteActivation()
{
    if (!m_chart->IsChunkFileWritable()) {
        // The indicator goes before the message box waits for the user; the second call, from End,
        // then finds m_busy cleared and does nothing.
        EndBusyOnce();
        MessageBoxInfo(m_owner, "Problem", "Map storage is not writable!");
        Refuse();
        return;
    }
    // Only a whole map is measured. A route or an area passes 0, which AfterSize takes as "no
    // size", so it shows the plain message and never asks about space.
    if (m_kind == Kind::Whole)
        m_chart->estimate_whole_map_size([this](std::int64_t size) { AfterSize(size); });
    else
        AfterSize(0);
}

void CMapDownloadFlow::AfterSize(std::int64_t size)
{
    m_message = kDownloadingMessage;
    if (size <= 0) {
        ShowDialogAndStart();
        return;
    }
    const std::int64_t free = m_freeSpace(m_chart->FileName());
    m_message += " (Total size " + FormatStorageSize(size) + ". Space available " + FormatStorageSize(free) + ")";
    if (!IsSpaceShort(size, free)) {
        ShowDialogAndStart();
        return;
    }
    EndBusyOnce();
    AskToContinueWithoutSpace(
        m_owner, "The map \"" + m_chart->Header().WordString(kWordName) + "\"", size, free,
        [this] { ShowDialogAndStart(); }, [this] { Refuse(); });
}

void CMapDownloadFlow::ShowDialogAndStart()
{
    EndBusyOnce();
    ResetProgress();
    // The dialog comes before the charts are closed and the download is listed, so a refusal here
    // has nothing to reopen or take off the list.
    if (!ShowProgressDialog({ m_owner, m_message, &m_progress, [this] { OnDialogClosed(); } })) {
        Refuse();
        return;
    }
    // The message doubles as the name in the list, so it must not change before OnDialogClosed
    // removes it.
    ActiveDownloadNames().push_back(m_message);
    UpdateKeepAwake();
    closeAllMapsPendingDownload();
    switch (m_kind) {
    case Kind::Route:
        DownloadRoute(*m_chart, m_points, m_width, m_progress);
        break;
    case Kind::Area:
        DownloadPolygon(*m_chart, m_points, m_progress);
        break;
    case Kind::Whole:
        DownloadActivatedChunks(*m_chart, m_progress);
        break;
    }
}

void CMapDownloadFlow::OnDialogClosed()
{
    // Chunks fetched meanwhile are read from the file again.
    m_chart->FlushChunkCache();
    // The key is copied out now because the chart is given up before the associated file is asked
    // for.
    const std::string mapKey = m_chart->ExtensionString();
    // Let go of the chart before the charts reopen, so that it is opened
    // afresh rather than kept with its file's state.
    CQuickChart::Release(std::exchange(m_chart, nullptr));
    reopenAllMapsAfterDownload();
    if (CChartList* list = CChartList::Instance(); list && !mapKey.empty())
        list->getAssocFile(m_owner, mapKey, kAssocExtension, [](const std::string&) {});
    RemoveActiveDownloadName(m_message);
    UpdateKeepAwake();
    // Both tests are needed: a cancelled download may have no error text, and a failed one need
    // not be cancelled.
    End(!m_progress.cancelled && m_progress.errorText.empty());
}

void CMapDownloadFlow::Refuse()
{
    End(false);
}

void CMapDownloadFlow::End(bool ok)
{
    EndBusyOnce();
    CQuickChart::Release(std::exchange(m_chart, nullptr));
    m_running = false;
    // The completion may start the next request.
    const Completion done = std::move(m_done);
    // A moved-from std::function has no defined content, so it is emptied by hand. This must
    // happen before the call below, since a completion that starts another request stores its own
    // callback here.
    m_done = nullptr;
    if (done)
        done(ok);
}

void CMapDownloadFlow::EndBusyOnce()
{
    if (std::exchange(m_busy, false))
        EndBusy();
}

void CMapDownloadFlow::ResetProgress()
{
    // The same progress data serves request after request; an error text or cancel mark left from
    // the last one would make the next report false.
    m_progress.done = 0;
    m_progress.total = 0;
    m_progress.pendingMessage = nullptr;
    m_progress.restartEstimate = false;
    m_progress.cancelled = false;
    m_progress.finished = false;
    m_progress.owner = m_owner;
    m_progress.errorText.clear();
    m_progress.cancelCallback = nullptr;
}

CMapDownloadFlow& MapDownloadFlow()
{
    // Built on the first call and shared by both free functions, so a route request is refused
    // while a whole map is downloading.
    static CMapDownloadFlow flow(GetFreeDiskSpace);
    return flow;
}

void DownloadMapForPolyline(VT_HWND owner, const std::string& mapPath, const std::vector<PlanePoint>& points,
    bool isPolygon, double width, CMapDownloadFlow::Completion done)
{
    MapDownloadFlow().DownloadMapForPolyline(owner, mapPath, points, isPolygon, width, std::move(done));
}

void DownloadWholeActivatedMap(VT_HWND owner, const std::string& mapPath, CMapDownloadFlow::Completion done)
{
    MapDownloadFlow().DownloadWholeActivatedMap(owner, mapPath, std::move(done));
}

void InstallMapDownloadFlow()
{
    SetDownloadMapForPolylineHandler(DownloadMapForPolyline);
}
