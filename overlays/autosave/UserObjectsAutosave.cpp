/*
 * Passes each heartbeat callback on to the two managers, marks before tracks, keeping no state
 * itself.
 */
#include "overlays/autosave/UserObjectsAutosave.h"

#include "overlays/marks/MarkManager.h"
#include "overlays/tracks/TrackManager.h"

CUserObjectsAutosave::CUserObjectsAutosave()
    : Counter(kPeriodTicks)
{ }

void CUserObjectsAutosave::OnHeartbeat()
{
    MarkManager().SaveChanges();
    TrackManager().SaveChanges();
}
