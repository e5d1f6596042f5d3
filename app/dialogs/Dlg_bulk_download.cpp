/*
 * Offers the download of a whole chunked map and, once that succeeds, closes the chain of dialogs
 * that led to it. init hands over the details dialog and the path before the slot can be used; the
 * result returns through a callback into OnWholeMapDownloaded.
 */
#include "app/dialogs/Dlg_bulk_download.h"

#include "app/dialogs/Dlg_map_details.h"
#include "app/dialogs/Dlg_map_list.h"
#include "charts/maplist/ChartOutline.h"
#include "mapstore/flow/MapDownloadFlow.h"

#include <QPointer>

CDlg_bulk_download::CDlg_bulk_download(QQuickItem* parent)
    : CVTDialog(parent)
{ }

void CDlg_bulk_download::init(CDlg_map_details* details, std::string mapPath)
{
    m_details = details;
    m_mapPath = std::move(mapPath);
}

bool CDlg_bulk_download::downloadWholeMapVisible() const
{
    // A details dialog deleted meanwhile reads as null here, and the offer is then hidden.
    const CChartOutline* map = m_details ? m_details->Map() : nullptr;
    return map && map->chunked != 0 && (map->flags & kNoWholeDownload) == 0;
}

void CDlg_bulk_download::OnWholeMapDownloaded(bool ok)
{
    if (!ok)
        return;
    CDlg_map_details* details = m_details;
    if (CChartOutline* map = details ? details->Map() : nullptr)
        map->wholeDownload = 1;
    if (details && details->Owner())
        SetOrigin(details->Owner()->origin());
    closeDialog(0);
    if (details)
        details->CloseWithList();
}

void CDlg_bulk_download::downloadWholeMap(QQuickItem* item)
{
    // The guarded pointer drops the result when this dialog is deleted before the download ends.
    DownloadWholeActivatedMap(VT_HWND { item }, m_mapPath, [self = QPointer(this)](bool ok) {
        if (self)
            self->OnWholeMapDownloaded(ok);
    });
}
