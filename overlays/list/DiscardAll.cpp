#include "overlays/list/DiscardAll.h"

#include "core/sync/SyncData.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkServices.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/routing/RouteOptimisation.h"
#include "overlays/tracks/TrackManager.h"
#include "overlays/tracks/TrackServices.h"

bool DiscardAllOverlays()
{
    COverlayTool::EndActiveTool();
    AbandonRouteOptimisation();
    CMarkManager& marks = MarkManager();
    marks.EndRouteDrawing();
    marks.DeleteAll();
    marks.SetMarksDirty();
    marks.SetRoutesDirty();
    CTrackManager& tracks = TrackManager();
    // Nothing is left to record into: the next fix starts no track.
    if (tracks.IsRecording())
        tracks.StopRecording();
    tracks.DiscardAll();
    // A stand-in that no view knows: the views drop all they keep.
    COverlayMark().NotifyChanged(COverlayObject::kAllRemoved);
    DeleteSyncData();
    const bool marksSaved = SaveMarksAndRoutes();
    return SaveTracks() && marksSaved;
}
