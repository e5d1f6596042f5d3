/*
 * Describes, sizes and deletes a group of maps given by path, and draws the downloaded areas of a
 * chunked map as tracks. Map looks the first path up in the chart list, and a null result empties
 * the texts and stops the chunk actions. For outlines, showChunks acquires the chart and its
 * callback passes it to ShowChunksOf, which installs the Done action, draws and closes both
 * dialogs. The outlines then belong to the track manager, where ClearChunkOutlineTracks later
 * finds them by their chunkOutline mark.
 */
#include "app/dialogs/Dlg_map_details.h"

#include "app/dialogs/CreateDialog.h"
#include "app/dialogs/Dlg_bulk_download.h"
#include "app/dialogs/Dlg_map_list.h"
#include "charts/chunks/ChunkFile.h"
#include "charts/maplist/ChartList.h"
#include "charts/quickchart/QuickChart.h"
#include "core/text/ByteSizeText.h"
#include "core/text/StringUtils.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackManager.h"
#include "platform/Folders.h"
#include "shell/DoneButton.h"
#include "shell/MessageBoxes.h"
#include "shell/OpenChartsHooks.h"
#include "shell/StatusText.h"

#include <QTimer>

#include <cstdint>

namespace {

constexpr const char* kChunkInfo = "Chunk info";
constexpr const char* kPartlyDownloaded = "Chunk info: partly downloaded";
const QColor kDownloadedColour(0, 200, 0, 255);
const QColor kPartlyDownloadedColour(0, 0, 200, 255);

// Returns null when there is no chart list or no entry with exactly this path. The pointer leads
// into the list, so use it at once and do not keep it across a rescan or a deletion.
CChartOutline* ListedMap(const std::string& path)
{
    CChartList* list = CChartList::Instance();
    for (std::size_t i = 0; list && i < list->Count(); ++i) {
        if (list->Entry(i).path == path)
            return &list->Entry(i);
    }
    return nullptr;
}

// The path as the user reads it: inside the data folder "App:" and the
// rest, in the program's bundle "Bundled with app".
std::string ShownPath(const std::string& path)
{
    const std::string dataFolder = GetAppDataPath();
    // The test for the slash keeps a folder that merely starts with the same letters from
    // matching: with a data folder /data/app, /data/app/maps/a shows as App:/maps/a, while
    // /data/app2/a is not shortened.
    if (path.size() > dataFolder.size() && path.compare(0, dataFolder.size(), dataFolder) == 0
        && path[dataFolder.size()] == '/')
        return "App:" + path.substr(dataFolder.size());
    if (IsBuiltinPath(path))
        return "Bundled with app";
    return path;
}

void AddOutlineTrack(const double outline[8], const char* title, const QColor& colour)
{
    auto track = TrackManager().NewTrack();
    track->name = title;
    track->colour = colour;
    // Both flags are set before the manager takes the track, so it is never listed without them.
    track->chunkOutline = true;
    track->doNotSync = true;
    // Five points for four corners: corner 4 wraps round to index 0 and closes the outline. The
    // array holds longitude before latitude, so corner 2 is read from elements 4 and 5.
    for (int corner = 0; corner <= 4; ++corner) {
        TrackPoint point;
        point.longitude = outline[2 * (corner % 4)];
        point.latitude = outline[2 * (corner % 4) + 1];
        track->AddPoint(point, false);
    }
    // The manager owns the track from here on and the local pointer is empty, hence the returned
    // reference for the notification.
    COverlayTrack& added = TrackManager().AddTrack(std::move(track));
    added.NotifyChanged(COverlayObject::kGeometryChanged);
}

} // namespace

int AddChunkOutlineTracks(CQuickChart& chart)
{
    int drawn = 0;
    double outline[8];
    // Each search starts with a cursor of -1, and the chart advances it and refills the outline on
    // every hit. The count runs on through both loops, so 3 runs and 2 partial chunks return 5.
    for (std::int64_t cursor = -1; chart.NextPresentRun(cursor, outline); ++drawn)
        AddOutlineTrack(outline, kChunkInfo, kDownloadedColour);
    for (std::int64_t cursor = -1; chart.NextPartialChunk(cursor, outline); ++drawn)
        AddOutlineTrack(outline, kPartlyDownloaded, kPartlyDownloadedColour);
    return drawn;
}

// Works from the mark on the tracks rather than from a kept list, so it needs no dialog and can
// run long after the one that drew them has closed.
void ClearChunkOutlineTracks()
{
    ClearStatusText();
    TrackManager().DeleteTracksIf([](const COverlayTrack& track) { return track.chunkOutline; });
    TrackManager().Purge();
}

CDlg_map_details::CDlg_map_details(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CDlg_map_details::init(std::vector<std::string> paths, CDlg_map_list* owner)
{
    m_paths = std::move(paths);
    m_owner = owner;
}

CChartOutline* CDlg_map_details::Map() const
{
    return m_paths.empty() ? nullptr : ListedMap(m_paths.front());
}

QString CDlg_map_details::details() const
{
    const CChartOutline* map = Map();
    if (!map)
        return {};
    std::string text;
    if (m_paths.size() > 1)
        text = FormatString("%d Maps, including...\n", static_cast<int>(m_paths.size()));
    text += map->name + "\nType: " + map->mapType + "\n" + ReadChartHeader(*map);
    return QString::fromStdString(text);
}

QString CDlg_map_details::sizeOnDisk() const
{
    // The size adds up all the paths, but it is shown only while the first of them is still in the
    // chart list.
    if (!Map())
        return {};
    std::uint64_t bytes = 0;
    for (const std::string& mapPath : m_paths)
        bytes += GetChartSizeOnDisk(mapPath);
    return QString::fromStdString("Size cached on device: " + FormatByteSize(static_cast<std::int64_t>(bytes)));
}

QString CDlg_map_details::path() const
{
    const CChartOutline* map = Map();
    return map ? QString::fromStdString("Path: " + ShownPath(map->path)) : QString();
}

bool CDlg_map_details::chunkStatusVisible() const
{
    const CChartOutline* map = Map();
    // Limited to a single map because showChunks and bulkDownload work on the first path alone.
    return map && m_paths.size() == 1 && map->chunked != 0;
}

void CDlg_map_details::CloseWithList()
{
    // The origin has to be set before the close below, or the dialog would shrink back to its own.
    if (m_owner)
        SetOrigin(m_owner->origin());
    closeDialog(0);
    if (m_owner)
        m_owner->closeDialog(0);
}

void CDlg_map_details::showChunks()
{
    const CChartOutline* map = Map();
    if (!map)
        return;
    const QPointer<CDlg_map_details> self(this);
    CQuickChart::Acquire(VT_HWND { this }, map->path, [self](CQuickChart* chart, bool opened) {
        if (!chart)
            return;
        // A chart that was handed over but did not open skips the outlines and is still released
        // below.
        if (opened && self)
            self->ShowChunksOf(*chart);
        // Released in a later turn of the event loop, not inside the chart's own callback, where
        // the caller may still be using it. This does not depend on the dialog, so the chart is
        // given back even if that has gone.
        QTimer::singleShot(0, [chart] { CQuickChart::Release(chart); });
    });
}

void CDlg_map_details::ShowChunksOf(CQuickChart& chart)
{
    // Installing the action ends the one before, which may clear earlier outlines.
    SetDoneButtonAction(ClearChunkOutlineTracks);
    // With nothing drawn there is nothing for Done to clear, so its action is taken away again and
    // the dialogs stay open behind the message.
    if (AddChunkOutlineTracks(chart) == 0) {
        ClearDoneButtonAction();
        MessageBoxInfo(VT_HWND { this }, "Note", "None of this map has been downloaded for off-line use.");
        return;
    }
    // This must follow SetDoneButtonAction: ending an earlier action can run
    // ClearChunkOutlineTracks, which would wipe the new text.
    SetStatusText(kOutlinesShown);
    CloseWithList();
}

void CDlg_map_details::bulkDownload(QQuickItem* item)
{
    // Besides matching the button's visibility, this guarantees exactly one path, so front() below
    // is valid.
    if (!chunkStatusVisible())
        return;
    const QPointer<CDlg_map_details> self(this);
    const std::string mapPath = m_paths.front();
    // The initialiser holds mapPath by reference, so it must run before CreateDialog returns.
    CreateDialog<CDlg_bulk_download>(
        VT_HWND { item ? item : this }, [self, &mapPath](CDlg_bulk_download& dialog) { dialog.init(self, mapPath); });
}

void CDlg_map_details::deleteMaps(QQuickItem* item)
{
    if (m_paths.empty())
        return;
    const int count = static_cast<int>(m_paths.size());
    const char* note = "The map's data can be downloaded again whenever it is needed.";
    const std::string title = count == 1 ? "Delete Map?" : "Delete Maps?";
    const std::string text = count == 1 ? note : FormatString("You are deleting %d maps.\n\n%s", count, note);
    const QPointer<CDlg_map_details> self(this);
    MessageBoxYes(VT_HWND { item ? item : this }, title, text, [self] {
        if (!self)
            return;
        // Open maps are closed before any file is deleted and reopened only after the list and the
        // owner's tree are up to date.
        closeAllMapsPendingDownload();
        for (const std::string& mapPath : self->m_paths) {
            // Each path is looked up afresh because a deletion may change the list; one no longer
            // listed is skipped.
            if (CChartOutline* map = ListedMap(mapPath))
                CChartList::Instance()->DeleteMapFiles(map);
        }
        // Cleared before the signal, so that Map returns null and the QML reads empty texts
        // instead of those of a deleted map.
        self->m_paths.clear();
        emit self->mapsChanged();
        if (self->m_owner)
            self->m_owner->BuildTree();
        reopenAllMapsAfterDownload();
        self->closeDialog(0);
    });
}
