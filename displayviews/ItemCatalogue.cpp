/*
 * Keeps the fixed table of item kinds and answers lookups by type id against it. A search begins
 * at the last row, steps backwards through neighbouring rows until an id matches or row 0 has been
 * passed, and yields a pointer into the table itself. The naming functions turn that pointer into
 * a text and differ only in what they give for an id without a row. The rows are shared, writable
 * state: marking a kind as numbered changes its row in place, so whoever reads that row later sees
 * the mark.
 */
#include "displayviews/ItemCatalogue.h"

#include "core/text/StringUtils.h"
#include "displayviews/DisplayItem.h"

#include <iterator>

namespace {

// In order of registration; the list runs from the last row to the first.
CItemMenuRecord g_records[] = {
    { "Sensors:Barometric Pressure", 95, 5, 200, 100, 0 },
    { "Goto:Distance", 22, 5, 200, 100, 0 },
    { "Goto:Bearing", 23, 5, 200, 100, 0 },
    { "Goto:Turn Angle", 24, 5, 200, 100, 0 },
    { "Goto:CrossTrack", 25, 5, 200, 100, 0 },
    { "Goto:Arrow", 26, 4, 300, 300, 0 },
    { "Goto:Time to Next WP", 57, 5, 200, 100, 0 },
    { "Goto:ETA Next WP", 58, 5, 200, 100, 0 },
    { "Goto:Dist to Route End", 59, 5, 200, 100, 0 },
    { "Goto:% Along Route", 114, 5, 200, 100, 0 },
    { "Goto:Time to Route End", 60, 5, 200, 100, 0 },
    { "Goto:ETA End of Route", 61, 5, 200, 100, 0 },
    { "Goto:VMG Parallel to Leg", 62, 5, 200, 100, 0 },
    { "Goto:VMG Towards Mark", 63, 5, 200, 100, 0 },
    { "Goto:Turn after Mark", 64, 5, 200, 100, 0 },
    { "Goto:Waypoint name", 66, 5, 200, 100, 0 },
    { "Goto:Coming Up", 97, 5, 200, 100, 0 },
    { "Instruments:Boat Speed", 33, 5, 200, 100, 0 },
    { "Instruments:Apparent Wind Angle", 34, 5, 200, 100, 0 },
    { "Instruments:Apparent Wind Speed", 35, 5, 200, 100, 0 },
    { "Instruments:True Wind Direction", 86, 5, 200, 100, 0 },
    { "Instruments:True Wind Speed", 87, 5, 200, 100, 0 },
    { "Instruments:True Wind Range", 112, 5, 200, 100, 0 },
    { "Instruments:True Wind Gust", 113, 5, 200, 100, 0 },
    { "Instruments:Depth of water", 36, 5, 200, 100, 0 },
    { "Instruments:Water Temperature", 78, 5, 200, 100, 0 },
    { "Instruments:Rudder Angle", 80, 5, 200, 100, 0 },
    { "Instruments:Average Rudder Angle", 81, 5, 200, 100, 0 },
    { "Instruments:Engine RPM", 82, 5, 200, 100, 0 },
    { "Other:Profile", 133, 6, 600, 250, 0 },
    { "Instruments:Timer:Time to start", 84, 5, 200, 100, 0 },
    { "Instruments:Timer:Distance to line", 89, 5, 200, 100, 0 },
    { "Instruments:Timer:ETA Early/Late at Start", 90, 5, 200, 100, 0 },
    { "Instruments:Timer:Ping Start Line Right Mark", 91, 5, 200, 100, 0 },
    { "Instruments:Timer:Ping Start Line Left Mark", 92, 5, 200, 100, 0 },
    { "Instruments:Timer:Start countdown sequence", 93, 5, 200, 100, 0 },
    { "Instruments:Axis:True Wind Dir vs Axis", 105, 5, 200, 100, 0 },
    { "Instruments:Axis:Heading vs Axis", 106, 5, 200, 100, 0 },
    { "Instruments:Axis:COG vs Axis", 110, 5, 200, 100, 0 },
    { "Instruments:Timer:Start Line Bias vs Axis", 107, 5, 200, 100, 0 },
    { "Instruments:Timer:Start-Line Bias vs True Wind", 108, 5, 200, 100, 0 },
    { "Instruments:Axis:Axis", 109, 5, 200, 100, 0 },
    { "Instruments:Axis:VMG along Axis", 134, 5, 200, 100, 0 },
    { "Other:Hint To change data", 69, 5, 200, 100, 0 },
    { "Other:Battery Level", 121, 5, 200, 100, 0 },
    { "Other:Blank", 88, 5, 200, 100, 0 },
    { "Other:Static Text", 132, 5, 200, 100, 0 },
    { "GPS: Course over Ground", 41, 5, 200, 100, 0 },
    { "GPS: Speed over Ground", 42, 5, 200, 100, 0 },
    { "GPS: Position", 43, 5, 200, 100, 0 },
    { "GPS: Accuracy", 44, 5, 200, 100, 0 },
    { "GPS: Altitude", 45, 5, 200, 100, 0 },
    { "GPS: Time", 46, 5, 200, 100, 0 },
    { "GPS: 24h Time with seconds", 68, 5, 200, 100, 0 },
    { "Sensors:Compass Heading", 47, 5, 200, 100, 0 },
    { "GPS: Average Course", 48, 5, 200, 100, 0 },
    { "GPS: Average Speed", 49, 5, 200, 100, 0 },
    { "GPS: Satellites", 76, 5, 200, 100, 0 },
    { "GPS: Odometer", 118, 5, 200, 100, 0 },
    { "GPS: Drop Mark Button", 103, 7, 100, 70, 0 },
    { "Toolbar: Overlays Button", 122, 7, 100, 70, 0 },
    { "Track: Logging Button", 50, 5, 200, 100, 0 },
    { "Track: Resume Button", 117, 5, 200, 100, 0 },
    { "Track: Distance travelled", 51, 5, 200, 100, 0 },
    { "Track: Moving Time", 52, 5, 200, 100, 0 },
    { "Track: Elapsed Time", 53, 5, 200, 100, 0 },
    { "Track: Time not moving", 54, 5, 200, 100, 0 },
    { "Track: Avg Moving Speed", 55, 5, 200, 100, 0 },
    { "Track: Average Speed Overall", 128, 5, 200, 100, 0 },
    { "Track: Max Speed", 56, 5, 200, 100, 0 },
    { "Track: Ascent", 130, 5, 200, 100, 0 },
    { "Track: Descent", 131, 5, 200, 100, 0 },
    { "Other:Background Image", 120, 1, 200, 200, 0 },
    { "Other:Logo", 65, 2, 200, 100, 0 },
    { "Instruments:Dial True Wind", 99, 4, 200, 200, 0 },
    { "Instruments:Dial App Wind", 100, 4, 200, 200, 0 },
    { "Instruments:Dials:Boat speed", 101, 4, 200, 200, 0 },
    { "GPS:Speedometer", 102, 4, 200, 200, 0 },
    { "Other:Map", 111, 2, 400, 400, 0 },
    { "Toolbar: Zoom In", 123, 7, 70, 50, 0 },
    { "Toolbar: Zoom Out", 124, 7, 70, 50, 0 },
    { "Toolbar:Scale In", 135, 7, 70, 50, 0 },
    { "Toolbar:Scale Out", 136, 7, 70, 50, 0 },
    { "Toolbar: Search", 125, 7, 70, 50, 0 },
    { "Toolbar: Add Mark", 126, 7, 70, 50, 0 },
    { "Toolbar: Add Route", 127, 7, 70, 50, 0 },
    { "Toolbar: Lock Screen", 129, 7, 70, 50, 0 },
};

// The array takes its length from its rows, while the walk starts from the constant. A row added
// without raising the constant would leave the last row out of every lookup, and a constant set
// too high would start the walk beyond the array; either mismatch stops the build here.
static_assert(std::size(g_records) == kItemMenuRecordCount);

} // namespace

// A record stores no link; its own address is its position. This therefore works only on records
// inside the table: a copy held elsewhere would never equal row 0 and would step into unrelated
// memory. Casting const away is allowed because the array itself is not const.
CItemMenuRecord* CItemMenuRecord::Next() const
{
    // Row 0 must be tested before subtracting, since it has no row in front of it. From row 86,
    // "Toolbar: Lock Screen", the step leads to row 85, "Toolbar: Add Route"; after row 0,
    // "Sensors:Barometric Pressure", the walk ends.
    return this == &g_records[0] ? nullptr : const_cast<CItemMenuRecord*>(this - 1);
}

CItemMenuRecord* FirstItemMenuRecord()
{
    // With 87 records this is index 86.
    return &g_records[kItemMenuRecordCount - 1];
}

// Compares ids one by one, so cost grows with the distance from the end of the table: 129 matches
// at once, 95 only at the 87th comparison. The ids in the table are all different; if one were
// repeated, the lower row would hide the upper one. The caller gets the row itself, so a write
// through the pointer lasts.
CItemMenuRecord* FindItemMenuRecord(std::uint32_t typeId)
{
    for (CItemMenuRecord* record = FirstItemMenuRecord(); record; record = record->Next()) {
        if (record->typeId == typeId)
            return record;
    }
    return nullptr;
}

std::string FindItemMenuRecordName(const CDisplayView::CItemSettings& settings)
{
    const CItemMenuRecord* record = FindItemMenuRecord(settings.GetTypeId());
    // The null test matters because building a string from the path needs a record to read it
    // from.
    return record ? record->path : std::string();
}

std::string ItemKindName(std::uint32_t typeId)
{
    const CItemMenuRecord* record = FindItemMenuRecord(typeId);
    // The cast makes the unsigned id match %d. Id 95 gives "Sensors:Barometric Pressure", while
    // 94, which has no row, gives "type-94".
    return record ? std::string(record->path) : FormatString("type-%d", static_cast<int>(typeId));
}

// Every row starts with flag 0 and nothing here sets it back, so one call marks the kind until the
// program ends and repeated calls change nothing more. CItemKindType calls this each time it
// creates settings of a numbered kind, just before constructing them.
void MarkItemKindNumbered(std::uint32_t typeId)
{
    // An id without a row is ignored, so a kind can be registered as numbered without having a
    // menu entry.
    if (CItemMenuRecord* record = FindItemMenuRecord(typeId))
        record->flag = 1;
}
