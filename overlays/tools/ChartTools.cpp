/*
 * Links the chart tools to code that knows only the base types. The active tool is turned into the
 * user object it works on, a change notice is passed to the concrete class picked by type id, and
 * an overlay view is narrowed to a chart view. Nothing is stored here; each call reads the current
 * tool.
 */
#include "overlays/tools/ChartTools.h"

#include "charts/view/QuickChartView.h"
#include "core/clock/ProgramClock.h"
#include "core/sync/Syncable.h"
#include "core/units/Units.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/marks/OverlayMark.h"
#include "overlays/marks/OverlayRoute.h"
#include "overlays/tracks/OverlayTrack.h"
#include "overlays/tracks/TrackSection.h"

void InstallChartToolServices()
{
    SetChartToolActiveQuery([] { return COverlayTool::Active() != nullptr; });
}

CSyncable* ActiveToolEditedObject()
{
    const COverlayTool* tool = COverlayTool::Active();
    if (!tool)
        return nullptr;
    // An edited mark comes before an inspected track. The cast gives both branches a common
    // pointer type.
    if (COverlayMark* mark = tool->EditedMark())
        return mark->route ? static_cast<CSyncable*>(mark->route) : mark;
    return tool->InspectedTrack();
}

void NotifySyncableChanged(CSyncable& object, std::uint32_t state)
{
    // The casts rely on each type id matching the object's class.
    switch (object.GetTypeId()) {
    case CSyncable::kMarkTypeId:
        static_cast<COverlayMark&>(object).NotifyChanged(state);
        break;
    case CSyncable::kRouteTypeId:
        static_cast<COverlayRoute&>(object).NotifyChanged(state);
        break;
    case CSyncable::kTrackTypeId:
        static_cast<COverlayTrack&>(object).NotifyChanged(state);
        break;
    default:
        break;
    }
}

CQuickChartView* ChartViewOf(IOverlayView& view)
{
    return dynamic_cast<CQuickChartView*>(&view);
}

void UpdateVariationAt(double latitude, double longitude)
{
    g_units->UpdateMagneticVariation(latitude, longitude, WallClockNow());
}
